/*
 * Couples two scroll bars to the compare view in both directions. The view's place is the one that
 * counts: its zoom and place signals lead to UpdateBars, which decides which bars are needed and
 * sets them, while a bar moved by the user sets the view's offset, whose signal comes back to
 * UpdateBars. The m_updating flag breaks that circle while the bars are being set.
 */
#include "lab/window/CompareArea.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "lab/window/CompareView.h"

CompareArea::CompareArea(QWidget* parent)
    : QWidget(parent), m_view(new CompareView(this)), m_horizontal(new QScrollBar(Qt::Horizontal, this)),
      m_vertical(new QScrollBar(Qt::Vertical, this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0);
    layout->addWidget(m_vertical, 0, 1);
    layout->addWidget(m_horizontal, 1, 0);
    // The view keeps the keyboard focus: the bars are for the mouse.
    m_horizontal->setFocusPolicy(Qt::NoFocus);
    m_vertical->setFocusPolicy(Qt::NoFocus);
    m_horizontal->hide();
    m_vertical->hide();
    connect(m_view, &CompareView::visibleRectChanged, this, &CompareArea::UpdateBars);
    connect(m_view, &CompareView::zoomChanged, this, &CompareArea::UpdateBars);
    // The bars count screen pixels of the zoomed picture; the view's place is in
    // picture pixels.
    connect(m_horizontal, &QScrollBar::valueChanged, this, [this](int value) {
        // UpdateBars sets this value too; passing it on would write the bar's rounded whole number
        // back into the view's place.
        if (m_updating) return;
        m_view->SetOffset(QPointF(value / m_view->Zoom(), m_view->Offset().y()));
    });
    connect(m_vertical, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_updating) return;
        m_view->SetOffset(QPointF(m_view->Offset().x(), value / m_view->Zoom()));
    });
}

void CompareArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateBars();
}

void CompareArea::UpdateBars() {
    if (m_updating) return;
    m_updating = true;
    const QSize picture = m_view->PictureSize();
    const double zoom = m_view->Zoom();
    const double w = picture.width() * zoom;
    const double h = picture.height() * zoom;
    const bool halves = m_view->GetMode() == CompareView::Mode::SideBySide;
    // As a scroll area decides: from the whole area, each bar taking room from the
    // other's direction.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int areaW = width();
    int areaH = height();
    auto pane = [halves](int width) { return halves ? std::max(1, width / 2) : width; };
    bool needH = picture.width() > 0 && w > pane(areaW) + 0.5;
    bool needV = picture.height() > 0 && h > areaH + 0.5;
    // Each bar takes room from the other, so the tests repeat. With an area of 800 x 600, bars 16
    // thick and a zoomed picture of 790 x 610, only the height is too large at first; the vertical
    // bar then leaves 784, which brings in the horizontal one. The half pixel keeps rounding in a
    // fitted zoom from calling for a bar.
    if (needH) needV = h > areaH - extent + 0.5;
    if (needV) needH = w > pane(areaW - extent) + 0.5;
    if (needH) needV = h > areaH - extent + 0.5;
    if (needH) areaH -= extent;
    if (needV) areaW -= extent;
    const int paneW = pane(areaW);
    // The range is set before the value, which the bar clamps to it: a centred picture's negative
    // offset becomes 0.
    m_horizontal->setRange(0, needH ? static_cast<int>(std::ceil(w - paneW)) : 0);
    m_horizontal->setPageStep(std::max(1, paneW));
    m_horizontal->setSingleStep(std::max(1, paneW / 20));
    m_horizontal->setValue(static_cast<int>(std::lround(m_view->Offset().x() * zoom)));
    m_vertical->setRange(0, needV ? static_cast<int>(std::ceil(h - areaH)) : 0);
    m_vertical->setPageStep(std::max(1, areaH));
    m_vertical->setSingleStep(std::max(1, areaH / 20));
    m_vertical->setValue(static_cast<int>(std::lround(m_view->Offset().y() * zoom)));
    m_horizontal->setVisible(needH);
    m_vertical->setVisible(needV);
    m_updating = false;
}

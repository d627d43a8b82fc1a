/*
 * Lays out up to four views of one original and keeps them at one zoom and place. A change in a
 * shown view goes through Follow to the other shown views and then to the scroll bars; a moved bar
 * sets the first view's offset, which comes back the same way. Two flags break these loops.
 * Flicker borrows the first pane's room, where a frame number picks the original or a pane's
 * content.
 */
#include "lab/window/PaneGrid.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "lab/window/CompareView.h"

PaneGrid::PaneGrid(QWidget* parent)
    : QWidget(parent), m_horizontal(new QScrollBar(Qt::Horizontal, this)),
      m_vertical(new QScrollBar(Qt::Vertical, this)), m_timer(new QTimer(this)) {
    // The panes in a grid of their own, the bars along its right and bottom edges: one
    // pair for all (a pair to each pane cost more to paint than the pictures).
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* panes = new QWidget(this);
    m_layout = new QGridLayout(panes);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    outer->addWidget(panes, 0, 0);
    outer->addWidget(m_vertical, 0, 1);
    outer->addWidget(m_horizontal, 1, 0);
    m_horizontal->setFocusPolicy(Qt::NoFocus);
    m_vertical->setFocusPolicy(Qt::NoFocus);
    // The bars count screen pixels of the zoomed picture; the panes' place is in
    // picture pixels.
    connect(m_horizontal, &QScrollBar::valueChanged, this, [this](int value) {
        // UpdateBars changes range and value itself, and both can land here. Without the flag the
        // rounded bar value would be written back as the offset: 10.3 at zoom 1.5 is 15.45, so the
        // bar holds 15, which reads back as 10.0.
        if (m_updatingBars) return;
        // The first pane stands for all, since it is shown for every count and in flicker too. At
        // zoom 2 a bar value of 300 gives an offset of 150 picture pixels, and the other axis
        // keeps its own.
        CompareView* view = View(0);
        view->SetOffset(QPointF(value / view->Zoom(), view->Offset().y()));
    });
    connect(m_vertical, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_updatingBars) return;
        CompareView* view = View(0);
        view->SetOffset(QPointF(view->Offset().x(), value / view->Zoom()));
    });
    for (int i = 0; i < kMaxPanes; ++i) {
        Pane& pane = m_panes[static_cast<std::size_t>(i)];
        pane.cell = new QWidget(panes);
        auto* column = new QVBoxLayout(pane.cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        pane.view = new CompareView(pane.cell);
        column->addWidget(pane.view, 1);
        CompareView* view = pane.view;
        view->setMinimumSize(80, 60);
        view->setAccessibleName(tr("Pane %1").arg(i + 1));
        view->setAccessibleDescription(tr("One result beside the others, at their shared zoom and place"));
        view->SetMode(CompareView::Mode::Flicker);
        view->installEventFilter(this);
        connect(view, &CompareView::zoomChanged, this, [this, i] { Follow(i); });
        connect(view, &CompareView::visibleRectChanged, this, [this, i] { Follow(i); });
    }
    connect(m_timer, &QTimer::timeout, this, &PaneGrid::Advance);
    // Comes last because it ends in Follow and UpdateBars, which go through all the panes and read
    // the first view.
    Relayout();
}

CompareView* PaneGrid::View(int pane) const { return m_panes[static_cast<std::size_t>(pane)].view; }

void PaneGrid::SetOriginal(std::shared_ptr<const Bitmap> original, const QString& caption) {
    m_original = std::move(original);
    m_originalCaption = caption;
    for (PaneContent& content : m_content) content = PaneContent{};
    m_frame = 0;
    // Show also turns off the showing of the original in the first view, so a running flicker has
    // to draw its frame 0 again afterwards.
    for (int i = 0; i < kMaxPanes; ++i) Show(i, i);
    if (m_flicker) ShowFrame();
}

void PaneGrid::SetCount(int count) {
    count = std::clamp(count, 1, kMaxPanes);
    if (count == m_count) return;
    m_count = count;
    // Frames run from 0 to the count, so frame 4 has no pane once the count drops to 2, and
    // flicker starts again at the original.
    if (m_frame > m_count) m_frame = 0;
    Relayout();
    if (m_flicker) ShowFrame();
}

void PaneGrid::SetContent(int pane, PaneContent content) {
    if (pane < 0 || pane >= kMaxPanes) return;
    m_content[static_cast<std::size_t>(pane)] = std::move(content);
    if (!m_flicker) {
        Show(pane, pane);
    } else if (m_frame == pane + 1) {
        ShowFrame();
    }
}

void PaneGrid::SetHeader(int pane, QWidget* header) {
    // The pane must be within 0 to kMaxPanes - 1. The header set before is deleted here, so
    // callers must not keep a pointer to it; null just removes it.
    Pane& p = m_panes[static_cast<std::size_t>(pane)];
    delete p.header;
    p.header = header;
    if (header == nullptr) return;
    header->setParent(p.cell);
    static_cast<QVBoxLayout*>(p.cell->layout())->insertWidget(0, header);
    header->setVisible(!m_flicker);
}

void PaneGrid::SetGrid(bool on) {
    m_gridOn = on;
    for (int i = 0; i < kMaxPanes; ++i) View(i)->SetGrid(on, m_content[static_cast<std::size_t>(i)].gridUnit);
    // In flicker the first view holds the content of pane m_frame - 1, so the unit the loop gave
    // it is replaced: at frame 3 it takes the unit of content 2.
    if (m_flicker && m_frame > 0) View(0)->SetGrid(on, m_content[static_cast<std::size_t>(m_frame - 1)].gridUnit);
}

void PaneGrid::Relayout() {
    for (const Pane& pane : m_panes) m_layout->removeWidget(pane.cell);
    // Two or three in a row; four two by two. Flicker uses the first pane's room alone.
    const int shown = m_flicker ? 1 : m_count;
    // Also the divisor that places the cells: with four shown there are 2 columns, and cell 3 goes
    // to row 1, column 1. It stays at least 1 because the count is clamped.
    const int columns = shown == 4 ? 2 : shown;
    for (int i = 0; i < kMaxPanes; ++i) {
        const Pane& pane = m_panes[static_cast<std::size_t>(i)];
        if (i < shown) {
            m_layout->addWidget(pane.cell, i / columns, i % columns);
            pane.cell->show();
        } else {
            pane.cell->hide();
        }
    }
    for (int c = 0; c < kMaxPanes; ++c) {
        m_layout->setColumnStretch(c, c < columns ? 1 : 0);
        // The row count is rounded up: 4 shown in 2 columns give (4 + 1) / 2 = 2 rows, 3 in 3
        // columns give 5 / 3 = 1. Rows and columns out of use get stretch 0, so they claim no
        // share of the room.
        m_layout->setRowStretch(c, c < (shown + columns - 1) / columns ? 1 : 0);
    }
    // The panes that came back take the others' zoom and place.
    Follow(0);
}

void PaneGrid::Show(int pane, int shown) {
    CompareView* view = View(pane);
    if (!m_original) {
        view->SetPictures(PixelBuffer{}, PixelBuffer{});
        view->SetNote(QString());
        return;
    }
    const PaneContent& content = m_content[static_cast<std::size_t>(shown)];
    const PixelBuffer& original = m_original->Pixels();
    // A content without a picture passes the original twice, so the pane looks like the original
    // until its result comes.
    view->SetPictures(original, content.picture ? content.picture->Pixels() : original);
    view->SetLabels(m_originalCaption, content.caption);
    view->SetNote(content.numbers);
    view->SetGrid(m_gridOn, content.gridUnit);
    view->SetShowsOriginal(false);
}

void PaneGrid::ShowFrame() {
    if (m_frame == 0) {
        // The view already holds the original as the first of its two pictures, so nothing has to
        // be loaded for frame 0.
        View(0)->SetShowsOriginal(true);
    } else {
        Show(0, m_frame - 1);
    }
    emit frameShown(m_frame);
}

void PaneGrid::SetFlicker(bool on) {
    // Turning on a flicker that already runs keeps its frame, which SetAutoFlicker relies on when
    // just the period changes.
    if (on == m_flicker) return;
    m_flicker = on;
    for (const Pane& pane : m_panes)
        if (pane.header != nullptr) pane.header->setVisible(!on);
    if (!on) {
        m_timer->stop();
        m_period = 0;
        Show(0, 0);
    }
    m_frame = 0;
    Relayout();
    if (on) ShowFrame();
}

void PaneGrid::Advance() {
    if (!m_flicker) SetFlicker(true);
    // One frame more than there are panes: with 2 panes the order is 0, 1, 2, 0. A call that
    // starts the flicker goes straight on to frame 1.
    m_frame = (m_frame + 1) % (m_count + 1);
    ShowFrame();
}

void PaneGrid::SetAutoFlicker(int periodMs) {
    m_period = std::max(0, periodMs);
    // Stops the timer alone: the flicker stays on at its present frame until SetFlicker(false).
    // Negative periods count as 0.
    if (m_period == 0) {
        m_timer->stop();
        return;
    }
    SetFlicker(true);
    m_timer->start(m_period);
}

void PaneGrid::Follow(int from) {
    // A hidden pane keeps whatever place it had: it takes the others' when shown again.
    if (m_following || !m_panes[static_cast<std::size_t>(from)].cell->isVisibleTo(this)) return;
    m_following = true;
    const CompareView* source = View(from);
    for (int i = 0; i < kMaxPanes; ++i) {
        CompareView* view = View(i);
        if (i == from || !m_panes[static_cast<std::size_t>(i)].cell->isVisibleTo(this)) continue;
        // A fitted source makes the others fit their own rooms rather than copying its offset.
        // Otherwise the zoom is set first, so that the offset given last is the one that stands.
        if (source->FitsWindow()) {
            if (!view->FitsWindow() || view->Zoom() != source->Zoom()) view->FitToWindow();
        } else {
            if (view->FitsWindow() || view->Zoom() != source->Zoom()) view->SetZoom(source->Zoom());
            view->SetOffset(source->Offset());
        }
    }
    m_following = false;
    UpdateBars();
}

void PaneGrid::UpdateBars() {
    if (m_updatingBars) return;
    m_updatingBars = true;
    const CompareView* view = View(0);
    const QSize picture = view->PictureSize();
    const double zoom = view->Zoom();
    const int paneW = std::max(1, view->width());
    const int paneH = std::max(1, view->height());
    const double w = picture.width() * zoom;
    const double h = picture.height() * zoom;
    // The range is the part of the zoomed picture that does not fit: 1000 pixels at zoom 2 in a
    // pane 500 wide give 0 to 1500. An excess of up to half a pixel counts as fitting, so rounding
    // in a fitted zoom does not enable the bar.
    m_horizontal->setRange(0, w > paneW + 0.5 ? static_cast<int>(std::ceil(w - paneW)) : 0);
    m_horizontal->setPageStep(paneW);
    m_horizontal->setSingleStep(std::max(1, paneW / 20));
    // Set after the range, because a scroll bar clamps its value to the range it has at that
    // moment.
    m_horizontal->setValue(static_cast<int>(std::lround(view->Offset().x() * zoom)));
    m_vertical->setRange(0, h > paneH + 0.5 ? static_cast<int>(std::ceil(h - paneH)) : 0);
    m_vertical->setPageStep(paneH);
    m_vertical->setSingleStep(std::max(1, paneH / 20));
    m_vertical->setValue(static_cast<int>(std::lround(view->Offset().y() * zoom)));
    m_horizontal->setEnabled(m_horizontal->maximum() > 0);
    m_vertical->setEnabled(m_vertical->maximum() > 0);
    m_updatingBars = false;
}

bool PaneGrid::eventFilter(QObject* watched, QEvent* event) {
    // Space steps the flicker through every pane, not only the pane's own two pictures.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        Advance();
        // The key press is consumed here, so the view does not handle Space as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

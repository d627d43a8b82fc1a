/*
 * Adds zooming, panning and hover texts to a chart view. Wheel and keys both zoom through ZoomAt,
 * while drags and arrow keys scroll the chart; each of these emits viewChanged. A left press only
 * records its place, and the drag starts once the cursor has moved the platform's drag distance,
 * so a slightly shaky click still counts as a click. The drag flag lasts until after the base
 * class has handled the release.
 */
#include "lab/window/RdChartView.h"

#include <QApplication>
#include <QChart>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLegend>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

RdChartView::RdChartView(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    // Without tracking, moves come only while a button is held, and the hover text would not
    // follow the cursor.
    viewport()->setMouseTracking(true);
}

void RdChartView::ZoomAt(const QPoint& at, double factor) {
    QChart* c = chart();
    const QRectF area = c->plotArea();
    const QPointF p = c->mapFromScene(mapToScene(at));
    // Places outside the plot, such as the axes and the legend, do not zoom. Inside, with the
    // plot's left at 0, width 400, cursor at 100 and factor 0.8, the new rectangle starts at 20
    // and is 320 wide: the cursor is still a quarter of the way across.
    if (!area.contains(p)) return;
    // The place under the cursor stays where it is.
    c->zoomIn(QRectF(p.x() - (p.x() - area.left()) * factor, p.y() - (p.y() - area.top()) * factor,
                     area.width() * factor, area.height() * factor));
    emit viewChanged();
}

Qt::Alignment RdChartView::LegendPlace(const QSizeF& size) {
    return size.width() > 2.0 * size.height() ? Qt::AlignRight : Qt::AlignBottom;
}

void RdChartView::resizeEvent(QResizeEvent* event) {
    // The legend is placed before the base class lays out the new size. At 800 x 300 it goes
    // right; at 600 x 300, exactly twice as wide, it stays below.
    if (chart() != nullptr) chart()->legend()->setAlignment(LegendPlace(event->size()));
    QChartView::resizeEvent(event);
}

bool RdChartView::viewportEvent(QEvent* event) {
    // The scene would answer a resting cursor with its items' tool tips (none), which
    // hides the point's: the point's is given here instead.
    if (event->type() == QEvent::ToolTip && hoverText) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = hoverText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QChartView::viewportEvent(event);
}

void RdChartView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    // A purely horizontal scroll is left for the parent widget.
    if (steps == 0) {
        event->ignore();
        return;
    }
    // One notch of a wheel (120) zooms by a fifth.
    ZoomAt(event->position().toPoint(), std::pow(0.8, steps / 120.0));
    event->accept();
}

void RdChartView::keyPressEvent(QKeyEvent* event) {
    QChart* c = chart();
    const QRectF area = c->plotArea();
    // A key's pan is a tenth of the plot; its zoom is two of the wheel's notches.
    const double dx = area.width() / 10, dy = area.height() / 10;
    const QPoint middle = mapFromScene(c->mapToScene(area.center()));
    QPointF pan;
    switch (event->key()) {
    case Qt::Key_Plus:
    // The = key shares a key with + on many keyboards, so it zooms in without Shift. 0.64 is 0.8
    // squared.
    case Qt::Key_Equal: ZoomAt(middle, 0.64); break;
    case Qt::Key_Minus: ZoomAt(middle, 1.0 / 0.64); break;
    case Qt::Key_Left: pan = QPointF(-dx, 0); break;
    case Qt::Key_Right: pan = QPointF(dx, 0); break;
    case Qt::Key_Up: pan = QPointF(0, dy); break;
    case Qt::Key_Down: pan = QPointF(0, -dy); break;
    default: QChartView::keyPressEvent(event); return;
    }
    if (!pan.isNull()) {
        // Positive values move the shown ranges right and up, so the contents move the other way.
        c->scroll(pan.x(), pan.y());
        emit viewChanged();
    }
    event->accept();
}

void RdChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_dragging = false;
        m_pressAt = m_last = event->position().toPoint();
    }
    QChartView::mousePressEvent(event);
}

void RdChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            QToolTip::hideText();
        }
        if (m_dragging) {
            const QPoint d = at - m_last;
            m_last = at;
            // Scrolling moves the ranges: the contents follow the cursor.
            chart()->scroll(-d.x(), d.y());
            emit viewChanged();
            event->accept();
            return;
        }
    } else if (hoverText) {
        const QString text = hoverText(at);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), text, this);
    }
    QChartView::mouseMoveEvent(event);
}

void RdChartView::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so that a click handler it calls can still ask Dragging() and
    // pass over the end of a drag.
    QChartView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_dragging = false;
    }
}

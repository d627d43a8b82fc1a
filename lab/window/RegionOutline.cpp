/*
 * Shades the pane outside a region and draws a two-tone outline around the region.
 */
#include "lab/window/RegionOutline.h"

#include <QPainter>
#include <QPainterPath>

void RegionOutline::Draw(QPainter& painter, const QRectF& box, const QRect& pane) {
    painter.save();
    painter.setClipRect(pane);
    QPainterPath outside;
    outside.addRect(QRectF(pane));
    QPainterPath inside;
    inside.addRect(box);
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 70));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
    painter.drawRect(box);
    // Drawn over the dark line, 1 wide against 3, so dark shows on both sides and between the
    // dashes.
    QPen dashed(QColor(255, 255, 255), 1, Qt::DashLine);
    painter.setPen(dashed);
    painter.drawRect(box);
    painter.restore();
}

#pragma once

#include <QRect>
#include <QRectF>

class QPainter;

// The outline of a region over a picture: a dark line under a light dashed one, so it
// shows on any picture, the shaded outside of it within `pane`.
class RegionOutline {
public:
    static void Draw(QPainter& painter, const QRectF& box, const QRect& pane);
};

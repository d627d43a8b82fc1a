#pragma once

#include <QString>

#include <memory>

#include "core/Bitmap.h"

// What one pane of the pane grid shows: a picture of the original's size, its caption
// and a short line of its numbers. Whoever makes the picture (a codec step, a reference
// codec, a file) fills it in; the grid only draws it.
struct PaneContent {
    std::shared_ptr<const Bitmap> picture;  // null: the pane shows the original
    QString caption;
    QString numbers;
    int gridUnit = 8;  // the codec's unit, in pixels, for the grid
};

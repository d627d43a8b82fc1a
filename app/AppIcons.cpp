#include "app/AppIcons.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The 16 standard colours, by the letters the mosaic maps use.
QColor Colour(char letter) {
    switch (letter) {
    case '.': return QColor(0x00, 0x00, 0x00);
    case 'm': return QColor(0x80, 0x00, 0x00);
    case 'g': return QColor(0x00, 0x80, 0x00);
    case 'o': return QColor(0x80, 0x80, 0x00);
    case 'n': return QColor(0x00, 0x00, 0x80);
    case 'p': return QColor(0x80, 0x00, 0x80);
    case 't': return QColor(0x00, 0x80, 0x80);
    case 's': return QColor(0xC0, 0xC0, 0xC0);
    case 'd': return QColor(0x80, 0x80, 0x80);
    case 'r': return QColor(0xFF, 0x00, 0x00);
    case 'l': return QColor(0x00, 0xFF, 0x00);
    case 'y': return QColor(0xFF, 0xFF, 0x00);
    case 'b': return QColor(0x00, 0x00, 0xFF);
    case 'f': return QColor(0xFF, 0x00, 0xFF);
    case 'c': return QColor(0x00, 0xFF, 0xFF);
    default: return QColor(0xFF, 0xFF, 0xFF);
    }
}

// A landscape in 8 x 8 blocks: sky with the sun at the top right, hills, fields.
constexpr const char* kLandscape[8] = {
    "nbbbbbyy", "bbbcbbyr", "bccccbbb", "ccclcccc", "cllllgcc", "llggglll", "gggooggg", "oogggooo",
};

// A coarser 4 x 4 version for the small document page.
constexpr const char* kSmallLandscape[4] = {"bbby", "cclc", "lggl", "gooo"};

QImage Blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Paints a map of blocks into rect, each block an equal share (the rect's side
// is a whole multiple of the map's); with gaps, black lines part the blocks.
void PaintMosaic(QPainter& painter, const QRect& rect, const char* const* map, int cells, bool gaps) {
    const int block = rect.width() / cells;
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            QRect cell(rect.x() + x * block, rect.y() + y * block, block, block);
            painter.fillRect(cell, Colour(map[y][x]));
            if (gaps) {
                painter.fillRect(QRect(cell.right(), cell.top(), 1, block), Qt::black);
                painter.fillRect(QRect(cell.left(), cell.bottom(), block, 1), Qt::black);
            }
        }
    }
}

}  // namespace

namespace AppIcons {

QImage PaintApplicationIcon(int size) {
    QImage image = Blank(size);
    QPainter painter(&image);
    // The mosaic fills the square; from 32 pixels up the blocks are parted by
    // black lines, and a black frame closes the picture.
    const int cells = 8;
    const int block = size / cells;
    const QRect area(0, 0, block * cells, block * cells);
    PaintMosaic(painter, area, kLandscape, cells, size >= 32);
    painter.fillRect(QRect(0, 0, area.width(), 1), Qt::black);
    painter.fillRect(QRect(0, 0, 1, area.height()), Qt::black);
    painter.fillRect(QRect(area.width() - 1, 0, 1, area.height()), Qt::black);
    painter.fillRect(QRect(0, area.height() - 1, area.width(), 1), Qt::black);
    return image;
}

QImage PaintDocumentIcon(int size) {
    QImage image = Blank(size);
    // A page: a white sheet with a black outline whose top-right corner is folded
    // down into a grey flap.
    const int left = size / 8;
    const int right = size - 1 - size / 8;
    const int bottom = size - 1;
    const int fold = size / 4;
    const int foldX = right - fold + 1;
    for (int y = 0; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            QColor colour;
            if (x >= foldX && y < fold) {
                const int dx = x - foldX;
                if (dx > y) continue;  // cut away above the fold's diagonal
                const bool edge = dx == y || x == foldX || y == fold - 1;
                colour = edge ? Colour('.') : Colour('s');
            } else {
                const bool edge = x == left || x == right || y == 0 || y == bottom;
                colour = edge ? Colour('.') : Colour('w');
            }
            image.setPixelColor(x, y, colour);
        }
    }
    // The picture on the page, in blocks of 2 pixels.
    QPainter painter(&image);
    const bool large = size >= 32;
    const int cells = large ? 8 : 4;
    const int side = cells * 2;
    const QRect area(left + (right - left + 1 - side) / 2, fold + (bottom - fold - side) / 2, side, side);
    PaintMosaic(painter, area, large ? kLandscape : kSmallLandscape, cells, false);
    return image;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(PaintApplicationIcon(size)));
    return icon;
}

}  // namespace AppIcons

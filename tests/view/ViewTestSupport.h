#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/PixelBuffer.h"
#include "tests/support/ScriptedUi.h"

class CMozaroView;

// A modal answer for the quality dialog: types `text` into its field and presses
// Enter there, as a user would.
std::function<int(QDialog&)> TypeQuality(const QString& text);

// A test picture with every pixel distinct enough to show a shifted, flipped or
// swapped copy: odd widths leave padding at the row ends.
std::unique_ptr<Bitmap> MakePicture(std::int32_t width, std::int32_t height, std::uint32_t seed);
// A view of the given size, shown and initially updated, as the frame makes it.
std::unique_ptr<CMozaroView> ShowTestView(int width, int height);

// Every byte of the pixel memory, row padding included.
std::vector<std::uint8_t> Snapshot(const PixelBuffer& pixels);

// Writes pixels as a BMP file; fails the test when it cannot.
void SaveBmp(const QString& path, const PixelBuffer& pixels);

// The pixel at column x of the picture's row y counted from the top, as on screen.
QRgb PictureRgb(const PixelBuffer& pixels, int x, int y);

// What the view's window shows now (its backing store), viewport area only,
// without painting it again.
QImage ScreenOfViewport(CMozaroView& view);

// Counts the picture pixels that differ between `screen` (whose (0, 0) shows
// picture point `origin`) and the picture, over the part of the screen the picture
// covers; the rest must be `background`. Returns a description of the first
// mismatch, or an empty string.
std::string CompareScreen(const QImage& screen, const PixelBuffer& pixels, QPoint origin, QRgb background);

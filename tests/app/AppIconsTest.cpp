/*
 * Checks the painted icons and the toolbar strip as finished images. Each picture is held to its
 * expected pixel size, then its distinct colours are counted: an upper bound keeps it to 16
 * colours and a lower bound catches a picture that came out blank.
 */
#include "app/AppIcons.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

#include "app/MozaroResources.h"

namespace {

int ColourCount(const QImage& image) {
    // Two pixels count as one colour only when red, green, blue and alpha all match.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST(AppIcons, EverySizeIsSquareOpaqueEnoughAndIn16Colours) {
    struct Case {
        QImage image;
        int size;
    };
    const Case cases[] = {
        {AppIcons::PaintApplicationIcon(48), 48}, {AppIcons::PaintApplicationIcon(32), 32},
        {AppIcons::PaintApplicationIcon(16), 16}, {AppIcons::PaintDocumentIcon(32), 32},
        {AppIcons::PaintDocumentIcon(16), 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.image.size(), QSize(c.size, c.size));
        // 16 colours, transparency counting as one of them.
        EXPECT_LE(ColourCount(c.image), 16) << c.size;
        EXPECT_GT(ColourCount(c.image), 3) << c.size;  // a picture, not a blank square
    }
}

TEST(AppIcons, ToolBarStripHoldsEightImagesIn16Colours) {
    // Image i fills columns i * 16 to i * 16 + 15, so the last one (i = 7) takes 112 to 127 of
    // 128.
    const QImage strip = MozaroResources::ToolBarStrip();
    EXPECT_EQ(strip.size(), QSize(8 * 16, 15));
    EXPECT_LE(ColourCount(strip), 16);
    // No image is empty.
    for (int i = 0; i < 8; ++i) EXPECT_GT(ColourCount(strip.copy(i * 16, 0, 16, 15)), 1) << i;
}

}  // namespace

/*
 * Supplies a view test with its input and reads back what the window shows. MakePicture and
 * SaveBmp produce a repeatable picture file, ShowTestView the window that opens it, and
 * TypeQuality an answer that works the quality dialog from inside its own modal loop. Afterwards
 * ScreenOfViewport grabs the visible pixels and CompareScreen checks them against the bottom-up
 * pixel memory, while Snapshot keeps a copy of that memory for later comparison.
 */
#include "tests/view/ViewTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "platform/bitmap/BmpWriter.h"
#include "view/CMozaroDialog.h"
#include "view/CMozaroView.h"
#include "tests/support/StatusAssert.h"

std::function<int(QDialog&)> TypeQuality(const QString& text) {
    return [text](QDialog& dialog) {
        auto* quality = qobject_cast<CMozaroDialog*>(&dialog);
        // Running an unexpected dialog would wait for input that nobody sends, so it is rejected
        // at once.
        if (quality == nullptr) {
            ADD_FAILURE() << "expected the quality dialog";
            return int(QDialog::Rejected);
        }
        // The real modal loop runs; the keys arrive once it has started.
        QTimer::singleShot(0, quality, [quality, text] {
            quality->QualityField()->setText(text);
            // OK is the dialog's default button, so Return in the field triggers it and the
            // quality is stored.
            QTest::keyClick(quality->QualityField(), Qt::Key_Return);
        });
        return quality->exec();
    };
}

std::unique_ptr<Bitmap> MakePicture(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(width, height);
    if (!bitmap) return bitmap;
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same noise on
    // every platform.
    std::mt19937 random(seed);
    const PixelBuffer& pixels = bitmap->Pixels();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.Pixel(x, y);
            // Gradients in two channels make positions tell apart; noise in the third
            // gives the codecs detail to lose.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            // The max keeps a picture one row high from dividing by zero. With 117 rows, y = 58
            // gives 14790 / 116 = 127 and the last row gives 255.
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>(random() & 0xFF);
        }
    }
    return bitmap;
}

void SaveBmp(const QString& path, const PixelBuffer& pixels) {
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(QFile::encodeName(path).toStdString(), pixels)));
}

QRgb PictureRgb(const PixelBuffer& pixels, int x, int y) {
    // Rows are stored bottom-up: in a picture 117 high, screen row 0 is memory row 116. The bytes
    // of a pixel are in blue, green, red order.
    const std::uint8_t* p = pixels.Pixel(x, pixels.height - 1 - y);
    return qRgb(p[2], p[1], p[0]);
}

QImage ScreenOfViewport(CMozaroView& view) {
    QWidget* viewport = view.viewport();
    // The grab is made from the top-level window, so the viewport's corner is needed in that
    // window's coordinates.
    const QPoint at = viewport->mapTo(view.window(), QPoint(0, 0));
    return view.screen()
        ->grabWindow(view.window()->winId(), at.x(), at.y(), viewport->width(), viewport->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

std::string CompareScreen(const QImage& screen, const PixelBuffer& pixels, QPoint origin, QRgb background) {
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const int px = x + origin.x();
            const int py = y + origin.y();
            // Only the upper bounds are tested, so origin must not be negative.
            const bool onPicture = px < pixels.width && py < pixels.height;
            const QRgb expected = onPicture ? PictureRgb(pixels, px, py) : background;
            // Alpha is forced to opaque on both sides, so only the colour decides.
            const QRgb seen = screen.pixel(x, y) | 0xFF000000u;
            if (seen != (expected | 0xFF000000u)) {
                std::ostringstream out;
                out << "screen (" << x << ", " << y << ") shows #" << std::hex << (seen & 0xFFFFFF) << ", expected #"
                    << (expected & 0xFFFFFF) << (onPicture ? " (picture)" : " (background)");
                return out.str();
            }
        }
    }
    return std::string();
}

std::unique_ptr<CMozaroView> ShowTestView(int width, int height) {
    auto view = std::make_unique<CMozaroView>();
    view->resize(width, height);
    view->show();
    view->OnInitialUpdate();
    // Delivers the pending show and paint events, so the caller gets a view that has settled.
    QApplication::processEvents();
    return view;
}

std::vector<std::uint8_t> Snapshot(const PixelBuffer& pixels) {
    return std::vector<std::uint8_t>(pixels.base,
                                     pixels.base + pixels.stride * static_cast<std::size_t>(pixels.height));
}

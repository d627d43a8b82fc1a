// What the lab window's tests share: settings cleared before the window is made (it
// reads them as it is made), a fresh folder, a picture saved there as in.bmp, and the
// window shown.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "core/Bitmap.h"
#include "lab/window/LabWindow.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

class LabWindowFixture : public ::testing::Test {
protected:
    // LabPictures::Pattern(width, height, seed) as `picture` and in.bmp (`path`), and
    // the window shown at the size given. Call through ASSERT_NO_FATAL_FAILURE.
    void ShowWindowOverPicture(int width, int height, unsigned seed, int windowWidth = 900, int windowHeight = 600) {
        TestApplication();
        ASSERT_TRUE(dir.isValid());
        picture = LabPictures::Pattern(width, height, seed);
        path = dir.filePath("in.bmp");
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.toStdString(), picture->Pixels())));
        window.resize(windowWidth, windowHeight);
        window.show();
    }

    // Before the window: its members are made in this order.
    struct ClearedSettings {
        ClearedSettings() {
            TestApplication();
            QSettings().clear();
        }
    } cleared;
    QTemporaryDir dir;
    std::unique_ptr<Bitmap> picture;
    QString path;
    LabWindow window;
};

// The window's action with this (untranslated) text, or with this text after the
// number of a numbered menu entry ("&3 G" for "G"); nullptr when there is none.
inline QAction* ActionNamed(const QWidget& window, const QString& text) {
    static const QRegularExpression numbered(QStringLiteral("^&[0-9] "));
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text || QString(a->text()).remove(numbered) == text) return a;
    return nullptr;
}

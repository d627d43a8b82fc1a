#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "app/CMainFrame.h"
#include "app/CMozaroApp.h"
#include "app/Settings.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestApplication.h"

// Starts the real application, with the settings of a fresh user and every
// question answered by the script.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(dir.isValid());
        QCoreApplication::setOrganizationName(QString::fromUtf8(Settings::kRegistryKey));
        QCoreApplication::setApplicationName(QStringLiteral("Mozaro"));
        // Whatever an earlier test left, this one starts from no settings file.
        QSettings().clear();
        QSettings().sync();
        QFile::remove(SettingsFile());
        QDir(SettingsFile()).removeRecursively();
    }

    void TearDown() override { app.reset(); }

    static QString SettingsFile() {
        return TestConfigHome() + QLatin1Char('/') + QString::fromUtf8(Settings::kRegistryKey) +
               QStringLiteral("/Mozaro.conf");
    }

    bool Start(const QStringList& arguments = {}) {
        app = std::make_unique<CMozaroApp>();
        const bool started = app->InitInstance(arguments);
        if (started) QApplication::setActiveWindow(Frame());
        return started;
    }

    CMainFrame* Frame() const { return app->GetMainFrame(); }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // A 2 x 2 picture of 24 bits per pixel.
    void WriteBmp(const QString& path) const {
        const unsigned char bytes[] = {
            'B', 'M', 70,  0, 0,    0,    0, 0, 0,    0,    54, 0, 0,   0,                        // file header
            40,  0,   0,   0, 2,    0,    0, 0, 2,    0,    0,  0, 1,   0,   24,  0, 0, 0, 0, 0,  // info header
            16,  0,   0,   0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0, 0,   0,   0,   0, 0, 0, 0, 0,
            0,   0,   255, 0, 255,  0,    0, 0, 255,  0,    0,  0, 255, 255, 255, 0, 0, 0,  // two rows, padded to 8
        };
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }

    QTemporaryDir dir;
    ScriptedUi ui;
    std::unique_ptr<CMozaroApp> app;
};

#include "tests/support/TestApplication.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

QString TestConfigHome() {
    static QTemporaryDir dir;
    return dir.path();
}

QApplication& TestApplication() {
    static QApplication* const application = [] {
        // Set before Qt first reads it. (Qt's own test mode would point every process
        // at one shared folder.)
        qputenv("XDG_CONFIG_HOME", TestConfigHome().toLocal8Bit());
        static int argc = 1;
        static char name[] = "mozaro_tests";
        static char* argv[] = {name, nullptr};
        // Deliberately never destroyed: widgets of failed tests may still refer to it.
        return new QApplication(argc, argv);
    }();
    return *application;
}

namespace {

class ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { TestApplication(); }
};

[[maybe_unused]] const ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

#pragma once

#include <QApplication>
#include <QString>

// The one QApplication of a test program, made before the first test runs (and on
// first use, for code that runs earlier). Its settings live in a temporary folder of
// this process, so no test reads or writes the real user's settings, and parallel
// test programs do not see each other's.
QApplication& TestApplication();

// The folder that stands for the user's configuration (XDG_CONFIG_HOME) in the tests.
QString TestConfigHome();

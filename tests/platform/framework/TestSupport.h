#pragma once

// Shared by the framework and application tests: one QApplication for the test
// program, whose settings live in a temporary folder, and a scripted UiProvider.

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <vector>

#include "platform/framework/UiProvider.h"

// The folder that stands for the user's configuration during the tests.
inline QString TestConfigHome() {
    static QTemporaryDir dir;
    return dir.path();
}

// Made on first use; the settings folder is set before Qt reads it, so no test
// ever touches the real user's settings.
inline QApplication& TestApplication() {
    static QApplication* const application = [] {
        // Each test process gets its own folder. (Qt's test mode would point every
        // process at one shared folder, so parallel tests would see each other's lists.)
        qputenv("XDG_CONFIG_HOME", TestConfigHome().toLocal8Bit());
        static int argc = 1;
        static char name[] = "mozaro_tests";
        static char* argv[] = {name, nullptr};
        // Deliberately never destroyed: widgets of failed tests may still refer to it.
        return new QApplication(argc, argv);
    }();
    return *application;
}

// Answers the program's questions from a script and records what was asked.
class ScriptedUi final : public UiProvider {
public:
    struct SaveQuestion {
        QString caption;
        QString proposed;
        QString filter;
    };

    ScriptedUi() { UiProvider::Install(this); }
    ~ScriptedUi() override { UiProvider::Install(nullptr); }
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    QStringList GetOpenFileNames(QWidget*, const QString& caption, const QString& filter) override {
        openQuestions.push_back(caption + QLatin1Char('|') + filter);
        if (openAnswers.empty()) return {};
        QStringList answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    QString GetSaveFileName(QWidget*, const QString& caption, const QString& proposed,
                            const QString& filter) override {
        saveQuestions.push_back({caption, proposed, filter});
        if (saveAnswers.empty()) return {};
        QString answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text); }

    int RunModal(QDialog& dialog) override {
        modalTitles.push_back(dialog.windowTitle());
        return onModal ? onModal(dialog) : int(QDialog::Rejected);
    }

    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    std::function<int(QDialog&)> onModal;

    std::vector<QString> openQuestions;
    std::vector<SaveQuestion> saveQuestions;
    std::vector<QString> messages;
    std::vector<QString> modalTitles;
};

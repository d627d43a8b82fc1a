#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

#include "platform/framework/UiProvider.h"

// Answers the program's questions from a script and records what was asked. It is
// installed for as long as it lives.
class ScriptedUi final : public UiProvider {
public:
    struct OpenQuestion {
        QString caption;
        QString filter;
    };
    struct SaveQuestion {
        QString caption;
        QString proposed;
        QString filter;
    };

    ScriptedUi() { UiProvider::Install(this); }
    ~ScriptedUi() override { UiProvider::Install(nullptr); }
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& filter) override;
    QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                            const QString& filter) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& text, const QString& yes, const QString& no) override;
    int RunModal(QDialog& dialog) override;

    // Answers, each used once and in order; none left: the dialog is cancelled.
    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    // Yes (true) or No; none left: No, the questions' default.
    std::deque<bool> yesNoAnswers;
    // How modal dialogs are answered; unset: every one is cancelled.
    std::function<int(QDialog&)> onModal;

    std::vector<OpenQuestion> openQuestions;
    std::vector<SaveQuestion> saveQuestions;
    std::vector<QString> messages;
    std::vector<QString> yesNoQuestions;
    std::vector<QString> modalTitles;
};

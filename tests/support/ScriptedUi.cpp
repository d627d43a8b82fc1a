/*
 * File and yes/no questions are logged before the next scripted answer is taken off its queue, so
 * a question that finds the queue empty is still on record.
 */
#include "tests/support/ScriptedUi.h"

QStringList ScriptedUi::GetOpenFileNames(QWidget*, const QString& caption, const QString& filter) {
    openQuestions.push_back({caption, filter});
    if (openAnswers.empty()) return {};
    QStringList answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

QString ScriptedUi::GetSaveFileName(QWidget*, const QString& caption, const QString& proposed, const QString& filter) {
    saveQuestions.push_back({caption, proposed, filter});
    if (saveAnswers.empty()) return {};
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

void ScriptedUi::ShowMessage(QWidget*, const QString& text) { messages.push_back(text); }

bool ScriptedUi::AskYesNo(QWidget*, const QString& text, const QString&, const QString&) {
    yesNoQuestions.push_back(text);
    if (yesNoAnswers.empty()) return false;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

int ScriptedUi::RunModal(QDialog& dialog) {
    modalTitles.push_back(dialog.windowTitle());
    // Nothing here shows or executes the dialog: the handler does that if it needs to, and its
    // return value is what the caller sees as the result.
    return onModal ? onModal(dialog) : int(QDialog::Rejected);
}

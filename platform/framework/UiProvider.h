#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Everything that asks the user something goes through this seam: the program
// installs the real Qt dialogs, tests install scripted answers.
class UiProvider {
public:
    virtual ~UiProvider() = default;

    // Open dialog; returns the selected paths in the dialog's order, empty when cancelled.
    // The real dialog selects one or more existing files.
    virtual QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& filter) = 0;

    // Save dialog that asks before overwriting; returns the path, empty when cancelled.
    virtual QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                    const QString& filter) = 0;

    // The framework's own message box with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;

    // A question with a Yes and a No button, labelled `yes` and `no`; No is the
    // default (Enter) and Esc answers No too. True only when Yes was chosen.
    virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& yes, const QString& no) = 0;

    // Runs a modal dialog (quality dialog, About box, print dialog, print preview)
    // and returns its QDialog result code.
    virtual int RunModal(QDialog& dialog) = 0;

    // The provider in force; the real Qt dialogs unless a test installed another.
    static UiProvider& Current();
    // Installs a provider (not owned); nullptr restores the real dialogs.
    static void Install(UiProvider* provider);
    // The real file dialogs open at the size kept under this settings key and keep
    // the size the user leaves them at; without a key they start at a default size.
    static void RememberFileDialogSize(const QString& settingsKey);
};

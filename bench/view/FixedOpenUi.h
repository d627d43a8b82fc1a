// The benchmarks' stand-in for the user's dialogs: the open dialog answers with one
// path, every other question goes unanswered.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/framework/UiProvider.h"

class FixedOpenUi : public UiProvider {
public:
    QStringList GetOpenFileNames(QWidget*, const QString&, const QString&) override { return {path}; }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void ShowMessage(QWidget*, const QString&) override {}
    bool AskYesNo(QWidget*, const QString&, const QString&, const QString&) override { return false; }
    int RunModal(QDialog&) override { return 0; }
    QString path;
};

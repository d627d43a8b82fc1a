#include "platform/framework/UiProvider.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

class QtUiProvider final : public UiProvider {
public:
    QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& filter) override {
        return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
    }

    QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                            const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    }

    void ShowMessage(QWidget* parent, const QString& text) override {
        QMessageBox::warning(parent, QStringLiteral("Mozaro"), text);
    }

    int RunModal(QDialog& dialog) override { return dialog.exec(); }
};

QtUiProvider g_qtProvider;
UiProvider* g_pProvider = nullptr;

}  // namespace

UiProvider& UiProvider::Current() { return g_pProvider ? *g_pProvider : g_qtProvider; }

void UiProvider::Install(UiProvider* provider) { g_pProvider = provider; }

#include "platform/framework/UiProvider.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Gives the keyboard back to the window a dialog came from. A window manager
// does this by itself; without one (a bare X server) the focus would stay lost.
void ReactivateOwner(QWidget* owner) {
    if (owner && owner->window()->isVisible()) owner->window()->activateWindow();
}

class QtUiProvider final : public UiProvider {
public:
    QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& filter) override {
        QStringList names = QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
        ReactivateOwner(parent);
        return names;
    }

    QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                            const QString& filter) override {
        QString name = QFileDialog::getSaveFileName(parent, caption, proposed, filter);
        ReactivateOwner(parent);
        return name;
    }

    void ShowMessage(QWidget* parent, const QString& text) override {
        QMessageBox::warning(parent, QStringLiteral("Mozaro"), text);
        ReactivateOwner(parent);
    }

    int RunModal(QDialog& dialog) override {
        const int result = dialog.exec();
        ReactivateOwner(dialog.parentWidget());
        return result;
    }
};

QtUiProvider g_qtProvider;
UiProvider* g_pProvider = nullptr;

}  // namespace

UiProvider& UiProvider::Current() { return g_pProvider ? *g_pProvider : g_qtProvider; }

void UiProvider::Install(UiProvider* provider) { g_pProvider = provider; }

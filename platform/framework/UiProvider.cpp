#include "platform/framework/UiProvider.h"

#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTreeView>

#include "platform/framework/DialogKeeper.h"

namespace {

// The settings key under which the file dialogs' size is kept; empty: not kept.
QString g_fileDialogSizeKey;

// Gives the keyboard back to the window a dialog came from. A window manager
// does this by itself; without one (a bare X server) the focus would stay lost.
void ReactivateOwner(QWidget* owner) {
    if (owner && owner->window()->isVisible()) owner->window()->activateWindow();
}

void KeepOnScreen(QDialog& dialog) {
    if (!dialog.findChild<DialogKeeper*>(QString(), Qt::FindDirectChildrenOnly)) new DialogKeeper(dialog);
}

// Qt's own file dialog (used where the desktop offers none) starts at its minimum
// size, too narrow for a long file name and a date beside it. It opens at the size
// the user last gave it, else at room for about 150 characters across and two thirds
// of the screen's height (a folder's list shows many names at once), never beyond
// the screen.
void SizeFileDialog(QFileDialog& dialog, QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : dialog.screen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    const QSize room = available * 9 / 10;
    QSize size;
    if (!g_fileDialogSizeKey.isEmpty()) size = QSettings().value(g_fileDialogSizeKey).toSize();
    if (!size.isValid() || size.isEmpty()) {
        const QFontMetrics metrics(dialog.font());
        size = QSize(metrics.averageCharWidth() * 150, available.height() * 2 / 3);
    }
    dialog.resize(size.boundedTo(room).expandedTo(dialog.minimumSizeHint()));

    // Its detail list starts with fixed column widths that cut names and dates: every
    // column takes what its contents need (the list scrolls sideways if that is more
    // than there is room for).
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setStretchLastSection(false);
    }
}

int RunFileDialog(QFileDialog& dialog, QWidget* parent) {
    SizeFileDialog(dialog, parent);
    KeepOnScreen(dialog);
    const int result = dialog.exec();
    if (!g_fileDialogSizeKey.isEmpty()) QSettings().setValue(g_fileDialogSizeKey, dialog.size());
    ReactivateOwner(parent);
    return result;
}

class QtUiProvider final : public UiProvider {
public:
    QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& filter) override {
        QFileDialog dialog(parent, caption, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Several existing files may be selected; the caller decides which to use.
        dialog.setFileMode(QFileDialog::ExistingFiles);
        return RunFileDialog(dialog, parent) == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    }

    QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                            const QString& filter) override {
        // A proposed path opens its folder with its name filled in.
        QFileDialog dialog(parent, caption, proposed, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before overwriting
        dialog.setFileMode(QFileDialog::AnyFile);
        if (RunFileDialog(dialog, parent) != QDialog::Accepted) return QString();
        const QStringList names = dialog.selectedFiles();
        return names.isEmpty() ? QString() : names.first();
    }

    void ShowMessage(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Mozaro"), text, QMessageBox::Ok, parent);
        KeepOnScreen(box);
        box.exec();
        ReactivateOwner(parent);
    }

    bool AskYesNo(QWidget* parent, const QString& text, const QString& yes, const QString& no) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Mozaro"), text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        box.setTextFormat(Qt::PlainText);  // a file name in the text is never markup
        box.button(QMessageBox::Yes)->setText(yes);
        box.button(QMessageBox::No)->setText(no);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        KeepOnScreen(box);
        const bool answer = box.exec() == QMessageBox::Yes;
        ReactivateOwner(parent);
        return answer;
    }

    int RunModal(QDialog& dialog) override {
        KeepOnScreen(dialog);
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

void UiProvider::RememberFileDialogSize(const QString& settingsKey) { g_fileDialogSizeKey = settingsKey; }

#pragma once

#include <QObject>

class QWidget;

// Keeps a dialog from leaving the program with no window on screen. Some window
// managers offer to minimise any dialog and then hide its owner with it; a modal
// dialog hidden that way leaves nothing to click. Installed on a dialog, this brings
// a minimised dialog straight back, and its owner with it.
class DialogKeeper : public QObject {
    Q_OBJECT

public:
    explicit DialogKeeper(QWidget& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();

    QWidget& m_dialog;
};

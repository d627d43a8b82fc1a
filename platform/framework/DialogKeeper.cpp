/*
 * Watches a dialog's state changes and, once it is minimised, queues a restore that brings back
 * first the owner, then the dialog. The keeper is the dialog's child, so a queued restore is
 * dropped when the dialog is destroyed.
 */
#include "platform/framework/DialogKeeper.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

DialogKeeper::DialogKeeper(QWidget& dialog) : QObject(&dialog), m_dialog(dialog) { dialog.installEventFilter(this); }

bool DialogKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_dialog && event->type() == QEvent::WindowStateChange && m_dialog.isMinimized()) {
        // Not from inside the state change itself: the window system is still
        // finishing it.
        QTimer::singleShot(0, this, &DialogKeeper::Restore);
    }
    return QObject::eventFilter(watched, event);
}

void DialogKeeper::Restore() {
    if (!m_dialog.isVisible()) return;  // closed meanwhile
    QWidget* owner = m_dialog.parentWidget() ? m_dialog.parentWidget()->window() : nullptr;
    if (owner && owner->isMinimized()) {
        // Clears the minimised bit alone, so an owner that was maximised comes back maximised.
        owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
        owner->show();
    }
    m_dialog.setWindowState(m_dialog.windowState() & ~Qt::WindowMinimized);
    m_dialog.show();
    m_dialog.raise();
    m_dialog.activateWindow();
}

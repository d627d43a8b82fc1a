#include "platform/framework/FixedDialog.h"

#include "platform/framework/DialogKeeper.h"

FixedDialog::FixedDialog(QWidget* parent, QSize templateSize)
    // CustomizeWindowHint: without it window managers add their default minimise and
    // maximise buttons. The parent makes the dialog transient for the owner's window.
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_units(DialogUnits::DialogFont()) {
    setFont(DialogUnits::DialogFont());
    setFixedSize(m_units.ToPixelsX(templateSize.width()), m_units.ToPixelsY(templateSize.height()));
    new DialogKeeper(*this);
}

FixedDialog::~FixedDialog() = default;

#pragma once

#include <QDialog>
#include <QSize>

#include "platform/framework/DialogUnits.h"

// A modal dialog laid out from a template in dialog units: transient for its owner
// window, of a fixed size, with a caption that offers only a close box, in the dialog
// font. A window manager that minimises it anyway gets it back (DialogKeeper).
class FixedDialog : public QDialog {
    Q_OBJECT

public:
    FixedDialog(QWidget* parent, QSize templateSize);
    ~FixedDialog() override;

    // Converts the template's dialog units to pixels of this dialog.
    const DialogUnits& Units() const { return m_units; }

private:
    DialogUnits m_units;
};

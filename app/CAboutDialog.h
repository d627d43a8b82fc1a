#pragma once

#include "platform/framework/FixedDialog.h"

class QPushButton;

// The About box, laid out from dialog template 100 in dialog units: the
// application icon, the version line, a second line, and an OK button. OK and
// Esc both close it.
class CAboutDialog : public FixedDialog {
    Q_OBJECT

public:
    explicit CAboutDialog(QWidget* parent = nullptr);
    ~CAboutDialog() override;

    QPushButton* OkButton() const { return m_pOk; }

private:
    QPushButton* m_pOk;
};

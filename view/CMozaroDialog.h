#pragma once

#include <cstdint>

#include "platform/framework/FixedDialog.h"

class QLineEdit;
class QPushButton;

// The quality dialog (template IDD_QUALITY): one edit field for a quality from 1 to
// 100 and an OK button. There is no Cancel button; Esc and the close box cancel.
class CMozaroDialog : public FixedDialog {
    Q_OBJECT

public:
    // `pQuality` receives the quality when the user confirms; it is borrowed.
    explicit CMozaroDialog(std::int32_t* pQuality, QWidget* parent = nullptr);
    ~CMozaroDialog() override;

    // The OK button and Enter: reads the field, stores the quality, ends with Accepted.
    void OnClickedOk();

    // The quality a field text stands for: at most its first 3 characters are read,
    // as the C library's atoi reads them (leading white space, an optional sign,
    // decimal digits up to the first other character; no digits give 0), and the
    // value is clamped to 1..100. Any text gives a quality.
    static std::int32_t QualityFromText(const QString& text);

    QPushButton* OkButton() const { return m_pOkButton; }
    QLineEdit* QualityField() const { return m_pQualityField; }

private:
    std::int32_t* m_pQuality;
    QPushButton* m_pOkButton;
    QLineEdit* m_pQualityField;
};

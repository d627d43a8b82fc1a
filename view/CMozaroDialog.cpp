#include "view/CMozaroDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

#include <limits>

#include "codec/CodecRun.h"

namespace {

// Positions and sizes of template IDD_QUALITY, in dialog units.
constexpr int kDialogWidth = 186;
constexpr int kDialogHeight = 90;
const QRect kOkRect(54, 60, 50, 14);
const QRect kFieldRect(38, 36, 84, 21);
const QRect kLabelRect(34, 17, 106, 12);

// The characters of the field that are read; the rest is cut off.
constexpr int kCharsRead = 3;

// White space as atoi skips it in the C locale.
bool IsCSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Only the ASCII digits count: full-width or other scripts' digits end the number,
// as they would for atoi reading the text byte by byte.
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

CMozaroDialog::CMozaroDialog(std::int32_t* pQuality, QWidget* parent)
    : FixedDialog(parent, QSize(kDialogWidth, kDialogHeight)), m_pQuality(pQuality) {
    setObjectName(QStringLiteral("IDD_QUALITY"));
    setWindowTitle(QStringLiteral("Dialog"));
    const DialogUnits& units = Units();

    // Made in template order, which is also the focus order: OK first, so that it
    // has the focus when the dialog opens.
    m_pOkButton = new QPushButton(QStringLiteral("确定"), this);
    m_pOkButton->setObjectName(QStringLiteral("IDOK"));
    m_pOkButton->setGeometry(units.ToPixels(kOkRect));
    m_pOkButton->setDefault(true);

    m_pQualityField = new QLineEdit(this);
    m_pQualityField->setObjectName(QStringLiteral("IDC_QUALITY"));
    m_pQualityField->setGeometry(units.ToPixels(kFieldRect));
    m_pQualityField->setAlignment(Qt::AlignCenter);
    // No limit on what the user may type; only the first characters are read.
    m_pQualityField->setMaxLength(std::numeric_limits<int>::max());

    auto* label = new QLabel(QStringLiteral("品质：输入1-100之间的数"), this);
    label->setGeometry(units.ToPixels(kLabelRect));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    setTabOrder(m_pOkButton, m_pQualityField);
    m_pOkButton->setFocus();

    connect(m_pOkButton, &QPushButton::clicked, this, &CMozaroDialog::OnClickedOk);
}

CMozaroDialog::~CMozaroDialog() = default;

void CMozaroDialog::OnClickedOk() {
    *m_pQuality = QualityFromText(m_pQualityField->text());
    accept();
}

std::int32_t CMozaroDialog::QualityFromText(const QString& text) {
    const QStringView read = QStringView(text).left(kCharsRead);
    qsizetype i = 0;
    while (i < read.size() && IsCSpace(read[i].unicode())) ++i;
    bool negative = false;
    if (i < read.size() && (read[i] == u'+' || read[i] == u'-')) {
        negative = read[i] == u'-';
        ++i;
    }
    // At most 3 digits, so the value cannot overflow.
    long long value = 0;
    for (; i < read.size() && IsAsciiDigit(read[i].unicode()); ++i) value = value * 10 + (read[i].unicode() - u'0');
    return CodecRun::ClampQuality(negative ? -value : value);
}

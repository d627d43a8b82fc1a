/*
 * Lays out the About box once, in its constructor: positions given in dialog units are converted
 * to pixels through the dialog's own units, and each widget is created as a child, so the dialog
 * deletes it. No layout manager is involved, so a longer text needs a wider rectangle here.
 */
#include "app/CAboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "app/AppIcons.h"
#include "app/Resource.h"

namespace {

// Template 100, in dialog units.
constexpr QSize kDialogSize{235, 55};
constexpr QRect kIconRect{11, 17, 18, 20};
constexpr QRect kVersionRect{40, 10, 119, 8};
constexpr QRect kSecondLineRect{40, 25, 119, 8};
constexpr QRect kOkRect{178, 7, 50, 16};
// A static icon control takes the size of the icon it shows.
constexpr int kIconPixels = 32;

// Plain text keeps Qt from reading markup in the string; the top alignment is set because a QLabel
// centres its text vertically by default.
QLabel* StaticText(QWidget* parent, const QString& text, const QRect& rect) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rect);
    return label;
}

}  // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : FixedDialog(parent, kDialogSize) {
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QStringLiteral("关于 Mozaro"));
    const DialogUnits& units = Units();

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(AppIcons::ApplicationIcon().pixmap(kIconPixels, kIconPixels));
    // Only the corner of the converted rectangle is used; its 18 × 20 units give way to 32 × 32
    // pixels.
    const QRect iconRect = units.ToPixels(kIconRect);
    icon->setGeometry(iconRect.x(), iconRect.y(), kIconPixels, kIconPixels);

    StaticText(this, QStringLiteral("Mozaro Version 1.0"), units.ToPixels(kVersionRect))
        ->setObjectName(QStringLiteral("version"));
    StaticText(this, QStringLiteral("DCT 与小波有损编码实验"), units.ToPixels(kSecondLineRect))
        ->setObjectName(QStringLiteral("secondLine"));

    m_pOk = new QPushButton(QStringLiteral("确定"), this);
    m_pOk->setObjectName(QStringLiteral("IDOK"));
    m_pOk->setGeometry(units.ToPixels(kOkRect));
    m_pOk->setDefault(true);
    m_pOk->setFocus();
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    // Esc rejects, as QDialog does by itself.
}

CAboutDialog::~CAboutDialog() = default;

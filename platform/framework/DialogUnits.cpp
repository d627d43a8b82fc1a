#include "platform/framework/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero, as dialog
// managers traditionally scale template coordinates.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width is measured over the 52 Latin letters and rounded to the
    // nearest pixel: (total / 26 + 1) / 2.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
    if (m_baseX < 1) m_baseX = 1;
    if (m_baseY < 1) m_baseY = 1;
}

QFont DialogUnits::DialogFont() {
    // The menus' font: the desktop's face and point size.
    QFont font = QApplication::font("QMenu");
    QStringList families = font.families();
    if (families.isEmpty()) families << font.family();
    // Chinese text in a sans CJK face, as in the menus, even where the desktop face
    // has no CJK glyphs and the system's fallback would be a serif face.
    families << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Source Han Sans SC")
             << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("WenQuanYi Zen Hei")
             << QStringLiteral("Droid Sans Fallback");
    font.setFamilies(families);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

int DialogUnits::ToPixelsX(int dlu) const { return MulDiv(dlu, m_baseX, 4); }

int DialogUnits::ToPixelsY(int dlu) const { return MulDiv(dlu, m_baseY, 8); }

QRect DialogUnits::ToPixels(const QRect& dluRect) const {
    return QRect(ToPixelsX(dluRect.x()), ToPixelsY(dluRect.y()), ToPixelsX(dluRect.width()),
                 ToPixelsY(dluRect.height()));
}

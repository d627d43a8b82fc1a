#pragma once

#include <QFont>
#include <QRect>

// Dialog templates are laid out in dialog units, so that a dialog keeps its
// proportions with any font: one horizontal unit is a quarter of the dialog font's
// average character width, one vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // The dialogs' font: the menus' face and point size, with a sans CJK face for
    // Chinese text, so that dialogs read like the rest of the desktop. (The templates
    // name a serif face, "宋体" 10 pt, which stands out beside sans menus.) Needs the
    // QApplication.
    static QFont DialogFont();

    int ToPixelsX(int dlu) const;
    int ToPixelsY(int dlu) const;
    QRect ToPixels(const QRect& dluRect) const;

    int AverageCharWidth() const { return m_baseX; }
    int CharHeight() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

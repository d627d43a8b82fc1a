#pragma once

#include <QProxyStyle>

// Menus that mark a checked item with a check mark alone, as native menus do: no box
// around it, and nothing at all beside an unchecked item. Everything else is drawn
// by the application's style.
class MenuCheckStyle : public QProxyStyle {
    Q_OBJECT

public:
    MenuCheckStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

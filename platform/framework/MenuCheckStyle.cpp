#include "platform/framework/MenuCheckStyle.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

MenuCheckStyle::MenuCheckStyle() = default;

void MenuCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const bool menuCheck = (element == PE_IndicatorCheckBox || element == PE_IndicatorMenuCheckMark) &&
                           qobject_cast<const QMenu*>(widget) != nullptr;
    if (!menuCheck) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (!(option->state & State_On)) return;  // unchecked: nothing

    // A tick in the item's text colour, centred in the indicator's square and scaled
    // with it: down from a third of the way in, then up to the far corner.
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    const qreal side = qMin(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPainterPath tick;
    tick.moveTo(square.left() + side * 0.15, square.top() + side * 0.55);
    tick.lineTo(square.left() + side * 0.40, square.top() + side * 0.80);
    tick.lineTo(square.left() + side * 0.85, square.top() + side * 0.20);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option->state & State_Selected;
    painter->setPen(QPen(option->palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
                         qMax<qreal>(1.5, side / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPath(tick);
    painter->restore();
}

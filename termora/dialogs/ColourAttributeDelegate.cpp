/*
 * Paints a list entry entirely from the item's background, foreground and display roles, without
 * calling the base class, so no style highlight appears.
 */
#include "termora/dialogs/ColourAttributeDelegate.h"

#include <QBrush>
#include <QPainter>
#include <QStyle>

void ColourAttributeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    painter->save();
    const QRect area = option.rect;
    painter->fillRect(area, index.data(Qt::BackgroundRole).value<QBrush>());
    painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
    painter->setFont(option.font);
    // The style's own text margin where a widget gives one, else 2 pixels.
    const int margin = option.widget && option.widget->style()
                           ? option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1
                           : 2;
    painter->drawText(area.adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_Selected) {
        painter->setPen(QColor(255, 0, 0));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than its rectangle: 99 x 19 fills a 100 x 20
        // entry.
        painter->drawRect(area.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

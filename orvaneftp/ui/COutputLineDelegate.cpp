#include "orvaneftp/ui/COutputLineDelegate.h"

#include <QPainter>

QColor COutputLineDelegate::KindColour(int kind)
{
    switch (kind) {
    case kLogSummary:
        return QColor(0, 0, 0);
    case kLogScript:
        return QColor(0xFF, 0, 0xFF);
    case kLogReply:
        return QColor(0, 0, 0xFF);
    case kLogError:
        return QColor(0xFF, 0, 0);
    default: // status and commands
        return QColor(0, 0x7F, 0);
    }
}

int COutputLineDelegate::KindIndent(int kind)
{
    return kind == kLogReply || kind == kLogError ? 20 : 0;
}

void COutputLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const int kind = index.data(Qt::UserRole).toInt();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->fillRect(option.rect, selected ? Qt::black : Qt::white);
    QFont font = option.font;
    font.setBold(KindBold(kind));
    painter->setFont(font);
    painter->setPen(selected ? QColor(Qt::white) : KindColour(kind));
    const QRect text = option.rect.adjusted(KindIndent(kind), 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

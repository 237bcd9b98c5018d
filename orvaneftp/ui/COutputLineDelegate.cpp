/*
 * Maps a log kind to a colour, an indent and a weight, which Paint combines into one row. Nothing
 * is kept between calls, so a row's look depends on the arguments alone.
 */
#include "orvaneftp/ui/COutputLineDelegate.h"

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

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

void COutputLineDelegate::Paint(QPainter& painter, const QRect& row, const QFont& listFont, int kind,
                                const QString& text, bool selected)
{
    painter.fillRect(row, selected ? Qt::black : Qt::white);
    QFont font = listFont;
    font.setBold(KindBold(kind));
    painter.setFont(font);
    painter.setPen(selected ? QColor(Qt::white) : KindColour(kind));
    // Only the left edge moves in: for a reply in a row at x = -30 the text starts at -10.
    painter.drawText(row.adjusted(KindIndent(kind), 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

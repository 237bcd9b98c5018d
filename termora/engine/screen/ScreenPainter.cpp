#include "termora/engine/screen/ScreenPainter.h"

QList<qsizetype> ScreenPainter::CharacterStarts(const QString& text)
{
    QList<qsizetype> starts;
    starts.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
            continue;
        // A mark joins the character before it (a mark at the start stands alone).
        if (c.isMark() && !starts.isEmpty())
            continue;
        starts.append(i);
    }
    return starts;
}

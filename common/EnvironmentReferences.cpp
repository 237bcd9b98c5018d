/*
 * Edits the text in place, one pair of '%' signs at a time, carrying only the scan position from
 * one pair to the next. A text with fewer than two signs is left as it is.
 */
#include "common/EnvironmentReferences.h"

#include <QtGlobal>

void ExpandEnvironmentReferences(QString& text)
{
    qsizetype position = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'%', position);
        if (open < 0)
            return;
        const qsizetype close = text.indexOf(u'%', open + 1);
        if (close < 0)
            return;
        const QString reference = text.mid(open, close - open + 1);
        if (reference.contains(u' ') || reference.contains(u'\t') || reference.contains(u'\n')) {
            position = close + 1;
            continue;
        }
        const QString name = reference.mid(1, reference.size() - 2);
        // A NUL would cut the name short and look up another variable.
        if (name.isEmpty() || name.contains(QChar(0))
            || !qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            position = close + 1;
            continue;
        }
        const QString value = qEnvironmentVariable(name.toLocal8Bit().constData());
        text.replace(reference, value);
        // With HOME set to /root, "a%HOME%b" becomes "a/rootb" and the scan resumes at 6, the b.
        position = open + value.size();
    }
}

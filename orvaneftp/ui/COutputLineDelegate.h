#pragma once

#include "orvaneftp/engine/protocol/FtpLogKind.h"

#include <QColor>

class QFont;
class QPainter;
class QRect;
class QString;

// Paints one line of a session's output log by its kind: colour, indent and, for transfer
// summaries, the bold font; a selected line white on black.
class COutputLineDelegate
{
public:
    // Kinds: 1 status, 2 transfer summary, 3 script, 4 command sent, 5 reply below 500, 6 reply of
    // 500 or more and errors.
    static QColor KindColour(int kind);
    static int KindIndent(int kind);
    static bool KindBold(int kind) { return kind == kLogSummary; }

    // The line in its row (the row's full width), in the list's font made bold for its kind.
    static void Paint(QPainter& painter, const QRect& row, const QFont& listFont, int kind,
                      const QString& text, bool selected);
};

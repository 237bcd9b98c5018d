#pragma once

#include "orvaneftp/engine/protocol/FtpLogKind.h"

#include <QColor>
#include <QStyledItemDelegate>

// Paints one line of a session's output log by its kind (the list item's user data): colour,
// indent and, for transfer summaries, the bold font; a selected line white on black.
class COutputLineDelegate : public QStyledItemDelegate
{
public:
    // Kinds: 1 status, 2 transfer summary, 3 script, 4 command sent, 5 reply below 500, 6 reply of
    // 500 or more and errors.
    static QColor KindColour(int kind);
    static int KindIndent(int kind);
    static bool KindBold(int kind) { return kind == kLogSummary; }

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

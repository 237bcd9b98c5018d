#pragma once

#include "orvaneftp/engine/synchronise/CSynchroniser.h"

#include <QTreeWidget>

// The synchronise window's result list: one row per pair of entries, without sorting. Each row
// keeps its result code; its colours and action image come from the row's style (local columns,
// remote columns, result), and the pointer over a row tells what will happen to it.
class CSyncListCtrl : public QTreeWidget
{
public:
    static constexpr int kColumns = 8;
    static constexpr int kActionColumn = 3;
    static constexpr int kCodeRole = Qt::UserRole + 1;

    explicit CSyncListCtrl(QWidget* parent);

    // Shows the row (appended when index is the row count) as the synchroniser holds it.
    void SetRow(int index, const CSynchroniser::Row& row, const CSynchroniser::Style& style);
    // The rows selected, ascending.
    std::vector<int> SelectedRows() const;
    // The image of an action (bitmap 205's eleven images, drawn here).
    static QIcon ActionImage(int image);
    // The tooltip of an action image.
    static QString ActionText(int image);
};

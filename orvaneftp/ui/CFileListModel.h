#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QMimeData;

// The rows of a file pane's list: per row its cell texts, its icon index (CShellImageLists) and
// a number the list keeps for it (its item data), plus the cut mark. The name cell can be
// edited in place: the edited text goes to onRename and is never taken over by the row itself.
class CFileListModel : public QAbstractTableModel
{
public:
    static constexpr int kMaxColumns = 5;

    struct Row
    {
        QString cells[kMaxColumns];
        int icon = 0;
        uint32_t data = 0;
        bool cut = false;
    };

    explicit CFileListModel(QObject* parent = nullptr);

    void SetColumns(const QStringList& headers, int rightAligned);
    void SetHeader(int column, const QString& text);
    int Columns() const { return int(m_headers.size()); }

    // A full fill: the rows replace the old ones at once.
    void Reset(std::vector<Row> rows);
    int AppendRow(Row row);
    void RemoveRow(int row);
    int Count() const { return int(m_rows.size()); }
    const Row& At(int row) const { return m_rows[size_t(row)]; }
    void SetCell(int row, int column, const QString& text);
    void SetIcon(int row, int icon);
    void SetData(int row, uint32_t data);
    void SetCut(int row, bool cut);
    void SetEditable(bool editable) { m_editable = editable; }
    bool Editable() const { return m_editable; }

    std::function<void(int row, const QString& text)> onRename;
    std::function<QMimeData*()> dragData;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    std::vector<Row> m_rows;
    QStringList m_headers;
    int m_rightAligned = -1;
    bool m_editable = true;
};

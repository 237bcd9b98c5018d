/*
 * Keeps the rows in a vector and serves them to the attached Qt views through the table model
 * interface. The owner changes rows through the setters, which skip an index out of range and tell
 * the views what changed. Traffic from the views goes the other way through two callbacks: an
 * edited name to onRename, a starting drag to dragData. The model itself neither renames nor
 * builds drag data.
 */
#include "orvaneftp/ui/CFileListModel.h"

#include "orvaneftp/engine/transfer/FtpMimeData.h"
#include "orvaneftp/ui/CShellImageLists.h"

#include <QColor>
#include <QMimeData>

CFileListModel::CFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CFileListModel::SetColumns(const QStringList& headers, int rightAligned)
{
    // The rows go together with the headers, since their cells were filled for the old columns.
    // The list must be filled again after this call.
    beginResetModel();
    m_rows.clear();
    m_headers = headers;
    m_rightAligned = rightAligned;
    endResetModel();
}

void CFileListModel::SetHeader(int column, const QString& text)
{
    if (column < 0 || column >= m_headers.size() || m_headers[column] == text)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void CFileListModel::Reset(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int CFileListModel::AppendRow(Row row)
{
    // The row number is taken before the insertion because the views must hear of the change
    // before the vector grows. It stays right only until an earlier row is removed or the rows are
    // reset.
    const int at = Count();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
    return at;
}

void CFileListModel::RemoveRow(int row)
{
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void CFileListModel::SetCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= Count() || column < 0 || column >= kMaxColumns)
        return;
    m_rows[size_t(row)].cells[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

void CFileListModel::SetIcon(int row, int icon)
{
    if (row < 0 || row >= Count())
        return;
    m_rows[size_t(row)].icon = icon;
    emit dataChanged(index(row, 0), index(row, 0));
}

void CFileListModel::SetData(int row, uint32_t data)
{
    // No dataChanged here: data() returns this number under no role, so nothing on screen depends
    // on it. It is read back through At().
    if (row >= 0 && row < Count())
        m_rows[size_t(row)].data = data;
}

void CFileListModel::SetCut(int row, bool cut)
{
    if (row < 0 || row >= Count())
        return;
    m_rows[size_t(row)].cut = cut;
    // The whole row is reported, not just the name, because data() greys the text of each column
    // of a cut row.
    emit dataChanged(index(row, 0), index(row, Columns() - 1));
}

int CFileListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children. Answering Count() there would make a
    // tree view see the list nested under each row.
    return parent.isValid() ? 0 : Count();
}

int CFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns();
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || index.column() >= kMaxColumns)
        return QVariant();
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.cells[index.column()];
    case Qt::DecorationRole:
        if (index.column() == 0)
            return CShellImageLists::Instance().Icon(row.icon);
        return QVariant();
    case Qt::TextAlignmentRole:
        // The initial -1 matches no column, so all are left-aligned until SetColumns names one.
        if (index.column() == m_rightAligned)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (row.cut)
            return QColor(Qt::gray);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_headers.size())
        return QVariant();
    return m_headers[section];
}

Qt::ItemFlags CFileListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area around the rows, which has to accept drops as
    // well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                          | Qt::ItemIsDropEnabled;
    if (m_editable && index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CFileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0 || !onRename)
        return false;
    onRename(index.row(), value.toString());
    // False even though the name was passed on: the cell keeps its old text until the owner calls
    // SetCell or refills the list, so a rename that fails needs no undoing here.
    return false;
}

QStringList CFileListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), FtpMimeData::RemoteFilesType()};
}

QMimeData* CFileListModel::mimeData(const QModelIndexList&) const
{
    // The indexes are ignored, so the callback has to find the dragged rows itself. With a null
    // result Qt starts no drag.
    return dragData ? dragData() : nullptr;
}

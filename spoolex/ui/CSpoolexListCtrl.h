#pragma once
// The job list of the main window: one row per job of the application's job list, seven columns
// (queue, owner, number, files, size, creation time, state), sorted by a column chosen with a
// click on its heading. A row remembers its job by queue name and job number, and every look-up
// goes through the application, so a row whose job has gone shows nothing stale. GUI thread only.

#include <QString>
#include <QTreeWidget>
#include <cstdint>

class CPrintJob;
class CSpoolexApp;

class CSpoolexListCtrl : public QTreeWidget
{
public:
    enum Column { Printer = 0, Owner, Job, Files, TotalSize, CreatedOn, Status, ColumnCount };
    // Orders two jobs by the column in the low 16 bits of the parameter, ascending when the high
    // 16 bits are nonzero; <0, 0 or >0.
    using CompareFunction = int (*)(const CPrintJob& a, const CPrintJob& b, std::uint32_t param);

    CSpoolexListCtrl(CSpoolexApp& app, QWidget* parent = nullptr);

    // The job comparison of the list.
    static int CompareJobs(const CPrintJob& a, const CPrintJob& b, std::uint32_t param);
    static std::uint32_t SortParam(int column, bool ascending)
    {
        return (ascending ? 0x10000u : 0u) | static_cast<std::uint16_t>(column);
    }

    void SetCompareFunction(CompareFunction compare) { m_compare = compare; }
    void SetSortColumn(int column, bool ascending = true)
    {
        m_sortColumn = column;
        m_ascending = ascending;
    }
    int SortColumn() const { return m_sortColumn; }
    bool Ascending() const { return m_ascending; }

    // A row at the end for the job, its columns filled.
    QTreeWidgetItem* AddJobRow(const CPrintJob& job);
    // A row for the job in its place among rows sorted as SortRows sorts them (after every row
    // that the sort puts with it), found by halving: it costs about the same however many rows
    // there are. Rows whose jobs have gone are passed over.
    QTreeWidgetItem* InsertJobRow(const CPrintJob& job);
    static void SetJobRow(QTreeWidgetItem* row, const CPrintJob& job);
    // The job a row shows, or none when the application no longer has it.
    CPrintJob* JobOfRow(const QTreeWidgetItem* row) const;
    // The first row whose Job column shows the number.
    QTreeWidgetItem* FindRowOfNumber(int number) const;
    // The rows of the job of that queue and number are made to show it as the application has
    // it now: one row rewritten and moved to its place by the sort (other rows of the job
    // deleted), or every one deleted when the job has gone. Without a queue, the first row that
    // shows the number is rewritten from its job, or with removed deleted. False when no row
    // matched.
    bool ShowJobChange(const QString* queueName, int number, bool removed);
    // The row is moved to its place among the sorted rows when its job no longer sorts there,
    // its selection and focus kept.
    void PlaceRow(QTreeWidgetItem* row);
    // Orders the rows with the compare function, the sort column and the direction.
    void SortRows();
    // A click on a column heading: the sort column again reverses the direction, another column
    // becomes the sort column, ascending.
    void OnColumnClick(int column);

    // The widths as the profile stores them ("96,96,32,..."), and applying such a list: as many
    // widths as it holds, up to the number of columns.
    QString ColumnWidthsText() const;
    void ApplyColumnWidths(const QString& text);

private:
    // Where a row of the job goes among the rows as SortRows sorts them: after every row the sort
    // puts with it, found by halving. Rows whose jobs have gone are passed over.
    int SortedPlaceOf(const CPrintJob& job) const;

    CSpoolexApp& m_app;
    int m_sortColumn = 0;
    bool m_ascending = true;
    CompareFunction m_compare = nullptr;
};

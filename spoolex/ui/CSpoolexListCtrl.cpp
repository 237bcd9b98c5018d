/*
 * Shows jobs as rows of a tree and keeps them in the order of a chosen column. A row holds no
 * pointer to its job: SetJobRow stores queue name and job number in it, and JobOfRow asks the
 * application with them whenever the job is needed. SortRows orders the whole list; InsertJobRow
 * and PlaceRow then find single places by halving, which works only while the rows are in that
 * order. Without a compare function nothing is sorted and new rows go to the end.
 */
#include "spoolex/ui/CSpoolexListCtrl.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"

#include <QDateTime>
#include <QHeaderView>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int kQueueRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;
// In the order of the Column enum; a column added there without a width here would get 0.
constexpr int kDefaultWidths[CSpoolexListCtrl::ColumnCount] = {96, 96, 32, 192, 64, 128, 64};

// Uses only <, so large values cannot overflow as they could in a subtraction: 5 and 9 give -1, 9
// and 5 give 1.
template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Local time, not UTC. The text is empty when the time cannot be converted; the 19 characters of a
// four-digit year fit the buffer with room to spare.
QString createdText(std::int64_t created)
{
    const std::time_t seconds = static_cast<std::time_t>(created);
    std::tm local {};
    if (!::localtime_r(&seconds, &local))
        return QString();
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return QString();
    return QString::fromLatin1(text);
}

} // namespace

CSpoolexListCtrl::CSpoolexListCtrl(CSpoolexApp& app, QWidget* parent)
    : QTreeWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("1"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setColumnCount(ColumnCount);
    // The heading strings need consecutive numbers in the order of the enum: Job, column 2, reads
    // IDS_COLUMN_PRINTER + 2.
    QStringList headings;
    for (int column = 0; column < ColumnCount; ++column)
        headings.append(LoadResourceString(
            static_cast<std::uint16_t>(spoolex_strings::IDS_COLUMN_PRINTER + column)));
    setHeaderLabels(headings);
    for (int column = 0; column < ColumnCount; ++column)
        setColumnWidth(column, kDefaultWidths[column]);
    for (const int column : {int(Job), int(TotalSize)})
        headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // Stored widths are applied as they are, however narrow.
    header()->setMinimumSectionSize(0);
    // The headings only report clicks here; OnColumnClick and SortRows do the sorting, not the
    // tree's own sort by text.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
}

// Takes apart what SortParam packs: 0x10004 is column 4 (TotalSize) ascending, 0x00004 the same
// column descending. For sizes 40 and 70 the first gives -1, the second 1. An unknown column makes
// all jobs equal.
int CSpoolexListCtrl::CompareJobs(const CPrintJob& a, const CPrintJob& b, std::uint32_t param)
{
    const int column = static_cast<int>(param & 0xFFFF);
    const bool ascending = (param >> 16) != 0;
    int result = 0;
    switch (column) {
    case Printer: result = a.QueueName().compare(b.QueueName(), Qt::CaseInsensitive); break;
    case Owner: result = a.User().compare(b.User(), Qt::CaseInsensitive); break;
    case Job: result = threeWay(a.JobNumber(), b.JobNumber()); break;
    case Files: result = a.GetFileList().compare(b.GetFileList(), Qt::CaseInsensitive); break;
    case TotalSize: result = threeWay(a.GetTotalSize(), b.GetTotalSize()); break;
    case CreatedOn: result = threeWay(a.Created(), b.Created()); break;
    // By the value of the state, not by the text the column shows.
    case Status: result = threeWay(a.JobState(), b.JobState()); break;
    default: break;
    }
    return ascending ? result : -result;
}

// Giving the list as parent appends the row at once, whatever the sort. Rows added this way need
// SortRows before a place can be found by halving.
QTreeWidgetItem* CSpoolexListCtrl::AddJobRow(const CPrintJob& job)
{
    auto* row = new QTreeWidgetItem(this);
    SetJobRow(row, job);
    return row;
}

QTreeWidgetItem* CSpoolexListCtrl::InsertJobRow(const CPrintJob& job)
{
    // Made without a parent, so that the row is not yet among those SortedPlaceOf searches.
    auto* row = new QTreeWidgetItem;
    SetJobRow(row, job);
    insertTopLevelItem(SortedPlaceOf(job), row);
    return row;
}

int CSpoolexListCtrl::SortedPlaceOf(const CPrintJob& job) const
{
    const int count = topLevelItemCount();
    if (!m_compare)
        return count;
    // The first row that sorts after the job. A row whose job has gone (its removal not yet
    // shown) says nothing of the order: the next row with a job is asked instead.
    const std::uint32_t param = SortParam(m_sortColumn, m_ascending);
    // Rows before low do not sort after the job; rows from high on sort after it or have no job.
    // With ascending sizes 10, 20, 20, 30 and a job of 20, middle 2 moves low to 3, middle 3 moves
    // high to 3, and the place is 3, behind both equal rows.
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        int asked = middle;
        const CPrintJob* other = nullptr;
        while (asked < high && !(other = JobOfRow(topLevelItem(asked))))
            ++asked;
        // Equality moves low on, which puts the job behind its equals. If no row from middle up to
        // high has a job, that stretch is dropped, so the range shrinks in each round.
        if (other && m_compare(job, *other, param) >= 0)
            low = asked + 1;
        else
            high = middle;
    }
    return low;
}

void CSpoolexListCtrl::PlaceRow(QTreeWidgetItem* row)
{
    const CPrintJob* job = JobOfRow(row);
    if (!m_compare || !job)
        return;
    const std::uint32_t param = SortParam(m_sortColumn, m_ascending);
    const int index = indexOfTopLevelItem(row);
    // A missing neighbour, or one whose job has gone, sets no limit on that side. Past the last
    // row topLevelItem gives null, which JobOfRow accepts.
    const CPrintJob* before = index > 0 ? JobOfRow(topLevelItem(index - 1)) : nullptr;
    const CPrintJob* after = JobOfRow(topLevelItem(index + 1));
    // Equal neighbours count as in order, so a refresh does not make a row jump among its equals.
    if ((!before || m_compare(*before, *job, param) <= 0)
        && (!after || m_compare(*job, *after, param) <= 0))
        return;
    const bool selected = row->isSelected();
    const bool current = currentItem() == row;
    // Out of the list before the search: the row already stands for the changed job and would
    // break the order that halving relies on.
    takeTopLevelItem(index);
    insertTopLevelItem(SortedPlaceOf(*job), row);
    row->setSelected(selected);
    // NoUpdate moves only the focus; the selection just restored stays as it is.
    if (current)
        setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
}

bool CSpoolexListCtrl::ShowJobChange(const QString* queueName, int number, bool removed)
{
    if (!queueName) {
        QTreeWidgetItem* row = FindRowOfNumber(number);
        if (!row)
            return false;
        // Deleting an item also takes it out of the tree. If the job is gone but removed is false,
        // the row stays unchanged and still counts as found.
        if (removed) {
            delete row;
        } else if (const CPrintJob* job = JobOfRow(row)) {
            SetJobRow(row, *job);
            PlaceRow(row);
        }
        return true;
    }
    // Collected first, because deleting during the walk would shift the indexes. The stored key is
    // compared, so rows whose job has gone are found too.
    std::vector<QTreeWidgetItem*> rows;
    for (int index = 0; index < topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = topLevelItem(index);
        if (row->data(0, kNumberRole).toInt() == number
            && row->data(0, kQueueRole).toString() == *queueName)
            rows.push_back(row);
    }
    if (rows.empty())
        return false;
    // A job of that queue and number that is there (again, after a removal not yet shown) keeps
    // one row.
    const CPrintJob* job = m_app.FindJob(*queueName, number);
    // Whether the application has the job decides here, not the removed flag. Of three matching
    // rows, an existing job keeps the first and loses two; without a job all three go.
    for (std::size_t index = job ? 1 : 0; index < rows.size(); ++index)
        delete rows[index];
    if (job) {
        SetJobRow(rows.front(), *job);
        PlaceRow(rows.front());
    }
    return true;
}

// Writes the key together with the texts, so it serves new rows and refreshed ones alike. It does
// not move the row; a caller that changes a sorted row follows with PlaceRow.
void CSpoolexListCtrl::SetJobRow(QTreeWidgetItem* row, const CPrintJob& job)
{
    row->setData(0, kQueueRole, job.QueueName());
    row->setData(0, kNumberRole, job.JobNumber());
    row->setText(Printer, job.QueueName());
    row->setText(Owner, job.User());
    row->setText(Job, FormatString(u"%d", job.JobNumber()));
    row->setText(Files, job.GetFileList());
    row->setText(TotalSize, FormatString(u"%d", job.GetTotalSize()));
    row->setText(CreatedOn, createdText(job.Created()));
    row->setText(Status, job.GetStateText());
    row->setTextAlignment(Job, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(TotalSize, Qt::AlignRight | Qt::AlignVCenter);
}

CPrintJob* CSpoolexListCtrl::JobOfRow(const QTreeWidgetItem* row) const
{
    if (!row)
        return nullptr;
    return m_app.FindJob(row->data(0, kQueueRole).toString(), row->data(0, kNumberRole).toInt());
}

QTreeWidgetItem* CSpoolexListCtrl::FindRowOfNumber(int number) const
{
    // Formatted just as SetJobRow writes the Job column; the two must change together or no row is
    // found.
    const QString text = FormatString(u"%d", number);
    for (int index = 0; index < topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = topLevelItem(index);
        if (row->text(Job) == text)
            return row;
    }
    return nullptr;
}

void CSpoolexListCtrl::SortRows()
{
    if (!m_compare)
        return;
    // Taking rows out loses selection and focus, so both are noted first. The items themselves
    // live on, and the pointers stay good.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* current = currentItem();
    std::vector<QTreeWidgetItem*> rows;
    while (topLevelItemCount() > 0)
        rows.push_back(takeTopLevelItem(0));
    const std::uint32_t param = SortParam(m_sortColumn, m_ascending);
    // Stable, so jobs equal in the new column keep the order they had before.
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const CPrintJob* jobA = JobOfRow(a);
        const CPrintJob* jobB = JobOfRow(b);
        // Rows without a job go to the end and are equal among themselves; answering true for two
        // of them would break the strict ordering the sort requires.
        if (!jobA || !jobB)
            return jobA && !jobB;
        return m_compare(*jobA, *jobB, param) < 0;
    });
    for (QTreeWidgetItem* row : rows)
        addTopLevelItem(row);
    for (QTreeWidgetItem* row : selected)
        row->setSelected(true);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

void CSpoolexListCtrl::OnColumnClick(int column)
{
    if (!m_compare)
        return;
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
    SortRows();
}

// In the order of the enum, even if the columns are shown in another order.
QString CSpoolexListCtrl::ColumnWidthsText() const
{
    QStringList widths;
    for (int column = 0; column < columnCount(); ++column)
        widths.append(QString::number(columnWidth(column)));
    return widths.join(u',');
}

void CSpoolexListCtrl::ApplyColumnWidths(const QString& text)
{
    if (text.isEmpty())
        return;
    const QStringList widths = text.split(u',');
    // A bad entry is skipped but still uses up its column: "80,,x,-5,40" sets columns 0 and 4 and
    // leaves 1 to 3 as they are.
    for (int column = 0; column < widths.size() && column < columnCount(); ++column) {
        bool ok = false;
        const int width = widths[column].trimmed().toInt(&ok);
        if (ok && width >= 0)
            setColumnWidth(column, width);
    }
}

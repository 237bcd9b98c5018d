/*
 * Lists the logs of the log folder with their time and session name, and lets the user open,
 * delete and sort them. LoadList reads the head of each file into m_list, FillListView copies that
 * list into the view, and the buttons work by row index. Row n of the view and item n of m_list
 * are the same log, so both must change together when a log is deleted or the order changes.
 */
#include "orvaneftp/ui/CViewLogFiles.h"

#include "common/DialogButtons.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/SessionLogText.h"
#include "orvaneftp/ui/CEditLogFile.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <ctime>

namespace {

// The leading decimal number of the text from the position; -1 when there is none.
int NumberAt(const QString& text, qsizetype position)
{
    // Starting at -1 keeps "no digits" apart from a real 0: "42px" gives 42 and "px" gives -1.
    // Values above 100000 end as 100000, which stops a long run of digits before it overflows.
    int value = -1;
    for (qsizetype i = position; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = (value < 0 ? 0 : value) * 10 + (text[i].unicode() - u'0');
        if (value > 100000)
            return 100000;
    }
    return value;
}

} // namespace

CViewLogFiles::CViewLogFiles(COrvaneftpApp& app, std::function<bool(const QString&)> inUse,
                             QWidget* parent)
    : QDialog(parent), m_app(app), m_inUse(std::move(inUse)),
      m_list(std::make_unique<CLogFilesList>())
{
    setObjectName(QStringLiteral("CViewLogFiles"));
    setWindowTitle(QStringLiteral("Log Files"));
    auto* layout = new QHBoxLayout(this);
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("1005"));
    m_view->setRootIsDecorated(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setColumnCount(2);
    m_view->header()->setSectionsClickable(true);
    m_view->header()->setStretchLastSection(false);
    layout->addWidget(m_view, 1);
    auto* column = new QVBoxLayout;
    auto button = [this, column](const char* text, const char* name) {
        auto* push = new QPushButton(QString::fromLatin1(text), this);
        push->setObjectName(QLatin1String(name));
        // An auto-default button takes the Enter key while it has the focus; switched off, Enter
        // stays with Close, the default set below.
        push->setAutoDefault(false);
        column->addWidget(push);
        return push;
    };
    QPushButton* close = button("&Close", DialogButtons::kOkName);
    close->setDefault(true);
    m_open = button("&Open", "1065");
    m_delete = button("&Delete", "1063");
    m_deleteAll = button("Delete &All", "1064");
    column->addStretch(1);
    layout->addLayout(column);
    m_open->setEnabled(false);
    m_delete->setEnabled(false);
    m_deleteAll->setEnabled(false);
    // Dialog units 250 x 153 at the 8-point font.
    resize(375, 250);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_open, &QPushButton::clicked, this, [this] { OnOpen(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpen(); });
    connect(m_view->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { OnColumnClick(section); });

    // The titles must be set and the rows loaded before the columns are measured below, since both
    // count for the widths.
    SetUpColumns();
    LoadList();
    // Without widths of the user's, each column shows its longest text and its title whole,
    // and the dialog widens to show both.
    int first = 0;
    int second = 0;
    if (!ParseColumnWidths(m_app.FtpString(QStringLiteral("Settings"), QStringLiteral("ViewLogColumns")),
                           first, second)) {
        int columns = 0;
        for (int index = 0; index < 2; ++index) {
            m_view->resizeColumnToContents(index);
            const int title = m_view->header()->fontMetrics().horizontalAdvance(
                                  m_view->headerItem()->text(index))
                              + 24;
            m_view->setColumnWidth(index, std::max(m_view->columnWidth(index) + 12, title));
            columns += m_view->columnWidth(index);
        }
        // What the dialog needs besides the columns: everything around the viewport, plus a
        // vertical scroll bar. With columns of 300 and an extra of 120 the dialog becomes at least
        // 420 wide, and it does not shrink.
        const int extra = width() - m_view->viewport()->width() + m_view->verticalScrollBar()->sizeHint().width();
        resize(std::max(width(), columns + extra), height());
    }
}

CViewLogFiles::~CViewLogFiles() = default;

int CViewLogFiles::DoModal()
{
    return platform::runModalDialog(*this);
}

// The two numbers stand at fixed places, the first from character 0 and the second from character
// 5, so "0150,0200" gives 150 and 200. Without a first number the result is false and the caller
// picks the widths; a missing second number counts as 0.
bool CViewLogFiles::ParseColumnWidths(const QString& value, int& first, int& second)
{
    first = NumberAt(value, 0);
    second = NumberAt(value, 5);
    if (first < 0)
        return false;
    second = std::max(second, 0);
    return true;
}

void CViewLogFiles::SetUpColumns()
{
    m_view->setHeaderLabels({LoadResourceString(ftpuitext::ColumnDateTime), LoadResourceString(ftptext::SessionWord)});
    int first = 0;
    int second = 0;
    if (!ParseColumnWidths(m_app.FtpString(QStringLiteral("Settings"), QStringLiteral("ViewLogColumns")),
                           first, second)) {
        // Without saved widths the two columns halve the space left beside a scroll bar: 300 gives
        // 150 and 149.
        const int width = m_view->viewport()->width() - m_view->verticalScrollBar()->sizeHint().width();
        first = std::max(width / 2, 0);
        second = std::max(first - 1, 0);
    }
    m_view->setColumnWidth(0, first);
    m_view->setColumnWidth(1, second);
}

void CViewLogFiles::LoadList()
{
    m_list = std::make_unique<CLogFilesList>();
    const QDir folder(m_app.LogFolder());
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        // A log that cannot be opened, or that is empty, is left out of the list without a
        // message.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The session name is taken from the head alone, so a long log is not read whole just to
        // be listed.
        const QByteArray head = file.read(SessionLogText::kHeadSize);
        if (head.isEmpty())
            continue;
        CLogFilesListItem item;
        item.path = info.filePath();
        item.number = SessionLogText::LogNumber(item.path);
        item.time = info.lastModified();
        item.sessionName = SessionLogText::SessionName(head);
        m_list->AddItem(std::move(item));
    }
    FillListView();
    m_deleteAll->setEnabled(m_list->Count() > 0);
}

// The format is in strftime's notation, so the time goes through the C library. An invalid time
// gives an empty text, and so does a year before 1900, because tm_year counts from there.
QString CViewLogFiles::FormatTime(const QDateTime& time, const QString& format)
{
    if (!time.isValid())
        return QString();
    const std::time_t seconds = std::time_t(time.toSecsSinceEpoch());
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 0)
        return QString();
    char text[128];
    // A result too long for the buffer makes strftime return 0, which leaves the text empty.
    const size_t length = std::strftime(text, sizeof text, format.toLocal8Bit().constData(), &local);
    return QString::fromLocal8Bit(text, qsizetype(length));
}

void CViewLogFiles::FillListView()
{
    const QString format = m_app.GetShortDateFormat();
    m_view->setUpdatesEnabled(false);
    m_view->clear();
    for (int index = 0; index < m_list->Count(); ++index) {
        const CLogFilesListItem& entry = m_list->Item(index);
        auto* row = new QTreeWidgetItem(m_view);
        row->setText(0, FormatTime(entry.time, format));
        row->setData(0, Qt::UserRole, entry.number);
        row->setText(1, entry.sessionName);
    }
    m_view->setUpdatesEnabled(true);
    // Clearing the view dropped the selection, so Open and Delete have to be set again.
    UpdateButtons();
}

void CViewLogFiles::UpdateButtons()
{
    const int selected = int(m_view->selectedItems().size());
    m_open->setEnabled(selected == 1);
    m_delete->setEnabled(selected >= 1);
}

// Gives the topmost selected row; path and index keep their values when nothing is selected.
bool CViewLogFiles::GetSelectedLog(QString& path, int& index) const
{
    for (int row = 0; row < m_view->topLevelItemCount(); ++row) {
        if (m_view->topLevelItem(row)->isSelected() && row < m_list->Count()) {
            path = m_list->Item(row).path;
            index = row;
            return true;
        }
    }
    return false;
}

void CViewLogFiles::OnOpen()
{
    QString path;
    int index = -1;
    if (!GetSelectedLog(path, index))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // A read that broke off is not shown as if it were the whole log.
    if (file.error() != QFileDevice::NoError)
        return;
    QString title;
    QString content;
    if (!SessionLogText::SplitForViewer(bytes, title, content))
        return;
    CEditLogFile viewer(this);
    viewer.SetText(title, content);
    viewer.DoModal();
}

// Removes the file first and the row only once the file is gone, so a log that could not be
// deleted stays listed. Every refusal gives false, which ends the loops of the callers.
bool CViewLogFiles::DeleteLog(int index)
{
    if (index < 0 || index >= m_list->Count() || index >= m_view->topLevelItemCount())
        return false;
    const QString path = m_list->Item(index).path;
    // A log the program still writes stays, as the system keeps an open file on other desktops.
    if (m_inUse && m_inUse(path))
        return false;
    if (!QFile::remove(path) || QFileInfo::exists(path))
        return false;
    // Taking the row out can change the selection and so run UpdateButtons. That method reads only
    // the view, so m_list may follow one step later.
    delete m_view->takeTopLevelItem(index);
    m_list->RemoveAt(index);
    return true;
}

void CViewLogFiles::OnDelete()
{
    QString path;
    int index = -1;
    // The search starts from the top each time, because a deletion moves the later rows up. A log
    // that could not be deleted stays selected and would be found again without end, hence the
    // break; selected logs below it then stay too.
    while (GetSelectedLog(path, index)) {
        if (!DeleteLog(index))
            break;
    }
    m_deleteAll->setEnabled(m_view->topLevelItemCount() > 0);
    UpdateButtons();
}

void CViewLogFiles::OnDeleteAll()
{
    m_view->setUpdatesEnabled(false);
    // Row 0 is the next log after each deletion. If it cannot be deleted the loop must stop, as
    // the count would no longer fall.
    while (m_view->topLevelItemCount() > 0) {
        if (!DeleteLog(0))
            break;
    }
    m_view->setUpdatesEnabled(true);
    m_deleteAll->setEnabled(m_view->topLevelItemCount() > 0);
    UpdateButtons();
}

void CViewLogFiles::OnColumnClick(int column)
{
    // Resort takes the list over and returns the one to show. The view is refilled at once, since
    // its rows would otherwise point at the wrong logs.
    m_list = CLogFilesList::Resort(std::move(m_list), column);
    FillListView();
}

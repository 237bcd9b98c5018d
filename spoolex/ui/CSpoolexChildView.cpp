/*
 * Shows the print jobs in a list, accepts client connections, and carries out the commands chosen
 * for the selected jobs. Initialise must run first, since it creates the list and the listener;
 * until then the list-dependent methods fall back on null tests. Socket events and user commands
 * both arrive through onCommand, which sorts them by id, while job changes arrive through
 * onMessage and touch single rows. Rows only stand for jobs: each command looks up the job objects
 * in the application again through SelectedJobs, so a row may outlive its job for a while.
 */
#include "spoolex/ui/CSpoolexChildView.h"

#include "common/CMSocket.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "spoolex/ui/PlainTextOpener.h"
#include "common/SocketErrorText.h"
#include "common/SocketNotification.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ProfileStore.h"
#include "platform/SocketError.h"
#include "spoolex/CDataSocket.h"
#include "spoolex/CListenSocket.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSetupDialog.h"
#include "spoolex/ui/CSpoolexListCtrl.h"
#include "spoolex/ui/CSpoolexLoggingDialog.h"
#include "spoolex/ui/QueueNames.h"

#include <QApplication>
#include <QFileInfo>
#include <QResizeEvent>
#include <QTreeWidgetItem>

#include <algorithm>

using namespace spoolex_strings;

namespace {

// Initialise reads the column widths under this section and key, and the destructor writes them
// back under the same pair. Changing either name makes the widths already saved unreachable.
const QString kWindowSize = QStringLiteral("Window size");
const QString kColumnWidths = QStringLiteral("ColumnWidths");

} // namespace

CSpoolexChildView::CSpoolexChildView(CSpoolexApp& app, QWidget* parent)
    : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("JobView"));
    setFocusPolicy(Qt::StrongFocus);
    // The commands that view spool and log files all go through this hook, so a replacement must
    // be callable: invoking an empty std::function throws.
    openFile = [](const QString& path) {
        PlainTextOpener::Open(path);
    };
}

CSpoolexChildView::~CSpoolexChildView()
{
    // The list is a child widget, which Qt deletes only in the QWidget base destructor, so its
    // widths can still be read here. Without Initialise there is no list, and the stored widths
    // stay as they were.
    if (m_list)
        m_app.WriteProfileStringEx(CSpoolexApp::Section(kWindowSize), kColumnWidths,
                                   m_list->ColumnWidthsText());
    m_connections.clear();
    m_listener.reset();
}

void CSpoolexChildView::EndConnections()
{
    // With the listener gone, an accept notification that still arrives is ignored by
    // OnSocketNotification. The connections stay in m_connections; they leave it on their closed
    // event or in the destructor.
    m_listener.reset();
    for (const std::unique_ptr<CDataSocket>& connection : m_connections)
        connection->EndWithProgram();
}

bool CSpoolexChildView::Initialise()
{
    // Owned by this widget through Qt's parent link; m_list is a plain pointer to it. A second
    // call would put another list on top of the first.
    m_list = new CSpoolexListCtrl(m_app, this);
    m_list->setGeometry(rect());
    // Sort column and compare function are set before RefreshJobList, which sorts the rows as soon
    // as it has filled them.
    m_list->SetSortColumn(CSpoolexListCtrl::CreatedOn);
    m_list->SetCompareFunction(&CSpoolexListCtrl::CompareJobs);
    m_list->ApplyColumnWidths(
        m_app.GetProfileStringEx(CSpoolexApp::Section(kWindowSize), kColumnWidths));
    m_list->show();
    RefreshJobList();

    const QString product = LoadResourceString(IDS_PRODUCT_NAME);
    m_listener = std::make_unique<CListenSocket>(this, CListenSocket::kListenNotifyId, &m_app);
    bool listenFailed = false;
    if (!m_listener->Listen(static_cast<unsigned>(m_app.Port()), 5, &listenFailed)) {
        // Read straight after the failed call, before loading texts or showing a box can overwrite
        // the last error.
        const int error = platform::lastSocketError();
        // The cases are tried in order: a failure in listening itself comes first, then a port in
        // use, then a refused low port, then anything else. With WSAEACCES, port 515 gives the
        // privileges text, while port 1024 fails the "< 1024" test and gets the general creation
        // error.
        const QString text =
            listenFailed ? FormatString(LoadResourceString(IDS_SOCKET_LISTEN_ERROR),
                                        SocketErrorText(error))
            : error == platform::WSAEADDRINUSE
                ? FormatString(LoadResourceString(IDS_PORT_IN_USE), m_app.Port())
            // Ports below 1024 are the system's: the user hears which setting chooses another.
            : error == platform::WSAEACCES && m_app.Port() < 1024
                ? FormatString(LoadResourceString(IDS_PORT_NEEDS_PRIVILEGES), m_app.Port(),
                               platform::ProfileStore::instance().userFile())
                : FormatString(LoadResourceString(IDS_SOCKET_CREATE_ERROR), SocketErrorText(error));
        platform::messageBox(text, product, platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        m_app.Log(nullptr, text);
        // A null listener marks the view as not listening. The result is still true, so the job
        // list stays usable.
        m_listener.reset();
    }
    return true;
}

void CSpoolexChildView::RefreshJobList()
{
    if (!m_list)
        return;
    // Painting is held back while the list is emptied and refilled, so the user does not see the
    // rows come in one by one. Clearing also drops the selection.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const CPrintJob* job : m_app.JobList())
        m_list->AddJobRow(*job);
    m_list->SortRows();
    m_list->setUpdatesEnabled(true);
    // NoUpdate makes the first row current without selecting it: the keyboard has a place to
    // start, yet the commands that need a selection stay disabled.
    if (m_list->selectedItems().isEmpty() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

void CSpoolexChildView::AddJobRow(const CPrintJob& job)
{
    if (!m_list)
        return;
    m_list->InsertJobRow(job);
    // Applies when no row is current yet, such as for the first job in an empty list; otherwise
    // the user's place is left alone.
    if (m_list->selectedItems().isEmpty() && !m_list->currentItem())
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

std::intptr_t CSpoolexChildView::onMessage(std::uint32_t msg, std::uintptr_t wParam,
                                           std::intptr_t lParam)
{
    if (msg == CSpoolexApp::WM_JOB_CHANGED || msg == CSpoolexApp::WM_JOB_REMOVED) {
        if (!m_list)
            return 0;
        // The application names the job's queue (lParam); a message without one addresses the
        // first row of the number.
        const QString queueName = m_app.QueueNameOfKey(lParam);
        // wParam is the job number. Change and removal share this call and differ only in the last
        // argument; the result is 1 when the list reports success and 0 otherwise.
        return m_list->ShowJobChange(lParam != 0 ? &queueName : nullptr, static_cast<int>(wParam),
                                     msg == CSpoolexApp::WM_JOB_REMOVED)
                   ? 1
                   : 0;
    }
    return platform::MessageWindow::onMessage(msg, wParam, lParam);
}

void CSpoolexChildView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the list, so it is resized by hand. A minimised window is skipped and the
    // list keeps its last useful size.
    if (m_list && !window()->isMinimized())
        m_list->setGeometry(rect());
}

void CSpoolexChildView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_list)
        m_list->setFocus();
}

std::vector<CPrintJob*> CSpoolexChildView::SelectedJobs() const
{
    std::vector<CPrintJob*> jobs;
    if (!m_list)
        return jobs;
    // Walking the rows from the top yields the jobs in displayed order. Rows whose job is gone are
    // left out, so the result can be shorter than the number of selected rows.
    for (int index = 0; index < m_list->topLevelItemCount(); ++index) {
        const QTreeWidgetItem* row = m_list->topLevelItem(index);
        if (!row->isSelected())
            continue;
        if (CPrintJob* job = m_list->JobOfRow(row))
            jobs.push_back(job);
    }
    return jobs;
}

bool CSpoolexChildView::IsCommandEnabled(std::uint32_t id, bool& enabled) const
{
    // Counts selected rows, not jobs that still exist. With one selected row whose job has gone,
    // the view commands are enabled, but SelectedJobs returns nothing and they refresh the list
    // instead.
    const int selected = m_list ? static_cast<int>(m_list->selectedItems().size()) : 0;
    switch (id) {
    case ID_FILE_PRINT:
    case ID_DELETE_JOBS:
    case ID_DESELECT: enabled = selected > 0; return true;
    case ID_SELECT_ALL: enabled = m_list && m_list->topLevelItemCount() > 0; return true;
    case ID_VIEW_CONTROL_FILE:
    case ID_VIEW_DATA_FILE: enabled = selected == 1; return true;
    case ID_VIEW_LOG_FILE: {
        const QString name = m_app.GetLogFileName(true);
        enabled = !name.isEmpty() && QFileInfo::exists(name);
        return true;
    }
    case ID_NEW_QUEUE:
    case ID_LOGGING:
    case ID_REFRESH: enabled = true; return true;
    default: return false;
    }
}

bool CSpoolexChildView::onCommand(std::uint32_t id, int code, void* extra)
{
    // Socket notifications are taken out before the code test below, because they are recognised
    // by id alone.
    if (id == CListenSocket::kListenNotifyId || id == CListenSocket::kConnectionNotifyId)
        return OnSocketNotification(id, extra);
    if (code != platform::kCommandNotify)
        return false;
    bool enabled = false;
    if (!IsCommandEnabled(id, enabled))
        return false;
    // A disabled command counts as handled, so it goes no further. The test also protects the
    // direct uses of m_list below: select all and deselect are enabled only when the list exists.
    if (!enabled)
        return true;
    switch (id) {
    case ID_FILE_PRINT: OnPrint(); break;
    case ID_DELETE_JOBS: OnDelete(); break;
    case ID_SELECT_ALL: m_list->selectAll(); break;
    case ID_DESELECT: m_list->clearSelection(); break;
    case ID_VIEW_CONTROL_FILE: OnViewControlFile(); break;
    case ID_VIEW_DATA_FILE: OnViewDataFile(); break;
    case ID_VIEW_LOG_FILE: OnViewLogFile(); break;
    case ID_NEW_QUEUE: OnNewQueue(); break;
    case ID_LOGGING: OnLogging(); break;
    case ID_REFRESH: OnRefresh(); break;
    default: return false;
    }
    return true;
}

bool CSpoolexChildView::OnSocketNotification(std::uint32_t id, void* extra)
{
    if (!extra)
        return true;
    const auto& notification = *static_cast<const SocketNotification*>(extra);
    if (id == CListenSocket::kListenNotifyId) {
        if (notification.code == SocketEventAccepted && m_listener) {
            // For an accept, the value tells the listener which connection to hand over; for an
            // error event it is the error code. A null result adds nothing.
            if (std::unique_ptr<CDataSocket> connection =
                    m_listener->TakeConnection(notification.value)) {
                // Logged before the move, after which connection.get() would be null.
                m_app.Log(connection.get(), LoadResourceString(IDS_ACCEPTED));
                m_connections.push_back(std::move(connection));
            }
        } else if (notification.code == SocketEventError) {
            m_app.Log(nullptr, SocketErrorText(notification.value));
        }
        return true;
    }
    if (notification.code == SocketEventClosed) {
        // Logging must come before the erase, which destroys the socket that the notification
        // points to.
        m_app.Log(notification.socket, LoadResourceString(IDS_DISCONNECTED));
        std::erase_if(m_connections, [&](const std::unique_ptr<CDataSocket>& connection) {
            return connection.get() == notification.socket;
        });
    } else if (notification.code == SocketEventError) {
        // An error is only logged; the connection stays in the list until its closed event.
        m_app.Log(notification.socket, SocketErrorText(notification.value));
    }
    return true;
}

void CSpoolexChildView::OnPrint()
{
    for (CPrintJob* job : SelectedJobs())
        m_app.SetJobState(job, CPrintJob::Ready);
}

void CSpoolexChildView::OnDelete()
{
    if (platform::messageBox(LoadResourceString(IDS_CONFIRM_DELETE_JOBS),
                             LoadResourceString(IDS_PRODUCT_NAME),
                             platform::MB_YESNO | platform::MB_ICONQUESTION, this)
        != platform::IDYES)
        return;
    // By queue and number: a deletion may take other job objects along.
    std::vector<std::pair<QString, int>> chosen;
    for (const CPrintJob* job : SelectedJobs())
        chosen.emplace_back(job->QueueName(), job->JobNumber());
    for (const auto& [queueName, number] : chosen) {
        // Looked up afresh for each entry. If jobs 3 and 4 are chosen and removing 3 takes 4
        // along, the lookup for 4 finds nothing and the entry is skipped.
        CPrintJob* job = m_app.FindJob(queueName, number);
        if (!job)
            continue;
        // A job being printed is asked to abort instead of being removed here, so its row can
        // still be there after the refresh below.
        if (job->JobState() == CPrintJob::Printing)
            job->RequestAbort();
        else
            m_app.RemoveJob(queueName, number, nullptr, false);
    }
    RefreshJobList();
}

void CSpoolexChildView::OnViewControlFile()
{
    const std::vector<CPrintJob*> jobs = SelectedJobs();
    // The command was enabled for one selected row, so another count means the list is out of
    // date; it is refilled and nothing is opened.
    if (jobs.size() != 1) {
        RefreshJobList();
        return;
    }
    const CPrintJob* job = jobs.front();
    openFile(m_app.GetControlSpoolPath(job->QueueName(), job->ControlName()));
}

void CSpoolexChildView::OnViewDataFile()
{
    const std::vector<CPrintJob*> jobs = SelectedJobs();
    if (jobs.size() != 1) {
        RefreshJobList();
        return;
    }
    const CPrintJob* job = jobs.front();
    // Opens each data file separately: a job with three data files calls openFile three times.
    for (const DataFileEntry& entry : job->DataFiles())
        openFile(m_app.GetDataSpoolPath(job->QueueName(), entry.spoolName));
}

void CSpoolexChildView::OnViewLogFile()
{
    const QString name = m_app.GetLogFileName(true);
    // Tested again although the command was enabled, since the file can disappear in between.
    if (name.isEmpty() || !QFileInfo::exists(name)) {
        platform::messageBox(LoadResourceString(IDS_NO_LOG_FILE),
                             LoadResourceString(IDS_PRODUCT_NAME), platform::MB_OK, this);
        return;
    }
    openFile(name);
}

void CSpoolexChildView::OnNewQueue()
{
    const QString name = queue_names::AskNewQueueName(m_app, this);
    if (name.isEmpty())
        return;
    // The queue is created before its setup opens, and nothing here removes it again if the dialog
    // is cancelled.
    m_app.GetOrCreateQueue(name, true);
    OpenQueueSetup(name);
}

void CSpoolexChildView::OpenQueueSetup(const QString& queueName)
{
    CSetupDialog dialog(m_app, queueName, this);
    platform::runModalDialog(dialog);
}

void CSpoolexChildView::OnLogging()
{
    CSpoolexLoggingDialog dialog(m_app, this);
    platform::runModalDialog(dialog);
}

void CSpoolexChildView::OnRefresh()
{
    // Override cursors are stacked, so each set needs its restore; an early return between the two
    // would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const auto& [name, queue] : m_app.Queues())
        queue->LoadSpooledJobs();
    // Runs after the loop, so that all queues have loaded their spooled jobs before the
    // application's list is rebuilt.
    m_app.RebuildJobList();
    QApplication::restoreOverrideCursor();
}

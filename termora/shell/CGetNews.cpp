/*
 * Fetches a news file in the background and shows it when it is newer than the last one shown.
 * Start does the checks on the GUI thread and hands a shared Fetch to a detached worker; the
 * worker queues the answer back to the GUI thread, where OnNewsReady evaluates it. A set m_fetch
 * means that a fetch is under way. Between runs the state lives in two settings: the date of the
 * next check and the date of the last news shown.
 */
#include "termora/shell/CGetNews.h"

#include "common/CHTTPSocket.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ShellCommands.h"
#include "platform/AppBase.h"
#include "termora/dialogs/CNewsDialog.h"
#include "termora/shell/ShellStringIds.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include <mutex>
#include <thread>

namespace {

const QString kConfiguration = QStringLiteral("Configuration");

QString setting(const char* entry)
{
    platform::AppBase* app = platform::AppBase::instance();
    return app ? app->GetProfileStringEx(QString::fromLatin1(CGetNews::kSection),
                                         QString::fromLatin1(entry))
               : QString();
}

void writeSetting(const char* entry, const QString& value)
{
    if (platform::AppBase* app = platform::AppBase::instance())
        app->WriteProfileStringEx(QString::fromLatin1(CGetNews::kSection),
                                  QString::fromLatin1(entry), value);
}

} // namespace

// Shared by the GUI thread and the worker; the worker only touches the socket and the result.
struct CGetNews::Fetch
{
    CHTTPSocket socket;
    // Guards abandoned. The worker holds it from testing the flag until its result is posted, so
    // the owner cannot be given up in between.
    std::mutex mutex;
    bool abandoned = false; // the owner is gone: nothing is posted any more
};

CGetNews::CGetNews() : m_today([] { return QDate::currentDate(); })
{
}

CGetNews::~CGetNews()
{
    // The worker's result has nowhere to go now; it ends at once, without being waited for.
    if (m_fetch) {
        {
            std::lock_guard lock(m_fetch->mutex);
            m_fetch->abandoned = true;
        }
        // The socket is still there for the worker afterwards, since the thread holds its own
        // reference to the Fetch.
        m_fetch->socket.Cancel();
    }
}

QString CGetNews::DateText(const QDate& date)
{
    return QString::asprintf("%.4d-%.2d-%.2d", date.year(), date.month(), date.day());
}

bool CGetNews::IsDisabled() const
{
    platform::AppBase* app = platform::AppBase::instance();
    return app && app->GetPolicy(QStringLiteral("DisableUpdateCheck"), 0) == 1;
}

// Counts from today, not from the date that was due: a check due on the 1st but made on the 5th
// with 7 days is next due on the 12th.
void CGetNews::Schedule(int days)
{
    writeSetting("NextUpdateCheck", DateText(m_today().addDays(days)));
}

bool CGetNews::Start(QWidget* parent)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || m_fetch)
        return false;
    const QString address =
        app->GetProfileStringEx(kConfiguration, QStringLiteral("NewsUrl"), QString(), QString(), 1)
            .trimmed();
    if (address.isEmpty())
        return false;
    const QString next = setting("NextUpdateCheck");
    // A disabled check moves the date at each start, so once enabled again it waits until a week
    // after the last disabled start.
    if (next.isEmpty() || IsDisabled()) {
        Schedule(7);
        return false;
    }
    // Both "2026-03-07" and "2026,3,7" give 2026, 3 and 7. A part that is no number becomes 0,
    // which makes the date invalid.
    const QStringList parts = next.split(QRegularExpression(QStringLiteral("[-,]")));
    const QDate due = parts.size() >= 3
                          ? QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt())
                          : QDate();
    if (!due.isValid() || due.year() < 1970) {
        // A date this program never writes: the next check a week from now.
        Schedule(7);
        return false;
    }
    // The due day itself already counts as due.
    if (m_today() < due)
        return false;

    m_parent = parent;
    m_fetch = std::make_shared<Fetch>();
    // The worker only carries the this pointer along. It is used in the posted call, after the
    // weak pointer has shown that the object exists; this holds as long as the object is destroyed
    // on the GUI thread.
    std::weak_ptr<int> alive = m_alive;
    std::thread([fetch = m_fetch, address, alive, this] {
        QString header, body;
        const int result = fetch->socket.Request(address, QStringLiteral("Pragma: no-cache\r\n"),
                                                 QByteArray(), &header, &body, kTimeoutMs, true);
        // Posted to the GUI thread while the owner (and so the application) still exists; there
        // the owner is asked for once more.
        std::lock_guard lock(fetch->mutex);
        if (fetch->abandoned || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, this, result, header, body] {
                if (alive.lock())
                    OnNewsReady(result, header, body);
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

void CGetNews::OnNewsReady(int result, const QString& header, const QString& body)
{
    // Released first, so that Start can begin a new fetch whatever the outcome below.
    m_fetch.reset();
    const auto finished = [this] {
        if (m_finished)
            m_finished();
    };
    // Only a whole answer with status 200 counts; anything else is tried again at the next start.
    const QStringList status = header.left(header.indexOf(u'\r')).split(u' ');
    // From "HTTP/1.1 200 OK" the second word, "200", is compared. This path leaves the next date
    // alone.
    if (result != CHTTPSocket::kOk || status.size() < 2 || status[1] != u"200") {
        finished();
        return;
    }
    const NewsText news = NewsText::Parse(body, QStringLiteral("Termora"), QStringLiteral("4.0"));
    if (!news.found) {
        Schedule(7);
        finished();
        return;
    }
    // The dates are compared as text, so their order is right only for a form like "2026-03-07".
    // With nothing shown yet the setting is empty and any date is newer; an equal date is not
    // shown again.
    if (news.date > setting("LastUpdateShown")) {
        const QString title =
            news.caption.isEmpty()
                ? FormatString(LoadResourceString(shelltext::NewsCaption), "Termora")
                : news.caption;
        CNewsDialog dialog(news.message, title, m_parent);
        const int answer = dialog.DoModal();
        const QUrl url(news.url);
        const QString scheme = url.scheme().toLower();
        // The address comes from the fetched file, so only web addresses are opened; a "file:"
        // address is ignored.
        if (answer == QDialog::Accepted && !news.url.isEmpty()
            && (scheme == u"http" || scheme == u"https"))
            ShellOpen(news.url, 1);
        if (dialog.DontCheckAgain()) {
            if (platform::AppBase* app = platform::AppBase::instance())
                app->WriteProfileIntEx(kConfiguration, QStringLiteral("DisableUpdateCheck"), 1);
        }
        // Recorded whatever the user answered, but only after the dialog has closed.
        writeSetting("LastUpdateShown", news.date);
    }
    // The news file itself sets the number of days, also when its message was not new.
    Schedule(news.frequency);
    finished();
}

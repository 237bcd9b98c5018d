#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include "orvaneftp/engine/protocol/FtpSessionInternals.h"
#include "orvaneftp/engine/protocol/FtpSessionServices.h"
#include "platform/AsyncSocket.h"
#include "platform/MessagePump.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <thread>
#include <utility>

using namespace FtpSessionInternals;

namespace {

// Request arguments that become part of a command line.
bool RequestArgumentsSafe(const CFtpRequest& request)
{
    return CFtpPersistentSession::IsSafeArgument(request.text) &&
           CFtpPersistentSession::IsSafeArgument(request.text2);
}

} // namespace

CFtpPersistentSession::CFtpPersistentSession(FtpSessionServices* services)
{
    SetServices(services);
    AttachToDocument(0);
}

CFtpPersistentSession::~CFtpPersistentSession()
{
    m_lifetime.reset();
    // Its description reader stops and ends before the connections close.
    m_listingCache.reset();
    m_data.Close();
    m_control.Close();
}

void CFtpPersistentSession::SetServices(FtpSessionServices* services)
{
    if (services == m_services && (services == nullptr || m_listingCache != nullptr))
        return;
    m_services = services;
    m_listingCache.reset();
    if (services != nullptr)
        m_listingCache = services->MakeListingCache(*this);
}

void CFtpPersistentSession::AttachToDocument(uint32_t slot)
{
    m_slot = slot;
    m_control.SetOwner(this, false);
    m_data.SetOwner(this, true);
    m_data.SetControlConnection(&m_control);
}

bool CFtpPersistentSession::IsConnected() const
{
    return m_control.IsConnected();
}

// --- Posting and logging ------------------------------------------------------------------------

bool CFtpPersistentSession::HasMainWindow() const
{
    return m_services != nullptr && m_services->MainWindow() != 0;
}

platform::WindowHandle CFtpPersistentSession::LiveMainWindow() const
{
    if (m_services == nullptr)
        return 0;
    const platform::WindowHandle window = m_services->MainWindow();
    return window != 0 && platform::MessageWindow::isWindow(window) ? window : 0;
}

bool CFtpPersistentSession::PostToMainWindow(uint32_t msg, uintptr_t wParam, intptr_t lParam) const
{
    const platform::WindowHandle window = LiveMainWindow();
    if (window == 0)
        return false;
    // A refused post is retried: the receiver may be briefly unable to take it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (platform::MessageWindow::postMessage(window, msg, wParam, lParam))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool CFtpPersistentSession::SendToMainWindow(uint32_t msg, uintptr_t wParam, intptr_t lParam) const
{
    const platform::WindowHandle window = LiveMainWindow();
    if (window == 0)
        return false;
    platform::MessageWindow::sendMessage(window, msg, wParam, lParam);
    return true;
}

bool CFtpPersistentSession::HoldsNotices() const
{
    return OnGuiThread() && m_eventDepth > 0;
}

void CFtpPersistentSession::SocketEventBegins()
{
    ++m_eventDepth;
}

void CFtpPersistentSession::SocketEventEnded()
{
    if (m_eventDepth > 0 && --m_eventDepth == 0)
        TellHeldNotices();
}

void CFtpPersistentSession::TellHeldNotices()
{
    if (!OnGuiThread())
        return;
    // The start comes before the lines its request logged, as their messages came.
    if (std::exchange(m_startHeld, false))
        SendToMainWindow(kMsgRequestStarted, 0, intptr_t(m_slot));
    if (std::exchange(m_logHeld, false))
        SendToMainWindow(kMsgLogLine, m_slot, 0);
}

int CFtpPersistentSession::StepOutOfEvents()
{
    TellHeldNotices();
    return OnGuiThread() ? std::exchange(m_eventDepth, 0) : 0;
}

void CFtpPersistentSession::StepBackIntoEvents(int depth)
{
    if (OnGuiThread())
        m_eventDepth += depth;
}

uint32_t CFtpPersistentSession::Now() const
{
    return platform::tickCount();
}

void CFtpPersistentSession::LogLine(FtpLogKind kind, const QString& text)
{
    // Lines written in a burst (a command, its reply, the data connection's notes) travel with
    // one message: the main window takes them all at once.
    const bool hold = HoldsNotices();
    bool post = false;
    {
        const std::lock_guard lock(m_logMutex);
        m_logLines.emplace_back(kind, text);
        if (!hold)
            post = !std::exchange(m_logNoticePosted, true);
    }
    if (hold)
        m_logHeld = true;
    if (post && !PostToMainWindow(kMsgLogLine, (uintptr_t(uint32_t(kind)) << 16) | m_slot, 0)) {
        const std::lock_guard lock(m_logMutex);
        m_logNoticePosted = false;
    }
}

std::vector<std::pair<int, QString>> CFtpPersistentSession::TakeLogLines()
{
    const std::lock_guard lock(m_logMutex);
    m_logNoticePosted = false;
    return std::exchange(m_logLines, {});
}

void CFtpPersistentSession::SetState(FtpSessionState state)
{
    if (state == m_state)
        return;
    const FtpSessionState old = std::exchange(m_state, state);
    if (m_services)
        m_services->Trace(QStringLiteral("[%1] -> [%2]")
                              .arg(QLatin1String(FtpSessionStateName(old)),
                                   QLatin1String(FtpSessionStateName(state))));
}

void CFtpPersistentSession::LogString(FtpLogKind kind, uint16_t stringId)
{
    LogLine(kind, TableText(stringId));
}

void CFtpPersistentSession::TraceSocketData(char direction, int socket, const char* data,
                                            int length)
{
    if (m_services != nullptr)
        m_services->TraceSocketData(direction, socket, data, length);
}

SSL_CTX* CFtpPersistentSession::SessionTlsContext() const
{
    return TlsOn() ? m_tlsContext : nullptr;
}

int CFtpPersistentSession::ShowServerCertificate(SSL* tls)
{
    m_certificateAsked = false;
    // The chain and the host name are always checked: a failure goes on only when the user
    // accepts the certificate. A program that no one sees (hidden, driven by a parent) could
    // never have the answer: it refuses at once and says why.
    if (tls != nullptr && SSL_get0_peer_certificate(tls) != nullptr
        && SSL_get_verify_result(tls) != X509_V_OK && m_services != nullptr
        && !m_services->CanAskUser()) {
        LogLine(kLogError, QStringLiteral("The server certificate could not be verified (%1), and no one "
                                  "can be asked to accept it here")
                       .arg(QString::fromLatin1(
                           X509_verify_cert_error_string(SSL_get_verify_result(tls)))));
        return Code::kCertificateRefused;
    }
    m_certificateAsked = false;
    return CFtpSocket::AskAboutServerCertificate(tls, [this](SSL* asked, long verifyResult) {
        m_certificateAsked = m_services != nullptr;
        return AskOutsideEvents([&] {
            return m_services != nullptr && m_services->ConfirmCertificate(asked, verifyResult);
        });
    });
}

CFtpSocketOwner::ConnectSettings CFtpPersistentSession::GetConnectSettings() const
{
    ConnectSettings settings;
    settings.optionFlags = m_profile.optionFlags;
    settings.firewallType = m_profile.firewallType;
    settings.host = m_profile.host;
    settings.port = m_profile.port;
    settings.firewallHost = m_profile.firewallHost;
    settings.firewallPort = m_profile.firewallPort;
    settings.connectTimeout = m_profile.connectTimeout;
    settings.dataTimeout = m_profile.dataTimeout;
    settings.retries = m_profile.retries;
    settings.listingLimit = m_listingLimit;
    return settings;
}

bool CFtpPersistentSession::GetSystemFtpProxy(QString& host, uint16_t& port)
{
    if (m_services == nullptr)
        return false;
    QString note;
    const bool found = m_services->SystemFtpProxy(m_profile.host, host, port, note);
    // Told once, as the connection opens.
    if (!note.isEmpty() && m_state == State::kLookup)
        LogLine(kLogStatus, note);
    return found;
}

bool CFtpPersistentSession::IsSafeArgument(const QString& argument)
{
    for (const QChar c : argument) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return false;
    }
    return true;
}

// --- Submitting and dispatching ------------------------------------------------------------------

int32_t CFtpPersistentSession::SubmitRequest(const CFtpRequest& request, bool force)
{
    if (!ClaimBusy(request, force))
        return Code::kBusy;

    CFtpRequest toRun = request;
    const int32_t type = request.type;
    // The steps of an open transfer belong to the connection that opened it: once it is gone
    // they end (StartDataRead, StartDataWrite, SendAbort) rather than connect anew.
    const bool transferStep =
        type == Type::kRead || type == Type::kWrite || type == Type::kCloseTransfer;
    if (!IsConnected() && type != Type::kConnect && type != Type::kConnectForParked &&
        type != Type::kClose && type != Type::kConnectForParkedBlocking && type != Type::kCancel &&
        type != Type::kStop && !transferStep) {
        m_parked = request;
        SetRuntime(kRuntimeParked);
        toRun = CFtpRequest(request.IsBlocking() ? Type::kConnectForParkedBlocking
                                                 : Type::kConnectForParked);
    }

    if (OnGuiThread()) {
        DispatchRequest(toRun);
    } else {
        // Sockets belong to the GUI thread: the request starts there, unless the session was
        // deleted (on that thread) before its turn came.
        if (request.IsBlocking())
            m_completion.Reset();
        const std::weak_ptr<int> alive = m_lifetime;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, toRun, alive] {
                if (alive.expired())
                    return;
                SocketEventBegins();
                DispatchRequest(toRun);
                SocketEventEnded();
            },
            Qt::QueuedConnection);
    }
    return Code::kSuccess;
}

bool CFtpPersistentSession::ClaimBusy(const CFtpRequest& request, bool force)
{
    // Claimed in one step, with whose it is, so two threads can never both start a request and
    // a waiting worker never takes a blocking requester's request for the main window's.
    const uint32_t holder = BusyHolder(request);
    uint32_t before = m_runtimeFlags.load();
    do {
        if (!force && (before & kRuntimeBusy) != 0)
            return false;
    } while (!m_runtimeFlags.compare_exchange_weak(before, (before & ~kRuntimeWindowRequest) | kRuntimeBusy | holder));
    return true;
}

bool CFtpPersistentSession::AwaitWindowRequestEnd(const std::function<bool()>& stopWanted) const
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || OnGuiThread())
        return false;
    constexpr std::chrono::milliseconds kSlice(20);
    for (;;) {
        const uint32_t flags = m_runtimeFlags.load();
        if ((flags & kRuntimeBusy) == 0)
            break;
        if ((flags & kRuntimeWindowRequest) == 0 || stopWanted())
            return false;
        std::this_thread::sleep_for(kSlice);
    }
    // The main window clears the flag as it takes the end and may start its next request right
    // there: the worker asks only once the GUI thread has finished with that end.
    const auto turn = std::make_shared<CFtpCompletionEvent>();
    QMetaObject::invokeMethod(app, [turn] { turn->Set(); }, Qt::QueuedConnection);
    while (!turn->Wait(kSlice)) {
        if (stopWanted())
            return false;
    }
    return true;
}

void CFtpPersistentSession::DispatchRequest(const CFtpRequest& request)
{
    // The request is in flight from here, on the GUI thread: one submitted on a worker thread
    // waits for this call, and a reply that ends the previous request in the meantime (a
    // download's 226 after its 150 had ended the open) must not end this one.
    // A stop that meets a worker's file transfer still waiting (a read or write for its data,
    // its open or close for the server's reply) ends that wait: the worker's request is replaced
    // here and nothing else would ever complete it. A stop or cancel that meets any waiting
    // request leaves its replies unwanted (`interrupted`).
    const bool interrupted = m_current.IsBlocking() && HasRuntime(kRuntimeInFlight);
    const bool stopsTransfer = request.type == Type::kStop && interrupted && IsFileTransferState(m_state);
    SetRuntime(kRuntimeInFlight);
    m_current = request;
    if (request.IsBlocking())
        m_completion.Reset();
    if (HoldsNotices())
        m_startHeld = true;
    else
        PostToMainWindow(kMsgRequestStarted, 0, intptr_t(m_slot));

    if (!RequestArgumentsSafe(request)) {
        // A line break in an argument would start a second command: nothing is sent.
        LogString(kLogError, uint16_t(Code::kBadArgument));
        m_result = Code::kBadArgument;
        ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
        EndRequest();
        return;
    }

    m_result = StartOperation(request, interrupted);
    if (request.type == Type::kStop && m_result == Code::kSuccess) {
        // A stop that asked the server nothing ends here, as any request ends; the replies the
        // stopped command still owes are dropped as they come. (One that sent ABOR ends with its
        // reply.) Then the worker's request is answered as stopped.
        if (m_state != State::kAbortAfterStop)
            EndStopAtOnce();
        if (stopsTransfer) {
            m_result = Code::kCancelled;
            m_completion.Set();
        }
        return;
    }
    if (m_result != Code::kSuccess) {
        OnReply(m_result, 1, 0);
        return;
    }
    // A read takes what the data connection holds already, a write starts sending: now that the
    // request is in flight, as its socket's notification would.
    const bool reads = request.type == Type::kRead;
    if ((reads || request.type == Type::kWrite) && m_data.HasSocket())
        HandleSocketMessage(uintptr_t(m_data.SocketHandle()), reads ? platform::FD_READ : platform::FD_WRITE);
}

void CFtpPersistentSession::CompleteRequest()
{
    if (m_current.IsBlocking())
        m_completion.Set();
    else
        PostToMainWindow(kMsgRequestEnded, m_slot, reinterpret_cast<intptr_t>(this));
}

void CFtpPersistentSession::EndStopAtOnce()
{
    // A stop that ended the session ended already.
    const uint32_t before = m_runtimeFlags.fetch_and(~kRuntimeInFlight);
    if ((before & kRuntimeInFlight) == 0)
        return;
    // Told at once rather than posted: a worker the stop answers takes the session for its next
    // request the moment it wakes, and a posted end handled after that would free the session
    // under the worker's request.
    TellHeldNotices();
    SendToMainWindow(kMsgRequestEnded, m_slot, reinterpret_cast<intptr_t>(this));
}

void CFtpPersistentSession::EndRequest()
{
    // A request ends once: a late reply (a second end reply, the server's notice before it hangs
    // up an idle connection) finds nothing in flight and completes nothing.
    const uint32_t before = m_runtimeFlags.fetch_and(~kRuntimeInFlight);
    if ((before & kRuntimeInFlight) == 0)
        return;
    CompleteRequest();
}

// --- Keep-alive and time-outs --------------------------------------------------------------------

void CFtpPersistentSession::CheckTimeouts(uint32_t now)
{
    if (!m_control.CheckTimeouts(now))
        return;
    if (!m_data.CheckTimeouts(now))
        return;
    CheckKeepAlive(now);
}

void CFtpPersistentSession::CheckKeepAlive(uint32_t now)
{
    if (m_profile.keepAliveInterval == 0 || HasRuntime(kRuntimeBusy | kRuntimeInFlight)
        || !IsConnected())
        return;
    if (now - m_lastCommandTick < m_profile.keepAliveInterval * 1000u)
        return;
    SetState(State::kNoop);
    SendCommand(QStringLiteral("NOOP"), false);
    m_lastCommandTick = now;
}

void CFtpPersistentSession::OnSocketMessage(uintptr_t socket, intptr_t events)
{
    SocketEventBegins();
    HandleSocketMessage(socket, events);
    SocketEventEnded();
}

void CFtpPersistentSession::HandleSocketMessage(uintptr_t socket, intptr_t events)
{
    CFtpSocket* connection = nullptr;
    if (m_control.HasSocket() && uintptr_t(m_control.SocketHandle()) == socket)
        connection = &m_control;
    else if (m_data.HasSocket() && uintptr_t(m_data.SocketHandle()) == socket)
        connection = &m_data;
    if (connection == nullptr)
        return;
    if ((events & platform::FD_WRITE) != 0)
        connection->OnSend(0);
    if ((events & platform::FD_READ) != 0)
        connection->OnReceive(0);
}

// --- Replies owed ----------------------------------------------------------------------------------

bool CFtpPersistentSession::TakesReply(int code)
{
    if (m_owedReplies.empty())
        return true; // the server speaks unasked (a 421 before it hangs up)
    const OwedReply owed = m_owedReplies.front();
    if (code >= 100 && code <= 199)
        m_owedReplies.front().resetsData = false; // a preliminary reply: the final one follows
    else
        m_owedReplies.pop_front();
    if (owed.restart && code >= 400)
        m_restartPointLeft = false;
    if (owed.restartZero && code >= 200 && code <= 399)
        m_restartPointLeft = false;
    if (owed.resetsData) {
        // The server has taken up the given-up transfer with its data connection: reset, it
        // ends the transfer and answers.
        m_data.Abort();
    }
    if (owed.awaited)
        return true;
    // Dropped. Commands that waited for the given-up replies go out once the last has come; a
    // reply still awaited keeps its time-out running.
    if (!m_gatedCommands.isEmpty() && !AwaitsGivenUpReplies()) {
        for (OwedReply& later : m_owedReplies)
            later.sent = true;
        Transmit(std::exchange(m_gatedCommands, {}));
    }
    for (const OwedReply& later : m_owedReplies) {
        if (later.awaited) {
            m_control.AwaitReply();
            break;
        }
    }
    return false;
}

void CFtpPersistentSession::GiveUpOwedReplies()
{
    for (OwedReply& owed : m_owedReplies)
        owed.awaited = false;
}

void CFtpPersistentSession::ForgetKeptTransferData()
{
    for (OwedReply& owed : m_owedReplies)
        owed.resetsData = false;
}

void CFtpPersistentSession::ConnectStartsAgain(bool lookup)
{
    // A new connection: the server owes it nothing but its greeting, which is awaited (a connect
    // report is no greeting), and holds no restart point for it.
    m_owedReplies.clear();
    m_gatedCommands.clear();
    m_restartPointLeft = false;
    SetState(lookup ? State::kLookup : State::kConnecting);
}

// --- Listing -------------------------------------------------------------------------------------

void CFtpPersistentSession::OnListingData(const char* buffer, int count)
{
    m_listingText = QByteArray(buffer, count > 0 ? count : 0);
    m_listingReceived = true;
    if (m_state == State::kList)
        SetState(State::kListDone);
    if (m_state == State::kListDone && m_endReplySeen)
        FinishListing();
}

void CFtpPersistentSession::FinishListing()
{
    if (m_listInFolder) {
        m_listInFolder = false;
        HandleStep(Send(QStringLiteral("CWD ") + m_currentFolder, State::kListCwdBack), 0);
        return;
    }
    m_result = Code::kSuccess;
    if (EndListing())
        EndRequest();
}

bool CFtpPersistentSession::LeaveListedFolder(int code)
{
    const bool listing = m_state == State::kListPasv || m_state == State::kListPort
                         || m_state == State::kListType || m_state == State::kList
                         || m_state == State::kListDone;
    if (!m_listInFolder || !listing)
        return false;
    m_data.Close();
    m_listFailure = code;
    m_listInFolder = false;
    HandleStep(Send(QStringLiteral("CWD ") + m_currentFolder, State::kListCwdBack), 0);
    return true;
}

CSortedFileList* CFtpPersistentSession::NewListing() const
{
    return m_listingCache != nullptr ? m_listingCache->NewListing() : nullptr;
}

QString CFtpPersistentSession::IndexFolder(const QString& folder) const
{
    QString key = folder.isEmpty() ? m_currentFolder : folder;
    if (m_profile.hostType != 1 && m_profile.hostType != 3 && !key.endsWith(u'/'))
        key += u'/';
    return key;
}

bool CFtpPersistentSession::EndListing()
{
    if (m_listingCache == nullptr)
        return true;
    // Descriptions are read for the panes' listings only: a blocking listing's requester waits on
    // the completion event, which the reader's own requests set.
    const bool descriptionsOn = (m_profile.optionFlags & kOptionFolderDescriptions) != 0;
    return m_listingCache->ListingArrived(IndexFolder(m_listingFolder), descriptionsOn,
                                          descriptionsOn && m_current.type == Type::kList);
}

CFtpRequest CFtpPersistentSession::HoldRequest()
{
    ClearRuntime(kRuntimeBusy | kRuntimeInFlight);
    return m_current;
}

void CFtpPersistentSession::EndHeldRequest(const CFtpRequest& request)
{
    // The end of the listing request that started the reader, with or without descriptions.
    SetRuntime(kRuntimeBusy | kRuntimeInFlight | BusyHolder(request));
    m_current = request;
    m_result = Code::kSuccess;
    EndRequest();
}

// --- Profile -------------------------------------------------------------------------------------

uint32_t CFtpPersistentSession::OptionWordFor(uint32_t optionFlags)
{
    uint32_t word = kDefaultOptionWord;
    if ((optionFlags & 0x800) != 0)
        word -= 1;
    if ((optionFlags & 0x80000) != 0)
        word -= 16;
    return word | (optionFlags & kOptionPassive);
}

void CFtpPersistentSession::ResetToDefaults()
{
    m_profile.name.clear();
    m_profile.host.clear();
    m_profile.optionFlags = kDefaultOptionFlags;
    m_profile.port = 21;
    m_optionWord = OptionWordFor(kDefaultOptionFlags);
    m_profile.user.clear();
    m_password.clear();
    m_profile.account.clear();
    m_profile.localFolder.clear();
    m_profile.remoteFolder.clear();
    m_profile.firewallHost.clear();
    m_profile.scriptFile.clear();
    m_profile.firewallPort = 21;
    m_profile.connectTimeout = 30;
    m_profile.retries = 1;
    m_profile.dataTimeout = 30;
    m_profile.keepAliveInterval = 0;
    m_profile.firewallType = 0;
    m_profile.tlsMode = 0;
    m_profile.syncOptions = 0;
    m_filePath.clear();
    m_runtimeFlags.store(0);
    if (m_listingCache != nullptr)
        m_listingCache->Clear();
    m_documentState[0] = 0;
    m_documentState[2] = 0;
}

void CFtpPersistentSession::SetQuickConnect(const QString& address)
{
    // A path after the host and port ("/", "/dir/") is not part of them: they end at its '/'.
    QString rest = address.mid(6);
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0)
        rest.truncate(slash);
    QString host = rest;
    uint16_t port = 21;
    // "[::1]:2121" brackets an IPv6 address; an address with more than one colon and no
    // brackets ("::1") is a bare IPv6 address without a port.
    const qsizetype bracket = rest.startsWith(u'[') ? rest.indexOf(u']') : -1;
    qsizetype colon = -1;
    if (bracket > 0) {
        host = rest.mid(1, bracket - 1);
        colon = rest.indexOf(u':', bracket) == bracket + 1 ? bracket + 1 : -1;
    } else if (rest.count(u':') == 1) {
        colon = rest.indexOf(u':');
        host = rest.left(colon);
    }
    if (colon >= 0) {
        bool ok = false;
        const uint value = rest.mid(colon + 1).toUInt(&ok);
        if (ok && value > 0 && value < 65536)
            port = uint16_t(value);
    }
    ResetToDefaults();
    m_profile.host = host;
    m_profile.port = port;
    m_profile.user = TableText(ftptext::AnonymousUser);
    m_password = TableText(ftptext::GuestPassword);
}

void CFtpPersistentSession::SetHostSettings(const QString& name, const QString& host,
                                            uint16_t port, const QString& user,
                                            const QString& password, const QString& account)
{
    if (name != m_profile.name || host != m_profile.host || port != m_profile.port
        || user != m_profile.user || password != m_password || account != m_profile.account)
        m_changed = true;
    m_profile.name = name;
    m_profile.host = host;
    m_profile.port = port;
    m_profile.user = user;
    m_password = password;
    m_profile.account = account;
}

void CFtpPersistentSession::SetLocalFolder(const QString& folder)
{
    if (folder != m_profile.localFolder) {
        m_profile.localFolder = folder;
        m_changed = true;
    }
}

bool CFtpPersistentSession::SetRemoteFolder(const QString& folder, const QString* remoteFilter)
{
    const bool folderChanged = folder != m_profile.remoteFolder;
    if (folderChanged) {
        m_profile.remoteFolder = folder;
        m_changed = true;
    }
    if (remoteFilter != nullptr && *remoteFilter != m_profile.remoteFilter) {
        m_profile.remoteFilter = *remoteFilter;
        m_changed = true;
    }
    return folderChanged;
}

void CFtpPersistentSession::SetFolderOptions(const QString& script, const QString& localFilter,
                                             const QString& remoteFilter)
{
    if (script != m_profile.scriptFile) {
        m_profile.scriptFile = script;
        m_changed = true;
    }
    if (remoteFilter != m_profile.remoteFilter) {
        m_profile.remoteFilter = remoteFilter;
        m_changed = true;
    }
    if (localFilter != m_profile.localFilter) {
        m_profile.localFilter = localFilter;
        m_changed = true;
        if (m_services != nullptr)
            m_services->LocalFilterChanged();
    }
}

void CFtpPersistentSession::SetHostType(int32_t hostType)
{
    if (hostType != m_profile.hostType) {
        m_profile.hostType = hostType;
        m_changed = true;
    }
}

void CFtpPersistentSession::SetSyncOptions(uint32_t options)
{
    if (options != m_profile.syncOptions) {
        m_profile.syncOptions = options;
        m_changed = true;
    }
}

void CFtpPersistentSession::SetOptionFlags(uint32_t clearMask, uint32_t setBits)
{
    const uint32_t flags = (m_profile.optionFlags & ~clearMask) | setBits;
    if (flags == m_profile.optionFlags)
        return;
    // Only the parts of the option word that follow the flags changed here are set anew: what
    // `set` chose for the others stays.
    const uint32_t changed = flags ^ m_profile.optionFlags;
    const uint32_t following = ((changed & 0x800) != 0 ? 0x1u : 0u)
                               | ((changed & 0x80000) != 0 ? 0x10u : 0u) | (changed & kOptionPassive);
    m_profile.optionFlags = flags;
    m_changed = true;
    m_optionWord = (m_optionWord & ~following) | (OptionWordFor(flags) & following);
    if ((clearMask & kOptionConnectAtStartup) != 0 && m_services != nullptr)
        m_services->ConnectAtStartupChanged(m_filePath, (flags & kOptionConnectAtStartup) == 0);
}

void CFtpPersistentSession::SetConnectionSettings(uint32_t connectTimeout, int32_t retries,
                                                  uint32_t dataTimeout, uint32_t keepAliveInterval,
                                                  uint32_t tlsMode)
{
    if (connectTimeout != m_profile.connectTimeout || retries != m_profile.retries
        || dataTimeout != m_profile.dataTimeout || keepAliveInterval != m_profile.keepAliveInterval || tlsMode != m_profile.tlsMode)
        m_changed = true;
    m_profile.connectTimeout = connectTimeout;
    m_profile.retries = retries;
    m_profile.dataTimeout = dataTimeout;
    m_profile.keepAliveInterval = keepAliveInterval;
    m_profile.tlsMode = tlsMode;
}

void CFtpPersistentSession::SetOptionWord(uint32_t clearMask, uint32_t setBits)
{
    m_optionWord = (m_optionWord & ~clearMask) | setBits;
}

void CFtpPersistentSession::SetFirewallSettings(uint32_t flags, const QString& host,
                                                const QString& port, uint32_t type,
                                                const QString& user, const QString& password)
{
    const uint32_t mask = kOptionSystemProxy | kOptionPromptFirewallPassword |
                          kOptionSaveFirewallPassword;
    m_profile.optionFlags = (m_profile.optionFlags & ~mask) | (flags & mask);
    m_optionWord = OptionWordFor(m_profile.optionFlags);
    m_profile.firewallHost = host;
    bool ok = false;
    const uint value = port.toUInt(&ok);
    m_profile.firewallPort = ok && value < 65536 ? uint16_t(value) : 0;
    m_profile.firewallType = type;
    m_profile.firewallUser = user;
    m_firewallPassword = password;
}

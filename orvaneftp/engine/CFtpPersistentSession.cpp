/*
 * Drives one FTP session as a state machine over a control and a data connection. SubmitRequest
 * claims the session and DispatchRequest makes the request current; StartOperation then sends its
 * first command and sets m_state to what the next reply will answer. OnReply sorts server replies
 * and local 9xx codes by their hundreds digit, and the handlers send the next command or call
 * EndRequest, which signals the caller or posts to the main window. Work without a connection is
 * parked behind an implicit login and started once that succeeds. Sending and reading are
 * triggered by messages posted to the main window, so commands need that window.
 */
#include "orvaneftp/engine/CFtpPersistentSession.h"

#include "orvaneftp/engine/FtpRequestType.h"
#include "orvaneftp/engine/FtpResultCode.h"
#include "orvaneftp/engine/FtpSessionServices.h"
#include "orvaneftp/engine/FtpSessionState.h"
#include "platform/AsyncSocket.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>

#include <chrono>
#include <thread>

namespace {

namespace State = FtpSessionState;
namespace Type = FtpRequestType;
namespace Code = FtpResultCode;

QString TableText(uint16_t id)
{
    // An unknown id gives an empty string, which OnLocalCode relies on to fall back to its general
    // text.
    return platform::StringTable::lookup(id).value_or(QString());
}

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to queue to, so the caller counts as the
    // GUI thread and SubmitRequest dispatches directly.
    return app == nullptr || QThread::currentThread() == app->thread();
}

bool IsConnectRequest(int32_t type)
{
    // While one of these is the current request, a 4xx or 5xx reply means a failed login, and the
    // handlers then close the control connection.
    return type == Type::kConnect || type == Type::kConnectForParked ||
           type == Type::kConnectForParkedBlocking;
}

// Request arguments that become part of a command line.
bool RequestArgumentsSafe(const CFtpRequest& request)
{
    // Covers only the two texts of the request. Account and password do not travel in it and are
    // checked where they are sent.
    return CFtpPersistentSession::IsSafeArgument(request.text) &&
           CFtpPersistentSession::IsSafeArgument(request.text2);
}

} // namespace

CFtpPersistentSession::CFtpPersistentSession(FtpSessionServices* services) : m_services(services)
{
    AttachToDocument(0);
}

CFtpPersistentSession::~CFtpPersistentSession()
{
    // The data connection was given a pointer to the control connection, so it is closed first.
    m_data.Close();
    m_control.Close();
}

void CFtpPersistentSession::AttachToDocument(uint32_t slot)
{
    // The slot travels in the low 16 bits of each log message and in the started and ended
    // messages, so it tells the main window which session is speaking.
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

bool CFtpPersistentSession::PostToMainWindow(uint32_t msg, uintptr_t wParam, intptr_t lParam) const
{
    if (m_services == nullptr)
        return false;
    const platform::WindowHandle window = m_services->MainWindow();
    // A window that no longer exists fails here at once instead of going through the retries
    // below.
    if (window == 0 || !platform::MessageWindow::isWindow(window))
        return false;
    // A refused post is retried: the receiver may be briefly unable to take it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (platform::MessageWindow::postMessage(window, msg, wParam, lParam))
            return true;
        // 50 attempts with 100 ms after each refusal block the calling thread for about 5 seconds
        // before the post is given up.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // On false nobody has taken lParam, so a caller that passed a heap object still owns it, as
    // LogLine does.
    return false;
}

uint32_t CFtpPersistentSession::Now() const
{
    return platform::tickCount();
}

void CFtpPersistentSession::LogLine(int kind, const QString& text)
{
    // The receiver of the message takes over this copy; it is deleted here only when the post
    // failed. wParam packs the kind above the slot: kind 4 in slot 2 gives 0x40002, so a slot must
    // fit in 16 bits.
    auto* copy = new QString(text);
    if (!PostToMainWindow(kMsgLogLine, (uintptr_t(uint32_t(kind)) << 16) | m_slot,
                          reinterpret_cast<intptr_t>(copy)))
        delete copy;
}

void CFtpPersistentSession::LogString(int kind, uint16_t stringId)
{
    LogLine(kind, TableText(stringId));
}

void CFtpPersistentSession::TraceSocketData(char direction, int socket, const char* data,
                                            int length)
{
    // The main frame's socket trace is not part of the engine yet.
    (void)direction;
    (void)socket;
    (void)data;
    (void)length;
}

SSL_CTX* CFtpPersistentSession::SessionTlsContext() const
{
    // Callers get a null context while TLS is off, even when m_tlsContext still holds one.
    return TlsOn() ? m_tlsContext : nullptr;
}

int CFtpPersistentSession::ShowServerCertificate(SSL* tls)
{
    // The chain and the host name are always checked: a failure goes on only when the user
    // accepts the certificate.
    return CFtpSocket::AskAboutServerCertificate(tls);
}

CFtpSocketOwner::ConnectSettings CFtpPersistentSession::GetConnectSettings() const
{
    ConnectSettings settings;
    settings.optionFlags = m_optionFlags;
    settings.firewallType = m_firewallType;
    settings.host = m_host;
    settings.port = m_port;
    settings.firewallHost = m_firewallHost;
    settings.firewallPort = m_firewallPort;
    settings.connectTimeout = m_connectTimeout;
    settings.dataTimeout = m_dataTimeout;
    settings.retries = m_retries;
    return settings;
}

bool CFtpPersistentSession::GetSystemFtpProxy(QString& host, uint16_t& port) const
{
    // Without services the answer is false and host and port stay as the caller set them.
    return m_services != nullptr && m_services->SystemFtpProxy(host, port);
}

bool CFtpPersistentSession::IsSafeArgument(const QString& argument)
{
    // An empty argument passes. The same check runs on a request's texts before dispatch and again
    // on the finished command line in Send and SendCommand, so a text that reaches a command by
    // another way, such as a typed user name, is covered too.
    for (const QChar c : argument) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return false;
    }
    return true;
}

// --- Submitting and dispatching ------------------------------------------------------------------

int32_t CFtpPersistentSession::SubmitRequest(const CFtpRequest& request, bool force)
{
    // The busy flag is claimed in one step, so two threads can never both start a request.
    const uint32_t before = m_runtimeFlags.fetch_or(kRuntimeBusy);
    // `before` holds the flags as they were before the claim. If busy was already set, another
    // request owns it, so the flag is left alone on refusal. With force the new request goes on
    // regardless and replaces m_current. EndRequest clears only kRuntimeInFlight, so busy outlasts
    // the end of a request.
    if (!force && (before & kRuntimeBusy) != 0)
        return Code::kBusy;
    // EndRequest completes a request only while this flag is set, so it must be up before anything
    // can fail.
    SetRuntime(kRuntimeInFlight);

    CFtpRequest toRun = request;
    const int32_t type = request.type;
    // The types named here make sense without a connection and run as they are. Any other type, a
    // listing for example, first needs a login.
    if (!IsConnected() && type != Type::kConnect && type != Type::kConnectForParked &&
        type != Type::kClose && type != Type::kConnectForParkedBlocking && type != Type::kCancel &&
        type != Type::kStop) {
        // The request waits in m_parked while a connect runs in its place; LoggedInAction or
        // OnCwdReply dispatches it afterwards. The connect type follows the request's IsBlocking,
        // because CompleteRequest asks whichever request is current when the chain ends, and a
        // failed login ends it with the connect.
        m_parked = request;
        SetRuntime(kRuntimeParked);
        toRun = CFtpRequest(request.IsBlocking() ? Type::kConnectForParkedBlocking
                                                 : Type::kConnectForParked);
    }

    if (OnGuiThread()) {
        DispatchRequest(toRun);
    } else {
        // Sockets belong to the GUI thread: the request starts there.
        if (request.IsBlocking())
            m_completion.Reset();
        // toRun is captured by value since this call returns before the lambda runs; the session
        // itself must still exist then. The completion is reset before queueing, or a caller that
        // starts waiting right away could see the signal of the previous request.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, toRun] { DispatchRequest(toRun); },
            Qt::QueuedConnection);
    }
    // Success means only that the request was accepted. Its outcome is in m_result once the
    // completion is set or the ended message arrives.
    return Code::kSuccess;
}

void CFtpPersistentSession::DispatchRequest(const CFtpRequest& request)
{
    // Comes first because the steps and CompleteRequest read m_current, not the argument.
    m_current = request;
    if (request.IsBlocking())
        m_completion.Reset();
    // A parked request causes two of these messages, one for the connect that runs first and one
    // for the request itself.
    PostToMainWindow(kMsgRequestStarted, 0, intptr_t(m_slot));

    if (!RequestArgumentsSafe(request)) {
        // A line break in an argument would start a second command: nothing is sent.
        LogString(6, uint16_t(Code::kBadArgument));
        m_result = Code::kBadArgument;
        // Without this a parked request would stay marked and be started by some later login.
        ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
        EndRequest();
        return;
    }

    // Success here means that a step is under way and a later event ends the request. Any other
    // code is fed to OnReply with the close flag set, so a local 9xx code also closes both
    // connections.
    m_result = StartOperation(request);
    if (m_result != Code::kSuccess)
        OnReply(m_result, 1, 0);
}

int32_t CFtpPersistentSession::StartOperation(const CFtpRequest& request)
{
    switch (request.type) {
    case Type::kConnect:
        // Only an explicit connect forgets the home data set; a reconnect for a parked request
        // keeps it, and ParsePwdReply fills it only when it is empty.
        m_homeDataSet.clear();
        return ResolveAndConnect(true);
    case Type::kConnectForParked:
    case Type::kConnectForParkedBlocking:
        // Tells LoggedInAction to go back to the earlier folder and start the parked request
        // instead of asking for the system type. Passing false below keeps m_currentFolder for
        // that purpose.
        SetRuntime(kRuntimeImplicitConnect);
        return ResolveAndConnect(false);
    case Type::kQuit:
        return SendQuit();
    case Type::kPwd:
        return Send(QStringLiteral("PWD"), State::kPwd);
    case Type::kCwd:
        return SendCwd(request.text);
    case Type::kCdup:
        return Send(QStringLiteral("CDUP"), State::kCdup);
    case Type::kMkd:
    case Type::kMkdBlocking:
        return Send(QStringLiteral("MKD ") + request.text, State::kMkd);
    case Type::kList:
    case Type::kListBlocking:
        return ListFolder();
    case Type::kDele:
    case Type::kDeleBlocking:
        return Send(QStringLiteral("DELE ") + request.text, State::kDeleRmd);
    case Type::kRmd:
    case Type::kRmdBlocking:
        return Send(QStringLiteral("RMD ") + request.text, State::kDeleRmd);
    case Type::kRename:
    case Type::kRenameBlocking:
        return Send(QStringLiteral("RNFR ") + request.text, State::kRnfr);
    case Type::kClose:
        return CloseConnection();
    case Type::kLiteral:
        return SendLiteral();
    case Type::kStop:
        return StopTransfer();
    case Type::kOpenTransfer:
        return OpenTransfer();
    case Type::kRead:
        return StartDataRead();
    case Type::kWrite:
        return StartDataWrite();
    case Type::kCloseTransfer:
        return SendAbort();
    case Type::kCancel:
        // With the in-flight flag gone the cancelled request completes nothing, and in state
        // kAbort the server's late replies are ignored, apart from a 530, which still closes the
        // connection.
        ClearRuntime(kRuntimeBusy | kRuntimeInFlight);
        m_state = State::kAbort;
        return Code::kSuccess;
    case Type::kSiteChmod:
        return Send(QStringLiteral("SITE CHMOD ") + request.text, State::kSiteChmod);
    default:
        return Code::kInternalFailure;
    }
}

SSL_CTX* CFtpPersistentSession::SelectTlsContext()
{
    // Mode 0 is off and anything above the implicit mode is unknown. ResolveAndConnect turns a
    // null context into kTlsInitFailed.
    if (m_tlsMode == 0 || m_tlsMode > kTlsModeImplicit || m_services == nullptr)
        return nullptr;
    return m_services->TlsContext(m_tlsMode);
}

int32_t CFtpPersistentSession::ResolveAndConnect(bool fresh)
{
    if (IsConnected())
        return Code::kAlreadyConnected;
    if (fresh) {
        m_currentFolder.clear();
        SetRuntime(kRuntimeFreshConnect);
    }
    // Both belong to one connection. Data protection comes back only when the server has accepted
    // PROT P on the new one.
    m_tlsContext = nullptr;
    m_dataProtection = false;
    if (m_tlsMode != 0) {
        // Fetched before the socket is opened, so a session that asks for TLS but cannot have it
        // makes no connection at all.
        m_tlsContext = SelectTlsContext();
        if (m_tlsContext == nullptr)
            return Code::kTlsInitFailed;
    }
    m_control.SetImplicitTls(m_tlsMode == kTlsModeImplicit);
    // Set before Open, because the end of a running name lookup arrives through OnReply, and only
    // state kLookup makes a positive code go on to StartConnect.
    m_state = State::kLookup;
    const int32_t opened = m_control.Open(m_retries);
    if (opened == Code::kSuccess)
        return StartConnect();
    if (opened == Code::kBusy)
        return Code::kSuccess; // the name lookup runs; its end comes through OnReply
    return opened;
}

int32_t CFtpPersistentSession::StartConnect()
{
    m_state = State::kConnecting;
    return m_control.Connect();
}

int32_t CFtpPersistentSession::ListFolder()
{
    m_listingFolder = m_current.text;
    // No folder cache yet: every listing is read from the server.
    return StartListing();
}

int32_t CFtpPersistentSession::StartListing()
{
    // A listing is complete when both the end reply and the data have arrived, in either order.
    // Both marks must start cleared, or a leftover from the last listing would end this one too
    // early.
    m_endReplySeen = false;
    m_listingReceived = false;
    m_listingText.clear();
    m_data.SetDataProtected(TlsOn() && m_dataProtection);
    // In passive mode the server's reply to PASV says where to connect. In active mode a local
    // socket must listen before PORT names it. Both ways meet again in state kListPort.
    if ((m_optionWord & kOptionPassive) != 0)
        return Send(QStringLiteral("PASV"), State::kListPasv);
    const int32_t result = SendPort(State::kListPort);
    // Mode 3 marks the data connection as a listing's, which OnLocalCode closes on any local code.
    // In passive mode ParsePasvReply sets it.
    if (result == Code::kSuccess)
        m_data.SetMode(3);
    return result;
}

int32_t CFtpPersistentSession::OpenTransfer()
{
    // Binary unless a rule says otherwise. With the automatic option the part after the last dot
    // decides: "notes.txt" asks about "txt", while "README" has no dot and stays binary. The ASCII
    // option counts only when the automatic one is off.
    m_transferType = kTransferBinary;
    if ((m_optionFlags & kOptionTransferAuto) != 0) {
        const QString& name = m_current.text;
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && m_services != nullptr && m_services->IsTextExtension(name.mid(dot + 1)))
            m_transferType = kTransferAscii;
    } else if ((m_optionFlags & kOptionTransferAscii) != 0) {
        m_transferType = kTransferAscii;
    }
    m_endReplySeen = false;
    m_data.SetDataProtected(TlsOn() && m_dataProtection);
    if ((m_optionWord & kOptionPassive) != 0)
        return Send(QStringLiteral("PASV"), State::kTransferPasv);
    return SendPort(State::kTransferPort);
}

int32_t CFtpPersistentSession::StartDataRead()
{
    if (!HasMainWindow())
        return Code::kInternalFailure;
    m_state = State::kRead;
    // The buffer belongs to whoever made the request and must stay valid until the read ends or
    // SendAbort detaches it.
    m_data.SetReceiveBuffer(static_cast<char*>(m_current.buffer));
    // The posted event makes OnSocketMessage call OnReceive, so bytes that arrived before the
    // buffer was set are picked up without waiting for new ones.
    if (m_data.HasSocket())
        PostToMainWindow(kMsgSocketEvent, uintptr_t(m_data.SocketHandle()), platform::FD_READ);
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::StartDataWrite()
{
    if (!HasMainWindow())
        return Code::kInternalFailure;
    // For a write, number is the count of bytes in the buffer; for opening a transfer the same
    // field is the open mode. Buffer and state are set before the write event is posted, since
    // that event starts the sending.
    m_data.SetSendBuffer(static_cast<const char*>(m_current.buffer), int(m_current.number));
    m_state = State::kWrite;
    if (m_data.HasSocket())
        PostToMainWindow(kMsgSocketEvent, uintptr_t(m_data.SocketHandle()), platform::FD_WRITE);
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendAbort()
{
    m_state = State::kCloseTransfer;
    m_haltingRead = false;
    // The buffer came with an earlier read request, which is no longer the current one, so the
    // connection must let go of it.
    m_data.SetReceiveBuffer(nullptr);
    if (!m_data.HasSocket()) {
        // With no data socket the request can end now if the end reply was already seen or no
        // connection is left to bring one. Otherwise the reply is still due, and OnPositiveReply
        // ends the request in state kCloseTransfer.
        if (m_endReplySeen || !IsConnected()) {
            m_result = Code::kSuccess;
            EndRequest();
        }
        return Code::kSuccess;
    }
    if (m_openMode == int32_t(Type::kOpenWrite)) {
        // The server's 226 ends the request once it has seen the end of the file.
        m_data.Close();
        return Code::kSuccess;
    }
    // A read transfer closed early: the data connection is closed and the request ends with the
    // server's one reply to that (426, or 226 when it had sent everything). An ABOR here would
    // draw a varying number of further replies that the next request would take for its own.
    LogString(1, 959);
    m_data.Close();
    // The server may have sent its end reply before the close, having sent everything. Waiting for
    // another would leave the request open.
    if (m_endReplySeen || !IsConnected()) {
        m_result = Code::kSuccess;
        EndRequest();
        return Code::kSuccess;
    }
    // Makes EndHaltedRead turn the next 2xx to 5xx reply into success, so the 426 that answers an
    // early close is not reported as an error.
    m_haltingRead = true;
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::StopTransfer()
{
    switch (m_state) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        // In these states there is nothing worth keeping, so the stop is reported as a closed
        // connection, with the close flag set.
        OnReply(Code::kConnectionClosed, 1, 0);
        return Code::kSuccess;
    case State::kListPort:
    case State::kList:
        // A listing's data connection goes first, then ABOR is sent as for the plain commands
        // below.
        m_data.Close();
        [[fallthrough]];
    case State::kPwd:
    case State::kCwd:
    case State::kCdup:
    case State::kMkd:
    case State::kDeleRmd:
    case State::kRnfr:
    case State::kRnto:
        // In state kAbortAfterStop the next positive reply ends the request.
        return Send(QStringLiteral("ABOR"), State::kAbortAfterStop);
    case State::kRead:
        m_data.Close();
        ClearRuntime(kRuntimeBusy);
        return Code::kSuccess;
    default:
        ClearRuntime(kRuntimeBusy);
        return Code::kSuccess;
    }
}

int32_t CFtpPersistentSession::CloseConnection()
{
    // In this state OnPositiveReply ignores the reply to QUIT, so that reply does not end the
    // request.
    m_state = State::kCloseConnection;
    if (IsConnected())
        SendCommand(QStringLiteral("QUIT"));
    m_listingText.clear();
    // Without a connection no event will follow, so the request has to be ended here.
    if (!IsConnected()) {
        m_result = Code::kSuccess;
        EndRequest();
    }
    return Code::kSuccess;
}

void CFtpPersistentSession::CompleteRequest()
{
    // Goes by the request that is current now, which in a parked chain may be the connect or the
    // parked request. The ended message carries a pointer to the session, not a copy, so the
    // session must outlive its handling.
    if (m_current.IsBlocking())
        m_completion.Set();
    else
        PostToMainWindow(kMsgRequestEnded, m_slot, reinterpret_cast<intptr_t>(this));
}

void CFtpPersistentSession::EndRequest()
{
    // A request ends once: a late reply (a second end reply, the server's notice before it hangs
    // up an idle connection) finds nothing in flight and completes nothing.
    const uint32_t before = m_runtimeFlags.fetch_and(~kRuntimeInFlight);
    // fetch_and returns the old flags and clears the bit in one step, so of two ends that race
    // only the one that saw the bit goes on. Callers set m_result before they come here, because
    // the completion may be acted on at once.
    if ((before & kRuntimeInFlight) == 0)
        return;
    CompleteRequest();
}

// --- Commands ------------------------------------------------------------------------------------

bool CFtpPersistentSession::SendCommand(const QString& line, bool log)
{
    // The bytes go out when the main window handles the write event posted below, so without that
    // window nothing could be sent.
    if (!HasMainWindow())
        return false;
    if (!IsSafeArgument(line))
        return false;
    // Callers pass false for lines with a secret, after logging a masked form, and for the
    // keep-alive NOOP.
    if (log)
        LogLine(4, line);
    // The length handed over is that of the UTF-8 bytes plus the line end, which can be more than
    // the number of characters.
    const QByteArray bytes = line.toUtf8() + "\r\n";
    m_control.SetSendBuffer(bytes.constData(), int(bytes.size()));
    m_lastCommandTick = Now();
    PostToMainWindow(kMsgSocketEvent, uintptr_t(m_control.SocketHandle()), platform::FD_WRITE);
    return true;
}

int32_t CFtpPersistentSession::Send(const QString& line, int32_t state, bool log)
{
    // Checked before m_state changes, so a refused line leaves the state as it was. The state is
    // set before sending because it names the command that the next reply answers.
    if (!IsSafeArgument(line))
        return Code::kBadArgument;
    m_state = state;
    if (!SendCommand(line, log))
        return Code::kInternalFailure;
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendQuit()
{
    if (!IsConnected())
        return Code::kSuccess;
    // A QUIT sent while the connection is being closed keeps the closing state.
    if (m_state != State::kCloseConnection)
        m_state = State::kQuit;
    SendCommand(QStringLiteral("QUIT"));
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendUser()
{
    // Asks once, through the parent channel when there is one and else by a prompt. The answer is
    // kept in m_user, so later logins of this session do not ask again until the name is cleared.
    if (m_user.isEmpty()) {
        QString user;
        if (m_services != nullptr && m_services->HasParentChannel()) {
            LogLine(1, QStringLiteral("Enter Username:"));
            LogLine(1, QStringLiteral("ftp> "));
            user = m_services->ReadFromParent();
        } else if (m_services == nullptr ||
                   !m_services->PromptText(QStringLiteral("Enter Username:"),
                                           QStringLiteral("Username"), false, user)) {
            return Code::kUserNameCancelled;
        }
        m_user = user;
    }
    QString line = TableText(986) + u' ' + m_user;
    QString proxyHost;
    uint16_t proxyPort = 0;
    const bool proxy = (m_optionFlags & kOptionSystemProxy) != 0
                           ? GetSystemFtpProxy(proxyHost, proxyPort)
                           : m_firewallType != 0;
    if (proxy) {
        // Behind a proxy the target host has to be part of the login. Normally it is appended to
        // the name: user "anna" on host "files" becomes "anna@files". Firewall type 2 logs in to
        // the firewall first, and SendFirewallUser sends the name with the host after that.
        if (FirewallType2())
            line = TableText(986) + u' ' + m_firewallUser;
        else
            line += u'@' + m_host;
    }
    return Send(line, State::kUser);
}

int32_t CFtpPersistentSession::SendFirewallUser()
{
    return Send(TableText(986) + u' ' + m_user + u'@' + m_host, State::kFirewallUser);
}

int32_t CFtpPersistentSession::SendPassword(const QString& password, int32_t nextState,
                                            bool prompt)
{
    // With prompt set, the entered text is used for this login only; it is not stored in
    // m_password.
    QString used = password;
    if (prompt) {
        if (m_services != nullptr && m_services->HasParentChannel()) {
            LogLine(1, QStringLiteral("ftp> "));
            used = m_services->ReadFromParent();
        } else if (m_services == nullptr ||
                   !m_services->PromptText(QStringLiteral("Enter Password:"),
                                           QStringLiteral("Password"), true, used)) {
            return Code::kPasswordCancelled;
        }
    }
    // Checked before the log line, so a refused password leaves neither a log entry nor a changed
    // state.
    if (!IsSafeArgument(used))
        return Code::kBadArgument;
    m_state = nextState;
    // The log shows one star per character, "PASS ******" for six, and the real line is sent with
    // logging off.
    LogLine(4, QStringLiteral("PASS ") + QString(used.size(), u'*'));
    if (!SendCommand(QStringLiteral("PASS ") + used, false))
        return Code::kInternalFailure;
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendPort(int32_t state)
{
    m_data.SetOwner(this, true);
    if (state == State::kTransferPort)
        m_data.SetMode(2);
    // The address is the one the control connection uses on this side, which the server can
    // already reach.
    sockaddr_in local = m_control.LocalAddress();
    const int32_t listened = m_data.Listen(local);
    if (listened != Code::kSuccess)
        return listened;
    // Read after Listen, since the line must name the socket that is now waiting. The port is
    // split into two bytes: 50001 becomes 195,81, as 195 * 256 + 81 = 50001.
    const uint32_t address = ntohl(local.sin_addr.s_addr);
    const uint16_t port = ntohs(local.sin_port);
    const QString line = QString::asprintf("PORT %u,%u,%u,%u,%u,%u", (address >> 24) & 0xFF,
                                           (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                                           address & 0xFF, unsigned(port / 256),
                                           unsigned(port % 256));
    return Send(line, state);
}

int32_t CFtpPersistentSession::SendType(int32_t state)
{
    // Listings go out as TYPE A whatever the transfer type is. The runtime flag remembers which
    // type was last asked for, so that a listing sends TYPE A only after a binary transfer.
    if (m_transferType == kTransferBinary && state != State::kListType) {
        SetRuntime(kRuntimeBinaryType);
        return Send(QStringLiteral("TYPE I"), state);
    }
    ClearRuntime(kRuntimeBinaryType);
    return Send(QStringLiteral("TYPE A"), state);
}

int32_t CFtpPersistentSession::SendList()
{
    QString line = QStringLiteral("LIST");
    // The folder is left out when it is the current one, and a filter of "*.*" counts as none.
    // Folder "docs" with filter "*.txt" gives "LIST docs *.txt".
    if (m_listingFolder != m_currentFolder && !m_listingFolder.isEmpty())
        line += u' ' + m_listingFolder;
    if (!m_remoteFilter.isEmpty() && m_remoteFilter != QLatin1String("*.*"))
        line += u' ' + m_remoteFilter;
    return Send(line, State::kList);
}

int32_t CFtpPersistentSession::SendRetrOrStor()
{
    // Here number is the open mode: negative means read (RETR), anything else write (STOR). It is
    // kept in m_openMode because later requests replace m_current before SendAbort needs it.
    m_openMode = int32_t(m_current.number);
    m_endReplySeen = false;
    const bool read = m_openMode < 0;
    return Send((read ? QStringLiteral("RETR ") : QStringLiteral("STOR ")) + m_current.text,
                State::kRetrStor);
}

int32_t CFtpPersistentSession::SendCwd(const QString& folder)
{
    // Only a target for now; OnCwdReply makes it the current folder when the server has agreed.
    m_targetFolder = folder;
    // Host type 1 gets the name in single quotes, as in CWD 'A.B'.
    if (m_hostType == 1)
        return Send(QStringLiteral("CWD '") + folder + u'\'', State::kCwd);
    return Send(QStringLiteral("CWD ") + folder, State::kCwd);
}

int32_t CFtpPersistentSession::SendLiteral()
{
    const QString& text = m_current.text;
    // A typed "cwd" is handled as a folder change, so that m_currentFolder follows it. The text is
    // sent as typed; only the remembered target is tidied: "cwd  docs" gives "docs", and on host
    // type 1 'A.B' loses its quotes.
    if (text.startsWith(QLatin1String("cwd "), Qt::CaseInsensitive)) {
        QString target = text.mid(4);
        while (target.startsWith(u' '))
            target.remove(0, 1);
        if (m_hostType == 1 && target.size() > 2 && target.startsWith(u'\'') &&
            target.endsWith(u'\''))
            target = target.mid(1, target.size() - 2);
        m_targetFolder = target;
        m_current.type = Type::kCwd;
        return Send(text, State::kCwd);
    }
    return Send(text, State::kLiteral);
}

// --- Keep-alive and time-outs --------------------------------------------------------------------

void CFtpPersistentSession::CheckTimeouts(uint32_t now)
{
    // A false from either connection ends this round, so no keep-alive is sent on top of it.
    if (!m_control.CheckTimeouts(now))
        return;
    if (!m_data.CheckTimeouts(now))
        return;
    CheckKeepAlive(now);
}

void CFtpPersistentSession::CheckKeepAlive(uint32_t now)
{
    // Interval 0 turns the keep-alive off. The flags matter because a NOOP overwrites m_state,
    // which a running request needs to understand its next reply.
    if (m_keepAliveInterval == 0 || HasRuntime(kRuntimeBusy | kRuntimeInFlight) || !IsConnected())
        return;
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 it
    // is 0x200, or 512 ms. The interval is in seconds.
    if (now - m_lastCommandTick < m_keepAliveInterval * 1000u)
        return;
    m_state = State::kNoop;
    SendCommand(QStringLiteral("NOOP"), false);
    // Set even when the send failed, so the next try waits a full interval instead of coming with
    // every check.
    m_lastCommandTick = now;
}

void CFtpPersistentSession::OnSocketMessage(uintptr_t socket, intptr_t events)
{
    CFtpSocket* connection = nullptr;
    if (m_control.HasSocket() && uintptr_t(m_control.SocketHandle()) == socket)
        connection = &m_control;
    else if (m_data.HasSocket() && uintptr_t(m_data.SocketHandle()) == socket)
        connection = &m_data;
    // A message can arrive after its socket was closed; it matches neither connection and is
    // dropped.
    if (connection == nullptr)
        return;
    if ((events & platform::FD_WRITE) != 0)
        connection->OnSend(0);
    if ((events & platform::FD_READ) != 0)
        connection->OnReceive(0);
}

// --- Listing -------------------------------------------------------------------------------------

void CFtpPersistentSession::OnListingData(const char* buffer, int count)
{
    // Each call replaces the text, so it expects the whole listing at once. A count of zero or
    // less gives an empty listing that still counts as received, as for an empty folder.
    m_listingText = QByteArray(buffer, count > 0 ? count : 0);
    m_listingReceived = true;
    if (m_state == State::kList)
        m_state = State::kListDone;
    // Reached with m_endReplySeen set when the 226 came before the data. If the data came first,
    // the state is now kListDone and the 226 ends the request in OnPositiveReply.
    if (m_state == State::kListDone && m_endReplySeen) {
        m_result = Code::kSuccess;
        EndRequest();
    }
}

// --- Reply state machine -------------------------------------------------------------------------

QByteArray CFtpPersistentSession::ReplyText() const
{
    // The reply's first line, ended by the zero byte that stands for its line end.
    int count = 0;
    const char* received = m_control.GetReceived(count);
    if (received == nullptr || count <= 0)
        return QByteArray();
    // The received bytes need not end in a zero, so the search for one is limited to count.
    QByteArray text(received, qstrnlen(received, size_t(count)));
    const qsizetype end = text.indexOf('\n');
    if (end >= 0)
        text.truncate(end > 0 && text[end - 1] == '\r' ? end - 1 : end);
    return text;
}

void CFtpPersistentSession::OnReply(int code, int closeFlag, int error)
{
    // A reply shows that the connection is in use, so it restarts the keep-alive interval too.
    m_lastCommandTick = Now();
    m_receivedBytes = 0;
    switch (code / 100) {
    case 1:
        if (m_state == State::kRetrStor && m_openMode == int32_t(Type::kOpenWrite) &&
            m_services != nullptr) {
            const QString& name = m_current.text;
            // A new file makes the stored description of its folder stale. "[a.b]x.txt" gives the
            // folder "[a.b]", "docs/x.txt" gives "docs", and a bare name gives an empty one.
            qsizetype end = name.indexOf(u'[') >= 0 ? name.lastIndexOf(u']') + 1
                                                    : name.lastIndexOf(u'/');
            m_services->DropFolderDescription(end > 0 ? name.left(end) : QString());
        }
        // 125 and 150 announce the data connection; other 1xx replies change nothing and the final
        // reply is awaited.
        if (code != 125 && code != 150)
            return;
        // The handshake on the data connection waits for this reply, because only now does the
        // server use that connection. If it fails, both connections are closed.
        if ((m_state == State::kList || m_state == State::kRetrStor) && TlsOn() &&
            m_dataProtection) {
            if (m_data.StartDataTls(m_tlsContext) != 0) {
                OnLocalCode(Code::kTlsFailure, 1, 0);
                return;
            }
        }
        // Opening a transfer is complete as soon as the server starts it. The bytes move in later
        // read and write requests, and the closing 226 is only noted in m_endReplySeen.
        if (m_state == State::kRetrStor) {
            m_result = Code::kSuccess;
            EndRequest();
        }
        return;
    case 2:
    case 3:
        OnPositiveReply(code, closeFlag);
        return;
    case 4:
        OnTransientReply(code);
        return;
    case 5:
        OnPermanentReply(code, closeFlag);
        return;
    case 9:
        OnLocalCode(code, closeFlag, error);
        return;
    default:
        m_result = code;
        ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
        EndRequest();
        return;
    }
}

void CFtpPersistentSession::HandleStep(int32_t step, int closeFlag)
{
    if (step == Code::kSuccess)
        return;
    // A step that could not start goes through the handling of its class.
    OnReply(step, closeFlag, 0);
}

bool CFtpPersistentSession::EndHaltedRead()
{
    // Clearing the flag limits this to a single reply; the one after it is handled normally.
    if (m_state != State::kCloseTransfer || !m_haltingRead)
        return false;
    m_haltingRead = false;
    m_result = Code::kSuccess;
    EndRequest();
    return true;
}

void CFtpPersistentSession::OnPositiveReply(int code, int closeFlag)
{
    if (EndHaltedRead())
        return;
    m_result = code;
    if (code == 226 || code == 250) {
        // In a state not listed below, the end reply is only noted. A 226 that arrives during
        // kRead must not end the read request; SendAbort finds the mark later. The listed states
        // have it as the answer to their own command or as the end they wait for.
        m_endReplySeen = true;
        switch (m_state) {
        case State::kCwd:
        case State::kCdup:
        case State::kListDone:
        case State::kRetrStor:
        case State::kCloseTransfer:
        case State::kDeleRmd:
        case State::kRnto:
        case State::kLiteral:
            break;
        default:
            return;
        }
    }

    switch (m_state) {
    case State::kQuit:
    case State::kList:
    case State::kCloseConnection:
    case State::kNoop:
    case State::kAbort:
        return;
    case State::kLookup:
        HandleStep(StartConnect(), closeFlag);
        return;
    case State::kConnecting:
        // The TCP connection stands, but nothing may be sent yet: the server speaks first with its
        // greeting.
        m_state = State::kWelcome;
        return;
    case State::kAuthTls:
        m_state = State::kControlHandshake;
        // The handshake's end comes back as a 200 in state 5, or as a local code.
        m_control.StartControlTls(m_tlsContext);
        return;
    case State::kControlHandshake:
        HandleStep(SendUser(), closeFlag);
        return;
    case State::kWelcome:
        // Kept because OnPermanentReply searches it for the host type when the server refuses
        // SYST.
        m_welcomeText = QString::fromUtf8(ReplyText());
        // With implicit TLS the connection is already encrypted, so AUTH TLS is sent only in the
        // explicit mode.
        if (TlsOn() && !m_control.ImplicitTls())
            HandleStep(Send(QStringLiteral("AUTH TLS"), State::kAuthTls), closeFlag);
        else
            HandleStep(SendUser(), closeFlag);
        return;
    case State::kUser:
        OnUserReply(code);
        return;
    case State::kPass:
        // For firewall type 2 this was the firewall's password; the user's own name and password
        // still have to follow.
        if (FirewallType2()) {
            HandleStep(SendFirewallUser(), closeFlag);
            return;
        }
        AfterUserPassword(closeFlag);
        return;
    case State::kFirewallUser:
        if (FirewallType2()) {
            HandleStep(SendPassword(m_password, State::kFirewallPass,
                                    (m_optionFlags & kOptionPromptPassword) != 0),
                       closeFlag);
            return;
        }
        AfterUserPassword(closeFlag);
        return;
    case State::kFirewallPass:
        AfterUserPassword(closeFlag);
        return;
    case State::kAcct:
        AfterAccount(closeFlag);
        return;
    case State::kSyst:
        HandleStep(OnSystReply(), closeFlag);
        if (m_state == State::kSyst)
            HandleStep(Send(QStringLiteral("REST 0"), State::kRestZero), closeFlag);
        return;
    case State::kPwd:
    case State::kPwdAfterCdup:
        ParsePwdReply();
        EndRequest();
        return;
    case State::kRestZero:
        // Last step of a normal login. The flag is set only when REST was accepted; a refusal also
        // ends the login with success, but without it.
        SetRuntime(kRuntimeRestartPossible);
        m_result = Code::kSuccess;
        EndRequest();
        return;
    case State::kCwd:
        OnCwdReply();
        return;
    case State::kCdup:
        // The reply to CDUP need not name the new folder, so PWD asks for it.
        HandleStep(Send(QStringLiteral("PWD"), State::kPwdAfterCdup), closeFlag);
        return;
    case State::kMkd:
    case State::kRetrStor:
    case State::kWrite:
    case State::kCloseTransfer:
    case State::kDeleRmd:
    case State::kRnto:
    case State::kSiteChmod:
    case State::kLiteral:
    case State::kAbortAfterStop:
        EndRequest();
        return;
    case State::kListPasv: {
        const int32_t connected = ParsePasvReply(State::kListPort);
        if (connected != Code::kSuccess)
            HandleStep(connected, closeFlag);
        return;
    }
    case State::kListPort:
        // The data connection is ready. TYPE A is needed only if a transfer left the server in
        // binary.
        if (HasRuntime(kRuntimeBinaryType))
            HandleStep(SendType(State::kListType), closeFlag);
        else
            HandleStep(SendList(), closeFlag);
        return;
    case State::kListType:
        HandleStep(SendList(), closeFlag);
        return;
    case State::kListDone:
        if (m_listingReceived) {
            m_result = Code::kSuccess;
            EndRequest();
        }
        return;
    case State::kTransferPort:
        HandleStep(SendType(State::kTransferType), closeFlag);
        return;
    case State::kTransferPasv: {
        const int32_t connected = ParsePasvReply(State::kTransferPort);
        if (connected != Code::kSuccess)
            HandleStep(connected, closeFlag);
        return;
    }
    case State::kTransferType:
        // The restart offset must directly precede RETR or STOR, so it is sent after the type.
        if (m_current.offset != 0)
            HandleStep(Send(QStringLiteral("REST %1").arg(m_current.offset), State::kRest),
                       closeFlag);
        else
            HandleStep(SendRetrOrStor(), closeFlag);
        return;
    case State::kRest:
        HandleStep(SendRetrOrStor(), closeFlag);
        return;
    case State::kRead:
        // The count of bytes read goes to the caller's variable before the request ends, since the
        // caller may read it as soon as it is told.
        if (m_current.result != nullptr)
        {
            int count = 0;
            m_data.GetReceived(count);
            *m_current.result = uint32_t(count > 0 ? count : 0);
        }
        m_result = Code::kSuccess;
        EndRequest();
        return;
    case State::kRnfr:
        HandleStep(Send(QStringLiteral("RNTO ") + m_current.text2, State::kRnto), closeFlag);
        return;
    case State::kPbsz:
        // PBSZ must come before PROT, and with TLS its size is 0.
        if (TlsOn())
            HandleStep(Send(QStringLiteral("PROT P"), State::kProt), closeFlag);
        else
            LoggedInAction();
        return;
    case State::kProt:
        // Only now will StartListing and OpenTransfer ask for encrypted data connections.
        if (TlsOn())
            m_dataProtection = true;
        LoggedInAction();
        return;
    case State::kLoggedIn:
        LoggedInAction();
        return;
    default:
        EndRequest();
        return;
    }
}

bool CFtpPersistentSession::FirewallType2() const
{
    return m_firewallType == 2 && (m_optionFlags & kOptionSystemProxy) == 0;
}

void CFtpPersistentSession::AfterUserPassword(int closeFlag)
{
    // ACCT is sent only when an account is set. Its reply comes back in state kAcct and goes on in
    // AfterAccount, like the path without one.
    if (!m_account.isEmpty()) {
        // The account is a secret like the password: the log shows one '*' per character.
        if (!IsSafeArgument(m_account)) {
            HandleStep(Code::kBadArgument, closeFlag);
            return;
        }
        LogLine(4, QStringLiteral("ACCT ") + QString(m_account.size(), u'*'));
        HandleStep(Send(QStringLiteral("ACCT ") + m_account, State::kAcct, false), closeFlag);
    }
    else
        AfterAccount(closeFlag);
}

void CFtpPersistentSession::AfterAccount(int closeFlag)
{
    if (TlsOn())
        HandleStep(Send(QStringLiteral("PBSZ 0"), State::kPbsz), closeFlag);
    else
        LoggedInAction();
}

void CFtpPersistentSession::OnUserReply(int code)
{
    // With firewall type 2 the first password belongs to the firewall, so both the stored text and
    // the option to prompt are taken from its settings.
    const bool firewall2 = FirewallType2();
    const QString& password = firewall2 ? m_firewallPassword : m_password;
    const bool promptOption =
        (m_optionFlags & (firewall2 ? kOptionPromptFirewallPassword : kOptionPromptPassword)) != 0;
    if (!password.isEmpty()) {
        HandleStep(SendPassword(password, State::kPass, promptOption), 1);
        return;
    }
    // 331 means that the server wants a password and none is stored, so the user is asked.
    if (code == 331 || promptOption) {
        HandleStep(SendPassword(password, State::kPass, true), 1);
        return;
    }
    // No password: the server logged the user in on USER alone.
    m_state = State::kPass;
    // Goes on as if a password had been accepted, which also keeps the second login of firewall
    // type 2 in the chain.
    OnPositiveReply(code, 1);
}

void CFtpPersistentSession::LoggedInAction()
{
    m_state = State::kLoggedIn;
    // A reconnect for a parked request skips SYST and REST and first returns to the folder the
    // session was in.
    if (HasRuntime(kRuntimeImplicitConnect)) {
        CFtpRequest cwd(Type::kCwd);
        cwd.text = m_currentFolder;
        if (cwd.text.isEmpty()) {
            // No folder to return to: the parked request starts at once.
            ClearRuntime(kRuntimeImplicitConnect);
            if (HasRuntime(kRuntimeParked)) {
                // The mark is cleared before the dispatch, so the request is started only once.
                ClearRuntime(kRuntimeParked);
                DispatchRequest(m_parked);
                return;
            }
            m_result = Code::kSuccess;
            EndRequest();
            return;
        }
        // Keep the type of the connect request for the end of a cancelled chain.
        m_current.text = cwd.text;
        // As the current request is still the connect, a refused CWD counts as a failed login and
        // closes the connection.
        HandleStep(SendCwd(cwd.text), 1);
        return;
    }
    // -1 stands for a host type not known yet. A known type goes straight to the last step, REST
    // 0.
    if (m_hostType == -1) {
        SetRuntime(kRuntimeLoggedIn);
        HandleStep(Send(QStringLiteral("SYST"), State::kSyst), 1);
    } else {
        SetRuntime(kRuntimeLoggedIn);
        HandleStep(Send(QStringLiteral("REST 0"), State::kRestZero), 1);
    }
}

void CFtpPersistentSession::OnCwdReply()
{
    // For host type 1 the folder's name is taken from the reply; for the others the server has
    // agreed to the name that was sent.
    if (m_hostType == 1) {
        ParsePwdReply();
    } else {
        m_currentFolder = m_targetFolder;
    }
    const QByteArray text = ReplyText();
    // The server tells in this reply which name format it uses, and the session moves between
    // types 0 and 10 to match.
    if (m_hostType == 0 && text.contains("NAMEFMT set to 1."))
        m_hostType = 10;
    else if (m_hostType == 10 && text.contains("NAMEFMT set to 0."))
        m_hostType = 0;
    if ((m_optionFlags & kOptionLastRemoteFolder) != 0)
        SetRemoteFolder(m_currentFolder);
    if (HasRuntime(kRuntimeImplicitConnect)) {
        ClearRuntime(kRuntimeImplicitConnect);
        if (m_services != nullptr)
            m_services->UpdateViews(4, m_slot);
        if (HasRuntime(kRuntimeParked)) {
            // The parked request replaces the connect without an EndRequest in between, so the
            // caller sees one completion for the whole chain.
            ClearRuntime(kRuntimeParked);
            DispatchRequest(m_parked);
            return;
        }
    }
    EndRequest();
}

void CFtpPersistentSession::OnTransientReply(int code)
{
    if (m_state == State::kNoop || m_state == State::kAbort)
        return; // nothing waits for these replies
    if (EndHaltedRead())
        return;
    m_result = code;
    // The server cannot restart transfers, which does not spoil the login: it ends as a success
    // without kRuntimeRestartPossible.
    if (m_state == State::kRestZero) {
        m_result = Code::kSuccess;
        EndRequest();
        return;
    }
    ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
    // Every transient refusal ends the request with its code: nothing else would, since no
    // further reply comes for the command. A refusal during the login leaves no usable
    // connection behind.
    if (IsConnectRequest(m_current.type)) {
        CloseControl();
    }
    // The transfer was refused, so the data connection opened or listening for it has no further
    // use.
    if (m_state == State::kListPort || m_state == State::kList || m_state == State::kListDone ||
        m_state == State::kTransferPort || m_state == State::kRetrStor)
        m_data.Close();
    EndRequest();
}

void CFtpPersistentSession::OnPermanentReply(int code, int closeFlag)
{
    // 530 means not logged in, so it is handled even when nothing waits: the connection is closed
    // below.
    if ((m_state == State::kNoop || m_state == State::kAbort) && code != 530)
        return; // nothing waits for these replies
    if (EndHaltedRead())
        return;
    m_result = code;
    if (m_state == State::kRestZero) {
        m_result = Code::kSuccess;
        EndRequest();
        return;
    }
    if (m_state == State::kSyst) {
        // SYST was refused, so the greeting is searched for a known host type instead. Without a
        // greeting or services the type stays unknown at -1, and the login still ends as a
        // success.
        m_hostType = m_welcomeText.isEmpty() || m_services == nullptr
                         ? -1
                         : m_services->FindHostTypeInText(m_welcomeText);
        m_result = Code::kSuccess;
        EndRequest();
        return;
    }
    if (m_state == State::kAuthTls) {
        // TLS was asked for: the user name and password never go out in the clear.
        OnLocalCode(925, closeFlag, 0);
        return;
    }
    if (m_state == State::kPbsz || m_state == State::kProt) {
        // Nor does data go out unprotected when TLS was asked for.
        OnLocalCode(926, closeFlag, 0);
        return;
    }
    // The caller then gets kConnectionClosed in place of the server's code, since no usable
    // connection is left.
    if (IsConnectRequest(m_current.type) || code == 530) {
        CloseControl();
        m_result = Code::kConnectionClosed;
    }
    if (m_state == State::kListPort || m_state == State::kList || m_state == State::kListDone ||
        m_state == State::kTransferPort || m_state == State::kRetrStor || m_state == State::kRest)
        m_data.Close();
    ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
    EndRequest();
}

void CFtpPersistentSession::OnLocalCode(int code, int closeFlag, int error)
{
    QString line = TableText(uint16_t(code));
    // A code without its own text gets string 955. One with a text also shows the error number
    // when there is one, for example ", rc=5".
    if (line.isEmpty())
        line = TableText(955);
    else if (error != 0)
        line += QStringLiteral(", rc=%1").arg(error);
    LogLine(6, line);
    // A listing's data connection is closed on every local code, even when the control connection
    // may stay.
    if (m_data.Mode() == 3)
        m_data.Close();
    m_result = code;
    // The cause is then only in the log: m_result becomes kConnectionClosed whatever the code was.
    // String 956 is left out when that was the code already.
    if (closeFlag != 0) {
        m_data.Close();
        CloseControl();
        if (code != Code::kConnectionClosed)
            LogString(1, 956);
        m_result = Code::kConnectionClosed;
        if (m_services != nullptr)
            m_services->UpdateViews(4, m_slot);
    }
    ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
    EndRequest();
}

void CFtpPersistentSession::CloseControl()
{
    m_control.Close();
    // Login and data protection belong to the connection just closed and must be gained again on
    // the next one.
    ClearRuntime(kRuntimeLoggedIn);
    m_dataProtection = false;
}

// --- Reply texts ---------------------------------------------------------------------------------

bool CFtpPersistentSession::ParsePwdText(const QByteArray& text, QByteArray& folder,
                                         bool& partitioned)
{
    partitioned = false;
    // The folder stands between the first and the last double quote, less spaces and quotes at its
    // ends: 257 "/home/docs" gives /home/docs and 257 "'A.B.'" gives A.B. with its final dot. A
    // text with one quote mark gives an empty folder, but still true.
    const qsizetype first = text.indexOf('"');
    if (first < 0)
        return false;
    const qsizetype last = text.lastIndexOf('"');
    auto skipped = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    qsizetype begin = first;
    while (begin < text.size() && skipped(text[begin]))
        ++begin;
    qsizetype end = last; // one past the folder's last character
    while (end > begin && skipped(text[end - 1]))
        --end;
    if (last >= 0 && end > last)
        end = last;
    folder = end > begin ? text.mid(begin, end - begin) : QByteArray();
    // Looked for only behind the last quote, so a folder name cannot set it.
    partitioned = text.mid(last + 1).contains("partitioned data set");
    return true;
}

bool CFtpPersistentSession::ParsePasvText(const QByteArray& text, int numbers[6])
{
    if (text.size() < 5)
        return false;
    // Skips the reply code and its separator, then anything up to the first digit, so the form
    // with and without a bracket is read: "227 Entering Passive Mode (1,2,3,4,195,81)" gives the
    // six numbers, the last two meaning port 195 * 256 + 81 = 50001.
    qsizetype i = 4;
    while (i < text.size() && (text[i] < '0' || text[i] > '9'))
        ++i;
    for (int n = 0; n < 6; ++n) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            // Tested after each digit, so a long run of digits is refused before value can
            // overflow.
            if (value > 255)
                return false;
            ++i;
        }
        numbers[n] = value;
        // A missing comma is harmless after the sixth number. After an earlier one the next round
        // finds no digit and fails.
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return true;
}

QByteArray CFtpPersistentSession::SystText(const QByteArray& text)
{
    // "215 UNIX Type: L8" gives "UNIX Type: L8", and "215-UNIX" gives "UNIX". A text of four
    // characters or fewer holds only the code.
    if (text.size() <= 4)
        return QByteArray();
    qsizetype i = 3;
    if (i < text.size() && text[i] == '-')
        ++i;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return text.mid(i);
}

int32_t CFtpPersistentSession::ParsePwdReply()
{
    QByteArray folder;
    bool partitioned = false;
    const QByteArray text = ReplyText();
    // A reply without a quoted name leaves the known folders as they are and is not an error.
    if (!ParsePwdText(text, folder, partitioned))
        return Code::kSuccess;
    m_currentFolder = QString::fromUtf8(folder);
    m_targetFolder = m_currentFolder;
    if (m_hostType == 1) {
        // The first folder reported after an explicit connect is the home data set; later folders
        // do not replace it.
        if (m_homeDataSet.isEmpty())
            m_homeDataSet = m_currentFolder;
        if (partitioned)
            SetRuntime(kRuntimePartitioned);
        else
            ClearRuntime(kRuntimePartitioned);
    }
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::OnSystReply()
{
    const QByteArray text = ReplyText();
    if (text.size() <= 4)
        return Code::kInternalFailure;
    const QString system = QString::fromUtf8(SystText(text));
    const int32_t found = m_services != nullptr ? m_services->FindHostTypeByName(system) : -1;
    if (found >= 0) {
        m_hostType = found;
    } else if (!m_systWarningShown && m_services != nullptr) {
        // The warning appears once, not at each login, and the host type stays as it was. It names
        // only the first word of the system's text.
        m_systWarningShown = true;
        QString message = TableText(60461);
        message.replace(QLatin1String("%1"), system.section(u' ', 0, 0));
        m_services->ShowWarning(message);
    }
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::ParsePasvReply(int32_t nextState)
{
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    if (!ParsePasvText(ReplyText(), numbers))
        return Code::kInternalFailure;
    if (nextState == State::kListPort)
        m_data.SetMode(3);
    // Set before connecting, so that the outcome of the data connection is handled in the state
    // that follows PASV. From there passive and active mode run alike.
    m_state = nextState;
    return m_data.ConnectData(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
                              numbers[5]);
}

// --- Profile -------------------------------------------------------------------------------------

uint32_t CFtpPersistentSession::OptionWordFor(uint32_t optionFlags)
{
    // The two subtractions clear bits 1 and 16 only as long as kDefaultOptionWord contains both; a
    // default without them would borrow from higher bits. The passive bit has the same place in
    // both words and is copied.
    uint32_t word = kDefaultOptionWord;
    if ((optionFlags & 0x800) != 0)
        word -= 1;
    if ((optionFlags & 0x80000) != 0)
        word -= 16;
    return word | (optionFlags & kOptionPassive);
}

void CFtpPersistentSession::ResetToDefaults()
{
    m_name.clear();
    m_host.clear();
    m_optionFlags = kDefaultOptionFlags;
    m_port = 21;
    m_optionWord = kDefaultOptionWord;
    m_user.clear();
    m_password.clear();
    m_account.clear();
    m_localFolder.clear();
    m_remoteFolder.clear();
    m_firewallHost.clear();
    m_scriptFile.clear();
    m_firewallPort = 21;
    m_connectTimeout = 30;
    m_retries = 1;
    m_dataTimeout = 30;
    m_keepAliveInterval = 0;
    m_firewallType = 0;
    m_tlsMode = 0;
    m_syncOptions = 0;
    m_filePath.clear();
    // Drops all runtime flags, busy and in-flight included, so a request still running would end
    // without telling its caller.
    m_runtimeFlags.store(0);
    m_documentState[0] = 0;
    m_documentState[2] = 0;
}

void CFtpPersistentSession::SetQuickConnect(const QString& address)
{
    const QString rest = address.mid(6);
    QString host = rest;
    uint16_t port = 21;
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 0) {
        host = rest.left(colon);
        bool ok = false;
        const uint value = rest.mid(colon + 1).toUInt(&ok);
        // A port that is no number, zero or above 65535 is ignored and 21 stays.
        if (ok && value > 0 && value < 65536)
            port = uint16_t(value);
    }
    // Must come before the assignments below, as it clears the host, port, user and password.
    ResetToDefaults();
    m_host = host;
    m_port = port;
    m_user = TableText(1118);
    m_password = TableText(1119);
}

void CFtpPersistentSession::SetHostSettings(const QString& name, const QString& host,
                                            uint16_t port, const QString& user,
                                            const QString& password, const QString& account)
{
    // Compared before the assignments, so m_changed is set only by a real difference.
    if (name != m_name || host != m_host || port != m_port || user != m_user ||
        password != m_password || account != m_account)
        m_changed = true;
    m_name = name;
    m_host = host;
    m_port = port;
    m_user = user;
    m_password = password;
    m_account = account;
}

void CFtpPersistentSession::SetLocalFolder(const QString& folder)
{
    if (folder != m_localFolder) {
        m_localFolder = folder;
        m_changed = true;
    }
}

bool CFtpPersistentSession::SetRemoteFolder(const QString& folder, const QString* remoteFilter)
{
    const bool folderChanged = folder != m_remoteFolder;
    if (folderChanged) {
        m_remoteFolder = folder;
        m_changed = true;
    }
    // A null filter means leave it alone. A changed filter marks the profile as changed but does
    // not affect the return value, which speaks of the folder only.
    if (remoteFilter != nullptr && *remoteFilter != m_remoteFilter) {
        m_remoteFilter = *remoteFilter;
        m_changed = true;
    }
    return folderChanged;
}

void CFtpPersistentSession::SetFolderOptions(const QString& script, const QString& localFilter,
                                             const QString& remoteFilter)
{
    if (script != m_scriptFile) {
        m_scriptFile = script;
        m_changed = true;
    }
    if (remoteFilter != m_remoteFilter) {
        m_remoteFilter = remoteFilter;
        m_changed = true;
    }
    if (localFilter != m_localFilter) {
        m_localFilter = localFilter;
        m_changed = true;
        // Told after the new filter is stored, so a listener that asks for it gets the new value.
        if (m_services != nullptr)
            m_services->LocalFilterChanged();
    }
}

void CFtpPersistentSession::SetHostType(int32_t hostType)
{
    if (hostType != m_hostType) {
        m_hostType = hostType;
        m_changed = true;
    }
}

void CFtpPersistentSession::SetSyncOptions(uint32_t options)
{
    if (options != m_syncOptions) {
        m_syncOptions = options;
        m_changed = true;
    }
}

void CFtpPersistentSession::SetOptionFlags(uint32_t clearMask, uint32_t setBits)
{
    // Clearing comes first, so a bit in both masks ends up set: flags 0x6, clear 0x2 and set 0xA
    // give 0xE.
    const uint32_t flags = (m_optionFlags & ~clearMask) | setBits;
    if (flags == m_optionFlags)
        return;
    m_optionFlags = flags;
    m_changed = true;
    // The word is built anew from the flags, so changes made through SetOptionWord are lost here.
    m_optionWord = OptionWordFor(flags);
    // The service hears of the start-up option only when clearMask names its bit, so a caller that
    // sets it must name it there too. The second argument is true when the option is now off.
    if ((clearMask & kOptionConnectAtStartup) != 0 && m_services != nullptr)
        m_services->ConnectAtStartupChanged(m_filePath, (flags & kOptionConnectAtStartup) == 0);
}

void CFtpPersistentSession::SetOptionWord(uint32_t clearMask, uint32_t setBits)
{
    // Changes the word alone: neither m_optionFlags nor m_changed follows.
    m_optionWord = (m_optionWord & ~clearMask) | setBits;
}

void CFtpPersistentSession::SetFirewallSettings(uint32_t flags, const QString& host,
                                                const QString& port, uint32_t type,
                                                const QString& user, const QString& password)
{
    const uint32_t mask = kOptionSystemProxy | kOptionPromptFirewallPassword |
                          kOptionSaveFirewallPassword;
    // Only these three bits are taken from flags; other bits in it are ignored and the session's
    // other options stay.
    m_optionFlags = (m_optionFlags & ~mask) | (flags & mask);
    m_optionWord = OptionWordFor(m_optionFlags);
    m_firewallHost = host;
    bool ok = false;
    const uint value = port.toUInt(&ok);
    // An empty text, a text that is no number, or a value such as 70000 gives port 0, not the
    // default 21.
    m_firewallPort = ok && value < 65536 ? uint16_t(value) : 0;
    m_firewallType = type;
    m_firewallUser = user;
    m_firewallPassword = password;
}

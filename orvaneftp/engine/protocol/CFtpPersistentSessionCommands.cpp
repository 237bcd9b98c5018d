// Starting a request and the commands it sends: StartOperation turns a request into its first
// command (or its first local step) and sets the state in which the reply handler takes it on;
// the senders below build the command lines, every one checked for line breaks before it goes
// out.
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include "orvaneftp/engine/protocol/FtpSessionInternals.h"
#include "orvaneftp/engine/protocol/FtpSessionServices.h"
#include "platform/AsyncSocket.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <utility>

using namespace FtpSessionInternals;

// --- Starting requests ---------------------------------------------------------------------------

int32_t CFtpPersistentSession::StartOperation(const CFtpRequest& request, bool interrupted)
{
    switch (request.type) {
    case Type::kConnect:
        m_homeDataSet.clear();
        ForgetListingsAtConnect();
        return ResolveAndConnect(true);
    case Type::kConnectForParked:
        ForgetListingsAtConnect();
        [[fallthrough]];
    case Type::kConnectForParkedBlocking:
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
    case Type::kLiteralBlocking:
        return Send(request.text, State::kLiteral);
    case Type::kStop:
        return StopTransfer(interrupted);
    case Type::kOpenTransfer:
        return OpenTransfer();
    case Type::kRead:
        return StartDataRead();
    case Type::kWrite:
        return StartDataWrite();
    case Type::kCloseTransfer:
        return SendAbort();
    case Type::kCancel:
        return CancelRequest(interrupted);
    case Type::kSiteChmod:
        return Send(QStringLiteral("SITE CHMOD ") + request.text, State::kSiteChmod);
    default:
        return Code::kInternalFailure;
    }
}

void CFtpPersistentSession::ForgetListingsAtConnect()
{
    // What the server held before is no longer known: nothing kept from then is shown as its
    // folders. A worker's own connect (a transfer going on) keeps them: the worker may be using
    // a folder's entry.
    if (!IsConnected() && m_listingCache != nullptr)
        m_listingCache->Clear();
}

SSL_CTX* CFtpPersistentSession::SelectTlsContext()
{
    if (m_profile.tlsMode == 0 || m_profile.tlsMode > kTlsModeImplicit || m_services == nullptr)
        return nullptr;
    return m_services->TlsContext(m_profile.tlsMode);
}

int32_t CFtpPersistentSession::ResolveAndConnect(bool fresh)
{
    if (IsConnected())
        return Code::kAlreadyConnected;
    if (fresh) {
        m_currentFolder.clear();
        SetRuntime(kRuntimeFreshConnect);
    }
    m_tlsContext = nullptr;
    m_dataProtection = false;
    if (m_profile.tlsMode != 0) {
        m_tlsContext = SelectTlsContext();
        if (m_tlsContext == nullptr)
            return Code::kTlsInitFailed;
    }
    m_control.SetImplicitTls(m_profile.tlsMode == kTlsModeImplicit);
    ConnectStartsAgain(true);
    const int32_t opened = m_control.Open(m_profile.retries);
    if (opened == Code::kSuccess)
        return StartConnect();
    if (opened == Code::kBusy)
        return Code::kSuccess; // the name lookup runs; its end comes through OnReply
    return opened;
}

int32_t CFtpPersistentSession::StartConnect()
{
    SetState(State::kConnecting);
    return m_control.Connect();
}

int32_t CFtpPersistentSession::ListFolder()
{
    m_listingFolder = m_current.text;
    // A request that allows it is answered from the folder cache, without a data connection.
    if (m_listingCache != nullptr
        && m_listingCache->ListingStarted(IndexFolder(m_listingFolder), m_current.number != 0)) {
        m_result = Code::kSuccess;
        EndRequest();
        return Code::kSuccess;
    }
    return StartListing();
}

int32_t CFtpPersistentSession::StartListing()
{
    // A path with a blank cannot be passed to LIST (servers split its argument at blanks): the
    // listing is made inside the folder, as the current folder.
    const bool inside = m_listingFolder.contains(u' ')
                        || m_current.text2 == QLatin1String(kListFromInside);
    if (!m_listInFolder && inside && m_listingFolder != m_currentFolder
        && !m_currentFolder.isEmpty() && m_profile.hostType != 1 && m_profile.hostType != 3) {
        m_listFailure = 0;
        m_listCwdRefused = false;
        return Send(QStringLiteral("CWD ") + m_listingFolder, State::kListCwd);
    }
    m_endReplySeen = false;
    m_listingReceived = false;
    m_listingText.clear();
    m_data.SetDataProtected(TlsOn() && m_dataProtection);
    if ((m_optionWord & kOptionPassive) != 0)
        return Send(PassiveCommand(), State::kListPasv);
    const int32_t result = SendPort(State::kListPort);
    if (result == Code::kSuccess)
        m_data.SetMode(3);
    return result;
}

bool CFtpPersistentSession::TransfersAsText(const QString& name) const
{
    if ((m_profile.optionFlags & kOptionTransferAuto) != 0) {
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot >= 0 && m_services != nullptr && m_services->IsTextExtension(name.mid(dot + 1));
    }
    return (m_profile.optionFlags & kOptionTransferAscii) != 0;
}

int32_t CFtpPersistentSession::OpenTransfer()
{
    m_transferType = TransfersAsText(m_current.text) ? kTransferAscii : kTransferBinary;
    m_endReplySeen = false;
    m_data.SetDataProtected(TlsOn() && m_dataProtection);
    if ((m_optionWord & kOptionPassive) != 0)
        return Send(PassiveCommand(), State::kTransferPasv);
    return SendPort(State::kTransferPort);
}

int32_t CFtpPersistentSession::StartDataRead()
{
    if (!HasMainWindow())
        return Code::kInternalFailure;
    if (TransferFailed())
        return m_transferEnd;
    if (!IsConnected() && !m_data.HasSocket()) {
        // The server went with the data connection: the end of a transfer it had finished, else
        // a failure.
        if (m_transferEnd == 0)
            return Code::kConnectionClosed;
        if (m_current.result != nullptr)
            *m_current.result = 0;
        m_result = Code::kSuccess;
        EndRequest();
        return Code::kSuccess;
    }
    SetState(State::kRead);
    m_data.SetReceiveBuffer(static_cast<char*>(m_current.buffer),
                            int(std::min<uint32_t>(m_current.number, INT_MAX)));
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::StartDataWrite()
{
    if (!HasMainWindow())
        return Code::kInternalFailure;
    if (TransferFailed())
        return m_transferEnd;
    if (!IsConnected())
        return Code::kConnectionClosed;
    m_data.SetSendBuffer(static_cast<const char*>(m_current.buffer), int(m_current.number));
    SetState(State::kWrite);
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendAbort()
{
    SetState(State::kCloseTransfer);
    m_haltingRead = false;
    m_data.SetReceiveBuffer(nullptr);
    // The transfer's final reply came before the close: the close ends at once with it (a
    // failure through the handling of its reply class). A control connection lost before that
    // reply leaves the transfer's fate unknown: a failure too.
    const bool ended = m_transferEnd != 0 || !IsConnected();
    const int32_t endResult = m_transferEnd == 0 ? Code::kConnectionClosed
                              : TransferFailed() ? m_transferEnd
                                                 : Code::kSuccess;
    const bool upload = (uint32_t(m_openMode) & Type::kOpenWrite) != 0;
    if (m_data.HasSocket() && !upload && !ended) {
        // A read transfer closed early: the data connection is closed and the request ends with
        // the server's one reply to that (426, or 226 when it had sent everything). An ABOR here
        // would draw a varying number of further replies that the next request would take for
        // its own.
        LogString(kLogStatus, ftptext::HaltingTransfer);
        m_data.Close();
        m_haltingRead = true;
        m_control.AwaitReply();
        return Code::kSuccess;
    }
    if (m_data.HasSocket() && !upload)
        LogString(kLogStatus, ftptext::HaltingTransfer);
    // An upload's end is its closed data connection; the server's reply then ends the request.
    // One given up mid-file is reset: what the server still holds unread is not stored, and its
    // reply comes without waiting for that to arrive.
    if (upload && std::exchange(m_writeCancelled, false))
        m_data.Abort();
    else
        m_data.Close();
    if (!ended) {
        m_control.AwaitReply();
        return Code::kSuccess;
    }
    if (endResult != Code::kSuccess)
        return endResult;
    m_result = Code::kSuccess;
    EndRequest();
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::CancelRequest(bool interrupted)
{
    if (m_state == State::kWrite) {
        // A write given up sends no more of the caller's block: the buffer is the caller's. The
        // worker's close of the upload takes the server's word on it.
        m_data.SetSendBuffer(nullptr, 0);
        m_writeCancelled = true;
    } else if (interrupted && IsTransferSetUp(m_state)) {
        GiveUpTransferSetUp();
    } else if (interrupted && m_state != State::kRead) {
        // Nobody waits for the cancelled command's reply (a read's end is taken by its close).
        GiveUpOwedReplies();
    }
    ClearRuntime(kRuntimeBusy | kRuntimeInFlight);
    SetState(State::kAbort);
    return Code::kSuccess;
}

void CFtpPersistentSession::GiveUpTransferSetUp()
{
    GiveUpOwedReplies();
    if (m_state == State::kRetrStor) {
        if ((uint32_t(m_openMode) & Type::kOpenWrite) != 0)
            DropUploadFolder(true); // the server may have made or emptied the file
        const bool dataThere = m_data.HasSocket() || m_data.ListenHandle() != platform::kInvalidSocket;
        if (dataThere && !m_owedReplies.empty()) {
            m_owedReplies.back().resetsData = true;
            return;
        }
    }
    m_data.Abort();
}

int32_t CFtpPersistentSession::StopTransfer(bool interrupted)
{
    switch (m_state) {
    case State::kQuit:
    case State::kLookup:
    case State::kConnecting:
    case State::kWelcome:
    case State::kUser:
    case State::kPass:
    case State::kAcct:
    case State::kFirewallUser:
    case State::kFirewallPass:
    case State::kSyst:
        OnReply(Code::kConnectionClosed, 1, 0);
        return Code::kSuccess;
    case State::kListPort:
    case State::kList:
        m_data.Close();
        [[fallthrough]];
    case State::kPwd:
    case State::kCwd:
    case State::kCdup:
    case State::kMkd:
    case State::kDeleRmd:
    case State::kRnfr:
    case State::kRnto:
        return Send(QStringLiteral("ABOR"), State::kAbortAfterStop);
    case State::kRead:
        m_data.Close();
        ClearRuntime(kRuntimeBusy);
        return Code::kSuccess;
    case State::kWrite:
        // Not a byte more of the worker's block (the buffer is the worker's); the upload's close
        // resets the data connection, and the server answers at once.
        m_data.SetSendBuffer(nullptr, 0);
        m_writeCancelled = true;
        ClearRuntime(kRuntimeBusy);
        return Code::kSuccess;
    case State::kTransferPasv:
    case State::kTransferPort:
    case State::kTransferType:
    case State::kRest:
    case State::kRetrStor:
        // A transfer on its way starts no more, and one just started ends: the replies still to
        // come are read and dropped, and its data connection goes. A transfer whose open has
        // ended already is the worker's to end (it comes back with its data or its close).
        if (interrupted) {
            GiveUpTransferSetUp();
            SetState(State::kAbort);
        }
        ClearRuntime(kRuntimeBusy);
        return Code::kSuccess;
    case State::kCloseTransfer:
        // The worker that waited for the server's word on its transfer is answered: that word
        // is read and dropped when it comes.
        if (interrupted)
            GiveUpOwedReplies();
        ClearRuntime(kRuntimeBusy);
        return Code::kSuccess;
    default:
        ClearRuntime(kRuntimeBusy);
        return Code::kSuccess;
    }
}

int32_t CFtpPersistentSession::CloseConnection()
{
    SetState(State::kCloseConnection);
    if (IsConnected())
        SendCommand(QStringLiteral("QUIT"));
    m_listingText.clear();
    if (!IsConnected()) {
        m_result = Code::kSuccess;
        EndRequest();
    }
    return Code::kSuccess;
}

// --- Commands ------------------------------------------------------------------------------------

bool CFtpPersistentSession::SendCommand(const QString& line, bool log)
{
    if (!HasMainWindow())
        return false;
    if (!IsSafeArgument(line))
        return false;
    if (log)
        LogLine(kLogCommand, line);
    // The commands before it that are still unanswered were given up: the state machine sends
    // the next command only once the last one is answered.
    GiveUpOwedReplies();
    m_owedReplies.push_back(OwedReply{});
    m_lastCommandTick = Now();
    const QByteArray bytes = line.toUtf8() + "\r\n";
    // A command waits while the server still owes a given-up command its reply: a server may
    // drop that reply when the next command comes in the middle of the given-up transfer. ABOR
    // is the one a server takes at any time.
    const bool interrupts = line == QLatin1String("ABOR");
    if (!m_gatedCommands.isEmpty() || (!interrupts && AwaitsGivenUpReplies())) {
        m_gatedCommands += bytes;
        m_control.AwaitReply();
        return true;
    }
    m_owedReplies.back().sent = true;
    Transmit(bytes);
    return true;
}

bool CFtpPersistentSession::AwaitsGivenUpReplies() const
{
    for (const OwedReply& owed : m_owedReplies) {
        if (owed.sent && !owed.awaited)
            return true;
    }
    return false;
}

void CFtpPersistentSession::Transmit(const QByteArray& bytes)
{
    m_control.SetSendBuffer(bytes.constData(), int(bytes.size()));
    // A command goes out at once when the connection takes it; else (a full send buffer, a
    // failure to report, a running handshake) the socket's next turn sends it.
    if (!OnGuiThread() || !m_control.SendNow())
        PostToMainWindow(kMsgSocketEvent, uintptr_t(m_control.SocketHandle()), platform::FD_WRITE);
}

int32_t CFtpPersistentSession::Send(const QString& line, FtpSessionState state, bool log)
{
    if (!IsSafeArgument(line))
        return Code::kBadArgument;
    SetState(state);
    if (!SendCommand(line, log))
        return Code::kInternalFailure;
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendQuit()
{
    if (!IsConnected())
        return Code::kSuccess;
    if (m_state != State::kCloseConnection)
        SetState(State::kQuit);
    SendCommand(QStringLiteral("QUIT"));
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendUser()
{
    if (m_profile.user.isEmpty()) {
        QString user;
        if (m_services != nullptr && m_services->HasParentChannel()) {
            LogLine(kLogStatus, QStringLiteral("Enter Username:"));
            LogLine(kLogStatus, QStringLiteral("ftp> "));
            user = AskOutsideEvents([this] { return m_services->ReadFromParent(); });
        } else if (!AskForLogin(QStringLiteral("Enter Username:"), QStringLiteral("Username"), false,
                                user)) {
            return Code::kUserNameCancelled;
        }
        m_profile.user = user;
    }
    QString line = TableText(ftptext::UserCommand) + u' ' + m_profile.user;
    QString proxyHost;
    uint16_t proxyPort = 0;
    const bool proxy = (m_profile.optionFlags & kOptionSystemProxy) != 0
                           ? GetSystemFtpProxy(proxyHost, proxyPort)
                           : m_profile.firewallType != 0;
    if (proxy) {
        if (FirewallType2())
            line = TableText(ftptext::UserCommand) + u' ' + m_profile.firewallUser;
        else
            line += u'@' + m_profile.host;
    }
    return Send(line, State::kUser);
}

bool CFtpPersistentSession::AskForLogin(const QString& caption, const QString& prompt, bool secret,
                                        QString& answer)
{
    if (m_services == nullptr)
        return false;
    if (!m_services->CanAskUser()) {
        LogLine(kLogError, TableText(ftptext::NobodyToAnswer).arg(caption));
        return false;
    }
    return AskOutsideEvents([&] { return m_services->PromptText(caption, prompt, secret, answer); });
}

int32_t CFtpPersistentSession::SendFirewallUser()
{
    return Send(TableText(ftptext::UserCommand) + u' ' + m_profile.user + u'@' + m_profile.host,
                State::kFirewallUser);
}

int32_t CFtpPersistentSession::SendPassword(const QString& password, FtpSessionState nextState,
                                            bool prompt)
{
    QString used = password;
    if (prompt) {
        if (m_services != nullptr && m_services->HasParentChannel()) {
            LogLine(kLogStatus, QStringLiteral("ftp> "));
            used = AskOutsideEvents([this] { return m_services->ReadFromParent(); });
        } else if (!AskForLogin(QStringLiteral("Enter Password:"), QStringLiteral("Password"), true,
                                used)) {
            return Code::kPasswordCancelled;
        }
    }
    if (!IsSafeArgument(used))
        return Code::kBadArgument;
    SetState(nextState);
    LogLine(kLogCommand, QStringLiteral("PASS ") + QString(used.size(), u'*'));
    if (!SendCommand(QStringLiteral("PASS ") + used, false))
        return Code::kInternalFailure;
    return Code::kSuccess;
}

int32_t CFtpPersistentSession::SendPort(FtpSessionState state)
{
    m_data.SetOwner(this, true);
    ForgetKeptTransferData(); // the listener replaces the data connection
    if (state == State::kTransferPort)
        m_data.SetMode(2);
    sockaddr_storage local = m_control.LocalAddress();
    const int32_t listened = m_data.Listen(local);
    if (listened != Code::kSuccess)
        return listened;
    const uint16_t port = CFtpSocket::AddressPort(local);
    // PORT has room for IPv4 only; over IPv6 the extended form names the family.
    if (local.ss_family == AF_INET6)
        return Send(QStringLiteral("EPRT |2|%1|%2|").arg(CFtpSocket::AddressText(local)).arg(port),
                    state);
    const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in&>(local).sin_addr.s_addr);
    const QString line = QString::asprintf("PORT %u,%u,%u,%u,%u,%u", (address >> 24) & 0xFF,
                                           (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                                           address & 0xFF, unsigned(port / 256),
                                           unsigned(port % 256));
    return Send(line, state);
}

QString CFtpPersistentSession::PassiveCommand() const
{
    return m_control.LocalAddress().ss_family == AF_INET6 ? QStringLiteral("EPSV")
                                                          : QStringLiteral("PASV");
}

int32_t CFtpPersistentSession::SendType(FtpSessionState state)
{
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
    if (m_listingFolder != m_currentFolder && !m_listingFolder.isEmpty() && !m_listInFolder)
        line += u' ' + m_listingFolder;
    if (!m_profile.remoteFilter.isEmpty() && m_profile.remoteFilter != QLatin1String("*.*"))
        line += u' ' + m_profile.remoteFilter;
    return Send(line, State::kList);
}

int32_t CFtpPersistentSession::SendRetrOrStor()
{
    m_openMode = int32_t(m_current.number);
    m_transferName = m_current.text;
    m_writeCancelled = false;
    m_restartPointLeft = false; // the command takes the server's restart point
    m_endReplySeen = false;
    m_transferEnd = 0;
    const bool read = m_openMode < 0;
    const bool append = (uint32_t(m_openMode) & Type::kOpenAppend) != 0;
    const int32_t sent = Send((read     ? QStringLiteral("RETR ")
                               : append ? QStringLiteral("APPE ")
                                        : QStringLiteral("STOR "))
                                  + m_current.text,
                              State::kRetrStor);
    if (sent == Code::kSuccess)
        ++m_transferCommandsSent;
    return sent;
}

int32_t CFtpPersistentSession::SendCwd(const QString& folder)
{
    m_targetFolder = folder;
    if (m_profile.hostType == 1)
        return Send(QStringLiteral("CWD '") + folder + u'\'', State::kCwd);
    return Send(QStringLiteral("CWD ") + folder, State::kCwd);
}

int32_t CFtpPersistentSession::SendLiteral()
{
    const QString& text = m_current.text;
    if (text.startsWith(QLatin1String("cwd "), Qt::CaseInsensitive)) {
        QString target = text.mid(4);
        while (target.startsWith(u' '))
            target.remove(0, 1);
        if (m_profile.hostType == 1 && target.size() > 2 && target.startsWith(u'\'') &&
            target.endsWith(u'\''))
            target = target.mid(1, target.size() - 2);
        m_targetFolder = target;
        m_current.type = Type::kCwd;
        return Send(text, State::kCwd);
    }
    return Send(text, State::kLiteral);
}

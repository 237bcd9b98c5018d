// The reply state machine: every reply, completed connect, read or write and every local code
// arrives in OnReply, which takes the next step by the reply's class and the session's state;
// and the reading of the reply texts (PWD, PASV, SYST) that those steps need.
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include "orvaneftp/engine/protocol/FtpSessionInternals.h"
#include "orvaneftp/engine/protocol/FtpSessionServices.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "platform/SocketError.h"

#include <QStringList>

#include <utility>

using namespace FtpSessionInternals;

namespace {

bool IsConnectRequest(int32_t type)
{
    return type == Type::kConnect || type == Type::kConnectForParked ||
           type == Type::kConnectForParkedBlocking;
}

} // namespace

// --- Reply state machine -------------------------------------------------------------------------

QByteArray CFtpPersistentSession::ReplyText() const
{
    // The reply's first line, ended by the zero byte that stands for its line end.
    int count = 0;
    const char* received = m_control.GetReceived(count);
    if (received == nullptr || count <= 0)
        return QByteArray();
    QByteArray text(received, qstrnlen(received, size_t(count)));
    const qsizetype end = text.indexOf('\n');
    if (end >= 0)
        text.truncate(end > 0 && text[end - 1] == '\r' ? end - 1 : end);
    return text;
}

void CFtpPersistentSession::OnReply(int code, int closeFlag, int error)
{
    m_lastCommandTick = Now();
    m_receivedBytes = 0;
    switch (code / 100) {
    case 1:
        if (m_state == State::kRetrStor && (uint32_t(m_openMode) & Type::kOpenWrite) != 0)
            DropUploadFolder(false);
        if (code != 125 && code != 150)
            return;
        if ((m_state == State::kList || m_state == State::kRetrStor) && TlsOn() &&
            m_dataProtection) {
            if (m_data.StartDataTls(m_tlsContext) != 0) {
                OnLocalCode(Code::kTlsFailure, 1, 0);
                return;
            }
        }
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

void CFtpPersistentSession::DropUploadFolder(bool givenUp)
{
    if (m_services == nullptr)
        return;
    const QString& name = m_transferName;
    qsizetype end = name.indexOf(u'[') >= 0 ? name.lastIndexOf(u']') + 1 : name.lastIndexOf(u'/');
    const QString folder = end > 0 ? name.left(end) : QString();
    m_services->DropFolderDescription(folder);
    // With descriptions on, the transfer code adds the uploaded file to the cached listing and
    // writes the folder's index.txt from it; otherwise, or when the upload was given up, the
    // listing is stale.
    if ((givenUp || (m_profile.optionFlags & kOptionFolderDescriptions) == 0) && m_listingCache != nullptr)
        m_listingCache->DropFolder(ChangedFolderKey(name, folder));
}

void CFtpPersistentSession::HandleStep(int32_t step, int closeFlag)
{
    if (step == Code::kSuccess)
        return;
    // A step that could not start goes through the handling of its class.
    OnReply(step, closeFlag, 0);
}

void CFtpPersistentSession::NoteTransferEnd(int code)
{
    if (m_state == State::kRetrStor || m_state == State::kRead || m_state == State::kWrite
        || m_state == State::kCloseTransfer)
        m_transferEnd = code;
}

void CFtpPersistentSession::GiveUpTransferData()
{
    if (m_state == State::kWrite) {
        // Not a byte more of the worker's block: the buffer is the worker's again. The reset
        // tells a server still reading that the file ends short.
        m_data.SetSendBuffer(nullptr, 0);
        m_data.Abort();
    } else if (m_state == State::kRead) {
        m_data.SetReceiveBuffer(nullptr);
        m_data.Close();
    }
}

bool CFtpPersistentSession::EndHaltedRead()
{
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
        m_endReplySeen = true;
        NoteTransferEnd(code);
        switch (m_state) {
        case State::kCwd:
        case State::kCdup:
        case State::kListCwd:
        case State::kListCwdBack:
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
        // Connected: the greeting is the first reply owed.
        m_owedReplies.clear();
        m_owedReplies.emplace_back().sent = true;
        SetState(State::kWelcome);
        return;
    case State::kAuthTls:
        SetState(State::kControlHandshake);
        // The handshake's end comes back as a 200 in state 5, or as a local code.
        m_control.StartControlTls(m_tlsContext);
        return;
    case State::kControlHandshake:
        HandleStep(SendUser(), closeFlag);
        return;
    case State::kWelcome:
        m_welcomeText = QString::fromUtf8(ReplyText());
        if (TlsOn() && !m_control.ImplicitTls())
            HandleStep(Send(QStringLiteral("AUTH TLS"), State::kAuthTls), closeFlag);
        else
            HandleStep(SendUser(), closeFlag);
        return;
    case State::kUser:
        OnUserReply(code);
        return;
    case State::kPass:
        if (FirewallType2()) {
            HandleStep(SendFirewallUser(), closeFlag);
            return;
        }
        AfterUserPassword(closeFlag);
        return;
    case State::kFirewallUser:
        if (FirewallType2()) {
            HandleStep(SendPassword(m_password, State::kFirewallPass,
                                    (m_profile.optionFlags & kOptionPromptPassword) != 0),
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
        SetRuntime(kRuntimeRestartPossible);
        m_result = Code::kSuccess;
        EndRequest();
        return;
    case State::kCwd:
        OnCwdReply();
        return;
    case State::kCdup:
        HandleStep(Send(QStringLiteral("PWD"), State::kPwdAfterCdup), closeFlag);
        return;
    case State::kMkd:
    case State::kDeleRmd:
    case State::kRnto:
    case State::kSiteChmod:
    case State::kLiteral:
        DropChangedListings();
        EndRequest();
        return;
    case State::kRetrStor:
    case State::kWrite:
    case State::kCloseTransfer:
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
        if (HasRuntime(kRuntimeBinaryType))
            HandleStep(SendType(State::kListType), closeFlag);
        else
            HandleStep(SendList(), closeFlag);
        return;
    case State::kListType:
        HandleStep(SendList(), closeFlag);
        return;
    case State::kListDone:
        if (m_listingReceived)
            FinishListing();
        return;
    case State::kListCwd:
        m_listInFolder = true;
        HandleStep(StartListing(), closeFlag);
        return;
    case State::kListCwdBack:
        if (m_listFailure != 0) {
            m_result = std::exchange(m_listFailure, 0);
            EndRequest();
            return;
        }
        m_result = Code::kSuccess;
        if (EndListing())
            EndRequest();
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
    case State::kTransferType: {
        // An append goes on from the end of the server's file: it needs no restart point. A
        // restart point a given-up transfer left on the server is set back to 0 first, or the
        // server would write or read this file from there.
        const bool restart = m_current.offset != 0 && (m_current.number & Type::kOpenAppend) == 0;
        if (restart || m_restartPointLeft) {
            const int32_t sent = Send(QStringLiteral("REST %1").arg(restart ? m_current.offset : 0), State::kRest);
            if (sent == Code::kSuccess && !m_owedReplies.empty()) {
                m_owedReplies.back().restart = restart;
                // The point left is gone only once the server has taken REST 0: one that refuses
                // it keeps its point, and the next transfer must not go without setting it back.
                m_owedReplies.back().restartZero = !restart;
            }
            if (restart && sent == Code::kSuccess)
                m_restartPointLeft = true;
            HandleStep(sent, closeFlag);
        } else {
            HandleStep(SendRetrOrStor(), closeFlag);
        }
        return;
    }
    case State::kRest:
        HandleStep(SendRetrOrStor(), closeFlag);
        return;
    case State::kRead:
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
        if (TlsOn())
            HandleStep(Send(QStringLiteral("PROT P"), State::kProt), closeFlag);
        else
            LoggedInAction();
        return;
    case State::kProt:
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
    return m_profile.firewallType == 2 && (m_profile.optionFlags & kOptionSystemProxy) == 0;
}

void CFtpPersistentSession::AfterUserPassword(int closeFlag)
{
    if (!m_profile.account.isEmpty()) {
        // The account is a secret like the password: the log shows one '*' per character.
        if (!IsSafeArgument(m_profile.account)) {
            HandleStep(Code::kBadArgument, closeFlag);
            return;
        }
        LogLine(kLogCommand, QStringLiteral("ACCT ") + QString(m_profile.account.size(), u'*'));
        HandleStep(Send(QStringLiteral("ACCT ") + m_profile.account, State::kAcct, false), closeFlag);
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
    const bool firewall2 = FirewallType2();
    const QString& password = firewall2 ? m_firewallPassword : m_password;
    const bool promptOption =
        (m_profile.optionFlags & (firewall2 ? kOptionPromptFirewallPassword : kOptionPromptPassword)) != 0;
    if (!password.isEmpty()) {
        HandleStep(SendPassword(password, State::kPass, promptOption), 1);
        return;
    }
    if (code == 331 || promptOption) {
        HandleStep(SendPassword(password, State::kPass, true), 1);
        return;
    }
    // No password: the server logged the user in on USER alone.
    SetState(State::kPass);
    OnPositiveReply(code, 1);
}

void CFtpPersistentSession::LoggedInAction()
{
    SetState(State::kLoggedIn);
    if (HasRuntime(kRuntimeImplicitConnect)) {
        CFtpRequest cwd(Type::kCwd);
        cwd.text = m_currentFolder;
        if (cwd.text.isEmpty()) {
            // No folder to return to: the parked request starts at once.
            ClearRuntime(kRuntimeImplicitConnect);
            if (HasRuntime(kRuntimeParked)) {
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
        HandleStep(SendCwd(cwd.text), 1);
        return;
    }
    if (m_profile.hostType == -1) {
        SetRuntime(kRuntimeLoggedIn);
        HandleStep(Send(QStringLiteral("SYST"), State::kSyst), 1);
    } else {
        SetRuntime(kRuntimeLoggedIn);
        HandleStep(Send(QStringLiteral("REST 0"), State::kRestZero), 1);
    }
}

void CFtpPersistentSession::OnCwdReply()
{
    if (m_profile.hostType == 1) {
        ParsePwdReply();
    } else {
        m_currentFolder = m_targetFolder;
    }
    const QByteArray text = ReplyText();
    if (m_profile.hostType == 0 && text.contains("NAMEFMT set to 1."))
        m_profile.hostType = 10;
    else if (m_profile.hostType == 10 && text.contains("NAMEFMT set to 0."))
        m_profile.hostType = 0;
    if ((m_profile.optionFlags & kOptionLastRemoteFolder) != 0)
        SetRemoteFolder(m_currentFolder);
    if (HasRuntime(kRuntimeImplicitConnect)) {
        ClearRuntime(kRuntimeImplicitConnect);
        if (m_services != nullptr)
            m_services->UpdateViews(kHintRemote, m_slot);
        if (HasRuntime(kRuntimeParked)) {
            ClearRuntime(kRuntimeParked);
            DispatchRequest(m_parked);
            return;
        }
    }
    EndRequest();
}

QString CFtpPersistentSession::ResolvedPath(const QString& path, const QString& folder)
{
    const QString absolute = path.startsWith(u'/') ? path : folder + u'/' + path;
    QStringList parts;
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    return u'/' + parts.join(u'/');
}

bool CFtpPersistentSession::ResolvesAsPath(const QString& name) const
{
    return m_profile.hostType != 1 && m_profile.hostType != 3 && !name.contains(u'[')
           && (name.startsWith(u'/') || !m_currentFolder.isEmpty());
}

QString CFtpPersistentSession::ChangedFolderKey(const QString& name, const QString& folder) const
{
    // A path is resolved as the server resolves it ("../up/f.bin" stores into the parent's up/).
    if (!ResolvesAsPath(name))
        return IndexFolder(folder);
    const QString resolved = ResolvedPath(name, m_currentFolder);
    return IndexFolder(resolved.left(resolved.lastIndexOf(u'/') + 1));
}

void CFtpPersistentSession::DropChangedListings()
{
    if (m_listingCache == nullptr || m_current.type == Type::kLiteralBlocking)
        return; // a transfer's own commands (file times) change no listing it keeps
    if (m_current.type == Type::kLiteral) {
        // A command of the user's own may have changed anything.
        m_listingCache->Clear();
        return;
    }
    // The folder the name lies in, and the name itself as a folder with all below it: a folder
    // removed or renamed, or one made where a listing of that name was kept before.
    QStringList names{m_current.text};
    if (m_current.type == Type::kRename || m_current.type == Type::kRenameBlocking)
        names << m_current.text2;
    else if (m_current.type == Type::kSiteChmod)
        names = QStringList{m_current.text.section(u' ', 1)}; // "MODE NAME"
    for (const QString& name : std::as_const(names)) {
        // A name that is no path: any listing may hold it.
        if (!ResolvesAsPath(name)) {
            m_listingCache->Clear();
            return;
        }
        // The name as the server takes it: "mkdir ../new" changes the parent's listing.
        m_listingCache->DropFolder(ChangedFolderKey(name, QString()));
        m_listingCache->DropFolderAndBelow(IndexFolder(ResolvedPath(name, m_currentFolder)));
    }
}

void CFtpPersistentSession::OnTransientReply(int code)
{
    if (m_state == State::kNoop || m_state == State::kAbort)
        return; // nothing waits for these replies
    if (EndHaltedRead())
        return;
    // A reply after its request ended (a transfer's end after the 150 ended the open) leaves the
    // ended request's result as it was for the one who reads it.
    if (HasRuntime(kRuntimeInFlight))
        m_result = code;
    NoteTransferEnd(code);
    if (m_state == State::kRestZero) {
        m_result = Code::kSuccess;
        EndRequest();
        return;
    }
    m_listCwdRefused = m_state == State::kListCwd;
    if (LeaveListedFolder(code))
        return;
    ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
    // Every transient refusal ends the request with its code: nothing else would, since no
    // further reply comes for the command. A refusal during the login leaves no usable
    // connection behind.
    if (IsConnectRequest(m_current.type)) {
        CloseControl();
    }
    if (m_state == State::kListPort || m_state == State::kList || m_state == State::kListDone ||
        m_state == State::kTransferPort || m_state == State::kRetrStor || m_state == State::kRest)
        m_data.Close();
    GiveUpTransferData();
    EndRequest();
}

void CFtpPersistentSession::OnPermanentReply(int code, int closeFlag)
{
    if ((m_state == State::kNoop || m_state == State::kAbort) && code != 530)
        return; // nothing waits for these replies
    if (EndHaltedRead())
        return;
    if (HasRuntime(kRuntimeInFlight))
        m_result = code;
    NoteTransferEnd(code);
    if (m_state == State::kRestZero) {
        m_result = Code::kSuccess;
        EndRequest();
        return;
    }
    m_listCwdRefused = m_state == State::kListCwd;
    if (code != 530 && LeaveListedFolder(code))
        return;
    if (m_state == State::kSyst) {
        m_profile.hostType = m_welcomeText.isEmpty() || m_services == nullptr
                         ? -1
                         : m_services->FindHostTypeInText(m_welcomeText);
        m_result = Code::kSuccess;
        EndRequest();
        return;
    }
    if (m_state == State::kAuthTls) {
        // TLS was asked for: the user name and password never go out in the clear.
        OnLocalCode(Code::kTlsRefused, closeFlag, 0);
        return;
    }
    if (m_state == State::kPbsz || m_state == State::kProt) {
        // Nor does data go out unprotected when TLS was asked for.
        OnLocalCode(Code::kDataProtectionRefused, closeFlag, 0);
        return;
    }
    if (IsConnectRequest(m_current.type) || code == 530) {
        CloseControl();
        m_result = Code::kConnectionClosed;
    }
    if (m_state == State::kListPort || m_state == State::kList || m_state == State::kListDone ||
        m_state == State::kTransferPort || m_state == State::kRetrStor || m_state == State::kRest)
        m_data.Close();
    GiveUpTransferData();
    ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
    EndRequest();
}

void CFtpPersistentSession::OnLocalCode(int code, int closeFlag, int error)
{
    QString line = code != Code::kCertificateRefused ? TableText(uint16_t(code))
                   : m_certificateAsked                  ? TableText(ftptext::UserRefusedCertificate)
                                                         : TableText(ftptext::CertificateNotAccepted);
    if (line.isEmpty())
        line = TableText(ftptext::UnspecifiedError);
    else if (const QString words = platform::socketErrorSystemText(error); !words.isEmpty())
        line += QStringLiteral(": ") + words; // "Connection refused.", not its socket number
    else if (error != 0)
        line += QStringLiteral(", rc=%1").arg(error);
    LogLine(kLogError, line);
    if (m_data.Mode() == 3)
        m_data.Close();
    // The data connection of a file transfer broke: the control connection lives on, and the
    // server's word on the transfer is taken when the transfer is closed.
    if (closeFlag == 0)
        GiveUpTransferData();
    m_result = code;
    if (closeFlag != 0) {
        m_data.Close();
        CloseControl();
        if (code != Code::kConnectionClosed)
            LogString(kLogStatus, ftptext::SessionTerminated);
        m_result = Code::kConnectionClosed;
        if (m_services != nullptr)
            m_services->UpdateViews(kHintRemote, m_slot);
        // The document hears of the close on its own: no request may end here to tell it (the
        // server hung up an idle connection, or its process went), or the one that ends is a
        // transfer worker's, whose end reaches the worker alone.
        PostToMainWindow(kMsgConnectionLost, m_slot, reinterpret_cast<intptr_t>(this));
    }
    // A connect that gave up (time-out, refusal, unknown host) leaves the session disconnected,
    // not on its way in.
    if (IsConnecting(m_state) && !m_control.IsConnected() && !m_control.IsLookingUp()
        && !m_control.IsConnecting())
        SetState(State::kQuit);
    ClearRuntime(kRuntimeImplicitConnect | kRuntimeParked);
    EndRequest();
}

void CFtpPersistentSession::CloseControl()
{
    m_control.Close();
    ClearRuntime(kRuntimeLoggedIn);
    m_dataProtection = false;
}

// --- Reply texts ---------------------------------------------------------------------------------

bool CFtpPersistentSession::ParsePwdText(const QByteArray& text, QByteArray& folder,
                                         bool& partitioned)
{
    partitioned = false;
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
    partitioned = text.mid(last + 1).contains("partitioned data set");
    return true;
}

bool CFtpPersistentSession::ParsePasvText(const QByteArray& text, int numbers[6])
{
    if (text.size() < 5)
        return false;
    qsizetype i = 4;
    while (i < text.size() && (text[i] < '0' || text[i] > '9'))
        ++i;
    for (int n = 0; n < 6; ++n) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            if (value > 255)
                return false;
            ++i;
        }
        numbers[n] = value;
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return true;
}

QByteArray CFtpPersistentSession::SystText(const QByteArray& text)
{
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
    if (!ParsePwdText(text, folder, partitioned))
        return Code::kSuccess;
    m_currentFolder = QString::fromUtf8(folder);
    m_targetFolder = m_currentFolder;
    if (m_profile.hostType == 1) {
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
        m_profile.hostType = found;
    } else if (!m_systWarningShown && m_services != nullptr) {
        m_systWarningShown = true;
        QString message = TableText(ftptext::UnknownSystem);
        message.replace(QLatin1String("%1"), system.section(u' ', 0, 0));
        AskOutsideEvents([&] { m_services->ShowWarning(message); });
    }
    return Code::kSuccess;
}

int CFtpPersistentSession::ParseEpsvText(const QByteArray& text)
{
    // "229 Entering Extended Passive Mode (|||port|)": the delimiter is whatever follows the
    // parenthesis, three times, then the port and the delimiter once more.
    const qsizetype open = text.indexOf('(');
    if (open < 0 || open + 5 > text.size())
        return 0;
    const char delimiter = text[open + 1];
    if (delimiter < 33 || delimiter > 126 || (delimiter >= '0' && delimiter <= '9'))
        return 0;
    if (text[open + 2] != delimiter || text[open + 3] != delimiter)
        return 0;
    qsizetype i = open + 4;
    int port = 0;
    const qsizetype digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        port = port * 10 + (text[i] - '0');
        if (port > 65535)
            return 0;
        ++i;
    }
    if (i == digits || i >= text.size() || text[i] != delimiter || i + 1 >= text.size()
        || text[i + 1] != ')')
        return 0;
    return port;
}

int32_t CFtpPersistentSession::ParsePasvReply(FtpSessionState nextState)
{
    const bool extended = m_control.LocalAddress().ss_family == AF_INET6;
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    const int port = extended ? ParseEpsvText(ReplyText()) : 0;
    if (extended ? port == 0 : !ParsePasvText(ReplyText(), numbers))
        return Code::kInternalFailure;
    ForgetKeptTransferData(); // the new data connection replaces it
    if (nextState == State::kListPort)
        m_data.SetMode(3);
    SetState(nextState);
    if (extended)
        return m_data.ConnectDataPort(port);
    return m_data.ConnectData(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
                              numbers[5]);
}

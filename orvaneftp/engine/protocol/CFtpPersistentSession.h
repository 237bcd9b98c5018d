#pragma once

#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"
#include "orvaneftp/engine/protocol/CFtpRequest.h"
#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/CFtpSocketOwner.h"
#include "orvaneftp/engine/protocol/FtpListingCache.h"
#include "orvaneftp/engine/protocol/FtpSessionFile.h"
#include "orvaneftp/engine/protocol/FtpSessionState.h"
#include "platform/MessageWindow.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <type_traits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CFtpSessionFinder;
class CSortedFileList;
class FtpSessionServices;

// One FTP session: the stored profile of a host, its control and data connections, the request
// that runs, and the reply state machine that carries a request from its first command to its end.
//
// Requests come from any thread through SubmitRequest; only one runs at a time (the busy flag is
// claimed atomically, a second submission gets 801; a transfer worker's may wait for the end of
// the main window's own request with AwaitWindowRequestEnd). All socket work runs on the GUI
// thread: a submission from another thread is dispatched there. Every reply, completed connect,
// read or write and every local error arrives in OnReply on the GUI thread.
class CFtpPersistentSession : public CFtpSocketOwner
{
public:
    // Messages to the main window.
    static constexpr uint32_t kMsgRequestEnded = 0x0400;   // WM_USER: wParam slot, lParam session
    static constexpr uint32_t kMsgLogLine = 0x0401;        // wParam kind << 16 | slot: TakeLogLines
    static constexpr uint32_t kMsgSocketEvent = 0x0405;    // wParam socket, lParam event bits
    static constexpr uint32_t kMsgRequestStarted = 0x0407; // wParam 0, lParam slot
    // The server ended the session while no request ran: wParam slot, lParam session.
    static constexpr uint32_t kMsgConnectionLost = 0x0408;

    // Option flags of the profile.
    static constexpr uint32_t kOptionLastLocalFolder = 0x1;
    static constexpr uint32_t kOptionLastRemoteFolder = 0x2;
    static constexpr uint32_t kOptionSystemProxy = 0x4;
    static constexpr uint32_t kOptionConnectAtStartup = 0x8;
    static constexpr uint32_t kOptionAnonymous = 0x10;
    static constexpr uint32_t kOptionAutoRefresh = 0x20;
    static constexpr uint32_t kOptionPromptPassword = 0x40;
    static constexpr uint32_t kOptionPromptFirewallPassword = 0x80;
    static constexpr uint32_t kOptionFolderDescriptions = 0x400000;
    static constexpr uint32_t kOptionSaveFirewallPassword = 0x1000000;
    static constexpr uint32_t kOptionSavePassword = 0x2000000;
    static constexpr uint32_t kOptionShowCertificate = 0x4000000;
    static constexpr uint32_t kOptionPassive = 0x8000000;
    static constexpr uint32_t kOptionTransferAuto = 0x10000000;
    static constexpr uint32_t kOptionTransferAscii = 0x20000000;
    static constexpr uint32_t kOptionTransferBinary = 0x40000000;
    // New sessions use passive data connections, as the clients of this platform do: active ones
    // rarely pass a firewall or address translation.
    static constexpr uint32_t kDefaultOptionFlags = 0x10010127 | kOptionPassive;
    static constexpr uint32_t kDefaultOptionWord = 85;

    // Runtime flags.
    static constexpr uint32_t kRuntimeRestartPossible = 0x2;
    static constexpr uint32_t kRuntimeImplicitConnect = 0x4;
    static constexpr uint32_t kRuntimeParked = 0x8;
    static constexpr uint32_t kRuntimeBinaryType = 0x8000;
    static constexpr uint32_t kRuntimeInFlight = 0x80000;
    static constexpr uint32_t kRuntimeBusy = 0x100000;
    static constexpr uint32_t kRuntimeFreshConnect = 0x200000;
    static constexpr uint32_t kRuntimeLoggedIn = 0x400000;
    // With kRuntimeBusy: the busy flag is held for the main window's own request (one that ends
    // with a message to it, whose handler then clears the flag), not a blocking requester's.
    static constexpr uint32_t kRuntimeWindowRequest = 0x800000;
    static constexpr uint32_t kRuntimePartitioned = 0x80000000u;

    // TLS mode of implicit FTPS (TLS from the first byte, any protocol version); 1-6 are the
    // explicit modes (AUTH TLS).
    static constexpr uint32_t kTlsModeImplicit = 7;

    // Transfer types.
    static constexpr uint32_t kTransferBinary = 0x40000000;
    static constexpr uint32_t kTransferAscii = 0x80000000u;

    explicit CFtpPersistentSession(FtpSessionServices* services = nullptr);
    ~CFtpPersistentSession() override;
    CFtpPersistentSession(const CFtpPersistentSession&) = delete;
    CFtpPersistentSession& operator=(const CFtpPersistentSession&) = delete;

    // The services, and the listing cache they make for the session (none: the listings stay
    // text).
    void SetServices(FtpSessionServices* services);
    // Sets the slot and makes this session the owner of both connections.
    void AttachToDocument(uint32_t slot);

    // --- Requests ---------------------------------------------------------------------------
    // Entry of every request, from any thread. Returns 801 (and leaves the running request
    // alone) when another request runs and force is 0; else 200: the outcome then comes as the
    // request's end (the result field, WM_USER or the completion event).
    int32_t SubmitRequest(const CFtpRequest& request, bool force = false);
    void DispatchRequest(const CFtpRequest& request);
    // The GUI thread's routing of WM_USER+5: starts a send or read on the connection whose socket
    // it names.
    void OnSocketMessage(uintptr_t socket, intptr_t events);
    // An event of the GUI thread's loop that the session handles (a notification of one of its
    // sockets, a request a worker handed over, a posted socket event): the log lines and the
    // request's start that it brings go to the main window together at its end, in a call rather
    // than a message each; a message of its own would cost the loop one more turn. Nested events
    // tell at the end of the outermost. The session also tells what it holds before it asks the
    // user or the parent anything.
    void SocketEventBegins() override;
    void SocketEventEnded() override;
    // Once a second from the document's timer: both connections' time-outs, then the keep-alive.
    void CheckTimeouts(uint32_t now);
    void CheckKeepAlive(uint32_t now);

    CFtpCompletionEvent& CompletionEvent() { return m_completion; }
    // The requester that learnt the end of a request clears the busy flag.
    void ClearBusy() { m_runtimeFlags.fetch_and(~(kRuntimeBusy | kRuntimeWindowRequest)); }
    bool IsBusy() const { return (m_runtimeFlags.load() & kRuntimeBusy) != 0; }
    // Off the GUI thread, for a requester the GUI thread never waits for (a transfer queue's
    // worker): while the main window's own request (a refresh, a listing, a folder change) holds
    // the session, waits for its end and for one turn of the GUI thread's loop after it, so that
    // the request the main window starts as it takes that end (the changed folder's listing)
    // goes first. True when the session is then free to be asked again; false at once on the GUI
    // thread (which alone ends that request) or when a blocking requester holds the session, and
    // false as soon as `stopWanted` says so.
    bool AwaitWindowRequestEnd(const std::function<bool()>& stopWanted) const;
    uint32_t RuntimeFlags() const { return m_runtimeFlags.load(); }
    // A script started on the session ends the fresh connect: its own script runs once.
    void EndFreshConnect() { m_runtimeFlags.fetch_and(~kRuntimeFreshConnect); }
    int32_t Result() const { return m_result; }
    FtpSessionState State() const { return m_state; }
    const CFtpRequest& CurrentRequest() const { return m_current; }
    bool IsConnected() const;

    // --- Profile (options and defaults) ------------------------------------------------------
    void ResetToDefaults();
    void SetQuickConnect(const QString& address);
    void SetHostSettings(const QString& name, const QString& host, uint16_t port,
                         const QString& user, const QString& password, const QString& account);
    void SetLocalFolder(const QString& folder);
    bool SetRemoteFolder(const QString& folder, const QString* remoteFilter = nullptr);
    void SetFolderOptions(const QString& script, const QString& localFilter,
                          const QString& remoteFilter);
    void SetHostType(int32_t hostType);
    void SetSyncOptions(uint32_t options);
    void SetOptionFlags(uint32_t clearMask, uint32_t setBits);
    void SetOptionWord(uint32_t clearMask, uint32_t setBits);
    void SetFirewallSettings(uint32_t flags, const QString& host, const QString& port,
                             uint32_t type, const QString& user, const QString& password);
    // The option word that belongs to option flags.
    static uint32_t OptionWordFor(uint32_t optionFlags);

    // --- Session file (".fps" in the Sessions folder) -----------------------------------------
    // A name without '/' lies in the Sessions folder; one without '.' gets ".fps".
    bool Load(const QString& name);
    bool Save(QString* fileName = nullptr);
    // The next session file of the Sessions folder: its file name and the session name.
    bool FindNextSessionFile(CFtpSessionFinder& finder, QString& name, QString& fileName);
    bool ReadSessionName(const QString& fileName, QString& name);
    bool MakeSessionFileName(QString& fileName);
    bool MakeSessionFilePath();
    static QByteArray ScramblePassword(const QString& password);
    static QString UnscramblePassword(const QByteArray& stored);
    void SetStoredPasswords(const QByteArray& password, const QByteArray& firewallPassword);

    // --- Reply state machine -----------------------------------------------------------------
    void OnReply(int code, int closeFlag, int error) override;

    // Reply texts, read by the state machine; static so that they can be checked alone.
    // PWD: the folder between the quotes; false when the text holds no double quote.
    static bool ParsePwdText(const QByteArray& text, QByteArray& folder, bool& partitioned);
    // PASV: the six numbers; false for a short text or fewer than six numbers of 0-255.
    static bool ParsePasvText(const QByteArray& text, int numbers[6]);
    // EPSV: the port of "(|||port|)", or 0 for a text without one.
    static int ParseEpsvText(const QByteArray& text);
    // SYST: the text after the code, its '-' and the blanks; empty for a text of 4 or fewer.
    static QByteArray SystText(const QByteArray& text);
    // An absolute "/"-separated path as a server resolves it: empty and "." components dropped,
    // ".." taking the one before it away (none above the root); no trailing "/" but for the
    // root. A relative path is put below the folder first: /pub/./a//b/../c gives /pub/a/c.
    static QString ResolvedPath(const QString& path, const QString& folder);
    // Whether a command argument can be sent (no CR, LF or NUL in it).
    static bool IsSafeArgument(const QString& argument);

    // --- CFtpSocketOwner --------------------------------------------------------------------
    // Every command sent is owed one final reply; a reply goes to the command that was sent
    // first and is not yet answered. One whose command nobody waits for any more (stopped,
    // cancelled, or left behind by the command sent after it) is dropped here.
    bool TakesReply(int code) override;
    void ConnectStartsAgain(bool lookup) override;
    void OnListingData(const char* buffer, int count) override;
    void LogLine(FtpLogKind kind, const QString& text) override;
    // The log lines written since the last call (kind, text), oldest first: a kMsgLogLine
    // message tells the main window to take them. One message stands for every line written
    // until the lines are taken; lines stay with the session until then, so a message that never
    // arrives loses or leaks nothing.
    std::vector<std::pair<int, QString>> TakeLogLines();
    int SessionState() const override { return int(m_state); }
    void AddReceivedBytes(uint64_t count) override { m_receivedBytes += count; }
    void ClearReceivedBytes() override { m_receivedBytes = 0; }
    void SetAnnouncedSize(uint64_t size) override { m_announcedSize = size; }
    SSL_CTX* SessionTlsContext() const override;
    int ShowServerCertificate(SSL* tls) override;
    void TraceSocketData(char direction, int socket, const char* data, int length) override;
    bool HasMainWindow() const override;
    ConnectSettings GetConnectSettings() const override;
    bool GetSystemFtpProxy(QString& host, uint16_t& port) override;

    void LogString(FtpLogKind kind, uint16_t stringId);

    // The listing text of the last listing transfer (the listing parser builds the entries).
    const QByteArray& ListingText() const { return m_listingText; }
    // The listing of the last listing request, read from its text when it ended or taken from
    // the folder cache (when the session has a listing cache), with a reference for the caller;
    // null when there is none.
    CSortedFileList* NewListing() const;

    // --- Folder cache and descriptions (index.txt) ----------------------------------------------
    // Null when the services gave the session none.
    FtpListingCache* ListingCache() const { return m_listingCache.get(); }
    // The listing cache reads a folder's descriptions with requests of its own while the listing
    // request that asked for them formally runs on: HoldRequest lets them in and gives the
    // listing request, EndHeldRequest ends it afterwards (successfully).
    CFtpRequest HoldRequest();
    void EndHeldRequest(const CFtpRequest& request);
    // The key of a remote folder in the cache, to which "index.txt" can be appended: the current
    // folder for an empty text, with a '/' at its end outside the MVS and VMS forms.
    QString IndexFolder(const QString& folder) const;
    // Whether a file of this name goes as text (TYPE A): by the profile's transfer mode, or by
    // its extension in automatic mode.
    bool TransfersAsText(const QString& name) const;
    // The most of a server's index.txt that is read; a larger one is refused.
    static constexpr qsizetype kIndexFileLimit = 1 << 20;
    bool ListingComplete() const { return m_listingReceived && m_endReplySeen; }
    // How many transfer commands (RETR, STOR, APPE) the session has sent: a requester that sees
    // the count move during its open knows the server was asked to transfer, whatever ended the
    // open afterwards.
    uint64_t TransferCommandsSent() const { return m_transferCommandsSent.load(); }

    // --- The stored profile ---------------------------------------------------------------------
    // Every field of the session file, read and written here; the Set...Settings routines above
    // change it and mark it changed, a field written here directly does not. The profile never
    // holds the stored bytes of the passwords (they are made when the file is written): the
    // passwords are the plain texts beside it, kept in memory only.
    FtpSessionFile& Profile() { return m_profile; }
    const FtpSessionFile& Profile() const { return m_profile; }
    const QString& Password() const { return m_password; }
    void SetPassword(const QString& password) { m_password = password; }
    const QString& FirewallPassword() const { return m_firewallPassword; }
    // Connect and data time-outs, retries, keep-alive and the TLS mode; marks the profile changed
    // when any differs.
    void SetConnectionSettings(uint32_t connectTimeout, int32_t retries, uint32_t dataTimeout,
                               uint32_t keepAliveInterval, uint32_t tlsMode);
    const QString& WelcomeText() const { return m_welcomeText; }
    uint32_t Slot() const { return m_slot; }
    uint64_t ListingLimit() const { return m_listingLimit; }
    const QString& FilePath() const { return m_filePath; }
    void SetFilePath(const QString& path) { m_filePath = path; }
    uint32_t OptionWord() const { return m_optionWord; }
    // A listing request whose text2 is this is made from inside its folder (CWD, LIST, CWD back).
    static constexpr const char* kListFromInside = "from inside";
    // The last listing made from inside its folder failed because the server would not change
    // into it (it is no folder).
    bool ListingFolderRefused() const { return m_listCwdRefused; }
    // The document's state words kept with the session.
    uint32_t DocumentState(int index) const { return m_documentState[index]; }
    void SetDocumentState(int index, uint32_t value) { m_documentState[index] = value; }
    // Changed since it was loaded or saved.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // Session paths.
    QString m_homeDataSet;
    QString m_targetFolder;
    QString m_currentFolder;
    QString m_listingFolder;
    uint64_t m_receivedBytes = 0;
    uint64_t m_announcedSize = 0;
    uint32_t m_transferType = kTransferBinary;
    int32_t m_openMode = 0;
    // The remote name of the running or last RETR, STOR or APPE.
    QString m_transferName;
    uint32_t m_lastCommandTick = 0;
    bool m_dataProtection = false;
    // The user was asked about the server's certificate at the last handshake.
    bool m_certificateAsked = false;

    CFtpSocket m_control;
    CFtpSocket m_data;

private:
    // The stored profile (version 1 until a file is read or written) and the plain passwords.
    FtpSessionFile m_profile{.version = 1};
    QString m_password;
    QString m_firewallPassword;
    QString m_welcomeText;
    uint32_t m_slot = 0;
    // Not stored: the largest listing a listing request takes (bytes).
    uint64_t m_listingLimit = CFtpSocketOwner::kDefaultListingLimit;
    QString m_filePath;
    uint32_t m_optionWord = kDefaultOptionWord;
    uint32_t m_documentState[3] = {0, 0, 0};
    bool m_changed = false;
    std::mutex m_logMutex;
    std::vector<std::pair<int, QString>> m_logLines;
    // A kMsgLogLine message is on its way for the lines not yet taken.
    bool m_logNoticePosted = false;
    // GUI thread: the depth of the events the session is handling, and what waits for their end.
    int m_eventDepth = 0;
    bool m_startHeld = false;
    bool m_logHeld = false;


    // The busy flag claimed for the request, with whose it is (kRuntimeWindowRequest); false when
    // another request holds it and the claim is not forced.
    bool ClaimBusy(const CFtpRequest& request, bool force);
    // Whose the busy flag is while the request holds it: kRuntimeWindowRequest for the main
    // window's own request, 0 for a blocking requester's.
    static uint32_t BusyHolder(const CFtpRequest& request)
    {
        return request.IsBlocking() ? 0u : kRuntimeWindowRequest;
    }
    void SetRuntime(uint32_t bits) { m_runtimeFlags.fetch_or(bits); }
    void ClearRuntime(uint32_t bits) { m_runtimeFlags.fetch_and(~bits); }
    bool HasRuntime(uint32_t bits) const { return (m_runtimeFlags.load() & bits) != 0; }
    bool TlsOn() const { return m_profile.tlsMode != 0; }
    // The services' main window while it exists, else 0.
    platform::WindowHandle LiveMainWindow() const;
    bool PostToMainWindow(uint32_t msg, uintptr_t wParam, intptr_t lParam) const;
    // The main window's handling of the message, at once (GUI thread); false without a window.
    bool SendToMainWindow(uint32_t msg, uintptr_t wParam, intptr_t lParam) const;
    // Whether a notice for the main window waits for the end of the running event.
    bool HoldsNotices() const;
    // Tells the main window the request's start and the log lines that wait (GUI thread).
    void TellHeldNotices();
    // Asks the user or the parent: what the session holds is told first, and what comes while it
    // waits for the answer is told as it comes.
    template <typename Ask>
    auto AskOutsideEvents(Ask ask)
    {
        const int depth = StepOutOfEvents();
        if constexpr (std::is_void_v<decltype(ask())>) {
            ask();
            StepBackIntoEvents(depth);
        } else {
            auto answer = ask();
            StepBackIntoEvents(depth);
            return answer;
        }
    }
    int StepOutOfEvents();
    void StepBackIntoEvents(int depth);
    void HandleSocketMessage(uintptr_t socket, intptr_t events);
    uint32_t Now() const;

    // `interrupted`: a requester's blocking request was still waiting when this one (a stop or
    // a cancel) came.
    int32_t StartOperation(const CFtpRequest& request, bool interrupted);
    int32_t CancelRequest(bool interrupted);
    int32_t ResolveAndConnect(bool fresh);
    int32_t StartConnect();
    SSL_CTX* SelectTlsContext();
    int32_t ListFolder();
    int32_t StartListing();
    // A listing arrived whole: it goes into the folder cache; with option 0x400000 the folder's
    // descriptions are read first (false: the reader ends the request).
    bool EndListing();
    // The listing's data and end reply are in: back to the current folder when the listing
    // changed into its folder, else the listing ends.
    void FinishListing();
    // A refusal of a listing made inside its folder: back to the current folder first, the
    // refusal ending the request after that. False when the listing was not made so.
    bool LeaveListedFolder(int code);
    int32_t OpenTransfer();
    // A transfer given up before its data flowed (Stop, a worker's Cancel): nothing waits for
    // the replies still owed; its data connection goes, except that one of a transfer command
    // not yet answered stays until the server's first reply to it: the server then ends the
    // transfer on its reset, where a connection gone before the command would leave the server
    // waiting for another one and the command unanswered.
    void GiveUpTransferSetUp();
    // The end of a stop that asked the server nothing: the main window hears it before anyone
    // the stop woke (a transfer worker) can ask the session for the next step.
    void EndStopAtOnce();
    int32_t StartDataRead();
    int32_t StartDataWrite();
    int32_t SendAbort();
    int32_t StopTransfer(bool interrupted);
    int32_t CloseConnection();
    void CompleteRequest();
    void EndRequest();

    bool SendCommand(const QString& line, bool log = true);
    int32_t Send(const QString& line, FtpSessionState state, bool log = true);
    int32_t SendQuit();
    int32_t SendUser();
    int32_t SendPassword(const QString& password, FtpSessionState nextState, bool prompt);
    // A user name or password the session lacks, asked of the user (a parent is asked before
    // this); false when none came. A program no one sees (hidden, or without windows) asks
    // nothing: its log says what could not be answered.
    bool AskForLogin(const QString& caption, const QString& prompt, bool secret, QString& answer);
    int32_t SendFirewallUser();
    int32_t SendPort(FtpSessionState state);
    // PASV on an IPv4 control connection, EPSV on an IPv6 one.
    QString PassiveCommand() const;
    int32_t SendType(FtpSessionState state);
    int32_t SendList();
    int32_t SendRetrOrStor();
    int32_t SendCwd(const QString& folder);
    int32_t SendLiteral();

    void OnPositiveReply(int code, int closeFlag);
    void OnTransientReply(int code);
    void OnPermanentReply(int code, int closeFlag);
    void OnLocalCode(int code, int closeFlag, int error);
    void HandleStep(int32_t step, int closeFlag);
    void LoggedInAction();
    // The reply that ends a read transfer closed before its end.
    bool EndHaltedRead();
    void OnCwdReply();
    // An upload's STOR went out: the folder's cached description, and its listing unless the
    // transfer code adds the file to it (descriptions on, an upload not given up), no longer
    // hold.
    void DropUploadFolder(bool givenUp);
    // A folder made, a name deleted or renamed: the cached listings it changed are forgotten.
    void DropChangedListings();
    // Whether a name is a path the server resolves below m_currentFolder: not one of the MVS data
    // sets, VM or VMS forms, nor a relative name while that folder is not known.
    bool ResolvesAsPath(const QString& name) const;
    // The cache key of the folder a changed name lies in: a path resolved as the server resolves
    // it ("..", "." and "//" in it), else the folder part given.
    QString ChangedFolderKey(const QString& name, const QString& folder) const;
    // A connect the document asked for (not a transfer worker's): every cached listing goes.
    void ForgetListingsAtConnect();
    void OnUserReply(int code);
    bool FirewallType2() const;
    void AfterUserPassword(int closeFlag);
    void AfterAccount(int closeFlag);
    int32_t ParsePwdReply();
    int32_t OnSystReply();
    int32_t ParsePasvReply(FtpSessionState nextState);
    void CloseControl();
    QByteArray ReplyText() const;

    FtpSessionServices* m_services = nullptr;
    std::atomic<uint32_t> m_runtimeFlags{0};
    // The commands sent (and the greeting) whose final reply has not come, oldest first (GUI
    // thread). A command sent marks those before it as no longer awaited: the state machine
    // sends the next command only once the previous one is answered, unless that one was given
    // up.
    struct OwedReply
    {
        bool awaited = true;
        // The command of a given-up transfer whose data connection is kept for the server's
        // answer: its first reply resets that connection.
        bool resetsData = false;
        // A REST with a restart point: refused, it leaves none on the server.
        bool restart = false;
        // A REST 0 that sets a point left back: taken (350), it leaves none on the server.
        bool restartZero = false;
        // Gone to the server (not waiting behind given-up replies).
        bool sent = false;
    };
    std::deque<OwedReply> m_owedReplies;
    // Commands (each with its line end) that wait until the server has answered the given-up
    // ones; they were logged as they were asked for.
    QByteArray m_gatedCommands;
    bool AwaitsGivenUpReplies() const;
    // Hands command lines to the control connection.
    void Transmit(const QByteArray& bytes);
    // Nobody waits for the replies owed so far.
    void GiveUpOwedReplies();
    // A new data connection starts: one kept for a given-up transfer has gone already.
    void ForgetKeptTransferData();
    // A REST with a restart point went out and no RETR, STOR or APPE since, nor a REST 0 the
    // server took: the server may hold that point for the next transfer command.
    bool m_restartPointLeft = false;
    std::atomic<uint64_t> m_transferCommandsSent{0};
    CFtpRequest m_current;
    CFtpRequest m_parked;
    int32_t m_result = 200;
    // The one way to change the state; every change goes to the log as "[OLD] -> [NEW]" (kind 0,
    // the trace's kind).
    void SetState(FtpSessionState state);
    FtpSessionState m_state = FtpSessionState::kIdle;
    CFtpCompletionEvent m_completion;
    bool m_endReplySeen = false;
    bool m_listingReceived = false;
    // The server's current folder is the listing's folder (kListCwd succeeded), and the refusal
    // that ends that listing once the folder is left.
    bool m_listInFolder = false;
    int m_listFailure = 0;
    bool m_listCwdRefused = false;
    bool m_systWarningShown = false;
    bool m_haltingRead = false;
    // A write of the running upload was given up (the user's Cancel): its close resets the data
    // connection, so the server drops what it has not stored and answers at once.
    bool m_writeCancelled = false;
    // The final reply of the running file transfer once it came (0 before): a server may end a
    // transfer (226, or 426, 451, 552...) before the client asks for its end.
    int32_t m_transferEnd = 0;
    bool TransferFailed() const { return m_transferEnd != 0 && (m_transferEnd < 200 || m_transferEnd > 299); }
    // Keeps a reply that ends the running file transfer.
    void NoteTransferEnd(int code);
    // The running read or write of a file transfer failed (the server ended the transfer, or its
    // data connection broke): the data connection goes, and the caller's buffer with it.
    void GiveUpTransferData();
    QByteArray m_listingText;
    SSL_CTX* m_tlsContext = nullptr;
    std::unique_ptr<FtpListingCache> m_listingCache;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

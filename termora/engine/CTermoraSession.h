#pragma once
#ifdef TERMORA_ENGINE_FAMILY
#error "a terminal family reaches the session only through SessionServices"
#endif
// CTermoraSession: one open host session of the emulator, one per session tab.
//
// The session is its own socket (CMSocket). It connects to the host of its profile, directly or
// through a proxy, negotiates Telnet and TN3270E, and hands what the host sends to the terminal
// family that is installed: whole records (ended by IAC EOR) to the 3270 and 5250 families,
// character streams to the character families (NVT, ANSI, VT100, VT220). A 3270 or 5250 session
// starts as NVT and switches to record mode once the host agrees BINARY and END-OF-RECORD.
//
// The installed family fills the session's TerminalPersonality, a table of routines of the session
// that callers test before calling, from the family's one constant table. Each family is a class in
// its own folder (vt/ for the character families) that owns its state and reaches the session only
// through SessionServices, which the session implements; the table's routines forward to it. The
// session's own code lives in these source files:
//   CTermoraSession.cpp            construction, sizes, personalities, settings, status, keys
//   CTermoraSessionConnection.cpp  host list, connect, proxies, socket events, reconnect, the tick
//   CTermoraSessionTelnet.cpp      the session's side of the Telnet layer (telnet/), output buffer
//   CTermoraSessionTrace.cpp       trace records and response-time statistics
//   CTermoraSessionTls.cpp         TLS context and STARTTLS hand-over
//   CTermoraSessionVt.cpp          the character families' table and forwarders to vt/VtFamily
//   CTermoraSessionRecord.cpp      the 3270 and 5250 families' tables; forwarders to tn3270/Tn3270Family
//   CTermoraSessionLineMode.cpp    line mode: host text written row by row, rows to the log
//
// The session reaches the main frame and the view only through SessionFrame and SessionView, and
// its document through the socket owner (a platform::CommandTarget that gets ID_SOCKET_EVENT and
// calls HandleSocketEvent). GUI thread only.

#include "common/CMSocket.h"
#include "termora/engine/ConnectionState.h"
#include "termora/engine/ScreenCell.h"
#include "termora/engine/SessionServices.h"
#include "termora/engine/TerminalPersonality.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/telnet/TelnetProtocol.h"
#include "termora/engine/tn3270/Tn3270Family.h"
#include "termora/engine/vt/VtFamily.h"
#include "termora/model/ProxyType.h"
#include "termora/model/TerminalFamilies.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CSocketTrace;
class CTermoraCodePage;
class CTermoraColorScheme;
class CTermoraKeyboardMap;
class CTermoraPersistentData;
class CTermoraSessionProfile;
class CTermoraTerminalTypes;
class SessionFrame;
class SessionView;

namespace platform {
class CommandTarget;
}

class CTermoraSession : public CMSocket, public SessionServices, private TelnetEvents
{
public:
    // The session's routines as the deferred call holds them.
    using SessionRoutine = void (CTermoraSession::*)();

    // The frame passes the session number (1-99); everything else comes from the profile, the
    // settings store and the frame. The profile's OpenSessionCount is raised for the session's
    // life.
    CTermoraSession(std::uint16_t number, std::shared_ptr<CTermoraSessionProfile> profile,
                    CTermoraPersistentData& store, SessionFrame* frame);
    ~CTermoraSession() override;

    QString GetName() const { return m_name; }
    std::uint16_t GetSessionNumber() const { return m_sessionNumber; }
    const QString& GetTitle() const { return m_title; }
    CTermoraSessionProfile& Profile() const { return *m_profile; }

    // ---- Sizes, personalities and settings (CTermoraSession.cpp) ----

    // Default, alternate and current sizes from the profile.
    void InitScreenSize();
    // Clears the Telnet state before a connection and loads the terminal type and LU lists.
    void ResetNegotiation();
    // 16-18 the 3270 installer, 32 and 34 the 5250 installer, 257-260 the character families;
    // other codes install nothing. Virtual so that tests can watch a family being installed.
    virtual void InstallPersonality(TerminalFamily family);
    // Runs the Remove entry when it is set.
    void RemovePersonality();
    // Re-reads the profile into the running session (on attach and on every settings change).
    void ApplySettings();
    // The frame's WM_APPLY_SETTINGS for this session.
    void OnSettingsChanged();
    // Writes a character into byte 0 of a cell; one above 255 takes two cells (high byte first).
    void PutChar(int position, unsigned character) override;

    // The status text (or, for an empty one, the session's default message) goes to the frame's
    // message line while the session is shown, and always to the trace as a ';' record.
    void ShowStatusMessage(const QString& text) override;
    const QString& StatusMessage() const { return m_statusText; }

    // A typed character and a key function, as the keyboard delivers them after the key map
    // look-up: passed to the personality's Character and KeyFunction entries. A key pressed while
    // a reconnect counts down reconnects at once.
    void TypeCharacter(char16_t character);
    void ExecuteKeyFunction(int functionId);

    // The shown session (set by the frame).
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const override { return m_shown; }
    char16_t FromHost(std::uint16_t hostCode) const override;
    std::uint8_t TextToHost(std::uint8_t textByte) const override;

    // ---- Connection (CTermoraSessionConnection.cpp) ----

    // Stores the document (the socket owner, which receives ID_SOCKET_EVENT) and the view, applies
    // the settings, installs the current family and connects.
    bool AttachAndConnect(platform::CommandTarget* document, SessionView* view);
    bool Connect();
    // Takes the next entry of the host list as current entry, host and port; false when empty.
    bool SelectNextHost();
    // Connects to the next entry of the host list; false (nothing done) when none is left.
    bool ConnectNextHost();
    void HandleSocketEvent(int code, int value);
    void OnConnected();
    void OnHostClosed();
    void OnConnectionError(int error);
    void ReadSocketData();
    void RunProxyLogin();
    void StartReconnect();
    void ReconnectCountdown();
    void Reconnect();
    // Refused (false) while a deferred call is pending; a count of 1 runs at the next tick.
    bool ScheduleCall(std::uint32_t seconds, SessionRoutine routine);
    // The frame's one-second timer (id 101) for every open session.
    void OnTimerTick(unsigned timerId);
    static constexpr unsigned kTickTimerId = 101;

    // Runs a command line the host asks for, without a shell and without blocking the GUI
    // thread (unless the wait flag is set); 0 or a system error code. With the wait flag messages
    // are pumped until the program ends, and the session may be deleted meanwhile: a caller takes
    // LifeToken() before and touches the session afterwards only while the token has not expired.
    // The routine itself reads nothing of the session after the wait.
    int RunLocalCommand(const QString& commandLine, bool wait);
    // Expires when the session is deleted.
    std::weak_ptr<const void> LifeToken() const { return m_life; }

    ConnectionState GetConnectionState() const { return m_connectionState; }
    bool IsMarkedForClosing() const { return m_connectionState == ConnectionState::Closing; }
    // Set by the first connection of the session and never cleared.
    bool HasConnected() const { return m_hasConnected; }
    // A proxy is in use and has made the connection to the host.
    bool ProxyStepDone() const;
    // Connected for SSH: the server's version line is awaited or the SSH layer takes over.
    bool SshMode() const;
    bool WaitingForSshBanner() const
    {
        return m_connectionState == ConnectionState::SshBannerWait;
    }
    // A reconnect counts down; a key pressed now reconnects at once.
    bool IsReconnectCountingDown() const
    {
        return m_connectionState == ConnectionState::ReconnectCountdown;
    }
    const QString& CurrentEntry() const { return m_currentEntry; }
    const QString& CurrentHost() const { return m_currentHost; }
    int CurrentPort() const { return m_currentPort; }
    const QString& RemainingHosts() const { return m_hostList; }
    int IpVersion() const { return m_ipVersion; }
    const QString& PeerAddress() const { return m_peerAddress; }
    // The seconds left while a reconnect counts down, else 0.
    std::uint16_t ReconnectCount() const
    {
        return IsReconnectCountingDown() ? m_reconnectSeconds : 0;
    }
    std::int32_t ConnectCountdown() const { return m_connectCountdown; }
    // How long the session waits for an SSH server's version line (lines may come before it)
    // before it takes the host for a Telnet host.
    static constexpr std::int64_t kSshBannerWaitSeconds = 30;
    // The most the server may send before its version line; more, and the wait ends as at the
    // time-out.
    static constexpr qsizetype kMaxSshPreamble = 65536;

    // ---- Telnet (CTermoraSessionTelnet.cpp) ----

    // Parses one received chunk (from the socket, TLS or SSH).
    void ProcessReceivedData(const std::uint8_t* bytes, int count);
    // Sends now (bytes dropped unless connected); the count sent or 0.
    int SendRaw(const std::uint8_t* bytes, int count);
    // A text in the session's ANSI code page through SendRaw.
    int SendText(const QString& text);

    void AppendOutput(const std::uint8_t* bytes, int count) override;
    void AppendOutputEscaped(const std::uint8_t* bytes, int count) override;
    void PutOutputByte(std::uint8_t byte);
    void ReserveOutput(int count);
    void FlushOutput();
    void GrowRecordBuffer(int count) { m_telnet.GrowRecordBuffer(count); }

    // Record mode starts once the host sends BINARY and END-OF-RECORD; it ends with NVT.
    void CheckRecordMode();
    void RevertToNvt();

    TerminalFamily RequestedFamily() const { return m_requestedFamily; }
    TerminalFamily CurrentFamily() const { return m_currentFamily; }
    // The Telnet layer: option states, TN3270E, the type and LU lists, the record buffer.
    const TelnetProtocol& Telnet() const { return m_telnet; }
    State3270E Get3270EState() const override { return m_telnet.Get3270EState(); }
    std::uint32_t Functions3270E() const override { return m_telnet.Functions3270E(); }
    const QString& DeviceName() const { return m_telnet.DeviceName(); }
    const QString& TerminalType() const { return m_telnet.TerminalType(); }
    const QString& RemainingTerminalTypes() const { return m_telnet.RemainingTerminalTypes(); }
    const QString& RemainingLuNames() const { return m_telnet.RemainingLuNames(); }
    // The bytes still unparsed in the chunk being parsed (the families read it).
    int BytesLeftInChunk() const { return m_telnet.BytesLeftInChunk(); }
    int OutputLength() const { return static_cast<int>(m_output.size()); }
    std::uint64_t BytesSent() const { return m_bytesSent; }
    std::uint64_t BytesReceived() const { return m_bytesReceived; }

    // ---- Line mode (CTermoraSessionLineMode.cpp) ----

    // Writes text into the screen as a line terminal does (TN3270E NVT-DATA and SSCP-LU-DATA, the
    // echo of typing in line mode): characters from the cursor on, CR, LF/VT/FF, BS, TAB, BEL, and
    // NAK (erase the rest of the row, then a new line); other controls are ignored. The screen
    // wraps to its first row instead of scrolling, and every finished row is logged. The bytes
    // are converted into host codes when the cells hold them, unless `hostCodes` says they are
    // host codes already. The count.
    int WriteLineModeText(const std::uint8_t* bytes, int count, bool hostCodes) override;
    // The row's text up to its last cell that is neither null nor blank, then CR LF; CR LF alone
    // for a blank row or one outside the screen.
    QString GetRowText(int row) const;
    // Appends the row's text to the log file while logging is on; a failed write ends logging.
    void LogRow(int row);

    // ---- Trace and response time (CTermoraSessionTrace.cpp) ----

    void TraceData(const std::uint8_t* bytes, int count, char kind);
    // A record of the kind that says data went by without showing it ("[hidden]"): for secrets.
    void TraceHidden(char kind);
    // Formats (at most 511 characters) and writes a record of the kind.
    void TraceText(char kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // "RCVD: IAC ..." (direction '<') or "SENT: IAC ..." as a ';' record.
    void TraceTelnet(char direction, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void TraceCharacter(char16_t character);
    void TraceKeyFunction(int functionId, TerminalFamily family);
    void StopLogging();
    void RecordResponseTime();
    // 0 the average, 1 the maximum, as "MM:SS.t"; other values an empty text.
    QString FormatResponseTime(int which) const;
    std::uint32_t GetResponseTimeCount(int first, int end) const;
    void ResetResponseTimes();
    // Whether the frame's trace is open and not paused.
    bool IsTracing() const;

    // ---- TLS (CTermoraSessionTls.cpp) ----

    // Builds the TLS context the profile asks for; false (with a message) when it cannot.
    bool PrepareTls();
    // The TLS handshake on the connected socket; on failure the connection is closed and the
    // session marked for closing.
    void StartTls();

    // ---- Public state the families and the shell read ----

    int Columns() const override { return m_columns; }
    int Rows() const override { return m_rows; }
    int CellCount() const { return m_cellCount; }
    int DefaultRows() const override { return m_defaultRows; }
    int DefaultColumns() const override { return m_defaultColumns; }
    int AlternateRows() const override { return m_alternateRows; }
    int AlternateColumns() const override { return m_alternateColumns; }
    // The 3270 family: its state (keyboard lock, sizes, BIND image) and field look-ups.
    const Tn3270Family& Tn3270() const { return m_tn3270; }
    int CursorAddress() const override { return m_cursorAddress; }
    const std::vector<ScreenCell>& Cells() const { return m_cells; }
    bool IsPersonalityInstalled() const { return m_personalityInstalled; }
    const TerminalPersonality& Personality() const { return m_personality; }

protected:
    // Seconds since 1970 (keep-alive and re-key times); tests replace the clock.
    std::int64_t CurrentTime() const override;
    // Where SendRaw hands bytes on a plain or TLS connection (SendData); tests capture here.
    virtual void TransmitBytes(const char* bytes, int count);

    // Clears the frame trace's character table when it is this session's host code page table.
    void ForgetTraceCharacterTable();

    // ---- Telnet internals: what the Telnet layer asks of the session (TelnetEvents) ----
    TelnetSettings CurrentTelnetSettings() const override;
    void QueueTelnetOutput(const std::uint8_t* bytes, int count) override;
    void FlushTelnetOutput() override;
    bool InRecordMode() const override;
    int DeliverStream(const std::uint8_t* bytes, int count) override;
    void DeliverRecord(const std::uint8_t* bytes, int count) override;
    void TraceTelnetLine(char kind, const QString& text) override;
    void TerminalTypeAsked() override;
    void RecordModeAgreed() override;
    void RecordModeWithdrawn() override;
    bool ContinueInNvt() override;
    bool StartTlsHandshake() override;
    void TlsNotOffered() override;
    bool TelnetReadingStopped() const override;

    // ---- Connection internals ----
    // The one way to change the connection state; every change goes to the trace as
    // "[OLD] -> [NEW]". Closing is final: no change leaves it.
    void SetConnectionState(ConnectionState state);
    void MarkForClosing() { SetConnectionState(ConnectionState::Closing); }
    // The command proxy's login waits for the proxy's first data.
    bool CommandProxyLoginPending() const
    {
        return m_connectionState == ConnectionState::CommandProxyLogin;
    }
    // The deferred call after the command proxy's login: TLS on the connection the login was for.
    void StartTlsAfterProxyLogin();
    // Drops the deferred call when it is the routine given.
    void CancelDeferredCall(SessionRoutine routine);
    // Looks for the SSH server's version line in the received bytes, which stay buffered: posts
    // the switch to SSH when it has come, or ends the wait when too much came without it.
    void ReadSshBanner();
    // No version line came: the host is a Telnet host after all, and what it sent is Telnet data.
    void EndSshBannerWait();
    // Takes the socket's received bytes and parses them.
    void ParseReceivedBytes();
    void OnTimerTickDuties();
    // After a Connect that failed (and told the user why): the automatic reconnect when the
    // profile asks for it and it can be scheduled, else the session is marked for closing.
    void AfterFailedConnect();
    // The reconnect after the profile's delay when the profile asks for automatic reconnection;
    // false (nothing done) when it does not.
    bool StartAutomaticReconnect();
    // A proxy host is set and its type names a proxy.
    bool UsesProxy() const;
    // HTTP CONNECT: sends the request (the proxy command text, expanded, when there is one);
    // collects the proxy's reply header from the received bytes and judges it.
    void SendHttpProxyRequest();
    void ReadHttpProxyReply();
    // A connection the proxy would not make: status, box, then reconnect or closing.
    void RefuseProxyConnection(const QString& text);
    // $HOST, $PORT, <CR> and <LF> of a proxy text replaced.
    QString ExpandProxyText(const QString& text) const;
    // The cells hold host (EBCDIC) codes: a record family is the current one.
    bool CellsHoldHostCodes() const;
    // Writes the text to the log file in the log's encoding, afresh at the first write unless the
    // log appends (a UTF-8 or UTF-16 file begins with its byte-order mark); false when it fails.
    bool AppendLogText(const QString& text);
    // Writes a text onto the screen through the character families' data path.
    void WriteHostText(const QString& text);
    // The longest HTTP proxy reply header taken.
    static constexpr int kMaxProxyReply = 16384;

    // ---- Personality installers (one source file per family) ----
    // Each family's table: copied into m_personality when the family is installed.
    static const TerminalPersonality kCharacterPersonality;
    static const TerminalPersonality kRecordPersonality3270;
    static const TerminalPersonality kRecordPersonality5250;
    // The character families' routines forward to m_vt (vt/VtFamily).
    void InstallCharacterFamily();
    int RemoveCharacterFamily();
    int HostDataCharacter(int length, const std::uint8_t* bytes);
    int CharacterCharacter(char16_t character);
    // The 3270 families' routines forward to m_tn3270 (tn3270/Tn3270Family).
    void Install3270();
    int Remove3270();
    int Process3270Record(int length, const std::uint8_t* bytes);
    int IsFieldAttribute3270(int position);
    int GetText3270(ScreenTextArea& area);
    // `attributes` (when given) carries the current attribute in its first byte, in and out; an
    // empty one starts from the attribute governing the position.
    int GetTextAt3270(int position, int count, QString& text, QByteArray* attributes, int flags);
    int GetDbcsCellKind3270(int position);
    QString GetStatusText3270(int position);
    int HllapiFunction3270(int function, HllRequestArea* request);
    void InstallRecordFamily5250();
    int RemoveRecordFamily();
    // The session's own SetCursor: wraps the address into the screen, stores it, moves the caret.
    int SetCursorGeneric(int address, int flag);

    // ---- What the families ask of the session (SessionServices, CTermoraSession.cpp) ----
    int SendToHost(const std::uint8_t* bytes, int count) override;
    std::span<ScreenCell> ScreenCells() override;
    void ClearScreen(const ScreenCell& blank) override;
    void MarkScreenChanged() override;
    void MoveCursor(int address) override;
    void HideCaret() override;
    void InvalidateView() override;
    void Bell() override;
    void TraceLine(char kind, const QString& text) override;
    std::uint32_t TerminalOptions() const override;
    int AnsiCodePage() const override;
    // Only the record families use these (CTermoraSessionRecord.cpp).
    void SetScreenSize(int rows, int columns, int capacity) override;
    void SetSendUnit(int bytes) override;
    void Set3270EState(State3270E state) override;
    const QueryReplySet3270* QueryReplies() const override;
    std::pair<int, int> HostCodePageIds() const override;
    bool DoubleByteMode() const override;
    std::pair<int, int> DbcsCodePageIds() const override;

    // ==== Screen presentation: the paint, fonts, caret, status line, scroll-back, history ====
    // (CTermoraSessionPaint.cpp, CTermoraSessionStatus.cpp, CTermoraSessionScroll.cpp)
    void SaveScreenHistory() override;
    void ClearScreenHistory() override;
    void Alert(unsigned kind) override;
    bool InsertMode() const override { return m_insertMode; }
    void SetInsertMode(bool on) override;
    void ScreenChanged(int previousCursor, bool updateNow) override;
    void SuspendCursorUpdates(bool suspended) override { m_cursorUpdatesSuspended = suspended; }
    QRect SelectionRect() const override { return m_selection; }
    std::uint32_t DisplayOptions() const override;
    std::uint32_t EditOptions() const override;
    // -- end of screen presentation --

    // ==== 3270 painting, tooltips, selection erase (forwarders in CTermoraSessionRecord.cpp) ====
    // -- end of 3270 painting --

    // ==== 3270 keyboard, host answers and paste (forwarders in CTermoraSessionRecord.cpp) ====
    // -- end of 3270 keyboard --

    // ==== Key input, type-ahead and macro playback (CTermoraSessionKeyboard.cpp) ====
    void KeyboardUnlocked() override;
    // -- end of key input --

public:
    // The text of a screen row of the character families: one character per cell, the cells'
    // bytes read in the session's ANSI code page, controls as blanks. Empty for a row outside the
    // screen.
    QString ScreenRowText(int row) const;

protected:

    // Identity.
    std::uint16_t m_sessionNumber = 0;
    QString m_name;
    QString m_title;
    QString m_defaultStatus;
    QString m_statusText;

    // References.
    CTermoraPersistentData& m_store;
    SessionFrame* m_frame = nullptr;
    platform::CommandTarget* m_document = nullptr;
    SessionView* m_view = nullptr;
    std::shared_ptr<CTermoraSessionProfile> m_profile;
    std::shared_ptr<CTermoraKeyboardMap> m_keyboardMap;
    std::unique_ptr<CTermoraColorScheme> m_colorScheme;
    bool m_shown = false;

    // Connection.
    QString m_hostList;
    QString m_currentEntry;
    QString m_currentHost;
    int m_currentPort = 23;
    ConnectionState m_connectionState = ConnectionState::Idle;
    bool m_hasConnected = false;
    std::int32_t m_connectCountdown = 0;
    int m_ipVersion = 4;
    QString m_peerAddress;
    QString m_proxyHost;
    QString m_proxyCommand;
    QString m_proxyUser;
    QString m_proxyPassword;
    int m_proxyPort = 0;
    ProxyType m_proxyType = ProxyType::None;
    // Bytes of the HTTP CONNECT reply read so far, while the proxy's reply is awaited.
    QByteArray m_proxyReply;
    // While the command proxy's login is typed, what is sent goes to the trace as hidden (the
    // text can hold a password); whether anything was sent meanwhile.
    bool m_hideSentData = false;
    bool m_hiddenDataSent = false;
    // The seconds left while a reconnect counts down.
    std::uint16_t m_reconnectSeconds = 0;
    std::int16_t m_reconnectDelay = 0;
    // Shared with the tokens of LifeToken(): they expire with the session.
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);

    // Telnet.
    TelnetProtocol m_telnet {*this};
    // The session was marked for closing before the chunk being parsed came: it reads the chunk
    // whole (a close during the chunk stops the parse).
    bool m_closingBeforeChunk = false;

    // Families.
    TerminalFamily m_requestedFamily = kFamilyNvt;
    TerminalFamily m_currentFamily = kFamilyNvt;

    // Personality and the deferred call.
    TerminalPersonality m_personality;
    SessionRoutine m_deferredCall = nullptr;
    std::uint32_t m_deferredSeconds = 0;
    bool m_personalityInstalled = false;

    // Screen.
    std::vector<ScreenCell> m_cells;
    int m_columns = 80;
    int m_rows = 24;
    int m_cellCount = 0;
    int m_defaultRows = 24;
    int m_defaultColumns = 80;
    int m_alternateRows = 24;
    int m_alternateColumns = 80;
    int m_cursorAddress = 0;
    bool m_screenChanged = false;
    bool m_blinkingContent = false;
    bool m_blinkPhase = false;
    bool m_blinkRepaintPending = false;
    bool m_cursorBlink = true;
    bool m_statusLineShown = false;
    bool m_statusRefreshPending = false;
    QString m_clockText;

    // Buffers and counters.
    QByteArray m_output;
    int m_sendUnit = 8192;
    std::uint64_t m_bytesSent = 0;
    std::uint64_t m_bytesReceived = 0;

    // Code pages.
    std::unique_ptr<CTermoraCodePage> m_hostCodePage;
    QString m_hostCodePageFile;
    int m_ansiCodePage = 1252;
    int m_systemAnsiCodePage = 1252;

    // Keyboard.
    std::vector<std::uint64_t> m_typeAhead;

    // Timers and deadlines.
    std::int32_t m_keepAliveInterval = 0; // milliseconds
    std::int64_t m_nextKeepAlive = 0;
    std::int32_t m_rekeyMinutes = 0;
    std::int64_t m_nextRekey = 0;
    std::int32_t m_printerReceiveTimeout = 0;
    std::int32_t m_printerCountdown = 0;
    // When the SSH banner wait ends without a version line (seconds since 1970).
    std::int64_t m_sshBannerDeadline = 0;

    // Files.
    QString m_logFile;
    bool m_loggingEnabled = false;
    bool m_logAppend = false;
    int m_logFormat = 0;
    QString m_printerFile;
    int m_printerFileFormat = 0;
    QString m_clipboardFile;
    int m_clipboardFileFormat = 0;

    // TLS and SSH.
    SSL_CTX* m_sessionTlsContext = nullptr;
    QString m_tlsProtocol;
    // Where the line being read starts in the socket's buffer while the SSH banner is awaited.
    qsizetype m_sshBannerLineStart = 0;

    // Statistics.
    std::uint32_t m_creationTick = 0;
    std::uint32_t m_aidTime = 0;
    std::uint32_t m_lastResponseTime = 0;
    std::array<std::uint32_t, 11> m_responseBuckets {};
    std::uint32_t m_responseTotal = 0;
    std::uint32_t m_responseMaximum = 0;

    // ==== Screen presentation's members ====
    bool m_insertMode = false;
    bool m_cursorUpdatesSuspended = false;
    QRect m_selection;
    // -- end of screen presentation's members --
    // ==== Key input's members ====
    // -- end of key input's members --

    // The character families.
    VtFamily m_vt {*this};
    // The 3270 display families.
    Tn3270Family m_tn3270 {*this};
};

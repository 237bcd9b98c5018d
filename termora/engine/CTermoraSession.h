#pragma once
#ifdef TERMORA_ENGINE_FAMILY
#error "a terminal family reaches the session only through SessionServices"
#endif
#ifdef TERMORA_ENGINE_COLLABORATOR
#error "a collaborator reaches the session only through SessionAutomation and SessionObserver"
#endif
// CTermoraSession: one open host session of the emulator, one per session tab, and its own socket
// (CMSocket). It connects to its profile's host, directly or through a proxy, negotiates Telnet and
// TN3270E and hands what the host sends to the installed family: records (ended by IAC EOR) to the
// 3270 and 5250 families, character streams to NVT, ANSI, VT100 and VT220 (a record session starts
// as NVT). The family's routines are its TerminalPersonality table (personality/); families reach
// the session only through SessionServices, automation clients only through SessionAutomation and
// SessionObserver. The frame, view and document are reached through SessionFrame, SessionView and
// the socket owner (ID_SOCKET_EVENT, HandleSocketEvent). Its parts and the map of its source files
// are in README.md. GUI thread only.

#include "common/CMSocket.h"
#include "termora/engine/ports/ConnectionState.h"
#include "termora/engine/connection/ConnectionTimers.h"
#include "termora/engine/connection/TlsState.h"
#include "termora/engine/files/SessionFiles.h"
#include "termora/engine/keys/KeyInput.h"
#include "platform/NamedEvent.h"
#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/selection/SessionSelection.h"
#include "termora/engine/selection/SessionSelectionPort.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/ports/TerminalPersonality.h"
#include "termora/engine/connection/TlsClientContext.h"
#include "termora/engine/screen/ScreenColours.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/telnet/TelnetProtocol.h"
#include "termora/engine/tn3270/Tn3270Family.h"
#include "termora/engine/tn5250/Tn5250Family.h"
#include "termora/engine/vt/VtFamily.h"
#include "termora/model/TerminalFamilies.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CSocketTrace;
class CTermoraCodePage;
class CTermoraColorScheme;
class CTermoraKeyboardMap;
class CTermoraMacro;
class CTermoraPersistentData;
class CTermoraSessionProfile;
class DdeItems;
class HllapiServer;
class MacroPlayer;
class MacroRecorder;
class ResponseTimeStats;
class ScreenFileWriter;
class ScreenPrinter;
class ScreenUndo;
struct SessionCollaborators;
class PrinterSession;
class CTermoraTerminalTypes;
class QPagedPaintDevice;
class QPaintDevice;
class SessionFrame;
class SessionSshClient;
class TypeAheadRing;
class SshTransport;
class ProxySettings;
class ScreenPresentation;
class SessionKeyInputPort;
class SessionPresentationPort;
class ScreenFonts;
class ScreenPainter;
class ScreenRenderer;
class HttpProxyReply;
class SessionView;

namespace platform {
class DdeServer;
class CommandTarget;
}

class CTermoraSession : public CMSocket,
                        public SessionServices,
                        public SessionAutomation,
                        private TelnetEvents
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
    // The title WinHLLAPI's Change PS Window Name sets (the frame shows it once the session is
    // active).
    void SetTitleText(const QString& title) { m_title = title; }
    CTermoraSessionProfile& Profile() const { return *m_profile; }

    // ---- The automation port (SessionAutomation, CTermoraSessionAutomation.cpp) ----
    QString SessionName() const override { return m_name; }
    QChar HllShortName() const override;
    QString HllLongName() const override;
    int ConfiguredRows() const override;
    int ConfiguredColumns() const override;
    QString ScreenText(screentext::Flags flags) const override;
    bool ScreenTextAt(int address, int count, QString& text, screentext::Flags flags) override;
    bool HasFields() const override { return m_personality.IsFieldAttribute != nullptr; }
    bool IsFieldAttribute(int address) const override;
    bool AnswersFieldFunctions() const override { return m_personality.HllapiFunction != nullptr; }
    int FieldFunction(int function, HllRequestArea& request) override;
    bool CanSetCursor() const override { return m_personality.SetCursor != nullptr; }
    bool SetCursor(int address) override;
    KeyboardStatus Keyboard() const override;
    bool ResetKeyboard() override;
    QString StatusLineText() const override;
    QString StatusMessageText() const override { return m_statusText; }
    void KeyAlert() override;
    ConnectionState Connection() const override { return m_connectionState; }
    int Current3270EState() const override { return int(m_telnet.Get3270EState()); }
    int HostCodePage() const override { return HostCodePageIds().second; }
    TransferState Transfer() const override;
    transfer::StartResult StartTransfer(const TransferRequest& request) override;
    void CancelTransfer() override;
    void DeliverKey(const TypeAheadEntry& key) override;
    void AddObserver(SessionObserver* observer) override;
    void RemoveObserver(SessionObserver* observer) override;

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
    // The two halves of ShowStatusMessage, for a caller that paces the frame's message line: the
    // text becomes the session's and is traced; later the session's text goes to the line.
    void NoteStatusMessage(const QString& text);
    void DisplayStatusMessage();

    // The shown session (set by the frame).
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const override { return m_shown; }
    // A host code through the host code page, a text byte to host code (CTermoraSessionRecord.cpp).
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
    // A file transfer ends with its connection (no host is left to finish it); the status line
    // keeps what it says of the connection.
    void EndTransferWithConnection();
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

    // Expires when the session is deleted.
    std::weak_ptr<const void> LifeToken() const override { return m_life; }

    ConnectionState GetConnectionState() const { return m_connectionState; }
    bool IsMarkedForClosing() const { return m_connectionState == ConnectionState::Closing; }
    // Set by the first connection of the session and never cleared.
    bool HasConnected() const { return m_hasConnected; }
    // The start-up script run once a connection is made: the one given when the session was
    // opened (the command line's), else the profile's ScriptFile.
    void SetStartupScript(const QString& file) { m_startupScript = file; }
    QString StartupScript() const;
    // A proxy is in use and has made the connection to the host.
    bool ProxyStepDone() const;
    // Connected for SSH: the server's version line is awaited or the SSH layer takes over.
    bool SshMode() const;
    bool WaitingForSshBanner() const;
    // A reconnect counts down; a key pressed now reconnects at once.
    bool IsReconnectCountingDown() const;
    const QString& CurrentEntry() const { return m_currentEntry; }
    const QString& CurrentHost() const { return m_currentHost; }
    int CurrentPort() const { return m_currentPort; }
    const QString& RemainingHosts() const { return m_hostList; }
    int IpVersion() const { return m_ipVersion; }
    const QString& PeerAddress() const { return m_peerAddress; }
    // The seconds left while a reconnect counts down, else 0.
    std::uint16_t ReconnectCount() const;
    std::int32_t ConnectCountdown() const { return m_connectCountdown; }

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
    // The bytes onto `out` as host data: each 0xFF doubled where the connection speaks Telnet.
    void AppendHostData(QByteArray& out, const std::uint8_t* bytes, int count) const;
    void ReserveOutput(int count);
    void FlushOutput() override;

    // Record mode starts once the host sends BINARY and END-OF-RECORD; it ends with NVT.
    void CheckRecordMode();
    void RevertToNvt();
    // Whether the connection speaks Telnet: always but on an SSH channel of a character family
    // whose profile does not ask for Telnet over SSH.
    bool TelnetOnConnection() const override;
    bool SendsBinary() const override;

    TerminalFamily RequestedFamily() const override { return m_requestedFamily; }
    TerminalFamily CurrentFamily() const override { return m_currentFamily; }
    // The Telnet layer: option states, TN3270E, the device name, the type and LU lists, the record
    // buffer, the bytes still unparsed in the chunk being parsed.
    const TelnetProtocol& Telnet() const { return m_telnet; }
    State3270E Get3270EState() const override { return m_telnet.Get3270EState(); }
    std::uint32_t Functions3270E() const override { return m_telnet.Functions3270E(); }
    int OutputLength() const { return static_cast<int>(m_output.size()); }
    std::uint64_t BytesSent() const { return m_bytesSent; }
    std::uint64_t BytesReceived() const { return m_bytesReceived; }

    // ---- Line mode (CTermoraSessionLineMode.cpp) ----

    // Text written into the screen as a line terminal does (the rules at its definition).
    int WriteLineModeText(const std::uint8_t* bytes, int count, bool hostCodes) override;
    // The row's text up to its last cell that is neither null nor blank, then CR LF; CR LF alone
    // for a blank row or one outside the screen.
    QString GetRowText(int row) const;

    // ---- Trace (CTermoraSessionTrace.cpp, trace/SessionTraceWriter) ----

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
    // Whether the frame's trace is open and not paused.
    bool IsTracing() const override;

    // ---- TLS (CTermoraSessionTls.cpp) ----

    // Builds the TLS context the profile asks for; false (with a message) when it cannot. The
    // profile's protocol choice is the lowest version offered, or with `bound` Highest the
    // highest.
    bool PrepareTls(TlsClientContext::VersionBound bound = TlsClientContext::VersionBound::Lowest);
    // The TLS handshake on the connected socket, run from the event loop; `done` gets an empty text
    // once secured, else the failure (the connection closed, the session marked for closing).
    void StartTls(std::function<void(const QString& error)> done = {});

    // ---- SSH (CTermoraSessionSsh.cpp) ----

    // Creates the session's SSH client on the connected socket and starts it (the frame calls it
    // for the switch the server's version line posted). Failures are told to the user; the
    // client's errors and its end come through the document's SSH events.
    void StartSsh();
    // The SSH client carries the connection.
    bool SshActive() const { return m_connectionState == ConnectionState::SshActive; }
    // The last SSH error code reported to the user, so that the same one is not told twice.
    int LastSshError() const;
    void SetLastSshError(int code);
    // Decrypted host bytes are being pulled from the SSH client: what is sent meanwhile waits.
    bool InSshReceiveLoop() const;
    // The SSH client's control id for the document's events: the base plus the session number.
    int SshControlId() const;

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
    const Tn5250Family& Tn5250() const { return m_tn5250; }
    int CursorAddress() const override { return m_cursorAddress; }
    const std::vector<ScreenCell>& Cells() const { return m_cells; }
    bool IsPersonalityInstalled() const { return m_personalityInstalled; }
    const TerminalPersonality& Personality() const { return m_personality; }

protected:
    // ---- The clock, the bytes' way out, the user's boxes (CTermoraSession.cpp) ----
    // Seconds since 1970 (keep-alive and re-key times); tests replace the clock.
    std::int64_t CurrentTime() const override;
    // Where SendRaw hands bytes on a plain or TLS connection (SendData); tests capture here.
    virtual void TransmitBytes(const char* bytes, int count);

    // Clears the frame trace's character table when it is this session's host code page table.
    void ForgetTraceCharacterTable();
    // A message box through the frame (SessionFrame::Ask, Tell): the button chosen; without a
    // frame nobody is asked and the answer is IDCANCEL. The box's modal loop runs timers and
    // posted messages: the session may be gone when it returns.
    int AskUser(const QString& text, unsigned style, const QString& caption = QString());
    void TellUser(const QString& text, unsigned icon);

    // The server's certificate after the handshake (connection/ServerCertificateCheck,
    // CTermoraSessionTls.cpp).
    int VerifyPeerCertificate(SSL* session) override;

    // ---- Telnet internals: what the Telnet layer asks of the session (TelnetEvents,
    // CTermoraSessionTelnet.cpp) ----
    TelnetSettings CurrentTelnetSettings() const override;
    bool TelnetTlsRequired() const override;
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
    // Host data to the family's HostData slot, then the observers hear what changed.
    int DeliverHostData(const std::uint8_t* bytes, int count);

    // ---- Connection internals (CTermoraSessionConnection.cpp) ----
    // The one way to change the connection state; every change goes to the trace as
    // "[OLD] -> [NEW]". Closing is final: no change leaves it.
    void SetConnectionState(ConnectionState state);
    void MarkForClosing() { SetConnectionState(ConnectionState::Closing); }
    // Drops the deferred call when it is the routine given.
    void CancelDeferredCall(SessionRoutine routine);
    // Takes the socket's received bytes and parses them.
    void ParseReceivedBytes();
    void OnTimerTickDuties();
    // After a Connect that failed (and told the user why): the automatic reconnect when the
    // profile asks for it and it can be scheduled, else the session is marked for closing.
    void AfterFailedConnect();
    // The reconnect after the profile's delay when the profile asks for automatic reconnection;
    // false (nothing done) when it does not.
    bool StartAutomaticReconnect();
    // Writes a text onto the screen through the character families' data path.
    void WriteHostText(const QString& text);
    // The connection cannot go on as the profile asks: the text on the status line, the
    // connection closed at once, the session marked for closing and the text in an error box.
    void EndConnection(const QString& message);

    // ---- The proxies beyond the socket's (CTermoraSessionProxy.cpp) ----
    // The command proxy's login waits for the proxy's first data.
    bool CommandProxyLoginPending() const;
    // The deferred call after the command proxy's login: TLS on the connection the login was for.
    void StartTlsAfterProxyLogin();
    // HTTP CONNECT: sends the request (the proxy command text, expanded, when there is one);
    // collects the proxy's reply header from the received bytes and judges it.
    void SendHttpProxyRequest();
    void ReadHttpProxyReply();
    // A connection the proxy would not make: status, box, then reconnect or closing.
    void RefuseProxyConnection(const QString& text);

    // ---- SSH internals (CTermoraSessionSsh.cpp) ----
    // Looks for the SSH server's version line in the received bytes, which stay buffered: posts
    // the switch to SSH when it has come, or ends the session when the host answered otherwise.
    void ReadSshBanner();
    // No version line came in time: the session ends, with what the host sent instead.
    void EndSshBannerWait();
    // The host does not answer as an SSH server: the session ends with the message, and nothing
    // goes on in the clear.
    void RefuseSshHost(const QString& message);
    // The seconds the version line and each SSH step may take.
    std::int64_t SshStepSeconds() const;
    // Asks for what the profile's SSH login needs (user, password, the key's pass phrase); false
    // when the user cancels.
    bool GatherSshLogon();
    // Pulls the host's decrypted bytes from the SSH client into the Telnet parser; what is typed
    // meanwhile is sent after.
    void ReadSshData();

    // ---- Line mode internals (CTermoraSessionLineMode.cpp) ----
    // The cells hold host (EBCDIC) codes: a record family is the current one.
    bool CellsHoldHostCodes() const;

    // ---- Installing a family (the tables are in personality/, one class per family) ----
    friend class CharacterPersonality;
    friend class Personality3270;
    friend class Personality5250;
    // Parts in other folders that read the session's own state.
    friend class SessionSelectionPort;
    friend class SessionPresentationPort;
    friend class SessionKeyInputPort;
    friend class ScreenFileWriter;
    friend class ScreenPrinter;
    friend class ServerCertificateCheck;
    // The steps of a record family's installer before and after the family's own.
    void BeginRecordInstall(const TerminalPersonality& table);
    void EndRecordInstall();
    int RemoveRecordFamily();
    // What the 5250 family asks of the session (CTermoraSessionRecord.cpp).
    std::span<const std::uint8_t> QueryResponse5250() const override;
    bool RunHostPcCommand(const QString& command, bool wait) override;
    // ---- What the families ask of the session (SessionServices, CTermoraSession.cpp) ----
    int SendToHost(const std::uint8_t* bytes, int count) override;
    int SendHostData(const std::uint8_t* bytes, int count) override;
    int SendHostRecord(const std::uint8_t* bytes, int count) override;
    std::span<ScreenCell> ScreenCells() override;
    void ClearScreen(const ScreenCell& blank) override;
    void MarkScreenChanged() override;
    std::uint64_t ScreenChangeCount() const override { return m_screenChanges; }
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
    // (CTermoraSessionPresentation.cpp: each forwards to presentation/ScreenPresentation)
    void SaveScreenHistory() override;
    void ClearScreenHistory() override;
    void Alert(unsigned kind) override;
    bool InsertMode() const override;
    void SetInsertMode(bool on) override;
    void SetCursorBlink(bool on) override;
    void ScreenChanged(int previousCursor, bool updateNow) override;
    void SuspendCursorUpdates(bool suspended) override;
    QRect SelectionRect() const override { return m_selectionModel.Cells(); }
    std::uint32_t DisplayOptions() const override;
    std::uint32_t EditOptions() const override;

public:
    // What the session shows and how: the paint and print-screen passes, the screen fonts and cell,
    // the caret, the status text and row, scroll-back, the undo snapshots, the field tooltips, the
    // host's title (presentation/ScreenPresentation).
    ScreenPresentation& Presentation() { return *m_presentation; }
    const ScreenPresentation& Presentation() const { return *m_presentation; }

    bool ScreenHistoryEmpty() const override;

    // Switches to the alternate code page the host code page names; false (code page kept) when
    // there is none or it does not load.
    bool ToggleCodePage();
    // The view's tooltip areas have no text of their own: always false.
    bool OnToolTipNeedText(QString& text) const;

protected:
    // ==== 3270 field tooltips (CTermoraSessionPresentation.cpp) ====
    // The field tooltips a 3270 screen paint adds while attribute characters are shown: kept with
    // their texts and given to the view as tooltip areas.
    void ClearFieldTips() override;
    void AddFieldTip(int address, const QRect& cell, const QString& text) override;

    // ==== What the families' keyboards ask of the session (CTermoraSessionKeyboard.cpp) ====
    std::uint32_t KeyboardOptions() const override;
    std::uint8_t HeldModifiers() const override;
    QLocale::Language KeyboardLanguage() const override;
    void RunKeyFunction(int functionId) override;
    int TypeKeyCharacter(char16_t character) override;
    void StartResponseClock() override;
    void StopResponseClock() override;
    std::uint16_t CharacterToHost(char16_t character) const override;
    QString AttentionKeyText(bool sysReq) const override;
    void ShowFormattedMessage(std::uint16_t textId, const QString& first,
                              const QString& second) override;

    // ==== The selection as the families ask for it (CTermoraSessionSelection.cpp) ====
    void EndSelection() override;
    void SelectCells(const QRect& cells) override;
    void SelectWordAt(int column, int row) override;
    bool OpenHotspot(int column, int row) override;
    void AdvancePastePosition(int count) override;

    // ---- Character families (VT): data stream (CTermoraSessionVtData.cpp) ----
    int ScrollBackCapacity() const override;
    void HistoryChanged(int rowsInUse, int linesAdded) override;
    bool LoggingOn() const override;
    QString AnswerbackText() const override;

    // ---- Character families (VT): command set (CTermoraSessionVtCommands.cpp) ----
    void SetHostTitle(const QString& title) override;
    void RunHostCommand(const QString& command) override;
    void PrintScreen() override;
    void LayOutView() override;

    // ---- Character families (VT): keyboard and painting (CTermoraSessionVt.cpp) ----
    std::optional<QByteArray> VtKeySequence(int functionId, bool vt52) const override;
    bool LocalEcho() const override;
    int ConfiguredFamily() const override;
    int ScrollBackLines() const override;
    void ScrollBackTo(int lines) override;
    void ReturnToLiveScreen() override;
    bool FontHasLineDrawing() const override;
    QString StatusText() const override;
    void LogText(const QString& text) override;

public:
    // ==== The selection (selection/SessionSelection, its port selection/SessionSelectionPort) ====
    SessionSelection& Selection() { return m_selectionModel; }
    const SessionSelection& Selection() const { return m_selectionModel; }
    // The key path (keys/KeyInput), which the view hands its key-downs.
    KeyInput& Keys() { return *m_keyInput; }
    const KeyInput& Keys() const { return *m_keyInput; }
    // The text of the cells (left, top inclusive; right, bottom exclusive) through the family's
    // text slot, CR LF after each row when asked (CTermoraSessionSelection.cpp).
    QString CellsText(const QRect& cells, bool lineEnds, screentext::Flags flags) const;
    SessionFiles& Files() { return m_files; }

public:
    // ==== The key path's services to the families (CTermoraSessionKeyboard.cpp) ====
    // A key-down, the key path's filters, type-ahead, auto-repeat, mouse buttons as keys and a
    // key's macro and script are Keys()'s; these are what KeyboardServices and SessionAutomation
    // ask of it.
    // A key-down goes through Keys() (KeyInput: the map look-up, an unassigned key).
    void ClearKeyMapped() override;
    // A key function from the view, a macro, a script, DDE, WinHLLAPI or the tick; nonzero when
    // it was taken.
    int ExecuteKeyFunction(int functionId) override;
    // A typed character (one UTF-16 code unit); the family's answer, 0 when refused.
    int TypeCharacter(char16_t character) override;

    // ==== The collaborators (collaborators/SessionCollaborators) ====
    // (CTermoraSessionCollaborators.cpp)
    // The WinHLLAPI server, the DDE items of the topic, macro recording, the macro player (its
    // pause is the session's deferred call), the printer session, the file transfer.
    HllapiServer& Hllapi();
    const HllapiServer& Hllapi() const;
    DdeItems& Dde();
    const DdeItems& Dde() const;
    MacroRecorder& Recorder();
    IndFileTransfer* FileTransfer() override;
    MacroPlayer& Macros();
    PrinterSession& Printer();
    PrintJobSink& PrintJobs() override;
    void NextMacroStep();
    // The host's response times to the AIDs sent.
    ResponseTimeStats& ResponseTimes();
    // The screen files and print screen (printscreen/ScreenFileWriter, printscreen/ScreenPrinter).
    ScreenFileWriter& ScreenFiles();
    ScreenPrinter& PrintScreens();
    const ScreenPrinter& PrintScreens() const;
    // Undo and Redo of local edits (presentation/ScreenUndo).
    ScreenUndo& UndoHistory();

protected:
    // Type-ahead as the families ask for it (KeyInput's, CTermoraSessionKeyboard.cpp).
    void KeyboardUnlocked() override;
    bool PushTypeAhead(std::uint8_t kind, int value) override;
    bool TypeAheadWaiting() const override;
    void ClearTypeAhead() override;
    // The active family's keyboard is locked (a family without a KeyboardState slot never
    // locks).
    bool KeyboardLocked() const { return Keyboard().locked; }
    // The collaborators, with what the macro player, the file transfer and the printer session
    // need of the session (CTermoraSessionCollaborators.cpp).
    std::unique_ptr<SessionCollaborators> MakeCollaborators();

public:
    // The text of a screen row of the character families: one character per cell, the cells'
    // bytes read in the session's ANSI code page, controls as blanks. Empty for a row outside the
    // screen (CTermoraSessionVt.cpp).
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
    QString m_startupScript;
    std::int32_t m_connectCountdown = 0;
    int m_ipVersion = 4;
    QString m_peerAddress;
    // The proxy, and the HTTP CONNECT reply read so far while it is awaited (connection/).
    std::unique_ptr<ProxySettings> m_proxy;
    std::unique_ptr<HttpProxyReply> m_proxyReply;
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
    std::uint64_t m_screenChanges = 0;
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

    // Keep-alive, re-key and the printer's time-out; the files the session writes.
    ConnectionTimers m_timers;
    SessionFiles m_files;

    // TLS (connection/TlsState) and the SSH client, its login and its receive loop
    // (connection/SshTransport).
    TlsState m_tls;
    std::unique_ptr<SshTransport> m_ssh;

    // Statistics.
    std::uint32_t m_creationTick = 0;
    // The frame's socket trace (CTermoraSessionTrace.cpp).
    CSocketTrace* FrameTrace() const;

    // What the session shows and how (presentation/ScreenPresentation), and its port to the
    // session.
    std::unique_ptr<SessionPresentationPort> m_presentationPort;
    std::unique_ptr<ScreenPresentation> m_presentation;
    // The key path, type-ahead and the key's macro and script (keys/KeyInput), and its port to the
    // session.
    std::unique_ptr<SessionKeyInputPort> m_keyInputPort;
    std::unique_ptr<KeyInput> m_keyInput;
    // The selection: its cells (left, top inclusive; right, bottom exclusive), anchor and mouse.
    SessionSelectionPort m_selectionPort {*this};
    SessionSelection m_selectionModel {m_selectionPort};

    // The subscribers to the session's notices, and the collaborators (made by the constructor,
    // gone after the families).
    std::vector<SessionObserver*> m_observers;
    std::unique_ptr<SessionCollaborators> m_collaborators;
    // Tells the observers (a copy of the list: an observer may leave meanwhile). A host update
    // also brings the session to the front when the profile asks, and marks a hidden session's
    // tab, as a local one does (CTermoraSessionAutomation.cpp).
    void NotifyScreenUpdated(std::uint8_t bits, bool fromHost);
    void NotifyCursorMoved();

    // The character families.
    VtFamily m_vt {*this};
    // The 3270 display families.
    Tn3270Family m_tn3270 {*this};
    // The 5250 display and printer families.
    Tn5250Family m_tn5250 {*this};
};

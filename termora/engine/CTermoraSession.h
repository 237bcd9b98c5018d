#pragma once
// CTermoraSession: one open host session of the emulator, one per session tab.
//
// The session is its own socket (CMSocket). It connects to the host of its profile, directly or
// through a proxy, negotiates Telnet and TN3270E, and hands what the host sends to the terminal
// family that is installed: whole records (ended by IAC EOR) to the 3270 and 5250 families,
// character streams to the character families (NVT, ANSI, VT100, VT220). A 3270 or 5250 session
// starts as NVT and switches to record mode once the host agrees BINARY and END-OF-RECORD.
//
// The installed family fills the session's TerminalPersonality, a table of routines of the session
// that callers test before calling. The family-specific state and routines live in their own
// source files:
//   CTermoraSession.cpp            construction, sizes, personalities, settings, status, keys
//   CTermoraSessionConnection.cpp  host list, connect, proxies, socket events, reconnect, the tick
//   CTermoraSessionTelnet.cpp      the Telnet byte parser, options, TN3270E, output buffer
//   CTermoraSessionTrace.cpp       trace records and response-time statistics
//   CTermoraSessionTls.cpp         TLS context and STARTTLS hand-over
//   CTermoraSessionVt.cpp          the character families
//
// The session reaches the main frame and the view only through SessionFrame and SessionView, and
// its document through the socket owner (a platform::CommandTarget that gets ID_SOCKET_EVENT and
// calls HandleSocketEvent). GUI thread only.

#include "common/CMSocket.h"
#include "termora/engine/ScreenCell.h"
#include "termora/engine/TerminalPersonality.h"
#include "termora/engine/VtState.h"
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

// Telnet bytes.
namespace telnet {
constexpr std::uint8_t IAC = 255;
constexpr std::uint8_t DONT = 254;
constexpr std::uint8_t DO = 253;
constexpr std::uint8_t WONT = 252;
constexpr std::uint8_t WILL = 251;
constexpr std::uint8_t SB = 250;
constexpr std::uint8_t GA = 249;
constexpr std::uint8_t NOP = 241;
constexpr std::uint8_t SE = 240;
constexpr std::uint8_t EOR = 239;

constexpr std::uint8_t OptBinary = 0;
constexpr std::uint8_t OptEcho = 1;
constexpr std::uint8_t OptSuppressGoAhead = 3;
constexpr std::uint8_t OptTimingMark = 6;
constexpr std::uint8_t OptTerminalType = 24;
constexpr std::uint8_t OptEndOfRecord = 25;
constexpr std::uint8_t OptNaws = 31;
constexpr std::uint8_t OptFlowControl = 33;
constexpr std::uint8_t OptNewEnviron = 39;
constexpr std::uint8_t OptTn3270E = 40;
constexpr std::uint8_t OptStartTls = 46;
} // namespace telnet

// The TN3270E state of a session.
enum State3270E : std::int32_t {
    State3270EOff = 0,       // plain 3270 over Telnet
    State3270EBound = 1,     // 3270-DATA exchanged
    State3270EAgreed = 2,    // TN3270E accepted, device type being negotiated
    State3270ERequested = 3, // functions requested
    State3270ENvt = 4,       // the host sends NVT-DATA in line mode
    State3270ESscpLu = 5,    // no LU-LU session: SSCP-LU-DATA in line mode
};

// The agreed TN3270E functions.
enum Functions3270E : std::uint32_t {
    Function3270EBindImage = 0x01,
    Function3270EDataStreamCtl = 0x02,
    Function3270EResponses = 0x04,
    Function3270EScsCtlCodes = 0x08,
    Function3270ESysReq = 0x10,
};

class CTermoraSession : public CMSocket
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
    void PutChar(int position, unsigned character);

    // The status text (or, for an empty one, the session's default message) goes to the frame's
    // message line while the session is shown, and always to the trace as a ';' record.
    void ShowStatusMessage(const QString& text);
    const QString& StatusMessage() const { return m_statusText; }

    // A typed character and a key function, as the keyboard delivers them after the key map
    // look-up: passed to the personality's Character and KeyFunction entries. A key pressed while
    // a reconnect counts down reconnects at once.
    void TypeCharacter(char16_t character);
    void ExecuteKeyFunction(int functionId);

    // The shown session (set by the frame).
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }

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
    // thread (unless the wait flag is set); 0 or a system error code.
    int RunLocalCommand(const QString& commandLine, bool wait);

    bool IsMarkedForClosing() const { return m_markedForClosing; }
    bool HasConnected() const { return m_hasConnected; }
    const QString& CurrentEntry() const { return m_currentEntry; }
    const QString& CurrentHost() const { return m_currentHost; }
    int CurrentPort() const { return m_currentPort; }
    const QString& RemainingHosts() const { return m_hostList; }
    int IpVersion() const { return m_ipVersion; }
    const QString& PeerAddress() const { return m_peerAddress; }
    std::uint16_t ReconnectCount() const { return m_reconnectCountdown; }
    std::int32_t ConnectCountdown() const { return m_connectCountdown; }

    // ---- Telnet (CTermoraSessionTelnet.cpp) ----

    // Parses one received chunk (from the socket, TLS or SSH).
    void ProcessReceivedData(const std::uint8_t* bytes, int count);
    // Sends now (bytes dropped unless connected); the count sent or 0.
    int SendRaw(const std::uint8_t* bytes, int count);
    // A text in the session's ANSI code page through SendRaw.
    int SendText(const QString& text);

    void AppendOutput(const std::uint8_t* bytes, int count);
    void AppendOutputEscaped(const std::uint8_t* bytes, int count);
    void PutOutputByte(std::uint8_t byte);
    void ReserveOutput(int count);
    void FlushOutput();
    void GrowRecordBuffer(int count);

    void CheckRecordMode();
    void RevertToNvt();

    TerminalFamily RequestedFamily() const { return m_requestedFamily; }
    TerminalFamily CurrentFamily() const { return m_currentFamily; }
    State3270E Get3270EState() const { return m_state3270E; }
    std::uint32_t Functions3270E() const { return m_functions3270E; }
    const QString& DeviceName() const { return m_deviceName; }
    const QString& TerminalType() const { return m_terminalType; }
    const QString& RemainingTerminalTypes() const { return m_terminalTypeList; }
    const QString& RemainingLuNames() const { return m_luList; }
    // The bytes still unparsed in the chunk being parsed (the families read it).
    int BytesLeftInChunk() const { return m_bytesLeftInChunk; }
    int OutputLength() const { return static_cast<int>(m_output.size()); }
    std::uint64_t BytesSent() const { return m_bytesSent; }
    std::uint64_t BytesReceived() const { return m_bytesReceived; }

    // ---- Trace and response time (CTermoraSessionTrace.cpp) ----

    void TraceData(const std::uint8_t* bytes, int count, char kind);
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

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int CellCount() const { return m_cellCount; }
    int DefaultRows() const { return m_defaultRows; }
    int DefaultColumns() const { return m_defaultColumns; }
    int AlternateRows() const { return m_alternateRows; }
    int AlternateColumns() const { return m_alternateColumns; }
    int CursorAddress() const { return m_cursorAddress; }
    const std::vector<ScreenCell>& Cells() const { return m_cells; }
    bool IsPersonalityInstalled() const { return m_personalityInstalled; }
    const TerminalPersonality& Personality() const { return m_personality; }

protected:
    // Seconds since 1970 (keep-alive and re-key times); tests replace the clock.
    virtual std::int64_t CurrentTime() const;
    // Where SendRaw hands bytes on a plain or TLS connection (SendData); tests capture here.
    virtual void TransmitBytes(const char* bytes, int count);

    // Clears the frame trace's character table when it is this session's host code page table.
    void ForgetTraceCharacterTable();

    // ---- Telnet internals ----
    int HandleTelnetCommand();
    int Handle3270ESubnegotiation();
    void HandleOption(std::uint8_t command, std::uint8_t option);
    void HandleSubnegotiation();
    void SendTerminalType();
    void SendDeviceTypeRequest();
    void SendWindowSize();
    void AnswerNewEnviron(const std::uint8_t* list, int length);
    QString AppendEnvironVariable(std::uint8_t type, const std::uint8_t* name, int nameLength,
                                  const QString* value);
    int ScanEnvironName(const std::uint8_t*& cursor, const std::uint8_t* end);
    void Refuse3270E();
    void Complete3270E();
    void SendOptionReply(std::uint8_t command, std::uint8_t option);

    // ---- Connection internals ----
    void OnTimerTickDuties();
    // After a Connect that failed (and told the user why): the automatic reconnect when the
    // profile asks for it and it can be scheduled, else the session is marked for closing.
    void AfterFailedConnect();
    // The reconnect after the profile's delay when the profile asks for automatic reconnection;
    // false (nothing done) when it does not.
    bool StartAutomaticReconnect();
    // A proxy host is set and its type is one of 1-5.
    bool UsesProxy() const;
    // HTTP CONNECT: sends the request (the proxy command text, expanded, when there is one);
    // collects the proxy's reply header from the received bytes and judges it.
    void SendHttpProxyRequest();
    void ReadHttpProxyReply();
    // A connection the proxy would not make: status, box, then reconnect or closing.
    void RefuseProxyConnection(const QString& text);
    // $HOST, $PORT, <CR> and <LF> of a proxy text replaced.
    QString ExpandProxyText(const QString& text) const;
    // Writes a text onto the screen through the character families' data path.
    void WriteHostText(const QString& text);
    // The longest HTTP proxy reply header taken.
    static constexpr int kMaxProxyReply = 16384;

    // ---- Personality installers (one source file per family) ----
    void InstallCharacterFamily();
    int RemoveCharacterFamily();
    int HostDataCharacter(int length, const std::uint8_t* bytes);
    int CharacterCharacter(char16_t character);
    void InstallRecordFamily3270();
    void InstallRecordFamily5250();
    int RemoveRecordFamily();
    // The session's own SetCursor: wraps the address into the screen, stores it, moves the caret.
    int SetCursorGeneric(int address, int flag);
    // The character families' byte machine (first form: printable characters, CR, LF, BS).
    void ParseVtBytes(const std::uint8_t* bytes, int count);
    void WriteVtCharacter(unsigned character);
    void ScrollVtUp();
    // A line feed's move: at the bottom margin the scroll region scrolls up, elsewhere the cursor
    // goes down a row (never past the last row).
    void AdvanceVtLine();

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
    bool m_hasConnected = false;
    std::int32_t m_connectCountdown = 0;
    bool m_markedForClosing = false;
    int m_ipVersion = 4;
    QString m_peerAddress;
    QString m_proxyHost;
    QString m_proxyCommand;
    QString m_proxyUser;
    QString m_proxyPassword;
    int m_proxyPort = 0;
    int m_proxyType = 0;
    bool m_proxyStepDone = false;
    // Bytes of the HTTP CONNECT reply read so far, while the proxy step is not done.
    QByteArray m_proxyReply;
    std::uint16_t m_reconnectCountdown = 0;
    std::int16_t m_reconnectDelay = 0;

    // Telnet.
    bool m_collectingIac = false;
    std::uint16_t m_iacLength = 0;
    std::array<std::uint8_t, 64> m_iacBuffer {};
    int m_bytesLeftInChunk = 0;
    bool m_hostWillBinary = false;
    bool m_sessionWillBinary = false;
    bool m_hostWillEor = false;
    bool m_sessionWillEor = false;
    bool m_hostWillEcho = false;
    bool m_sessionWillEcho = false;
    bool m_hostWillSga = false;
    bool m_sessionWillSga = false;
    bool m_nawsAgreed = false;
    bool m_timingMarkAgreed = false;
    bool m_terminalTypeSent = false;
    std::uint16_t m_flowControl = 0;
    State3270E m_state3270E = State3270EOff;
    std::uint32_t m_functions3270E = 0;
    QString m_deviceName;
    QString m_terminalType;
    QString m_terminalTypeList;
    QString m_luList;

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
    QByteArray m_record;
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
    bool m_sshMode = false;
    bool m_waitingForSshBanner = false;
    bool m_sshSwitchPosted = false;

    // Statistics.
    std::uint32_t m_creationTick = 0;
    std::uint32_t m_aidTime = 0;
    std::uint32_t m_lastResponseTime = 0;
    std::array<std::uint32_t, 11> m_responseBuckets {};
    std::uint32_t m_responseTotal = 0;
    std::uint32_t m_responseMaximum = 0;

    // The character families.
    VtState m_vt;
};

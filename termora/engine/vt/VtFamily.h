#pragma once
// VtFamily: the character families (NVT, ANSI, VT100, VT220, with VT52 mode) of one session.
//
// Data flow: the session's Telnet parser hands each run of received data bytes to HostData, which
// runs them through the byte machine: characters are written into the family's cell ring
// (VtScreen) and escape and control sequences are looked up in the command tables
// (VtCommandTables) and carried out by the handlers below. Keys and typed characters become bytes
// for the host; the Paint slot draws the ring's live screen (or the scroll-back the user looks at)
// through the session's renderer. The family keeps its own state (VtState) and reaches the session
// only through SessionServices; the session installs the family's routines in its
// TerminalPersonality as one-line forwarders.
//
// Host data is outside input: parameters beyond the list are dropped, margins are kept inside the
// screen, and host command strings (OSC) start nothing without the user's consent.
//
// GUI thread only.

#include "termora/engine/vt/VtScreen.h"
#include "termora/engine/vt/VtState.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/TerminalFamilyCodes.h"

#include <QString>
#include <array>
#include <cstdint>

class ScreenRenderer;
struct ScreenTextArea;
class SessionServices;

class VtFamily
{
public:
    // A command handler: reads the state's parameter list (and the control string).
    using Handler = void (VtFamily::*)();

    explicit VtFamily(SessionServices& session) : m_session(session) {}

    // ---- Installation, host data and the byte machine (VtFamily.cpp) ----

    // The installer's part: state cleared, the ring allocated for the session's current size, and
    // a full reset. `family` is the session's terminal family (257-260).
    void Install(TerminalFamily family);
    void Remove();
    // A run of received bytes. Takes the bytes up to the next Telnet command (IAC followed by a
    // byte of 0xEF or above, or an IAC that ends the run), or a doubled IAC at the start as one
    // data byte 0xFF, and returns how many it took: 0 for an empty run or one that starts with a
    // Telnet command (the Telnet parser's).
    int HostData(int length, const std::uint8_t* bytes);
    // A new screen size, keeping the ring's lines; false while another resize runs or when
    // nothing changes.
    bool SetScreenSize(int rows, int columns);

    // The text of a screen row: one character per cell (a double-width character once for its two
    // cells, a joined mark after its character), the cells' bytes read in the session's ANSI code
    // page (in a UTF-8 session a single-byte cell holds a character below 256), controls and glyph
    // numbers as blanks. Empty for a row outside the screen.
    QString RowText(int row) const;

    VtState& State() { return m_state; }
    const VtState& State() const { return m_state; }
    VtScreen& Screen() { return m_screen; }
    const VtScreen& Screen() const { return m_screen; }
    TerminalFamily Family() const { return m_family; }

    // ---- Keyboard, painting and text access (VtFamilyKeys.cpp, VtFamilyPaint.cpp,
    //      VtFamilyText.cpp) ----

    // The key-function ids of the keys, the scroll-back functions and the user-defined keys, and
    // those the families share (termora/model/KeyFunctionIds.h).
    using KeyId = keysvt::KeyId;
    using enum keysvt::KeyId;
    using enum keysshared::KeyId;
    // What every WinHLLAPI function routed to a character session answers: not supported.
    static constexpr int kHllapiNotSupported = 10;

    // A typed character goes to the host in the session's ANSI code page. 0 when the code page
    // has no bytes for it.
    int Character(char16_t character);
    // A key function: 1 carried out, 0 when the key has nothing to send.
    int KeyFunction(int functionId);
    // A key the keyboard map does not assign, with its modifiers (platform KeyMod bits) and the
    // text it types: sends what xterm sends for it (the cursor, editing and function keys with
    // their modifier parameter, Alt as an ESC before the typed text); Shift with Page Up, Page
    // Down, Home or End moves through the scroll-back as in xterm. 1 sent or scrolled, 0 when the
    // key is left to the typed characters.
    int UnmappedKey(int virtualKey, std::uint8_t modifiers, const QString& text);
    // The key's bytes to the host (after the selection, line-mode and scroll-back steps).
    int SendKey(int functionId);
    // Bytes to the host as data: a byte 0xFF goes doubled where the connection speaks Telnet.
    void SendHostBytes(const QByteArray& bytes);
    // Typed bytes to the host (as SendHostBytes sends them), echoed while local echo is on.
    void SendTypedBytes(const QByteArray& bytes);
    // A mouse action at a cell; then the output is flushed.
    int MouseAction(int functionId, int column, int row);
    // A pasted text, line by line.
    void Paste(const QString& text);
    // Moves the host's cursor to the cell by cursor-key sequences: 1, or 0 when a needed key has
    // no sequence.
    int SetCursor(int address);
    // The keys of a 3270 or 5250 session fallen back to NVT: only its own Backspace, Enter and
    // Tab do anything. 1 handled, 0 not.
    int NvtLineKey(int functionId);

    // Draws the live screen, or the part of the history the view is scrolled back to.
    void Paint(ScreenRenderer& renderer);

    // How a cell reads as text. `Cell`, for automation clients (DDE, WinHLLAPI, scripts): one
    // character per cell, so positions stay cell positions: a double-width character on its
    // first cell and a blank on its second, a joined mark composed with its character where
    // Unicode has the composed form (else the character alone). `Whole`, for copies and the log:
    // a double-width character once for its two cells, a joined mark after its character.
    enum class TextReading { Cell, Whole };
    // One cell's text: single bytes in the session's ANSI code page (in UTF-8 the code point
    // itself), a line-drawing glyph as its text character (`glyphText`) or a blank.
    QString CellText(const ScreenCell& cell, TextReading reading, bool glyphText) const;

    // The text of a screen row for copies and the log: line-drawing glyphs as '+', '-' and '|'.
    QString CopyRowText(int row, bool lineEnd, bool trim) const;
    // The cells of the area (rows counted from the top of the view, so the scroll-back history
    // when it is shown) appended to its text, read by cell unless the area's flags ask for
    // screentext::kWholeCharacters; the count of characters appended.
    int GetText(ScreenTextArea& area) const;
    // Cells from the position onward, row by row, read by cell and appended until `count`
    // characters are stored (a cell's character counts one whatever its UTF-16 length): -1 with
    // screentext::kStopAtField; with kCompressBlanks (and not kVtKeepBlanks) a run of two or more
    // blanks becomes one TAB.
    // The count of UTF-16 units appended.
    int GetTextAt(int position, int count, QString& text, int flags) const;
    // Every screen row to the log with line ends; the count of rows.
    int FlushLog();
    bool IsDoubleWidth(int position) const;
    bool IsDoubleHeight(int position) const;
    // 0 single, 1 first cell, 2 second cell of a double-byte character.
    int DbcsCellKind(int position) const;

private:
    // The cells' text, each read by CellText; a double-width character cut by the edge gives a
    // blank in a whole reading.
    QString CellsText(const ScreenCell* cells, int count, TextReading reading, bool glyphText) const;
    // The text of each single byte in the session's ANSI code page, a table kept per code page
    // (made anew when the session's code page changed).
    const std::array<char16_t, 256>& ByteTable() const;
    // The character of a single-byte cell without its joined mark (CellText's first part), its
    // byte read through `bytes` (ByteTable).
    char16_t SingleByteText(const ScreenCell& cell, bool glyphText, const std::array<char16_t, 256>& bytes) const;
    mutable std::array<char16_t, 256> m_byteText {};
    mutable unsigned m_byteTextCodePage = ~0u;
    // The cells of a row of the view: screen rows, or history lines while scrolled back.
    const ScreenCell* ViewRow(int row) const;
    // The bytes of a key function from the keyboard map (VT52 table in VT52 mode); empty for none.
    QByteArray KeySequence(int functionId) const;
    // The local echo of sent bytes through the character writer, the caret after it.
    void Echo(const QByteArray& bytes);
    // Enter sends CR alone (not CR LF).
    bool EnterSendsCrOnly() const;

    // The last paint showed a double-byte character.
    bool m_doubleByteShown = false;

public:

    // ---- Command handlers (VtFamilyCursor.cpp, VtFamilyEdit.cpp, VtFamilyModes.cpp,
    //      VtFamilyReports.cpp); the tables name them ----

    // Cursor movement.
    void CursorUp();              // CUU, VT52 ESC A
    void CursorDown();            // CUD, VPR, VT52 ESC B
    void CursorForward();         // CUF, HPR, VT52 ESC C
    void CursorBackward();        // CUB, VT52 ESC D
    void CursorPosition();        // CUP, HVP, VT52 ESC Y
    void CursorColumn();          // CHA, HPA
    void CursorRow();             // VPA
    void Vt52Home();              // VT52 ESC H
    void Index();                 // IND
    void ReverseIndex();          // RI, VT52 ESC I
    void NextLine();              // NEL
    void CursorNextLine();        // CNL
    void CursorPrecedingLine();   // CPL
    void ForwardTab();            // CHT
    void BackwardTab();           // CBT
    // Erasing.
    void EraseDisplay();          // ED
    void SelectiveEraseDisplay(); // DECSED
    void Vt52EraseToEnd();        // VT52 ESC J
    void EraseLine();             // EL, VT52 ESC K
    void SelectiveEraseLine();    // DECSEL
    void EraseCharacters();       // ECH
    // Editing and scrolling.
    void InsertCharacters();      // ICH
    void DeleteCharacters();      // DCH
    void InsertLines();           // IL
    void DeleteLines();           // DL
    void ScrollUpLines();         // SU
    void ScrollDownLines();       // SD
    void ShiftLeft();             // SL (CSI space @)
    void ShiftRight();            // SR (CSI space A)
    void RepeatCharacter();       // REP
    void SetMargins();            // DECSTBM
    // Modes.
    void SetMode();               // SM
    void ResetMode();             // RM
    void SetPrivateMode();        // DECSET
    void ResetPrivateMode();      // DECRST
    void KeypadApplication();     // DECKPAM, VT52 ESC =
    void KeypadNumeric();         // DECKPNM, VT52 ESC >
    void EnterAnsiMode();         // ESC <, VT52 ESC <
    // Renditions and colours.
    void SetGraphicRendition();   // SGR
    void SetPcForeground();       // CSI = F
    void SetPcBackground();       // CSI = G
    void SelectCharacterAttribute(); // DECSCA
    void LoadLeds();              // DECLL
    // Character sets.
    void DesignateCharacterSet(); // ESC ( ) * + with the set
    void LockingShift2();         // LS2
    void LockingShift3();         // LS3
    void LockingShift1Right();    // LS1R
    void LockingShift2Right();    // LS2R
    void LockingShift3Right();    // LS3R
    void SingleShift2();          // SS2
    void SingleShift3();          // SS3
    void Vt52GraphicsOn();        // VT52 ESC F
    void Vt52GraphicsOff();       // VT52 ESC G
    void SetConformanceLevel();   // DECSCL
    // Save and restore.
    void SaveCursor();            // DECSC
    void RestoreCursor();         // DECRC
    void SavePosition();          // CSI s
    void RestorePosition();       // CSI u
    // Tab stops.
    void SetTabStop();            // HTS
    void ClearTabStops();         // TBC
    // Reports to the host.
    void DeviceAttributes();      // DA (CSI c, ESC Z, 0x9A)
    void Vt52Identify();          // VT52 ESC Z
    void DeviceStatusReport();    // DSR, CPR
    void PrivateStatusReport();   // CSI ? n
    void RequestTerminalParameters(); // DECREQTPARM
    // Line attributes and DECALN.
    void LineAttributes();        // ESC # c
    // Printing.
    void MediaCopy();             // CSI i
    void PrivateMediaCopy();      // CSI ? i
    void Vt52PrintScreen();       // VT52 ESC ]
    void Vt52PrinterOn();         // VT52 ESC W
    void Vt52PrinterOff();        // VT52 ESC X
    void Vt52AutoPrintOn();       // VT52 ESC ^
    void Vt52AutoPrintOff();      // VT52 ESC -
    void Vt52PrintLine();         // VT52 ESC V
    // Strings.
    void DeviceControlString();   // DCS (ESC P, 0x90), user-defined keys
    void OperatingSystemCommand(); // OSC (ESC ], 0x9D)
    // Full reset.
    void FullReset();             // RIS
    // Accepted and ignored.
    void NoOperation();

private:
    // ---- Byte machine and writing (VtFamily.cpp) ----
    void Parse(const std::uint8_t* bytes, int count);
    // Writes one character or carries out one C0 control at the cursor.
    void WriteCharacter(unsigned character);
    // A character decoded from a multibyte sequence: written in the cells its width takes, a
    // combining mark joined to the character before the cursor.
    void WriteDecoded(char32_t character);
    void JoinMark(char32_t mark);
    // The byte through the character sets in use: a byte of the code page or a glyph number, or
    // (`codePoint` set) a code point.
    char32_t TranslateCharacter(std::uint8_t byte, bool& codePoint);
    // The columns a row holds: half the screen's on a double-width or double-height line.
    int LineColumns(int row) const;
    // Before a cell of the row is overwritten: the other half of a double-width character there
    // becomes a blank.
    static void ClearWidePartner(ScreenCell* row, int column, int columns);
    // Brings the cursor into the screen (the pending-wrap column and double-width rows).
    void ClampCursor();
    // The scroll region by one line.
    void ScrollRegionUp();
    void ScrollRegionDown();
    // Ends the current sequence: ground state, no matched row, last graphic ESC.
    void AbandonSequence();
    // The debug trace line of a sequence: "VT ESC[2J ED (ECMA-48)", "... dropped" (while tracing).
    void TraceSequence(const QByteArray& sequence, const QString& verdict);
    // A blank cell in the current colours.
    ScreenCell BlankCell() const;
    // The byte machine's states, one byte each.
    void GroundByte(std::uint8_t byte);
    void EscapeByte(std::uint8_t byte);
    void ControlSequenceByte(std::uint8_t byte);
    void ParameterByte(std::uint8_t byte);
    void ControlStringByte(std::uint8_t byte);
    void PrinterByte(std::uint8_t byte);
    void PrinterEscapeByte(std::uint8_t byte);
    void MultibyteByte(std::uint8_t byte);
    // Runs the matched row's handler and sets the state after it.
    void RunHandler();
    // Writes a character at the cursor: a byte through the character sets, or a decoded character
    // in the cells its width takes.
    void PutCharacter(char32_t character, bool decoded);
    // Writes printable ASCII bytes from the cursor on, as far as the row goes without wrapping,
    // inserting or translating (else the first byte alone); the count written.
    int WritePrintableRun(const std::uint8_t* bytes, int count);
    // Hands the printer buffers to printing once their modes are off.
    void FlushPrintBuffers();
    // The matched row is one of the VT52 table.
    bool m_matchedVt52 = false;
    // A handler runs (its AbandonSequence marks the sequence dropped for the trace line).
    bool m_inHandler = false;
    bool m_handlerDropped = false;
    // The control string's last byte is the lead byte of a double-byte character.
    bool m_stringLeadByte = false;
    // The control string went over the limit: it is dropped at its end.
    bool m_stringTooLong = false;
    // Printer data was dropped since the buffers were last printed.
    bool m_printerDataDropped = false;
    // Appends printer data up to the limit; the first byte dropped is traced.
    void AppendPrinterData(QByteArray& buffer, const QByteArray& data);
    // The printer controller's or auto print's data, printed as one job.
    void PrintCollected(const QByteArray& data);

    // ---- Command set helpers (VtFamilyCursor.cpp, VtFamilyEdit.cpp, VtFamilyReports.cpp) ----
    // Parameter k (0-based) as given, -1 when not given.
    int Parameter(int index) const;
    // Parameter k as a count: not given (-1) and 0 count as 1.
    int Count(int index) const;
    // The number of parameters a list handler loops over.
    int ParameterCount() const;
    // The rows the cursor moves within: the margins in origin mode, else the screen.
    int UpperLimit() const;
    int LowerLimit() const;
    // The cursor column as a cell (the pending-wrap column is the last cell).
    int CursorCell() const;
    // IND and RI without clamping the column.
    void IndexDown();
    void IndexUp();
    // Moves the cursor to the next or previous tab stop (CHT, HT; CBT).
    void NextTabStop();
    void PreviousTabStop();
    // Erases cells first..last (inclusive) of a row. A selective erase skips protected cells and
    // keeps byte 1 of the others; otherwise byte 1 keeps only the line attribute when asked.
    void EraseCells(int row, int first, int last, bool keepLineAttributes, bool selective);
    // ED and DECSED by their parameter; false for an unknown one.
    bool EraseInDisplay(int mode, bool selective);
    // EL and DECSEL by their parameter; false for an unknown one.
    bool EraseInLine(int mode, bool selective);
    // Some screen cell holds a character other than a blank.
    bool ScreenHasText() const;
    // Scrolls rows top..bottom up or down `count` times, keeping the cursor where it is.
    void ScrollLines(int top, int bottom, int count, bool up);
    // DECSET and DECRST of one parameter; false for an unknown one.
    bool SetPrivateModeValue(int value, bool on);
    // The DECCOLM size change: history, cleared screen, cursor home, the new size.
    void ChangeColumns(int rows, int columns);
    // Sends reply bytes to the host.
    void Reply(const QByteArray& bytes);
    // DECUDK with the text after '|'; the first parameter of the string decides clearing.
    void DefineUserKeys(int firstParameter, const QByteArray& definitions);
    // Writes bytes to the screen as characters.
    void WriteText(const QByteArray& text);

    SessionServices& m_session;
    VtState m_state;
    VtScreen m_screen;
    TerminalFamily m_family = kFamilyVt100;
};

#pragma once
// SessionServices: what a terminal family may ask of the session that holds it.
//
// A family (termora/engine/vt/, tn3270/, later tn5250/) owns its own state and reaches the
// session only through this interface: bytes to the host, the screen buffer and its cursor, the
// screen size, the status line, the bell, the view, the trace, the clock and the session's ANSI
// code page. CTermoraSession implements it; tests give a recorder that writes one line per call,
// so a family is tested without a session or a socket.
//
// GUI thread only. The family may call any service from inside its own slot routines.

#include "termora/engine/ScreenCell.h"
#include "termora/engine/telnet/Tn3270EState.h"

#include <QByteArray>
#include <QLocale>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

class QueryReplySet3270;

class SessionServices
{
public:
    virtual ~SessionServices() = default;

    // Sends the bytes to the host now, as they are (Telnet escaping is the caller's); nothing goes
    // out unless the session is connected. The count sent, or 0.
    virtual int SendToHost(const std::uint8_t* bytes, int count) = 0;

    // The current screen size.
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // The screen buffer in row-major order. It may hold fewer than Rows() x Columns() cells before
    // a family has cleared it; families check the size before they write.
    virtual std::span<ScreenCell> ScreenCells() = 0;
    // Makes the buffer Rows() x Columns() copies of the blank cell, puts the cursor at address 0
    // (the caret is left alone) and marks the screen changed.
    virtual void ClearScreen(const ScreenCell& blank) = 0;
    // Notes that cells changed, so that the next InvalidateView repaints.
    virtual void MarkScreenChanged() = 0;

    // The cursor's buffer address.
    virtual int CursorAddress() const = 0;
    // Wraps the address into the screen, stores it and moves the caret while the session is shown.
    virtual void MoveCursor(int address) = 0;
    // Hides the caret while the session is shown (before the screen changes under it).
    virtual void HideCaret() = 0;
    // Marks the whole view for repainting when the session is shown and its screen changed.
    virtual void InvalidateView() = 0;

    // The status text (an empty text gives the session's default message).
    virtual void ShowStatusMessage(const QString& text) = 0;
    // The system's default alert sound.
    virtual void Bell() = 0;
    // A trace record of the kind (';' messages, '<' received, '>' sent) while the trace is open.
    virtual void TraceLine(char kind, const QString& text) = 0;

    // Seconds since 1970 by the session's clock (which tests set).
    virtual std::int64_t CurrentTime() const = 0;
    // The profile's TerminalOptions bits, read at each use so that a settings change applies at
    // once.
    virtual std::uint32_t TerminalOptions() const = 0;
    // The Windows code page of the texts the session exchanges with the user and the host.
    virtual int AnsiCodePage() const = 0;

    // ---- What the record families (3270) need besides ----

    // The output buffer, which leaves with the session's next flush (before the next received
    // data byte and at the end of each received chunk), so answers keep their order. The escaped
    // form doubles every 0xFF as Telnet data; the plain form is for Telnet commands (IAC EOR).
    virtual void AppendOutput(const std::uint8_t* bytes, int count) = 0;
    virtual void AppendOutputEscaped(const std::uint8_t* bytes, int count) = 0;
    // The default (Erase/Write) and alternate sizes the profile gives.
    virtual int DefaultRows() const = 0;
    virtual int DefaultColumns() const = 0;
    virtual int AlternateRows() const = 0;
    virtual int AlternateColumns() const = 0;
    // Makes the screen rows x columns. The cell buffer grows, new cells zeroed and old ones kept,
    // to hold the screen and at least `capacity` cells; it never shrinks. The view re-lays out
    // when the screen's cell count changed.
    virtual void SetScreenSize(int rows, int columns, int capacity) = 0;
    // Bytes per socket send of the output flush (0 = everything at once), as a BIND image asks.
    virtual void SetSendUnit(int bytes) = 0;
    // The TN3270E state (the Telnet layer's), which the data stream moves on BIND and UNBIND, and
    // the agreed functions.
    virtual State3270E Get3270EState() const = 0;
    virtual void Set3270EState(State3270E state) = 0;
    virtual std::uint32_t Functions3270E() const = 0;
    // The query replies of the session's terminal model; null when the model has none.
    virtual const QueryReplySet3270* QueryReplies() const = 0;
    // The host code page's character set and code page identifiers (GCSGID, CPGID); 0 for unknown.
    virtual std::pair<int, int> HostCodePageIds() const = 0;
    // Double-byte mode: the host code page carries a double-byte part.
    virtual bool DoubleByteMode() const = 0;
    // The double-byte set's identifiers (GCSGID, CPGID) of the host code page; 0 for unknown.
    virtual std::pair<int, int> DbcsCodePageIds() const = 0;
    // Writes a character into byte 0 of a cell; one above 255 takes two cells (high byte first)
    // and is dropped when the second cell lies past the screen.
    virtual void PutChar(int position, unsigned character) = 0;
    // Whether the session is the one on screen (a hidden session keeps its pending alarm).
    virtual bool IsShown() const = 0;
    // Writes line-mode text (NVT-DATA, SSCP-LU-DATA) into the screen from the cursor on, as a
    // line terminal does; `hostCodes` when the bytes are host codes already. The count.
    virtual int WriteLineModeText(const std::uint8_t* bytes, int count, bool hostCodes) = 0;
    // The character of a host code (a double-byte code for a pair) through the session's host
    // code page, for the text that copy, scripts and WinHLLAPI read off the screen.
    virtual char16_t FromHost(std::uint16_t hostCode) const = 0;
    // The host code of a byte of the session's ANSI text, for the strings WinHLLAPI types.
    virtual std::uint8_t TextToHost(std::uint8_t textByte) const = 0;

    // ---- Screen presentation (the session implements them in CTermoraSessionPaint.cpp and
    // CTermoraSessionStatus.cpp) ----
    // Pushes an undo snapshot of the whole screen and the cursor (before a key function or typing).
    virtual void SaveScreenHistory() = 0;
    // Drops the undo and redo snapshots (every AID key).
    virtual void ClearScreenHistory() = 0;
    // No undo snapshot is kept (typing saves one before its first character).
    virtual bool ScreenHistoryEmpty() const = 0;
    // An alert sound of a message-box kind: 0 the host alarm (muted by HostOptions 0x08), 48 the
    // keyboard error (muted by KeyboardOptions 0x20).
    virtual void Alert(unsigned kind) = 0;
    virtual bool InsertMode() const = 0;
    // Insert mode on or off; the caret changes shape when the mode changes.
    virtual void SetInsertMode(bool on) = 0;
    // Whether the caret may take its blinking shape (the host's say, 5250 CC2).
    virtual void SetCursorBlink(bool on) = 0;
    // The notifications after an update: DDE advises, the repaint (at once when asked), the caret
    // and the status line. `previousCursor` tells whether the cursor moved.
    virtual void ScreenChanged(int previousCursor, bool updateNow) = 0;
    // While set, the caret and the status line are not updated per typed character (a paste).
    virtual void SuspendCursorUpdates(bool suspended) = 0;
    // The selected cells (left, top inclusive; right, bottom exclusive), or an empty rectangle.
    virtual QRect SelectionRect() const = 0;
    // The profile's DisplayOptions and EditOptions, read at each use.
    virtual std::uint32_t DisplayOptions() const = 0;
    virtual std::uint32_t EditOptions() const = 0;

    // ---- Type-ahead (the session implements it in CTermoraSessionKeyboard.cpp) ----
    // The family unlocked its keyboard: the session replays the keys typed ahead meanwhile, in
    // order, until the keyboard locks again or none is left.
    virtual void KeyboardUnlocked() = 0;
    // Parks a keystroke (TypeAheadEntry kind 1 a character, 2 a key function) behind the others;
    // false when type-ahead is off or the ring is full (the family then sounds the alert).
    virtual bool PushTypeAhead(std::uint8_t kind, int value) = 0;
    // Keys wait in the ring and are not being replayed now: a new key must queue behind them
    // instead of running at once.
    virtual bool TypeAheadWaiting() const = 0;
    // Drops the waiting keys (the attention keys: Attn, Reset, System Request).
    virtual void ClearTypeAhead() = 0;
    // The family did not use the key function of a mapped key: the key's character may still be
    // typed.
    virtual void ClearKeyMapped() = 0;
    // -- end of type-ahead services --

    // ---- What the 3270 painting needs (see Tn3270FamilyPaint.cpp) ----
    // Field tooltips of the view: all dropped (at the start of each screen paint), and one for a
    // field attribute cell (`cell` in screen pixels) with the field's description.
    virtual void ClearFieldTips() = 0;
    virtual void AddFieldTip(int address, const QRect& cell, const QString& text) = 0;
    // -- end of painting services --

    // ---- What the 3270 keyboard needs (see Tn3270FamilyKeys.cpp) ----
    // The profile's KeyboardOptions, read at each use.
    virtual std::uint32_t KeyboardOptions() const = 0;
    // The modifier keys held now (platform KeyMod bits: Shift, Ctrl, Alt).
    virtual std::uint8_t HeldModifiers() const = 0;
    // The language of the keyboard layout in use (monocase capitals of accented letters).
    virtual QLocale::Language KeyboardLanguage() const = 0;
    // A key function or a character through the session's whole key path (mouse actions, paste).
    virtual void RunKeyFunction(int functionId) = 0;
    virtual int TypeKeyCharacter(char16_t character) = 0;
    // The response-time clock: an AID left; the host answered it.
    virtual void StartResponseClock() = 0;
    virtual void StopResponseClock() = 0;
    // Sends the output buffer now.
    virtual void FlushOutput() = 0;
    // The host code of a typed character (a double-byte code above 255), 0 when it has none.
    virtual std::uint16_t CharacterToHost(char16_t character) const = 0;
    // The Attn and SysReq key texts: the profile's, else the application setting of section
    // "3270"; empty for the default.
    virtual QString AttentionKeyText(bool sysReq) const = 0;
    // A message box with the engine's text of the number, formatted with the two arguments (the
    // user is told, the session goes on).
    virtual void ShowFormattedMessage(std::uint16_t textId, const QString& first,
                                      const QString& second) = 0;
    // Selection: a selection in progress ends; the cells selected (left, top inclusive; right,
    // bottom exclusive); the word at a cell selected; a hotspot at a cell opened (false when the
    // cell opens none).
    virtual void EndSelection() = 0;
    virtual void SelectCells(const QRect& cells) = 0;
    virtual void SelectWordAt(int column, int row) = 0;
    virtual bool OpenHotspot(int column, int row) = 0;
    // Adds the text characters a paste consumed to the session's paste position.
    virtual void AdvancePastePosition(int count) = 0;
    // -- end of keyboard services --

    // ---- Character families (VT): data stream ----
    // The profile's ScrollBackLines: the history lines a character family keeps above its screen.
    virtual int ScrollBackCapacity() const = 0;
    // The family's ring now holds `rowsInUse` rows (screen rows plus history) after `linesAdded`
    // lines entered the history (0 after a resize or a reset). The view is laid out again when
    // history first appears, a user looking at the history keeps seeing the same lines, and the
    // scroll bar follows.
    virtual void HistoryChanged(int rowsInUse, int linesAdded) = 0;
    // Logging is on: the lines leaving the screen go to LogText.
    virtual bool LoggingOn() const = 0;
    // The answerback text (ENQ), the profile's LUname.
    virtual QString AnswerbackText() const = 0;
    // The data the printer controller or auto print collected, once it was switched off.
    virtual void PrintVtData(const QByteArray& data) = 0;
    // -- end of VT data stream services --

    // ---- Character families (VT): command set ----
    // The window title a host sets (OSC 0, 1, 2). Kept as text; it never runs anything.
    virtual void SetHostTitle(const QString& title) = 0;
    // A host's command string (any other OSC). It runs only after the user confirms this exact
    // command: split into an argument list and started detached, never through a shell; a
    // string that cannot start and names a path ("//...") is opened as a file: URL instead.
    virtual void RunHostCommand(const QString& command) = 0;
    // The view prints the screen as for its Print Screen command, while the session is shown.
    virtual void PrintScreen() = 0;
    // The view is laid out again and its scroll bar updated, while the session is shown.
    virtual void LayOutView() = 0;
    // -- end of VT command set services --

    // ---- Character families (VT): keyboard and painting ----
    // The bytes the keyboard map gives a VT key function (in VT52 mode the VT52 table's); nothing
    // when the map has none.
    virtual std::optional<QByteArray> VtKeySequence(int functionId, bool vt52) const = 0;
    // Typing is echoed locally: never while the host echoes, always while the session agreed to
    // echo, else as TerminalOptions 0x4 says.
    virtual bool LocalEcho() const = 0;
    // The family the profile asks for (a 3270 or 5250 session fallen back to NVT keeps its own).
    virtual int ConfiguredFamily() const = 0;
    // Lines the view shows scrolled back from the live screen (0 = live); moving the view (clamped
    // to the history); back to the live screen.
    virtual int ScrollBackLines() const = 0;
    virtual void ScrollBackTo(int lines) = 0;
    virtual void ReturnToLiveScreen() = 0;
    // The screen font draws the PC line-drawing characters itself ("Terminal", "MS LineDraw" or a
    // font of the OEM character set).
    virtual bool FontHasLineDrawing() const = 0;
    // The 80-character status text.
    virtual QString StatusText() const = 0;
    // Appends the text to the session log while logging is on and a log file is named; a failed
    // write switches logging off.
    virtual void LogText(const QString& text) = 0;
    // -- end of VT keyboard and painting services --

    // ---- 5250 family ----
    // The 5250 query response of the session's terminal model (found by the profile's model
    // name); empty when the model has none.
    virtual std::span<const std::uint8_t> QueryResponse5250() const = 0;
    // A command line the host asks to run (the host PC command). It runs only after the user
    // confirmed this exact text: split into an argument list and started without a shell; when it
    // cannot start, only a document or an address it names (http, https, mailto, an existing file
    // that is not executable) is opened instead. True when it ran or was opened.
    virtual bool RunHostPcCommand(const QString& command, bool wait) = 0;
    // A line for the printer session's log.
    virtual void PrinterLog5250(const QString& line) = 0;
    // Print data of the 5250 printer for its job; an empty array ends the job.
    virtual void PrintData5250(const QByteArray& data) = 0;
    // -- end of 5250 family services --

protected:
    SessionServices() = default;
    SessionServices(const SessionServices&) = default;
    SessionServices& operator=(const SessionServices&) = default;
};

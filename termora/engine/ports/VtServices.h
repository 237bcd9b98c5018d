#pragma once
// VtServices: what the character families (VT) ask besides: scroll-back, logging, print screen, the
// host's title and commands, key sequences, local echo.
// One role of SessionServices; the session implements it; a test may give this role alone.

#include <QByteArray>
#include <QString>
#include <optional>

class VtServices
{
public:
    virtual ~VtServices() = default;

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
    // The connection speaks Telnet, so a data byte 0xFF goes doubled; an SSH channel without
    // Telnet carries every byte as it is.
    virtual bool TelnetOnConnection() const = 0;
    // The session sends Telnet BINARY (it agreed to the host's DO BINARY): its bytes reach the
    // host's terminal as they are, CR LF included.
    virtual bool SendsBinary() const = 0;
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

protected:
    VtServices() = default;
    VtServices(const VtServices&) = default;
    VtServices& operator=(const VtServices&) = default;
};

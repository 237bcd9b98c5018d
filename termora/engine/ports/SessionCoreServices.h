#pragma once
// SessionCoreServices: what every terminal family asks of its session: bytes to the host, the
// screen buffer and its cursor, the status message, the bell, the trace, the clock, the options and
// the ANSI code page, the print jobs.
// One role of SessionServices; the session implements it; a test may give this role alone.

#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/printer/PrintJobSink.h"

#include <QString>
#include <cstdint>
#include <span>

class SessionCoreServices
{
public:
    virtual ~SessionCoreServices() = default;

    // Sends the bytes to the host now, as they are (Telnet commands); nothing goes out unless the
    // session is connected. The count sent, or 0.
    virtual int SendToHost(const std::uint8_t* bytes, int count) = 0;
    // Sends the bytes to the host now as data: each 0xFF doubled where the connection speaks
    // Telnet, as they are on an SSH channel without it. The count sent (doubles included), or 0.
    virtual int SendHostData(const std::uint8_t* bytes, int count) = 0;
    // A record: the bytes as data (as SendHostData sends them), then IAC EOR, in one send.
    virtual int SendHostRecord(const std::uint8_t* bytes, int count) = 0;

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
    // Grows each time the screen is marked changed: equal counts mean no one marked a change in
    // between.
    virtual std::uint64_t ScreenChangeCount() const = 0;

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
    // Whether the trace is open and not paused: a family formats its debug lines (one per host
    // order or command it handles or drops) only then.
    virtual bool IsTracing() const { return false; }

    // Seconds since 1970 by the session's clock (which tests set).
    virtual std::int64_t CurrentTime() const = 0;
    // The profile's TerminalOptions bits, read at each use so that a settings change applies at
    // once.
    virtual std::uint32_t TerminalOptions() const = 0;
    // The Windows code page of the texts the session exchanges with the user and the host.
    virtual int AnsiCodePage() const = 0;
    // Where the host's print data goes: the session's print jobs (printer sessions, the VT
    // printer controller and auto print).
    virtual PrintJobSink& PrintJobs() = 0;

protected:
    SessionCoreServices() = default;
    SessionCoreServices(const SessionCoreServices&) = default;
    SessionCoreServices& operator=(const SessionCoreServices&) = default;
};

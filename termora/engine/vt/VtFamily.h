#pragma once
// VtFamily: the character families (NVT, ANSI, VT100, VT220) of one session.
//
// Data flow: the session's Telnet parser hands each run of received data bytes to HostData, which
// runs them through the byte machine and writes characters into the session's screen buffer;
// typed characters go out through Character. The family keeps its own state (VtState: parse
// state, cursor, margins, rendition) and reaches the session only through SessionServices. The
// session installs the family's routines in its TerminalPersonality as one-line forwarders.
//
// This first form shows printable characters and carries out CR, LF, BS and BEL; escape and
// control sequences are recognised and passed over whole, so that what a host sends to format its
// output never shows up as text.
//
// GUI thread only.

#include "termora/engine/vt/VtState.h"

#include <QString>
#include <cstdint>

class SessionServices;

class VtFamily
{
public:
    explicit VtFamily(SessionServices& session) : m_session(session) {}

    // Full reset: modes, margins and colours as after power-on, a blank screen of the session's
    // current size, the cursor home.
    void Reset();
    // A run of received bytes. Takes the bytes up to the next IAC, or a doubled IAC as one data
    // byte 0xFF, and returns how many it took: 0 for an empty run or one that starts with a Telnet
    // command (the Telnet parser's).
    int HostData(int length, const std::uint8_t* bytes);
    // A typed character goes to the host in the session's ANSI code page; the host echoes it.
    // 0 when the code page has no bytes for it.
    int Character(char16_t character);

    // The text of a screen row: one character per cell, the cells' bytes read in the session's
    // ANSI code page, controls as blanks. Empty for a row outside the screen.
    QString RowText(int row) const;

    // The modes, cursor and margins; what the host's sequences set, and tests set directly.
    VtState& State() { return m_state; }
    const VtState& State() const { return m_state; }

private:
    void Parse(const std::uint8_t* bytes, int count);
    void WriteCharacter(unsigned character);
    // A line feed's move: at the bottom margin the scroll region scrolls up, elsewhere the cursor
    // goes down a row (never past the last row).
    void AdvanceLine();
    void ScrollUp();
    // Whether the session's buffer holds the whole screen.
    bool ScreenAllocated() const;

    SessionServices& m_session;
    VtState m_state;
};

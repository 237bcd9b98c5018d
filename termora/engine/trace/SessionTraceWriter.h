#pragma once
// SessionTraceWriter: a session's records in the main frame's socket trace (data, hidden data,
// log lines, Telnet commands, keystrokes and key functions), each stamped with the session's
// socket. Nothing is written while the trace is closed or paused.

#include "termora/model/TerminalFamilies.h"

#include <QString>
#include <cstdarg>
#include <cstdint>
#include <functional>

class CSocketTrace;

class SessionTraceWriter
{
public:
    // `trace` gives the frame's trace (or null); `socket` the session's socket handle (0 none).
    SessionTraceWriter(std::function<CSocketTrace*()> trace, std::function<int()> socket);

    // The trace is open and not paused.
    bool IsActive() const;
    // Data of the kind ('<' received, '>' sent); `characterTable` shows the bytes of the text
    // column (null: as they are).
    void Data(const std::uint8_t* bytes, int count, char kind,
              const unsigned char* characterTable) const;
    // A record that says data went by without showing it ("[hidden]"): for secrets.
    void Hidden(char kind) const;
    // A text record of the kind.
    void Text(char kind, const QString& text) const;
    // "RCVD: IAC ..." (direction '<') or "SENT: IAC ..." as a ';' record.
    void Telnet(char direction, const QString& command) const;
    // A typed character; one above 255 as "U+XXXX (bytes in the ANSI code page)".
    void Character(char16_t character, int ansiCodePage) const;
    // A key function by its name ("<Enter>", "<CursorTo 5>"); ids below 256 are characters.
    void KeyFunction(int functionId, TerminalFamily family) const;
    // Clears the trace's character table when it is the one given (a code page going away).
    void ForgetCharacterTable(const unsigned char* table) const;

    // A printf-style text cut to 511 characters, never inside a character.
    static QString Format(const char* format, va_list arguments);
    // The text of a key-function record.
    static QString KeyFunctionText(int functionId, TerminalFamily family);

private:
    CSocketTrace* Open() const;

    std::function<CSocketTrace*()> m_trace;
    std::function<int()> m_socket;
};

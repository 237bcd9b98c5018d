#pragma once
// The socket trace: one file per program of what its sockets send and receive, the keystrokes of
// its sessions and free log lines.
//
// The program's main frame owns the trace; sessions and other parts write records into it through
// the frame, on the GUI thread only. A record has a kind, the socket it concerns (0 for none) and
// its data. The file holds either readable text or binary records, both in Windows-1252 (the ANSI
// code page of the Windows programs), so trace files read the same as theirs.
//
// Text form, each line ended by CR LF:
//   "HH:MM:SS.mmm" (UTC), then " Socket=<handle> (<a.b.c.d>:<port>)" when the socket's IPv4 peer
//   is known, then ": " and by kind
//     ';' the text, without one trailing LF and then one trailing CR;
//     '<' "<n> bytes rcvd", '>' "<n> bytes sent", followed by hex dump lines of 32 bytes:
//         "%0.8X  " offset, 32 columns "%0.2X" (blanks past the end) with a blank after every 4th
//         and another after every 16th, then the line's bytes as characters (through the character
//         table when one is set; '.' for anything outside 0x20-0x7E);
//     '~' "KeyStroke: " and the text.
//   State lines "Trace <started|paused|resumed|stopped|closed> <local date> <local time> local."
//   ("%x %X" under the current locale) are ';' records.
//
// Binary form, each record a 60-byte header and its payload:
//   0 0xFF, 1 kind, 2 58 (16-bit), 4 the UTC time as a SYSTEMTIME (year, month, day of week with
//   0 = Sunday, day, hour, minute, second, milliseconds; 16-bit each), 20 socket handle (32-bit),
//   24 peer IPv4 address in network byte order, 28 peer port in host byte order, 30 address family
//   2 (the peer fields are zero unless the socket is given and its IPv4 peer is known), 32 26 zero
//   bytes, 58 payload length (16-bit); all numbers little-endian. The payload is the data bytes
//   ('<', '>') or the text ('~', ';') without line end. A payload longer than 65535 bytes is
//   written as several records of the same kind, socket and time, each of at most 65535 bytes.
//
// Secrets: WriteHidden writes a record whose content is the fixed mask "[hidden]" in place of the
// data, and never sees the data, so the trace shows neither the secret nor its length. Text form:
// ';' "[hidden]", '~' "KeyStroke: [hidden]", '<' "[hidden] bytes rcvd", '>' "[hidden] bytes sent"
// (no dump lines); binary form: a record of the kind whose payload is the 8 bytes "[hidden]".
//
// The file is taken by platform::WritePlace's rule (another user's link, pipe, device or file
// where other users may write is refused), without blocking: a pipe is written only while a
// reader takes what comes (none at the open, or one that takes nothing for a few seconds, fails
// as any write does).
//
// A write that fails closes the trace and returns the file error cause (FileErrorCause.h); the
// caller learns of it only through that value and IsActive().

#include "platform/WritePlace.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <ctime>

class CSocketTrace
{
public:
    enum class Kind : char {
        Log = ';',
        Received = '<',
        Sent = '>',
        KeyStroke = '~',
    };

    // The moment a record is written: the UTC time with milliseconds for the record stamp and the
    // local time for the state lines.
    struct Time
    {
        std::tm utc;
        int milliseconds;
        std::tm local;
    };

    CSocketTrace() = default;
    // Writes the state line "closed" when a file is open, then closes it.
    virtual ~CSocketTrace();
    CSocketTrace(const CSocketTrace&) = delete;
    CSocketTrace& operator=(const CSocketTrace&) = delete;

    // 256 entries mapping each data byte to the character shown in the text column of hex dumps;
    // null shows the bytes as they are. Set by the owner before it writes data records.
    const unsigned char* characterTable = nullptr;

    // Opens the trace file: created and emptied, or with append created when missing and written
    // at its end. A new file is readable by its owner only. Writes the first line (null or empty:
    // none) as a ';' record and then the state line "started". A trace already open is stopped
    // first. Returns 0, or the file error cause; on failure (writing the first lines included) the
    // trace is closed.
    int Open(const QString& fileName, const QString& firstLine, bool binary, bool append);
    // The cause of the last Open's failure in words, for the program's message: the refusal of
    // the rule naming what was refused, else the text of the cause Open returned.
    QString OpenFailureText(int cause) const;

    // One record; nothing (and 0) while the trace is closed or paused. Text is converted to the
    // ANSI code page; bytes are taken as they are (for ';' and '~', as ANSI text). Returns 0 or
    // the file error cause, in which case the trace is closed.
    int Write(Kind kind, int socket, QStringView text);
    int Write(Kind kind, int socket, QByteArrayView data);
    int Write(Kind kind, int socket, const void* data, qsizetype count);
    // A record whose data is secret (a password): only the mask is written (see above).
    int WriteHidden(Kind kind, int socket);

    // Writes "paused" and then stops recording; true when it is paused now (it was open and not
    // paused, and the state line could be written).
    bool Pause();
    // Resumes recording and writes "resumed"; true when it was open and paused.
    bool Resume();
    // Writes "stopped" (also while paused) and closes the file; true when a file was open.
    bool Stop();

    bool IsActive() const { return m_fd >= 0; }
    bool IsPaused() const { return m_paused; }
    const QString& FileName() const { return m_fileName; }

    // The system clock: UTC and local time now.
    static Time SystemTime();

protected:
    // Where the stamps come from; tests set a fixed clock. A function rather than a virtual, so
    // that the destructor's "closed" line takes its stamp from the same clock.
    using Clock = Time (*)();
    void SetClock(Clock clock) { m_clock = clock; }

private:
    int writeRecord(Kind kind, int socket, QByteArrayView data, bool hidden, const Time& time);
    int writeStateLine(const char* state);
    int writeAll(const QByteArray& bytes);
    void closeFile();

    Clock m_clock = &SystemTime;
    // Where the last Open led, or what it refused.
    platform::WritePlace m_place;
    int m_fd = -1;
    bool m_pipe = false;
    QString m_fileName;
    bool m_binary = false;
    bool m_paused = false;
};

#pragma once

#include <QByteArray>

#include <cstdint>

// Splits what the control connection receives into reply lines and finds where each reply ends.
//
// A line ends with CR LF or a lone LF (a CR not followed by LF is an ordinary character); a
// partial last line waits for the next bytes. A line longer than 3 characters that does not begin
// with a blank carries the leading decimal number as its code. A line whose fourth character is a
// blank and whose code is positive ends a reply, except inside a multi-line reply ("ddd-" first
// line): there only a line beginning with the same code and a blank ends it, so a text line that
// merely looks like a reply cannot end it early.
class CFtpReplyParser
{
public:
    struct Line
    {
        QByteArray text; // without its line end
        int code = 0;    // leading number, 0 when the line has none
        bool ends = false;
    };

    // Appends received bytes.
    void Feed(const char* data, std::size_t length);
    void Feed(const QByteArray& data) { Feed(data.constData(), std::size_t(data.size())); }

    // Takes the next complete line; false when none is complete yet. For a line that ends a
    // reply, FirstLine() and Code() then describe that reply.
    bool Next(Line& line);

    // The first line of the reply that the last line taken belongs to.
    const QByteArray& FirstLine() const { return m_firstLine; }
    // Bytes held that do not yet form a complete line.
    std::size_t Pending() const { return std::size_t(m_buffer.size() - m_offset); }
    void Reset();

    // The leading code of a line by the rule above.
    static int LeadingCode(const QByteArray& line);
    // The size a 150 reply announces: the number after the first '(' (0 without one).
    static uint64_t AnnouncedSize(const QByteArray& line);

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    QByteArray m_firstLine;
    int m_multiLineCode = 0; // code of the open multi-line reply, 0 outside one
    bool m_inReply = false;
};

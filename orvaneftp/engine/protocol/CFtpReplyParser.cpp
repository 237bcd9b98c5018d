/*
 * Cuts received bytes into lines and marks the line that ends a reply. Feed appends to one buffer
 * and Next moves m_offset past a line at a time, so taking a line does not shift the bytes behind
 * it. m_inReply and m_multiLineCode carry the state of an open reply from one call of Next to the
 * following one.
 */
#include "orvaneftp/engine/protocol/CFtpReplyParser.h"

void CFtpReplyParser::Feed(const char* data, std::size_t length)
{
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    m_buffer.append(data, qsizetype(length));
}

bool CFtpReplyParser::Next(Line& line)
{
    const qsizetype end = m_buffer.indexOf('\n', m_offset);
    if (end < 0)
        return false;
    qsizetype textEnd = end;
    if (textEnd > m_offset && m_buffer[textEnd - 1] == '\r')
        --textEnd;
    line.text = m_buffer.mid(m_offset, textEnd - m_offset);
    m_offset = end + 1;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }

    line.code = LeadingCode(line.text);
    if (!m_inReply) {
        m_inReply = true;
        m_firstLine = line.text;
        m_multiLineCode = 0;
        if (line.code > 0 && line.text.size() > 3 && line.text[3] == '-')
            m_multiLineCode = line.code;
    }
    const bool blankFourth = line.text.size() > 3 && line.text[3] == ' ';
    // After "230-Hello" a line "220 text" does not end the reply, while "230 Done" does.
    if (m_multiLineCode != 0)
        line.ends = blankFourth && line.code == m_multiLineCode;
    else
        line.ends = blankFourth && line.code > 0;
    if (line.ends)
        m_inReply = false;
    return true;
}

void CFtpReplyParser::Reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_firstLine.clear();
    m_multiLineCode = 0;
    m_inReply = false;
}

int CFtpReplyParser::LeadingCode(const QByteArray& line)
{
    if (line.size() <= 3 || line[0] == ' ')
        return 0;
    int code = 0;
    // Stopping after nine digits keeps the code at 999999999 at most, which fits an int.
    for (qsizetype i = 0; i < line.size() && i < 9; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            break;
        code = code * 10 + (c - '0');
    }
    return code;
}

uint64_t CFtpReplyParser::AnnouncedSize(const QByteArray& line)
{
    const qsizetype open = line.indexOf('(');
    if (open < 0)
        return 0;
    uint64_t size = 0;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = uint64_t(c - '0');
        // Tested before multiplying: size * 10 + digit fits only while size is at most (UINT64_MAX
        // - digit) / 10.
        if (size > (UINT64_MAX - digit) / 10)
            return 0; // no sensible size
        size = size * 10 + digit;
    }
    return size;
}

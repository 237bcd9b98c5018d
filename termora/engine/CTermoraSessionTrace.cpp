// Trace records of a session (data, log lines, Telnet commands, keystrokes) and the statistics of
// host response times.
#include "termora/engine/CTermoraSession.h"

#include "common/CSocketTrace.h"
#include "common/CTermoraCodePage.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"
#include "platform/MessagePump.h"
#include "termora/engine/SessionFrame.h"
#include "termora/model/CTermoraStatic.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// A text record holds at most 511 characters.
constexpr int kTraceTextLimit = 511;

// The function id from which key functions carry a screen position (CursorTo).
constexpr int kCursorToFunction = 50000;

QString FormatTraceText(const char* format, va_list arguments)
{
    // The text is UTF-8: room for the limit's characters at four bytes each, and the cut is made
    // between characters, never inside one.
    char buffer[kTraceTextLimit * 4 + 1];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (length < 0)
        return QString();
    QString text = QString::fromUtf8(buffer, std::min<int>(length, int(sizeof buffer) - 1));
    if (text.size() > kTraceTextLimit)
        text.truncate(text.at(kTraceTextLimit - 1).isHighSurrogate() ? kTraceTextLimit - 1
                                                                     : kTraceTextLimit);
    return text;
}

// The socket handle that records carry; 0 while the session has no socket.
int TraceHandle(const platform::AsyncSocket& socket)
{
    return socket.handle() < 0 ? 0 : socket.handle();
}

} // namespace

bool CTermoraSession::IsTracing() const
{
    if (!m_frame)
        return false;
    const CSocketTrace* trace = m_frame->Trace();
    return trace && trace->IsActive() && !trace->IsPaused();
}

void CTermoraSession::TraceData(const std::uint8_t* bytes, int count, char kind)
{
    if (!IsTracing())
        return;
    if (kind == '>' && m_hideSentData) {
        // The bytes are a secret: the caller writes one hidden record for all of them.
        m_hiddenDataSent = true;
        return;
    }
    CSocketTrace* trace = m_frame->Trace();
    // While the host sends EBCDIC (record mode, which runs only while the host sends BINARY), the
    // text column of the dump shows it through the host code page.
    const bool ebcdic = IsRecordFamily(m_currentFamily) && m_hostCodePage;
    trace->characterTable = ebcdic ? m_hostCodePage->GetHostToTextTable().data() : nullptr;
    trace->Write(static_cast<CSocketTrace::Kind>(kind), TraceHandle(*this), bytes,
                 count > 0 ? count : 0);
}

void CTermoraSession::TraceHidden(char kind)
{
    if (IsTracing())
        m_frame->Trace()->WriteHidden(static_cast<CSocketTrace::Kind>(kind), TraceHandle(*this));
}

void CTermoraSession::TraceText(char kind, const char* format, ...)
{
    if (!IsTracing())
        return;
    va_list arguments;
    va_start(arguments, format);
    const QString text = FormatTraceText(format, arguments);
    va_end(arguments);
    m_frame->Trace()->Write(static_cast<CSocketTrace::Kind>(kind), TraceHandle(*this), text);
}

void CTermoraSession::TraceTelnet(char direction, const char* format, ...)
{
    if (!IsTracing())
        return;
    va_list arguments;
    va_start(arguments, format);
    const QString command = FormatTraceText(format, arguments);
    va_end(arguments);
    const QString line =
        (direction == '<' ? QStringLiteral("RCVD: IAC ") : QStringLiteral("SENT: IAC ")) + command;
    m_frame->Trace()->Write(CSocketTrace::Kind::Log, TraceHandle(*this), line);
}

void CTermoraSession::TraceCharacter(char16_t character)
{
    if (!IsTracing())
        return;
    QString text;
    if (character > 255) {
        const QByteArray bytes =
            WideToMultiByte(QString(QChar(character)), unsigned(m_ansiCodePage));
        text = QStringLiteral("U+%1 (%2)")
                   .arg(QString::number(unsigned(character), 16).toUpper(), BytesToHex(bytes));
    } else {
        text = QString(QChar(character));
    }
    m_frame->Trace()->Write(CSocketTrace::Kind::KeyStroke, TraceHandle(*this), text);
}

void CTermoraSession::TraceKeyFunction(int functionId, TerminalFamily family)
{
    if (functionId == -1 || !IsTracing())
        return;
    QString text;
    if (functionId >= kCursorToFunction && family != 0) {
        QString name = CTermoraStatic::GetFunctionName(family, kCursorToFunction);
        if (name.isEmpty())
            name = QStringLiteral("CursorTo");
        text = QStringLiteral("<%1 %2>").arg(name).arg(functionId - kCursorToFunction);
    } else if (functionId >= 0 && functionId < 256 && family != 0) {
        text = QString(QChar(char16_t(functionId)));
    } else {
        const QString name = functionId < 0
            ? QString()
            : CTermoraStatic::GetFunctionName(family, unsigned(functionId));
        text = u'<' + name + u'>';
    }
    m_frame->Trace()->Write(CSocketTrace::Kind::KeyStroke, TraceHandle(*this), text);
}

void CTermoraSession::StopLogging()
{
    if (m_personality.FlushLog)
        (this->*m_personality.FlushLog)();
    m_loggingEnabled = false;
}

void CTermoraSession::RecordResponseTime()
{
    // Unsigned difference: right across a wrap of the tick counter.
    const std::uint32_t elapsed = platform::tickCount() - m_aidTime;
    m_lastResponseTime = elapsed;
    m_responseMaximum = std::max(m_responseMaximum, elapsed);
    m_responseTotal += elapsed;
    ++m_responseBuckets[std::min<std::uint32_t>(elapsed / 1000, 10)];
}

QString CTermoraSession::FormatResponseTime(int which) const
{
    std::uint32_t milliseconds = 0;
    if (which == 0) {
        std::uint32_t responses = 0;
        for (std::uint32_t count : m_responseBuckets)
            responses += count;
        milliseconds = m_responseTotal / (responses ? responses : 1);
    } else if (which == 1) {
        milliseconds = m_responseMaximum;
    } else {
        return QString();
    }
    return QString::asprintf("%.2d:%.2d.%.1d", int(milliseconds / 60000),
                             int((milliseconds / 1000) % 60), int((milliseconds % 1000) / 100));
}

std::uint32_t CTermoraSession::GetResponseTimeCount(int first, int end) const
{
    const int buckets = int(m_responseBuckets.size());
    end = std::min(end, buckets);
    if (end <= 0)
        return 0;
    if (first >= end)
        return m_responseBuckets[std::size_t(end - 1)];
    std::uint32_t count = 0;
    for (int bucket = std::max(first, 0); bucket < end; ++bucket)
        count += m_responseBuckets[std::size_t(bucket)];
    return count;
}

void CTermoraSession::ResetResponseTimes()
{
    m_responseBuckets.fill(0);
    m_responseTotal = 0;
    m_responseMaximum = 0;
}

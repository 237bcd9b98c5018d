/*
 * Turns a session's events into records of a trace it does not own. The trace is fetched through a
 * callback for every record, so it may appear, close or pause between two calls without the writer
 * being told. Each writing method goes through Open first and drops the record when that gives
 * null; the socket is asked for only after that. Text, Telnet and the key methods build strings,
 * while Data hands over raw bytes with a table for showing them.
 */
#include "termora/engine/trace/SessionTraceWriter.h"

#include "common/CSocketTrace.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyFunctionIds.h"

#include <algorithm>
#include <cstdio>

namespace {

// A text record holds at most 511 characters.
constexpr int kTraceTextLimit = 511;

} // namespace

SessionTraceWriter::SessionTraceWriter(std::function<CSocketTrace*()> trace,
                                       std::function<int()> socket)
    : m_trace(std::move(trace)), m_socket(std::move(socket))
{
}

CSocketTrace* SessionTraceWriter::Open() const
{
    CSocketTrace* trace = m_trace ? m_trace() : nullptr;
    return trace && trace->IsActive() && !trace->IsPaused() ? trace : nullptr;
}

bool SessionTraceWriter::IsActive() const
{
    return Open() != nullptr;
}

QString SessionTraceWriter::Format(const char* format, va_list arguments)
{
    // The text is UTF-8: room for the limit's characters at four bytes each, and the cut is made
    // between characters, never inside one.
    char buffer[kTraceTextLimit * 4 + 1];
    // The result is the length the whole text would have had, not what fitted, so it is capped
    // before the buffer is read.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (length < 0)
        return QString();
    QString text = QString::fromUtf8(buffer, std::min<int>(length, int(sizeof buffer) - 1));
    // A QString counts UTF-16 units. When unit 511 is the first half of a surrogate pair, the cut
    // moves back to 510 units so that no lone half remains.
    if (text.size() > kTraceTextLimit)
        text.truncate(text.at(kTraceTextLimit - 1).isHighSurrogate() ? kTraceTextLimit - 1
                                                                     : kTraceTextLimit);
    return text;
}

void SessionTraceWriter::Data(const std::uint8_t* bytes, int count, char kind,
                              const unsigned char* characterTable) const
{
    CSocketTrace* trace = Open();
    if (!trace)
        return;
    // Set before every write because the trace keeps the pointer from the previous record. It also
    // stays there afterwards, hence ForgetCharacterTable.
    trace->characterTable = characterTable;
    trace->Write(static_cast<CSocketTrace::Kind>(kind), m_socket(), bytes, count > 0 ? count : 0);
}

void SessionTraceWriter::Hidden(char kind) const
{
    if (CSocketTrace* trace = Open())
        trace->WriteHidden(static_cast<CSocketTrace::Kind>(kind), m_socket());
}

void SessionTraceWriter::Text(char kind, const QString& text) const
{
    if (CSocketTrace* trace = Open())
        trace->Write(static_cast<CSocketTrace::Kind>(kind), m_socket(), text);
}

void SessionTraceWriter::Telnet(char direction, const QString& command) const
{
    Text(';', (direction == '<' ? QStringLiteral("RCVD: IAC ") : QStringLiteral("SENT: IAC "))
             + command);
}

void SessionTraceWriter::Character(char16_t character, int ansiCodePage) const
{
    CSocketTrace* trace = Open();
    if (!trace)
        return;
    QString text;
    if (character > 255) {
        const QByteArray bytes = WideToMultiByte(QString(QChar(character)), unsigned(ansiCodePage));
        text = QStringLiteral("U+%1 (%2)")
                   .arg(QString::number(unsigned(character), 16).toUpper(), BytesToHex(bytes));
    } else {
        text = QString(QChar(character));
    }
    trace->Write(CSocketTrace::Kind::KeyStroke, m_socket(), text);
}

QString SessionTraceWriter::KeyFunctionText(int functionId, TerminalFamily family)
{
    // These ids carry a position as an offset: 50005 gives "<CursorTo 5>". Family 0 skips this
    // case and the character case and goes to the name lookup.
    if (functionId >= keysshared::KeyCursorTo && family != 0) {
        QString name = CTermoraStatic::GetFunctionName(family, keysshared::KeyCursorTo);
        if (name.isEmpty())
            name = QStringLiteral("CursorTo");
        return QStringLiteral("<%1 %2>").arg(name).arg(functionId - keysshared::KeyCursorTo);
    }
    if (functionId >= 0 && functionId < 256 && family != 0)
        return QString(QChar(char16_t(functionId)));
    const QString name =
        functionId < 0 ? QString() : CTermoraStatic::GetFunctionName(family, unsigned(functionId));
    return u'<' + name + u'>';
}

void SessionTraceWriter::KeyFunction(int functionId, TerminalFamily family) const
{
    // Only -1 is dropped; other negative ids are written as "<>".
    if (functionId == -1)
        return;
    if (CSocketTrace* trace = Open())
        trace->Write(CSocketTrace::Kind::KeyStroke, m_socket(),
                     KeyFunctionText(functionId, family));
}

void SessionTraceWriter::ForgetCharacterTable(const unsigned char* table) const
{
    // Open is bypassed on purpose: a paused or closed trace can still hold the pointer.
    CSocketTrace* trace = m_trace ? m_trace() : nullptr;
    if (trace && table && trace->characterTable == table)
        trace->characterTable = nullptr;
}

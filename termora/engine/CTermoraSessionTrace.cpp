// Trace records of a session (data, log lines, Telnet commands, keystrokes), written by
// trace/SessionTraceWriter.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"

#include "common/CTermoraCodePage.h"
#include "termora/engine/ports/SessionFrame.h"

#include <cstdarg>

CSocketTrace* CTermoraSession::FrameTrace() const
{
    return m_frame ? m_frame->Trace() : nullptr;
}

bool CTermoraSession::IsTracing() const
{
    return m_collaborators->traceWriter.IsActive();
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
    // While the host sends EBCDIC (record mode, which runs only while the host sends BINARY), the
    // text column of the dump shows it through the host code page.
    const bool ebcdic = IsRecordFamily(m_currentFamily) && m_hostCodePage;
    m_collaborators->traceWriter.Data(bytes, count, kind,
                       ebcdic ? m_hostCodePage->GetHostToTextTable().data() : nullptr);
}

void CTermoraSession::TraceHidden(char kind)
{
    m_collaborators->traceWriter.Hidden(kind);
}

void CTermoraSession::TraceText(char kind, const char* format, ...)
{
    if (!IsTracing())
        return;
    va_list arguments;
    va_start(arguments, format);
    const QString text = SessionTraceWriter::Format(format, arguments);
    va_end(arguments);
    m_collaborators->traceWriter.Text(kind, text);
}

void CTermoraSession::TraceTelnet(char direction, const char* format, ...)
{
    if (!IsTracing())
        return;
    va_list arguments;
    va_start(arguments, format);
    const QString command = SessionTraceWriter::Format(format, arguments);
    va_end(arguments);
    m_collaborators->traceWriter.Telnet(direction, command);
}

void CTermoraSession::TraceCharacter(char16_t character)
{
    m_collaborators->traceWriter.Character(character, m_ansiCodePage);
}

void CTermoraSession::TraceKeyFunction(int functionId, TerminalFamily family)
{
    m_collaborators->traceWriter.KeyFunction(functionId, family);
}


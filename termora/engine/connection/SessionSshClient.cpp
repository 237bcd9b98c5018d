/*
 * Passes the SSH client's events on to the sink under the session's control id, with two flags
 * deciding what still gets through. A retired client is cut off entirely; a detached one can still
 * write to the session's socket. While the session's receive loop runs, data is declined, and a
 * close or error only sets a flag that ReportHeldEnd later replays through the same handlers.
 */
#include "termora/engine/connection/SessionSshClient.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/connection/SshEventSink.h"

#include <utility>

SessionSshClient::SessionSshClient(CTermoraSession& session, SshEventSink& sink, int controlId)
    : m_session(session), m_sink(sink), m_controlId(controlId)
{
}

void SessionSshClient::onSend(const QByteArray& raw)
{
    if (m_retired)
        return;
    if (!m_detached) {
        m_sink.OnSshSend(m_controlId, raw);
        return;
    }
    // Bytes for a socket that is no longer connected are dropped.
    if (m_session.State() == SocketStateConnected)
        m_session.SendData(raw.constData(), int(raw.size()));
}

QByteArray SessionSshClient::onReceive(int maxCount)
{
    return m_detached || m_retired ? QByteArray() : m_sink.OnSshReceive(m_controlId, maxCount);
}

void SessionSshClient::onClosed()
{
    if (m_session.InSshReceiveLoop())
        m_closeHeld = true;
    else if (!m_detached && !m_retired)
        m_sink.OnSshClosed(m_controlId);
}

void SessionSshClient::onError(int code)
{
    // Only the fact of an error is kept, not its code: ReportHeldEnd reads lastError() when it
    // replays it.
    if (m_session.InSshReceiveLoop())
        m_errorHeld = true;
    else if (!m_detached && !m_retired)
        m_sink.OnSshError(m_controlId, code);
}

// Each flag is cleared before its handler runs, so a handler that finds the receive loop running
// again can set it anew without losing the event.
void SessionSshClient::ReportHeldEnd()
{
    // As the client tells them: the error first, then the close that follows it.
    if (std::exchange(m_errorHeld, false))
        onError(lastError());
    if (std::exchange(m_closeHeld, false))
        onClosed();
}

platform::SshHostKeyAnswer SessionSshClient::onServerKey(const platform::SshHostKey& key)
{
    return m_detached || m_retired ? platform::SshHostKeyAnswer::Reject : m_sink.OnSshServerKey(m_controlId, key);
}

void SessionSshClient::onAuthenticationFailed(int method)
{
    if (!m_detached && !m_retired)
        m_sink.OnSshAuthenticationFailed(m_controlId, method);
}

bool SessionSshClient::onKeyboardInteractive(const QString& name, const QString& instruction,
                                             const QList<Prompt>& prompts, QStringList& answers)
{
    return !m_detached && !m_retired
        && m_sink.OnSshKeyboardInteractive(m_controlId, name, instruction, prompts, answers);
}

bool SessionSshClient::onData(const QByteArray& bytes)
{
    if (m_detached || m_retired)
        return true; // nobody reads them any more
    // False leaves the bytes with the client, true counts them as taken.
    if (m_session.InSshReceiveLoop())
        return false;
    m_sink.OnSshData(m_controlId, bytes);
    return true;
}

bool SessionSshClient::onPasswordPrompt(const QString& prompt, QString& answer)
{
    return !m_detached && !m_retired && m_sink.OnSshPasswordPrompt(m_controlId, prompt, answer);
}

#pragma once
// A session's SSH client: the platform client whose events go to the document the session is
// attached to (SshEventSink), under the session's control id.
//
// Decrypted bytes are handed to the sink as they come, except while the session pulls them itself
// (its receive loop), when they stay for receiveData; an end of the connection met meanwhile (the
// host's close, an error) is held until the session has handed on every byte that came before it
// (ReportHeldEnd). A detached client (the session is being destroyed) tells the sink nothing more:
// what it still has to send goes straight to the socket.

#include "platform/SshClient.h"

class CTermoraSession;
class SshEventSink;

class SessionSshClient : public platform::SshClient
{
public:
    SessionSshClient(CTermoraSession& session, SshEventSink& sink, int controlId);

    int ControlId() const { return m_controlId; }
    void Detach() { m_detached = true; }
    // An ended client that may still be inside one of its calls: whatever it still does (a late
    // disconnect, an error, a close) belongs to a connection that is gone and reaches nobody, not
    // the connection the session may have made meanwhile.
    void Retire() { m_retired = true; }
    // Tells the sink of the end held during the session's receive loop, if there was one.
    void ReportHeldEnd();

protected:
    void onSend(const QByteArray& raw) override;
    QByteArray onReceive(int maxCount) override;
    void onClosed() override;
    void onError(int code) override;
    platform::SshHostKeyAnswer onServerKey(const platform::SshHostKey& key) override;
    void onAuthenticationFailed(int method) override;
    bool onKeyboardInteractive(const QString& name, const QString& instruction,
                               const QList<Prompt>& prompts, QStringList& answers) override;
    bool onData(const QByteArray& bytes) override;
    bool onPasswordPrompt(const QString& prompt, QString& answer) override;

private:
    CTermoraSession& m_session;
    SshEventSink& m_sink;
    int m_controlId;
    bool m_detached = false;
    bool m_retired = false;
    bool m_errorHeld = false;
    bool m_closeHeld = false;
};

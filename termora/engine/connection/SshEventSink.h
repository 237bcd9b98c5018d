#pragma once
// Where a session's SSH client reports its events: the document the session is attached to.
//
// Each session's SSH client carries the control id kControlIdBase + session number (32500 to
// 32598); the sink finds the session by it and drops an event whose session is no longer open.
// Every call arrives on the GUI thread from inside a call the session made into its client, so a
// handler must not destroy the session (it may mark it for closing).

#include "platform/SshClient.h"
#include "platform/SshHostKey.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class SshEventSink
{
public:
    static constexpr int kControlIdBase = 32499;

    virtual ~SshEventSink() = default;

    // Raw bytes the client has for the server: they go out on the session's socket.
    virtual void OnSshSend(int controlId, const QByteArray& raw) = 0;
    // Raw bytes the client asks for: at most maxCount bytes taken from the session's receive
    // buffer (empty when none wait).
    virtual QByteArray OnSshReceive(int controlId, int maxCount) = 0;
    // The SSH connection ended (by the server, or after an error).
    virtual void OnSshClosed(int controlId) = 0;
    // The SSH connection failed with an SSH error code (platform/SshError.h).
    virtual void OnSshError(int controlId, int code) = 0;
    // The server's host key: accept, accept and remember, or refuse.
    virtual platform::SshHostKeyAnswer OnSshServerKey(int controlId,
                                                      const platform::SshHostKey& key) = 0;
    // A login method (bit: 1 host list, 2 public key, 4 password, 8 host based, 16
    // keyboard-interactive) failed.
    virtual void OnSshAuthenticationFailed(int controlId, int method) = 0;
    // Keyboard-interactive prompts: one answer per prompt and true, or false to cancel.
    virtual bool OnSshKeyboardInteractive(int controlId, const QString& name,
                                          const QString& instruction,
                                          const QList<platform::SshClient::Prompt>& prompts,
                                          QStringList& answers) = 0;
    // Decrypted bytes from the host, for the session's Telnet byte parser.
    virtual void OnSshData(int controlId, const QByteArray& bytes) = 0;
    // A password prompt: the answer and true, or false to cancel.
    virtual bool OnSshPasswordPrompt(int controlId, const QString& prompt, QString& answer) = 0;
};

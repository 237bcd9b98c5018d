#pragma once
// CTermoraDoc: the one document. It stores nothing; it is the command target through which the
// sessions' sockets reach the sessions (ID_SOCKET_EVENT), and its new-document step binds each
// newly opened session to the view. It is also where the sessions' SSH clients report their
// events (SshEventSink; those handlers are in CTermoraDocSsh.cpp).
//
// The main frame owns it. GUI thread only.

#include "platform/CommandTarget.h"
#include "termora/engine/connection/SshEventSink.h"

#include <cstdint>

class CMSocket;
class CMainFrame;
class CTermoraSession;

class CTermoraDoc : public platform::CommandTarget, public SshEventSink
{
public:
    explicit CTermoraDoc(CMainFrame& frame) : m_frame(frame) {}

    // The first open session (slot order) not yet attached to the document is attached to it and
    // the view and starts connecting; it is then activated, or closed when it cannot be used.
    bool OnNewDocument();

    // ID_SOCKET_EVENT with a SocketNotification; anything else is not the document's.
    bool onCommand(std::uint32_t id, int code, void* extra) override;

    // A notification of an open session's socket goes to the session; a session then marked for
    // closing is closed later (WM_CLOSE_SESSION posted to the frame), otherwise the sessions in
    // the middle of a type-ahead replay go on with it. Notifications of sockets that are no open
    // session are dropped.
    void OnSocketEvent(CMSocket* socket, int code, int value);

    // ---- SSH events (CTermoraDocSsh.cpp); an event of no open session is dropped ----

    // Raw bytes go out on the session's socket (traced as '>' while the trace is on and
    // Configuration/TraceSSHPackets is set); without a socket a session marked for closing is
    // closed later.
    void OnSshSend(int controlId, const QByteArray& raw) override;
    // At most maxCount bytes out of the session's receive buffer (traced as '<', as above).
    QByteArray OnSshReceive(int controlId, int maxCount) override;
    // The session handles the host's close; a session then marked for closing is closed later.
    void OnSshClosed(int controlId) override;
    // A code other than the session's last one is remembered, shown on the status line and, unless
    // it is 114 (no more login methods), in a message box: a repeated code is shown once.
    void OnSshError(int controlId, int code) override;
    // A known key is accepted. An unknown key that the profile saved before is accepted too. Any
    // other key is shown with its fingerprint (as a changed key when the known-hosts file or the
    // profile holds another one): Yes saves it in the profile, No accepts it once, Cancel refuses.
    platform::SshHostKeyAnswer OnSshServerKey(int controlId,
                                              const platform::SshHostKey& key) override;
    void OnSshAuthenticationFailed(int controlId, int method) override;
    // One login dialog per prompt; a cancelled one clears the answers.
    bool OnSshKeyboardInteractive(int controlId, const QString& name, const QString& instruction,
                                  const QList<platform::SshClient::Prompt>& prompts,
                                  QStringList& answers) override;
    // The host's bytes go to the session's Telnet parser as they came: no code page conversion.
    void OnSshData(int controlId, const QByteArray& bytes) override;
    bool OnSshPasswordPrompt(int controlId, const QString& prompt, QString& answer) override;

private:
    // The open session of an SSH client's control id, or null.
    CTermoraSession* SshSession(int controlId) const;
    // Asks for one answer in the SSH login dialog's prompt mode; false on Cancel.
    bool AskSshPrompt(const QString& prompt, bool hiddenEcho, QString& answer);

    CMainFrame& m_frame;
};

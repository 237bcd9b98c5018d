// The document's answers to the events of the sessions' SSH clients.
#include "termora/shell/CTermoraDoc.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/AsyncSocket.h"
#include "platform/MessageBox.h"
#include "platform/SecretWipe.h"
#include "platform/SshError.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/connection/SshErrorText.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/ShellStringIds.h"
#include "termora/shell/SshHostKeyText.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

bool SocketExists(const CTermoraSession& session)
{
    return session.handle() != platform::kInvalidSocket;
}

// SSH packets go to the trace only while it runs and the user asked for them.
bool TracesSshPackets(const CTermoraSession& session)
{
    // The setting is looked up only while a trace runs, so untraced packets cost no profile read.
    // A missing setting counts as 0, which leaves the packets out.
    if (!session.IsTracing())
        return false;
    platform::AppBase* app = platform::AppBase::instance();
    return app
        && app->GetProfileIntEx(QStringLiteral("Configuration"),
                                QStringLiteral("TraceSSHPackets"), 0)
               != 0;
}

// Each method is a single bit value and is matched whole: 4 gives "Password", but a combination
// such as 6 (2 + 4) gives "Invalid".
QString AuthenticationMethodName(int method)
{
    switch (method) {
    case 1:
        return QStringLiteral("RHOSTS");
    case 2:
        return QStringLiteral("Public key");
    case 4:
        return QStringLiteral("Password");
    case 8:
        return QStringLiteral("Host based");
    case 16:
        return QStringLiteral("Keyboard-interactive");
    default:
        return QStringLiteral("Invalid");
    }
}

} // namespace

// A control id is kControlIdBase plus the slot number: kControlIdBase + 3 means slot 3, and
// kControlIdBase itself gives 0, which is no slot. The range is checked before the table is asked,
// and callers must expect null, since an event can arrive after its session has gone.
CTermoraSession* CTermoraDoc::SshSession(int controlId) const
{
    const SessionSlotTable& table = m_frame.Slots();
    const int number = controlId - kControlIdBase;
    if (number < 1 || number > table.Capacity())
        return nullptr;
    CTermoraSession* session = table.At(number);
    return session && m_frame.IsSessionOpen(session) ? session : nullptr;
}

void CTermoraDoc::OnSshSend(int controlId, const QByteArray& raw)
{
    CTermoraSession* session = SshSession(controlId);
    if (!session)
        return;
    // Without a socket the bytes are dropped. This is also where a session marked for closing gets
    // its close posted; it is posted rather than run here because the SSH client is still in the
    // middle of this call.
    if (!SocketExists(*session)) {
        if (session->IsMarkedForClosing())
            m_frame.PostCloseSession(session);
        return;
    }
    const int count = static_cast<int>(raw.size());
    if (TracesSshPackets(*session)) {
        session->TraceText(';', "%d bytes sent (SSH raw data)", count);
        session->TraceData(reinterpret_cast<const std::uint8_t*>(raw.constData()), count, '>');
    }
    session->SendData(raw.constData(), count);
}

QByteArray CTermoraDoc::OnSshReceive(int controlId, int maxCount)
{
    CTermoraSession* session = SshSession(controlId);
    if (!session || maxCount <= 0)
        return QByteArray();
    // The smaller of the two counts wins: with 500 bytes waiting and a maxCount of 200, 200 are
    // read and the other 300 stay for the next call.
    const int count = std::min(session->ReceivedCount(), maxCount);
    if (count <= 0)
        return QByteArray();
    // The buffer starts uninitialised, so it is cut to the count ReadReceived returns; otherwise a
    // short read would pass stray memory to the SSH client as packet data.
    QByteArray bytes(count, Qt::Uninitialized);
    bytes.truncate(session->ReadReceived(bytes.data(), count));
    if (TracesSshPackets(*session)) {
        session->TraceText(';', "%d bytes rcvd (SSH packet)", int(bytes.size()));
        session->TraceData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           int(bytes.size()), '<');
    }
    return bytes;
}

void CTermoraDoc::OnSshClosed(int controlId)
{
    CTermoraSession* session = SshSession(controlId);
    if (!session)
        return;
    // The host's close is handled only while the socket exists. With the socket already gone, just
    // the check for a pending close remains.
    if (SocketExists(*session)) {
        // The session may show a message box, whose modal loop can run a close posted earlier.
        const std::weak_ptr<const void> life = session->LifeToken();
        session->OnHostClosed();
        // The token is tested first, because the session pointer may dangle once the handler has
        // returned; only a session that is alive and still open is used below.
        if (life.expired() || !m_frame.IsSessionOpen(session))
            return;
    }
    if (session->IsMarkedForClosing())
        m_frame.PostCloseSession(session);
}

void CTermoraDoc::OnSshError(int controlId, int code)
{
    CTermoraSession* session = SshSession(controlId);
    if (!session || code == session->LastSshError())
        return;
    // The code is remembered before the message box opens, so the same error arriving while the
    // box's modal loop runs is dropped instead of opening a second box. The session is not touched
    // after the box, as it may be gone by then.
    session->SetLastSshError(code);
    QString text = SshErrorText(static_cast<std::uint32_t>(code));
    if (text.isEmpty())
        text = LoadResourceString(shelltext::UnknownWord);
    const QString message =
        FormatString(LoadResourceString(shelltext::SshConnectionFailed), code, text);
    session->ShowStatusMessage(message);
    // The client reports no more methods after the last login method failed; the failed method
    // was told already, so it is not shown again.
    if (code != platform::SSH_ERROR_NO_MORE_AUTH_METHODS)
        platform::messageBox(message, QString(), platform::MB_OK | platform::MB_ICONWARNING,
                             &m_frame);
}

// The answer comes from two sources, the known-hosts status in the key and the key text saved in
// the profile; the user is asked only when these do not settle it. An event of no open session is
// refused, so no key is accepted without a session to hold it.
platform::SshHostKeyAnswer CTermoraDoc::OnSshServerKey(int controlId,
                                                       const platform::SshHostKey& key)
{
    using platform::SshHostKeyAnswer;
    using platform::SshHostKeyStatus;
    CTermoraSession* session = SshSession(controlId);
    if (!session)
        return SshHostKeyAnswer::Reject;
    if (key.status == SshHostKeyStatus::Known)
        return SshHostKeyAnswer::Accept;

    // The profile's saved text is compared exactly: a key that differs in letter case is another.
    const QString keyText = SshHostKeyText::KeyText(key);
    const QString saved = session->Profile().SSHHostKey;
    // An empty saved text means that no key was saved, which is not a difference. An unknown key
    // with nothing saved therefore leads to the first-time question, while an unknown key with
    // another text saved leads to the warning.
    const bool savedDiffers = !saved.isEmpty() && saved != keyText;
    if (key.status == SshHostKeyStatus::Unknown && !saved.isEmpty() && !savedDiffers)
        return SshHostKeyAnswer::Accept;

    // A key with status Changed is asked about even when the profile holds exactly this text: the
    // shortcut above is for Unknown keys only.
    const bool changed = key.status == SshHostKeyStatus::Changed || savedDiffers;
    const QString message = FormatString(
        LoadResourceString(changed ? shelltext::SshHostKeyChanged : shelltext::SshNewHostKey),
        SshHostKeyText::AlgorithmName(key), key.fingerprint());
    // The box runs a modal loop: the session may go meanwhile. Enter must not take a key that
    // changed: Cancel is then the default button; the first-time question keeps Yes.
    const std::weak_ptr<const void> life = session->LifeToken();
    const int answer = platform::messageBox(
        message, QString(),
        platform::MB_YESNOCANCEL
            | (changed ? platform::MB_ICONWARNING | platform::MB_DEFBUTTON3
                       : platform::MB_ICONQUESTION),
        &m_frame);
    switch (answer) {
    case platform::IDYES:
        // The profile belongs to the session, so it is written only if the session outlived the
        // box. An empty key text is not stored, since it would read as "no key saved" next time.
        // In both cases the client still gets AcceptAndSave.
        if (!life.expired() && !keyText.isEmpty()) {
            session->Profile().SSHHostKey = keyText;
            session->Profile().Modified = true;
        }
        return SshHostKeyAnswer::AcceptAndSave;
    case platform::IDNO:
        return SshHostKeyAnswer::Accept;
    // Any result other than Yes or No refuses the key.
    default:
        return SshHostKeyAnswer::Reject;
    }
}

void CTermoraDoc::OnSshAuthenticationFailed(int controlId, int method)
{
    if (!SshSession(controlId))
        return;
    platform::messageBox(FormatString(LoadResourceString(shelltext::SshAuthenticationFailed),
                                      AuthenticationMethodName(method)),
                         QString(), platform::MB_OK | platform::MB_ICONWARNING, &m_frame);
}

// Runs the login dialog with a single field labelled with the prompt. On Cancel the caller's
// answer is left as it was.
bool CTermoraDoc::AskSshPrompt(const QString& prompt, bool hiddenEcho, QString& answer)
{
    CSSHLoginDialog dialog(&m_frame);
    dialog.SetSingleField(true);
    dialog.SetHiddenEcho(hiddenEcho);
    dialog.SetFirstLabel(prompt);
    if (!dialog.DoModal())
        return false;
    answer = dialog.FirstValue();
    return true;
}

// Answers are collected in the order of the prompts, one for each, so the client can match them by
// position. An empty prompt list succeeds with no answers and shows no dialog. The session is only
// checked at the start and no pointer to it is kept, so it may close while a dialog is open.
bool CTermoraDoc::OnSshKeyboardInteractive(int controlId, const QString&, const QString&,
                                           const QList<platform::SshClient::Prompt>& prompts,
                                           QStringList& answers)
{
    answers.clear();
    if (!SshSession(controlId))
        return false;
    for (const platform::SshClient::Prompt& prompt : prompts) {
        QString answer;
        // The prompt says whether typing may be shown, the dialog whether it is hidden, hence the
        // negation.
        if (!AskSshPrompt(prompt.text, !prompt.echo, answer)) {
            // The answers given before the cancel are secrets too.
            for (QString& given : answers)
                platform::wipeSecret(given);
            answers.clear();
            return false;
        }
        answers.append(answer);
    }
    return true;
}

void CTermoraDoc::OnSshData(int controlId, const QByteArray& bytes)
{
    CTermoraSession* session = SshSession(controlId);
    if (!session || bytes.isEmpty())
        return;
    session->ProcessReceivedData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 static_cast<int>(bytes.size()));
}

bool CTermoraDoc::OnSshPasswordPrompt(int controlId, const QString& prompt, QString& answer)
{
    if (!SshSession(controlId))
        return false;
    // A password prompt carries no echo flag, so the typing is hidden in every case.
    return AskSshPrompt(prompt, true, answer);
}

// The main frame's DDE server "Termora": the callback's dispatch by transaction type, the
// conversations, the SYSTEM topic and the execute commands of both kinds of topic. The session
// items (request, poke, advise) are the session's.
#include "termora/shell/CMainFrame.h"

#include "common/ResourceText.h"
#include "common/TextSplit.h"
#include "platform/AppBase.h"
#include "platform/DdeCodes.h"
#include "platform/DeferredNoticeBoxes.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/keys/MacroPlayer.h"
#include "termora/engine/dde/DdeItems.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/script/ScriptHost.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/ShellMessages.h"
#include "termora/shell/ShellStringIds.h"

#include <QLabel>
#include <QtEndian>

namespace {

namespace dde = platform::dde;

// Turns DDE transactions into actions on the open sessions and on the frame itself. A client first
// asks to connect, then the confirm stores its conversation handle, and later transactions must
// bring both the topic and that handle to reach the same session. Handle 0 means "no conversation"
// for the SYSTEM topic and the sessions alike, so a lookup with 0 finds a session still free to be
// taken. InitializeDde has to succeed before any of this runs, and UninitializeDde ends it.
const QString kServiceName = QStringLiteral("Termora");
const QString kSystemTopic = QStringLiteral("SYSTEM");

// Topic, service and item names are compared without regard to case, so a client may ask for
// "system" as well as "SYSTEM".
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool servedFormat(std::uint32_t format)
{
    return format == dde::CF_TEXT || format == dde::CF_UNICODETEXT;
}

} // namespace

bool CMainFrame::InitializeDde()
{
    // A second call keeps the registered server and reports success.
    if (m_ddeServer)
        return true;
    // The server stays local until Register succeeds, so a non-null m_ddeServer means a registered
    // one. The callback captures this frame, which must therefore outlive the server.
    auto server = std::make_unique<platform::DdeServer>(
        [this](const platform::DdeTransaction& transaction) {
            return DdeServerCallback(transaction);
        });
    if (!server->Register(kServiceName)) {
        platform::messageBox(LoadResourceString(shelltext::DdeInitFailed), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        return false;
    }
    m_ddeServer = std::move(server);
    return true;
}

void CMainFrame::UninitializeDde()
{
    if (!m_ddeServer)
        return;
    // The SYSTEM conversation is ended while the server still exists to do it; its handle is then
    // zeroed, so a later registration starts with the topic free.
    if (m_ddeSystemConversation != 0)
        m_ddeServer->Disconnect(m_ddeSystemConversation);
    m_ddeSystemConversation = 0;
    m_ddeServer->Unregister();
    m_ddeServer.reset();
}

QString CMainFrame::MessageText() const
{
    // Without a message pane the text is empty, which OnDdeRequest turns into "no data" for the
    // "sbmsg" item.
    return m_messagePane ? m_messagePane->text() : QString();
}

QString CMainFrame::GetDdeText(std::uint32_t format, const QByteArray& data)
{
    if (format == dde::CF_TEXT) {
        // The text ends at the first zero byte, or at the end of the data when there is none, so a
        // client need not send the terminator.
        const qsizetype end = data.indexOf('\0');
        return platform::decodeWindows1252(
            QByteArrayView(data).first(end < 0 ? data.size() : end));
    }
    // Wide text: whole characters within the data only, up to the first zero.
    QString text;
    // Halving the size drops an odd last byte: 5 bytes give 2 characters, and the loop never reads
    // past the data.
    const qsizetype count = data.size() / 2;
    text.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = qFromLittleEndian<std::uint16_t>(data.constData() + 2 * i);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

CTermoraSession* CMainFrame::FindSessionByConversation(
    const QString& topic, platform::DdeConversation conversation) const
{
    // Topic and handle must both match. If two open sessions share a topic and the first is
    // already in conversation, a lookup with handle 0 passes over it and returns the second.
    for (CTermoraSession* session : m_slots.OpenSessions()) {
        if (session->Dde().Conversation() == conversation && sameText(session->Dde().Topic(), topic))
            return session;
    }
    // "session#n" names the session in slot n.
    CTermoraSession* session = m_slots.FindByTopic(topic);
    if (session && session->Dde().Conversation() == conversation)
        return session;
    return nullptr;
}

platform::DdeAnswer CMainFrame::DdeServerCallback(const platform::DdeTransaction& t)
{
    // What a transaction only tells the user (a session or script that cannot start, and why)
    // comes after its answer: a box inside the transaction would hold the client, and every
    // client queued behind it, until the user had read it. A question whose answer decides the
    // result is asked inside it.
    const platform::DeferredNoticeBoxes notices;
    platform::DdeAnswer answer;
    switch (t.type) {
    case dde::XTYP_CONNECT:
        answer.value = OnDdeConnect(t.topic, t.service) ? 1 : 0;
        break;
    case dde::XTYP_WILDCONNECT:
        answer.pairs = OnDdeWildConnect(t.topic, t.service);
        break;
    case dde::XTYP_CONNECT_CONFIRM:
        OnDdeConnectConfirm(t.conversation, t.topic, t.service);
        break;
    case dde::XTYP_DISCONNECT:
        OnDdeDisconnect(t.conversation);
        break;
    case dde::XTYP_EXECUTE:
        answer.value = OnDdeExecute(t.conversation, t.topic, t.format, t.data);
        break;
    case dde::XTYP_REQUEST:
    // An advise request asks for an item's current value just as a plain request does, so both
    // take the same path.
    case dde::XTYP_ADVREQ:
        answer.data = OnDdeRequest(t.format, t.conversation, t.topic, t.item);
        break;
    case dde::XTYP_POKE:
        answer.value = OnDdePoke(t.format, t.conversation, t.topic, t.item, t.data);
        break;
    case dde::XTYP_ADVSTART:
        answer.value = OnDdeAdvStart(t.format, t.conversation, t.topic, t.item) ? 1 : 0;
        break;
    case dde::XTYP_ADVSTOP:
        answer.value = OnDdeAdvStop(t.format, t.conversation, t.topic, t.item) ? 1 : 0;
        break;
    default:
        break;
    }
    return answer;
}

bool CMainFrame::OnDdeConnect(const QString& topic, const QString& service)
{
    if (!sameText(service, kServiceName))
        return false;
    // SYSTEM takes one client at a time: while a handle is stored, a further connect is refused.
    if (sameText(topic, kSystemTopic))
        return m_ddeSystemConversation == 0;
    // Searching with handle 0 accepts the topic only if a matching session has no client yet.
    // Nothing is reserved here; the handle is stored at the confirm.
    return FindSessionByConversation(topic, 0) != nullptr;
}

std::vector<std::pair<QString, QString>> CMainFrame::OnDdeWildConnect(const QString& topic,
                                                                      const QString& /*service*/)
{
    std::vector<std::pair<QString, QString>> pairs;
    // An empty topic matches everything that is free. With two open sessions, one of them taken,
    // and SYSTEM free, the client is offered two pairs: the free session and SYSTEM.
    for (CTermoraSession* session : m_slots.OpenSessions()) {
        if ((topic.isEmpty() || sameText(session->Dde().Topic(), topic))
            && session->Dde().Conversation() == 0)
            pairs.emplace_back(kServiceName, session->Dde().Topic());
    }
    if ((topic.isEmpty() || sameText(topic, kSystemTopic)) && m_ddeSystemConversation == 0)
        pairs.emplace_back(kServiceName, kSystemTopic);
    return pairs;
}

void CMainFrame::OnDdeConnectConfirm(platform::DdeConversation conversation, const QString& topic,
                                     const QString& service)
{
    if (!sameText(service, kServiceName))
        return;
    if (sameText(topic, kSystemTopic)) {
        m_ddeSystemConversation = conversation;
        return;
    }
    // The session is looked up again with handle 0, as at the connect. Storing the handle makes it
    // taken, and from here on it is found by this handle.
    if (CTermoraSession* session = FindSessionByConversation(topic, 0))
        session->Dde().SetConversation(conversation);
}

void CMainFrame::OnDdeDisconnect(platform::DdeConversation conversation)
{
    // Without this test, 0 would equal the handle of a free SYSTEM topic or of the first session
    // without a client, and that session's advise state would be cleared.
    if (conversation == 0)
        return;
    if (conversation == m_ddeSystemConversation) {
        m_ddeSystemConversation = 0;
        return;
    }
    for (CTermoraSession* session : m_slots.OpenSessions()) {
        if (session->Dde().Conversation() == conversation) {
            session->Dde().SetConversation(0);
            // The advise state goes with the conversation, so the next client of this session does
            // not inherit it.
            session->Dde().SetAdvise(false, false);
            return;
        }
    }
}

std::uint32_t CMainFrame::OnDdeExecute(platform::DdeConversation conversation,
                                       const QString& topic, std::uint32_t format,
                                       const QByteArray& data)
{
    QString operand = GetDdeText(format, data);
    // The first word selects the command and the operand is what follows it, such as a topic, a
    // script path or a macro name.
    const QString word = SplitAtChar(operand, u' ');
    const auto is = [&](const char* text) {
        return word.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    };

    if (conversation != 0 && conversation == m_ddeSystemConversation
        && sameText(topic, kSystemTopic)) {
        if (is("connect") || is("start")) {
            // An open session with this topic is not opened twice; the client is refused and can
            // connect to it instead.
            if (FindSessionByTopic(operand))
                return dde::DDE_FNOTPROCESSED;
            const auto profile = m_store.FindSessionProfile(operand);
            if (!profile)
                return dde::DDE_FNOTPROCESSED;
            // Success is judged by looking the topic up again afterwards, not by the call itself.
            OpenSession(FindFreeSessionNumber(), profile);
            // A session that could not open may still hold its slot, closing once the boxes up
            // now are gone: it is refused all the same.
            const CTermoraSession* opened = FindSessionByTopic(operand);
            return opened && !opened->IsMarkedForClosing() && !m_closesWaiting.contains(opened)
                ? dde::DDE_FACK
                : dde::DDE_FNOTPROCESSED;
        }
        if (is("disconnect") || is("close")) {
            CTermoraSession* session = FindSessionByTopic(operand);
            if (!session)
                return dde::DDE_FNOTPROCESSED;
            CloseSession(session);
            return dde::DDE_FACK;
        }
        if (is("script"))
            return StartDdeScript(nullptr, operand);
        // "key" followed by a name and the bare name lead to the same lookup. A negative id means
        // the name is unknown.
        const QString name = is("key") ? operand : word;
        const int id = CTermoraStatic::GetFunctionIdByName(0, name);
        if (id < 0)
            return dde::DDE_FNOTPROCESSED;
        // Exit runs after the transaction has been answered.
        if (std::uint32_t(id) == menuid::Exit)
            post(shellmsg::WM_COMMAND, std::uintptr_t(id), 0);
        else
            send(shellmsg::WM_COMMAND, std::uintptr_t(id), 0);
        return dde::DDE_FACK;
    }

    CTermoraSession* session = FindSessionByConversation(topic, conversation);
    // Handle 0 must be refused even when a session was found, because the lookup with 0 returns a
    // session that has no client.
    if (!session || conversation == 0)
        return dde::DDE_FNOTPROCESSED;
    if (is("disconnect") || is("close")) {
        // The handle is cleared before closing, so a later disconnect for this conversation no
        // longer matches the session.
        session->Dde().SetConversation(0);
        CloseSession(session);
        return dde::DDE_FACK;
    }
    if (is("script")) {
        // A session runs one DDE script at a time; busy tells the client that it may try again,
        // unlike a plain refusal.
        if (m_scripts->RunningScript(session))
            return dde::DDE_FBUSY;
        return StartDdeScript(session, operand);
    }
    if (is("macro")) {
        auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance());
        if (app && app->IsMacrosMenuDisabled())
            return dde::DDE_FNOTPROCESSED;
        auto macro = m_store.FindMacro(operand);
        if (!macro)
            return dde::DDE_FNOTPROCESSED;
        // Ownership of the macro passes to the player, so it must not be used after this line.
        session->Macros().Play(std::move(macro));
        return dde::DDE_FACK;
    }
    const QString name = is("key") ? operand : word;
    // Names are resolved for the session's current family here, whereas the SYSTEM topic uses
    // family 0.
    const int id = CTermoraStatic::GetFunctionIdByName(session->CurrentFamily(), name);
    if (id < 0)
        return dde::DDE_FNOTPROCESSED;
    session->ExecuteKeyFunction(id);
    return dde::DDE_FACK;
}

std::uint32_t CMainFrame::StartDdeScript(CTermoraSession* session, const QString& path)
{
    // The path is remembered even if the script then fails to start.
    m_lastScriptPath = path;
    return m_scripts->Run(session, path, true) ? dde::DDE_FACK : dde::DDE_FNOTPROCESSED;
}

std::optional<QByteArray> CMainFrame::OnDdeRequest(std::uint32_t format,
                                                   platform::DdeConversation conversation,
                                                   const QString& topic, const QString& item)
{
    if (!servedFormat(format) || conversation == 0)
        return std::nullopt;
    if (conversation == m_ddeSystemConversation && sameText(topic, kSystemTopic)) {
        QString text;
        if (sameText(item, QStringLiteral("sessions"))) {
            // With no session open this gives "0", which is not empty and so is still sent.
            // "activesession" without an active session leaves the text empty and yields no data.
            text = QString::number(m_slots.OpenCount());
        } else if (sameText(item, QStringLiteral("activesession"))) {
            if (CTermoraSession* active = m_slots.Active())
                text = QString::number(active->GetSessionNumber());
        } else if (sameText(item, QStringLiteral("sbmsg"))) {
            text = MessageText();
        }
        if (text.isEmpty())
            return std::nullopt;
        return DdeItems::FormatText(format, text);
    }
    CTermoraSession* session = FindSessionByConversation(topic, conversation);
    if (!session)
        return std::nullopt;
    // The message text belongs to the frame, so it is handed to the session along with the frame's
    // handle.
    return session->Dde().Request(format, item, MessageText(), handle());
}

std::uint32_t CMainFrame::OnDdePoke(std::uint32_t format, platform::DdeConversation conversation,
                                    const QString& topic, const QString& item,
                                    const QByteArray& data)
{
    // The SYSTEM topic has nothing to poke, so it is refused before any session is searched.
    if (!servedFormat(format) || conversation == 0 || sameText(topic, kSystemTopic))
        return dde::DDE_FNOTPROCESSED;
    CTermoraSession* session = FindSessionByConversation(topic, conversation);
    if (!session)
        return dde::DDE_FNOTPROCESSED;
    return session->Dde().Poke(item, GetDdeText(format, data));
}

bool CMainFrame::OnDdeAdvStart(std::uint32_t format, platform::DdeConversation conversation,
                               const QString& topic, const QString& item)
{
    if (!servedFormat(format) || conversation == 0)
        return false;
    // The SYSTEM conversation's handle is not stored in a session by the confirm, so an advise on
    // that topic finds none and is refused.
    CTermoraSession* session = FindSessionByConversation(topic, conversation);
    return session && session->Dde().AdviseStart(item);
}

bool CMainFrame::OnDdeAdvStop(std::uint32_t format, platform::DdeConversation conversation,
                              const QString& topic, const QString& item)
{
    if (!servedFormat(format) || conversation == 0)
        return false;
    CTermoraSession* session = FindSessionByConversation(topic, conversation);
    return session && session->Dde().AdviseStop(item);
}

void CMainFrame::OnDdeAdvise(int item, CTermoraSession* session)
{
    // The pointer is only compared until it is known to be an open session.
    if (m_ddeServer && m_slots.IsOpen(session))
        session->Dde().PostAdvise(*m_ddeServer, item);
}

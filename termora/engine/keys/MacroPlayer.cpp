#include "termora/engine/keys/MacroPlayer.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyFunctionIds.h"

namespace {

// The number after a key-function name (a cursor position for CursorMove); 0 when there is none
// or it is out of range: a negative or huge number would name another key function.
int MacroKeyNumber(QStringView text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok && number >= 0 && number <= 0xFFFF ? number : 0;
}

} // namespace

MacroPlayer::MacroPlayer(SessionAutomation& session, Hooks hooks)
    : m_session(session), m_hooks(std::move(hooks))
{
}

void MacroPlayer::End()
{
    m_macro.reset();
    m_position = 0;
    m_waitCount = 0;
    m_cancel = false;
    if (m_hooks.cancelPause)
        m_hooks.cancelPause();
}

void MacroPlayer::Play(std::shared_ptr<CTermoraMacro> macro)
{
    if (!macro)
        return;
    if (m_hooks.started)
        m_hooks.started(macro->GetName());
    if (m_hooks.cancelPause)
        m_hooks.cancelPause();
    m_macro = std::move(macro);
    m_position = 0;
    m_waitCount = 0;
    m_cancel = false;
    ++m_number;
    Run();
}

void MacroPlayer::Resume()
{
    if (!m_macro)
        return;
    if (m_cancel) {
        End();
        return;
    }
    if (--m_waitCount > 0) {
        if (m_hooks.schedulePause && m_hooks.schedulePause())
            return;
        m_waitCount = 0;
    }
    Run();
}

void MacroPlayer::Run()
{
    const std::weak_ptr<const void> life = m_session.LifeToken();
    const std::uint32_t replay = m_number;
    const std::shared_ptr<CTermoraMacro> playing = m_macro;
    for (;;) {
        // A copy: the messages may delete the session, and this player with it.
        if (const std::function<void()> pump = m_hooks.pumpMessages)
            pump();
        // The session was closed, or another replay took over, while messages were handled.
        if (life.expired() || m_number != replay)
            return;
        if (m_cancel)
            break;
        const QString token = playing->NextToken(m_position);
        if (token.isEmpty())
            break;
        if (token.size() > 2 && token.startsWith(QLatin1Char('<'))
            && token.endsWith(QLatin1Char('>'))) {
            const QString content = token.mid(1, token.size() - 2);
            if (content.startsWith(QLatin1Char(','))) {
                // One second per comma. When the owner cannot wait now the pause cannot be
                // kept; the replay goes on.
                m_waitCount = int(content.size());
                if (m_hooks.schedulePause && m_hooks.schedulePause())
                    return;
                m_waitCount = 0;
                continue;
            }
            if (!RunKey(content)) {
                if (life.expired())
                    return;
                break;
            }
        } else {
            for (const QChar character : token) {
                m_session.TypeCharacter(character.unicode());
                if (life.expired())
                    return;
            }
        }
        if (life.expired() || m_number != replay)
            return;
    }
    End();
}

bool MacroPlayer::RunKey(const QString& content)
{
    const qsizetype blank = content.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? content : content.left(blank);
    const QStringView numberText =
        blank < 0 ? QStringView() : QStringView(content).mid(blank + 1);
    const int number = MacroKeyNumber(numberText);
    const TerminalFamily family = m_session.RequestedFamily();

    int functionId = CTermoraStatic::GetFunctionIdByName(family, name);
    if (functionId >= 0) {
        // "CursorMove n" stands for "CursorTo n", the cursor to position n.
        if (!numberText.trimmed().isEmpty()
            && name.compare(QLatin1String("CursorMove"), Qt::CaseInsensitive) == 0
            && CTermoraStatic::FindKeyFunction(family, keysshared::KeyCursorTo))
            functionId = keysshared::KeyCursorTo;
        m_session.ExecuteKeyFunction(functionId + number);
        return true;
    }
    functionId = CTermoraStatic::GetFunctionIdByName(0, name);
    if (functionId >= 0) {
        if (m_hooks.command)
            m_hooks.command(std::uint32_t(functionId), number);
        return true;
    }
    if (const std::optional<QByteArray> bytes = CTermoraStatic::ParseControlSequence(content)) {
        if (!bytes->isEmpty() && m_hooks.sendBytes)
            m_hooks.sendBytes(*bytes);
        return true;
    }
    m_cancel = true;
    if (m_hooks.tell)
        m_hooks.tell(FormatString(LoadResourceString(sessiontext::InvalidMacroKey), name),
                     platform::MB_ICONEXCLAMATION);
    return false;
}

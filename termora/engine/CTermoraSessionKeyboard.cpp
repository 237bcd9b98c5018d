// The session's keyboard services: what the families' keyboards ask of it (KeyboardServices, the
// 3270 family's slots are personality/Personality3270's), and the key entry points of
// SessionAutomation, which forward to keys/KeyInput.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/keys/KeyInput.h"

#include "common/CTermoraCodePage.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/KeyIdentity.h"
#include "platform/MessageBoxStyle.h"
#include "platform/MessagePump.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>

// ---- Key path (keys/KeyInput) ----

void CTermoraSession::ClearKeyMapped()
{
    m_keyInput->ClearKeyMapped();
}

int CTermoraSession::ExecuteKeyFunction(int functionId)
{
    return m_keyInput->ExecuteKeyFunction(functionId);
}

int CTermoraSession::TypeCharacter(char16_t character)
{
    return m_keyInput->TypeCharacter(character);
}

// ---- Type-ahead ----

bool CTermoraSession::PushTypeAhead(std::uint8_t kind, int value)
{
    return m_keyInput->PushTypeAhead(kind, value);
}

bool CTermoraSession::TypeAheadWaiting() const
{
    return m_keyInput->TypeAheadWaiting();
}

void CTermoraSession::ClearTypeAhead()
{
    m_keyInput->ClearTypeAhead();
}

void CTermoraSession::KeyboardUnlocked()
{
    m_keyInput->KeyboardUnlocked();
}

// ---- What the 3270 keyboard asks of the session ----

std::uint32_t CTermoraSession::KeyboardOptions() const
{
    return m_profile->KeyboardOptions;
}

std::uint8_t CTermoraSession::HeldModifiers() const
{
    return platform::KeyIdentity::currentModifiers();
}

QLocale::Language CTermoraSession::KeyboardLanguage() const
{
    // The input method knows the layout's language; without a GUI, the user's locale.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::inputMethod()->locale().language();
    return QLocale().language();
}

void CTermoraSession::RunKeyFunction(int functionId)
{
    ExecuteKeyFunction(functionId);
}

int CTermoraSession::TypeKeyCharacter(char16_t character)
{
    return TypeCharacter(character);
}

void CTermoraSession::StartResponseClock()
{
    m_collaborators->responseTimes.Start(platform::tickCount());
}

void CTermoraSession::StopResponseClock()
{
    m_collaborators->responseTimes.Stop(platform::tickCount());
}

std::uint16_t CTermoraSession::CharacterToHost(char16_t character) const
{
    // Before the settings load the session's code page, the built-in one.
    static const CTermoraCodePage builtIn;
    return (m_hostCodePage ? *m_hostCodePage : builtIn).ToHost(character);
}

QString CTermoraSession::AttentionKeyText(bool sysReq) const
{
    const QString& own = sysReq ? m_profile->SysreqKeyString : m_profile->AttnKeyString;
    if (!own.isEmpty())
        return own;
    platform::AppBase* app = platform::AppBase::instance();
    if (!app)
        return QString();
    return app->GetProfileStringEx(QStringLiteral("3270"), sysReq ? QStringLiteral("SysreqKeyString")
                                                                  : QStringLiteral("AttnKeyString"));
}

void CTermoraSession::ShowFormattedMessage(std::uint16_t textId, const QString& first,
                                           const QString& second)
{
    TellUser(FormatString(LoadResourceString(textId), first, second),
             platform::MB_ICONEXCLAMATION);
}


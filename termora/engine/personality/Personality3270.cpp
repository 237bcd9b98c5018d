#include "termora/engine/personality/Personality3270.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/PresentationState.h"
#include "termora/engine/HllRequestArea.h"
#include "termora/engine/KeyboardStatus.h"
#include "termora/engine/ScreenTextArea.h"

constexpr TerminalPersonality Personality3270::kTable = {
    .Install = &Install,
    .Remove = &Remove,
    .HostData = &HostData,
    .Paint = &Paint,
    .KeyFunction = &KeyFunction,
    .Character = &Character,
    .MouseAction = &MouseAction,
    .EraseSelection = &EraseSelection,
    .PasteText = &PasteText,
    .GetText = &GetText,
    .GetTextAt = &GetTextAt,
    .SetCursor = &SetCursor,
    .HllapiFunction = &HllapiFunction,
    .DbcsCellKind = &DbcsCellKind,
    .StatusText = &StatusText,
    .IsFieldAttribute = &IsFieldAttribute,
    .KeyboardState = &KeyboardState,
    .ResetKeyboard = &ResetKeyboard,
};

void Personality3270::Install(CTermoraSession& s)
{
    s.BeginRecordInstall(kTable);
    s.m_tn3270.Install();
    s.EndRecordInstall();
}

int Personality3270::Remove(CTermoraSession& s)
{
    s.m_tn3270.Remove();
    return s.RemoveRecordFamily();
}

int Personality3270::HostData(CTermoraSession& s, int length, const std::uint8_t* bytes)
{
    return s.m_tn3270.ProcessRecord(length, bytes);
}

void Personality3270::Paint(CTermoraSession& s, ScreenRenderer& renderer)
{
    s.m_tn3270.Paint(renderer, s.m_currentFamily == kFamily3279);
}

void Personality3270::KeyFunction(CTermoraSession& s, int functionId)
{
    s.m_tn3270.KeyFunction(functionId);
}

int Personality3270::Character(CTermoraSession& s, char16_t character)
{
    return s.m_tn3270.TypeChar(character);
}

int Personality3270::MouseAction(CTermoraSession& s, int functionId, int column, int row)
{
    return s.m_tn3270.MouseAction(functionId, column, row);
}

void Personality3270::EraseSelection(CTermoraSession& s)
{
    s.m_tn3270.EraseSelection();
}

void Personality3270::PasteText(CTermoraSession& s, const QString& text)
{
    s.m_tn3270.Paste(text);
}

int Personality3270::GetText(CTermoraSession& s, ScreenTextArea& area)
{
    // The status text as it stands now, also for a session not on screen.
    if (area.statusText)
        s.BuildStatusText();
    return s.m_tn3270.GetText(area.left, area.top, area.width, area.height, area.text, area.flags,
                              area.lineEnds, area.statusText ? &s.m_look->statusLine : nullptr);
}

int Personality3270::GetTextAt(CTermoraSession& s, int position, int count, QString& text,
                               QByteArray* attributes, int flags)
{
    int current = attributes && !attributes->isEmpty() ? std::uint8_t(attributes->at(0)) : 0;
    const int written = s.m_tn3270.GetTextAt(position, count, text, current, flags);
    if (attributes)
        *attributes = QByteArray(1, char(current));
    return written;
}

int Personality3270::SetCursor(CTermoraSession& s, int address, int update)
{
    return s.m_tn3270.SetCursor(address, update != 0);
}

int Personality3270::HllapiFunction(CTermoraSession& s, int function, HllRequestArea* request)
{
    // 9: WinHLLAPI's system error, for a call that arrives without its request.
    return request ? s.m_tn3270.HllapiFunction(function, *request) : 9;
}

int Personality3270::DbcsCellKind(CTermoraSession& s, int position)
{
    return s.m_tn3270.DbcsCellKind(position);
}

QString Personality3270::StatusText(CTermoraSession& s, int position)
{
    return s.m_tn3270.StatusText(position);
}

int Personality3270::IsFieldAttribute(CTermoraSession& s, int position)
{
    return s.m_tn3270.IsFieldAttribute(position) ? 1 : 0;
}

KeyboardStatus Personality3270::KeyboardState(const CTermoraSession& s)
{
    const Tn3270State& state = s.m_tn3270.State();
    return {state.lockReason != KeyboardLockReason::NotLocked, state.lockReason, state.lastError,
            false};
}

bool Personality3270::ResetKeyboard(CTermoraSession& s)
{
    s.m_tn3270.ResetKeyboard();
    return !s.Keyboard().locked;
}

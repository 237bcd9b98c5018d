#include "termora/engine/personality/Personality5250.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/PresentationState.h"
#include "termora/engine/HllRequestArea.h"
#include "termora/engine/KeyboardStatus.h"
#include "termora/engine/ScreenTextArea.h"

constexpr TerminalPersonality Personality5250::kTable = {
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

void Personality5250::Install(CTermoraSession& s)
{
    s.BeginRecordInstall(kTable);
    s.m_tn5250.Install(s.m_currentFamily == kFamily5250Printer);
    s.EndRecordInstall();
}

int Personality5250::Remove(CTermoraSession& s)
{
    s.m_tn5250.Remove();
    return s.RemoveRecordFamily();
}

int Personality5250::HostData(CTermoraSession& s, int length, const std::uint8_t* bytes)
{
    return s.m_tn5250.ProcessRecord(length, bytes);
}

void Personality5250::Paint(CTermoraSession& s, ScreenRenderer& renderer)
{
    s.m_tn5250.Paint(renderer);
}

void Personality5250::KeyFunction(CTermoraSession& s, int functionId)
{
    s.m_tn5250.KeyFunction(functionId);
}

int Personality5250::Character(CTermoraSession& s, char16_t character)
{
    return s.m_tn5250.TypeChar(character);
}

int Personality5250::MouseAction(CTermoraSession& s, int functionId, int column, int row)
{
    return s.m_tn5250.MouseAction(functionId, column, row);
}

void Personality5250::EraseSelection(CTermoraSession& s)
{
    s.m_tn5250.EraseSelection();
}

void Personality5250::PasteText(CTermoraSession& s, const QString& text)
{
    s.m_tn5250.Paste(text);
}

int Personality5250::GetText(CTermoraSession& s, ScreenTextArea& area)
{
    if (area.statusText)
        s.BuildStatusText();
    return s.m_tn5250.GetText(area.left, area.top, area.width, area.height, area.text, area.flags,
                              area.lineEnds, area.statusText ? &s.m_look->statusLine : nullptr);
}

int Personality5250::GetTextAt(CTermoraSession& s, int position, int count, QString& text,
                               QByteArray* attributes, int flags)
{
    int current = attributes && !attributes->isEmpty() ? std::uint8_t(attributes->at(0)) : 0;
    const int written = s.m_tn5250.GetTextAt(position, count, text, current, flags);
    if (attributes)
        *attributes = QByteArray(1, char(current));
    return written;
}

int Personality5250::SetCursor(CTermoraSession& s, int address, int update)
{
    return s.m_tn5250.SetCursor(address, update != 0);
}

int Personality5250::HllapiFunction(CTermoraSession& s, int function, HllRequestArea* request)
{
    // 9: WinHLLAPI's system error, for a call that arrives without its request.
    return request ? s.m_tn5250.HllapiFunction(function, *request) : 9;
}

int Personality5250::DbcsCellKind(CTermoraSession& s, int position)
{
    return s.m_tn5250.DbcsCellKind(position);
}

QString Personality5250::StatusText(CTermoraSession& s, int position)
{
    return s.m_tn5250.StatusText(position);
}

int Personality5250::IsFieldAttribute(CTermoraSession& s, int position)
{
    return s.m_tn5250.IsFieldAttribute(position) ? 1 : 0;
}

KeyboardStatus Personality5250::KeyboardState(const CTermoraSession& s)
{
    const Tn5250State& state = s.m_tn5250.State();
    return {s.m_tn5250.KeyboardLocked(), state.lockReason, 0, state.messageWaiting};
}

bool Personality5250::ResetKeyboard(CTermoraSession& s)
{
    s.m_tn5250.KeyFunction(Tn5250Family::KeyErrorReset);
    return !s.Keyboard().locked;
}

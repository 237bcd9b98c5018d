#pragma once
// The routines the 3270 and 5250 tables share, each forwarding to the record family object that
// `Table::Family` finds in the session (both families answer them alike).

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/ports/ScreenTextArea.h"

template <class Table>
struct RecordFamilyRoutines
{
    static int HostData(CTermoraSession& s, int length, const std::uint8_t* bytes)
    {
        return Table::Family(s).ProcessRecord(length, bytes);
    }
    static void KeyFunction(CTermoraSession& s, int functionId)
    {
        Table::Family(s).KeyFunction(functionId);
    }
    static int Character(CTermoraSession& s, char16_t character)
    {
        return Table::Family(s).TypeChar(character);
    }
    static int MouseAction(CTermoraSession& s, int functionId, int column, int row)
    {
        return Table::Family(s).MouseAction(functionId, column, row);
    }
    static void EraseSelection(CTermoraSession& s) { Table::Family(s).EraseSelection(); }
    static void PasteText(CTermoraSession& s, const QString& text) { Table::Family(s).Paste(text); }
    static int GetText(CTermoraSession& s, ScreenTextArea& area)
    {
        // The status text as it stands now, also for a session not on screen.
        if (area.statusText)
            s.Presentation().BuildStatusText();
        return Table::Family(s).GetText(area.left, area.top, area.width, area.height, area.text,
                                        area.flags, area.lineEnds,
                                        area.statusText ? &s.Presentation().StatusLine() : nullptr);
    }
    // `attributes` (when given) carries the current attribute in its first byte, in and out; an
    // empty one starts from the attribute governing the position.
    static int GetTextAt(CTermoraSession& s, int position, int count, QString& text,
                         QByteArray* attributes, int flags)
    {
        int current = attributes && !attributes->isEmpty() ? std::uint8_t(attributes->at(0)) : 0;
        const int written = Table::Family(s).GetTextAt(position, count, text, current, flags);
        if (attributes)
            *attributes = QByteArray(1, char(current));
        return written;
    }
    static int SetCursor(CTermoraSession& s, int address, int update)
    {
        return Table::Family(s).SetCursor(address, update != 0);
    }
    static int HllapiFunction(CTermoraSession& s, int function, HllRequestArea* request)
    {
        // 9: WinHLLAPI's system error, for a call that arrives without its request.
        return request ? Table::Family(s).HllapiFunction(function, *request) : 9;
    }
    static int DbcsCellKind(CTermoraSession& s, int position)
    {
        return Table::Family(s).DbcsCellKind(position);
    }
    static QString StatusText(CTermoraSession& s, int position)
    {
        return Table::Family(s).StatusText(position);
    }
    static int IsFieldAttribute(CTermoraSession& s, int position)
    {
        return Table::Family(s).IsFieldAttribute(position) ? 1 : 0;
    }

    // The table with the shared routines and the family's own.
    static constexpr TerminalPersonality MakeTable()
    {
        return {
            .Install = &Table::Install,
            .Remove = &Table::Remove,
            .HostData = &HostData,
            .Paint = &Table::Paint,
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
            .KeyboardState = &Table::KeyboardState,
            .ResetKeyboard = &Table::ResetKeyboard,
        };
    }
};

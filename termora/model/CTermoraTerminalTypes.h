#pragma once
// The list of terminal models a session can emulate.
//
// It starts with the 15 built-in models (kTerminalModels) and grows by the models GetTypeName
// makes for custom screen sizes of the 3279 and VT families; those stay for the rest of the run and
// are never saved. Each 3270 model carries its query replies, each 5250 display its query
// response. The settings store holds the program's list; profiles, the Terminal settings page and
// the sessions look models up in it by family and size or by display name.
//
// Entries are addressed by pointer only until the next AddType or RemoveType.

#include "termora/model/TERMINALTYPE.h"

#include <QString>
#include <cstdint>
#include <vector>

class CTermoraTerminalTypes
{
public:
    CTermoraTerminalTypes();
    ~CTermoraTerminalTypes();

    CTermoraTerminalTypes(const CTermoraTerminalTypes&) = delete;
    CTermoraTerminalTypes& operator=(const CTermoraTerminalTypes&) = delete;

    // Appends a model; a family code above 260 is ignored.
    void AddType(const QString& name, const QString& telnetTypes, std::uint32_t family,
                 std::uint16_t rows, std::uint16_t columns);
    // Removes the model at that index (with its query replies); an index out of range is ignored.
    void RemoveType(int index);

    // The display name of the model of that family and size. When there is none, a 3279, ANSI,
    // VT100 or VT220 model of that size is added ("IBM DYNAMIC (30x100)"); for other families the
    // text is empty.
    QString GetTypeName(std::uint32_t family, std::uint16_t rows, std::uint16_t columns);
    // The first model whose family, rows and columns all match; null when none does.
    const TERMINALTYPE* FindType(std::uint32_t family, std::uint16_t rows,
                                 std::uint16_t columns) const;
    // The first model of exactly that display name (case counts); null when none has it.
    const TERMINALTYPE* FindTypeByName(const QString& name) const;

    int GetCount() const { return static_cast<int>(m_types.size()); }
    // The number of built-in models, at the front of the list.
    int GetBuiltInCount() const { return m_builtInCount; }
    // The model at that index; null for an index out of range.
    const TERMINALTYPE* GetAt(int index) const;

private:
    std::vector<TERMINALTYPE> m_types;
    int m_builtInCount = 0;
};

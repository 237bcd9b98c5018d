#pragma once
// A keyboard map: what each PC key, key combination and mouse button does in a session, that is a
// general command, a terminal key, a character, a keystroke macro or a script.
//
// The assignments stay sorted by virtual-key code (equal codes in the order they were added),
// with a table of the first index of each code below 256, so the look-up on every key press is a
// table access and a short scan without allocation. At most one assignment exists per pair of
// virtual-key code and modifier bits. A map knows the built-in defaults of its type, to which any
// part of it can be reset, and VT maps (types 258 to 260) hold byte sequences of their own for the
// VT function keys 33101 to 33241.
//
// Each map lives in its own file in the data folder ("<name>.tkm", INI syntax, read and written
// through the application's profile functions with the file's full path):
//
//     [Keyboard Map]
//     Name=<map name>
//     Type=3270 | 5250 | VT100
//     <function name>=<key spec>:<key spec>...   general commands, then terminal keys, table order
//     Char<code>=<key spec>:<key spec>...        characters, in assignment order
//     Macro_<n>=<macro name>:<key spec>
//     Script_<n>=<key spec>:<script file>
//     [Control Sequences]
//     <VT function name>=<control sequence text>
//
// A file is outside input: unknown names, key specs that do not parse, virtual keys above 255,
// character codes outside 32 to 255 and invalid control sequences are skipped without a message.
//
// Assigning keys may ask the user (message boxes 20450 to 20454); nothing else shows a message.
// For the GUI thread only.

#include "termora/model/KEYMAPENTRY.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class CTermoraKeyboardMap
{
public:
    // Lets the user press the key for an assignment (the key capture dialog): true with the key's
    // virtual-key code and modifier bits when the user confirmed one, false when cancelled.
    using KeyCapture = std::function<bool(std::uint16_t& virtualKey, std::uint8_t& modifiers)>;

    // An empty map of no type.
    CTermoraKeyboardMap() = default;
    // An empty map of the type (16, 32, 259 or 260) with the type's default tables chosen; not
    // changed. A map of any other type has no defaults.
    CTermoraKeyboardMap(const QString& name, std::uint32_t type);
    // An empty map, then CopyFrom.
    CTermoraKeyboardMap(const CTermoraKeyboardMap& other);
    CTermoraKeyboardMap& operator=(const CTermoraKeyboardMap& other);

    const QString& GetName() const { return m_name; }
    std::uint32_t GetType() const { return m_type; }
    // "3270 Default", "5250 Default" or "VT100 Default" by type, else empty. A map whose name is
    // its default name (with case) is a built-in map.
    QString GetDefaultName() const;
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Takes name, type, file name, every assignment and every control sequence; the map counts as
    // changed afterwards.
    void CopyFrom(const CTermoraKeyboardMap& other);

    // Stores the entry. With a key capture, the user presses the key first (false when cancelled)
    // and the key rules apply (messages 20450 to 20453); with confirm, replacing a different
    // assignment of the same key asks (message 20454; No gives false). An assignment of the same
    // key is overwritten. False, too, for a virtual key above 255 and when the map is full
    // (32767 assignments).
    bool AssignKey(KEYMAPENTRY entry, const KeyCapture& capture, bool confirm);
    // Removes an assignment of this map (a pointer this map gave out); marks changed.
    void RemoveEntry(const KEYMAPENTRY* entry);
    // Removes every assignment that FindByFunction finds.
    void RemoveFunctionKeys(std::uint32_t functionId, const std::optional<QString>& data);
    // Removes every assignment of the group; the count removed (changed only when not 0).
    int RemoveGroup(std::uint8_t group);
    void RemoveAll();
    // RemoveGroup, then for group 0 or 1 adds the group's defaults (with confirmation) again.
    void ResetGroup(std::uint8_t group);
    // Removes the function's assignments; for group 0 or 1 adds again each default of the group
    // with that function id (and that data, when given), with confirmation.
    void ResetFunction(std::uint8_t group, std::uint32_t functionId,
                       const std::optional<QString>& data);
    // All assignments become the type's defaults and then the general defaults.
    void LoadDefaults();
    // Unless keepExisting, removes all; adds each entry with confirmation; marks changed.
    void AddEntries(std::span<const KEYMAPENTRY> entries, bool keepExisting);

    // Look-ups. Pointers stay valid until the next change of the map.
    const KEYMAPENTRY* FindEntry(std::uint16_t virtualKey, std::uint8_t modifiers) const;
    // The function id at the key, or -1.
    int GetFunctionAtKey(std::uint16_t virtualKey, std::uint8_t modifiers) const;
    // The first assignment of the function whose data equals the text or that has no data; with
    // no text, any assignment of the function.
    const KEYMAPENTRY* FindByFunction(std::uint32_t functionId,
                                      const std::optional<QString>& data) const;
    // The next such assignment after the position (-1 to start); nullptr at the end, which sets
    // the position back to -1.
    const KEYMAPENTRY* FindNextByFunction(std::uint32_t functionId,
                                          const std::optional<QString>& data,
                                          int& position) const;
    int CountGroup(std::uint8_t group) const;
    // True for characters and for the functions of the type's table that repeat.
    bool IsRepeatable(std::uint32_t functionId) const;
    // "<function name>", "Character: c", "Macro: <name>" or "Script: <file>".
    QString GetEntryText(const KEYMAPENTRY& entry) const;
    // One line per assignment in assignment order: key spec (the layout's names), tab, entry text.
    void ListByPcKey(QStringList& lines) const;
    std::span<const KEYMAPENTRY> GetEntries() const { return m_entries; }

    // The bytes a VT function sends: nothing for maps of other types and for ids outside 33101 to
    // 33241; in VT52 mode the VT52 table's row (nothing when empty); else the map's own sequence
    // or the default table's row (which may be empty).
    std::optional<QByteArray> GetControlSequence(std::uint32_t functionId, bool vt52) const;
    // Sets the map's own sequence (nothing: back to the default; at most 255 bytes are kept).
    // False for ids outside 33101 to 33241; else marks changed.
    bool SetControlSequence(int functionId, const std::optional<QByteArray>& sequence);

    // The general (0) or the type's (1) defaults; empty for other groups and types.
    std::span<const KEYMAPENTRY> GetDefaultTable(std::uint8_t group) const;

    // The file name in the data folder: made once from the name and the extension "tkm", then
    // kept.
    QString GetFileName();
    // Sets the name and forgets the file name; marks changed.
    void Rename(const QString& name);

    // Reads the file in the folder. False when the file has no name or no known type (the map is
    // then of no use). A file without assignments gives the defaults. Clears the changed flag.
    bool ReadFile(const QString& dataFolder, const QString& fileName);
    // Writes the file in the folder when the map is changed and clears the changed flag when every
    // write succeeded. False at the first failed write (the profile function told the user); the
    // map then stays changed, so the next save tries again.
    bool WriteFile(const QString& dataFolder, const QString& fileName);

private:
    static constexpr int kFirstIndexSize = 256;

    bool CheckKeyRules(const KEYMAPENTRY& entry) const;
    bool ConfirmReplace(const KEYMAPENTRY& entry);
    void RemoveAt(std::size_t index);
    void RebuildIndex();
    QString FunctionName(const KEYMAPENTRY& entry) const;
    void AddKeySpecs(std::uint32_t functionId, std::uint8_t group, const QString& data,
                     const QString& specs);

    QString m_name;
    std::uint32_t m_type = 0;
    std::vector<KEYMAPENTRY> m_entries;
    std::array<std::int16_t, kFirstIndexSize> m_firstIndex = makeEmptyIndex();
    bool m_modified = false;
    QString m_fileName;
    // Per VT function 33101 to 33241; empty until the first sequence is set.
    std::vector<std::optional<QByteArray>> m_sequences;

    static std::array<std::int16_t, kFirstIndexSize> makeEmptyIndex()
    {
        std::array<std::int16_t, kFirstIndexSize> index{};
        index.fill(-1);
        return index;
    }
};

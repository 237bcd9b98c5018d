/*
 * Maps PC keys to functions, characters, macros and scripts in a list sorted by virtual key, with
 * m_firstIndex giving the place where each key's entries begin. New entries from the user, the
 * default tables and the map file alike go through AssignKey, which keeps the order and allows one
 * entry per key and modifiers. Whatever adds or removes entries must call RebuildIndex before the
 * next lookup. For VT types the map also holds the sequences set by the user, which take
 * precedence over the built-in ones outside VT52 mode. ReadFile and WriteFile carry both parts to
 * and from one settings file, and m_modified decides whether a write is needed.
 */
#include "termora/model/CTermoraKeyboardMap.h"

#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/OneSettingsLine.h"
#include "termora/model/ProfileFileWriter.h"
#include "termora/model/DefaultKeyboardTables.h"
#include "termora/model/KeyTables.h"
#include "termora/model/TerminalFamilies.h"

#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextSplit.h"
#include "platform/AppBase.h"
#include "platform/KeyIdentity.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint16_t kMouseOnlyFunctionText = 20450;
constexpr std::uint16_t kBothCtrlKeysText = 20451;
constexpr std::uint16_t kCtrlKeysConfiguredText = 20452;
constexpr std::uint16_t kBothAltKeysText = 20453;
constexpr std::uint16_t kReplaceAssignmentText = 20454;
constexpr std::uint16_t kMacroEntryText = 20814;
constexpr std::uint16_t kScriptEntryText = 20815;
constexpr std::uint16_t kCharacterEntryText = 20816;

const QString kMapSection = QStringLiteral("Keyboard Map");
const QString kSequenceSection = QStringLiteral("Control Sequences");

// Character assignments use the character code itself as function id; ReadFile accepts codes
// within these two bounds.
constexpr std::uint32_t kFirstCharacter = 32;
constexpr std::uint32_t kLastCharacter = 255;
// One slot per sequence id, both ends included.
constexpr std::size_t kSequenceCount = kLastControlSequenceId - kFirstControlSequenceId + 1;
// m_firstIndex holds positions as 16-bit signed numbers, with -1 for a key without entries, so the
// list must not outgrow that type.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::int16_t>::max();

// Functions that only make sense on a mouse button: the cursor moves to where it was clicked.
constexpr std::uint32_t kMouseOnlyFunctions[] = {keys3270::KeyCursorMove, keys5250::KeyCursorMove,
                                                 keysvt::KeyCursorMove, keysshared::KeyHotspot,
                                                 keysshared::KeyCursorTo};

bool isMouseButton(std::uint16_t virtualKey)
{
    return virtualKey == platform::VK_LBUTTON || virtualKey == platform::VK_RBUTTON ||
           virtualKey == platform::VK_MBUTTON;
}

bool isVtType(std::uint32_t type)
{
    return type == kFamilyAnsi || type == kFamilyVt100 || type == kFamilyVt220;
}

bool askYesNo(const QString& text)
{
    return platform::messageBox(text, QString(), platform::MB_YESNO | platform::MB_ICONQUESTION) ==
           platform::IDYES;
}

void tellUser(const QString& text)
{
    platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// No filter matches every entry, and an entry with null data matches every filter. Otherwise the
// macro or script must be the same, with case.
bool dataMatches(const KEYMAPENTRY& entry, const std::optional<QString>& data)
{
    return !data || entry.data.isNull() || entry.data == *data;
}

} // namespace

CTermoraKeyboardMap::CTermoraKeyboardMap(const QString& name, std::uint32_t type)
    : m_name(OneSettingsName(name)), m_type(type)
{
}

CTermoraKeyboardMap::CTermoraKeyboardMap(const CTermoraKeyboardMap& other)
{
    // Goes through CopyFrom, so a copy counts as changed even when its source does not.
    CopyFrom(other);
}

CTermoraKeyboardMap& CTermoraKeyboardMap::operator=(const CTermoraKeyboardMap& other)
{
    // Assigning a map to itself would otherwise mark it changed.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

QString CTermoraKeyboardMap::GetDefaultName() const
{
    switch (m_type) {
    case kGroup3270:
        return QStringLiteral("3270 Default");
    case kGroup5250:
        return QStringLiteral("5250 Default");
    case kFamilyVt100:
    case kFamilyVt220:
        return QStringLiteral("VT100 Default");
    default:
        return QString();
    }
}

void CTermoraKeyboardMap::CopyFrom(const CTermoraKeyboardMap& other)
{
    m_name = other.m_name;
    m_type = other.m_type;
    m_fileName = other.m_fileName;
    m_entries = other.m_entries;
    m_sequences = other.m_sequences;
    // The index is worked out from the copied entries instead of being copied along.
    RebuildIndex();
    m_modified = true;
}

// Adds the entry or replaces the one on the same key and modifiers; false means it was refused or
// the user declined. The order matters: modifiers are settled before lookups, and questions come
// before the list changes. A capture function marks an assignment made interactively, and only
// then do the rules of CheckKeyRules apply. With confirm set, replacing a different assignment
// asks first, for defaults and file lines too.
bool CTermoraKeyboardMap::AssignKey(KEYMAPENTRY entry, const KeyCapture& capture, bool confirm)
{
    if (capture && !capture(entry.virtualKey, entry.modifiers))
        return false;
    // FindEntry compares modifiers exactly, so they must have their final form here; otherwise the
    // same key could end up with two entries.
    entry.modifiers = CTermoraStatic::KeyModifiers(entry.virtualKey, entry.modifiers);
    if (capture && entry.virtualKey < kFirstIndexSize && !CheckKeyRules(entry))
        return false;
    // m_firstIndex has one slot per virtual key below this size, and RebuildIndex writes to it
    // without a check.
    if (entry.virtualKey >= kFirstIndexSize)
        return false;
    if (confirm && !ConfirmReplace(entry))
        return false;

    // Reached with an entry when confirm is false or when the old and new assignments are the
    // same, since ConfirmReplace removes the entry it got leave to replace. Overwriting in place
    // moves nothing, so the index stays valid.
    if (const KEYMAPENTRY* existing = FindEntry(entry.virtualKey, entry.modifiers)) {
        m_entries[static_cast<std::size_t>(existing - m_entries.data())] = std::move(entry);
        m_modified = true;
        return true;
    }
    if (m_entries.size() >= kMaxEntries)
        return false;
    const auto isAfter = [](std::uint16_t key, const KEYMAPENTRY& e) { return key < e.virtualKey; };
    // Places the entry behind those of the same key and before the next higher one: with keys 65,
    // 65 and 70 in the list, a new 65 goes to position 2. FindEntry needs the entries of a key
    // side by side.
    const auto position =
        std::upper_bound(m_entries.begin(), m_entries.end(), entry.virtualKey, isAfter);
    m_entries.insert(position, std::move(entry));
    RebuildIndex();
    m_modified = true;
    return true;
}

// Tells or asks the user about assignments that would get in the way of others. A function that
// needs a mouse position is refused on other keys, a conflict over Ctrl can be accepted, and one
// over Alt cannot.
bool CTermoraKeyboardMap::CheckKeyRules(const KEYMAPENTRY& entry) const
{
    using namespace platform;
    const auto* mouseOnly = std::find(std::begin(kMouseOnlyFunctions),
                                      std::end(kMouseOnlyFunctions), entry.functionId);
    if (mouseOnly != std::end(kMouseOnlyFunctions) && !isMouseButton(entry.virtualKey)) {
        tellUser(FormatString(LoadResourceString(kMouseOnlyFunctionText), FunctionName(entry)));
        return false;
    }

    // These look for Ctrl assigned as a key of its own; the extended flag tells the right key from
    // the left.
    const bool leftCtrl = FindEntry(VK_CONTROL, KeyModCtrl) != nullptr;
    const bool rightCtrl = FindEntry(VK_CONTROL, KeyModCtrl | KeyModExtended) != nullptr;
    if (entry.virtualKey == VK_CONTROL) {
        // The left key is checked against the right one and the reverse, so assigning the same
        // Ctrl key again raises no question here.
        const bool otherAssigned = entry.modifiers == KeyModCtrl ? rightCtrl : leftCtrl;
        if (otherAssigned &&
            !askYesNo(LoadResourceString(kBothCtrlKeysText)))
            return false;
    } else if ((entry.modifiers & KeyModCtrl) != 0 && leftCtrl && rightCtrl) {
        if (!askYesNo(LoadResourceString(kCtrlKeysConfiguredText)))
            return false;
    }

    // With the second Alt key already assigned there is no question, just a refusal, so one of the
    // two stays free of an assignment made this way.
    if (entry.virtualKey == VK_MENU) {
        const std::uint8_t other =
            entry.modifiers == KeyModAlt ? (KeyModAlt | KeyModExtended) : KeyModAlt;
        if (FindEntry(VK_MENU, other) != nullptr) {
            tellUser(LoadResourceString(kBothAltKeysText));
            return false;
        }
    }
    return true;
}

// True means AssignKey may go on: the key is free, the assignment is the same, or the user agreed.
// In the last case the old entry is already gone on return.
bool CTermoraKeyboardMap::ConfirmReplace(const KEYMAPENTRY& entry)
{
    const KEYMAPENTRY* existing = FindEntry(entry.virtualKey, entry.modifiers);
    if (existing == nullptr)
        return true;
    // Macro and script data are owned by each entry, so an assignment that carries data is never
    // the same as a new one, even for the same macro or file.
    const bool same = existing->functionId == entry.functionId &&
                      existing->group == entry.group && existing->data.isNull() &&
                      entry.data.isNull();
    if (same)
        return true;
    const QString text = FormatString(
        LoadResourceString(kReplaceAssignmentText),
        CTermoraStatic::FormatKeySpec(existing->virtualKey, existing->modifiers, true),
        GetEntryText(*existing));
    if (!askYesNo(text))
        return false;
    // Leaves existing pointing at a place that no longer holds this entry, so it must not be used
    // after this.
    RemoveEntry(existing);
    return true;
}

void CTermoraKeyboardMap::RemoveEntry(const KEYMAPENTRY* entry)
{
    // Ignores null and pointers that do not lie in the list. Pointers from earlier searches are no
    // longer good once an entry is removed or inserted.
    if (entry < m_entries.data() || entry >= m_entries.data() + m_entries.size())
        return;
    RemoveAt(static_cast<std::size_t>(entry - m_entries.data()));
}

// The index must lie within the list. Later entries move down by one, which is why the index is
// rebuilt.
void CTermoraKeyboardMap::RemoveAt(std::size_t index)
{
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    RebuildIndex();
    m_modified = true;
}

void CTermoraKeyboardMap::RemoveFunctionKeys(std::uint32_t functionId,
                                             const std::optional<QString>& data)
{
    // Searches from the start after each removal, because removing shifts the entries behind.
    // Without data every key of the function goes.
    while (const KEYMAPENTRY* entry = FindByFunction(functionId, data))
        RemoveEntry(entry);
}

int CTermoraKeyboardMap::RemoveGroup(std::uint8_t group)
{
    const auto removed = std::erase_if(
        m_entries, [group](const KEYMAPENTRY& entry) { return entry.group == group; });
    // A group without entries leaves the map, and its changed mark, as they were.
    if (removed == 0)
        return 0;
    RebuildIndex();
    m_modified = true;
    return static_cast<int>(removed);
}

// Does not set the changed mark: AddEntries sets it itself and ReadFile clears it at its end.
void CTermoraKeyboardMap::RemoveAll()
{
    m_entries.clear();
    RebuildIndex();
}

void CTermoraKeyboardMap::ResetGroup(std::uint8_t group)
{
    RemoveGroup(group);
    // The other groups have no defaults here and simply end up empty. A default key now held by
    // another group is replaced only if the user agrees.
    if (group == KeyGroupGeneral || group == KeyGroupTerminal)
        AddEntries(GetDefaultTable(group), true);
}

void CTermoraKeyboardMap::ResetFunction(std::uint8_t group, std::uint32_t functionId,
                                        const std::optional<QString>& data)
{
    RemoveFunctionKeys(functionId, data);
    // Characters, macros and scripts have no default keys to put back, so they just lose theirs.
    if (group != KeyGroupGeneral && group != KeyGroupTerminal)
        return;
    for (const KEYMAPENTRY& entry : GetDefaultTable(group)) {
        if (entry.functionId == functionId && (!data || entry.data == *data))
            AssignKey(entry, {}, true);
    }
}

void CTermoraKeyboardMap::LoadDefaults()
{
    // The order matters: the first call empties the list and the second adds to it. The other way
    // round, the general keys would be lost.
    AddEntries(GetDefaultTable(KeyGroupTerminal), false);
    AddEntries(GetDefaultTable(KeyGroupGeneral), true);
}

void CTermoraKeyboardMap::AddEntries(std::span<const KEYMAPENTRY> entries, bool keepExisting)
{
    if (!keepExisting)
        RemoveAll();
    for (const KEYMAPENTRY& entry : entries)
        AssignKey(entry, {}, true);
    m_modified = true;
}

// Jumps to the key's first entry and walks its neighbours until the key changes, comparing
// modifiers exactly. The result points into m_entries and lasts only until the list changes.
const KEYMAPENTRY* CTermoraKeyboardMap::FindEntry(std::uint16_t virtualKey,
                                                  std::uint8_t modifiers) const
{
    if (virtualKey >= kFirstIndexSize || m_firstIndex[virtualKey] < 0)
        return nullptr;
    for (std::size_t i = static_cast<std::size_t>(m_firstIndex[virtualKey]);
         i < m_entries.size() && m_entries[i].virtualKey == virtualKey; ++i) {
        if (m_entries[i].modifiers == modifiers)
            return &m_entries[i];
    }
    return nullptr;
}

int CTermoraKeyboardMap::GetFunctionAtKey(std::uint16_t virtualKey, std::uint8_t modifiers) const
{
    const KEYMAPENTRY* entry = FindEntry(virtualKey, modifiers);
    return entry != nullptr ? static_cast<int>(entry->functionId) : -1;
}

const KEYMAPENTRY* CTermoraKeyboardMap::FindByFunction(std::uint32_t functionId,
                                                       const std::optional<QString>& data) const
{
    int position = -1;
    return FindNextByFunction(functionId, data, position);
}

// Start with position -1 and pass it back unchanged to go on. With matches at 2 and 5, the calls
// set it to 2, then 5, then -1 with a null result, after which a further call would begin again.
// The list must not change in between.
const KEYMAPENTRY* CTermoraKeyboardMap::FindNextByFunction(std::uint32_t functionId,
                                                           const std::optional<QString>& data,
                                                           int& position) const
{
    for (std::size_t i = static_cast<std::size_t>(std::max(position + 1, 0)); i < m_entries.size();
         ++i) {
        if (m_entries[i].functionId == functionId && dataMatches(m_entries[i], data)) {
            position = static_cast<int>(i);
            return &m_entries[i];
        }
    }
    position = -1;
    return nullptr;
}

int CTermoraKeyboardMap::CountGroup(std::uint8_t group) const
{
    const auto inGroup = [group](const KEYMAPENTRY& e) { return e.group == group; };
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), inGroup));
}

bool CTermoraKeyboardMap::IsRepeatable(std::uint32_t functionId) const
{
    // Ids up to 255 are character codes, which have no row in the function tables and always
    // repeat.
    if (functionId <= kLastCharacter)
        return true;
    const KEYFUNCTION* function = CTermoraStatic::FindKeyFunction(m_type, functionId);
    return function != nullptr && (function->flags & kKeyFunctionRepeats) != 0;
}

QString CTermoraKeyboardMap::FunctionName(const KEYMAPENTRY& entry) const
{
    // Tries the functions common to all types, under type 0, before those of the map's own type.
    QString name = CTermoraStatic::GetFunctionName(0, entry.functionId);
    if (name.isEmpty())
        name = CTermoraStatic::GetFunctionName(m_type, entry.functionId);
    return name;
}

QString CTermoraKeyboardMap::GetEntryText(const KEYMAPENTRY& entry) const
{
    switch (entry.group) {
    case KeyGroupGeneral:
        return CTermoraStatic::GetFunctionName(0, entry.functionId);
    case KeyGroupTerminal: {
        QString text = CTermoraStatic::GetFunctionName(m_type, entry.functionId);
        if (entry.functionId == kRunScriptFunction)
            text += QStringLiteral(": ") + entry.data;
        return text;
    }
    case KeyGroupCharacter: {
        // The id is a Windows-1252 code: 65 shows as "A" and 128 as the euro sign.
        const char code = static_cast<char>(entry.functionId & 0xFF);
        return LoadResourceString(kCharacterEntryText) +
               platform::decodeWindows1252(QByteArray(1, code));
    }
    case KeyGroupMacro:
        return LoadResourceString(kMacroEntryText) + entry.data;
    case KeyGroupScript:
        return LoadResourceString(kScriptEntryText) + entry.data;
    default:
        return QString();
    }
}

void CTermoraKeyboardMap::ListByPcKey(QStringList& lines) const
{
    lines.clear();
    // Lines come out in virtual key order because the list is sorted that way; a tab separates key
    // and function.
    for (const KEYMAPENTRY& entry : m_entries)
        lines.append(CTermoraStatic::FormatKeySpec(entry.virtualKey, entry.modifiers, false) +
                     u'\t' + GetEntryText(entry));
}

std::optional<QByteArray> CTermoraKeyboardMap::GetControlSequence(std::uint32_t functionId,
                                                                  bool vt52) const
{
    if (!isVtType(m_type))
        return std::nullopt;
    const CONTROLSEQUENCE* row = CTermoraStatic::GetControlSequence(functionId, vt52);
    // In VT52 mode an empty row means the key has no sequence, while outside it an empty row
    // yields an empty sequence. The index below is not checked again, so it relies on ids outside
    // the table having no row.
    if (row == nullptr || (vt52 && row->length == 0))
        return std::nullopt;
    const std::size_t index = functionId - kFirstControlSequenceId;
    // Sequences set by the user do not apply in VT52 mode. The list stays empty until the first
    // one is set.
    if (!vt52 && !m_sequences.empty() && m_sequences[index])
        return *m_sequences[index];
    return row->view().toByteArray();
}

bool CTermoraKeyboardMap::SetControlSequence(int functionId,
                                             const std::optional<QByteArray>& sequence)
{
    // The id is signed so that the negative result of a failed name lookup is refused here as
    // well.
    if (functionId < static_cast<int>(kFirstControlSequenceId) ||
        functionId > static_cast<int>(kLastControlSequenceId))
        return false;
    // Sized once for all ids, which lets GetControlSequence index it without checking its length.
    if (m_sequences.empty())
        m_sequences.resize(kSequenceCount);
    std::optional<QByteArray>& slot =
        m_sequences[static_cast<std::size_t>(functionId) - kFirstControlSequenceId];
    // Longer sequences are cut off. No value returns the key to its built-in sequence, whereas an
    // empty array still counts as set and replaces it.
    if (sequence)
        slot = sequence->left(CTermoraStatic::kMaxControlSequenceLength);
    else
        slot.reset();
    m_modified = true;
    return true;
}

std::span<const KEYMAPENTRY> CTermoraKeyboardMap::GetDefaultTable(std::uint8_t group) const
{
    return GetDefaultKeyboardTable(m_type, group);
}

QString CTermoraKeyboardMap::GetFileName()
{
    if (m_fileName.isEmpty())
        m_fileName = MakeFileName(m_name, QStringLiteral("tkm"));
    return m_fileName;
}

void CTermoraKeyboardMap::Rename(const QString& name)
{
    m_name = OneSettingsName(name);
    m_fileName.clear();
    m_modified = true;
}

// Records where each key's run begins. Keys 65, 65 and 70 give 0 for 65, 2 for 70 and -1
// elsewhere. It needs the list sorted, with every key below kFirstIndexSize.
void CTermoraKeyboardMap::RebuildIndex()
{
    m_firstIndex.fill(-1);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::uint16_t key = m_entries[i].virtualKey;
        if (i == 0 || key != m_entries[i - 1].virtualKey)
            m_firstIndex[key] = static_cast<std::int16_t>(i);
    }
}

void CTermoraKeyboardMap::AddKeySpecs(std::uint32_t functionId, std::uint8_t group,
                                      const QString& data, const QString& specs)
{
    QString rest = specs;
    while (!rest.isEmpty()) {
        // Takes one key at a time from a list joined by colons; each becomes an entry of its own
        // with the same function and data. A part that is not a key is skipped and the rest still
        // counts.
        const QString keySpec = SplitAtChar(rest, u':');
        KEYMAPENTRY entry;
        entry.functionId = functionId;
        entry.group = group;
        entry.data = data;
        if (CTermoraStatic::ParseKeySpec(keySpec, entry.virtualKey, entry.modifiers))
            AssignKey(std::move(entry), {}, true);
    }
}

bool CTermoraKeyboardMap::ReadFile(const QString& dataFolder, const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    m_fileName = fileName;
    if (app == nullptr)
        return false;
    const QString path = PathInFolder(dataFolder, fileName);
    QStringList lines;
    app->GetProfileSection(kMapSection, path, lines);

    // A line break inside a value (a bare CR, which does not end the line when reading) becomes a
    // blank, as everywhere in the settings files, so that the map can be written again.
    const QString name = OneSettingsName(LookupKeyValue(lines, QStringLiteral("Name"), QString(), true));
    // Name and type are checked before anything is cleared, so a file without them leaves the
    // present entries and sequences in place.
    if (name.isEmpty())
        return false;
    const std::uint32_t type =
        GetGroupFromName(LookupKeyValue(lines, QStringLiteral("Type"), QString(), true));
    if (type == 0)
        return false;
    m_name = name;
    // Must be set before the loops below, which look up function names by it.
    m_type = type;
    m_sequences.clear();
    // The old entries have to go first; otherwise the lines of the file would compete with them
    // and bring up questions about replacing.
    RemoveAll();

    for (const QString& line : std::as_const(lines)) {
        QString value = OneSettingsLine(line);
        const QString key = SplitAtChar(value, u'=');
        if (key.startsWith(QStringLiteral("Script"), Qt::CaseInsensitive)) {
            // The key comes first and the script's name is all that follows the first colon, so
            // the name may hold colons itself. Such a line therefore has a single key.
            const QString keySpec = SplitAtChar(value, u':');
            // The script's name ends where the value does: a NUL or line break read as a blank
            // at its end goes, as the file's own trailing blanks do.
            value = value.trimmed();
            if (!value.isEmpty())
                AddKeySpecs(kRunScriptFunction, KeyGroupScript, value, keySpec);
        } else if (key.startsWith(QStringLiteral("Macro_"), Qt::CaseInsensitive)) {
            // Here the name comes first and ends at the first colon; what follows is a list of
            // keys.
            const QString macro = SplitAtChar(value, u':').trimmed();
            value = value.trimmed();
            if (!macro.isEmpty())
                AddKeySpecs(kPlayMacroFunction, KeyGroupMacro, macro, value);
        } else if (key.startsWith(QStringLiteral("Char"), Qt::CaseInsensitive)) {
            bool ok = false;
            // The code follows the four letters of the prefix: "Char65" gives 65. Codes outside 32
            // to 255 and text that is not a number are ignored.
            const uint code = key.mid(4).toUInt(&ok, 10);
            if (ok && code >= kFirstCharacter && code <= kLastCharacter)
                AddKeySpecs(code, KeyGroupCharacter, QString(), value);
        } else {
            // The table in which the name is found decides the group, with the common functions
            // tried first. A name in neither table is skipped.
            int id = CTermoraStatic::GetFunctionIdByName(0, key);
            std::uint8_t group = KeyGroupGeneral;
            if (id < 0) {
                id = CTermoraStatic::GetFunctionIdByName(m_type, key);
                group = KeyGroupTerminal;
            }
            if (id >= 0)
                AddKeySpecs(static_cast<std::uint32_t>(id), group, QString(), value);
        }
    }

    if ((m_type & 0x100) != 0) {
        QStringList sequences;
        app->GetProfileSection(kSequenceSection, path, sequences);
        for (const QString& line : std::as_const(sequences)) {
            QString value = line;
            const QString key = SplitAtChar(value, u'=');
            // A name with nothing after it leaves the built-in sequence in force.
            if (value.isEmpty())
                continue;
            const std::optional<QByteArray> bytes = CTermoraStatic::ParseControlSequence(value);
            const int id = CTermoraStatic::GetFunctionIdByName(m_type, key);
            if (bytes && id >= 0)
                SetControlSequence(id, bytes);
        }
    }

    // Also applies to a file whose lines gave no usable key, so a map that was read does not stay
    // empty for want of valid lines.
    if (m_entries.empty())
        LoadDefaults();
    // Loading and assigning set the mark. Defaults filled in just above thus do not count as a
    // change and are not written until something else changes.
    m_modified = false;
    return true;
}

bool CTermoraKeyboardMap::WriteFile(const QString& dataFolder, const QString& fileName)
{
    if (!m_modified)
        return true;
    m_fileName = fileName;
    ProfileFileWriter file(dataFolder, fileName);
    // Both sections are emptied first; otherwise removed assignments and leftover macro or script
    // numbers would come back at the next read.
    file.clearSection(kMapSection);
    file.clearSection(kSequenceSection);
    file.write(kMapSection, QStringLiteral("Name"), m_name);
    file.write(kMapSection, QStringLiteral("Type"), GetGroupName(m_type));

    // Goes through the function table, not the entries, so that all keys of a function land on one
    // line joined by colons, the form AddKeySpecs takes apart.
    const auto writeFunctions = [&](std::uint32_t family, std::uint8_t group) {
        for (const KEYFUNCTION& function : CTermoraStatic::GetKeyFunctionTable(family)) {
            QStringList specs;
            for (const KEYMAPENTRY& entry : m_entries) {
                if (entry.group == group && entry.functionId == function.id)
                    specs.append(
                        CTermoraStatic::FormatKeySpec(entry.virtualKey, entry.modifiers, true));
            }
            if (!specs.isEmpty())
                file.write(kMapSection, QString::fromLatin1(function.name), specs.join(u':'));
        }
    };
    writeFunctions(0, KeyGroupGeneral);
    writeFunctions(m_type, KeyGroupTerminal);

    // Characters, macros and scripts in assignment order; a character's keys share one line.
    QStringList keys;
    QStringList values;
    int macros = 0;
    int scripts = 0;
    for (const KEYMAPENTRY& entry : m_entries) {
        const QString keySpec = CTermoraStatic::FormatKeySpec(entry.virtualKey, entry.modifiers, true);
        switch (entry.group) {
        case KeyGroupCharacter: {
            const QString key = QStringLiteral("Char%1").arg(entry.functionId);
            // A second key for the same character is added to the line made for the first, giving
            // "Char65" the value "<key>:<key>".
            const qsizetype at = keys.indexOf(key);
            if (at >= 0) {
                values[at] += u':' + keySpec;
            } else {
                keys.append(key);
                values.append(keySpec);
            }
            break;
        }
        case KeyGroupMacro:
            // Numbers are given afresh on each write and only keep the lines apart; ReadFile looks
            // at the prefix alone. A macro on two keys gets two lines.
            keys.append(QStringLiteral("Macro_%1").arg(++macros));
            values.append(entry.data + u':' + keySpec);
            break;
        case KeyGroupScript:
            keys.append(QStringLiteral("Script_%1").arg(++scripts));
            // Key before name, the reverse of a macro line, because ReadFile splits at the first
            // colon and keeps the rest as the name.
            values.append(keySpec + u':' + entry.data);
            break;
        // General and terminal functions were written by writeFunctions above.
        default:
            break;
        }
    }
    for (qsizetype i = 0; i < keys.size(); ++i)
        file.write(kMapSection, keys[i], values[i]);

    for (std::size_t i = 0; i < m_sequences.size(); ++i) {
        // Only sequences set in this map are written; the others keep following the built-in
        // table.
        if (!m_sequences[i])
            continue;
        // The slot number plus the first id gives the function, and its name serves as the key by
        // which ReadFile finds it again.
        const QString name = CTermoraStatic::GetFunctionName(
            m_type, static_cast<std::uint32_t>(kFirstControlSequenceId + i));
        if (!name.isEmpty())
            file.write(kSequenceSection, name,
                  CTermoraStatic::FormatControlSequence(*m_sequences[i]));
    }
    const bool written = file.commit();
    // After a failed commit the map still counts as changed, so the next call writes it again.
    m_modified = !written;
    return written;
}

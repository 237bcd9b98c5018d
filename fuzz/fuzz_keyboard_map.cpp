// Keyboard map files (.tkm). The first byte chooses how the map is made:
//  even: the rest is a file; a map that reads must write, read back to the same assignments and
//        control sequences, and write the same file again;
//  odd:  the rest builds a map through the assignment calls (keys, characters, functions, macros,
//        scripts, VT control sequences), which must survive a write and a read unchanged.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"

#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyTables.h"
#include "termora/model/TerminalFamilies.h"
#include "platform/KeyStroke.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using Assignment = std::tuple<std::uint16_t, std::uint8_t, std::uint32_t, std::uint8_t, QString>;

std::vector<Assignment> assignments(const CTermoraKeyboardMap& map)
{
    std::vector<Assignment> list;
    for (const KEYMAPENTRY& e : map.GetEntries())
        list.emplace_back(e.virtualKey, e.modifiers, e.functionId, e.group, e.data);
    std::sort(list.begin(), list.end());
    return list;
}

QString describe(const std::vector<Assignment>& list)
{
    QStringList lines;
    for (const auto& [key, modifiers, function, group, data] : list)
        lines.append(QStringLiteral("%1/%2 %3 g%4 '%5' key spec '%6'")
                         .arg(key)
                         .arg(modifiers)
                         .arg(function)
                         .arg(group)
                         .arg(data, CTermoraStatic::FormatKeySpec(key, modifiers, true)));
    return lines.join(QStringLiteral("; "));
}

// The sequences of both maps agree for every VT function.
void checkSequences(const CTermoraKeyboardMap& a, const CTermoraKeyboardMap& b)
{
    for (std::uint32_t id = kFirstControlSequenceId; id <= kLastControlSequenceId; ++id) {
        const auto first = a.GetControlSequence(id, false);
        const auto second = b.GetControlSequence(id, false);
        FUZZ_CHECK_MSG(first == second,
                       QStringLiteral("function %1: %2 / %3")
                           .arg(id)
                           .arg(QString::fromLatin1(first.value_or("-").toHex(' ')),
                                QString::fromLatin1(second.value_or("-").toHex(' '))));
    }
}

// Writes the map, reads the file back and checks that nothing changed; returns the file's bytes.
QByteArray writeAndCompare(CTermoraKeyboardMap& map, const QString& folder, const QString& file)
{
    map.SetModified(true);
    FUZZ_CHECK(map.WriteFile(folder, file));
    CTermoraKeyboardMap again;
    FUZZ_CHECK(again.ReadFile(folder, file));
    FUZZ_CHECK(again.GetName() == map.GetName());
    FUZZ_CHECK(again.GetType() == map.GetType());
    const auto written = assignments(map);
    const auto read = assignments(again);
    FUZZ_CHECK_MSG(read == written, QStringLiteral("written: ") + describe(written)
                                        + QStringLiteral("\nread:    ") + describe(read));
    checkSequences(map, again);
    return fuzz::readFile(folder + file);
}

void fromFile(fuzz::FuzzInput& input, const QString& folder)
{
    fuzz::writeFile(folder + QStringLiteral("in.tkm"), input.rest());
    CTermoraKeyboardMap map;
    if (!map.ReadFile(folder, QStringLiteral("in.tkm")))
        return;
    const QByteArray first = writeAndCompare(map, folder, QStringLiteral("first.tkm"));
    CTermoraKeyboardMap again;
    FUZZ_CHECK(again.ReadFile(folder, QStringLiteral("first.tkm")));
    const QByteArray second = writeAndCompare(again, folder, QStringLiteral("second.tkm"));
    FUZZ_CHECK(first == second);
}

// Names that macros and scripts can have without any question of quoting.
QString simpleName(const char* prefix, std::uint8_t number)
{
    return QString::fromLatin1(prefix) + QString::number(number);
}

void built(fuzz::FuzzInput& input, const QString& folder)
{
    static constexpr std::uint32_t kTypes[] = {kGroup3270, kGroup5250, kGroupTypeVt};
    const std::uint32_t type = kTypes[input.below(3)];
    CTermoraKeyboardMap map(QStringLiteral("Fuzz Map"), type);

    const unsigned count = input.below(16);
    for (unsigned i = 0; i < count && !input.empty(); ++i) {
        // A key of the PC keyboard (or a mouse button) with the modifier bits the key capture
        // gives for it while any of Alt, Ctrl, Shift and Appl are held, with Num Lock on or off.
        // A Shift, Ctrl or Alt key is itself held while it is pressed.
        const auto keys = CTermoraStatic::GetPcKeyNameTable();
        const PCKEYNAME& row = keys[input.byte() % keys.size()];
        const std::optional<PcKey> key = CTermoraStatic::FindPcKeyByName(row.name, true);
        const std::uint8_t state = input.byte();
        const unsigned kind = input.below(5);
        const std::uint8_t parameter = input.byte();
        if (!key || key->virtualKey == 0 || key->virtualKey > 0xFF)
            continue;
        std::uint8_t held = state
            & (platform::KeyModAlt | platform::KeyModCtrl | platform::KeyModShift
               | platform::KeyModAppl);
        if (key->virtualKey == 0x10)
            held |= platform::KeyModShift;
        else if (key->virtualKey == 0x11)
            held |= platform::KeyModCtrl;
        else if (key->virtualKey == 0x12)
            held |= platform::KeyModAlt;
        KEYMAPENTRY entry;
        entry.virtualKey = key->virtualKey;
        entry.modifiers = CTermoraStatic::ComposeModifierState(
            key->virtualKey, key->extended ? 0x100 : 0, held, (state & 0x80) != 0);
        switch (kind) {
        case 0:
            entry.group = KeyGroupCharacter;
            entry.functionId = 32 + parameter % 224;
            break;
        case 1:
        case 2: {
            const auto table = CTermoraStatic::GetKeyFunctionTable(kind == 1 ? 0 : type);
            if (table.empty())
                continue;
            entry.group = kind == 1 ? KeyGroupGeneral : KeyGroupTerminal;
            entry.functionId = table[parameter % table.size()].id;
            break;
        }
        case 3:
            entry.group = KeyGroupMacro;
            entry.functionId = kPlayMacroFunction;
            entry.data = simpleName("Macro", parameter);
            break;
        default:
            entry.group = KeyGroupScript;
            entry.functionId = kRunScriptFunction;
            entry.data = simpleName("script", parameter) + QStringLiteral(".tsc");
            break;
        }
        map.AssignKey(entry, {}, false);
    }
    if (type == kGroupTypeVt) {
        while (!input.empty()) {
            const int id = int(kFirstControlSequenceId
                               + input.below(kLastControlSequenceId - kFirstControlSequenceId + 1));
            // An empty own sequence is written as "Name=", which the file format reads as the
            // key's default: the format cannot hold it, so only non-empty sequences are set.
            const QByteArray sequence = input.take(input.below(12));
            if (!sequence.isEmpty())
                map.SetControlSequence(id, sequence);
        }
    }
    // A file without assignments reads as the defaults, as a map that never had any.
    if (map.GetEntries().empty())
        return;
    writeAndCompare(map, folder, QStringLiteral("built.tkm"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpWithSettings();
    fuzz::installModelTexts();
    const QString folder = fuzz::folder(QStringLiteral("tkm"));
    fuzz::FuzzInput input(data, size);
    if (input.byte() % 2 == 0)
        fromFile(input, folder);
    else
        built(input, folder);
    return 0;
}

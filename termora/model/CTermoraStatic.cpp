/*
 * Looks up key functions, AID codes, PC keys and control sequences in constant tables, and
 * converts key combinations and control sequences to editable text and back. Nothing is kept
 * between calls: a family code picks a table, a scan takes the first matching row, and a miss
 * returns a marker such as null, -1 or an empty text. Key rows with a virtual key have a fixed
 * name, while rows with virtual key 0 are resolved through the keyboard layout. The Format and
 * Parse functions form pairs, so a change of syntax in one has to be made in the other.
 */
#include "termora/model/CTermoraStatic.h"

#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "common/TextSplit.h"
#include "platform/KeyIdentity.h"
#include "platform/KeyStroke.h"
#include "platform/Windows1252.h"
#include "termora/model/KeyStrings.h"
#include "termora/model/KeyTables.h"

using platform::KeyIdentity;
using platform::KeyModAlt;
using platform::KeyModAppl;
using platform::KeyModCtrl;
using platform::KeyModExtended;
using platform::KeyModShift;

namespace {

// The extended-key bit of a key message's flags.
constexpr std::uint16_t kKeyFlagExtended = 0x0100;
// A layout's key name found by FindPcKeyByName is kept to this many characters.
constexpr qsizetype kMaxLayoutKeyName = 15;
// Key name texts of the layout are cut to this many characters.
constexpr qsizetype kMaxKeyNameText = 255;
// GetVirtualKeyFromScanCode when no row has the scan code.
constexpr std::uint16_t kNoVirtualKey = 255;

// Compares views of different encodings directly, so a Latin-1 table name can be matched against
// UTF-16 input without building a QString for each row.
bool sameText(QAnyStringView a, QAnyStringView b, Qt::CaseSensitivity cs)
{
    return QAnyStringView::compare(a, b, cs) == 0;
}

// The layout's name of a scan code, or the row's own name.
QString rowName(const PCKEYNAME& row, bool tableNames)
{
    // The table's name is the same under every keyboard layout, while the layout's text can differ
    // between them. Text that is to be read back later needs the same choice on both sides.
    if (tableNames)
        return QString::fromLatin1(row.name);
    return CTermoraStatic::GetKeyNameText(row.scanCode, row.extended != 0);
}

// A negative result means no hex digit. The cast through unsigned char stops sign extension: where
// char is signed, byte 0xE9 would otherwise arrive as 0xFFE9 instead of 0x00E9.
int hexDigit(char c)
{
    return HexDigitValue(char16_t(static_cast<unsigned char>(c)));
}

// Three characters after "\" that form a decimal number, read as octal: a sign is allowed, the
// digits 8 and 9 end the reading.
int octalValue(QByteArrayView digits)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) {
        negative = digits[i] == '-';
        ++i;
    }
    // "033" gives 0, then 3, then 3 * 8 + 3 = 27. Three digits reach at most 511, so the int
    // cannot overflow; the caller keeps the low byte.
    int value = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '7'; ++i)
        value = value * 8 + (digits[i] - '0');
    return negative ? -value : value;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

// --- Key functions ---------------------------------------------------------------------------

std::span<const KEYFUNCTION> CTermoraStatic::GetKeyFunctionTable(std::uint32_t family)
{
    // Family 0 is a table of its own and not a fallback: a function missing from the table of
    // family 16 is not searched for in the general one. An unknown family gets an empty span,
    // which makes every lookup built on it miss without a special case.
    switch (family) {
    case 0:
        return kGeneralKeyFunctions;
    case 16:
    case 17:
    case 18:
        return k3270KeyFunctions;
    case 32:
    case 34:
        return k5250KeyFunctions;
    case 257:
    case 258:
    case 259:
    case 260:
        return kVtKeyFunctions;
    default:
        return {};
    }
}

const KEYFUNCTION* CTermoraStatic::FindKeyFunction(std::uint32_t family, std::uint32_t functionId)
{
    for (const KEYFUNCTION& row : GetKeyFunctionTable(family)) {
        if (row.id == functionId)
            return &row;
    }
    return nullptr;
}

const KEYFUNCTION* CTermoraStatic::FindKeyFunctionByName(std::uint32_t family, QAnyStringView name)
{
    if (name.isEmpty())
        return nullptr;
    for (const KEYFUNCTION& row : GetKeyFunctionTable(family)) {
        if (sameText(name, QLatin1StringView(row.name), Qt::CaseInsensitive))
            return &row;
    }
    return nullptr;
}

int CTermoraStatic::GetFunctionIdByName(std::uint32_t family, QAnyStringView name)
{
    const KEYFUNCTION* row = FindKeyFunctionByName(family, name);
    return row ? int(row->id) : -1;
}

// Unlike names, mnemonics must match in exact case, so two that differ only in case stay distinct.
// Rows without a mnemonic hold null and have to be skipped before the comparison.
int CTermoraStatic::GetFunctionIdByMnemonic(std::uint32_t family, QAnyStringView mnemonic)
{
    if (mnemonic.isEmpty())
        return -1;
    for (const KEYFUNCTION& row : GetKeyFunctionTable(family)) {
        if (row.mnemonic && sameText(mnemonic, QLatin1StringView(row.mnemonic), Qt::CaseSensitive))
            return int(row.id);
    }
    return -1;
}

QString CTermoraStatic::GetFunctionName(std::uint32_t family, std::uint32_t functionId)
{
    const KEYFUNCTION* row = FindKeyFunction(family, functionId);
    return row ? QString::fromLatin1(row->name) : QString();
}

// --- AID tables ------------------------------------------------------------------------------

std::span<const AIDKEY> CTermoraStatic::GetAidTable(std::uint32_t family)
{
    // Only the 3270 and 5250 families have AID keys. For VT and general families the lookups below
    // end in their "not found" value.
    switch (family) {
    case 16:
    case 17:
    case 18:
        return k3270AidKeys;
    case 32:
    case 34:
        return k5250AidKeys;
    default:
        return {};
    }
}

std::uint8_t CTermoraStatic::GetAidForFunction(std::uint32_t family, std::uint32_t functionId)
{
    for (const AIDKEY& row : GetAidTable(family)) {
        if (row.functionId == functionId)
            return row.aid;
    }
    // 0 stands for "no AID", so a table row must not use 0 as a real code if callers are to tell
    // the two apart.
    return 0;
}

// Goes through two tables: the AID gives a function id, and the family's key function table gives
// its name. The text is also empty when the id has no row in the second table.
QString CTermoraStatic::GetFunctionNameForAid(std::uint32_t family, std::uint8_t aid)
{
    for (const AIDKEY& row : GetAidTable(family)) {
        if (row.aid == aid)
            return GetFunctionName(family, row.functionId);
    }
    return QString();
}

int CTermoraStatic::GetFunctionForAidName(std::uint32_t family, QAnyStringView name)
{
    if (name.isEmpty())
        return -1;
    for (const AIDKEY& row : GetAidTable(family)) {
        if (!row.names)
            continue;
        QString names = QString::fromLatin1(row.names);
        // One row may list several names separated by commas. Each pass takes the first name off
        // the working copy, so "A,B" is tried as "A" and then as "B", and the loop ends when
        // nothing is left.
        while (!names.isEmpty()) {
            const QString one = SplitAtChar(names, u',').left(kMaxKeyNameText);
            if (sameText(name, one, Qt::CaseInsensitive))
                return int(row.functionId);
        }
    }
    return -1;
}

// --- Keys ------------------------------------------------------------------------------------

std::span<const PCKEYNAME> CTermoraStatic::GetPcKeyNameTable()
{
    return kPcKeyNames;
}

// Reads the keyboard as it is at the moment of the call, so the result fits a key message only
// while that message is being handled. The rules themselves are in ComposeModifierState, which
// depends on its arguments alone.
std::uint8_t CTermoraStatic::GetModifierState(std::uint16_t virtualKey, std::uint16_t keyFlags)
{
    // The held modifiers include the Appl bit while the Appl key is down.
    return ComposeModifierState(virtualKey, keyFlags, KeyIdentity::currentModifiers(),
                                KeyIdentity::numLockOn());
}

std::uint8_t CTermoraStatic::ComposeModifierState(std::uint16_t virtualKey,
                                                  std::uint16_t keyFlags, std::uint8_t held,
                                                  bool numLock)
{
    // Only these three bits are taken over unchanged. Extended comes from the message flags, and
    // Appl is decided separately below.
    std::uint8_t modifiers = held & (KeyModAlt | KeyModCtrl | KeyModShift);
    const bool extended = (keyFlags & kKeyFlagExtended) != 0;
    if (extended)
        modifiers |= KeyModExtended;
    // While the Appl key itself is pressed it also counts as held. Leaving the bit out then makes
    // it a plain key and not a combination with itself, in agreement with KeyModifiers.
    if ((held & KeyModAppl) && virtualKey != platform::VK_APPS)
        modifiers |= KeyModAppl;
    // With Num Lock on, Windows reports a shifted keypad digit as the navigation key without
    // Shift: put the Shift back.
    const bool keypadNavigation = virtualKey == platform::VK_CLEAR
                                  || (virtualKey >= platform::VK_PRIOR
                                      && virtualKey <= platform::VK_DOWN)
                                  || virtualKey == platform::VK_INSERT
                                  || virtualKey == platform::VK_DELETE;
    // Shift with keypad 7 arrives as Home without the extended flag and gets its Shift back. The
    // separate Home key carries the extended flag and is left alone.
    if (numLock && !extended && keypadNavigation)
        modifiers |= KeyModShift;
    // Break is Ctrl+Pause: the Ctrl is part of the key.
    if (virtualKey == platform::VK_CANCEL)
        modifiers &= ~KeyModCtrl;
    return modifiers;
}

// Only Shift affects the character; the Ctrl, Alt and Appl bits are ignored.
QChar CTermoraStatic::GetKeyChar(std::uint16_t virtualKey, std::uint8_t modifiers)
{
    return KeyIdentity::characterOfVirtualKey(virtualKey, (modifiers & KeyModShift) != 0);
}

QString CTermoraStatic::GetKeyName(std::uint16_t virtualKey, std::uint8_t modifiers,
                                   bool tableNames)
{
    // Virtual key 0 marks the layout-decided rows; it is no key of its own.
    if (virtualKey != 0) {
        const std::uint8_t extended = (modifiers & KeyModExtended) ? 1 : 0;
        // The extended flag has to match too, because it separates keys that share a virtual key,
        // such as the two Enter keys. These names come from the table whatever tableNames says;
        // that argument matters only in the fallback.
        for (const PCKEYNAME& row : kPcKeyNames) {
            if (row.virtualKey == virtualKey && row.extended == extended)
                return QString::fromLatin1(row.name);
        }
    }
    return GetKeyNameForVirtualKey(virtualKey, tableNames);
}

QString CTermoraStatic::GetKeyNameForVirtualKey(std::uint16_t virtualKey, bool tableNames)
{
    if (virtualKey == 0)
        return QString();
    const std::uint16_t scanCode = KeyIdentity::virtualKeyToScanCode(virtualKey);
    if (scanCode == 0)
        return QString();
    // Only layout-decided rows are considered here, and the scan code alone selects one, without
    // regard to the extended flag.
    for (const PCKEYNAME& row : kPcKeyNames) {
        if (row.scanCode == scanCode && row.virtualKey == 0)
            return rowName(row, tableNames);
    }
    return QString();
}

QString CTermoraStatic::GetKeyNameText(std::uint8_t scanCode, bool extended)
{
    return KeyIdentity::keyNameText(scanCode, extended).left(kMaxKeyNameText);
}

std::optional<PcKey> CTermoraStatic::FindPcKeyByName(QAnyStringView name, bool tableNames)
{
    if (name.isEmpty())
        return std::nullopt;
    // Fixed names are tried first and without regard to case, so they win over a layout key of the
    // same name. Layout names are then compared in exact case.
    for (const PCKEYNAME& row : kPcKeyNames) {
        if (row.virtualKey != 0
            && sameText(name, QLatin1StringView(row.name), Qt::CaseInsensitive)) {
            PcKey key;
            key.scanCode = row.scanCode;
            key.extended = row.extended;
            key.virtualKey = row.virtualKey;
            key.name = QString::fromLatin1(row.name);
            return key;
        }
    }
    return FindLayoutKeyByName(name, tableNames);
}

std::optional<PcKey> CTermoraStatic::FindLayoutKeyByName(QAnyStringView name, bool tableNames)
{
    if (name.isEmpty())
        return std::nullopt;
    for (const PCKEYNAME& row : kPcKeyNames) {
        if (row.virtualKey != 0)
            continue;
        if (!sameText(name, rowName(row, tableNames), Qt::CaseSensitive))
            continue;
        PcKey key;
        key.scanCode = row.scanCode;
        key.extended = row.extended;
        // The table has no virtual key for such a row, so the current layout supplies it; the same
        // name can give another virtual key under another layout.
        key.virtualKey = KeyIdentity::scanCodeToVirtualKey(row.scanCode, row.extended != 0);
        // The cut comes after the comparison, so a longer name is still found by its full text and
        // only the returned copy is shortened.
        key.name = name.toString().left(kMaxLayoutKeyName);
        return key;
    }
    return std::nullopt;
}

std::uint16_t CTermoraStatic::GetVirtualKeyFromScanCode(std::uint16_t scanCode)
{
    // The low byte is the scan code and bit 0x100 the extended flag: 0x11C means scan code 0x1C,
    // extended. A layout-decided row returns 0, which differs from the 255 for no row at all.
    const std::uint8_t scan = scanCode & 0xFF;
    const std::uint8_t extended = (scanCode & 0x100) ? 1 : 0;
    for (const PCKEYNAME& row : kPcKeyNames) {
        if (row.scanCode == scan && row.extended == extended)
            return row.virtualKey;
    }
    return kNoVirtualKey;
}

// --- Key specs -------------------------------------------------------------------------------

std::uint8_t CTermoraStatic::KeyModifiers(std::uint16_t virtualKey, std::uint8_t modifiers)
{
    // Gives a modifier key pressed alone a single form: Shift, Ctrl and Alt always carry their own
    // bit, and the Appl key never does. ParseKeySpec sets the same bits for Shift, Ctrl and Alt,
    // so a pressed key and a parsed one compare equal.
    switch (virtualKey) {
    case platform::VK_SHIFT:
        return modifiers | KeyModShift;
    case platform::VK_CONTROL:
        return modifiers | KeyModCtrl;
    case platform::VK_MENU:
        return modifiers | KeyModAlt;
    case platform::VK_APPS:
        return modifiers & static_cast<std::uint8_t>(~KeyModAppl);
    default:
        return modifiers;
    }
}

QString CTermoraStatic::FormatKeySpec(std::uint16_t virtualKey, std::uint8_t modifiers,
                                      bool tableNames)
{
    // Prefixes come in the fixed order Shift, Ctrl, Alt, Appl, and a modifier key does not get its
    // own word as a prefix. ParseKeySpec looks names up with tableNames set, so text meant for it
    // should be formatted that way. A key without a name leaves only the prefixes, such as
    // "Ctrl+", which ParseKeySpec rejects.
    QString keySpec;
    if ((modifiers & KeyModShift) && virtualKey != platform::VK_SHIFT)
        keySpec += u"Shift+";
    if ((modifiers & KeyModCtrl) && virtualKey != platform::VK_CONTROL)
        keySpec += u"Ctrl+";
    if ((modifiers & KeyModAlt) && virtualKey != platform::VK_MENU)
        keySpec += u"Alt+";
    if ((modifiers & KeyModAppl) && virtualKey != platform::VK_APPS)
        keySpec += LoadResourceString(kApplModifierWordText) + u'+';
    return keySpec + GetKeyName(virtualKey, modifiers, tableNames);
}

bool CTermoraStatic::ParseKeySpec(const QString& text, std::uint16_t& virtualKey,
                                  std::uint8_t& modifiers)
{
    virtualKey = 0;
    modifiers = 0;
    const QString applWord = LoadResourceString(kApplModifierWordText);
    QString rest = text;
    // Modifier words are accepted in any order but in exact case. The results are filled in along
    // the way, so a failure can leave them partly set: "Ctrl+" followed by an unknown name returns
    // false with KeyModCtrl already stored. Use them only after true.
    while (!rest.isEmpty()) {
        // A word with no "+" after it is the key name: "Shift" alone is the Shift key, which is
        // how FormatKeySpec writes it.
        const bool followed = rest.contains(u'+');
        const QString piece = SplitAtChar(rest, u'+');
        if (followed && piece == u"Ctrl") {
            modifiers |= KeyModCtrl;
        } else if (followed && piece == u"Alt") {
            modifiers |= KeyModAlt;
        } else if (followed && piece == u"Shift") {
            modifiers |= KeyModShift;
        } else if (piece == applWord && !rest.isEmpty()) {
            modifiers |= KeyModAppl;
        } else {
            // The key name; whatever follows it is ignored.
            const std::optional<PcKey> key = FindPcKeyByName(piece, true);
            if (!key)
                return false;
            virtualKey = key->virtualKey;
            if (key->extended)
                modifiers |= KeyModExtended;
            if (virtualKey == platform::VK_SHIFT)
                modifiers |= KeyModShift;
            if (virtualKey == platform::VK_CONTROL)
                modifiers |= KeyModCtrl;
            if (virtualKey == platform::VK_MENU)
                modifiers |= KeyModAlt;
            // A layout key can be found by name and still have no virtual key under the current
            // layout; it is then refused.
            return virtualKey != 0;
        }
    }
    return false;
}

// --- Control sequences -----------------------------------------------------------------------

const CONTROLSEQUENCE* CTermoraStatic::GetControlSequence(std::uint32_t functionId, bool vt52)
{
    if (functionId < kFirstControlSequenceId || functionId > kLastControlSequenceId)
        return nullptr;
    // The id is used directly as a position, so both tables need one row for every id from the
    // first to the last, in id order. A gap would shift all later sequences.
    const std::uint32_t index = functionId - kFirstControlSequenceId;
    return vt52 ? &kVt52ControlSequences[index] : &kDefaultControlSequences[index];
}

QString CTermoraStatic::FormatControlSequence(QByteArrayView bytes)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool nextIsX = i + 1 < bytes.size() && (bytes[i + 1] == 'x' || bytes[i + 1] == 'X');
        // "^", "\" and "0x" start escapes in the text form, so these characters are written in
        // hexadecimal where they could be read back as one.
        const bool escapeStart = byte == '^' || byte == '\\' || (byte == '0' && nextIsX);
        // Control bytes become a caret and the character 64 higher: ESC, 27, is written "^["
        // because 27 + 64 = 91. DEL does not fit that rule and has its own form.
        if (byte == 127) {
            text += u"^?";
        } else if (byte < 32) {
            text += u'^';
            text += QChar(char16_t(byte + 64));
        } else if (byte == 32 || byte >= 128 || escapeStart) {
            // Exactly two digits are written because the parser reads exactly two. The bytes of
            // the literal text "0x41" come out as "0x30x41", which reads back as "0" followed by
            // "x41". Bytes from 128 up take this form too, so the text stays pure ASCII.
            text += FormatString(u"0x%0.2x", unsigned(byte));
        } else {
            text += QChar(char16_t(byte));
        }
    }
    return text;
}

std::optional<QByteArray> CTermoraStatic::ParseControlSequence(QByteArrayView text)
{
    QByteArray bytes;
    qsizetype i = 0;
    while (i < text.size()) {
        // Tested before each further byte, so a sequence of exactly the maximum length is accepted
        // and only text beyond it fails.
        if (bytes.size() >= kMaxControlSequenceLength)
            return std::nullopt;
        const char c = text[i];
        const qsizetype remaining = text.size() - i;
        // "^[" gives 91 - 64 = 27, and "^a" equals "^A", 1. A caret as the last character stands
        // for itself, but one followed by a character outside the range fails the whole text.
        if (c == '^' && remaining >= 2) {
            const char next = asciiUpper(text[i + 1]);
            if (next >= 64 && next <= 95)
                bytes.append(char(next - 64));
            else if (next == '?')
                bytes.append(char(127));
            else
                return std::nullopt;
            i += 2;
            continue;
        }
        // Needs both digits: "0x1b" gives 1 * 16 + 11 = 27, while a trailing "0x1" is too short
        // for an escape and is taken as three plain characters.
        if (remaining >= 4 && c == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            const int high = hexDigit(text[i + 2]);
            const int low = hexDigit(text[i + 3]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.append(char(high * 16 + low));
            i += 4;
            continue;
        }
        // "\033" gives 27. The mask keeps one byte, so "\777", 511, becomes 255. With fewer than
        // three characters after it the backslash is literal; with three that are not a number the
        // parse fails.
        if (remaining >= 4 && c == '\\') {
            const QByteArrayView digits = text.sliced(i + 1, 3);
            if (!IsDecimalNumberA(digits, false))
                return std::nullopt;
            bytes.append(char(octalValue(digits) & 0xFF));
            i += 4;
            continue;
        }
        bytes.append(c);
        ++i;
    }
    return bytes;
}

std::optional<QByteArray> CTermoraStatic::ParseControlSequence(QStringView text)
{
    // Windows-1252 turns a character such as the euro sign into the single byte 0x80. The encoded
    // bytes need a named variable because the view passed on does not own them.
    const QByteArray narrow = platform::encodeWindows1252(text);
    return ParseControlSequence(QByteArrayView(narrow));
}

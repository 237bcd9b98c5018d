#pragma once
// FieldFormat5250: what the 5250 keyboard reads off a field's format and control words, and the
// profile option bits it obeys. Shared by the keyboard's source files (Tn5250FamilyKeys.cpp and
// its neighbours).

#include "termora/engine/tn5250/FieldEntry5250.h"

#include <QLocale>

#include <cstdint>
#include <string_view>

namespace fieldformat5250 {

// KeyboardOptions bits the keyboard reads.
inline constexpr std::uint32_t kDestructiveBackspace = 0x002;
inline constexpr std::uint32_t kLockOnOperatorError = 0x008;
inline constexpr std::uint32_t kKeepInsertOnAid = 0x200;
// TerminalOptions: no automatic Help after an operator error.
inline constexpr std::uint32_t kDisableAutoHelp = 0x2000;

inline constexpr std::uint8_t kDupByte = 0x1C;
inline constexpr std::uint8_t kFieldMarkByte = 0x1E;
inline constexpr std::uint8_t kShiftOut = 0x0E;
inline constexpr std::uint8_t kShiftIn = 0x0F;
// Ideographic FCWs: 0x8200 double-byte only with shift bytes, 0x8220 pure double-byte without
// them, 0x8240 / 0x8280 / 0x82C0 mixed single- and double-byte.
inline constexpr std::uint16_t kIdeographicOnly = 0x8200;
inline constexpr std::uint16_t kIdeographicPure = 0x8220;

// A middle or last segment of a continued field.
inline bool LaterSegment(const FieldEntry5250& field)
{
    return field.continued == 0x8603 || field.continued == 0x8602;
}

// A segment followed by another of the same continued field.
inline bool HasNextSegment(const FieldEntry5250& field)
{
    return field.continued == 0x8601 || field.continued == 0x8603;
}

inline int FieldType(const FieldEntry5250& field) { return field.ffw[0] & 0x07; }
inline int FillMode(const FieldEntry5250& field) { return field.ffw[1] & 0x07; }
inline bool DupEnabled(const FieldEntry5250& field) { return (field.ffw[0] & 0x10) != 0; }

inline bool AutoEnter(const FieldEntry5250& field)
{
    return (field.ffw[1] & 0x80) != 0 || field.forwardEdge != 0;
}

inline bool FieldExitRequired(const FieldEntry5250& field) { return (field.ffw[1] & 0x40) != 0; }
inline bool Monocase(const FieldEntry5250& field) { return (field.ffw[1] & 0x20) != 0; }
inline bool MandatoryEntry(const FieldEntry5250& field) { return (field.ffw[1] & 0x08) != 0; }

inline bool RightAdjustField(const FieldEntry5250& field)
{
    return FillMode(field) == 5 || FillMode(field) == 6;
}

inline bool Ideographic(const FieldEntry5250& field) { return (field.ideographic & 0xFF00) == 0x8200; }

// A character typed into a monocase field: below 128 its capital; above 127 only the accented
// letters of the keyboard's language have a capital there (each 32 below its small letter).
inline char16_t MonocaseCapital(char16_t character, QLocale::Language keyboardLanguage)
{
    if (character < 128)
        return (character >= u'a' && character <= u'z') ? char16_t(character - 32) : character;
    std::u16string_view letters;
    switch (keyboardLanguage) {
    case QLocale::Danish:
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        letters = u"\u00E5\u00E6\u00F8";
        break;
    case QLocale::German:
        letters = u"\u00E4\u00F6\u00FC";
        break;
    case QLocale::Finnish:
    case QLocale::Swedish:
        letters = u"\u00E4\u00E5\u00E9\u00F6";
        break;
    case QLocale::Portuguese:
        letters = u"\u00E3\u00E7\u00E9\u00F5";
        break;
    case QLocale::Spanish:
        letters = u"\u00F1";
        break;
    default:
        break;
    }
    return letters.find(character) != std::u16string_view::npos ? char16_t(character - 32)
                                                                  : character;
}

} // namespace fieldformat5250

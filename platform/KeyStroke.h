#pragma once
// One key as keyboard maps store and compare it: its Windows virtual-key code,
// where it sits on a PC keyboard, and the modifier bits that went with it.

#include <QtGlobal>

namespace platform {

// The modifier bits stored and compared with every virtual-key code.
inline constexpr quint8 KeyModAlt = 0x01;
inline constexpr quint8 KeyModCtrl = 0x02;
inline constexpr quint8 KeyModShift = 0x04;
inline constexpr quint8 KeyModExtended = 0x08; // for the mouse buttons: double click
inline constexpr quint8 KeyModAppl = 0x40;

struct KeyStroke
{
    quint16 virtualKey = 0; // 0 when the key has none
    quint16 scanCode = 0;   // PC set-1 scan code without the E0 prefix; 0 when unknown
    bool extended = false;  // the E0-prefixed key of that scan code
    quint8 modifiers = 0;   // KeyMod bits

    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

} // namespace platform

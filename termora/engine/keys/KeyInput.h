#pragma once
// KeyInput: a session's key path. Every key passes, in this order: the keyboard map, the key
// path's filters (the WinHLLAPI reservation and intercept, a reconnect that counts down, macro
// recording), the keystroke trace, the functions that are the same in every family, and then the
// family's KeyFunction or Character slot. The 3270 and 5250 families park keys in the type-ahead
// ring while their keyboard is locked (or keys wait there already) and KeyInput replays them, in
// order, once it unlocks. It reaches its session only through KeyInputPort, so it is made without
// a session in tests. The session owns one and forwards its named key methods to it.

#include "termora/engine/TypeAheadRing.h"
#include "termora/engine/keys/KeyInputPort.h"
#include "termora/engine/keys/KeyPath.h"

#include <QString>
#include <cstdint>
#include <memory>

class KeyInput
{
public:
    explicit KeyInput(KeyInputPort& port) : m_port(port) {}

    // The key-flags bit of a key-down that repeats a key already down.
    static constexpr unsigned kKeyRepeated = 0x4000;

    // The filters between the map and the family, in the order added.
    KeyPath& Path() { return m_path; }

    // A key-down as the view reads it.
    struct KeyStroke
    {
        int virtualKey = 0;
        unsigned keyFlags = 0;
        // The modifier state the map is searched with, and the modifiers held (Alt, Ctrl, Shift,
        // the application modifier) as xterm reads them.
        std::uint8_t modifiers = 0;
        std::uint8_t held = 0;
        // The key's characters.
        QString text;
        // With Alt and without Ctrl: the frame's menu may want the key.
        bool system = false;
        // Read off a release whose key-down the toolkit never gave.
        bool fromRelease = false;
        // The frame keeps the key unless the map assigns it (F10 alone, the swallowed Alt keys).
        bool frameKey = false;
    };
    // A key-down all the way: the keyboard map, then the key function it gives or (in a character
    // session) what xterm sends for a key the map left alone. True when the key was taken whole;
    // false leaves it to the view: a system key goes on to the frame, another key types its
    // characters. A key function can replay a macro and close the session: nothing is touched
    // after it. `ranFunction` tells whether the map gave the key a key function.
    bool KeyDown(const KeyStroke& key, bool* ranFunction = nullptr);

    // A key-down through the keyboard map: -1 the key has no assignment (it takes its ordinary
    // course), 0 it was used here (a general command posted to the frame, or a repeat
    // swallowed), else the key-function id for ExecuteKeyFunction. Whenever the map claimed the
    // key, KeyWasMapped() tells the view to drop the character that follows the key-down.
    int LookupKeyMapping(int virtualKey, unsigned keyFlags, std::uint8_t modifiers);
    bool KeyWasMapped() const { return m_keyMapped; }
    void ClearKeyMapped() { m_keyMapped = false; }
    // A key function through the filters, the trace and the shared functions to the family;
    // nonzero when it was taken.
    int ExecuteKeyFunction(int functionId);
    // A typed character (one UTF-16 code unit); the family's answer, 0 when refused.
    int TypeCharacter(char16_t character);
    // A key the map left unassigned, in a character session: what xterm sends for it; nonzero
    // when sent.
    int SendUnmappedKey(int virtualKey, std::uint8_t modifiers, const QString& text);
    // The functions that are the same in every family; false to let the family have the id.
    bool ExecuteGeneralFunction(int functionId);
    // A mouse button as a key of the map (virtual key 1 left, 2 right, 4 middle; the extra
    // modifier 0x08 for a double click) at a view point: false when the button has no
    // assignment, the point is outside the screen or the family has no mouse actions.
    bool OnMouseKey(int x, int y, int virtualKey, std::uint8_t extraModifiers);

    // ---- Type-ahead ----
    // Parks a keystroke behind the others; false when type-ahead is off or the ring is full.
    bool PushTypeAhead(std::uint8_t kind, int value);
    // Keys wait in the ring and are not being replayed now.
    bool TypeAheadWaiting() const;
    void ClearTypeAhead() { m_typeAhead.Clear(); }
    // The family unlocked its keyboard: the replay runs after the host's record is done, from the
    // event queue, once however often the keyboard unlocks meanwhile.
    void KeyboardUnlocked();
    // Runs the parked keys, oldest first, while the keyboard stays unlocked.
    void ReplayTypeAhead();
    bool IsReplayingTypeAhead() const { return m_replayingTypeAhead; }
    const TypeAheadRing& TypeAhead() const { return m_typeAhead; }
    // The ring's size (the profile's TypeAheadBufferSize); the waiting keys go when it changes.
    void SizeTypeAhead(int capacity);

    // While off (the VT auto-repeat mode reset), repeated key-downs of terminal functions and of
    // unassigned keys are swallowed. On from the start.
    bool AutoRepeat() const { return m_autoRepeat; }
    void SetAutoRepeat(bool on) { m_autoRepeat = on; }

    // Replays the macro assigned to the last key looked up; starts the script assigned to it.
    void PlayMacroByKey();
    void RunKeyScript();

private:
    KeyInputPort& m_port;
    KeyPath m_path;
    // Sized by the profile's TypeAheadBufferSize.
    TypeAheadRing m_typeAhead;
    bool m_replayingTypeAhead = false;
    // A replay waits in the event queue (KeyboardUnlocked posts one at a time).
    bool m_typeAheadReplayPosted = false;
    bool m_keyMapped = false;
    bool m_autoRepeat = true;
    QString m_keyMacroName;
    QString m_keyScriptFile;
    // Expires with the key input: a posted replay and a replayed key that closed the session
    // touch nothing after.
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
};

#pragma once
// KeyInputPort: what a session's key input (KeyInput) needs of its session: the keyboard map and
// the keyboard options, the installed family's key slots and its keyboard lock, the trace and the
// recording, the frame's commands and alerts, and the functions every family shares (macros,
// scripts, the caret, the alternate code page, the selection). The session implements it
// (SessionKeyInputPort); the tests give a fake.

#include "termora/model/TerminalFamilies.h"

#include <QString>
#include <cstdint>

class CTermoraKeyboardMap;

class KeyInputPort
{
public:
    virtual ~KeyInputPort() = default;

    // ---- The map, the options and the family's state ----
    // Null when the profile names no keyboard map that exists.
    virtual const CTermoraKeyboardMap* KeyMap() const = 0;
    // The profile's KeyboardOptions, read at each use.
    virtual std::uint32_t KeyOptions() const = 0;
    virtual TerminalFamily ActiveFamily() const = 0;
    virtual bool KeyboardLocked() const = 0;
    // A character host switched auto-repeat off (DECARM reset).
    virtual bool HostStoppedRepeat() const = 0;

    // ---- The family's key slots ----
    // Whether the family has a KeyFunction (Character) slot; the slot run.
    virtual bool TakesKeyFunctions() const = 0;
    virtual void FamilyKeyFunction(int functionId) = 0;
    virtual bool TakesCharacters() const = 0;
    virtual int FamilyCharacter(char16_t character) = 0;
    // The family's mouse action at a cell; false when it has none.
    virtual bool FamilyMouseAction(int functionId, int column, int row) = 0;
    // A character family is installed: a key the map leaves alone goes to the host as xterm sends
    // it (nonzero when sent).
    virtual bool CharacterSession() const = 0;
    virtual int SendUnassignedKey(int virtualKey, std::uint8_t modifiers, const QString& text) = 0;
    // The WinHLLAPI client holds the keyboard or intercepts keys, or a reconnect counts down: an
    // unassigned key goes the character's way.
    virtual bool KeysHeldElsewhere() const = 0;

    // ---- Trace, recording, the frame ----
    virtual bool Tracing() const = 0;
    virtual void TraceKeyFunction(int functionId, TerminalFamily family) = 0;
    virtual void TraceCharacter(char16_t character) = 0;
    // What is typed now can hold a password (the proxy login): it is neither recorded nor traced.
    virtual bool TypingHidden() const = 0;
    // A general command the map gave: recorded, and posted to the frame.
    virtual void RecordGeneralCommand(int functionId) = 0;
    virtual void PostCommand(std::uint32_t functionId) = 0;
    // The keyboard error alert (muted by the session's alarm option); the application's alert,
    // whatever the session's options say.
    virtual void KeyAlert() = 0;
    virtual void ApplicationAlert() = 0;
    // The screen the host just sent is painted now (before replayed keys change it).
    virtual void PaintNow() = 0;

    // ---- The functions every family shares ----
    // A file transfer owns the host screen.
    virtual bool TransferRunning() const = 0;
    // The stored macro of the name played (the user is told when there is none); a script run.
    virtual void PlayMacro(const QString& name) = 0;
    virtual void RunScript(const QString& file) = 0;
    virtual void ToggleCrossHairCursor() = 0;
    virtual void ToggleCodePage() = 0;
    // The word at the cursor selected; the selection extended by rows (columns).
    virtual void SelectWordAtCursor() = 0;
    virtual void ExtendSelectionRows(int rows) = 0;
    virtual void ExtendSelection(int columns) = 0;
    // A selection in progress ends; the X primary selection pasted (false when nothing was).
    virtual void EndSelection() = 0;
    virtual bool PastePrimary() = 0;
    // The cell under a view point; false outside the screen.
    virtual bool PointToCell(int x, int y, int& column, int& row) const = 0;

protected:
    KeyInputPort() = default;
    KeyInputPort(const KeyInputPort&) = default;
    KeyInputPort& operator=(const KeyInputPort&) = default;
};

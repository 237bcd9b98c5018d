#pragma once
// KeyboardServices: the keyboard a family drives: type-ahead, the key path, the response clock, the
// keyboard settings, messages, selection by keys and paste.
// One role of SessionServices; the session implements it; a test may give this role alone.

#include <QLocale>
#include <QRect>
#include <QString>
#include <cstdint>

class KeyboardServices
{
public:
    virtual ~KeyboardServices() = default;

    // The family unlocked its keyboard: the session replays the keys typed ahead meanwhile, in
    // order, until the keyboard locks again or none is left.
    virtual void KeyboardUnlocked() = 0;
    // Parks a keystroke (TypeAheadEntry kind 1 a character, 2 a key function) behind the others;
    // false when type-ahead is off or the ring is full (the family then sounds the alert).
    virtual bool PushTypeAhead(std::uint8_t kind, int value) = 0;
    // Keys wait in the ring and are not being replayed now: a new key must queue behind them
    // instead of running at once.
    virtual bool TypeAheadWaiting() const = 0;
    // Drops the waiting keys (the attention keys: Attn, Reset, System Request).
    virtual void ClearTypeAhead() = 0;
    // The family did not use the key function of a mapped key: the key's character may still be
    // typed.
    virtual void ClearKeyMapped() = 0;

    // The profile's KeyboardOptions, read at each use.
    virtual std::uint32_t KeyboardOptions() const = 0;
    // The modifier keys held now (platform KeyMod bits: Shift, Ctrl, Alt).
    virtual std::uint8_t HeldModifiers() const = 0;
    // The language of the keyboard layout in use (monocase capitals of accented letters).
    virtual QLocale::Language KeyboardLanguage() const = 0;
    // A key function or a character through the session's whole key path (mouse actions, paste).
    virtual void RunKeyFunction(int functionId) = 0;
    virtual int TypeKeyCharacter(char16_t character) = 0;
    // The response-time clock: an AID left; the host answered it.
    virtual void StartResponseClock() = 0;
    virtual void StopResponseClock() = 0;
    // Sends the output buffer now.
    virtual void FlushOutput() = 0;
    // The host code of a typed character (a double-byte code above 255), 0 when it has none.
    virtual std::uint16_t CharacterToHost(char16_t character) const = 0;
    // The Attn and SysReq key texts: the profile's, else the application setting of section
    // "3270"; empty for the default.
    virtual QString AttentionKeyText(bool sysReq) const = 0;
    // A message box with the engine's text of the number, formatted with the two arguments (the
    // user is told, the session goes on).
    virtual void ShowFormattedMessage(std::uint16_t textId, const QString& first,
                                      const QString& second) = 0;
    // Selection: a selection in progress ends; the cells selected (left, top inclusive; right,
    // bottom exclusive); the word at a cell selected; a hotspot at a cell opened (false when the
    // cell opens none).
    virtual void EndSelection() = 0;
    virtual void SelectCells(const QRect& cells) = 0;
    virtual void SelectWordAt(int column, int row) = 0;
    virtual bool OpenHotspot(int column, int row) = 0;
    // Adds the text characters a paste consumed to the session's paste position.
    virtual void AdvancePastePosition(int count) = 0;

protected:
    KeyboardServices() = default;
    KeyboardServices(const KeyboardServices&) = default;
    KeyboardServices& operator=(const KeyboardServices&) = default;
};

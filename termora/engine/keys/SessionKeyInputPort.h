#pragma once
// SessionKeyInputPort: the session's side of its key input, the KeyInputPort its KeyInput is made
// with: the keyboard map, the family's key slots and keyboard lock, the trace, recording and the
// frame, and the functions every family shares. It reads the session's parts, so it is compiled
// into the engine beside the session, not into the keys library.

#include "termora/engine/keys/KeyInputPort.h"

class CTermoraSession;

class SessionKeyInputPort final : public KeyInputPort
{
public:
    explicit SessionKeyInputPort(CTermoraSession& session) : m_session(session) {}

    const CTermoraKeyboardMap* KeyMap() const override;
    std::uint32_t KeyOptions() const override;
    TerminalFamily ActiveFamily() const override;
    bool KeyboardLocked() const override;
    bool HostStoppedRepeat() const override;
    bool TakesKeyFunctions() const override;
    void FamilyKeyFunction(int functionId) override;
    bool TakesCharacters() const override;
    int FamilyCharacter(char16_t character) override;
    bool FamilyMouseAction(int functionId, int column, int row) override;
    bool CharacterSession() const override;
    int SendUnassignedKey(int virtualKey, std::uint8_t modifiers, const QString& text) override;
    bool KeysHeldElsewhere() const override;
    bool Tracing() const override;
    void TraceKeyFunction(int functionId, TerminalFamily family) override;
    void TraceCharacter(char16_t character) override;
    bool TypingHidden() const override;
    void RecordGeneralCommand(int functionId) override;
    void PostCommand(std::uint32_t functionId) override;
    void KeyAlert() override;
    void ApplicationAlert() override;
    void PaintNow() override;
    bool TransferRunning() const override;
    void PlayMacro(const QString& name) override;
    void RunScript(const QString& file) override;
    void ToggleCrossHairCursor() override;
    void ToggleCodePage() override;
    void SelectWordAtCursor() override;
    void ExtendSelectionRows(int rows) override;
    void ExtendSelection(int columns) override;
    void EndSelection() override;
    bool PastePrimary() override;
    bool PointToCell(int x, int y, int& column, int& row) const override;

private:
    CTermoraSession& m_session;
};

// Key input: the key path from the keyboard map to the terminal family, the functions every family
// shares, the type-ahead ring and its replay, the macro and script of a key.

#include "termora/engine/keys/KeyInput.h"

#include "platform/AppBase.h"
#include "platform/KeyIdentity.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/SessionProfileOptions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace {

// The administrator policy that takes macros away from the user.
const QString kMacrosMenuPolicy = QStringLiteral("DisableMacrosMenu");

} // namespace

// ---- Key path ----

int KeyInput::LookupKeyMapping(int virtualKey, unsigned keyFlags, std::uint8_t modifiers)
{
    m_keyMapped = false;
    const bool repeated = (keyFlags & kKeyRepeated) != 0;
    // A character host can switch the repeat off as well (DECARM).
    const bool autoRepeat = m_autoRepeat && !m_port.HostStoppedRepeat();
    const CTermoraKeyboardMap* map = m_port.KeyMap();
    const KEYMAPENTRY* entry = nullptr;
    if (map && virtualKey >= 0 && virtualKey <= 0xFFFF)
        entry = map->FindEntry(std::uint16_t(virtualKey), modifiers);
    if (!entry) {
        if (repeated && !autoRepeat) {
            m_keyMapped = true;
            return 0;
        }
        return -1;
    }

    m_keyMapped = true;
    const std::uint32_t functionId = entry->functionId;
    if (functionId == 0)
        return 0;

    if (entry->group == KeyGroupGeneral) {
        // General commands go to the frame on every repeat.
        m_port.PostCommand(functionId);
        m_port.RecordGeneralCommand(int(functionId));
        if (m_port.Tracing())
            m_port.TraceKeyFunction(int(functionId), 0);
        return 0;
    }

    if (repeated) {
        if (!autoRepeat)
            return 0;
        if (!map->IsRepeatable(functionId)) {
            const bool typematicAid = (m_port.KeyOptions() & kbdopt::TypematicAidKeys) != 0;
            if (!typematicAid
                || CTermoraStatic::GetAidForFunction(m_port.ActiveFamily(), functionId) == 0
                || m_port.KeyboardLocked())
                return 0;
        }
    }

    if (functionId == kRunScriptFunction)
        m_keyScriptFile = entry->data;
    else if (functionId == kPlayMacroFunction)
        m_keyMacroName = entry->data;
    return int(functionId);
}

bool KeyInput::KeyDown(const KeyStroke& key, bool* ranFunction)
{
    const int functionId = LookupKeyMapping(key.virtualKey, key.keyFlags, key.modifiers);
    if (ranFunction)
        *ranFunction = functionId > 0;
    if (functionId > 0) {
        ExecuteKeyFunction(functionId);
        return true;
    }
    if (functionId < 0 && !key.fromRelease && !key.frameKey
        && SendUnmappedKey(key.virtualKey, key.held, key.text))
        return true;
    if (key.system) {
        // An Alt key the map used, or one whose character must not go to the menu.
        m_keyMapped = false;
        return functionId == 0;
    }
    if (key.fromRelease)
        return true;
    // The characters of a key the map assigned are not typed.
    return std::exchange(m_keyMapped, false);
}

int KeyInput::ExecuteKeyFunction(int functionId)
{
    // The filters: the WinHLLAPI reservation and intercept, the reconnect on a key, recording.
    if (const std::optional<int> answer = m_path.Filter({TypeAheadEntry::kKeyFunction, functionId}))
        return *answer;
    if (!m_port.TakesKeyFunctions())
        return 0;
    if (m_port.Tracing())
        m_port.TraceKeyFunction(functionId, m_port.ActiveFamily());
    if (!ExecuteGeneralFunction(functionId))
        m_port.FamilyKeyFunction(functionId);
    return 1;
}

int KeyInput::TypeCharacter(char16_t character)
{
    if (const std::optional<int> answer = m_path.Filter({TypeAheadEntry::kCharacter, character}))
        return *answer;
    if (!m_port.TakesCharacters()) {
        m_port.KeyAlert();
        return 0;
    }
    m_port.EndSelection();
    // What the proxy login types can hold a password: it is neither recorded nor traced.
    if (!m_port.TypingHidden() && m_port.Tracing())
        m_port.TraceCharacter(character);
    return m_port.FamilyCharacter(character);
}

int KeyInput::SendUnmappedKey(int virtualKey, std::uint8_t modifiers, const QString& text)
{
    // A key the WinHLLAPI client holds or a reconnect would use goes the character's way instead.
    if (!m_port.CharacterSession() || m_port.KeysHeldElsewhere())
        return 0;
    // Shift+Insert pastes the primary selection, as in xterm.
    if (virtualKey == platform::VK_INSERT && modifiers == platform::KeyModShift) {
        m_port.PastePrimary();
        return 1;
    }
    return m_port.SendUnassignedKey(virtualKey, modifiers, text);
}

bool KeyInput::ExecuteGeneralFunction(int functionId)
{
    // A file transfer owns the host screen: every key function is refused.
    if (m_port.TransferRunning()) {
        m_port.KeyAlert();
        return true;
    }
    switch (functionId) {
    case int(kPlayMacroFunction): {
        platform::AppBase* app = platform::AppBase::instance();
        if (!app || app->GetPolicy(kMacrosMenuPolicy, 0) == 0)
            PlayMacroByKey();
        return true;
    }
    case int(kRunScriptFunction):
        RunKeyScript();
        return true;
    case keysshared::KeyDeadKey:
        // The application's alert, whatever the session's alarm options say.
        m_port.ApplicationAlert();
        return true;
    case keysshared::KeyToggleCrossHairCursor:
        m_port.ToggleCrossHairCursor();
        return true;
    case keysshared::KeyEditSelectWord:
        m_port.SelectWordAtCursor();
        return true;
    case keysshared::KeyAlternateCodePage:
        m_port.ToggleCodePage();
        return true;
    case keysshared::KeyEditSelectionUp:
    case keysshared::KeyEditSelectionDown:
        m_port.ExtendSelectionRows(functionId == keysshared::KeyEditSelectionUp ? -1 : 1);
        return true;
    case keysshared::KeyEditSelectionLeft:
    case keysshared::KeyEditSelectionRight:
        m_port.ExtendSelection(functionId == keysshared::KeyEditSelectionLeft ? -1 : 1);
        return true;
    default:
        return false;
    }
}

bool KeyInput::OnMouseKey(int x, int y, int virtualKey, std::uint8_t extraModifiers)
{
    const std::uint8_t modifiers = std::uint8_t(
        CTermoraStatic::GetModifierState(std::uint16_t(virtualKey), 0) | extraModifiers);
    const int functionId = LookupKeyMapping(virtualKey, 0, modifiers);
    // As on an X desktop, a middle click the map leaves alone pastes the primary selection.
    if (functionId < 0 && virtualKey == platform::VK_MBUTTON && extraModifiers == 0)
        return m_port.PastePrimary();
    if (functionId < 0)
        return false;
    if (functionId == 0)
        return true;
    int column = 0;
    int row = 0;
    if (!m_port.PointToCell(x, y, column, row))
        return false;
    m_port.EndSelection();
    return m_port.FamilyMouseAction(functionId, column, row);
}

// ---- Type-ahead ----

bool KeyInput::PushTypeAhead(std::uint8_t kind, int value)
{
    if (m_port.KeyOptions() & kbdopt::TypeAheadDisabled)
        return false;
    return m_typeAhead.Push(TypeAheadEntry {kind, value});
}

bool KeyInput::TypeAheadWaiting() const
{
    return !m_typeAhead.IsEmpty() && !m_replayingTypeAhead;
}

void KeyInput::SizeTypeAhead(int capacity)
{
    if (capacity != m_typeAhead.Capacity())
        m_typeAhead.Reallocate(capacity);
}

void KeyInput::KeyboardUnlocked()
{
    // The replay runs after the host's record is done, from the event queue, once however often
    // the keyboard unlocks meanwhile.
    if (m_typeAhead.IsEmpty() || m_typeAheadReplayPosted)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        ReplayTypeAhead();
        return;
    }
    m_typeAheadReplayPosted = true;
    QMetaObject::invokeMethod(
        application,
        [this, life = std::weak_ptr<const bool>(m_life)] {
            if (life.expired())
                return;
            m_typeAheadReplayPosted = false;
            ReplayTypeAhead();
        },
        Qt::QueuedConnection);
}

void KeyInput::ReplayTypeAhead()
{
    if (m_replayingTypeAhead || m_typeAhead.IsEmpty())
        return;
    // The screen the host just sent is painted before the replayed keys change it.
    m_port.PaintNow();
    m_replayingTypeAhead = true;
    // The entry leaves the ring before it runs: a key that empties the ring (Reset) must not
    // have its own slot advanced past afterwards. Replayed keys passed the reservation, the
    // intercept, the recording and the trace when they were typed. A key that shows a message
    // lets window messages run, which may close the session.
    const std::weak_ptr<const bool> life = m_life;
    while (!m_port.KeyboardLocked()) {
        const std::optional<TypeAheadEntry> entry = m_typeAhead.Take();
        if (!entry)
            break;
        if (entry->kind == TypeAheadEntry::kCharacter && m_port.TakesCharacters())
            m_port.FamilyCharacter(char16_t(entry->value));
        else if (entry->kind == TypeAheadEntry::kKeyFunction && m_port.TakesKeyFunctions())
            m_port.FamilyKeyFunction(entry->value);
        if (life.expired())
            return;
    }
    m_replayingTypeAhead = false;
}

// ---- Macros and scripts ----

void KeyInput::PlayMacroByKey()
{
    m_port.PlayMacro(m_keyMacroName);
}

void KeyInput::RunKeyScript()
{
    m_port.RunScript(m_keyScriptFile);
}

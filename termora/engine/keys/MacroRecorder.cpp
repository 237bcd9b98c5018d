/*
 * Both entry points check the recording flag first, so with no recording macro nothing is stored;
 * a key function is stored with the family it belongs to, a general command with 0.
 */
#include "termora/engine/keys/MacroRecorder.h"

#include "termora/model/CTermoraMacro.h"

MacroRecorder::MacroRecorder(std::function<TerminalFamily()> family, std::function<bool()> hidden)
    : m_family(std::move(family)), m_hidden(std::move(hidden))
{
}

bool MacroRecorder::Recording() const
{
    return m_macro && m_macro->IsRecording();
}

void MacroRecorder::RecordGeneral(int functionId)
{
    if (Recording())
        m_macro->RecordKey(functionId, 0);
}

std::optional<int> MacroRecorder::FilterKey(const TypeAheadEntry& key)
{
    if (!Recording())
        return std::nullopt;
    // A recorder made without a family callback stores 0 too.
    if (key.kind == TypeAheadEntry::kKeyFunction)
        m_macro->RecordKey(key.value, m_family ? m_family() : 0);
    else if (key.kind == TypeAheadEntry::kCharacter && !(m_hidden && m_hidden()))
        m_macro->RecordChar(char16_t(key.value));
    return std::nullopt;
}

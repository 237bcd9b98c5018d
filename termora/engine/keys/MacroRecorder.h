#pragma once
// MacroRecorder: the key filter that writes what is typed into the macro being recorded (while
// its recording flag is set). It never uses a key up. Characters typed while the owner hides
// them (a proxy login that can hold a password) are not recorded.

#include "termora/engine/keys/KeyFilter.h"
#include "termora/model/TerminalFamilies.h"

#include <functional>
#include <memory>

class CTermoraMacro;

class MacroRecorder : public KeyFilter
{
public:
    // `family` gives the family the key functions are recorded for; `hidden` whether typed
    // characters are to be kept out of the macro now.
    MacroRecorder(std::function<TerminalFamily()> family, std::function<bool()> hidden);

    // The macro that records (or none).
    void SetMacro(std::shared_ptr<CTermoraMacro> macro) { m_macro = std::move(macro); }
    const std::shared_ptr<CTermoraMacro>& Macro() const { return m_macro; }
    // A general command (of no family) taken from the keyboard map.
    void RecordGeneral(int functionId);

    std::optional<int> FilterKey(const TypeAheadEntry& key) override;

private:
    bool Recording() const;

    std::function<TerminalFamily()> m_family;
    std::function<bool()> m_hidden;
    std::shared_ptr<CTermoraMacro> m_macro;
};

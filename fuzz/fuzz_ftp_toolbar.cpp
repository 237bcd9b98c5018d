// Orvaneftp's toolbar definitions as the settings section gives them, one "name=value" line per
// value. A definition that reads keeps no more buttons than its lines and its count allow, gives
// captions only to its commands, and its written form reads back the same; a definition left
// without buttons does not read again (the count of 0 fails the check).
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/app/FtpToolBarDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzz::bytes(data, size)).split(u'\n');
    const auto definition = FtpToolBarDefinition::Parse(lines);
    if (!definition)
        return 0;
    FUZZ_CHECK(!definition->name.isEmpty() && definition->id != 0);
    FUZZ_CHECK(definition->dockable >= 0 && definition->dockable <= 1 && definition->columns >= 0);
    FUZZ_CHECK(qsizetype(definition->buttons.size()) <= lines.size());
    for (const ToolbarButton& button : definition->buttons)
        FUZZ_CHECK(button.command == 0
                   || !FtpToolBarDefinition::CommandName(button.command).isEmpty());
    for (auto caption = definition->captions.cbegin(); caption != definition->captions.cend();
         ++caption) {
        bool shown = false;
        for (const ToolbarButton& button : definition->buttons)
            shown = shown || button.command == caption.key();
        FUZZ_CHECK(shown && caption.key() != 0);
    }
    const QStringList written = definition->Lines(definition->buttons);
    const auto again = FtpToolBarDefinition::Parse(written);
    if (definition->buttons.empty()) {
        FUZZ_CHECK(!again);
        return 0;
    }
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->name == definition->name && again->id == definition->id
               && again->dockable == definition->dockable && again->columns == definition->columns
               && again->buttons == definition->buttons && again->captions == definition->captions);
    FUZZ_CHECK(again->Lines(again->buttons) == written);
    return 0;
}

/*
 * Builds the button list of a toolbar resource anew on each call. The standard bar comes from a
 * fixed sequence and two numbered runs, the keypads from a filtered key function table, and the
 * characters and custom buttons from unbroken id ranges. An unknown resource id gives an empty
 * list.
 */
#include "termora/model/ToolbarResources.h"

#include "termora/model/CTermoraStatic.h"
#include "termora/model/CommandIds.h"
#include "termora/model/KeyFunctionIds.h"

#include <algorithm>

namespace ToolbarResources {

namespace {

// The family's key functions in the id range, by id, at most count of them.
std::vector<std::int32_t> keypad(std::uint32_t family, std::int32_t first, std::int32_t last,
                                 std::size_t count)
{
    std::vector<std::int32_t> ids;
    for (const KEYFUNCTION& row : CTermoraStatic::GetKeyFunctionTable(family)) {
        const auto id = std::int32_t(row.id);
        // An id that several rows share is taken once, so repeats use up no places under count.
        if (id >= first && id <= last && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    // Sorting comes before the cut, so the highest ids are the ones dropped, whatever the table's
    // order.
    std::sort(ids.begin(), ids.end());
    if (ids.size() > count)
        ids.resize(count);
    return ids;
}

// Both ends are included: 36001 to 36020 gives 20 ids. A first above last gives none.
std::vector<std::int32_t> range(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

} // namespace

std::vector<std::int32_t> Buttons(std::uint16_t resourceId)
{
    switch (resourceId) {
    case kStandard: {
        using namespace menuid;
        std::vector<std::int32_t> ids;
        // The separators are 0u because a braced list in a range-for needs one element type.
        for (const std::uint32_t id :
             {Connect, Close, Save, 0u, FileTransfer, RunScriptBrowse, ToggleLogging, 0u, Cut, Copy,
              Paste, 0u, FullScreen, 0u, PrintDirect, 0u, ScreenFont, LargerFont, SmallerFont, 0u})
            ids.push_back(std::int32_t(id));
        // Counting starts at 1, so the base id itself gets no button; the custom commands below
        // follow the same rule.
        for (std::uint32_t n = 1; n <= 9; ++n)
            ids.push_back(std::int32_t(SessionWindowBase + n));
        ids.push_back(0);
        for (std::uint32_t n = 1; n <= 9; ++n)
            ids.push_back(std::int32_t(FirstCustomCommand + n));
        return ids;
    }
    case kKeypad3270:
        return keypad(16, keys3270::KeyAttn, keys3270::KeyCursorSelect, 54);
    case kKeypad5250:
        return keypad(32, keys5250::KeyAttn, keys5250::KeyPA3, 58);
    case kKeypadVt:
        return keypad(259, keysvt::KeyBackspace, keysvt::KeyPageDown, 41);
    case kSpecialCharacters:
        return range(kFirstCharacterKey + 128, kLastCharacterKey);
    case kCustomButtons:
        return range(36001, 36020);
    default:
        return {};
    }
}

} // namespace ToolbarResources

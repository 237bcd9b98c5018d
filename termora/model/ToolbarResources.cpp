#include "termora/model/ToolbarResources.h"

#include "termora/model/CTermoraStatic.h"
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
        if (id >= first && id <= last && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    if (ids.size() > count)
        ids.resize(count);
    return ids;
}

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
    case 201: {
        std::vector<std::int32_t> ids = {32780, 32781, 57603, 0,     32808, 32854, 33423, 0,
                                         57635, 57634, 57637, 0,     33322, 0,     57608, 0,
                                         32786, 32856, 32857, 0};
        for (std::int32_t id = 32001; id <= 32009; ++id)
            ids.push_back(id);
        ids.push_back(0);
        for (std::int32_t id = 35001; id <= 35009; ++id)
            ids.push_back(id);
        return ids;
    }
    case 205:
        return keypad(16, keys3270::KeyAttn, keys3270::KeyCursorSelect, 54);
    case 206:
        return keypad(32, keys5250::KeyAttn, keys5250::KeyPA3, 58);
    case 207:
        return keypad(259, keysvt::KeyBackspace, keysvt::KeyPageDown, 41);
    case 208:
        return range(kFirstCharacterKey + 128, kLastCharacterKey);
    case 209:
        return range(36001, 36020);
    default:
        return {};
    }
}

} // namespace ToolbarResources

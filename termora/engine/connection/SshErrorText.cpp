/*
 * Looks up the string resource for an SSH error code by a linear search of a fixed table; a code
 * without a row, such as 104, gives a null QString.
 */
#include "termora/engine/connection/SshErrorText.h"

#include "common/ResourceText.h"

namespace {

struct SshErrorString
{
    std::uint32_t code;
    std::uint16_t stringId;
};

// The ids can't be computed from the codes: the codes have gaps (103 is followed by 105, 222 by
// 3329), and 116 has an id outside the run. Row order doesn't matter as long as each code appears
// once.
constexpr SshErrorString kSshErrorStrings[] = {
    {1, 20630},    {2, 20631},    {3, 20632},    {4, 20633},    {5, 20634},    {6, 20635},
    {7, 20636},    {8, 20637},    {9, 20638},    {10, 20639},   {11, 20640},   {101, 20641},
    {102, 20642},  {103, 20643},  {105, 20644},  {106, 20645},  {107, 20646},  {108, 20647},
    {109, 20648},  {110, 20649},  {111, 20650},  {112, 20651},  {113, 20652},  {114, 20653},
    {115, 20654},  {200, 20655},  {222, 20656},  {3329, 20657}, {3330, 20658}, {3331, 20659},
    {3332, 20660}, {3333, 20661}, {3334, 20662}, {3335, 20663}, {3336, 20664}, {3337, 20665},
    {3338, 20666},
    // A password the server will not take until it is changed (a text of its own).
    {116, 20579},
};

} // namespace

QString SshErrorText(std::uint32_t code)
{
    for (const SshErrorString& row : kSshErrorStrings)
        if (row.code == code)
            return LoadResourceString(row.stringId);
    return QString();
}

/*
 * Translates terminal names and family numbers of old settings into current ones, changing the
 * argument in place. Names must match exactly, case included, and an unknown name stays as it is,
 * whereas an unknown family number becomes 0.
 */
#include "termora/model/OldTerminalTypeNames.h"

#include <iterator>

namespace {

const struct {
    const char16_t* old;
    const char16_t* current;
} kOldNames[] = {
    {u"IBM-3278-2", u"IBM 3279-2 (24x80)"},
    {u"IBM-3278 (24x80)", u"IBM 3279-2 (24x80)"},
    {u"IBM 3270 (24x80)", u"IBM 3279-2 (24x80)"},
    {u"IBM-3278-3", u"IBM 3279-3 (32x80)"},
    {u"IBM-3278 (32x80)", u"IBM 3279-3 (32x80)"},
    {u"IBM 3270 (32x80)", u"IBM 3279-3 (32x80)"},
    {u"IBM-3278-4", u"IBM 3279-4 (43x80)"},
    {u"IBM-3278 (43x80)", u"IBM 3279-4 (43x80)"},
    {u"IBM 3270 (43x80)", u"IBM 3279-4 (43x80)"},
    {u"IBM-3278 (60x80)", u"IBM 3279-4 (60x80)"},
    {u"IBM 3270 (60x80)", u"IBM 3279-4 (60x80)"},
    {u"IBM-3278-5", u"IBM 3279-5 (27x132)"},
    {u"IBM-3278 (27x132)", u"IBM 3279-5 (27x132)"},
    {u"IBM 3270 (27x132)", u"IBM 3279-5 (27x132)"},
    {u"IBM 3270 (40x132)", u"IBM 3279-5 (40x132)"},
    {u"IBM-3278 (60x132)", u"IBM 3279-5 (60x132)"},
    {u"IBM 3270 (60x132)", u"IBM 3279-5 (60x132)"},
    {u"DEC-VT100", u"VT100"},
};

} // namespace

void MapOldTerminalTypeName(QString& name)
{
    for (const auto& entry : kOldNames)
        if (name == QStringView(entry.old)) {
            name = QString::fromUtf16(entry.current);
            return;
        }
}

void MapOldTerminalFamily(std::uint32_t& family)
{
    static constexpr std::uint32_t kCurrent[] = {16, 17, 32, 258, 259, 260, 257};
    // The old code is the index: 2 gives 32, 4 gives 259, and 7 or more gives 0. Map a value just
    // once, since a result such as 16 is itself out of range.
    family = family < std::size(kCurrent) ? kCurrent[family] : 0;
}

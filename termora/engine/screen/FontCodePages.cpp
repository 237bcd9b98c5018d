#include "termora/engine/screen/FontCodePages.h"

#include <utility>

int FontCodePages::ForCharSet(std::uint8_t charSet)
{
    // The character sets of a LOGFONT and the code pages their fonts are made for.
    static constexpr std::pair<std::uint8_t, int> kCharSets[] = {
        {0, 1252},   {2, 0},      {77, 10000}, {128, 932},  {129, 949},  {130, 1361},
        {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
        {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437},
    };
    for (const auto& [set, codePage] : kCharSets) {
        if (set == charSet)
            return codePage;
    }
    return -1;
}

bool FontCodePages::IsDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950
        || codePage == 1361;
}

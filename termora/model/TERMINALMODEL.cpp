#include "termora/model/TERMINALMODEL.h"

#include "termora/model/TerminalFamilies.h"

// clang-format off
const std::array<TERMINALMODEL, 15> kTerminalModels = {{
    // display name              Telnet terminal types  family              rows columns
    {u"IBM 3278-2 (24x80)",  u"IBM-3278-2",        kFamily3278,        24,  80},
    {u"IBM 3278-3 (32x80)",  u"IBM-3278-3",        kFamily3278,        32,  80},
    {u"IBM 3278-4 (43x80)",  u"IBM-3278-4",        kFamily3278,        43,  80},
    {u"IBM 3278-5 (27x132)", u"IBM-3278-5",        kFamily3278,        27, 132},
    {u"IBM 3279-2 (24x80)",  u"IBM-3278-2-E",      kFamily3279,        24,  80},
    {u"IBM 3279-3 (32x80)",  u"IBM-3278-3-E",      kFamily3279,        32,  80},
    {u"IBM 3279-4 (43x80)",  u"IBM-3278-4-E",      kFamily3279,        43,  80},
    {u"IBM 3279-5 (27x132)", u"IBM-3278-5-E",      kFamily3279,        27, 132},
    {u"IBM 5250 (24x80)",    u"IBM-3179-2",        kFamily5250,        24,  80},
    {u"IBM 5250 (27x132)",   u"IBM-3477-FC",       kFamily5250,        27, 132},
    {u"VT100",               u"vt100;DEC-VT100",   kFamilyVt100,       24,  80},
    {u"VT220",               u"vt220;DEC-VT220",   kFamilyVt220,       24,  80},
    {u"ANSI",                u"ansi;ANSI",         kFamilyAnsi,        24,  80},
    {u"IBM 3287-1",          u"IBM-3287-1",        kFamily3287,        24,  80},
    {u"IBM 3812-1",          u"IBM-3812-1",        kFamily5250Printer, 24,  80},
}};
// clang-format on

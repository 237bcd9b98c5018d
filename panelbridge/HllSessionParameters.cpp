/*
 * Changes a thread's parameters by the keywords in a text. ApplySessionParameters cuts the text
 * into tokens and hands each to ApplyToken, which tries the flag table first and then the keywords
 * that carry a value. Tokens take effect from left to right, so of two that set the same thing the
 * later one wins.
 */
#include "panelbridge/HllSessionParameters.h"

#include <cstring>
#include <string_view>

#include <strings.h>

namespace panelbridge {

namespace {

// Where several keywords share a group of bits, clear covers the whole group, so that the new
// choice replaces the old one and does not mix with it.
struct SessionParameterRow
{
    const char* keyword;
    std::uint32_t clear;
    std::uint32_t set;
};

// Searched in this order; a row clears its clear bits, then sets its set bits.
constexpr SessionParameterRow kHllSessionParameterTable[] = {
    {"STRLEN", 0x40000000, 0},       {"STREOT", 0, 0x40000000},
    {"SRCHALL", 0x20000000, 0},      {"SRCHFROM", 0, 0x20000000},
    {"SRCHFRWD", 0x10000000, 0},     {"SRCHBKWD", 0, 0x10000000},
    {"NOATTRB", 0x08000000, 0},      {"ATTRB", 0, 0x08000000},
    {"FPAUSE", 0x04000000, 0},       {"IPAUSE", 0, 0x04000000},
    {"NOQUIET", 0x02000000, 0},      {"QUIET", 0, 0x02000000},
    {"AUTORESET", 0x01000000, 0},    {"NORESET", 0, 0x01000000},
    {"TWAIT", 0x300, 0},             {"LWAIT", 0x300, 0x200},
    {"NWAIT", 0x300, 0x100},         {"TROFF", 0x00800000, 0},
    {"TRON", 0, 0x00800000},         {"NOEAB", 0x00400000, 0},
    {"EAB", 0, 0x00400000},          {"NOXLATE", 0x00200000, 0},
    {"XLATE", 0, 0x00200000},        {"CONLOG", 0x00100000, 0},
    {"CONPHYS", 0, 0x00100000},      {"OLDOIA", 0x00080000, 0},
    {"NEWOIA", 0, 0x00080000},       {"NOCFGSIZE", 0x00040000, 0},
    {"CFGSIZE", 0, 0x00040000},      {"NODISPLAY", 0x00020000, 0},
    {"DISPLAY", 0, 0x00020000},      {"WRITE_SUPER", 0xFC00, 0x8000},
    {"WRITE_WRITE", 0xFC00, 0x4000}, {"WRITE_READ", 0xFC00, 0x2000},
    {"WRITE_NONE", 0xFC00, 0x1000},  {"SUPER_WRITE", 0xFC00, 0x0800},
    {"READ_WRITE", 0xFC00, 0x0400},  {"NOKEY", 0x00010000, 0},
};
// A row added or removed stops the build until this number is changed too.
static_assert(std::size(kHllSessionParameterTable) == 38);

bool StartsWithNoCase(std::string_view token, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    // The size is compared first because a token is not zero-terminated: strncasecmp must not read
    // past its end.
    return token.size() >= length && ::strncasecmp(token.data(), prefix, length) == 0;
}

// A keyword with a value; false for an unknown token.
bool ApplyValueKeyword(HllThreadParameters& parameters, std::string_view token)
{
    // The exact size demands one character after the sign. "EOT=" alone has size 4 and counts as
    // unknown.
    if (token.size() == 5 && StartsWithNoCase(token, "EOT=")) {
        parameters.EotChar = token[4];
        return true;
    }
    if (token.size() == 5 && StartsWithNoCase(token, "ESC=")) {
        parameters.EscChar = token[4];
        return true;
    }
    if (token.size() == 12 && StartsWithNoCase(token, "KEY$")) {
        // The eight characters after "KEY$" are copied with their case kept, and the zero at index
        // 8 ends them.
        std::memcpy(parameters.KeyValue, token.data() + 4, 8);
        parameters.KeyValue[8] = 0;
        return true;
    }
    if (token.size() == 9 && StartsWithNoCase(token, "TIMEOUT=")) {
        const char value = token[8];
        if (value >= '0' && value <= '9') {
            // TIMEOUT=4 gives 30 * 4 = 120 seconds.
            parameters.TimeoutSeconds = 30 * (value - '0');
            return true;
        }
        // J to N stand for 10 to 14, upper case only.
        if (value >= 'J' && value <= 'N') {
            // TIMEOUT=L gives 30 * (10 + 2) = 360 seconds.
            parameters.TimeoutSeconds = 30 * (10 + value - 'J');
            return true;
        }
    }
    return false;
}

bool ApplyToken(HllThreadParameters& parameters, std::string_view token)
{
    for (const SessionParameterRow& row : kHllSessionParameterTable) {
        // The lengths must be equal, or an abbreviation such as "STR" would match STRLEN.
        if (std::strlen(row.keyword) == token.size()
            && ::strncasecmp(row.keyword, token.data(), token.size()) == 0) {
            // LWAIT after NWAIT: 0x100 is cleared by the mask 0x300, then 0x200 is set.
            parameters.Flags = (parameters.Flags & ~row.clear) | row.set;
            return true;
        }
    }
    return ApplyValueKeyword(parameters, token);
}

} // namespace

SessionParameterCount ApplySessionParameters(HllThreadParameters& parameters, const char* text,
                                             std::size_t length)
{
    SessionParameterCount count;
    std::size_t start = 0;
    while (start < length) {
        // A zero ends the text as the caller's terminated string would, also right after a
        // separator: what follows it is no token.
        if (text[start] == 0)
            break;
        if (text[start] == ' ' || text[start] == ',') {
            ++start;
            continue;
        }
        std::size_t end = start;
        // The token has at least one character here, so the outer loop moves on each time.
        // "NWAIT,,FOO" yields two tokens, one accepted and one unknown; the doubled comma makes no
        // empty token.
        while (end < length && text[end] != ' ' && text[end] != ',' && text[end] != 0)
            ++end;
        if (ApplyToken(parameters, std::string_view(text + start, end - start)))
            ++count.accepted;
        else
            ++count.unknown;
        start = end;
    }
    return count;
}

} // namespace panelbridge

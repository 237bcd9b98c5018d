// The caller texts the WinHLLAPI library parses itself: the keywords of Set Session Parameters,
// the command string of the file transfers, and the search of the search functions under STREOT.
// The first byte chooses which; the rest is the caller's text.
//
// Checks: every token is counted once as accepted or unknown, and only the table's bits change;
// the idle limit is a multiple of 30 up to 420 seconds; a short name found in a transfer command
// stands right before a colon, after a blank or a quote; a search answers a complete match of the
// pattern or none, and an EOT scan never counts beyond its limit.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionParameters.h"
#include "panelbridge/HllStrings.h"
#include "panelbridge/HllTransferCommand.h"

#include <cstring>

namespace {

// Tokens as Set Session Parameters splits them (a zero byte ends the text).
int CountTokens(const QByteArray& text)
{
    int count = 0;
    bool inside = false;
    for (const char c : text) {
        if (c == 0)
            break;
        const bool separator = c == ' ' || c == ',';
        if (!separator && !inside)
            ++count;
        inside = !separator;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace panelbridge;
    fuzz::setUp();
    fuzz::FuzzInput input(data, size);
    const unsigned choice = input.below(3);
    const QByteArray text = input.rest(4096);

    if (choice == 0) {
        HllThreadParameters parameters{};
        InitThreadParameters(parameters);
        const SessionParameterCount count =
            ApplySessionParameters(parameters, text.constData(), std::size_t(text.size()));
        FUZZ_CHECK(count.accepted + count.unknown == CountTokens(text));
        // Bits no keyword touches stay clear.
        FUZZ_CHECK((parameters.Flags & ~0x7FFFFF00u) == 0);
        FUZZ_CHECK(parameters.TimeoutSeconds % 30 == 0 && parameters.TimeoutSeconds >= 0
                   && parameters.TimeoutSeconds <= 420);
        FUZZ_CHECK(parameters.KeyValue[8] == 0);
    } else if (choice == 1) {
        const char name = TransferCommandShortName(text.constData(), std::size_t(text.size()));
        if (name != 0) {
            // The same letter and colon may stand earlier, in the PC file ("A:\\x.txt A:HOST").
            const QByteArray named = QByteArray(1, name) + ':';
            bool found = false;
            for (qsizetype at = text.indexOf(named, 1); at > 0 && !found;
                 at = text.indexOf(named, at + 1))
                found = text[at - 1] == ' ' || text[at - 1] == '"';
            FUZZ_CHECK(found);
        }
    } else {
        // The pattern is the text up to the first ';' under STREOT; the rest is searched.
        HllThreadParameters parameters{};
        InitThreadParameters(parameters);
        parameters.Flags = kFlagStrEot | (text.size() % 2 ? kFlagSrchBkwd : 0);
        parameters.EotChar = ';';
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.constData());
        const std::size_t limit = std::size_t(text.size());
        const std::size_t pattern = CallerStringLength(bytes, 0, parameters, limit);
        FUZZ_CHECK(pattern <= limit + 1);
        if (pattern < limit) {
            const std::uint8_t* searched = bytes + pattern + 1;
            const std::size_t length = limit - pattern - 1;
            const long found = FindInBuffer(searched, length, bytes, pattern, parameters.Flags);
            if (found >= 0) {
                FUZZ_CHECK(pattern > 0 && std::size_t(found) + pattern <= length);
                FUZZ_CHECK(std::memcmp(searched + found, bytes, pattern) == 0);
            }
        }
    }
    return 0;
}

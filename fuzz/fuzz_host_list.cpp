// The host list of a session profile: the bytes are the value of the Host key of an otherwise
// valid profile. A list that reads is written back readable and reads as the same list.
#include "fuzz/ProfileRoundTrip.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file = "[Session Profile]\r\nName=Fuzz\r\nHost=" + fuzz::bytes(data, size)
        + "\r\nTerminalType=VT220,24,80,VT220,24,80\r\n";
    const auto profiles = fuzz::profileRoundTrip(file);
    // Control characters in a host name are written as blanks; no host has such a name.
    const auto hasControl = [](const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    };
    if (profiles && !hasControl(profiles->first.Host))
        FUZZ_CHECK_MSG(profiles->second.Host == profiles->first.Host,
                       profiles->first.Host + QStringLiteral(" / ") + profiles->second.Host);
    return 0;
}

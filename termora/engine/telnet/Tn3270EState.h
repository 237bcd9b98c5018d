#pragma once
// The TN3270E state of a session and the TN3270E functions it can agree (RFC 2355).

#include <cstdint>

enum State3270E : std::int32_t {
    State3270EOff = 0,       // plain 3270 over Telnet
    State3270EBound = 1,     // 3270-DATA exchanged
    State3270EAgreed = 2,    // TN3270E accepted, device type being negotiated
    State3270ERequested = 3, // functions requested
    State3270ENvt = 4,       // the host sends NVT-DATA in line mode
    State3270ESscpLu = 5,    // no LU-LU session: SSCP-LU-DATA in line mode
};

// The agreed functions: bit 1 << function code.
enum Functions3270E : std::uint32_t {
    Function3270EBindImage = 0x01,
    Function3270EDataStreamCtl = 0x02,
    Function3270EResponses = 0x04,
    Function3270EScsCtlCodes = 0x08,
    Function3270ESysReq = 0x10,
};

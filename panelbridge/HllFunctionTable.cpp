// The dispatch table: one handler per function number 1 to 105.
#include "panelbridge/HllFunctions.h"

#include "panelbridge/HllConstants.h"

#include <array>

namespace panelbridge {

namespace {

using HandlerTable = std::array<HllHandler, kHighestFunction + 1>;

constexpr HandlerTable MakeHllFunctionTable()
{
    HandlerTable table{};
    for (HllHandler& handler : table)
        handler = &HllNotSupported;
    table[1] = &HllConnectPS;
    table[2] = &HllDisconnectPS;
    table[3] = &HllSendKey;
    table[4] = &HllWait;
    table[5] = &HllCopyPS;
    table[6] = &HllSearchPS;
    table[7] = &HllQueryCursorLoc;
    table[8] = &HllCopyPSToStr;
    table[9] = &HllSetSessionParameters;
    table[10] = &HllQuerySessions;
    table[11] = &HllReserve;
    table[12] = &HllRelease;
    table[13] = &HllCopyOIA;
    table[14] = &HllQueryFieldAttribute;
    table[15] = &HllCopyStrToPS;
    table[18] = &HllPause;
    table[20] = &HllQuerySystem;
    table[21] = &HllResetSystem;
    table[22] = &HllQuerySessionStatus;
    table[23] = &HllStartHostNotification;
    table[24] = &HllQueryHostUpdate;
    table[25] = &HllStopHostNotification;
    table[30] = &HllSearchField;
    table[31] = &HllFindFieldPosition;
    table[32] = &HllFindFieldLength;
    table[33] = &HllCopyStrToPS;
    table[34] = &HllCopyFieldToString;
    table[40] = &HllSetCursor;
    table[41] = &HllStartCloseIntercept;
    table[42] = &HllQueryCloseIntercept;
    table[43] = &HllStopCloseIntercept;
    table[50] = &HllStartKSIntercept;
    table[51] = &HllGetKey;
    table[52] = &HllPostInterceptStatus;
    table[53] = &HllStopKSIntercept;
    table[90] = &HllSendFile;
    table[91] = &HllReceiveFile;
    table[99] = &HllConvert;
    table[101] = &HllConnectWindowServices;
    table[102] = &HllDisconnectWindowServices;
    table[103] = &HllQueryWindowCoordinates;
    table[104] = &HllWindowStatus;
    table[105] = &HllChangePSName;
    return table;
}

constexpr HandlerTable kHllFunctionTable = MakeHllFunctionTable();

} // namespace

PANELBRIDGE_HANDLER(HllNotSupported)
{
    return kHllNotSupported;
}

std::uint16_t DispatchHllFunction(std::uint16_t* function, std::uint8_t* data,
                                  std::uint16_t* length, std::uint16_t* returnCode)
{
    if (!function || *function < 1 || *function > kHighestFunction)
        return kHllNotSupported;
    const HllHandler handler = kHllFunctionTable[*function];
    if (handler == &HllNotSupported)
        return kHllNotSupported;
    // Every handler reads or writes the data string and the length word.
    if (!data || !length)
        return kHllParameterError;
    return handler(function, data, length, returnCode);
}

} // namespace panelbridge

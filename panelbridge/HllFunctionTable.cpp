// The dispatch table: one handler per function number (common/hllapi/HllFunctionNumbers.h).
#include "panelbridge/HllFunctions.h"

#include "common/hllapi/HllFunctionNumbers.h"
#include "panelbridge/HllConstants.h"

#include <array>

namespace panelbridge {

namespace {

using HandlerTable = std::array<HllHandler, kHighestFunction + 1>;

// The table has one slot more than the highest function number, so a number is its own index and
// slot 0 stays without a real function.
constexpr HandlerTable MakeHllFunctionTable()
{
    HandlerTable table{};
    // Filling every slot first means a number not assigned below still leads to a callable
    // handler, never to a null pointer. A new function needs its line below, or it keeps answering
    // that it is not supported.
    for (HllHandler& handler : table)
        handler = &HllNotSupported;
    table[hll::kConnectPresentationSpace] = &HllConnectPS;
    table[hll::kDisconnectPresentationSpace] = &HllDisconnectPS;
    table[hll::kSendKey] = &HllSendKey;
    table[hll::kWait] = &HllWait;
    table[hll::kCopyPresentationSpace] = &HllCopyPS;
    table[hll::kSearchPresentationSpace] = &HllSearchPS;
    table[hll::kQueryCursorLocation] = &HllQueryCursorLoc;
    table[hll::kCopyPresentationSpaceToString] = &HllCopyPSToStr;
    table[hll::kSetSessionParameters] = &HllSetSessionParameters;
    table[hll::kQuerySessions] = &HllQuerySessions;
    table[hll::kReserve] = &HllReserve;
    table[hll::kRelease] = &HllRelease;
    table[hll::kCopyOia] = &HllCopyOIA;
    table[hll::kQueryFieldAttribute] = &HllQueryFieldAttribute;
    table[hll::kCopyStringToPresentationSpace] = &HllCopyStrToPS;
    table[hll::kPause] = &HllPause;
    table[hll::kQuerySystem] = &HllQuerySystem;
    table[hll::kResetSystem] = &HllResetSystem;
    table[hll::kQuerySessionStatus] = &HllQuerySessionStatus;
    table[hll::kStartHostNotification] = &HllStartHostNotification;
    table[hll::kQueryHostUpdate] = &HllQueryHostUpdate;
    table[hll::kStopHostNotification] = &HllStopHostNotification;
    table[hll::kSearchField] = &HllSearchField;
    table[hll::kFindFieldPosition] = &HllFindFieldPosition;
    table[hll::kFindFieldLength] = &HllFindFieldLength;
    // Same handler as for copying to the presentation space; it forwards the function number, so
    // the two requests stay distinct.
    table[hll::kCopyStringToField] = &HllCopyStrToPS;
    table[hll::kCopyFieldToString] = &HllCopyFieldToString;
    table[hll::kSetCursor] = &HllSetCursor;
    table[hll::kStartCloseIntercept] = &HllStartCloseIntercept;
    table[hll::kQueryCloseIntercept] = &HllQueryCloseIntercept;
    table[hll::kStopCloseIntercept] = &HllStopCloseIntercept;
    table[hll::kStartKeystrokeIntercept] = &HllStartKSIntercept;
    table[hll::kGetKey] = &HllGetKey;
    table[hll::kPostInterceptStatus] = &HllPostInterceptStatus;
    table[hll::kStopKeystrokeIntercept] = &HllStopKSIntercept;
    table[hll::kSendFile] = &HllSendFile;
    table[hll::kReceiveFile] = &HllReceiveFile;
    table[hll::kConvert] = &HllConvert;
    table[hll::kConnectWindowServices] = &HllConnectWindowServices;
    table[hll::kDisconnectWindowServices] = &HllDisconnectWindowServices;
    table[hll::kQueryWindowCoordinates] = &HllQueryWindowCoordinates;
    table[hll::kWindowStatus] = &HllWindowStatus;
    table[hll::kChangePsWindowName] = &HllChangePSName;
    return table;
}

// Built at compile time, so the table needs no initialization at run time and cannot change
// afterwards.
constexpr HandlerTable kHllFunctionTable = MakeHllFunctionTable();

} // namespace

// Also serves as the mark of an empty slot: the dispatch compares against its address.
PANELBRIDGE_HANDLER(HllNotSupported)
{
    return kHllNotSupported;
}

// Checks run from the number to the pointers, and their order decides the code returned. The
// return-code pointer is handed on unchecked and must point to a valid word, because handlers such
// as HllSearchField read the position through it.
std::uint16_t DispatchHllFunction(std::uint16_t* function, std::uint8_t* data,
                                  std::uint16_t* length, std::uint16_t* returnCode)
{
    // The range check has to come before the lookup, as the number indexes the table directly.
    if (!function || *function < 1 || *function > kHighestFunction)
        return kHllNotSupported;
    const HllHandler handler = kHllFunctionTable[*function];
    // Tested ahead of the pointers, so a number without a handler gives 10 even when data or
    // length is null; a supported number with the same null pointers gives 2.
    if (handler == &HllNotSupported)
        return kHllNotSupported;
    // Every handler reads or writes the data string and the length word.
    if (!data || !length)
        return kHllParameterError;
    return handler(function, data, length, returnCode);
}

} // namespace panelbridge

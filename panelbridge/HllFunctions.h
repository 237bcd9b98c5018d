#pragma once
// The handlers of the WinHLLAPI function numbers. Each receives the caller's four pointers
// (function number, data string, length word, return-code word, which carries the position on
// entry) and gives the return code; the dispatch stores it.

#include "common/hllapi/HllSharedArea.h"

#include <cstdint>

namespace panelbridge {

#define PANELBRIDGE_HANDLER(name)                                                                  \
    std::uint16_t name([[maybe_unused]] std::uint16_t* function,                                  \
                       [[maybe_unused]] std::uint8_t* data, [[maybe_unused]] std::uint16_t* length, \
                       [[maybe_unused]] std::uint16_t* returnCode)

using HllHandler = std::uint16_t (*)(std::uint16_t* function, std::uint8_t* data,
                                     std::uint16_t* length, std::uint16_t* returnCode);

PANELBRIDGE_HANDLER(HllNotSupported);
PANELBRIDGE_HANDLER(HllConnectPS);
PANELBRIDGE_HANDLER(HllDisconnectPS);
PANELBRIDGE_HANDLER(HllSendKey);
PANELBRIDGE_HANDLER(HllWait);
PANELBRIDGE_HANDLER(HllCopyPS);
PANELBRIDGE_HANDLER(HllSearchPS);
PANELBRIDGE_HANDLER(HllQueryCursorLoc);
PANELBRIDGE_HANDLER(HllCopyPSToStr);
PANELBRIDGE_HANDLER(HllSetSessionParameters);
PANELBRIDGE_HANDLER(HllQuerySessions);
PANELBRIDGE_HANDLER(HllReserve);
PANELBRIDGE_HANDLER(HllRelease);
PANELBRIDGE_HANDLER(HllCopyOIA);
PANELBRIDGE_HANDLER(HllQueryFieldAttribute);
PANELBRIDGE_HANDLER(HllCopyStrToPS);
PANELBRIDGE_HANDLER(HllPause);
PANELBRIDGE_HANDLER(HllQuerySystem);
PANELBRIDGE_HANDLER(HllResetSystem);
PANELBRIDGE_HANDLER(HllQuerySessionStatus);
PANELBRIDGE_HANDLER(HllStartHostNotification);
PANELBRIDGE_HANDLER(HllQueryHostUpdate);
PANELBRIDGE_HANDLER(HllStopHostNotification);
PANELBRIDGE_HANDLER(HllSearchField);
PANELBRIDGE_HANDLER(HllFindFieldPosition);
PANELBRIDGE_HANDLER(HllFindFieldLength);
PANELBRIDGE_HANDLER(HllCopyFieldToString);
PANELBRIDGE_HANDLER(HllSetCursor);
PANELBRIDGE_HANDLER(HllStartCloseIntercept);
PANELBRIDGE_HANDLER(HllQueryCloseIntercept);
PANELBRIDGE_HANDLER(HllStopCloseIntercept);
PANELBRIDGE_HANDLER(HllStartKSIntercept);
PANELBRIDGE_HANDLER(HllGetKey);
PANELBRIDGE_HANDLER(HllPostInterceptStatus);
PANELBRIDGE_HANDLER(HllStopKSIntercept);
PANELBRIDGE_HANDLER(HllSendFile);
PANELBRIDGE_HANDLER(HllReceiveFile);
PANELBRIDGE_HANDLER(HllConvert);
PANELBRIDGE_HANDLER(HllConnectWindowServices);
PANELBRIDGE_HANDLER(HllDisconnectWindowServices);
PANELBRIDGE_HANDLER(HllQueryWindowCoordinates);
PANELBRIDGE_HANDLER(HllWindowStatus);
PANELBRIDGE_HANDLER(HllChangePSName);

// Ends the thread's connection as Disconnect does; used by Connect for the previous session.
std::uint16_t DisconnectThread();

// What Reset System does for a session the calling thread owns: stops the calling program's host
// notification, keystroke and close intercept (another program's stay: the emulator stops only
// the caller's) and drops this process's event references for the session, releases the
// reservation, disconnects the presentation space and the window services unless another thread
// that still runs holds them, when the session's window lives; then clears those owners.
void ResetOwnedSession(hllshared::HllSessionRecord* record, char name);

// What Connect does with a session whose owner no longer runs: ends only what that owner had,
// its reservation and connection, and its window services when its thread held them. What
// programs started on the session by its letter (notification, intercepts) is theirs: the
// emulator, which knows which program started each, ends those of programs that have ended.
void FreeDeadOwnersSession(hllshared::HllSessionRecord* record, char name);

// Runs the handler of a function number (10 for numbers without one) and gives its result.
std::uint16_t DispatchHllFunction(std::uint16_t* function, std::uint8_t* data,
                                  std::uint16_t* length, std::uint16_t* returnCode);

} // namespace panelbridge

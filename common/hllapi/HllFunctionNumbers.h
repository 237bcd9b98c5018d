#pragma once
// The WinHLLAPI function numbers, for the library's dispatch table and the requests it sends and
// for the emulator's server alike. Numbers missing here are functions the library does not offer.

#include <cstdint>

namespace hll {

using FunctionNumber = std::uint16_t;

constexpr FunctionNumber kConnectPresentationSpace = 1;
constexpr FunctionNumber kDisconnectPresentationSpace = 2;
constexpr FunctionNumber kSendKey = 3;
constexpr FunctionNumber kWait = 4;
constexpr FunctionNumber kCopyPresentationSpace = 5;
constexpr FunctionNumber kSearchPresentationSpace = 6;
constexpr FunctionNumber kQueryCursorLocation = 7;
constexpr FunctionNumber kCopyPresentationSpaceToString = 8;
constexpr FunctionNumber kSetSessionParameters = 9;
constexpr FunctionNumber kQuerySessions = 10;
constexpr FunctionNumber kReserve = 11;
constexpr FunctionNumber kRelease = 12;
constexpr FunctionNumber kCopyOia = 13;
constexpr FunctionNumber kQueryFieldAttribute = 14;
constexpr FunctionNumber kCopyStringToPresentationSpace = 15;
constexpr FunctionNumber kPause = 18;
constexpr FunctionNumber kQuerySystem = 20;
constexpr FunctionNumber kResetSystem = 21;
constexpr FunctionNumber kQuerySessionStatus = 22;
constexpr FunctionNumber kStartHostNotification = 23;
constexpr FunctionNumber kQueryHostUpdate = 24;
constexpr FunctionNumber kStopHostNotification = 25;
constexpr FunctionNumber kSearchField = 30;
constexpr FunctionNumber kFindFieldPosition = 31;
constexpr FunctionNumber kFindFieldLength = 32;
constexpr FunctionNumber kCopyStringToField = 33;
constexpr FunctionNumber kCopyFieldToString = 34;
constexpr FunctionNumber kSetCursor = 40;
constexpr FunctionNumber kStartCloseIntercept = 41;
constexpr FunctionNumber kQueryCloseIntercept = 42;
constexpr FunctionNumber kStopCloseIntercept = 43;
constexpr FunctionNumber kStartKeystrokeIntercept = 50;
constexpr FunctionNumber kGetKey = 51;
constexpr FunctionNumber kPostInterceptStatus = 52;
constexpr FunctionNumber kStopKeystrokeIntercept = 53;
constexpr FunctionNumber kSendFile = 90;
constexpr FunctionNumber kReceiveFile = 91;
constexpr FunctionNumber kConvert = 99;
constexpr FunctionNumber kConnectWindowServices = 101;
constexpr FunctionNumber kDisconnectWindowServices = 102;
constexpr FunctionNumber kQueryWindowCoordinates = 103;
constexpr FunctionNumber kWindowStatus = 104;
constexpr FunctionNumber kChangePsWindowName = 105;

// Pause under IPAUSE asks the sessions with this request whether a host update waits for the
// calling program: the answer of Query Host Update (21 to 23, 0; 8 without notification), the
// marks left as they are.
constexpr FunctionNumber kHostUpdateWaiting = kPause;

// The highest function number.
constexpr FunctionNumber kHighestFunction = kChangePsWindowName;

} // namespace hll

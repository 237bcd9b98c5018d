#pragma once
// Function numbers, return codes and session-parameter bits of the WinHLLAPI library.

#include <cstdint>

namespace panelbridge {

// Return codes the library produces itself; every other code is the emulator's answer.
constexpr std::uint16_t kHllOk = 0;
constexpr std::uint16_t kHllNotConnected = 1;
constexpr std::uint16_t kHllParameterError = 2;
constexpr std::uint16_t kHllTransferComplete = 3;
constexpr std::uint16_t kHllTimeOut = 4;
constexpr std::uint16_t kHllInhibited = 5;
constexpr std::uint16_t kHllLengthDiffers = 6;
constexpr std::uint16_t kHllNotStarted = 8;
constexpr std::uint16_t kHllSystemError = 9;
constexpr std::uint16_t kHllNotSupported = 10;
constexpr std::uint16_t kHllOwnedElsewhere = 11;
constexpr std::uint16_t kHllOiaUpdate = 21;
constexpr std::uint16_t kHllPsUpdate = 22;
constexpr std::uint16_t kHllBothUpdate = 23;
constexpr std::uint16_t kHllNotFound = 24;
constexpr std::uint16_t kHllNoKeystrokes = 25;
constexpr std::uint16_t kHllPsChanged = 26;
constexpr std::uint16_t kHllTransferTimedOut = 27;
constexpr std::uint16_t kHllInvalidSession = 9998;
constexpr std::uint16_t kHllInvalidOption = 9999;

// Session-parameter bits of the thread's Flags.
constexpr std::uint32_t kFlagStrEot = 0x40000000;
constexpr std::uint32_t kFlagSrchFrom = 0x20000000;
constexpr std::uint32_t kFlagSrchBkwd = 0x10000000;
constexpr std::uint32_t kFlagIPause = 0x04000000;
constexpr std::uint32_t kFlagNoReset = 0x01000000;
constexpr std::uint32_t kFlagTron = 0x00800000;
constexpr std::uint32_t kFlagConPhys = 0x00100000;
constexpr std::uint32_t kFlagWaitMask = 0x300;
constexpr std::uint32_t kFlagLWait = 0x200;
constexpr std::uint32_t kFlagNWait = 0x100;
// Only copy the field that holds the position.
constexpr std::uint32_t kFlagFieldOnly = 0x1;

// What the copies of the presentation space and of fields pass on: ATTRB, EAB, XLATE, DISPLAY.
constexpr std::uint32_t kCopyFlagsMask = 0x08620000;
// What the searches pass on: SRCHFROM and SRCHBKWD.
constexpr std::uint32_t kSearchFlagsMask = 0x30000000;

// The internal requests the library sends on its own account.
constexpr std::uint16_t kRequestDisconnect = 2;
constexpr std::uint16_t kRequestSendKey = 3;
constexpr std::uint16_t kRequestWait = 4;
constexpr std::uint16_t kRequestCopyPs = 8;
constexpr std::uint16_t kRequestRelease = 12;
constexpr std::uint16_t kRequestSessionStatus = 22;
constexpr std::uint16_t kRequestStopHostNotification = 25;
constexpr std::uint16_t kRequestFindFieldPosition = 31;
constexpr std::uint16_t kRequestStopCloseIntercept = 43;
constexpr std::uint16_t kRequestGetKey = 51;
constexpr std::uint16_t kRequestStopKeystrokeIntercept = 53;
constexpr std::uint16_t kRequestDisconnectWindowServices = 102;

// Highest function number of the dispatch table.
constexpr std::uint16_t kHighestFunction = 105;

} // namespace panelbridge

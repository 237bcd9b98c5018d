#pragma once
// Function numbers, return codes and session-parameter bits of the WinHLLAPI library.

#include "common/hllapi/HllFunctionNumbers.h"
#include "common/hllapi/HllReturnCodes.h"

#include <cstdint>

namespace panelbridge {

// Return codes the library produces itself; every other code is the emulator's answer. The values
// are the common ones (common/hllapi/HllReturnCodes.h), under the names the library uses.
constexpr std::uint16_t kHllOk = hll::kOk;
constexpr std::uint16_t kHllNotConnected = hll::kNotConnected;
constexpr std::uint16_t kHllParameterError = hll::kParameterError;
constexpr std::uint16_t kHllTransferComplete = hll::kTransferComplete;
constexpr std::uint16_t kHllTimeOut = hll::kTimeOut;
constexpr std::uint16_t kHllInhibited = hll::kInhibited;
constexpr std::uint16_t kHllLengthDiffers = hll::kLengthDiffers;
constexpr std::uint16_t kHllTruncated = hll::kTruncated;
constexpr std::uint16_t kHllNotStarted = hll::kNotStarted;
constexpr std::uint16_t kHllSystemError = hll::kSystemError;
constexpr std::uint16_t kHllNotSupported = hll::kNotSupported;
constexpr std::uint16_t kHllOwnedElsewhere = hll::kOwnedElsewhere;
constexpr std::uint16_t kHllOiaUpdate = hll::kOiaUpdate;
constexpr std::uint16_t kHllPsUpdate = hll::kPsUpdate;
constexpr std::uint16_t kHllBothUpdate = hll::kBothUpdate;
constexpr std::uint16_t kHllNotFound = hll::kNotFound;
constexpr std::uint16_t kHllNoKeystrokes = hll::kNoKeystrokes;
constexpr std::uint16_t kHllPsChanged = hll::kPsChanged;
constexpr std::uint16_t kHllTransferTimedOut = hll::kTransferTimedOut;
constexpr std::uint16_t kHllInvalidSession = hll::kInvalidSession;
constexpr std::uint16_t kHllInvalidOption = hll::kInvalidOption;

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

// The internal requests the library sends on its own account, by their function numbers.
constexpr std::uint16_t kRequestDisconnect = hll::kDisconnectPresentationSpace;
constexpr std::uint16_t kRequestSendKey = hll::kSendKey;
constexpr std::uint16_t kRequestWait = hll::kWait;
constexpr std::uint16_t kRequestCopyPs = hll::kCopyPresentationSpaceToString;
constexpr std::uint16_t kRequestRelease = hll::kRelease;
constexpr std::uint16_t kRequestSessionStatus = hll::kQuerySessionStatus;
constexpr std::uint16_t kRequestStopHostNotification = hll::kStopHostNotification;
constexpr std::uint16_t kRequestFindFieldPosition = hll::kFindFieldPosition;
constexpr std::uint16_t kRequestStopCloseIntercept = hll::kStopCloseIntercept;
constexpr std::uint16_t kRequestGetKey = hll::kGetKey;
constexpr std::uint16_t kRequestStopKeystrokeIntercept = hll::kStopKeystrokeIntercept;
constexpr std::uint16_t kRequestDisconnectWindowServices = hll::kDisconnectWindowServices;

// Highest function number of the dispatch table.
constexpr std::uint16_t kHighestFunction = hll::kHighestFunction;

} // namespace panelbridge

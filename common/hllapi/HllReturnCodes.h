#pragma once
// The WinHLLAPI return codes, for the library, the emulator's server and the terminal families
// alike. Several codes mean different things to different functions: the aliases name them.

#include <cstdint>

namespace hll {

using ReturnCode = std::uint16_t;

constexpr ReturnCode kOk = 0;
constexpr ReturnCode kNotConnected = 1;
constexpr ReturnCode kParameterError = 2;
constexpr ReturnCode kTransferComplete = 3;
constexpr ReturnCode kTimeOut = 4;
constexpr ReturnCode kInhibited = 5;
constexpr ReturnCode kProtectedTarget = 5;     // a copy into a protected field
constexpr ReturnCode kLengthDiffers = 6;
constexpr ReturnCode kTruncated = 6;           // the string was cut at the field's end
constexpr ReturnCode kBadPosition = 7;
constexpr ReturnCode kNotAvailable = 8;
constexpr ReturnCode kNotStarted = 8;          // nothing of the kind was started
constexpr ReturnCode kSystemError = 9;
constexpr ReturnCode kNotSupported = 10;
constexpr ReturnCode kOwnedElsewhere = 11;
constexpr ReturnCode kUndefinedKey = 20;
constexpr ReturnCode kOiaUpdate = 21;
constexpr ReturnCode kPsUpdate = 22;
constexpr ReturnCode kBothUpdate = 23;
constexpr ReturnCode kNotFound = 24;
constexpr ReturnCode kUnformatted = 24;        // the presentation space has no fields
constexpr ReturnCode kNoKeystrokes = 25;
constexpr ReturnCode kPsChanged = 26;
constexpr ReturnCode kTransferTimedOut = 27;
constexpr ReturnCode kNoCharacterPosition = 28;
constexpr ReturnCode kInvalidSession = 9998;
constexpr ReturnCode kInvalidOption = 9999;

} // namespace hll

#pragma once
// WinHLLAPI function numbers and return codes the families' HllapiFunction slots answer.

namespace hll {

// Function numbers.
constexpr int kQueryFieldAttribute = 14;
constexpr int kCopyStringToPresentationSpace = 15;
constexpr int kFindFieldPosition = 31;
constexpr int kFindFieldLength = 32;
constexpr int kCopyStringToField = 33;

// The field functions above: the ones a family's HllapiFunction slot answers; any other function
// number is not supported there.
constexpr bool IsFieldFunction(int function)
{
    return function == kQueryFieldAttribute || function == kCopyStringToPresentationSpace
        || function == kFindFieldPosition || function == kFindFieldLength
        || function == kCopyStringToField;
}

// Return codes.
constexpr int kOk = 0;
constexpr int kProtectedTarget = 5;
constexpr int kTruncated = 6;
constexpr int kBadPosition = 7;
constexpr int kNotSupported = 10;
constexpr int kUnformatted = 24;
constexpr int kNoCharacterPosition = 28;

} // namespace hll

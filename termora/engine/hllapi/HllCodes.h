#pragma once
// WinHLLAPI function numbers the families' HllapiFunction slots answer (the return codes are
// common/hllapi/HllReturnCodes.h).

#include "common/hllapi/HllReturnCodes.h"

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

} // namespace hll

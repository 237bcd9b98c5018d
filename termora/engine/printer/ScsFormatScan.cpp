/*
 * Walks a block once from front to back with a single index that moves by the full length of the
 * control it stands on. A format command that is whole is copied into the result, where a later
 * one of the same kind replaces it; a field left empty means none was found.
 */
#include "termora/engine/printer/ScsFormatScan.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint8_t kAtrn = 0x03;
constexpr std::uint8_t kTrn = 0x35;
constexpr std::uint8_t kSetAttribute = 0x28;
constexpr std::uint8_t kCommand = 0x2B;
constexpr std::uint8_t kSetHorizontalFormat = 0xC1;
constexpr std::uint8_t kSetVerticalFormat = 0xC2;

} // namespace

ScsFormatScan ScsFormatScan::Scan(QByteArrayView block)
{
    ScsFormatScan found;
    const qsizetype size = block.size();
    const auto at = [&](qsizetype i) { return std::uint8_t(block[i]); };
    qsizetype i = 0;
    while (i < size) {
        switch (at(i)) {
        case kAtrn:
        case kTrn:
            // The count byte, then that many bytes of data.
            if (i + 1 >= size)
                return found;
            // A count past the end leaves i beyond size, which ends the loop.
            i += 2 + at(i + 1);
            break;
        case kSetAttribute:
            i += 3;
            break;
        case kCommand: {
            // 2B, the code, a count that counts itself, the parameters.
            if (i + 2 >= size)
                return found;
            const std::uint8_t code = at(i + 1);
            // The count includes its own byte: 2B C1 02 50 has length 2 + 2 = 4. A count of 0 is
            // taken as 1, so the count byte is still stepped over.
            const qsizetype length = 2 + std::max<qsizetype>(at(i + 2), 1);
            if (i + length > size)
                return found;
            if (code == kSetHorizontalFormat)
                found.horizontal = block.sliced(i, length).toByteArray();
            else if (code == kSetVerticalFormat)
                found.vertical = block.sliced(i, length).toByteArray();
            i += length;
            break;
        }
        default:
            ++i;
            break;
        }
    }
    return found;
}

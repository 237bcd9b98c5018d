// The WinHLLAPI functions the 3270 family answers itself: field attributes, field positions and
// lengths, and typing strings into the presentation space. Request data is outside input: every
// position and length is checked against the screen and the data string.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "common/hllapi/HllSharedArea.h"
#include "termora/engine/hllapi/HllCodes.h"
#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/tn3270/Tn3270Codes.h"

#include <algorithm>

namespace {

using namespace hll;

} // namespace

int Tn3270Family::HllapiFunction(int function, HllRequestArea& request)
{
    if (!IsFieldFunction(function))
        return kNotSupported;
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    // Positions count from 1, so 0 is refused and the screen size itself is still valid: on 80
    // columns position 81 is address 80, the first cell of the second row.
    if (request.position == 0 || request.position > size || int(cells.size()) < size)
        return kBadPosition;
    const int address = request.position - 1;
    const int field = FindFieldAttribute(address);
    // The data string's bytes, never more than it holds.
    const int dataLength = std::min(int(request.length), int(request.data.size()));
    const auto* data = reinterpret_cast<const std::uint8_t*>(request.data.constData());

    switch (function) {
    case kQueryFieldAttribute:
        if (field < 0)
            return kUnformatted;
        // The answer goes back in the length member. Setting the top two bits turns a stored 0x20
        // into 0xE0.
        request.length = std::uint16_t(cells[std::size_t(field)].attribute | 0xC0);
        return kOk;

    case kFindFieldPosition:
    case kFindFieldLength: {
        // Missing code bytes read as blanks, which FindField takes as the current field of either
        // protection.
        const char first = request.data.size() > 0 ? request.data.at(0) : ' ';
        const char second = request.data.size() > 1 ? request.data.at(1) : ' ';
        const int found = FindField(address, first, second);
        if (found < 0)
            return kUnformatted;
        // Counts the cells between the attribute and the next one, wrapping at the buffer end. The
        // bound of size - 1 ends the count when the screen has a single attribute.
        int length = 0;
        while (length < size - 1 && !cells[std::size_t((found + 1 + length) % size)].attribute)
            ++length;
        if (length == 0)
            return kNoCharacterPosition;
        // The position is that of the first character after the attribute, counted from 1: an
        // attribute at 79 gives 81, and one at 1919 of 1920 cells wraps to 1.
        request.length = std::uint16_t(function == kFindFieldPosition ? (found + 1) % size + 1
                                                                      : length);
        return kOk;
    }

    case kCopyStringToPresentationSpace:
    case kCopyStringToField: {
        if (function == kCopyStringToField && field < 0)
            return kUnformatted;
        // The given position must itself be typeable for both functions, even though the field
        // copy then starts elsewhere. Without a field there is no protection to test.
        if (cells[std::size_t(address)].attribute
            || (field >= 0 && (cells[std::size_t(field)].attribute & tn3270::FaProtected)))
            return kProtectedTarget;
        // A copy to a field starts at the field's first character, wherever in the field the
        // position lies.
        const int start = function == kCopyStringToField ? (field + 1) % size : address;
        const int requested = request.length;
        const int used = TypeString(data, dataLength, start, request.parameters);
        request.length = std::uint16_t(used);
        // Compared with the length asked for, not the one cut to the data: a request for 10 bytes
        // with 6 supplied reports truncation even if all 6 were typed.
        return used < requested ? kTruncated : kOk;
    }
    }
    return kNotSupported;
}

// Returns the bytes consumed, not the cells filled: with attribute bytes, 6 bytes fill 3 cells and
// return 6, while an odd last byte is left over. The caller has to check protection first.
int Tn3270Family::TypeString(const std::uint8_t* data, int length, int address,
                             std::uint32_t parameters)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    if (!data || length <= 0 || address < 0 || address >= size || int(cells.size()) < size)
        return 0;
    // EAB: an attribute byte before each character.
    const bool attributeBytes = parameters & hllshared::kFlagEab;
    const int step = attributeBytes ? 2 : 1;
    int used = 0;
    int stored = 0;
    // At most one pass over the screen, so an unformatted screen does not type over itself.
    while (used + step <= length && stored < size) {
        const int at = (address + stored) % size;
        // Stopping at the next attribute keeps the text inside the field whose protection was
        // checked.
        if (cells[std::size_t(at)].attribute)
            break;
        // Picks the last byte of each step, so data[1], data[3] and so on with attribute bytes;
        // the attribute byte before it is skipped.
        const std::uint8_t byte = data[used + step - 1];
        cells[std::size_t(at)].character = m_session.TextToHost(byte);
        used += step;
        ++stored;
    }
    if (stored > 0) {
        // Marking by the start address is enough, as the loop can't leave that field.
        SetModified(address);
        m_session.MarkScreenChanged();
        m_session.InvalidateView();
    }
    return used;
}

int Tn3270Family::FindField(int address, char first, char second) const
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (address < 0 || address >= size || int(cells.size()) < size)
        return -1;
    if (second != ' ' && second != 'P' && second != 'U')
        return -1;
    const auto matches = [&](int at) {
        const bool isProtected = cells[std::size_t(at)].attribute & tn3270::FaProtected;
        // A blank accepts either protection. For 'U' the left side is false, so an unprotected
        // field matches.
        return second == ' ' || (second == 'P') == isProtected;
    };
    switch (first) {
    case 'T':
    case ' ':
        return FindFieldAttribute(address);
    case 'N':
        // Running n up to size brings the search back to the start address, so a cursor on the
        // sole attribute finds that one again.
        for (int n = 1; n <= size; ++n) {
            const int at = (address + n) % size;
            if (cells[std::size_t(at)].attribute && matches(at))
                return at;
        }
        return -1;
    case 'P': {
        const int start = FindFieldAttribute(address);
        if (start < 0)
            return -1;
        for (int n = 1; n <= size; ++n) {
            const int at = (start - n + size) % size;
            if (!cells[std::size_t(at)].attribute)
                continue;
            // Back at the starting field the search ends there, even if its protection doesn't
            // match the second code.
            if (at == start || matches(at))
                return at;
        }
        return -1;
    }
    default:
        return -1;
    }
}

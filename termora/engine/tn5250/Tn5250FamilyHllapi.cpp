// The WinHLLAPI functions the 5250 family answers itself: field description bytes, field
// positions and lengths, and copying strings into input fields. Request data is outside input:
// every position and length is checked against the screen and the data string.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "termora/engine/hllapi/HllCodes.h"
#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

namespace {

using namespace hll;

// On this screen an attribute takes up a cell of its own, and its byte value is all that tells it
// from data, so the searches below recognise field borders by this range.
bool IsAttributeByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

} // namespace

std::uint8_t Tn5250Family::FieldDescriptionByte(int address) const
{
    // Starts from 0xC0 and adds bits: 0x20 for no field or a bypass field, the low three bits of
    // the format word moved up by one, and 0x01 for modified. An input field with the value 3 that
    // was modified gives 0xC0 + 0x06 + 0x01 = 0xC7.
    std::uint8_t description = 0xC0;
    const int index = FieldIndexAt(address);
    const FieldEntry5250* field =
        index >= 0 ? &m_state.table.fields[std::size_t(index)] : nullptr;
    if (!field || field->Bypass())
        description |= 0x20;
    if (field) {
        description |= std::uint8_t((field->ffw[0] & 0x07) << 1);
        if (field->Modified())
            description |= 0x01;
    }
    if (m_session.TerminalOptions() & termopt::Monochrome) {
        const int attribute = AttributeBefore(address);
        if (attribute >= 0 && (m_session.ScreenCells()[std::size_t(attribute)].character & 0x02))
            description |= 0x01;
    }
    return description;
}

int Tn5250Family::HllapiFunction(int function, HllRequestArea& request)
{
    if (!IsFieldFunction(function))
        return kNotSupported;
    const int size = CellCount();
    // Positions in requests start at 1 and addresses at 0. Zero is refused before the subtraction,
    // which would otherwise yield address -1.
    if (request.position == 0 || request.position > size)
        return kBadPosition;
    const int address = request.position - 1;
    auto cells = m_session.ScreenCells();
    auto& fields = m_state.table.fields;
    // The stated length can exceed the data that came with it, so reads stop at the shorter of the
    // two. The copy still compares its result with the stated length and reports kTruncated for
    // the difference.
    const int dataLength = std::min(int(request.length), int(request.data.size()));

    // The field that starts at an attribute: its data cells and whether it takes input.
    struct Span
    {
        int first = -1;
        int length = 0;
        bool input = false;
    };
    // An input field that starts right after the attribute gives its length from the table.
    // Anything else is measured up to the next attribute or the end of the screen, which is 0 when
    // two attributes are adjacent.
    auto spanAt = [&](int attribute) {
        Span span;
        span.first = attribute + 1;
        const int index = FieldIndexAt(attribute + 1);
        if (index >= 0 && !fields[std::size_t(index)].Bypass()
            && fields[std::size_t(index)].first == attribute + 1) {
            span.input = true;
            span.length = fields[std::size_t(index)].length;
        } else {
            while (span.first + span.length < size
                   && !IsAttributeByte(cells[std::size_t(span.first + span.length)].character))
                ++span.length;
        }
        return span;
    };

    switch (function) {
    case kQueryFieldAttribute:
        if (AttributeBefore(address) < 0 && FieldIndexAt(address) < 0)
            return kUnformatted;
        // The request has no separate result member in use here: the length carries the
        // description byte, the position, or the count back to the caller.
        request.length = FieldDescriptionByte(address);
        return kOk;

    case kFindFieldPosition:
    case kFindFieldLength: {
        // Two letters choose the field: T or blank for this one, N for the next, P for the
        // previous, then P or U to accept only protected or input fields. Missing letters count as
        // blanks, and an unknown first letter finds nothing.
        const char first = request.data.size() > 0 ? request.data.at(0) : ' ';
        const char second = request.data.size() > 1 ? request.data.at(1) : ' ';
        if (second != ' ' && second != 'P' && second != 'U')
            return kUnformatted;
        auto matches = [&](int at) {
            return second == ' ' || (second == 'U') == spanAt(at).input;
        };
        const int here = AttributeBefore(address);
        int found = -1;
        if (first == 'T' || first == ' ') {
            found = here;
        } else if (first == 'N') {
            // Neither search wraps: each stops at its edge of the screen and ends in kUnformatted.
            // With no attribute before the position, here is -1 and the backward loop does not
            // start.
            for (int at = address + 1; at < size && found < 0; ++at)
                if (IsAttributeByte(cells[std::size_t(at)].character) && matches(at))
                    found = at;
        } else if (first == 'P') {
            for (int at = here - 1; at >= 0 && found < 0; --at)
                if (IsAttributeByte(cells[std::size_t(at)].character) && matches(at))
                    found = at;
        }
        if (found < 0)
            return kUnformatted;
        const Span span = spanAt(found);
        if (span.length == 0)
            return kNoCharacterPosition;
        // The position goes back to counting from 1: an attribute at address 99 has its first data
        // cell at 100, reported as 101.
        request.length =
            std::uint16_t(function == kFindFieldPosition ? span.first + 1 : span.length);
        return kOk;
    }

    case kCopyStringToPresentationSpace:
    case kCopyStringToField: {
        int index = FieldIndexAt(address);
        if (index < 0 || fields[std::size_t(index)].Bypass())
            return kProtectedTarget;
        // Copying to a field starts at its first cell wherever in the field the position points;
        // the other function starts at the position itself.
        int at = function == kCopyStringToField ? fields[std::size_t(index)].first : address;
        const auto* data = reinterpret_cast<const std::uint8_t*>(request.data.constData());
        int used = 0;
        // Ends when the data is used up, when no segment is left, or at a byte that may not be
        // stored. Cells after the copied string keep their old contents.
        while (used < dataLength && index >= 0) {
            const FieldEntry5250& field = fields[std::size_t(index)];
            // Host bytes below 0x40 are controls or attribute bytes, never field data: the copy
            // stops there and reports the string as not wholly written.
            const std::uint8_t host = m_session.TextToHost(data[used]);
            if (host < 0x40)
                break;
            cells[std::size_t(at)].character = host;
            ++used;
            SetFieldModified(index);
            if (at < field.last) {
                ++at;
                continue;
            }
            // The next segment of a continued field: the next entry of the same chain, which
            // need not be the next entry of the table.
            const bool more = field.continued == 0x8601 || field.continued == 0x8603;
            const int head = field.firstSegment;
            int next = -1;
            for (int i = index + 1; more && next < 0 && i < int(fields.size()); ++i)
                if (fields[std::size_t(i)].continued && fields[std::size_t(i)].firstSegment == head)
                    next = i;
            index = next;
            if (index >= 0)
                at = fields[std::size_t(index)].first;
        }
        // The copy writes the cells directly, without SetCell, so the change is marked and
        // announced here, once for the whole string.
        m_session.MarkScreenChanged();
        m_session.ScreenChanged(m_session.CursorAddress(), false);
        const int requested = request.length;
        request.length = std::uint16_t(used);
        return used < requested ? kTruncated : kOk;
    }
    }
    return kNotSupported;
}

// The presentation space and its fields: copies, searches and field queries (functions 5, 6, 8,
// 13 to 15, 30 to 34).
#include "panelbridge/HllFunctions.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionAccess.h"
#include "panelbridge/HllSharedMemory.h"
#include "panelbridge/HllStrings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace panelbridge {

namespace {

// Smallest length word HllCopyOIA accepts; a shorter buffer is refused before anything is sent.
constexpr std::size_t kOiaAnswerSize = 103;

// Fills the request area with the field that holds the position, from the field's start (or
// from the position under SRCHFROM): 0 with the field's length, else the emulator's answer.
std::uint16_t CopyFieldToRequestArea(const HllSession& session, std::uint16_t position,
                                     std::uint32_t mode, std::size_t& fieldLength)
{
    Request().Flags = mode | kFlagFieldOnly;
    Request().Position = position;
    // Without SRCHFROM the copy must begin at the field's start, so the emulator is asked for it
    // first. Two blanks name the field holding the position, and the answer comes back in Length:
    // for position 100 in a field that starts at 81, Length is 81 and becomes the Position of the
    // copy. HllSearchField later adds its match offset to that Position.
    if (!(mode & kFlagSrchFrom)) {
        const std::uint8_t thisField[2] = {' ', ' '};
        CopyToRequestData(thisField, 2);
        if (const std::uint16_t answer = Send(session, kRequestFindFieldPosition))
            return answer;
        Request().Position = Request().Length;
    }
    // Length may still hold the field's start from the request above, which the copy would take
    // for a length.
    Request().Length = 0;
    const std::uint16_t answer = Send(session, kRequestCopyPs);
    // Only these answers end the call. Any other counts as a copy that carries data and is
    // reported as 0.
    if (answer == kHllNotConnected || answer == 7 || answer == kHllSystemError)
        return answer;
    fieldLength = Request().Length;
    // The callers read this many bytes of the request area, so a length beyond its room is refused
    // here.
    if (fieldLength > RequestDataRoom())
        return kHllSystemError;
    return kHllOk;
}

// The caller's search string: 0 with its length, or 2.
std::uint16_t SearchStringLength(const std::uint8_t* data, std::uint16_t length,
                                 std::size_t& pattern)
{
    // The room is both the limit for measuring the string and the largest length accepted, so
    // HllCopyStrToPS can place the result in the request area. An empty string gives 2.
    const std::size_t room = RequestDataRoom();
    pattern = CallerStringLength(data, length, Parameters(), room);
    return pattern < 1 || pattern > room ? kHllParameterError : kHllOk;
}

// Sends the request and copies the answer's data to the caller, never more than `room` bytes:
// the emulator's answer, or 9 when the data could not be copied. Only the answers that carry a
// copy (done, done with the keyboard inhibited, cut short at the screen's end) copy anything:
// after any other the caller's data string stays as it was.
std::uint16_t SendAndCopyBack(const HllSession& session, std::uint16_t request,
                              std::uint8_t* data, std::size_t room)
{
    const std::uint16_t answer = Send(session, request);
    if (answer != kHllOk && answer != kHllInhibited && answer != kHllTruncated)
        return answer;
    // The smaller of the two lengths wins: with room for 80 bytes and an answer of 200, 80 are
    // copied.
    if (!CopyFromRequestData(data, std::min<std::size_t>(room, Request().Length)))
        return kHllSystemError;
    return answer;
}

} // namespace

// Length 0 from position 1 asks for everything. The caller's length word is not consulted, so the
// size of the copy depends on the answer alone.
PANELBRIDGE_HANDLER(HllCopyPS)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    SetRequestFlags(kCopyFlagsMask);
    Request().Length = 0;
    Request().Position = 1;
    // The whole answer: the caller's buffer holds a whole presentation space.
    return SendAndCopyBack(session, kRequestCopyPs, data,
                           std::numeric_limits<std::size_t>::max());
}

// The emulator only supplies the text; the matching is done here, in the request area. The length
// word receives the position of a match and keeps its value when there is none.
PANELBRIDGE_HANDLER(HllSearchPS)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    std::size_t pattern = 0;
    if (const std::uint16_t code = SearchStringLength(data, *length, pattern))
        return code;
    const std::uint32_t flags = Parameters().Flags;
    SetRequestFlags(kSearchFlagsMask);
    Request().Length = 0;
    // With SRCHFROM the text begins at the caller's position, otherwise at 1. The same Position is
    // the base for the result below.
    Request().Position = (flags & kFlagSrchFrom) ? *returnCode : 1;
    const std::uint16_t answer = Send(session, kRequestCopyPs);
    if (answer == kHllNotConnected || answer == 7 || answer == kHllSystemError)
        return answer;
    const std::size_t text = Request().Length;
    if (text == 0)
        return kHllNotFound;
    if (text > RequestDataRoom())
        return kHllSystemError;
    // The offset found counts from 0 and positions count from 1: with Position 1, a match at
    // offset 80 is reported as 81.
    const long found = FindInBuffer(RequestData(), text, data, pattern, flags);
    if (found < 0)
        return kHllNotFound;
    *length = static_cast<std::uint16_t>(Request().Position + found);
    // A time-out answer still brought text in which the string was found, so it becomes 0. Other
    // answers, such as keyboard inhibited, reach the caller along with the position.
    return answer == kHllTimeOut ? kHllOk : answer;
}

PANELBRIDGE_HANDLER(HllCopyPSToStr)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    SetRequestFlags(kCopyFlagsMask);
    const std::uint16_t wanted = *length;
    // Zero must be refused: in HllCopyPS a Length of 0 is the request for the whole presentation
    // space.
    if (wanted == 0 || wanted > RequestDataRoom())
        return kHllParameterError;
    Request().Length = wanted;
    Request().Position = *returnCode;
    return SendAndCopyBack(session, kRequestCopyPs, data, wanted);
}

PANELBRIDGE_HANDLER(HllCopyOIA)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    const std::uint16_t wanted = *length;
    if (wanted < kOiaAnswerSize || wanted > RequestDataRoom())
        return kHllParameterError;
    Request().Length = wanted;
    SetRequestFlags();
    // Never more than the caller's buffer holds.
    return SendAndCopyBack(session, 13, data, wanted);
}

PANELBRIDGE_HANDLER(HllQueryFieldAttribute)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    Request().Length = 0;
    Request().Position = *returnCode;
    SetRequestFlags();
    // The attribute comes back in Length and goes to the caller's length word whatever the answer
    // is.
    const std::uint16_t answer = Send(session, 14);
    *length = Request().Length;
    return answer;
}

// Serves both copying a string to the presentation space and copying one to a field.
PANELBRIDGE_HANDLER(HllCopyStrToPS)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    std::size_t count = 0;
    if (const std::uint16_t code = SearchStringLength(data, *length, count))
        return code;
    if (!CopyToRequestData(data, count))
        return kHllParameterError;
    Request().Length = static_cast<std::uint16_t>(count);
    Request().Position = *returnCode;
    SetRequestFlags();
    // Passing on the caller's own function number is what tells the emulator which of the two
    // copies is meant.
    return Send(session, *function);
}

PANELBRIDGE_HANDLER(HllSearchField)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    std::size_t pattern = 0;
    if (const std::uint16_t code = SearchStringLength(data, *length, pattern))
        return code;
    // The same masked flags decide where the copied text starts and how it is searched.
    const std::uint32_t mode = Parameters().Flags & kSearchFlagsMask;
    std::size_t field = 0;
    if (const std::uint16_t code = CopyFieldToRequestArea(session, *returnCode, mode, field))
        return code;
    if (field == 0)
        return kHllNotFound;
    // The offset is relative to the start of the copied text: a match at offset 4 in a field
    // copied from 81 gives 85.
    const long found = FindInBuffer(RequestData(), field, data, pattern, mode);
    if (found < 0)
        return kHllNotFound;
    *length = static_cast<std::uint16_t>(Request().Position + found);
    return kHllOk;
}

namespace {

// Shared by the two field queries, which differ only in the request number. The length word is
// cleared first, so a call refused early leaves 0 there.
std::uint16_t FindField(std::uint16_t request, const std::uint8_t* data, std::uint16_t* length,
                        std::uint16_t position)
{
    *length = 0;
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    // Each of the two characters is checked on its own, so "TU" and " P" both pass. Lower-case
    // letters are refused.
    const bool first = std::memchr(" TPN", data[0], 4) != nullptr && data[0] != 0;
    const bool second = std::memchr(" PU", data[1], 3) != nullptr && data[1] != 0;
    if (!first || !second)
        return kHllParameterError;
    Request().Length = 0;
    Request().Position = position;
    CopyToRequestData(data, 2);
    SetRequestFlags();
    const std::uint16_t answer = Send(session, request);
    *length = Request().Length;
    return answer;
}

} // namespace

PANELBRIDGE_HANDLER(HllFindFieldPosition)
{
    return FindField(31, data, length, *returnCode);
}

PANELBRIDGE_HANDLER(HllFindFieldLength)
{
    return FindField(32, data, length, *returnCode);
}

PANELBRIDGE_HANDLER(HllCopyFieldToString)
{
    HllSession session;
    if (const std::uint16_t code = ConnectedSession(session))
        return code;
    const std::uint16_t wanted = *length;
    if (wanted == 0)
        return kHllParameterError;
    std::size_t field = 0;
    // The copy mask does not contain the SRCHFROM bit, so this copy begins at the field's start
    // even when the thread has SRCHFROM set.
    if (const std::uint16_t code = CopyFieldToRequestArea(
            session, *returnCode, Parameters().Flags & kCopyFlagsMask, field))
        return code;
    if (field == 0)
        return kHllNotFound;
    CopyFromRequestData(data, std::min<std::size_t>(field, wanted));
    // Any difference in length is reported, in either direction. With 20 wanted, a field of 10
    // copies 10 bytes and a field of 30 copies 20, and both give this code.
    return field != wanted ? kHllLengthDiffers : kHllOk;
}

} // namespace panelbridge

// The session's side of WinHLLAPI: its record in the shared area, the requests the main frame
// hands it, keystroke strings, the keystroke intercept and host notification.
//
// Everything here reads the request area and the record of the shared area, which any process of
// the user can write: every offset comes from HllSharedView's checks, and every length taken from
// the request is checked against the room left in the mapping before a byte is read or written.
#include "termora/engine/CTermoraSession.h"

#include "common/CodePageConverter.h"
#include "common/hllapi/HllSharedArea.h"
#include "platform/MessageBox.h"
#include "platform/NamedEvent.h"
#include "termora/engine/HllRequestArea.h"
#include "termora/engine/HllSharedMemoryAccess.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KEYFUNCTION.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace hllshared;

// Return codes.
constexpr int kHllOk = 0;
constexpr int kHllParameterError = 2;
// Not necessarily a refusal: the two copy functions, HllCopyPsToString and HllCopyOia, fill in
// their answer first and return this code afterwards when the keyboard is locked.
constexpr int kHllInhibited = 5;
constexpr int kHllBadPosition = 7;
constexpr int kHllNotAvailable = 8;
constexpr int kHllSystemError = 9;
constexpr int kHllNotSupported = 10;
constexpr int kHllUndefinedKey = 20;
constexpr int kHllNoKeystrokes = 25;
// HandleHllapiRequest returns this when a close request is pending at the time of the query.
constexpr int kHllPsChanged = 26;

// Function numbers the session serves itself.
enum HllFunction : int {
    kConnectPs = 1,
    kDisconnectPs = 2,
    kSendKey = 3,
    kWait = 4,
    kCopyPsToString = 8,
    kReserve = 11,
    kRelease = 12,
    kCopyOia = 13,
    kQuerySessionStatus = 22,
    kStartHostNotification = 23,
    kStopHostNotification = 25,
    kSetCursor = 40,
    kStartCloseIntercept = 41,
    kQueryCloseIntercept = 42,
    kStopCloseIntercept = 43,
    kStartKeystrokeIntercept = 50,
    kGetKey = 51,
    kPostInterceptStatus = 52,
    kStopKeystrokeIntercept = 53,
    // HandleHllapiRequest has no case for this number or the next one, so both reach the terminal
    // family through HllPersonalityFunction, which uses the names to pick the requests whose whole
    // length must fit in the mapping.
    kCopyStringToPs = 15,
    kCopyStringToField = 33,
    kConnectWindowServices = 101,
    kDisconnectWindowServices = 102,
};

// Request flag: copy only the field that holds the position.
constexpr std::uint32_t kFlagFieldOnly = 0x1;

// The Copy OIA answer: a format byte, the 80-byte image and 22 group bytes.
constexpr std::size_t kOiaAnswerSize = 1 + 80 + 22;

// OIA character set to ASCII.
constexpr std::array<std::uint8_t, 256> MakeOiaTable()
{
    std::array<std::uint8_t, 256> table {};
    // Every code starts as a blank, so an OIA byte that the steps below do not set converts to a
    // space, not to a zero that would end a client's string.
    for (auto& entry : table)
        entry = ' ';
    // Digits and letters lie in consecutive runs: 0x23 gives '3', 0x82 gives 'c' and 0xA2 gives
    // 'C'. BuildOia relies on the first run for its error number and on the last for the session
    // letter.
    for (int i = 0; i < 10; ++i)
        table[0x20 + i] = std::uint8_t('0' + i);
    for (int i = 0; i < 26; ++i) {
        table[0x80 + i] = std::uint8_t('a' + i);
        table[0xA0 + i] = std::uint8_t('A' + i);
    }
    const std::pair<int, char> pairs[] = {
        {0x08, '>'},  {0x09, '<'},  {0x0A, '['}, {0x0B, ']'}, {0x0C, ')'}, {0x0D, '('},
        {0x0E, '}'},  {0x0F, '{'},  {0x11, '='}, {0x12, '\''}, {0x13, '"'}, {0x14, '/'},
        {0x15, '\\'}, {0x16, '|'},  {0x17, '|'}, {0x18, '?'}, {0x19, '!'}, {0x1A, '$'},
        {0x2C, '#'},  {0x2D, '@'},  {0x2E, '%'}, {0x2F, '_'}, {0x30, '&'}, {0x31, '-'},
        {0x32, '.'},  {0x33, ','},  {0x34, ':'}, {0x35, '+'}, {0x3A, '^'}, {0x3B, '~'},
        {0xC4, '('},  {0xC5, ')'},  {0xC6, 'X'}, {0xC8, '<'}, {0xCC, 'A'}, {0xCD, 'B'},
        {0xCF, 0x7F}, {0xD0, '^'},  {0xE2, '>'}, {0xE4, '0'}, {0xF0, 0x7F}, {0xF4, '4'},
    };
    // The listed codes lie outside the three runs filled above, so no digit or letter is
    // overwritten.
    for (const auto& [oia, ascii] : pairs)
        table[std::size_t(oia)] = std::uint8_t(ascii);
    return table;
}
// Computed at compile time. With 256 entries, any byte value is a valid index and OiaToAscii needs
// no range check.
constexpr std::array<std::uint8_t, 256> kOiaToAscii = MakeOiaTable();

} // namespace

// What one request works on: the request area, the session's record and the data string with
// the room the mapping leaves it.
struct CTermoraSession::HllCall
{
    // HandleHllapiRequest checks the three pointers for null before it hands the call on, so the
    // Hll functions use them without testing. They point into the shared mapping and are not
    // owned.
    hllshared::HllRequestArea* request;
    HllSessionRecord* record;
    std::uint8_t* data;
    // Bytes from data to the end of the mapping. It bounds every access through data, including
    // single bytes such as the option at data[1].
    std::size_t room;
};

std::uint8_t CTermoraSession::OiaToAscii(std::uint8_t oiaByte)
{
    return kOiaToAscii[oiaByte];
}

// ---- The record ----

void CTermoraSession::RegisterHllapiRecord()
{
    const QChar shortName = m_profile->ShortName.toUpper();
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    // The short name selects the record slot, 'A' being 0 and 'Z' 25. A session without such a
    // letter gets no record, and HandleHllapiRequest refuses requests while the index is negative.
    if (!access || shortName < u'A' || shortName > u'Z')
        return;
    const int index = shortName.unicode() - u'A';
    const HllSharedView view = access->LockHllapiSharedMemory();
    if (!view.IsValid())
        return;
    if (HllSessionRecord* record = view.Record(index)) {
        // The index is stored only once a record was obtained, so a non-negative m_hllIndex means
        // that this session has claimed that slot. ReleaseHllapiRecord clears the slot on the
        // strength of it.
        record->FrameWindow = access->FrameWindowHandle();
        m_hllIndex = index;
    }
    access->UnlockHllapiSharedMemory();
}

// Undoes the registration and drops the notification and intercept state. The part after the index
// check runs even for a session that never had a record, and calling the method again has nothing
// further to clear.
void CTermoraSession::ReleaseHllapiRecord()
{
    if (m_hllIndex >= 0) {
        if (HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance()) {
            const HllSharedView view = access->LockHllapiSharedMemory();
            if (view.IsValid()) {
                if (HllSessionRecord* record = view.Record(m_hllIndex))
                    std::memset(static_cast<void*>(record), 0, sizeof(HllSessionRecord));
                access->UnlockHllapiSharedMemory();
            }
        }
        // The index is dropped even if the shared area could not be reached, so that no later
        // request or notification uses the slot.
        m_hllIndex = -1;
    }
    m_hllHostNotify.reset();
    m_hllKeystrokeEvent.reset();
    m_hllKeyboard.intercepting = false;
    m_hllHeldKey.reset();
    m_interceptedKeys.Reallocate(0);
}

// ---- Dispatch ----

int CTermoraSession::HandleHllapiRequest(int function)
{
    // The family's function is required up front, even for the requests that the session answers
    // itself: without a family, every request ends here with 9.
    if (!m_personality.HllapiFunction)
        return kHllSystemError;
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    if (!access || m_hllIndex < 0)
        return kHllSystemError;
    const HllSharedView view = access->GetHllapiSharedMemory();
    // The room belongs to the data pointer taken: the header may change between two reads.
    std::uint8_t* data = view.Data();
    HllCall call {view.Request(), view.Record(m_hllIndex), data, view.RoomAt(data)};
    // A null here means that one of the offsets in the shared area was not accepted. The request
    // then fails as a whole, before any part of it is read.
    if (!call.request || !call.record || !call.data)
        return kHllSystemError;

    int result;
    switch (function) {
    case kConnectPs:
    case kWait:
        // Wait does not block: it reports the state of the keyboard at this moment, 5 when locked
        // and 0 when free, exactly as Connect does.
        result = KeyboardLocked() ? kHllInhibited : kHllOk;
        break;
    case kDisconnectPs:
    case kRelease:
        // Disconnecting gives up a reservation as well, so a client that disconnects without a
        // Release does not leave the keyboard reserved.
        m_hllKeyboard.reserved = false;
        result = kHllOk;
        break;
    case kSendKey:
        result = HllSendKey(call);
        break;
    case kCopyPsToString:
        result = HllCopyPsToString(call);
        break;
    case kReserve:
        // A locked keyboard is not reserved, and a reservation that already stands is left as it
        // is.
        if (KeyboardLocked()) {
            result = kHllInhibited;
        } else {
            m_hllKeyboard.reserved = true;
            result = kHllOk;
        }
        break;
    case kCopyOia:
        result = HllCopyOia(call);
        break;
    case kQuerySessionStatus:
        result = HllQuerySessionStatus(call);
        break;
    case kStartHostNotification:
        result = HllStartHostNotification(call);
        break;
    case kStopHostNotification:
        // Stopping without a successful start answers 8. The event object serves as the mark that
        // notification is on.
        if (!m_hllHostNotify) {
            result = kHllNotAvailable;
        } else {
            m_hllHostNotify.reset();
            call.record->NotifyFlags = 0;
            result = kHllOk;
        }
        break;
    case kSetCursor:
        result = HllSetCursor(call);
        break;
    case kStartCloseIntercept:
        m_hllCloseIntercept = true;
        // A close request left from an earlier intercept is forgotten, so the first query after a
        // start reports only what came later.
        m_hllCloseRequested = false;
        call.record->InterceptFlags = std::uint8_t(call.record->InterceptFlags | kCloseInterceptActive);
        // Clears up to four bytes after the first one. The test on room keeps the unsigned
        // subtraction from wrapping when room is 0: room 3 clears two bytes, room 1 clears none.
        std::memset(call.data + 1, 0, std::min<std::size_t>(4, call.room > 1 ? call.room - 1 : 0));
        result = kHllOk;
        break;
    case kQueryCloseIntercept:
        // Reading consumes the request: after one close request the first query answers 26 and the
        // next one 0, unless another has come in between.
        result = m_hllCloseRequested ? kHllPsChanged : kHllOk;
        m_hllCloseRequested = false;
        break;
    case kStopCloseIntercept:
        m_hllCloseIntercept = false;
        call.record->InterceptFlags = std::uint8_t(call.record->InterceptFlags & ~kCloseInterceptActive);
        result = kHllOk;
        break;
    case kStartKeystrokeIntercept:
        result = HllStartKeystrokeIntercept(call);
        break;
    case kGetKey:
        result = HllGetKey(call);
        break;
    case kPostInterceptStatus:
        result = HllPostInterceptStatus(call);
        break;
    case kStopKeystrokeIntercept:
        result = HllStopKeystrokeIntercept(call);
        break;
    case kConnectWindowServices:
    case kDisconnectWindowServices:
        result = kHllOk;
        break;
    default:
        return HllPersonalityFunction(function, call);
    }
    return result & 0xFFFF;
}

// Runs a function through the terminal family on a private copy of the request. Of that copy only
// the length is written back to the shared area; changes to its position, parameters or data stay
// local.
int CTermoraSession::HllPersonalityFunction(int function, HllCall& call)
{
    // The family sees the request as a copy: the data string as far as its length says (the
    // two selector bytes of the field functions at least), never past the mapping.
    // The strings the family copies into the presentation space: their length must lie in the
    // mapping.
    if ((function == kCopyStringToPs || function == kCopyStringToField)
        && std::size_t(call.request->Length) > call.room)
        return kHllParameterError;
    ::HllRequestArea request;
    request.length = call.request->Length;
    request.position = call.request->Position;
    request.parameters = call.request->Flags;
    // At least two bytes are taken even for a shorter length, as far as room allows: length 0 with
    // room 100 copies 2 bytes, length 50 copies 50, and length 50 with room 20 copies 20.
    const std::size_t taken = std::min<std::size_t>(std::max<std::size_t>(request.length, 2),
                                                    call.room);
    request.data = QByteArray(reinterpret_cast<const char*>(call.data), qsizetype(taken));
    const int result = (this->*m_personality.HllapiFunction)(function, &request);
    call.request->Length = request.length;
    return result & 0xFFFF;
}

// ---- Functions ----

int CTermoraSession::HllCopyPsToString(HllCall& call)
{
    // Positions in the request count from 1 and screen addresses from 0, hence the range test here
    // and the position - 1 passed to the family. On a screen of 1920 cells, 1 and 1920 are valid,
    // while 0 and 1921 answer 7.
    const int size = m_cellCount;
    const int position = call.request->Position;
    if (position < 1 || position > size)
        return kHllBadPosition;
    const std::uint32_t flags = call.request->Flags;
    const bool eab = (flags & kFlagEab) != 0;
    // Length 0 asks for as much as there is. Either way the family's text stops at the end of
    // the screen (or, with the field bit, at the end of the field); a length given never runs
    // out of the request area.
    int length = call.request->Length;
    // With the EAB flag twice as much is asked for: 1920 cells give 3840. The limit of 0xFFFF
    // keeps the count within the 16-bit length field of the answer.
    if (length == 0)
        length = std::min<int>(eab ? 2 * size : size, int(std::min<std::size_t>(call.room, 0xFFFF)));
    else if (std::size_t(length) > call.room)
        return kHllParameterError;

    QString text;
    // A family without this slot leaves the text empty. The answer then has length 0, and the
    // result still depends only on the keyboard.
    if (m_personality.GetTextAt)
        (this->*m_personality.GetTextAt)(position - 1, length, text, nullptr, int(flags));
    // The converted text is counted: a zero character converts like any other.
    const QByteArray bytes = CodePageConverter::toBytes(text, unsigned(m_ansiCodePage));
    // Bounded a second time because length was passed to the family before conversion, and a
    // multi-byte code page can turn one character into more than one byte.
    const std::size_t copied = std::min<std::size_t>(std::size_t(bytes.size()), call.room);
    std::memcpy(call.data, bytes.constData(), copied);
    call.request->Length = std::uint16_t(std::min<std::size_t>(copied, 0xFFFF));
    return KeyboardLocked() ? kHllInhibited : kHllOk;
}

// Collects in one value what BuildOia needs, so that BuildOia works from its arguments alone. The
// family reported is the requested one, while the lock reason comes from the emulation that is
// current; for families outside both branches the state keeps its defaults.
CTermoraSession::HllOiaState CTermoraSession::CurrentOiaState() const
{
    HllOiaState state;
    state.family = m_requestedFamily;
    state.shortNameIndex = m_hllIndex;
    state.state3270E = int(m_telnet.Get3270EState());
    state.insertMode = m_insertMode;
    if (m_currentFamily == kFamily3278 || m_currentFamily == kFamily3279
        || m_currentFamily == kFamily3287) {
        state.inhibitReason = int(m_tn3270.State().lockReason);
        state.hostError = m_tn3270.State().lastError;
    } else if (m_currentFamily == kFamily5250 || m_currentFamily == kFamily5250Printer) {
        state.inhibitReason = int(m_tn5250.State().lockReason);
        state.messageLight = m_tn5250.State().messageWaiting;
    }
    return state;
}

// Writes exactly 103 bytes: the format byte at 0, the image columns at 1 to 80 and the group bytes
// at 81 to 102. The caller must have checked that much room. The image is composed in OIA codes
// throughout and converted, where needed, in one pass at the end.
void CTermoraSession::BuildOia(const HllOiaState& state, bool newOia, std::uint8_t* answer)
{
    std::uint8_t* image = answer;        // column c at image[c]
    std::uint8_t* group = answer + 80;   // group byte g at group[g]
    const TerminalFamily family = state.family;
    answer[0] = (family == kFamily3278 || family == kFamily3279) ? 0x31
        : family == kFamily5250                                  ? 0x39
                                                                 : 0x35;
    // Both pointers are used with indexes from 1, so the last image column is answer[80] and the
    // first group byte answer[81], and the two areas do not overlap.
    std::memset(image + 1, 0xF6, 80);
    std::memset(group + 1, 0, 22);
    image[1] = 0xF4;
    // The session letter as an OIA capital: index 2 gives 0xA2, which converts to 'C'. An index of
    // -1, a session without a record, is raised to 0 so that the code stays within the letters.
    image[18] = std::uint8_t(0xA0 + std::max(0, state.shortNameIndex));
    group[1] = 0x04;
    // Both the image columns and group byte 1 show the connection state. State 0, state 5 and
    // every other value are the three cases; the two non-zero ones replace the 0x04 set above
    // instead of adding to it.
    if (state.state3270E == 0) {
        image[2] = 0xCC;
        image[3] = 0xCF;
    } else {
        image[2] = 0xCD;
        if (state.state3270E == 5) {
            image[3] = 0xF0;
            group[1] = 0x24;
        } else {
            image[3] = 0xCF;
            group[1] = 0x14;
        }
    }
    if (state.insertMode) {
        group[7] |= 0x80;
        image[52] = 0xD0;
    }
    // Writes a message from column 9 on. The longest one below has eight codes and ends at column
    // 16, clear of the session letter in column 18.
    auto put = [&](std::initializer_list<std::uint8_t> bytes) {
        int column = 9;
        for (std::uint8_t byte : bytes)
            image[column++] = byte;
    };
    switch (state.inhibitReason) {
    case 1:
    case 2:
        put({0xC6, 0xF6, 0xB2, 0xB8, 0xB2, 0xB3, 0xA4, 0xAC});
        group[11] |= 0x20;
        break;
    case 3: {
        put({0xC6, 0xF6, 0xAF, 0xB1, 0xAE, 0xA6});
        // Three digits; a number above 999 (no such program check exists) shows as 999.
        const int number = std::clamp(state.hostError, 0, 999);
        // OIA digits start at 0x20, that is '0' - 0x10. Error 752 gives 0x27, 0x25 and 0x22, which
        // the conversion turns into '7', '5' and '2'. The six codes put above fill columns 9 to
        // 14, so the number follows directly.
        image[15] = std::uint8_t('0' + number / 100 - 0x10);
        image[16] = std::uint8_t('0' + number / 10 % 10 - 0x10);
        image[17] = std::uint8_t('0' + number % 10 - 0x10);
        group[8] |= 0x08;
        break;
    }
    case 4:
        put({0xC6, 0xF6, 0x18, 0x35});
        break;
    case 5:
        put({0xC6, 0xF6, 0x31, 0x85});
        group[9] |= 0x10;
        break;
    case 6:
        put({0xC6, 0xF6, 0xC8, 0xE4, 0xE2});
        group[10] |= 0x08;
        break;
    case 7:
        put({0xC6, 0xF6, 0xE4, 0x08});
        group[9] |= 0x08;
        break;
    case 8:
        put({0xC6, 0xF6, 0xAD, 0xB4, 0xAC});
        group[9] |= 0x01;
        break;
    // No reason, or one not listed, leaves the message columns blank and sets no inhibit bit.
    default:
        break;
    }
    if (family == kFamily5250 && state.messageLight)
        group[16] |= 0x01;
    // Only the 80 columns are converted; the format byte and the group bytes stay binary. This
    // must come last, since everything above writes OIA codes, and converting a column before its
    // final code is written would leave mixed codes in the image.
    if (newOia || family == kFamily5250 || IsCharacterFamily(family)) {
        for (int column = 1; column <= 80; ++column)
            image[column] = OiaToAscii(image[column]);
    }
}

int CTermoraSession::HllCopyOia(HllCall& call)
{
    // The answer has a fixed size and the request's length is not consulted, so the room is
    // checked for the full 103 bytes before BuildOia writes any.
    if (call.room < kOiaAnswerSize)
        return kHllSystemError;
    BuildOia(CurrentOiaState(), (call.request->Flags & kFlagNewOia) != 0, call.data);
    return KeyboardLocked() ? kHllInhibited : kHllOk;
}

// Answers through the session's record, not through the data string. The status is built in a
// local block and stored in one assignment at the end, so fields that do not apply to the session
// type are stored as zero instead of keeping old values.
int CTermoraSession::HllQuerySessionStatus(HllCall& call)
{
    HllSessionRecord& record = *call.record;
    record.CursorPosition = std::uint16_t(m_cursorAddress + 1);
    HllStatusBlock status {};
    status.ShortName = char('A' + m_hllIndex);
    // The long name is padded with blanks and has no terminator. A longer name is cut at the size
    // of the field, and of each character only the low byte is kept.
    std::memset(status.LongName, ' ', sizeof(status.LongName));
    // The profile's WinHLLAPI long name; a profile without one shows the session's name.
    const QString longName = m_profile->LongName.isEmpty() ? m_name : m_profile->LongName;
    for (int i = 0; i < int(sizeof(status.LongName)) && i < longName.size(); ++i)
        status.LongName[i] = char(longName.at(i).unicode() & 0xFF);
    const TerminalFamily family = m_requestedFamily;
    status.SessionType = (family == kFamily3278 || family == kFamily3279) ? 'D'
        : family == kFamily3287                                           ? 'E'
        : family == kFamily5250                                           ? 'F'
        : family == kFamily5250Printer                                    ? 'G'
                                                                          : 'A';
    status.Characteristics = family == kFamily3279 ? 0x80 : 0;
    if (family == kFamily3278 || family == kFamily3279) {
        // No file transfer is running in this build: state and counts are 0.
        record.TransferActive = 0;
        record.TransferProgress = 0;
        record.TransferExpected = 0;
    }
    // The two printer types have no screen, so their rows, columns and code page remain 0.
    if (status.SessionType != 'E' && status.SessionType != 'G') {
        // The flag chooses between the size set in the profile and the size the screen has now;
        // the two can differ.
        const bool configured = (call.request->Flags & kFlagCfgSize) != 0;
        status.Rows = std::int16_t(configured ? m_profile->Rows : m_rows);
        status.Columns = std::int16_t(configured ? m_profile->Columns : m_columns);
        status.CodePage = std::uint16_t(HostCodePageIds().second);
    }
    record.Status = status;
    return kHllOk;
}

// Takes the target from the record's cursor field, not from the position in the request. That
// field counts from 1, as HllQuerySessionStatus writes it, so 1 moves the cursor to address 0 and
// the value 0 is refused.
int CTermoraSession::HllSetCursor(HllCall& call)
{
    if (KeyboardLocked())
        return kHllInhibited;
    const int position = call.record->CursorPosition;
    if (position == 0 || position > m_cellCount)
        return kHllBadPosition;
    if (!m_personality.SetCursor)
        return kHllNotSupported;
    return (this->*m_personality.SetCursor)(position - 1, 1) ? kHllOk : kHllNotSupported;
}

// ---- Keystroke strings ----

bool CTermoraSession::SendKeystrokeString(const char16_t* text, int count, char16_t escape)
{
    // Becomes true with the first character accepted or key function run, and is the result. A
    // string that stops halfway therefore still returns true; false means that nothing at all took
    // effect, as with an empty string.
    bool done = false;
    auto runMnemonic = [&](const QString& mnemonic) {
        // The lookup uses the requested family, and a negative id means that the family has no
        // such mnemonic. The callers below then treat the escape as text. Success means that the
        // function was run; whether it had an effect is not known here.
        const int id = CTermoraStatic::GetFunctionIdByMnemonic(m_requestedFamily, mnemonic);
        if (id < 0)
            return false;
        ExecuteKeyFunction(id);
        done = true;
        return true;
    };
    auto type = [&](char16_t character) {
        if (!TypeCharacter(character))
            return false;
        done = true;
        return true;
    };
    int i = 0;
    while (i < count) {
        const char16_t c = text[i];
        if (c == escape) {
            if (i + 1 >= count) {
                // The escape as the last character is an ordinary one.
                type(c);
                break;
            }
            const char16_t next = text[i + 1];
            // A doubled escape stands for one literal escape character: with '@' as the escape,
            // "@@" types a single '@'. It is tested before the mnemonics, so the escape character
            // itself cannot serve as one.
            if (next == escape) {
                if (!type(escape))
                    return done;
                i += 2;
                continue;
            }
            // A and S introduce two-letter mnemonics written with a second escape: with '@',
            // "@A@Q" looks up "AQ" and uses up four characters. They are not tried as mnemonics on
            // their own.
            if (next == u'A' || next == u'S') {
                if (i + 2 < count && text[i + 2] == escape && i + 3 < count) {
                    const QString mnemonic = QString(QChar(next)) + QChar(text[i + 3]);
                    if (runMnemonic(mnemonic)) {
                        i += 4;
                        continue;
                    }
                    // Unknown: the second escape is typed, the letter after it goes on as an
                    // ordinary character.
                    if (!type(escape))
                        return done;
                    i += 3;
                    continue;
                }
                i += 3;   // escape, A or S and the character after: dropped
                continue;
            }
            if (runMnemonic(QString(QChar(next)))) {
                i += 2;
                continue;
            }
            if (!type(escape))
                return done;
            i += 1;   // the letter goes on as an ordinary character
            continue;
        }
        // Below the blank only tab, carriage return and line feed have a meaning; other control
        // characters are skipped without stopping the string.
        if (c >= 0x20) {
            if (!type(c))
                return done;
        } else if (c == u'\t') {
            runMnemonic(QStringLiteral("T"));
        } else if (c == u'\r' || c == u'\n') {
            runMnemonic(QStringLiteral("N"));
            // A carriage return and line feed pair counts as one key: without this step "\r\n"
            // would run the "N" function twice.
            if (c == u'\r' && i + 1 < count && text[i + 1] == u'\n')
                ++i;
        }
        ++i;
    }
    return done;
}

int CTermoraSession::HllSendKey(HllCall& call)
{
    // A locked keyboard is first reset, unless the request forbids it. The lock is then tested
    // again, because the reset may not lift it, and for families outside the two branches none is
    // tried.
    if (KeyboardLocked()) {
        if (call.request->Flags & kFlagNoReset)
            return kHllInhibited;
        if (m_currentFamily == kFamily3278 || m_currentFamily == kFamily3279)
            m_tn3270.ResetKeyboard();
        else if (m_currentFamily == kFamily5250 && m_personality.KeyFunction)
            (this->*m_personality.KeyFunction)(Tn5250Family::KeyErrorReset);
        if (KeyboardLocked())
            return kHllInhibited;
    }
    // The keys follow the escape character at data +1; a length that reaches past the mapping
    // is refused.
    const std::size_t length = call.request->Length;
    if (length + 1 > call.room)
        return kHllParameterError;
    const QString text = CodePageConverter::fromBytes(
        QByteArray(reinterpret_cast<const char*>(call.data + 1), qsizetype(length)),
        unsigned(m_ansiCodePage));
    if (text.isEmpty())
        return kHllSystemError;
    // The escape byte widens as a signed byte: 0x80-0xFF never match their own character.
    const char16_t escape = char16_t(std::int16_t(std::int8_t(call.data[0])));
    m_hllKeyboard.sending = true;
    // Running a key function can end the session while this call is still active. After that no
    // member may be touched, so the flag is reset only if the token still lives; the return value
    // uses locals alone.
    const std::weak_ptr<const void> life = LifeToken();
    const bool typed = SendKeystrokeString(reinterpret_cast<const char16_t*>(text.utf16()),
                                           int(text.size()), escape);
    if (life.expired())
        return typed ? kHllOk : kHllInhibited;
    m_hllKeyboard.sending = false;
    return typed ? kHllOk : kHllInhibited;
}

// ---- Host notification ----

int CTermoraSession::HllStartHostNotification(HllCall& call)
{
    // The event is opened once and kept. A second start only replaces the flags, which lets a
    // client change its choice without stopping first.
    if (!m_hllHostNotify) {
        HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
        auto event = std::make_unique<platform::NamedEvent>();
        if (!access || !event->Open(access->HostNotifyEventName()))
            return kHllSystemError;
        m_hllHostNotify = std::move(event);
    }
    // Built from scratch, so update marks left over from earlier are cleared. 'P' selects the
    // screen, 'O' the OIA and 'B' both, in either case of letter; with any other option
    // notification is active but NotifyHostUpdate has nothing to mark.
    std::uint8_t flags = kNotifyActive;
    const char option = char(QChar(char16_t(call.room > 1 ? call.data[1] : 0)).toUpper().unicode());
    if (option == 'P' || option == 'B')
        flags |= kNotifyOnPs;
    if (option == 'O' || option == 'B')
        flags |= kNotifyOnOia;
    call.record->NotifyFlags = flags;
    return kHllOk;
}

// Marks in the record what has changed and wakes the client. Updates that the client did not
// select cause neither a mark nor a pulse.
void CTermoraSession::NotifyHostUpdate(std::uint8_t update)
{
    if (!m_hllHostNotify || m_hllIndex < 0)
        return;
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    if (!access)
        return;
    HllSessionRecord* record = access->GetHllapiSharedMemory().Record(m_hllIndex);
    if (!record)
        return;
    std::uint8_t flags = record->NotifyFlags;
    bool marked = false;
    if ((flags & kNotifyOnPs) && (update & kNotifyPsUpdated)) {
        flags |= kNotifyPsUpdated;
        marked = true;
    }
    if ((flags & kNotifyOnOia) && (update & kNotifyOiaUpdated)) {
        flags |= kNotifyOiaUpdated;
        marked = true;
    }
    if (marked) {
        // The marks must be in the record before the pulse, or a client woken by it could read the
        // old flags and find no update.
        record->NotifyFlags = flags;
        m_hllHostNotify->Pulse();
    }
}

// ---- Keystroke intercept ----

int CTermoraSession::HllStartKeystrokeIntercept(HllCall& call)
{
    // The flags go down before the event is opened, so a failure to open it leaves the record
    // showing no active intercept.
    call.record->InterceptFlags =
        std::uint8_t(call.record->InterceptFlags & ~(kInterceptActive | kInterceptAidOnly));
    if (!m_hllKeystrokeEvent) {
        HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
        auto event = std::make_unique<platform::NamedEvent>();
        if (!access || !event->Open(access->KeystrokeInterceptEventName()))
            return kHllSystemError;
        m_hllKeystrokeEvent = std::move(event);
    }
    m_hllKeyboard.intercepting = true;
    std::uint8_t flags = std::uint8_t(call.record->InterceptFlags | kInterceptActive);
    const char option = char(QChar(char16_t(call.room > 1 ? call.data[1] : 0)).toUpper().unicode());
    // Set anew at each start: 'D' or 'd' limits the intercept to AID keys, and any other option,
    // or no room for one, turns the limit off.
    m_hllKeyboard.aidOnly = option == 'D';
    if (m_hllKeyboard.aidOnly)
        flags |= kInterceptAidOnly;
    call.record->InterceptFlags = flags;
    return kHllOk;
}

int CTermoraSession::HllStopKeystrokeIntercept(HllCall& call)
{
    if (!m_hllKeystrokeEvent)
        return kHllNotAvailable;
    m_hllKeystrokeEvent.reset();
    m_hllKeyboard.intercepting = false;
    m_hllKeyboard.aidOnly = false;
    // The queue goes, and with it any keystroke Get Key took: a later accept answers 8.
    m_interceptedKeys.Reallocate(0);
    m_hllHeldKey.reset();
    call.record->InterceptFlags =
        std::uint8_t(call.record->InterceptFlags & ~(kInterceptActive | kInterceptAidOnly));
    return kHllOk;
}

// Takes the oldest entry from the queue, remembers it for HllPostInterceptStatus and writes it
// out. The output needs eight bytes. The length is changed only when a character or a mnemonic is
// delivered; in the other cases it keeps the caller's value.
int CTermoraSession::TakeInterceptedKey(std::uint8_t* output, char escape, std::uint16_t& length)
{
    // output[0] is the escape character (request +40); the answer goes to output[1] to [7].
    std::memset(output + 1, 0, 7);
    const std::optional<TypeAheadEntry> entry = m_interceptedKeys.Take();
    // An empty queue leaves m_hllHeldKey alone, so a key fetched earlier can still be accepted.
    if (!entry)
        return kHllNoKeystrokes;
    // Held before the key is translated, so that even one answered with 20 for lack of a mnemonic
    // can be accepted afterwards.
    m_hllHeldKey = entry;
    if (entry->kind == TypeAheadEntry::kCharacter) {
        output[1] = 'A';
        output[2] = std::uint8_t(entry->value & 0xFF);
        length = 2;
        return kHllOk;
    }
    if (entry->kind != TypeAheadEntry::kKeyFunction)
        return kHllOk;
    const KEYFUNCTION* row = CTermoraStatic::FindKeyFunction(m_currentFamily,
                                                             std::uint32_t(entry->value));
    if (!row || !row->mnemonic || !row->mnemonic[0])
        return kHllUndefinedKey;
    // The mnemonic is written as SendKeystrokeString reads it. With '@' as the escape, "E" becomes
    // 'M' and then "@E" with length 2, and "AQ" becomes 'M' and then "@A@Q" with length 4; the 'M'
    // is not counted.
    output[1] = 'M';
    output[2] = std::uint8_t(escape);
    output[3] = std::uint8_t(row->mnemonic[0]);
    length = 2;
    if (row->mnemonic[1]) {
        output[4] = std::uint8_t(escape);
        output[5] = std::uint8_t(row->mnemonic[1]);
        length = 4;
    }
    return kHllOk;
}

int CTermoraSession::HllGetKey(HllCall& call)
{
    // TakeInterceptedKey clears data[1] to data[7] whatever the outcome, so all eight bytes must
    // lie in the mapping.
    if (call.room < 8)
        return kHllSystemError;
    std::uint16_t length = call.request->Length;
    const int result = TakeInterceptedKey(call.data, char(call.data[0]), length);
    call.request->Length = length;
    return result;
}

int CTermoraSession::HllPostInterceptStatus(HllCall& call)
{
    // The request's length field carries the option letter here. 'R' only sounds the alert; any
    // other value accepts the held key.
    const std::uint16_t option = call.request->Length;
    if (option == 'R') {
        Alert(platform::MB_ICONEXCLAMATION);
        return kHllOk;
    }
    if (!m_hllHeldKey)
        return kHllNotAvailable;
    // Copied and cleared before the key is handed on, so one fetched key is carried out at most
    // once, and the code after the call does not depend on the member, which may be gone with the
    // session by then.
    const TypeAheadEntry held = *m_hllHeldKey;
    m_hllHeldKey.reset();
    m_hllKeyboard.sending = true;
    const std::weak_ptr<const void> life = LifeToken();
    if (held.kind == TypeAheadEntry::kCharacter && m_personality.Character)
        (this->*m_personality.Character)(char16_t(held.value));
    else if (held.kind == TypeAheadEntry::kKeyFunction && m_personality.KeyFunction)
        (this->*m_personality.KeyFunction)(held.value);
    if (!life.expired())
        m_hllKeyboard.sending = false;
    return kHllOk;
}

// Reports whether function 41 has turned the close intercept on and 43 has not yet ended it. A
// query does not change this; it consumes only the pending request.
bool CTermoraSession::HllCloseInterceptActive() const
{
    return m_hllCloseIntercept;
}

// Signals the client's event. Without a started intercept there is no event and the call does
// nothing, so callers need not check first.
void CTermoraSession::PulseKeystrokeIntercept()
{
    if (m_hllKeystrokeEvent)
        m_hllKeystrokeEvent->Pulse();
}

// The session's side of WinHLLAPI: its record in the shared area, the requests the main frame
// hands it, Send Key, the keystroke intercept and host notification.
#include "termora/engine/hllapi/HllapiServer.h"
#include "termora/engine/hllapi/HllTransferString.h"

#include "common/CodePageConverter.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/hllapi/HllFunctionNumbers.h"
#include "common/hllapi/HllReturnCodes.h"
#include "common/hllapi/HllSharedArea.h"
#include "platform/NamedEvent.h"
#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/engine/keys/KeystrokeString.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KEYFUNCTION.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

using namespace hllshared;

// The text options of a copy from the caller's session parameters: the ones every family shares
// pass as they stand (DISPLAY, ATTRB and the low bits); EAB and XLATE ask for the family's own:
// on a 3270 session attribute words (XLATE: with colours), on a 5250 session colour bytes, on a
// character session blanks kept.
screentext::Flags CopyTextFlags(std::uint32_t parameters, TerminalFamily family)
{
    screentext::Flags flags = parameters & screentext::kShared;
    const bool eab = (parameters & kFlagEab) != 0;
    if (IsFamilyIn3270Group(family)) {
        if (eab)
            flags |= screentext::k3270AttributeWords;
        if (parameters & kFlagXlate)
            flags |= screentext::k3270ColourWords;
    } else if (IsFamilyIn5250Group(family)) {
        if (eab)
            flags |= screentext::k5250ColourBytes;
    } else if (eab) {
        flags |= screentext::kVtKeepBlanks;
    }
    return flags;
}

// The server answers the functions of its switch itself (hll:: numbers); the others go to the
// family.

// The intercept ring's entries.
constexpr int kInterceptRingEntries = 1024;

// Request flag: copy only the field that holds the position.
constexpr std::uint32_t kFlagFieldOnly = 0x1;

// The Copy OIA answer: a format byte, the 80-byte image and 22 group bytes.
constexpr std::size_t kOiaAnswerSize = 1 + 80 + 22;

// OIA character set to ASCII.
constexpr std::array<std::uint8_t, 256> MakeOiaTable()
{
    std::array<std::uint8_t, 256> table {};
    for (auto& entry : table)
        entry = ' ';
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
    for (const auto& [oia, ascii] : pairs)
        table[std::size_t(oia)] = std::uint8_t(ascii);
    return table;
}
constexpr std::array<std::uint8_t, 256> kOiaToAscii = MakeOiaTable();

// The shared memory's record a short name takes (A to Z: 0 to 25); -1 for another name.
int RecordIndexOf(QChar shortName)
{
    const QChar upper = shortName.toUpper();
    return upper >= u'A' && upper <= u'Z' ? upper.unicode() - u'A' : -1;
}

} // namespace

HllapiServer::HllapiServer(SessionAutomation& session) : m_session(session)
{
    m_session.AddObserver(this);
}

HllapiServer::~HllapiServer()
{
    Release();
    if (!m_released)
        m_session.RemoveObserver(this);
}

std::uint8_t HllapiServer::OiaToAscii(std::uint8_t oiaByte)
{
    return kOiaToAscii[oiaByte];
}

// ---- The record ----

void HllapiServer::Register()
{
    const int index = RecordIndexOf(m_session.HllShortName());
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    if (!access || index < 0)
        return;
    // While a client holds the lock the record is taken once it frees; the session serves no
    // request before.
    m_registering = true;
    m_registeringIndex = index;
    const bool taking = access->TakeRecord(index, this, [this, index] {
        m_registering = false;
        m_index = index;
    });
    if (!taking)
        m_registering = false;
}

void HllapiServer::FollowShortName()
{
    const int wanted = RecordIndexOf(m_session.HllShortName());
    if (wanted == (m_registering ? m_registeringIndex : m_index))
        return;
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    if (wanted >= 0 && access && access->RecordTaken(wanted))
        return;
    Release();
    Register();
}

void HllapiServer::Release()
{
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    if (m_registering && access)
        access->WithdrawTake(this);
    m_registering = false;
    // A client holding the lock does not keep the record: its release completes once the lock
    // frees.
    if (m_index >= 0 && access)
        access->ReleaseRecord(m_index);
    m_index = -1;
    m_hostNotify.reset();
    m_keystrokeEvent.reset();
    m_keyboard.reserved = false;
    m_reserveClient = {};
    m_intercepts.clear();
    m_closeIntercepts.clear();
    m_notifications.clear();
}

void HllapiServer::SessionClosing()
{
    Release();
    m_session.RemoveObserver(this);
    m_released = true;
}

// ---- Dispatch ----

hllshared::HllSessionRecord* HllapiServer::Record() const
{
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    return access && m_index >= 0 ? access->GetHllapiSharedMemory().Record(m_index) : nullptr;
}

bool HllapiServer::EndServicesOfEndedPrograms()
{
    if (m_intercepts.empty() && !m_keyboard.reserved && m_closeIntercepts.empty()
        && m_notifications.empty())
        return false;
    // Each program is asked once, however many services it holds.
    std::vector<std::pair<platform::TaskIdentity, bool>> asked;
    const auto ended = [&asked](const platform::TaskIdentity& program) {
        if (!program.IsKnown())
            return false;
        for (const auto& [known, gone] : asked) {
            if (known.Id() == program.Id() && known.StartTime() == program.StartTime())
                return gone;
        }
        const bool gone = !program.IsRunning();
        asked.emplace_back(program, gone);
        return gone;
    };
    HllSessionRecord* record = Record();
    // The status line's one word, short enough for its pane: the keys the ended programs'
    // intercepts held and lost first, then that the keys go to the host again, then that
    // Termora closes again.
    int intercepts = 0;
    int lost = 0;
    for (auto at = m_intercepts.begin(); at != m_intercepts.end();) {
        const Intercept& intercept = **at;
        if (!ended(intercept.program)) {
            ++at;
            continue;
        }
        lost += intercept.keys.Count() + (intercept.held ? 1 : 0);
        ++intercepts;
        at = m_intercepts.erase(at);
    }
    const bool reservation = m_keyboard.reserved && ended(m_reserveClient);
    if (reservation) {
        m_keyboard.reserved = false;
        m_reserveClient = {};
    }
    const auto closes = std::erase_if(m_closeIntercepts, [&](const CloseIntercept& intercept) {
        return ended(intercept.program);
    });
    // Nothing the user meets: it ends without a word.
    const auto notifications = std::erase_if(m_notifications, [&](const Notification& notification) {
        return ended(notification.program);
    });
    if (intercepts == 0 && !reservation && closes == 0 && notifications == 0)
        return false;
    ShowIntercepts(record);
    ShowCloseIntercepts(record);
    ShowNotifications(record);
    CloseUnusedEvents();
    if (lost > 1)
        m_session.ShowStatusMessage(
            FormatString(LoadResourceString(sessiontext::HllInterceptKeysDropped), lost));
    else if (lost == 1)
        m_session.ShowStatusMessage(LoadResourceString(sessiontext::HllInterceptKeyDropped));
    else if (intercepts > 0)
        m_session.ShowStatusMessage(LoadResourceString(sessiontext::HllInterceptEnded));
    else if (reservation)
        m_session.ShowStatusMessage(LoadResourceString(sessiontext::HllReservationEnded));
    else if (closes > 0)
        m_session.ShowStatusMessage(LoadResourceString(sessiontext::HllCloseInterceptEnded));
    return true;
}

int HllapiServer::HandleRequest(int function, const platform::TaskIdentity& client)
{
    if (!m_session.AnswersFieldFunctions())
        return hll::kSystemError;
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    if (!access || m_index < 0)
        return hll::kSystemError;
    // Whatever a client asks, what programs that have ended left running goes first: a Connect
    // that frees a dead owner's session finds it ended, and nothing of it reaches the caller.
    EndServicesOfEndedPrograms();
    const HllSharedView view = access->GetHllapiSharedMemory();
    // The room belongs to the data pointer taken: the header may change between two reads.
    std::uint8_t* data = view.Data();
    Call call {view.Request(), view.Record(m_index), data, view.RoomAt(data)};
    if (!call.request || !call.record || !call.data)
        return hll::kSystemError;
    // The program a service belongs to, known by id and start time: read where a request starts
    // or checks a service, and only then (the caller waits for the answer: it runs).
    std::optional<platform::TaskIdentity> known;
    const auto caller = [&]() -> const platform::TaskIdentity& {
        if (!known) {
            known = client;
            if (client.IsKnown() && client.StartTime() == 0) {
                const platform::TaskIdentity read = platform::TaskIdentity::Of(client.Id());
                if (read.StartTime() != 0)
                    known = read;
            }
        }
        return *known;
    };

    const bool locked = m_session.Keyboard().locked;
    int result;
    switch (function) {
    case hll::kConnectPresentationSpace:
    case hll::kWait:
        result = locked ? hll::kInhibited : hll::kOk;
        break;
    case hll::kDisconnectPresentationSpace:
    case hll::kRelease:
        // Only the connected program reserves, releases and disconnects (the library sees to
        // it), and a Connect that frees a dead owner's session releases what that one had.
        m_keyboard.reserved = false;
        m_reserveClient = {};
        result = hll::kOk;
        break;
    case hll::kSendKey:
        result = SendKey(call);
        break;
    case hll::kCopyPresentationSpaceToString:
        result = CopyPsToString(call);
        break;
    case hll::kReserve:
        if (locked) {
            result = hll::kInhibited;
        } else {
            m_keyboard.reserved = true;
            m_reserveClient = caller();
            result = hll::kOk;
        }
        break;
    case hll::kCopyOia:
        result = CopyOia(call);
        break;
    case hll::kQuerySessionStatus:
        result = QuerySessionStatus(call);
        break;
    case hll::kStartHostNotification:
        result = StartHostNotification(call, caller());
        break;
    case hll::kQueryHostUpdate:
        result = HostUpdates(call, caller(), false);
        break;
    case hll::kHostUpdateWaiting:
        result = HostUpdates(call, caller(), true);
        break;
    case hll::kStopHostNotification:
        result = StopHostNotification(call, caller());
        break;
    case hll::kSetCursor:
        result = SetCursor(call);
        break;
    case hll::kStartCloseIntercept:
        result = StartCloseIntercept(call, caller());
        break;
    case hll::kQueryCloseIntercept:
        result = QueryCloseIntercept(caller());
        break;
    case hll::kStopCloseIntercept:
        result = StopCloseIntercept(call, caller());
        break;
    case hll::kStartKeystrokeIntercept:
        result = StartKeystrokeIntercept(call, caller());
        break;
    case hll::kGetKey:
        result = GetKey(call, caller());
        break;
    case hll::kPostInterceptStatus:
        result = PostInterceptStatus(call, caller());
        break;
    case hll::kStopKeystrokeIntercept:
        result = StopKeystrokeIntercept(call, caller());
        break;
    case hll::kConnectWindowServices:
    case hll::kDisconnectWindowServices:
        result = hll::kOk;
        break;
    case hll::kSendFile:
    case hll::kReceiveFile:
        result = FileTransfer(function == hll::kReceiveFile, call);
        break;
    default:
        return FamilyFunction(function, call);
    }
    return result & 0xFFFF;
}

int HllapiServer::FamilyFunction(int function, Call& call)
{
    // The family sees the request as a copy: the data string as far as its length says (the
    // two selector bytes of the field functions at least), never past the mapping. The strings
    // the family copies into the presentation space: their length must lie in the mapping.
    if ((function == hll::kCopyStringToPresentationSpace || function == hll::kCopyStringToField)
        && std::size_t(call.request->Length) > call.room)
        return hll::kParameterError;
    ::HllRequestArea request;
    request.length = call.request->Length;
    request.position = call.request->Position;
    request.parameters = call.request->Flags;
    const std::size_t taken = std::min<std::size_t>(std::max<std::size_t>(request.length, 2),
                                                    call.room);
    request.data = QByteArray(reinterpret_cast<const char*>(call.data), qsizetype(taken));
    const int result = m_session.FieldFunction(function, request);
    if (result < 0)
        return hll::kSystemError;
    call.request->Length = request.length;
    return result & 0xFFFF;
}

// ---- Functions ----

int HllapiServer::FileTransfer(bool download, Call& call)
{
    if (m_session.Transfer().active)
        return HllTransferString::ReturnCode(transfer::StartResult::Busy);
    const std::size_t length = std::min<std::size_t>(call.request->Length, call.room);
    const QString text = CodePageConverter::fromBytes(
        QByteArray(reinterpret_cast<const char*>(call.data), qsizetype(length)),
        unsigned(m_session.AnsiCodePage()));
    return HllTransferString::ReturnCode(
        m_session.StartTransfer(HllTransferString::Parse(text, download)));
}

int HllapiServer::CopyPsToString(Call& call)
{
    const int size = m_session.Rows() * m_session.Columns();
    const int position = call.request->Position;
    if (position < 1 || position > size)
        return hll::kBadPosition;
    const std::uint32_t flags = call.request->Flags;
    const bool eab = (flags & kFlagEab) != 0;
    // Length 0 asks for as much as there is. Either way the family's text stops at the end of
    // the screen (or, with the field bit, at the end of the field); a length given never runs
    // out of the request area.
    int length = call.request->Length;
    // A length given that runs past the end of the screen: the copy is cut short there (a copy
    // of the field, bit 0x1, ends at the field's end as asked).
    const int cellsAsked = eab ? (length + 1) / 2 : length;
    const bool cutShort = length != 0 && !(flags & 0x1) && position - 1 + cellsAsked > size;
    if (length == 0)
        length = std::min<int>(eab ? 2 * size : size, int(std::min<std::size_t>(call.room, 0xFFFF)));
    else if (std::size_t(length) > call.room)
        return hll::kParameterError;

    QString text;
    m_session.ScreenTextAt(position - 1, length, text, CopyTextFlags(flags, m_session.CurrentFamily()));
    // The converted text is counted: a zero character converts like any other.
    const QByteArray bytes = CodePageConverter::toBytes(text, unsigned(m_session.AnsiCodePage()));
    const std::size_t copied = std::min<std::size_t>(std::size_t(bytes.size()), call.room);
    std::memcpy(call.data, bytes.constData(), copied);
    call.request->Length = std::uint16_t(std::min<std::size_t>(copied, 0xFFFF));
    if (m_session.Keyboard().locked)
        return hll::kInhibited;
    return cutShort ? hll::kTruncated : hll::kOk;
}

HllapiServer::OiaState HllapiServer::CurrentOiaState() const
{
    OiaState state;
    state.family = m_session.RequestedFamily();
    state.shortNameIndex = m_index;
    state.state3270E = m_session.Current3270EState();
    state.insertMode = m_session.InsertMode();
    const KeyboardStatus keyboard = m_session.Keyboard();
    state.inhibitReason = int(keyboard.reason);
    state.hostError = keyboard.hostError;
    state.messageLight = keyboard.messageWaiting;
    return state;
}

void HllapiServer::BuildOia(const OiaState& state, bool newOia, std::uint8_t* answer)
{
    std::uint8_t* image = answer;        // column c at image[c]
    std::uint8_t* group = answer + 80;   // group byte g at group[g]
    const TerminalFamily family = state.family;
    answer[0] = (family == kFamily3278 || family == kFamily3279) ? 0x31
        : family == kFamily5250                                  ? 0x39
                                                                 : 0x35;
    std::memset(image + 1, 0xF6, 80);
    std::memset(group + 1, 0, 22);
    image[1] = 0xF4;
    image[18] = std::uint8_t(0xA0 + std::max(0, state.shortNameIndex));
    group[1] = 0x04;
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
    default:
        break;
    }
    if (family == kFamily5250 && state.messageLight)
        group[16] |= 0x01;
    if (newOia || family == kFamily5250 || IsCharacterFamily(family)) {
        for (int column = 1; column <= 80; ++column)
            image[column] = OiaToAscii(image[column]);
    }
}

int HllapiServer::CopyOia(Call& call)
{
    if (call.room < kOiaAnswerSize)
        return hll::kSystemError;
    BuildOia(CurrentOiaState(), (call.request->Flags & kFlagNewOia) != 0, call.data);
    return m_session.Keyboard().locked ? hll::kInhibited : hll::kOk;
}

int HllapiServer::QuerySessionStatus(Call& call)
{
    HllSessionRecord& record = *call.record;
    record.CursorPosition = std::uint16_t(m_session.CursorAddress() + 1);
    HllStatusBlock status {};
    status.ShortName = char('A' + m_index);
    std::memset(status.LongName, ' ', sizeof(status.LongName));
    // The profile's WinHLLAPI long name; a profile without one shows the session's name.
    QString longName = m_session.HllLongName();
    if (longName.isEmpty())
        longName = m_session.SessionName();
    for (int i = 0; i < int(sizeof(status.LongName)) && i < longName.size(); ++i)
        status.LongName[i] = char(longName.at(i).unicode() & 0xFF);
    const TerminalFamily family = m_session.RequestedFamily();
    status.SessionType = (family == kFamily3278 || family == kFamily3279) ? 'D'
        : family == kFamily3287                                           ? 'E'
        : family == kFamily5250                                           ? 'F'
        : family == kFamily5250Printer                                    ? 'G'
                                                                          : 'A';
    status.Characteristics = family == kFamily3279 ? 0x80 : 0;
    if (family == kFamily3278 || family == kFamily3279) {
        const SessionAutomation::TransferState transfer = m_session.Transfer();
        record.TransferActive = transfer.active ? 1 : 0;
        record.TransferProgress = transfer.progress;
        record.TransferExpected = transfer.expected;
    }
    if (status.SessionType != 'E' && status.SessionType != 'G') {
        const bool configured = (call.request->Flags & kFlagCfgSize) != 0;
        status.Rows = std::int16_t(configured ? m_session.ConfiguredRows() : m_session.Rows());
        status.Columns =
            std::int16_t(configured ? m_session.ConfiguredColumns() : m_session.Columns());
        status.CodePage = std::uint16_t(m_session.HostCodePage());
    }
    record.Status = status;
    return hll::kOk;
}

int HllapiServer::SetCursor(Call& call)
{
    if (m_session.Keyboard().locked)
        return hll::kInhibited;
    const int position = call.record->CursorPosition;
    if (position == 0 || position > m_session.Rows() * m_session.Columns())
        return hll::kBadPosition;
    if (!m_session.CanSetCursor())
        return hll::kNotSupported;
    return m_session.SetCursor(position - 1) ? hll::kOk : hll::kNotSupported;
}

int HllapiServer::SendKey(Call& call)
{
    if (m_session.Keyboard().locked) {
        if (call.request->Flags & kFlagNoReset)
            return hll::kInhibited;
        if (!m_session.ResetKeyboard())
            return hll::kInhibited;
    }
    // The keys follow the escape character at data +1; a length that reaches past the mapping
    // is refused.
    const std::size_t length = call.request->Length;
    if (length + 1 > call.room)
        return hll::kParameterError;
    const QString text = CodePageConverter::fromBytes(
        QByteArray(reinterpret_cast<const char*>(call.data + 1), qsizetype(length)),
        unsigned(m_session.AnsiCodePage()));
    if (text.isEmpty())
        return hll::kSystemError;
    // The escape byte widens as a signed byte: 0x80-0xFF never match their own character.
    const char16_t escape = char16_t(std::int16_t(std::int8_t(call.data[0])));
    m_keyboard.sending = true;
    const std::weak_ptr<const void> life = m_session.LifeToken();
    const bool typed = KeystrokeString::Send(m_session, text, escape);
    if (!life.expired())
        m_keyboard.sending = false;
    return typed ? hll::kOk : hll::kInhibited;
}

// ---- Host notification ----

int HllapiServer::StartHostNotification(Call& call, const platform::TaskIdentity& caller)
{
    // The program's notification runs already: as it was asked first.
    for (const Notification& notification : m_notifications) {
        if (notification.program.IsSame(caller.Id(), caller.StartTime()))
            return hll::kOk;
    }
    if (!m_hostNotify) {
        HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
        auto event = std::make_unique<platform::NamedEvent>();
        if (!access || !event->Open(access->HostNotifyEventName()))
            return hll::kSystemError;
        m_hostNotify = std::move(event);
    }
    std::uint8_t flags = kNotifyActive;
    const char option = char(QChar(char16_t(call.room > 1 ? call.data[1] : 0)).toUpper().unicode());
    if (option == 'P' || option == 'B')
        flags |= kNotifyOnPs;
    if (option == 'O' || option == 'B')
        flags |= kNotifyOnOia;
    m_notifications.push_back({caller, flags});
    ShowNotifications(call.record);
    return hll::kOk;
}

int HllapiServer::HostUpdates(Call& call, const platform::TaskIdentity& caller, bool keep)
{
    for (Notification& notification : m_notifications) {
        if (!notification.program.IsSame(caller.Id(), caller.StartTime()))
            continue;
        const std::uint8_t updated = notification.flags & (kNotifyPsUpdated | kNotifyOiaUpdated);
        if (!keep) {
            notification.flags = std::uint8_t(notification.flags & ~updated);
            ShowNotifications(call.record);
        }
        if (updated == (kNotifyPsUpdated | kNotifyOiaUpdated))
            return hll::kBothUpdate;
        if (updated == kNotifyPsUpdated)
            return hll::kPsUpdate;
        return updated == kNotifyOiaUpdated ? hll::kOiaUpdate : hll::kOk;
    }
    return hll::kNotAvailable;
}

int HllapiServer::StopHostNotification(Call& call, const platform::TaskIdentity& caller)
{
    if (!std::erase_if(m_notifications, [&caller](const Notification& notification) {
            return notification.program.IsSame(caller.Id(), caller.StartTime());
        }))
        return hll::kNotAvailable;
    ShowNotifications(call.record);
    CloseUnusedEvents();
    return hll::kOk;
}

void HllapiServer::ShowNotifications(HllSessionRecord* record) const
{
    if (!record)
        return;
    std::uint8_t flags = 0;
    for (const Notification& notification : m_notifications)
        flags |= notification.flags;
    record->NotifyFlags = flags;
}

void HllapiServer::NotifyHostUpdate(std::uint8_t update)
{
    if (!m_hostNotify || m_index < 0)
        return;
    bool marked = false;
    for (Notification& notification : m_notifications) {
        const std::uint8_t flags = notification.flags;
        if ((flags & kNotifyOnPs) && (update & kNotifyPsUpdated)) {
            notification.flags |= kNotifyPsUpdated;
            marked = true;
        }
        if ((flags & kNotifyOnOia) && (update & kNotifyOiaUpdated)) {
            notification.flags |= kNotifyOiaUpdated;
            marked = true;
        }
    }
    if (!marked)
        return;
    ShowNotifications(Record());
    m_hostNotify->Pulse();
}

void HllapiServer::ScreenUpdated(std::uint8_t bits, bool fromHost)
{
    // A host write that changed the screen changed the OIA with it (24); one that changed
    // nothing on the screen is no presentation-space update.
    if (fromHost && (bits & kPsUpdated))
        NotifyHostUpdate(kNotifyPsUpdated | kNotifyOiaUpdated);
    else if (fromHost && (bits & kOiaUpdated))
        NotifyHostUpdate(kNotifyOiaUpdated);
}

void HllapiServer::KeyboardUnlocked()
{
    NotifyHostUpdate(kNotifyOiaUpdated);
}

void HllapiServer::CloseUnusedEvents()
{
    if (m_notifications.empty())
        m_hostNotify.reset();
    if (m_intercepts.empty())
        m_keystrokeEvent.reset();
}

// ---- Close intercept ----

int HllapiServer::StartCloseIntercept(Call& call, const platform::TaskIdentity& caller)
{
    const auto own = std::find_if(m_closeIntercepts.begin(), m_closeIntercepts.end(),
                                  [&caller](const CloseIntercept& intercept) {
                                      return intercept.program.IsSame(caller.Id(), caller.StartTime());
                                  });
    // Started again, it waits for the next close.
    if (own != m_closeIntercepts.end())
        own->requested = false;
    else
        m_closeIntercepts.push_back({caller, false});
    ShowCloseIntercepts(call.record);
    std::memset(call.data + 1, 0, std::min<std::size_t>(4, call.room > 1 ? call.room - 1 : 0));
    return hll::kOk;
}

int HllapiServer::QueryCloseIntercept(const platform::TaskIdentity& caller)
{
    for (CloseIntercept& intercept : m_closeIntercepts) {
        if (!intercept.program.IsSame(caller.Id(), caller.StartTime()))
            continue;
        const bool requested = intercept.requested;
        intercept.requested = false;
        return requested ? hll::kPsChanged : hll::kOk;
    }
    return hll::kNotAvailable;
}

int HllapiServer::StopCloseIntercept(Call& call, const platform::TaskIdentity& caller)
{
    // A program without one stops nothing, another program's least of all.
    std::erase_if(m_closeIntercepts, [&caller](const CloseIntercept& intercept) {
        return intercept.program.IsSame(caller.Id(), caller.StartTime());
    });
    ShowCloseIntercepts(call.record);
    return hll::kOk;
}

void HllapiServer::ShowCloseIntercepts(HllSessionRecord* record) const
{
    if (!record)
        return;
    const std::uint8_t others = std::uint8_t(record->InterceptFlags & ~kCloseInterceptActive);
    record->InterceptFlags = m_closeIntercepts.empty() ? others : std::uint8_t(others | kCloseInterceptActive);
}

void HllapiServer::SetCloseRequested()
{
    for (CloseIntercept& intercept : m_closeIntercepts)
        intercept.requested = true;
}

// ---- Keystroke intercept ----

HllapiServer::Intercept* HllapiServer::InterceptOf(const platform::TaskIdentity& program)
{
    for (const auto& intercept : m_intercepts) {
        if (intercept->program.IsSame(program.Id(), program.StartTime()))
            return intercept.get();
    }
    return nullptr;
}

HllapiServer::Intercept* HllapiServer::InterceptTaking(const TypeAheadEntry& key) const
{
    if (m_keyboard.sending)
        return nullptr;
    for (const auto& intercept : m_intercepts) {
        // Only keys that send an AID go to an intercept of AID keys; characters never do.
        if (!intercept->aidOnly
            || (key.kind == TypeAheadEntry::kKeyFunction && key.value >= 0
                && CTermoraStatic::GetAidForFunction(m_session.CurrentFamily(),
                                                     std::uint32_t(key.value)) != 0))
            return intercept.get();
    }
    return nullptr;
}

bool HllapiServer::Intercepts(const TypeAheadEntry& key) const
{
    return InterceptTaking(key) != nullptr;
}

int HllapiServer::KeysQueued() const
{
    int count = 0;
    for (const auto& intercept : m_intercepts)
        count += intercept->keys.Count();
    return count;
}

std::optional<int> HllapiServer::FilterKey(const TypeAheadEntry& key)
{
    // A reservation or intercept whose program has ended holds no key: it ends here, and the key
    // goes on as typed.
    if (m_keyboard.reserved || !m_intercepts.empty())
        EndServicesOfEndedPrograms();
    if (m_keyboard.reserved) {
        m_session.KeyAlert();
        return 0;
    }
    if (Intercepts(key)) {
        QueueInterceptedKey(key.kind, key.value);
        return 1;
    }
    return std::nullopt;
}

int HllapiServer::QueueInterceptedKey(std::uint8_t kind, int value)
{
    Intercept* intercept = InterceptTaking(TypeAheadEntry {kind, value});
    if (intercept && intercept->keys.Capacity() == 0)
        intercept->keys.Reallocate(kInterceptRingEntries);
    if (!intercept || !intercept->keys.Push(TypeAheadEntry {kind, value})) {
        m_session.KeyAlert();
        return 0;
    }
    if (m_keystrokeEvent)
        m_keystrokeEvent->Pulse();
    return 1;
}

HllapiServer::Intercept& HllapiServer::StartIntercept(const platform::TaskIdentity& program,
                                                      bool aidOnly)
{
    Intercept* intercept = InterceptOf(program);
    if (!intercept) {
        m_intercepts.push_back(std::make_unique<Intercept>());
        intercept = m_intercepts.back().get();
        intercept->program = program;
    }
    intercept->aidOnly = aidOnly;
    ShowIntercepts(Record());
    return *intercept;
}

int HllapiServer::StartKeystrokeIntercept(Call& call, const platform::TaskIdentity& caller)
{
    // One intercept a program: its second start changes nothing.
    if (InterceptOf(caller))
        return hll::kTimeOut;
    if (!m_keystrokeEvent) {
        HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
        auto event = std::make_unique<platform::NamedEvent>();
        if (!access || !event->Open(access->KeystrokeInterceptEventName())) {
            // The record shows what the other programs' intercepts are, and nothing of a
            // program's that failed to start.
            ShowIntercepts(call.record);
            return hll::kSystemError;
        }
        m_keystrokeEvent = std::move(event);
    }
    const char option = char(QChar(char16_t(call.room > 1 ? call.data[1] : 0)).toUpper().unicode());
    StartIntercept(caller, option == 'D');
    ShowIntercepts(call.record);
    return hll::kOk;
}

int HllapiServer::StopKeystrokeIntercept(Call& call, const platform::TaskIdentity& caller)
{
    // The program's queue goes, and with it any key its Get Key took: a later accept answers 8.
    if (!std::erase_if(m_intercepts, [&caller](const std::unique_ptr<Intercept>& intercept) {
            return intercept->program.IsSame(caller.Id(), caller.StartTime());
        }))
        return hll::kNotAvailable;
    ShowIntercepts(call.record);
    CloseUnusedEvents();
    return hll::kOk;
}

void HllapiServer::ShowIntercepts(HllSessionRecord* record) const
{
    if (!record)
        return;
    std::uint8_t flags = std::uint8_t(record->InterceptFlags & ~(kInterceptActive | kInterceptAidOnly));
    if (!m_intercepts.empty())
        flags |= kInterceptActive;
    if (!m_intercepts.empty()
        && std::all_of(m_intercepts.begin(), m_intercepts.end(),
                       [](const auto& intercept) { return intercept->aidOnly; }))
        flags |= kInterceptAidOnly;
    record->InterceptFlags = flags;
}

int HllapiServer::TakeInterceptedKey(Intercept& intercept, std::uint8_t* output, char escape,
                                     std::uint16_t& length)
{
    // output[0] is the escape character (request +40); the answer goes to output[1] to [7].
    std::memset(output + 1, 0, 7);
    const std::optional<TypeAheadEntry> entry = intercept.keys.Take();
    if (!entry)
        return hll::kNoKeystrokes;
    intercept.held = entry;
    if (entry->kind == TypeAheadEntry::kCharacter) {
        output[1] = 'A';
        output[2] = std::uint8_t(entry->value & 0xFF);
        length = 2;
        return hll::kOk;
    }
    if (entry->kind != TypeAheadEntry::kKeyFunction)
        return hll::kOk;
    const KEYFUNCTION* row = CTermoraStatic::FindKeyFunction(m_session.CurrentFamily(),
                                                             std::uint32_t(entry->value));
    if (!row || !row->mnemonic || !row->mnemonic[0])
        return hll::kUndefinedKey;
    output[1] = 'M';
    output[2] = std::uint8_t(escape);
    output[3] = std::uint8_t(row->mnemonic[0]);
    length = 2;
    if (row->mnemonic[1]) {
        output[4] = std::uint8_t(escape);
        output[5] = std::uint8_t(row->mnemonic[1]);
        length = 4;
    }
    return hll::kOk;
}

int HllapiServer::GetKey(Call& call, const platform::TaskIdentity& caller)
{
    if (call.room < 8)
        return hll::kSystemError;
    // No intercept of the caller's (none started, stopped, or ended with the program): nothing
    // is queued for it, and a caller waiting for a key learns so instead of waiting for ever.
    Intercept* intercept = InterceptOf(caller);
    if (!intercept) {
        std::memset(call.data + 1, 0, 7);
        return hll::kNotAvailable;
    }
    std::uint16_t length = call.request->Length;
    const int result = TakeInterceptedKey(*intercept, call.data, char(call.data[0]), length);
    call.request->Length = length;
    return result;
}

int HllapiServer::PostInterceptStatus(Call& call, const platform::TaskIdentity& caller)
{
    Intercept* intercept = InterceptOf(caller);
    if (!intercept)
        return hll::kNotAvailable;
    const std::uint16_t option = call.request->Length;
    if (option == 'R') {
        m_session.KeyAlert();
        return hll::kOk;
    }
    if (!intercept->held)
        return hll::kNotAvailable;
    const TypeAheadEntry held = *intercept->held;
    intercept->held.reset();
    m_keyboard.sending = true;
    const std::weak_ptr<const void> life = m_session.LifeToken();
    m_session.DeliverKey(held);
    if (!life.expired())
        m_keyboard.sending = false;
    return hll::kOk;
}

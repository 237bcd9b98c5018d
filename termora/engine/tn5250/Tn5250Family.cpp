// The 5250 family's life, record dispatch, command loop and outbound record layer.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "termora/engine/FamilyTraceLine.h"
#include "termora/engine/ports/SessionServices.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// These codes go out as four bytes, high byte first: SendNegativeResponse turns 0x10030101 into 10
// 03 01 01 after the record header.
constexpr std::uint32_t kBadCommand = 0x10030101;
constexpr std::uint32_t kUnknownStructuredField = 0x10050111;
constexpr std::uint32_t kShortData = 0x10050121;

// RunCommands expects this byte in front of each command code and refuses the rest of the record
// when it is absent.
constexpr std::uint8_t kEscape = 0x04;

// Operation codes.
constexpr std::uint8_t kNoOperation = 0;
// The operation code is byte 9 of an inbound record. 7 and 9 have no constant here, so on a
// display they reach the default case of ProcessRecord and are refused as bad commands.
constexpr std::uint8_t kInvite = 1;
constexpr std::uint8_t kOutputOnly = 2;
constexpr std::uint8_t kPutGet = 3;
constexpr std::uint8_t kSaveScreen = 4;
constexpr std::uint8_t kRestoreScreen = 5;
constexpr std::uint8_t kReadImmediate = 6;
constexpr std::uint8_t kReadScreen = 8;
constexpr std::uint8_t kCancelInvite = 10;
constexpr std::uint8_t kMessageLightOn = 11;
constexpr std::uint8_t kMessageLightOff = 12;

// The commands each operation allows.
bool CommandAllowed(std::uint8_t opcode, std::uint8_t command)
{
    auto in = [command](std::initializer_list<std::uint8_t> list) {
        return std::find(list.begin(), list.end(), command) != list.end();
    };
    // The same command can be valid under one operation and refused under another: Read Input
    // Fields (0x42) passes under kInvite and kPutGet, but under kOutputOnly it draws kBadCommand.
    // A command added to kCommands must also be listed here, or RunCommands will refuse it.
    switch (opcode) {
    case kInvite:
        return in({0x42, 0x52, 0x82});
    case kOutputOnly:
        return in({0x11, 0x20, 0x21, 0x23, 0x40, 0x50, 0x52, 0x82, 0xF3});
    case kPutGet:
        return in({0x02, 0x11, 0x20, 0x21, 0x23, 0x40, 0x42, 0x50, 0x52, 0x62, 0x72, 0x82, 0x83,
                   0xF3});
    case kSaveScreen:
        return command == 0x02;
    case kRestoreScreen:
        // Write Error Code too: a screen saved under an error message ends with its message.
        return in({0x11, 0x12, 0x20, 0x21, 0x40});
    case kReadImmediate:
        return command == 0x72 || command == 0x83;
    case kReadScreen:
        return command == 0x62;
    default:
        return false;
    }
}

} // namespace

// Puts the session into its state before the first host record: blank cells, a keyboard that
// counts as locked through kPowerOn, and one field over the whole screen. The state is replaced
// first, so the printer flag has to be set after it.
void Tn5250Family::Install(bool printer)
{
    m_state = Tn5250State();
    m_state.printer = printer;
    const int rows = std::max(m_session.DefaultRows(), 1);
    const int columns = std::max(m_session.DefaultColumns(), 1);
    // The third argument is the larger of the two screen areas. With a 24 x 80 default and a 27 x
    // 132 alternate it is 3564, not 1920.
    m_session.SetScreenSize(rows, columns,
                            std::max(m_session.AlternateRows() * m_session.AlternateColumns(),
                                     rows * columns));
    for (ScreenCell& cell : m_session.ScreenCells())
        cell = ScreenCell();
    // Counted after SetScreenSize, because CellCount reads the session's current size.
    const int count = CellCount();
    m_state.keyboardState = Tn5250State::kPowerOn;
    if (count > 0)
        m_session.ScreenCells()[0].character = 0x20;
    m_session.MoveCursor(count > 1 ? 1 : 0);
    m_state.table.Clear(rows);
    // Clear has just zeroed the header and put the error row on the last row, so both values must
    // be written after it. Row 1 makes ErrorRow return 0, the top line.
    m_state.table.header[FormatTable5250::kHeaderLength] = 7;
    m_state.table.header[FormatTable5250::kErrorRow] = 1;
    // Cell 0 holds the attribute 0x20 and the field takes all the rest. On a 24 x 80 screen it
    // runs from 1 to 1919 with length 1919. A one-cell screen has no room for data and gets no
    // field.
    if (count > 1) {
        FieldEntry5250 field;
        field.first = field.wholeFirst = 1;
        field.last = field.wholeLast = std::int16_t(count - 1);
        field.length = field.wholeLength = std::int16_t(count - 1);
        m_state.table.fields.push_back(field);
    }
    m_record.clear();
    m_session.MarkScreenChanged();
}

// Drops all state and any half-built outbound record, but carries the printer flag across the
// reset. The session's screen is left as it is.
void Tn5250Family::Remove()
{
    const bool printer = m_state.printer;
    m_state = Tn5250State();
    m_state.printer = printer;
    m_record.clear();
}

int Tn5250Family::CellCount() const
{
    const int count = m_session.Rows() * m_session.Columns();
    // The smaller of the screen's area and the cells really present, so loops bounded by this
    // count cannot index past the cell storage.
    return std::min<int>(count, int(m_session.ScreenCells().size()));
}

bool Tn5250Family::KeyboardLocked() const
{
    // Two separate sources can lock the keyboard: a lock reason, or the keyboard state. Clearing
    // lockReason alone is therefore not enough while the state is still kPowerOn or kLocked.
    return m_state.lockReason != KeyboardLockReason::NotLocked
           || m_state.keyboardState == Tn5250State::kPowerOn
           || m_state.keyboardState == Tn5250State::kLocked;
}

void Tn5250Family::LockKeyboard()
{
    // A waiting AID is dropped with the lock; otherwise the next read command would answer at once
    // with a key pressed before it.
    m_state.pendingAid = 0;
    m_state.keyboardState = Tn5250State::kLocked;
    m_state.lockReason = KeyboardLockReason::SystemLock;
}

// Returns 1 when the record was handled and 0 when it was empty or refused. A refusal has already
// been sent to the host by then, so the caller need not answer.
int Tn5250Family::ProcessRecord(int length, const std::uint8_t* record)
{
    if (length == 0 || !record)
        return 0;
    // The length test comes first so that bytes 0 and 1 may be read. They must give the record's
    // full length, themselves included, and 10 is the minimum because the header ends with the
    // operation code at byte 9.
    if (length < 2 || ((record[0] << 8) | record[1]) != length || length < 10) {
        SendNegativeResponse(kShortData);
        return 0;
    }
    const std::uint8_t opcode = record[9];
    // Stored before any answer is built, because BeginRecord copies it into the header of the
    // outgoing record.
    m_state.lastOpcode = opcode;
    if (m_state.printer) {
        ProcessPrinterRecord(length, record);
        return 1;
    }
    switch (opcode) {
    case kNoOperation:
        return 1;
    case kCancelInvite:
        CancelInvite(length, record);
        return 1;
    case kMessageLightOn:
    case kMessageLightOff:
        MessageLight(opcode == kMessageLightOn);
        return 1;
    case kInvite:
    case kOutputOnly:
    case kPutGet:
    case kSaveScreen:
    case kRestoreScreen:
    case kReadImmediate:
    case kReadScreen: {
        // Taken before the commands run, since they may move the cursor and ScreenChanged needs
        // the old position.
        const int previousCursor = m_session.CursorAddress();
        const bool ok = RunCommands(opcode, length, record);
        // Runs even after a refusal: the commands ahead of the refused one have already changed
        // the screen and the keyboard.
        AfterCommands(opcode, previousCursor);
        return ok ? 1 : 0;
    }
    default:
        SendNegativeResponse(kBadCommand);
        return 0;
    }
}

void Tn5250Family::ProcessPrinterRecord(int length, const std::uint8_t* record)
{
    // On a printer session the operation codes have other meanings than on a display: 1 is print
    // data here, but an invite in ProcessRecord.
    switch (record[9]) {
    case 0:
        StartupResponse(length, record);
        break;
    case 1:
        PrintData(length, record);
        break;
    case 2:
        // The answer is a bare header of 10 bytes, with length 00 0A.
        BeginRecord(0);
        SendRecord();
        break;
    default:
        SendNegativeResponse(kBadCommand);
        break;
    }
}

namespace {
constexpr const char* kCommandsReference = "5250 functions reference, commands";
} // namespace

// The number in each row counts the operand bytes after the code. RunCommands checks that they are
// in the record before it calls the handler, so a handler may read that many unchecked but must
// test the length for anything beyond.
const std::array<Tn5250Family::Command, 15> Tn5250Family::kCommands = {{
    {0x02, "Save Screen", kCommandsReference, 0, &Tn5250Family::SaveScreenCommand},
    {0x11, "Write To Display", kCommandsReference, 2, &Tn5250Family::WriteToDisplay},
    {0x12, "Restore Screen", kCommandsReference, 0, &Tn5250Family::ClearUnitCommand},
    {0x20, "Clear Unit Alternate", kCommandsReference, 1, &Tn5250Family::ClearUnitAlternateCommand},
    {0x21, "Write Error Code", kCommandsReference, 0, &Tn5250Family::WriteErrorCode},
    {0x23, "Roll", kCommandsReference, 3, &Tn5250Family::Roll},
    {0x40, "Clear Unit", kCommandsReference, 0, &Tn5250Family::ClearUnitCommand},
    {0x42, "Read Input Fields", kCommandsReference, 2, &Tn5250Family::ReadCommand},
    {0x50, "Clear Format Table", kCommandsReference, 0, &Tn5250Family::ClearFormatTableCommand},
    {0x52, "Read MDT Fields", kCommandsReference, 2, &Tn5250Family::ReadCommand},
    {0x62, "Read Screen", kCommandsReference, 0, &Tn5250Family::ReadScreenCommand},
    {0x72, "Read Immediate", kCommandsReference, 0, &Tn5250Family::ReadImmediateCommand},
    {0x82, "Read MDT Fields Alternate", kCommandsReference, 2, &Tn5250Family::ReadCommand},
    {0x83, "Read Immediate Alternate", kCommandsReference, 0, &Tn5250Family::ReadImmediateCommand},
    {0xF3, "Write Structured Field", kCommandsReference, 2,
     &Tn5250Family::WriteStructuredFieldCommand},
}};

void Tn5250Family::TraceCode(const char* kind, const char* name, const char* reference,
                             std::uint8_t code, std::uint32_t negativeResponse)
{
    // Formatted as eight hex digits, such as 10030101. The array is a local so that the pointer
    // passed below stays valid during the call.
    const QByteArray reason = negativeResponse
                                  ? QStringLiteral("negative response %1")
                                        .arg(negativeResponse, 8, 16, QChar(u'0'))
                                        .toLatin1()
                                  : QByteArray();
    m_session.TraceLine(';', FamilyTraceLine("5250", kind, name, reference, code,
                                             negativeResponse ? reason.constData() : nullptr));
}

// Runs the commands in order and stops at the first refusal; the effects of earlier commands stay.
// Handlers receive the index of the command code and return the index of the next escape byte, or
// a negative value once they have sent their own refusal.
bool Tn5250Family::RunCommands(std::uint8_t opcode, int length, const std::uint8_t* record)
{
    const bool tracing = m_session.IsTracing();
    // The first command follows the 10-byte header. For 04 52 and two control bytes the code is at
    // 11, the check needs a length of at least 14, and the handler returns 14.
    int at = 10;
    while (at < length) {
        // The escape byte, then the command's code.
        const bool escaped = record[at] == kEscape && at + 1 < length;
        // Without an escape the byte itself is taken, which serves the trace line only: command
        // stays null and the record is refused.
        const std::uint8_t code = escaped ? record[at + 1] : record[at];
        const auto row = std::find_if(kCommands.begin(), kCommands.end(),
                                      [code](const Command& c) { return c.code == code; });
        const Command* command = escaped && row != kCommands.end() ? &*row : nullptr;
        std::uint32_t refusal = 0;
        if (!command || !CommandAllowed(opcode, code))
            refusal = kBadCommand;
        else if (at + 2 + command->operands > length)
            refusal = kShortData;
        if (tracing)
            TraceCode("command", command ? command->name : nullptr,
                      command ? command->reference : nullptr, code, refusal);
        if (refusal) {
            SendNegativeResponse(refusal);
            return false;
        }
        at = (this->*command->run)(at + 1, length, record);
        if (at < 0)
            return false;
    }
    return true;
}

int Tn5250Family::SaveScreenCommand(int at, int /*length*/, const std::uint8_t* /*record*/)
{
    SaveScreenAnswer();
    return at + 1;
}

int Tn5250Family::ClearUnitCommand(int at, int /*length*/, const std::uint8_t* /*record*/)
{
    // The size is fixed at 24 x 80, whatever default size the session has.
    ClearUnit(24, 80);
    return at + 1;
}

int Tn5250Family::ClearUnitAlternateCommand(int at, int /*length*/, const std::uint8_t* /*record*/)
{
    ClearUnit(m_session.AlternateRows(), m_session.AlternateColumns());
    // Steps over the code and its one operand, which is not examined.
    return at + 2;
}

int Tn5250Family::ClearFormatTableCommand(int at, int /*length*/, const std::uint8_t* /*record*/)
{
    ClearFormatTable();
    return at + 1;
}

int Tn5250Family::ReadCommand(int at, int /*length*/, const std::uint8_t* record)
{
    // Records the read, and answers at once if an AID is already waiting. Without one, nothing is
    // sent from here and readPending stays set.
    const std::uint8_t command = record[at];
    m_state.readPending = true;
    m_state.readCommand = command;
    m_state.readCc1 = record[at + 1];
    m_state.readCc2 = record[at + 2];
    if (m_state.pendingAid) {
        const std::uint8_t aid = m_state.pendingAid;
        // Cleared before answering, so one key press cannot answer two reads.
        m_state.pendingAid = 0;
        // 0x52 and 0x82 share an answer method and pass it the same argument; only readCommand,
        // set above, tells them apart.
        if (command == 0x42)
            ReadInputFieldsAnswer(aid);
        else
            ReadMdtAnswer(aid);
    }
    return at + 3;
}

int Tn5250Family::ReadScreenCommand(int at, int /*length*/, const std::uint8_t* /*record*/)
{
    // Zeroed so that the control bytes of an earlier read do not carry over into this answer.
    m_state.readCc1 = m_state.readCc2 = 0;
    ReadScreenAnswer();
    return at + 1;
}

int Tn5250Family::ReadImmediateCommand(int at, int /*length*/, const std::uint8_t* record)
{
    // Answers without waiting for a key, hence the AID of 0. A waiting AID and readPending are not
    // touched here.
    const std::uint8_t command = record[at];
    m_state.readCommand = command;
    m_state.readCc1 = m_state.readCc2 = 0;
    if (command == 0x72)
        ReadInputFieldsAnswer(0x00);
    else
        ReadMdtAnswer(0x00);
    return at + 1;
}

int Tn5250Family::WriteStructuredFieldCommand(int at, int length, const std::uint8_t* record)
{
    // The structured field runs from the command byte: its 2-byte length counts itself and what
    // follows.
    const int fieldLength = (record[at + 1] << 8) | record[at + 2];
    // A minimum of 4 covers the length bytes and the two bytes tested next, and the second test
    // keeps the whole field inside the record.
    if (fieldLength < 4 || at + 1 + fieldLength > length) {
        SendNegativeResponse(kShortData);
        return -1;
    }
    if (record[at + 3] != 0xD9 || record[at + 4] != 0x70) {
        SendNegativeResponse(kUnknownStructuredField);
        return -1;
    }
    // Tested after the type, so an unknown field of length 4 is reported as unknown and not as
    // short.
    if (fieldLength < 5) {
        SendNegativeResponse(kShortData);
        return -1;
    }
    // The extra 1 includes the command byte in what QueryReply gets. With a field length of 5 it
    // is given 6 bytes, and the next command starts at at + 6.
    return QueryReply(record + at, fieldLength + 1) ? at + 1 + fieldLength : -1;
}

void Tn5250Family::AfterCommands(std::uint8_t opcode, int previousCursor)
{
    // When RunPcCommand returns true, the screen notice, the log and the unlock notice below are
    // all skipped. The operation is tested first, so it is not called for the others.
    if ((opcode == kOutputOnly || opcode == kPutGet) && RunPcCommand())
        return;
    if (opcode == kOutputOnly || opcode == kPutGet || opcode == kRestoreScreen) {
        m_session.ScreenChanged(previousCursor, false);
        if (m_session.LoggingOn()) {
            // The screen's text, one line per row.
            QString text;
            const int columns = m_session.Columns();
            const int count = CellCount();
            for (int address = 0; address < count; ++address) {
                const std::uint8_t byte = CellByte(address);
                // Codes below 0x40, such as nulls and attributes, become blanks, so each cell
                // still gives one character and the columns stay aligned.
                text.append(byte >= 0x40 ? QChar(m_session.FromHost(byte)) : QChar(u' '));
                if ((address + 1) % columns == 0)
                    text.append(u'\n');
            }
            m_session.LogText(text);
        }
    }
    // Reported only if the commands really left the keyboard unlocked; a Clear Unit with nothing
    // after it to unlock the keyboard leads to no notice.
    if ((opcode == kInvite || opcode == kPutGet || opcode == kRestoreScreen) && !KeyboardLocked())
        m_session.KeyboardUnlocked();
}

// Resizes and empties the screen, drops the fields and locks the keyboard. Only the character of
// each cell is reset here, unlike Install, which replaces whole cells.
void Tn5250Family::ClearUnit(int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    m_session.SetScreenSize(rows, columns,
                            std::max(m_session.AlternateRows() * m_session.AlternateColumns(),
                                     rows * columns));
    // Must follow SetScreenSize: the table's error row is set from the new number of rows.
    m_state.table.Clear(m_session.Rows());
    m_state.openChain = -1;
    m_state.errorLineSave.clear();
    const int count = CellCount();
    auto cells = m_session.ScreenCells();
    for (int address = 0; address < count; ++address)
        cells[address].character = 0;
    if (count > 0)
        cells[0].character = 0x20;
    m_session.MarkScreenChanged();
    m_session.MoveCursor(count > 1 ? 1 : 0);
    m_state.writeAddress = 0;
    m_state.insertCursor = 0;
    m_state.someMdtOn = false;
    LockKeyboard();
}

// Forgets the fields but leaves the screen's characters and size alone. Unlike ClearUnit it also
// returns the keyboard to overwrite mode and ends insert mode.
void Tn5250Family::ClearFormatTable()
{
    m_state.table.Clear(m_session.Rows());
    m_state.openChain = -1;
    m_state.someMdtOn = false;
    LockKeyboard();
    m_state.keyboardMode = Tn5250State::kOverwrite;
    m_state.insertCursor = 0;
    if (m_session.InsertMode())
        m_session.SetInsertMode(false);
}

// ---- Outbound records ----

void Tn5250Family::BeginRecord(std::uint8_t flags)
{
    // Anything left from an unsent record is discarded, so each answer starts with a fresh header.
    m_record.clear();
    // Two bytes for the length, which SendRecord fills in.
    m_record.append(2, '\0');
    // Outbound printer records carry 0x0102 in the reserved bytes.
    const std::uint8_t header[8] {0x12, 0xA0, std::uint8_t(m_state.printer ? 0x01 : 0x00),
                                  std::uint8_t(m_state.printer ? 0x02 : 0x00), 0x04, flags, 0x00,
                                  m_state.lastOpcode};
    // With the length bytes this makes 10, the same layout ProcessRecord reads: flags at byte 7,
    // operation code at byte 9.
    AppendRecordBytes(header, 8);
}

void Tn5250Family::AppendRecordBytes(const std::uint8_t* bytes, int count)
{
    m_record.append(reinterpret_cast<const char*>(bytes), count);
}

void Tn5250Family::SendRecord()
{
    // Fewer than two bytes means no record was begun and there is no room for the length, so a
    // bare header is sent.
    if (m_record.size() < 2)
        BeginRecord(0);
    const int length = int(m_record.size());
    // The length counts its own two bytes: a negative response is 10 header bytes and 4 code
    // bytes, so it starts with 00 0E.
    m_record[0] = char(std::uint8_t(length >> 8));
    m_record[1] = char(std::uint8_t(length));
    // The record is moved out first, so m_record is already empty during the send, and the local
    // keeps the bytes alive until it returns.
    const QByteArray record = std::exchange(m_record, QByteArray());
    m_session.SendHostRecord(reinterpret_cast<const std::uint8_t*>(record.constData()),
                             int(record.size()));
}

void Tn5250Family::SendNegativeResponse(std::uint32_t code)
{
    // Starting a record here throws away any answer that was partly built, so the host receives
    // the refusal alone.
    BeginRecord(0x80);
    m_lastNegativeResponse = code;
    const std::uint8_t bytes[4] {std::uint8_t(code >> 24), std::uint8_t(code >> 16),
                                 std::uint8_t(code >> 8), std::uint8_t(code)};
    AppendRecordBytes(bytes, 4);
    SendRecord();
}

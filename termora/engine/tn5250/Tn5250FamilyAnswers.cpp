// What the 5250 family sends back beyond negative responses: read answers, Save Screen, the query
// reply, Cancel Invite; the message light, the host PC command and the printer records.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "termora/engine/ports/SessionServices.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>
#include <utility>

namespace {

// QueryReply refuses with this code when the structured field is shorter than six bytes or its
// sixth byte is not zero.
constexpr std::uint32_t kUnknownStructuredField = 0x10050111;
constexpr std::uint32_t kNoQueryReply = 0x10050112;
// The printer cannot take the data (SNA sense: intervention required).
constexpr std::uint32_t kPrinterInterventionRequired = 0x08020000;
// Index into the stored query reply. QueryReply overwrites this byte from the terminal options,
// and only when the reply is longer than 50 bytes.
constexpr int kEnhancedModeByte = 50;

// The host PC command marker: cell 0 and cells 2 to 6.
constexpr std::uint8_t kMarker[5] {0xFC, 0xD7, 0xC3, 0xD6, 0x40};
// The command text fills cells 12 to 134, so RunPcCommand wants a screen of at least 135 cells
// before it reads any of them.
constexpr int kCommandStart = 12;
constexpr int kCommandLength = 123;
constexpr std::uint8_t kEnter = 0xF1;

} // namespace

// Turns a 0-based cell address into the 1-based row and column bytes the data stream uses. On 80
// columns, address 85 gives row 2, column 6. The column count must not be zero.
void Tn5250Family::AppendRowColumn(int address)
{
    const int columns = m_session.Columns();
    const std::uint8_t bytes[2] {std::uint8_t(address / columns + 1),
                                 std::uint8_t(address % columns + 1)};
    AppendRecordBytes(bytes, 2);
}

void Tn5250Family::AppendCursor()
{
    AppendRowColumn(m_session.CursorAddress());
}

// Decides whether a read answer goes on past the cursor and the AID. It does not when no
// modified-data tag is on, when the AID is one of those listed, or when the format table switches
// data off for that function key.
bool Tn5250Family::AidCarriesData(std::uint8_t aid) const
{
    if (!m_state.someMdtOn)
        return false;
    switch (aid) {
    case 0x6B: case 0x6C: case 0x6E: case 0xBD: case 0xF3: case 0xF6: case 0xF8:
        return false;
    default:
        break;
    }
    // Function keys 1 to 12 are AIDs 0x31 to 0x3C and keys 13 to 24 are 0xB1 to 0xBC, so 0xB3
    // gives 0xB3 - 0xB0 + 12 = 15. Zero stands for an AID that is not a function key.
    int key = 0;
    if (aid >= 0x31 && aid <= 0x3C)
        key = aid - 0x30;
    else if (aid >= 0xB1 && aid <= 0xBC)
        key = aid - 0xB0 + 12;
    // A set switch bit suppresses the data for its key, with key 1 in the lowest bit, so key 15
    // tests bit 14. The test for zero comes first because a shift by key - 1 would be undefined
    // for it.
    return key == 0 || !(m_state.table.KeySwitches() & (1u << (key - 1)));
}

// Returns 0-based indices into the field table in the order a read sends the fields. Without a
// resequencing start this is plain table order.
std::vector<int> Tn5250Family::ReadOrder() const
{
    const FormatTable5250& table = m_state.table;
    const int fieldCount = table.FieldCount();
    std::vector<int> order;
    // The start byte counts only if the header is long enough to contain it. A shorter header
    // means no resequencing.
    const int start = table.header[FormatTable5250::kHeaderLength] >= FormatTable5250::kResequenceStart
                          ? table.header[FormatTable5250::kResequenceStart]
                          : 0;
    if (start == 0) {
        for (int index = 0; index < fieldCount; ++index)
            order.push_back(index);
        return order;
    }
    // The resequencing chain: field numbers are 1-based; the chain ends at 255, at a number past
    // the defined fields, or after as many fields as the table holds.
    int number = start;
    // The size test also stops a chain that loops back on itself. With three fields, start 3,
    // field 3 pointing to 1 and no link in field 1, the order becomes indices 2, 0, 1.
    while (number >= 1 && number < 255 && number <= fieldCount && int(order.size()) < fieldCount) {
        order.push_back(number - 1);
        const std::uint16_t next = table.fields[std::size_t(number - 1)].resequencing;
        // A zero word means no explicit link, so the chain goes on to the next field number.
        // Otherwise the low byte names the next field, and a low byte of zero ends the chain.
        number = next ? (next & 0xFF) : number + 1;
    }
    return order;
}

std::vector<std::uint8_t> Tn5250Family::FieldData(const FieldEntry5250& field) const
{
    std::vector<std::uint8_t> data;
    for (int address = field.first; address <= field.last; ++address)
        data.push_back(CellByte(address));
    // A signed-numeric field keeps its sign in the last cell: not sent, a minus zones the last
    // digit D.
    if (field.SignedNumeric() && !data.empty()) {
        // Cells F1 F2 60 are sent as F1 D2, because 0xF2 & 0xDF is 0xD2. Any other value in the
        // sign cell is simply dropped, and the digits go out unchanged.
        const std::uint8_t sign = data.back();
        data.pop_back();
        if (sign == 0x60 && !data.empty())
            data.back() &= 0xDF;
    }
    return data;
}

// Works on its own copy of the data. Trimming comes before the replacement, because trailing nulls
// turned into blanks would no longer be recognised. With trimming on and nullByte 0x40, C1 00 C2
// 00 00 goes out as C1 40 C2. Transparent data keeps its inner nulls but is still trimmed when
// asked.
void Tn5250Family::AppendFieldBytes(std::vector<std::uint8_t> data, bool transparent,
                                    bool trimNulls, std::uint8_t nullByte)
{
    if (trimNulls)
        while (!data.empty() && data.back() == 0x00)
            data.pop_back();
    if (!transparent)
        for (std::uint8_t& byte : data)
            if (byte == 0x00)
                byte = nullByte;
    AppendRecordBytes(data.data(), int(data.size()));
}

void Tn5250Family::AppendFieldData(const FieldEntry5250& field, bool trimNulls,
                                   std::uint8_t nullByte)
{
    AppendFieldBytes(FieldData(field), field.transparency != 0, trimNulls, nullByte);
}

// Closes a read. The control bytes stored with the read are applied only after the answer has been
// built and sent, so they cannot alter the fields it reports.
void Tn5250Family::FinishRead()
{
    SendRecord();
    m_state.readPending = false;
    ApplyCc1(m_state.readCc1);
    ApplyCc2(m_state.readCc2);
}

// Sends the fields in read order whether modified or not, with no addresses between them. Trailing
// nulls therefore stay in as blanks: the host can tell the fields apart only by their lengths.
void Tn5250Family::ReadInputFieldsAnswer(std::uint8_t aid)
{
    BeginRecord(0);
    AppendCursor();
    AppendRecordByte(aid);
    if (AidCarriesData(aid))
        for (const int index : ReadOrder())
            AppendFieldData(m_state.table.fields[std::size_t(index)], false, 0x40);
    FinishRead();
}

// Sends only modified fields, each unsegmented field or first segment preceded by 0x11 and its row
// and column. Because the addresses separate the fields, trailing nulls can be trimmed.
void Tn5250Family::ReadMdtAnswer(std::uint8_t aid)
{
    BeginRecord(0);
    AppendCursor();
    AppendRecordByte(aid);
    if (AidCarriesData(aid)) {
        // For read command 0x82 or AID zero, nulls inside a field go out as they are; otherwise
        // they become EBCDIC blanks.
        const std::uint8_t nullByte = m_state.readCommand == 0x82 || aid == 0x00 ? 0x00 : 0x40;
        // The bytes of the field being sent: a continued field's segments are one field, whose
        // trailing nulls are those at the end of its last segment.
        std::vector<std::uint8_t> data;
        bool transparent = false;
        for (const int index : ReadOrder()) {
            const FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
            if (!field.Modified())
                continue;
            // A continued field's later segments follow its first without an address of their own.
            if (!field.continued || field.firstSegment == field.index) {
                // A new address closes the field collected so far, so its bytes must go out first.
                // The exchange leaves the buffer empty for the new field, and on the first field
                // there is nothing to write. The old transparent flag is still needed here, which
                // is why it is updated only after this.
                AppendFieldBytes(std::exchange(data, {}), transparent, true, nullByte);
                AppendRecordByte(0x11);
                AppendRowColumn(field.first);
                transparent = field.transparency != 0;
            }
            const std::vector<std::uint8_t> segment = FieldData(field);
            data.insert(data.end(), segment.begin(), segment.end());
        }
        // The last field has no following address to push it out. With no modified field the
        // buffer is empty and this adds nothing.
        AppendFieldBytes(std::move(data), transparent, true, nullByte);
    }
    FinishRead();
}

// Answers at once with the characters alone, without cursor or AID. It does not go through
// FinishRead, so a pending read and its stored control bytes stay as they were.
void Tn5250Family::ReadScreenAnswer()
{
    // The screen as shown: an error message rather than the row under it.
    BeginRecord(0);
    const int count = CellCount();
    auto cells = m_session.ScreenCells();
    for (int address = 0; address < count; ++address)
        AppendRecordByte(cells[address].character);
    SendRecord();
}

// Builds a data stream of commands and orders that recreates the screen when the host plays it
// back: clear, write with control bytes, header, cells, field definitions, then cursor. The order
// matters, since the clear would wipe anything before it and the field definitions need their
// attribute cells in place.
void Tn5250Family::SaveScreenAnswer()
{
    const int rows = m_session.Rows();
    const int columns = m_session.Columns();
    // While an error message is up, the lock state, insert cursor and cursor are taken from the
    // values saved before the error, and the message itself is appended at the end.
    const bool error = m_state.keyboardState == Tn5250State::kError && !m_state.errorLineSave.empty();
    BeginRecord(0);
    auto bytes = [this](std::initializer_list<std::uint8_t> list) {
        for (const std::uint8_t byte : list)
            AppendRecordByte(byte);
    };
    // A 27 by 132 screen needs the clear command that selects the alternate size.
    if (rows == 27 && columns == 132)
        bytes({0x04, 0x20, 0x00});
    else
        bytes({0x04, 0x40});
    bool unlocked = !KeyboardLocked();
    // The current lock belongs to the error, so the state to restore is the one from before it.
    if (error)
        unlocked = m_state.savedLockReason == KeyboardLockReason::NotLocked
                   && m_state.savedKeyboardState != Tn5250State::kPowerOn
                   && m_state.savedKeyboardState != Tn5250State::kLocked;
    // The second control byte combines unlock, 0x08, with cursor blink, 0x10; both together give
    // 0x18.
    bytes({0x04, 0x11, 0x20,
           std::uint8_t((unlocked ? 0x08 : 0x00) | (m_state.cursorBlink ? 0x10 : 0x00))});
    const FormatTable5250& table = m_state.table;
    const int headerLength = std::min<int>(table.header[0], 7);
    if (headerLength) {
        // Start of Header order. The count passed next is one more than the header length because
        // the length byte itself goes out too.
        AppendRecordByte(0x01);
        AppendRecordBytes(table.header.data(), headerLength + 1);
    }
    // The cells, runs of four or more equal cells as one Repeat to Address.
    const int count = CellCount();
    int previous = -1;
    int run = 0;
    for (int address = 0; address < count; ++address) {
        const std::uint8_t byte = CellByte(address);
        // A 0xFF cell takes the other branch even when it repeats, so it is written out literally
        // each time.
        if (byte == previous && byte != 0xFF) {
            ++run;
            if (run < 4) {
                AppendRecordByte(byte);
            } else if (run == 4) {
                // The three single copies already written give way to one order holding the last
                // address of the run. Blanks at addresses 0 to 3 on 80 columns become 02 01 04 40.
                // The first cell needs no address, as writing has already reached it.
                m_record.chop(3);
                AppendRecordByte(0x02);
                AppendRowColumn(address);
                AppendRecordByte(byte);
            } else {
                // Moves the Repeat to Address's row and column on.
                const std::uint8_t row = std::uint8_t(address / columns + 1);
                const std::uint8_t column = std::uint8_t(address % columns + 1);
                // The record still ends in row, column and character, so the row is three bytes
                // from the end. A fifth blank changes 02 01 04 40 to 02 01 05 40 and adds no
                // bytes.
                const qsizetype at = m_record.size() - 3;
                m_record[at] = char(row);
                m_record[at + 1] = char(column);
            }
        } else {
            AppendRecordByte(byte);
            previous = byte;
            run = 1;
        }
    }
    // Fields are defined after the cells, each by moving to the attribute cell before it and then
    // giving format word, control words, attribute and length.
    for (const FieldEntry5250& field : table.fields) {
        AppendRecordByte(0x11);
        // A field at address 0 has no cell before it, so its position is written as row 1, column
        // 0, and 0x20 stands in for the attribute further down.
        if (field.first == 0)
            bytes({0x01, 0x00});
        else
            AppendRowColumn(field.first - 1);
        AppendRecordByte(0x1D);
        if (field.ffw[0] || field.ffw[1])
            AppendRecordBytes(field.ffw, 2);
        for (const std::uint16_t fcw :
             {field.magneticStripe, field.resequencing, field.lightPen, field.selfCheck,
              field.transparency, field.cursorProgression, field.highlightedEntry,
              field.forwardEdge, field.continued}) {
            // Words left at zero are omitted; the others go high byte first.
            if (fcw)
                bytes({std::uint8_t(fcw >> 8), std::uint8_t(fcw)});
        }
        AppendRecordByte(field.first == 0 ? 0x20 : CellByte(field.first - 1));
        bytes({std::uint8_t(field.length >> 8), std::uint8_t(field.length)});
    }
    AppendRecordByte(0x13);
    // Zero means either no insert cursor or the first cell, and both are written as row 1, column
    // 1.
    const int insertCursor = error ? m_state.savedInsertCursor : m_state.insertCursor;
    if (insertCursor)
        AppendRowColumn(insertCursor);
    else
        bytes({0x01, 0x01});
    AppendRecordByte(0x14);
    AppendRowColumn(error ? m_state.savedCursor : m_session.CursorAddress());
    // The message follows as a separate error command, so playback lays it over the restored
    // screen instead of making it part of the cells.
    if (error) {
        bytes({0x04, 0x21});
        const int rowStart = table.ErrorRow(rows) * columns;
        auto cells = m_session.ScreenCells();
        for (int column = 0; column < columns && rowStart + column < count; ++column)
            AppendRecordByte(cells[rowStart + column].character);
        // The cursor's place during the error is added only when it differs from the one saved
        // before it.
        if (m_session.CursorAddress() != m_state.savedCursor) {
            AppendRecordByte(0x13);
            AppendCursor();
        }
    }
    SendRecord();
}

// Answers a query with the session's stored reply. Returns false when a negative response went out
// instead. The length is tested first because the sixth byte is read right after.
bool Tn5250Family::QueryReply(const std::uint8_t* field, int count)
{
    if (count < 6 || field[5] != 0) {
        SendNegativeResponse(kUnknownStructuredField);
        return false;
    }
    const std::span<const std::uint8_t> reply = m_session.QueryResponse5250();
    // The reply opens with its own two-byte length, so anything shorter cannot be sent.
    if (reply.size() < 2) {
        SendNegativeResponse(kNoQueryReply);
        return false;
    }
    std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
    // The high byte comes first: 00 3A means 58 bytes. The real size caps it, so a length that
    // claims too much does not read past the buffer.
    const std::size_t used = std::min<std::size_t>(bytes.size(), std::size_t(bytes[0] << 8 | bytes[1]));
    if (bytes.size() > std::size_t(kEnhancedModeByte))
        bytes[kEnhancedModeByte] =
            (m_session.TerminalOptions() & termopt::EnhancedMode1) ? 0x02 : 0x00;
    BeginRecord(0);
    AppendCursor();
    AppendRecordByte(0x88);
    AppendRecordBytes(bytes.data(), int(used));
    SendRecord();
    return true;
}

void Tn5250Family::CancelInvite(int length, const std::uint8_t* record)
{
    // With the read withdrawn, the next key is held by SendAid instead of being answered.
    m_state.readPending = false;
    // The record goes back as it came.
    m_session.SendHostRecord(record, length);
}

// The alert sounds only when the light is turned on, but again on each such call, even if it was
// already lit.
void Tn5250Family::MessageLight(bool on)
{
    m_state.messageWaiting = on;
    m_session.ScreenChanged(m_session.CursorAddress(), false);
    if (on)
        m_session.Alert(0);
}

// Locks the keyboard and answers the outstanding read with this key. The lock must come first,
// because FinishRead applies the read's control bytes, and an unlock among them would otherwise be
// overwritten.
void Tn5250Family::SendAid(std::uint8_t aid)
{
    m_state.keyboardState = Tn5250State::kLocked;
    m_state.lockReason = KeyboardLockReason::WaitingForHost;
    m_state.sentAid = aid;
    m_state.lastAidTime = m_session.CurrentTime();
    m_session.StartResponseClock();
    // With no read outstanding, the key is only remembered in pendingAid and nothing is sent.
    if (!m_state.readPending) {
        m_state.pendingAid = aid;
        return;
    }
    m_state.pendingAid = 0;
    if (m_state.readCommand == 0x42)
        ReadInputFieldsAnswer(aid);
    else
        ReadMdtAnswer(aid);
}

// Checks whether the screen holds a PC command and acts on it. False means that the marker or
// request byte did not match, the command was empty, or the session did not run it; Enter is then
// not pressed.
bool Tn5250Family::RunPcCommand()
{
    const int count = CellCount();
    if (count < kCommandStart + kCommandLength || CellByte(0) != 0x27)
        return false;
    for (int k = 0; k < 5; ++k)
        if (CellByte(2 + k) != kMarker[k])
            return false;
    const std::uint8_t request = CellByte(1);
    // Enter runs as if the user pressed it: the key state and the field checks decide.
    if (request == 0x00) {
        KeyFunction(KeyEnter);
        return true;
    }
    if (request != 0x80)
        return false;
    QString command;
    for (int address = kCommandStart; address < kCommandStart + kCommandLength; ++address) {
        const std::uint8_t byte = CellByte(address);
        // Nulls and attribute bytes lie below 0x40 and become spaces, so that the trim below
        // removes the unused rest of the area.
        command.append(byte >= 0x40 ? QChar(m_session.FromHost(byte)) : QChar(u' '));
    }
    command = command.trimmed();
    // A clear lowest bit asks to wait for the command: 0xF0 waits, 0xF1 does not.
    const bool wait = !(CellByte(11) & 0x01);
    if (command.isEmpty() || !m_session.RunHostPcCommand(command, wait))
        return false;
    // Clearing the request byte keeps the command from running twice: if the same screen is
    // examined again, it takes the branch that only presses Enter.
    PutCell(1, 0x00);
    KeyFunction(KeyEnter);
    return true;
}

// ---- Printer records ----

QString Tn5250Family::StartupResponseText(int code)
{
    struct Entry {
        int code;
        const char* text;
    };
    static constexpr Entry kTexts[] {
        {901, "Virtual device has less function than source device"},
        {902, "Session successfully started"},
        {904, "Source system at incompatible release"},
        {906, "Automatic sign-on requested but not allowed"},
        {2702, "Device description not found"},
        {2703, "Controller description not found"},
        {2777, "Damaged device description"},
        {8901, "Device not varied on"},
        {8902, "Device not available"},
        {8903, "Device not valid for session"},
        {8906, "Session initiation failed"},
        {8907, "Session failure"},
        {8910, "Controller not valid for session"},
        {8916, "No matching device found"},
        {8917, "Not authorized to object"},
        {8918, "Job cancelled"},
        {8920, "Object partially damaged"},
        {8921, "Communications error"},
        {8922, "Negative response received"},
        {8923, "Start-up record built incorrectly"},
        {8925, "Creation of device failed"},
        {8928, "Change of device failed"},
        {8929, "Vary on or vary off failed"},
        {8930, "Message queue does not exist"},
        {8934, "Start-up for S/36 WSF received"},
        {8935, "Session rejected"},
        {8936, "Security failure on session attempt"},
        {8937, "Automatic sign-on rejected"},
        {8940, "Automatic configuration failed or not allowed"},
    };
    for (const Entry& entry : kTexts)
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    return QStringLiteral("Unknown response code");
}

// Logs the printer session's startup result from EBCDIC text at fixed offsets. A record that ends
// early gives shorter or empty parts, because the loop stops at its length.
void Tn5250Family::StartupResponse(int length, const std::uint8_t* record)
{
    auto text = [&](int offset, int size) {
        QString result;
        for (int i = offset; i < offset + size && i < length; ++i)
            result.append(QChar(m_session.FromHost(record[i])));
        return result.trimmed();
    };
    QString code = text(16, 4);
    if (code.startsWith(u'I'))
        code.remove(0, 1);
    const QString system = text(20, 8);
    const QString device = text(28, 10);
    bool ok = false;
    const int number = code.toInt(&ok);
    m_session.PrintJobs().AddLogLine(QStringLiteral("%1 %2, Printer=%3, Host=%4")
                                 .arg(code, StartupResponseText(ok ? number : -1), device, system));
}

void Tn5250Family::PrintData(int length, const std::uint8_t* record)
{
    // Byte 6 holds the length of the variable header, counted from offset 6, so a value of 4 puts
    // the data at offset 10. The record must have at least seven bytes. A header that reaches the
    // end leaves no data, which ends the job.
    const int start = std::min(6 + int(record[6]), length);
    QByteArray data(reinterpret_cast<const char*>(record + start), length - start);
    PrintJobSink& jobs = m_session.PrintJobs();
    // Empty data or a single 0x00 ends the job.
    if (data.isEmpty() || (data.size() == 1 && data[0] == '\0')) {
        jobs.FinishPrintJob(true);
    } else if (!jobs.ReceivePrintData(data, PrintDataKind::Scs)) {
        // The data could not be stored: the host hears that the printer needs attention rather
        // than that the job is printing.
        SendNegativeResponse(kPrinterInterventionRequired);
        return;
    }
    // An empty record acknowledges both stored data and the end of a job. The failure branch
    // returns earlier, so the host gets either this or the negative response.
    BeginRecord(0);
    SendRecord();
}

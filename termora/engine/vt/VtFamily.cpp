/*
 * Turns the host's byte stream into screen contents: it splits off Telnet bytes, runs a state
 * machine over the rest and writes characters into the ring of cells in m_screen. HostData hands
 * each piece of data to Parse, which gives each byte to the routine for the current parseState;
 * complete sequences reach a table handler through RunHandler, and text ends in WritePrintableRun
 * or PutCharacter. All state of a half-read sequence or character is kept in members, so a chunk
 * may end anywhere. Install has to come first, because an empty screen makes the parsing and
 * writing routines return at once.
 */
#include "termora/engine/vt/VtFamily.h"

#include "common/CodePageConverter.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/vt/VtCellCode.h"
#include "termora/engine/vt/VtCommandTables.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilyCodes.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kCsi = 0x9B;
constexpr std::uint8_t kStringTerminator = 0x9C;
// The Windows code page number for UTF-8; other code pages are handled as single-byte or lead-byte
// encodings.
constexpr int kUtf8 = 65001;
// The largest parameter value; a longer run of digits stops growing there.
constexpr int kParameterLimit = 32767;

// One resize at a time in the whole process (a resize lays out views, which may ask again).
bool g_resizing = false;

// A row index means nothing without the table it was found in. Lookups and RunHandler therefore
// pass m_matchedVt52, the mode recorded when the sequence began, and not the live mode, which a
// handler can change while it runs.
std::span<const VtCommandRow> Table(bool vt52)
{
    if (vt52)
        return Vt52CommandTable;
    return VtCommandTable;
}

} // namespace

// ---- Installation ----

void VtFamily::Install(TerminalFamily family)
{
    m_family = family;
    m_state = VtState();
    m_matchedVt52 = false;
    // An empty screen makes SetScreenSize below treat the scroll region as the whole screen,
    // whatever margins the fresh state holds.
    m_screen = VtScreen();
    // The session's own cell buffer stays allocated at the screen size: its line-mode writer,
    // undo and text routines index it, though the family's cells live in its ring.
    m_session.ClearScreen(BlankCell());
    // The size comes from the session, so this sizes the ring to match it. The bottom margin and
    // the full reset come afterwards because both need the final row count.
    SetScreenSize(m_session.Rows(), m_session.Columns());
    m_state.bottomMargin = std::int16_t(m_screen.Rows() - 1);
    FullReset();
}

// Print data still being collected is discarded here, not printed. Each buffer is dropped together
// with its flag, since a buffer whose flag is off means a finished job to FlushPrintBuffers.
void VtFamily::Remove()
{
    m_screen = VtScreen();
    m_state.tabStops.clear();
    m_state.printerBuffer.reset();
    m_state.printerControllerOn = false;
    m_state.autoPrintBuffer.reset();
    m_state.autoPrintOn = false;
    m_state.userKeys = {};
    m_state.controlString.clear();
    m_stringTooLong = false;
    m_state.parseState = VtState::Ground;
    m_session.HistoryChanged(0, 0);
}

// ---- Host data ----

int VtFamily::HostData(int length, const std::uint8_t* bytes)
{
    // The return value tells the caller how many bytes were used up. For 41 42 FF FD 01 it is 2:
    // both letters are written and the caller goes on at the IAC.
    if (length <= 0 || !bytes)
        return 0;

    // The bytes before the next IAC are data; whatever follows an IAC is the Telnet parser's to
    // read, whichever byte it is and wherever the chunk was cut, except a doubled IAC at the
    // first byte, which is one data byte 0xFF (the Telnet parser hands it over alone; local text
    // written through here keeps it in line).
    int consumed = length;
    // The two lengths differ only for a doubled IAC: FF FF 41 consumes 2 bytes but parses 1, and
    // the 41 is left for the next call.
    int dataLength = length;
    if (length >= 2 && bytes[0] == telnet::IAC && bytes[1] == telnet::IAC) {
        consumed = 2;
        dataLength = 1;
    } else {
        for (int i = 0; i < length; ++i) {
            if (bytes[i] == telnet::IAC) {
                consumed = dataLength = i;
                break;
            }
        }
        // A lone IAC at the front is a Telnet command, so nothing is consumed and neither caret
        // nor cursor is touched.
        if (consumed == 0)
            return 0;
    }

    m_session.HideCaret();
    // Taken before parsing, so that ScreenChanged below can be told where the cursor was before
    // this data.
    const int previousCursor = m_session.CursorAddress();
    Parse(bytes, dataLength);

    // The session addresses the cursor as one cell index, while m_state may hold a column equal to
    // the row's width (a pending wrap). That is clamped for the session only: row 2, column 80 of
    // 80 becomes 2 * 80 + 79 = 239, and m_state keeps 80 so that the next character still wraps.
    if (!m_screen.Empty()) {
        const int columns = m_screen.Columns();
        const int column = std::clamp<int>(m_state.cursorColumn, 0, columns - 1);
        const int row = std::clamp<int>(m_state.cursorRow, 0, m_screen.Rows() - 1);
        m_session.MoveCursor(row * columns + column);
    }
    m_session.ScreenChanged(previousCursor, false);
    // Printing waits until the whole chunk is parsed; the code that ends a print mode only has to
    // switch its flag off.
    FlushPrintBuffers();
    return consumed;
}

void VtFamily::FlushPrintBuffers()
{
    // A buffer that exists while its flag is off holds a finished job. It is moved out and reset
    // before printing, and the dropped-data mark is cleared so that a later overflow is traced
    // again.
    if (m_state.autoPrintBuffer && !m_state.autoPrintOn) {
        const QByteArray data = std::move(*m_state.autoPrintBuffer);
        m_state.autoPrintBuffer.reset();
        m_printerDataDropped = false;
        PrintCollected(data);
    }
    if (m_state.printerBuffer && !m_state.printerControllerOn) {
        const QByteArray data = std::move(*m_state.printerBuffer);
        m_state.printerBuffer.reset();
        m_state.escapePassed = false;
        m_printerDataDropped = false;
        PrintCollected(data);
    }
}

void VtFamily::PrintCollected(const QByteArray& data)
{
    // The collected data is one print job of its own.
    PrintJobSink& jobs = m_session.PrintJobs();
    jobs.ReceivePrintData(data, PrintDataKind::Text);
    jobs.FinishPrintJob(false);
}

// ---- The byte machine ----

void VtFamily::Parse(const std::uint8_t* bytes, int count)
{
    // Before the family is installed (or after it was removed) there is nothing to write into.
    if (m_screen.Empty())
        return;
    bool written = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        // NUL is skipped in every state, so one that arrives inside a sequence, a string or a
        // multibyte character neither ends nor joins it.
        if (byte == 0)
            continue;
        switch (m_state.parseState) {
        case VtState::Ground:
            // Runs of printable ASCII go straight into the cells; the screen is marked changed
            // once for the run.
            if (byte >= 0x20 && byte < 0x7F) {
                int end = i + 1;
                while (end < count && bytes[end] >= 0x20 && bytes[end] < 0x7F)
                    ++end;
                // WritePrintableRun stops at the end of a row or after one translated character,
                // so it is called until the run is used up. It returns at least 1, which
                // guarantees progress.
                for (int next = i; next < end;)
                    next += WritePrintableRun(bytes + next, end - next);
                m_state.lastGraphic = bytes[end - 1];
                written = true;
                // The loop's own increment then moves to the first byte after the run.
                i = end - 1;
            } else {
                GroundByte(byte);
            }
            break;
        case VtState::PrinterController:
            PrinterByte(byte);
            break;
        case VtState::PrinterEscape:
            PrinterEscapeByte(byte);
            break;
        case VtState::Escape:
            EscapeByte(byte);
            break;
        case VtState::ControlSequence:
            ControlSequenceByte(byte);
            break;
        case VtState::ParameterBytes:
            ParameterByte(byte);
            break;
        case VtState::ControlString:
            ControlStringByte(byte);
            break;
        case VtState::Multibyte:
            MultibyteByte(byte);
            break;
        default:
            m_state.parseState = VtState::Ground;
            break;
        }
    }
    if (written)
        m_session.MarkScreenChanged();
}

void VtFamily::GroundByte(std::uint8_t byte)
{
    // 8-bit C1 controls of the VT220.
    if (m_family == kFamilyVt220 && !m_state.vt52 && byte >= 0x81 && byte <= 0x9F) {
        // The 8-bit CSI stands for ESC [, so the machine is put where it would be after ESC and
        // given the bracket.
        if (byte == kCsi) {
            m_state.parseState = VtState::Escape;
            EscapeByte('[');
            return;
        }
        // A C1 control is its two-character escape sequence in one byte: 0x84 - 0x40 is 0x44, so
        // it runs the row for ESC D. Only rows without parameters are looked up; a byte with no
        // such row goes on as an ordinary character.
        const char text = char(byte - 0x40);
        const int row = FindVtCommand(VtCommandTable, &text, 1, 0);
        if (row >= 0) {
            m_state.sequence.resize(0);
            m_state.sequence.append(text);
            m_state.rawSequence = m_state.sequence;
            m_state.parameters[0] = -1;
            m_state.matchedRow = row;
            m_state.matchedCount = 0;
            m_matchedVt52 = false;
            RunHandler();
            return;
        }
    }
    // This comes after the C1 test, so a VT220 still obeys 8-bit controls with stripping on, and
    // before the ESC test, so that for the other families 0x9B is stripped to 0x1B and starts a
    // sequence.
    if (byte >= 0x80 && (m_session.TerminalOptions() & termopt::StripHighBit))
        byte &= 0x7F;
    if (byte == kEscape) {
        m_state.parseState = VtState::Escape;
        return;
    }
    if (byte >= 0x80) {
        const int codePage = m_session.AnsiCodePage();
        int length = 0;
        if (codePage == kUtf8) {
            // A byte that starts no character of UTF-8 is shown as the replacement character.
            if (byte < 0xC2 || byte > 0xF4) {
                WriteDecoded(0xFFFD);
                return;
            }
            length = byte <= 0xDF ? 2 : byte <= 0xEF ? 3 : 4;
        } else if (CodePageConverter::isLeadByte(unsigned(codePage), byte)) {
            length = 2;
        }
        if (length > 0) {
            // The lead byte is kept and nothing is written yet. MultibyteByte collects the rest,
            // even if it comes in a later chunk.
            m_state.multibyte[0] = byte;
            m_state.multibyteCount = 1;
            m_state.multibyteLength = length;
            m_state.parseState = VtState::Multibyte;
            return;
        }
    }
    WriteCharacter(byte);
    m_state.lastGraphic = byte;
}

void VtFamily::MultibyteByte(std::uint8_t byte)
{
    const bool utf8 = m_session.AnsiCodePage() == kUtf8;
    if (utf8 && (byte & 0xC0) != 0x80) {
        // The character breaks off: the replacement character for it, and the byte starts over.
        m_state.parseState = VtState::Ground;
        // The state is back at Ground before the byte is handled again, because GroundByte may
        // itself start an escape sequence or a new character. E2 82 41 gives one replacement
        // character and then 'A'.
        m_state.multibyteCount = 0;
        WriteDecoded(0xFFFD);
        GroundByte(byte);
        return;
    }
    m_state.multibyte[std::size_t(m_state.multibyteCount++)] = byte;
    if (m_state.multibyteCount < m_state.multibyteLength)
        return;
    m_state.parseState = VtState::Ground;
    const int count = m_state.multibyteCount;
    m_state.multibyteCount = 0;
    char32_t character = 0xFFFD;
    if (utf8) {
        // The smallest value that needs each length, indexed by the byte count; a smaller result
        // was encoded over-long. E0 80 80 decodes to 0, is below 0x800 and becomes U+FFFD.
        static constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
        // The shift leaves the payload bits of the first byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For E2 82 AC the value goes 0x02, 0x82, 0x20AC.
        char32_t value = m_state.multibyte[0] & (0x7F >> count);
        for (int i = 1; i < count; ++i)
            value = value << 6 | (m_state.multibyte[std::size_t(i)] & 0x3F);
        // Over-long forms, surrogates and values beyond Unicode are no characters.
        if (value >= kSmallest[std::size_t(count)] && value <= 0x10FFFF
            && (value < 0xD800 || value > 0xDFFF))
            character = value;
    } else {
        // A double-byte character is converted through the code page. If the pair does not give
        // exactly one code point, the replacement character set above stays.
        const QByteArray bytes(reinterpret_cast<const char*>(m_state.multibyte.data()), count);
        const auto text =
            CodePageConverter::fromBytes(bytes, unsigned(m_session.AnsiCodePage())).toUcs4();
        if (text.size() == 1)
            character = char32_t(text.at(0));
    }
    WriteDecoded(character);
}

void VtFamily::WriteDecoded(char32_t character)
{
    // lastGraphic is 0 after a decoded character, kEscape after a sequence and the byte itself
    // after a single-byte character.
    m_state.lastGraphic = 0;
    // C1 controls in characters take no effect; the rest of the controls do.
    if (character < 0x20 || character == 0x7F) {
        WriteCharacter(unsigned(character));
        return;
    }
    if (character >= 0x80 && character < 0xA0)
        return;
    // A character without width gets no cell of its own and does not move the cursor; it is joined
    // to the character before it.
    if (VtCellCode::Width(character) == 0)
        JoinMark(character);
    else
        PutCharacter(character, true);
    m_session.MarkScreenChanged();
}

void VtFamily::JoinMark(char32_t mark)
{
    const int row = m_state.cursorRow;
    ScreenCell* cells = m_screen.Row(row);
    // The mark belongs to the cell left of the cursor. With a wrap pending at column 80 of 80 this
    // is column 79; at the start of a line there is no such cell and the mark is dropped, as is
    // one that does not fit the 16 bits it is stored in.
    int column = std::min<int>(m_state.cursorColumn, LineColumns(row)) - 1;
    if (!cells || column < 0 || mark > 0xFFFF)
        return;
    // The mark of a double-width character is kept in its first cell.
    if (cells[column].characterSet == VtCellCode::WideSecond && column > 0)
        --column;
    ScreenCell& cell = cells[column];
    const char16_t existing = VtCellCode::MarkOf(cell);
    if (existing == 0) {
        VtCellCode::SetMark(cell, char16_t(mark));
        return;
    }
    // A second mark: the base and its first mark composed into one character, where Unicode has
    // one, take it; else the second mark is dropped.
    const bool codePoint = cell.characterSet != VtCellCode::SingleByte;
    // A single-byte cell holds a byte of the session's code page. Only in a UTF-8 session is that
    // value used as a code point for composing.
    if (!codePoint && m_session.AnsiCodePage() != kUtf8)
        return;
    const char32_t base = codePoint ? VtCellCode::CodePointOf(cell) : cell.character;
    QString text = QString::fromUcs4(&base, 1);
    text.append(QChar(existing));
    const auto composed = text.normalized(QString::NormalizationForm_C).toUcs4();
    // For 'a' with U+0302 followed by U+0301, the first two compose to U+00E2, which becomes the
    // base, and U+0301 becomes its mark. The cell thus still holds one base and one mark.
    if (composed.size() != 1)
        return;
    const VtCellCode::Kind kind =
        cell.characterSet == VtCellCode::WideFirst ? VtCellCode::WideFirst : VtCellCode::CodePoint;
    VtCellCode::Store(cell, char32_t(composed.at(0)), kind);
    VtCellCode::SetMark(cell, char16_t(mark));
}

void VtFamily::EscapeByte(std::uint8_t byte)
{
    // A second ESC starts the sequence over instead of being lost with the first.
    if (byte == kEscape) {
        m_state.parseState = VtState::Escape;
        return;
    }
    m_state.parameterIndex = 0;
    // -1 means that a parameter was not given, which keeps an omitted value apart from an explicit
    // 0.
    m_state.parameters.fill(-1);
    m_state.sequence.resize(0);
    // sequence holds only the text that the table is searched for, rawSequence also the parameters
    // for the trace: ESC [ 1 ; 5 H ends as "[H" and "[1;5H".
    m_state.sequence.append(char(byte));
    m_state.rawSequence.resize(0);
    m_state.rawSequence.append(char(byte));

    // The table is fixed here for the rest of the sequence.
    m_matchedVt52 = m_state.vt52;
    const std::span<const VtCommandRow> table = Table(m_matchedVt52);
    const char text = char(byte);
    const int row = FindVtCommand(table, &text, 1);
    if (row < 0) {
        AbandonSequence();
        return;
    }
    m_state.matchedRow = row;
    m_state.matchedCount = table[std::size_t(row)].count;
    // A row's count decides what follows: 0 runs the handler at once, kParameterList collects
    // digits and further text, 1 or 2 takes that many raw bytes. A prefix row therefore needs a
    // count other than 0, or its longer sequences are dropped at their first byte.
    if (m_state.matchedCount == 0) {
        if (table[std::size_t(row)].handler)
            RunHandler();
        else
            AbandonSequence();
    } else if (m_state.matchedCount == VtCommandRow::kParameterList) {
        m_state.parseState = VtState::ControlSequence;
    } else {
        m_state.parseState = VtState::ParameterBytes;
    }
}

void VtFamily::ControlSequenceByte(std::uint8_t byte)
{
    // An ESC abandons what was collected and starts a new sequence; EscapeByte clears the old
    // parameters when the next byte comes.
    if (byte == kEscape) {
        m_state.parseState = VtState::Escape;
        return;
    }
    m_state.rawSequence.append(char(byte));
    // The index stops at kMaxParameters, one past the last slot, and digits that follow are then
    // ignored, so a long list cannot write outside the array. An empty place stays -1: ESC [ ; 5 H
    // gives -1 and 5.
    if (byte == ';') {
        // Parameters beyond the list are dropped.
        if (m_state.parameterIndex < VtState::kMaxParameters)
            ++m_state.parameterIndex;
        if (m_state.parameterIndex < VtState::kMaxParameters)
            m_state.parameters[std::size_t(m_state.parameterIndex)] = -1;
        return;
    }
    if (byte >= 0x80) {
        AbandonSequence();
        return;
    }
    if (byte >= '0' && byte <= '9') {
        if (m_state.parameterIndex < VtState::kMaxParameters) {
            std::int16_t& parameter = m_state.parameters[std::size_t(m_state.parameterIndex)];
            // The first digit replaces the -1, so "12" goes -1, 1, 12. The sum is made in int and
            // capped before it is stored in 16 bits: 3276 followed by 8 would be 32768 and is kept
            // as 32767.
            const int value = std::max<int>(parameter, 0) * 10 + (byte - '0');
            parameter = std::int16_t(std::min(value, kParameterLimit));
        }
        return;
    }
    if (byte >= 0x20) {
        // Anything else printable extends the text and the table is searched again. A row with a
        // handler ends the sequence here, so its text cannot also begin a longer one; a row
        // without one keeps the collection going.
        m_state.sequence.append(char(byte));
        const std::span<const VtCommandRow> table = Table(m_matchedVt52);
        const int row = FindVtCommand(table, m_state.sequence.constData(),
                                      int(m_state.sequence.size()));
        if (row < 0) {
            AbandonSequence();
            return;
        }
        m_state.matchedRow = row;
        const VtCommandRow& entry = table[std::size_t(row)];
        m_state.matchedCount = entry.count;
        if (entry.handler)
            RunHandler();
        else if (entry.count == 1 || entry.count == 2)
            m_state.parseState = VtState::ParameterBytes;
        else
            m_state.parseState = VtState::ControlSequence;
        return;
    }
    // A control inside the sequence takes effect at once; collection goes on.
    m_state.rawSequence.chop(1);
    WriteCharacter(byte);
}

void VtFamily::ParameterByte(std::uint8_t byte)
{
    m_state.rawSequence.append(char(byte));
    if (byte >= 0x80) {
        AbandonSequence();
        return;
    }
    // Raw parameters start at the space character, which counts as 1: 0x20 gives 1 and 0x25 gives
    // 6.
    if (m_state.parameterIndex < VtState::kMaxParameters)
        m_state.parameters[std::size_t(m_state.parameterIndex)] = std::int16_t(byte - 31);
    ++m_state.parameterIndex;
    if (m_state.parameterIndex >= int(m_state.matchedCount)) {
        const std::span<const VtCommandRow> table = Table(m_matchedVt52);
        if (m_state.matchedRow >= 0 && table[std::size_t(m_state.matchedRow)].handler)
            RunHandler();
        else
            AbandonSequence();
    }
}

void VtFamily::ControlStringByte(std::uint8_t byte)
{
    QByteArray& text = m_state.controlString;
    const int codePage = m_session.AnsiCodePage();
    if (text.isEmpty() && !m_stringTooLong)
        m_stringLeadByte = false;
    // 0x9C inside a multibyte character (U+201C in UTF-8, a second byte after a lead byte of a
    // double-byte code page) is text, not ST.
    const bool inCharacter = codePage == kUtf8 || m_stringLeadByte;
    bool end = byte == 0x07 || byte == 0x0D || (byte == kStringTerminator && !inCharacter);
    // The ESC of a two-byte terminator was stored as text when it came, since only the backslash
    // shows what it was; it is removed again here.
    if (!end && byte == '\\' && !text.isEmpty() && std::uint8_t(text.back()) == kEscape) {
        text.chop(1);
        end = true;
    }
    if (!end) {
        if (text.size() >= VtState::kStringLimit && !m_stringTooLong) {
            m_session.TraceLine(';', QStringLiteral("Control string over %1 bytes dropped.")
                                         .arg(VtState::kStringLimit));
            m_stringTooLong = true;
        }
        // An overlong string keeps only its last byte (an ESC that may start its ST).
        if (m_stringTooLong)
            text.resize(0);
        text.append(char(byte));
        // Lead and second bytes alternate: the byte after a lead byte is never taken as a lead
        // byte itself. In code page 932, 81 9C is thus one character and the string goes on.
        m_stringLeadByte = !m_stringLeadByte && byte >= 0x80 && codePage != kUtf8
            && CodePageConverter::isLeadByte(unsigned(codePage), byte);
        return;
    }
    // An empty or overlong string ends without running the handler. The overlong mark is cleared
    // here, or the next string would be dropped too.
    if (text.isEmpty() || m_state.matchedRow < 0 || m_stringTooLong) {
        m_stringTooLong = false;
        text.clear();
        m_state.parseState = VtState::Ground;
        return;
    }
    RunHandler();
}

// While the printer controller is on, bytes go into the print buffer and not to the screen. Only
// the start of a possible end sequence is held back, in rawSequence, until PrinterEscapeByte knows
// what it is; an 8-bit CSI is held as its "[" form.
void VtFamily::PrinterByte(std::uint8_t byte)
{
    m_state.matchedRow = -1;
    if (byte == kEscape) {
        m_state.rawSequence.resize(0);
        m_state.parseState = VtState::PrinterEscape;
    } else if (byte == kCsi) {
        m_state.rawSequence = QByteArrayLiteral("[");
        m_state.parseState = VtState::PrinterEscape;
    } else if (m_state.printerBuffer) {
        AppendPrinterData(*m_state.printerBuffer, QByteArray(1, char(byte)));
    }
}

void VtFamily::PrinterEscapeByte(std::uint8_t byte)
{
    QByteArray& raw = m_state.rawSequence;
    raw.append(char(byte));
    // Only ESC [ 4 i (with leading zeros) ends the controller; everything else is printer data.
    switch (raw.size()) {
    case 1:
        if (byte == '[')
            return;
        break;
    case 2:
        if (byte == '0') {
            raw.chop(1);
            return;
        }
        if (byte == '4' || byte == '5')
            return;
        break;
    case 3:
        if (byte == 'i') {
            // ESC [ 5 i would switch on a mode that is already on; it is swallowed and collection
            // continues. After ESC [ 4 i the buffer stays until FlushPrintBuffers prints it at the
            // end of the chunk.
            if (raw == "[4i") {
                m_state.printerControllerOn = false;
                m_state.parseState = VtState::Ground;
            } else {
                m_state.parseState = VtState::PrinterController;
            }
            return;
        }
        break;
    default:
        break;
    }
    // It was not the end sequence, so the bytes held back are given to the printer with their ESC
    // in front.
    if (m_state.printerBuffer)
        AppendPrinterData(*m_state.printerBuffer, char(kEscape) + raw);
    m_state.escapePassed = true;
    m_state.parseState = VtState::PrinterController;
}

void VtFamily::AppendPrinterData(QByteArray& buffer, const QByteArray& data)
{
    // The buffer never grows past kStringLimit: with room for 3 bytes, a piece of 5 adds its first
    // 3. When it is full, room is 0 and nothing is added.
    const qsizetype room = std::max<qsizetype>(VtState::kStringLimit - buffer.size(), 0);
    // Traced once, when the first byte is dropped.
    if (data.size() > room && !m_printerDataDropped) {
        m_printerDataDropped = true;
        m_session.TraceLine(';', QStringLiteral("Printer data over %1 bytes dropped.")
                                     .arg(VtState::kStringLimit));
    }
    buffer.append(data.left(room));
}

void VtFamily::RunHandler()
{
    const std::span<const VtCommandRow> table = Table(m_matchedVt52);
    // Remembered to see whether the handler chose a state of its own. If it did not, the sequence
    // is over and the machine returns to Ground; if it did, that state stands, except that a
    // printer controller that is on takes precedence.
    const VtState::ParseState before = m_state.parseState;
    if (m_state.matchedRow >= 0 && std::size_t(m_state.matchedRow) < table.size()) {
        const VtCommandRow& row = table[std::size_t(m_state.matchedRow)];
        if (row.handler) {
            // The trace line names the row after the handler ran: it may drop the sequence.
            const bool tracing = m_session.IsTracing();
            const QByteArray sequence = tracing ? m_state.rawSequence : QByteArray();
            // While this is set, AbandonSequence only records the drop, so a sequence gives one
            // trace line, with its name and the verdict together.
            m_inHandler = true;
            m_handlerDropped = false;
            (this->*row.handler)();
            m_inHandler = false;
            if (tracing)
                TraceSequence(sequence, QStringLiteral("%1 (%2)%3")
                                            .arg(QLatin1String(row.name), QLatin1String(row.reference),
                                                 m_handlerDropped ? QStringLiteral(" dropped")
                                                                  : QString()));
        }
    }
    if (m_state.printerBuffer && m_state.printerControllerOn)
        m_state.parseState = VtState::PrinterController;
    else if (m_state.parseState == before)
        m_state.parseState = VtState::Ground;
    // Set after the handler ran, so the handler can still see what came before its sequence.
    m_state.lastGraphic = kEscape;
}

void VtFamily::TraceSequence(const QByteArray& sequence, const QString& verdict)
{
    // Printable bytes appear as they are and the rest, the space included, as two hex digits: ESC
    // [ 2, a space and q give "ESC[2<20>q".
    QString text = QStringLiteral("ESC");
    for (const char byte : sequence)
        text += std::uint8_t(byte) >= 0x21 && std::uint8_t(byte) < 0x7F
            ? QString(QChar(byte))
            : QStringLiteral("<%1>").arg(std::uint8_t(byte), 2, 16, QChar(u'0'));
    m_session.TraceLine(';', QStringLiteral("VT %1 %2").arg(text, verdict));
}

// Ends the current sequence without effect, whether the byte machine or a running handler gives
// up. The bytes read so far are not shown as text.
void VtFamily::AbandonSequence()
{
    if (m_inHandler)
        m_handlerDropped = true;
    else if (m_session.IsTracing())
        TraceSequence(m_state.rawSequence, QStringLiteral("dropped"));
    m_state.lastGraphic = kEscape;
    m_state.parseState = VtState::Ground;
    m_state.matchedRow = -1;
}

// ---- Writing ----

void VtFamily::WriteCharacter(unsigned character)
{
    if (m_screen.Empty())
        return;
    switch (character) {
    case 0x00: // NUL
    case 0x06: // ACK
        return;
    case 0x05: { // ENQ: the answerback
        const QString answerback = m_session.AnswerbackText();
        if (answerback.isEmpty())
            return;
        SendHostBytes(
            CodePageConverter::toBytes(answerback, unsigned(m_session.AnsiCodePage())));
        return;
    }
    case 0x07: // BEL
        m_session.Alert(0);
        return;
    case 0x08: // BS
        // A pending wrap counts as standing on the last column: from 80 of 80 the column first
        // becomes 79 and then 78.
        if (m_state.cursorColumn >= m_screen.Columns())
            m_state.cursorColumn = std::int16_t(m_screen.Columns() - 1);
        if (m_state.cursorColumn > 0)
            --m_state.cursorColumn;
        return;
    case 0x09: // HT
        NextTabStop();
        return;
    case 0x0A: // LF, VT, FF
    case 0x0B:
    case 0x0C:
        if (m_session.TerminalOptions() & termopt::PrefixLfWithCr)
            m_state.cursorColumn = 0;
        // The line is copied before any scrolling below, which would change what the cursor's row
        // holds. A form feed is passed on to the printer after its line.
        if (m_state.autoPrintOn && m_state.autoPrintBuffer) {
            const int row = std::clamp<int>(m_state.cursorRow, 0, m_screen.Rows() - 1);
            QString line = CopyRowText(row, true, false);
            if (character == 0x0C)
                line += QChar(0x0C);
            AppendPrinterData(*m_state.autoPrintBuffer,
                              CodePageConverter::toBytes(line, unsigned(m_session.AnsiCodePage())));
        }
        // ScrollRegionUp moves the cursor row up with its text, and the increment below brings it
        // back: with the margin at 23 it goes to 22 and then 23. A cursor on the last screen row
        // but outside the region neither scrolls nor moves.
        if (m_state.cursorRow == m_state.bottomMargin)
            ScrollRegionUp();
        if (m_state.cursorRow < m_screen.Rows() - 1)
            ++m_state.cursorRow;
        if (m_state.newLineMode)
            m_state.cursorColumn = 0;
        return;
    case 0x0D: // CR
        m_state.cursorColumn = 0;
        return;
    case 0x0E: // SO
        m_state.gl = 1;
        return;
    case 0x0F: // SI
        m_state.gl = 0;
        return;
    default:
        break;
    }
    // The ANSI family shows the other C0 codes as characters.
    if (character < 0x20 && m_family != kFamilyAnsi)
        return;
    // A value up to 0xFF is still a raw byte and goes through the character sets; a larger one is
    // already a character.
    PutCharacter(character, character > 0xFF);
    m_session.MarkScreenChanged();
}

int VtFamily::LineColumns(int row) const
{
    // The line-size bits are kept in the cells' attributes and read from the first cell, so writes
    // must preserve LineMask. A marked line of an 80-column screen has 40 columns.
    const ScreenCell* cells = m_screen.Row(row);
    const int columns = m_screen.Columns();
    if (cells && (cells[0].attribute & VtState::LineMask) != 0)
        return std::max(columns / 2, 1);
    return columns;
}

void VtFamily::ClearWidePartner(ScreenCell* row, int column, int columns)
{
    // The other half of a double-width character that is overwritten becomes a blank.
    const auto blank = [](ScreenCell& cell) {
        VtCellCode::Store(cell, ' ', VtCellCode::SingleByte);
    };
    // Only the partner is blanked; the cell at column itself is left for the caller to overwrite.
    // The neighbour is checked too, so a half without its partner changes nothing beside it.
    const ScreenCell& cell = row[column];
    if (cell.characterSet == VtCellCode::WideSecond && column > 0
        && row[column - 1].characterSet == VtCellCode::WideFirst)
        blank(row[column - 1]);
    else if (cell.characterSet == VtCellCode::WideFirst && column + 1 < columns
             && row[column + 1].characterSet == VtCellCode::WideSecond)
        blank(row[column + 1]);
}

int VtFamily::WritePrintableRun(const std::uint8_t* bytes, int count)
{
    const int column = m_state.cursorColumn;
    const int columns = LineColumns(m_state.cursorRow);
    // The test below must stay in step with TranslateCharacter: a designator, shift or font mode
    // that changes a byte there has to be excluded here, or runs of text would be stored
    // untranslated.
    const char designator = m_state.designators[std::size_t(m_state.gl & 3)];
    // Only stored as they are: the one-by-one path wraps, inserts and translates.
    const bool plainSet = m_family == kFamilyNvt
        || (m_state.singleShift == 0 && (m_family != kFamilyAnsi || m_state.ansiFontMode == 0)
            && designator != '0' && designator != '1' && designator != '2' && designator != 'A');
    if (!plainSet || m_state.insertMode || column < 0 || column >= columns
        || m_state.cursorRow < 0 || m_state.cursorRow >= m_screen.Rows()) {
        // Hands over one byte and reports it as written. After a wrap or a single shift the next
        // call can take the fast path again.
        PutCharacter(bytes[0], false);
        return 1;
    }
    // The run stops at the end of the row. Ten bytes at column 75 of 80 store 5; the next call
    // finds column 80, lets PutCharacter wrap one byte and stores the other 4 as a run.
    const int length = std::min(count, columns - column);
    ScreenCell* row = m_screen.Row(m_state.cursorRow);
    // Only the two ends of the run can cut a double-width character in half; those inside are
    // overwritten whole.
    ClearWidePartner(row, column, columns);
    ClearWidePartner(row, column + length - 1, columns);
    ScreenCell* cell = row + column;
    const std::uint8_t rendition = m_state.rendition;
    const std::uint8_t foreground = m_state.foreground;
    const std::uint8_t background = m_state.background;
    for (int i = 0; i < length; ++i, ++cell) {
        VtCellCode::Store(*cell, bytes[i], VtCellCode::SingleByte);
        cell->attribute = std::uint8_t((cell->attribute & VtState::LineMask) | rendition);
        cell->foreground = foreground;
        cell->background = background;
    }
    if (column + length >= m_screen.Columns())
        VtCellCode::SetRowWraps(row, m_screen.Columns(), false);
    m_state.cursorColumn = std::int16_t(column + length);
    return length;
}

void VtFamily::PutCharacter(char32_t character, bool decoded)
{
    const int screenColumns = m_screen.Columns();
    const int width = decoded ? std::max(VtCellCode::Width(character), 1) : 1;
    int columns = LineColumns(m_state.cursorRow);
    // A double-width character needs two cells of one row.
    if (width > columns)
        return;
    // A column equal to the row's width is allowed and means that the wrap is still pending. At
    // column 79 of 80 a single-width character fits, while a double-width one needs column 81 and
    // wraps first.
    int column = m_state.cursorColumn;
    // Pending wrap (a double-width character also wraps when its second cell would not fit).
    if (column + width > columns) {
        if (m_state.autowrap) {
            // The mark goes on the row being left, so it has to be set before the cursor moves or
            // the region scrolls.
            VtCellCode::SetRowWraps(
                m_screen.Row(std::clamp<int>(m_state.cursorRow, 0, m_screen.Rows() - 1)),
                screenColumns, true);
            if (m_state.cursorRow == m_state.bottomMargin)
                ScrollRegionUp();
            if (m_state.cursorRow < m_screen.Rows() - 1)
                ++m_state.cursorRow;
            column = 0;
            // The new row may be a double-width line with half the columns, so the fit is tested
            // again.
            columns = LineColumns(std::clamp<int>(m_state.cursorRow, 0, m_screen.Rows() - 1));
            if (width > columns)
                return;
        } else {
            // Without autowrap the character overwrites the end of the row: column 79 of 80, or 78
            // for a double-width one.
            column = columns - width;
        }
    }
    column = std::max(column, 0);
    const int rowIndex = std::clamp<int>(m_state.cursorRow, 0, m_screen.Rows() - 1);
    m_state.cursorRow = std::int16_t(rowIndex);
    ScreenCell* row = m_screen.Row(rowIndex);

    if (m_state.insertMode && column + width < columns) {
        // The cell at columns - width is the first to be pushed out. If it is the second half of a
        // double-width character, its first half would be left alone at the row's end, so that
        // half is blanked before the shift.
        ClearWidePartner(row, columns - width, screenColumns);
        // Source and destination overlap with the destination to the right, so the cells are
        // copied from the end backwards.
        std::copy_backward(row + column, row + columns - width, row + columns);
    }
    ClearWidePartner(row, column, screenColumns);
    ClearWidePartner(row, column + width - 1, screenColumns);

    const auto store = [this](ScreenCell& cell, char32_t code, VtCellCode::Kind kind) {
        VtCellCode::Store(cell, code, kind);
        cell.attribute = std::uint8_t((cell.attribute & VtState::LineMask) | m_state.rendition);
        cell.foreground = m_state.foreground;
        cell.background = m_state.background;
    };
    // Only raw bytes pass through the designated character sets; a decoded character is stored as
    // its code point.
    if (!decoded) {
        bool codePoint = false;
        const char32_t translated = TranslateCharacter(std::uint8_t(character), codePoint);
        store(row[column], translated,
              codePoint ? VtCellCode::CodePoint : VtCellCode::SingleByte);
    } else if (width == 1) {
        store(row[column], character, VtCellCode::CodePoint);
    } else {
        store(row[column], character, VtCellCode::WideFirst);
        store(row[column + 1], character, VtCellCode::WideSecond);
        // Both halves carry the character, and this extra step makes the cursor advance by two.
        ++column;
    }
    // Written again at its end, the row wraps only if the next character carries on.
    if (column + 1 >= screenColumns)
        VtCellCode::SetRowWraps(row, screenColumns, false);
    m_state.cursorColumn = std::int16_t(column + 1);
}

char32_t VtFamily::TranslateCharacter(std::uint8_t byte, bool& codePoint)
{
    codePoint = false;
    if (m_family == kFamilyNvt)
        return byte;
    // A high byte is looked up 0x80 lower, while a low byte in a font mode indexes the table
    // directly and so reads the same entry as that byte plus 0x80. Both indexes stay within the
    // 128 entries. Mode 1 and the other modes differ only where the font has its own line drawing.
    if (m_family == kFamilyAnsi && (byte >= 0x80 || m_state.ansiFontMode != 0)) {
        // Fonts that hold the PC's box-drawing characters show them as they are.
        const bool translate = !m_session.FontHasLineDrawing();
        if (byte >= 0x80)
            return translate ? OemGraphicsTable[byte - 0x80] : byte;
        if (m_state.ansiFontMode == 1)
            return translate ? OemGraphicsTable[byte] : byte;
        return translate ? OemGraphicsTable[byte] : std::uint8_t(byte + 0x80);
    }

    int set;
    // A single shift applies to one character and is used up by it; afterwards gl or gr counts
    // again.
    if (m_state.singleShift != 0) {
        set = m_state.singleShift;
        m_state.singleShift = 0;
    } else {
        set = byte < 0x80 ? m_state.gl : m_state.gr;
    }
    const char designator = m_state.designators[std::size_t(set & 3)];
    if (designator == '1')
        return byte < 0x80 ? std::uint8_t(byte + 0x80) : byte;
    if (designator == 'A' && (byte & 0x7F) == '#') {
        // The United Kingdom set has the pound sign in place of the number sign.
        codePoint = true;
        return 0x00A3;
    }
    if (designator == '0' || designator == '2') {
        // The 32 glyphs start at 0x5F, or at 0xDF for high bytes: 0x71 and 0xF1 both give glyph
        // 18. At conformance level 1 a high byte is compared with 0x5F-0x7E, never falls in that
        // range and is returned unchanged.
        const int start = byte < 0x80 ? 0x5F : m_state.conformanceLevel == 1 ? 0x5F : 0xDF;
        if (byte >= start && byte <= start + 31) {
            if (m_session.FontHasLineDrawing())
                return LineDrawingFontTable[std::size_t(byte - start)];
            return std::uint8_t(byte - start);
        }
    }
    return byte;
}

// ---- Cursor and scrolling ----

void VtFamily::ClampCursor()
{
    if (m_screen.Empty())
        return;
    const int rows = m_screen.Rows();
    const int columns = m_screen.Columns();
    m_state.cursorRow = std::int16_t(std::clamp<int>(m_state.cursorRow, 0, rows - 1));
    if (m_state.cursorColumn < 0)
        m_state.cursorColumn = 0;
    // A double-width or double-height line has half the columns.
    const int lineColumns = LineColumns(m_state.cursorRow);
    // On a half-width line the cursor goes to the last column, without wrapping.
    if (lineColumns < columns && m_state.cursorColumn >= lineColumns)
        m_state.cursorColumn = std::int16_t(lineColumns - 1);
    if (m_state.cursorColumn >= columns) {
        // The ANSI family carries the excess to the next row: column 85 of 80 becomes column 5 one
        // row down, scrolling first at the bottom margin. Otherwise the cursor stops at the last
        // column.
        if (m_family == kFamilyAnsi && m_state.autowrap) {
            VtCellCode::SetRowWraps(m_screen.Row(m_state.cursorRow), columns, true);
            if (m_state.cursorRow == m_state.bottomMargin)
                ScrollRegionUp();
            if (m_state.cursorRow < rows - 1)
                ++m_state.cursorRow;
            m_state.cursorRow = std::int16_t(std::clamp<int>(m_state.cursorRow, 0, rows - 1));
            m_state.cursorColumn =
                std::int16_t(std::min(m_state.cursorColumn - columns, columns - 1));
        } else {
            m_state.cursorColumn = std::int16_t(columns - 1);
        }
    }
}

ScreenCell VtFamily::BlankCell() const
{
    ScreenCell cell;
    cell.character = ' ';
    cell.foreground = m_state.foreground;
    cell.background = m_state.background;
    return cell;
}

// Moves the region up one line and the cursor row with it, so that the cursor stays with its text.
// A caller that wants the cursor to remain on the bottom line has to add the row back, as the line
// feed and the wrap do.
void VtFamily::ScrollRegionUp()
{
    if (m_screen.Empty())
        return;
    const int rows = m_screen.Rows();
    const int top = std::clamp<int>(m_state.topMargin, 0, rows - 1);
    const int bottom = std::clamp<int>(m_state.bottomMargin, top, rows - 1);
    // The top line leaves the screen: into the log while the live screen is shown.
    if (top == 0 && m_session.LoggingOn() && m_session.IsShown()
        && m_session.ScrollBackLines() == 0) {
        // The row is copied before ScrollUp, while it is still row 0. A region that starts lower
        // down logs nothing, because its lines do not leave through the top of the screen.
        m_session.LogText(CopyRowText(0, true, false));
    }
    if (m_screen.ScrollUp(top, bottom, BlankCell(), m_screen.ScrollBackLimit() > 0))
        m_session.HistoryChanged(m_screen.RowsInUse(), 1);
    --m_state.cursorRow;
    m_session.MarkScreenChanged();
}

void VtFamily::ScrollRegionDown()
{
    if (m_screen.Empty())
        return;
    const int rows = m_screen.Rows();
    const int top = std::clamp<int>(m_state.topMargin, 0, rows - 1);
    const int bottom = std::clamp<int>(m_state.bottomMargin, top, rows - 1);
    m_screen.ScrollDown(top, bottom, BlankCell());
    // The counterpart of the decrement in ScrollRegionUp: the cursor row follows its text down and
    // is not clamped here.
    ++m_state.cursorRow;
    m_session.MarkScreenChanged();
}

// ---- Size ----

bool VtFamily::SetScreenSize(int rows, int columns)
{
    // A request made while another resize is running is refused with false, even if it comes from
    // another session, since the flag is shared by the whole process.
    if (g_resizing)
        return false;
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    g_resizing = true;
    // Cells that a resize adds get the default colours, not the current ones that BlankCell uses.
    ScreenCell blank;
    blank.character = ' ';
    blank.foreground = m_state.defaultForeground;
    blank.background = m_state.defaultBackground;
    // A region that was the whole screen stays the whole screen (else a taller screen would
    // scroll only its old rows).
    const bool wholeScreen = m_screen.Empty()
        || (m_state.topMargin == 0 && m_state.bottomMargin >= m_screen.Rows() - 1);
    // wholeScreen had to be worked out before this, from the old row count. Growing from 24 to 40
    // rows moves a region 0-23 to 0-39, but leaves a region 5-20 as it is.
    const bool changed = m_screen.Resize(rows, columns, m_session.ScrollBackCapacity(), blank);
    if (changed) {
        // The session is told only if its size differs. Should it ask for a resize in return,
        // g_resizing stops that request.
        if (m_session.Rows() != rows || m_session.Columns() != columns)
            m_session.SetScreenSize(rows, columns, 0);
        // The region stays inside the screen.
        m_state.topMargin = std::int16_t(std::clamp<int>(m_state.topMargin, 0, rows - 1));
        m_state.bottomMargin = std::int16_t(
            wholeScreen ? rows - 1
                        : std::clamp<int>(m_state.bottomMargin, m_state.topMargin, rows - 1));
        m_session.ReturnToLiveScreen();
        // Follows the margins because clamping can scroll the region, which needs a bottom margin
        // valid for the new size.
        ClampCursor();
        m_session.HistoryChanged(m_screen.RowsInUse(), 0);
        m_session.MarkScreenChanged();
    }
    g_resizing = false;
    return changed;
}

// Write To Display with its orders and control characters, Write Error Code, Roll and the window
// a Write Display Structured Field creates.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "termora/engine/RecordReader.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t kBadCommand = 0x10030101;
constexpr std::uint32_t kUnknownStructuredField = 0x10050111;
constexpr std::uint32_t kShortData = 0x10050121;
constexpr std::uint32_t kBadAddress = 0x10050122;
constexpr std::uint32_t kFieldOverlap = 0x10050126;
constexpr std::uint32_t kFieldPastEnd = 0x10050128;
constexpr std::uint32_t kTooManyFields = 0x10050129;
constexpr std::uint32_t kWritePastEnd = 0x1005012A;
constexpr std::uint32_t kHeaderTooLong = 0x1005012B;
constexpr std::uint32_t kBadRoll = 0x1005012C;
constexpr std::uint32_t kNoFirstSegment = 0x10050135;

constexpr std::uint8_t kEscape = 0x04;

bool IsAttribute(std::uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x3F;
}

} // namespace

bool Tn5250Family::ReadAddress(RecordReader& reader, int& address)
{
    const auto [row, column] = reader.Address5250();
    const int rows = m_session.Rows();
    const int columns = m_session.Columns();
    if (row == 1 && column == 0) {
        address = -1;
        return true;
    }
    if (row < 1 || row > rows || column < 1 || column > columns) {
        SendNegativeResponse(kBadAddress);
        return false;
    }
    address = (row - 1) * columns + column - 1;
    return true;
}

void Tn5250Family::PutCell(int address, std::uint8_t byte)
{
    if (address < 0 || address >= CellCount())
        return;
    const int columns = m_session.Columns();
    if (!m_state.errorLineSave.empty()
        && address / columns == m_state.table.ErrorRow(m_session.Rows())) {
        // What the message covers takes the write; while the message is shown (the error
        // state), the screen keeps the message.
        const std::size_t column = std::size_t(address % columns);
        if (column < m_state.errorLineSave.size())
            m_state.errorLineSave[column] = byte;
        if (m_state.keyboardState == Tn5250State::kError)
            return;
    }
    m_session.ScreenCells()[address].character = byte;
}

std::uint8_t Tn5250Family::CellByte(int address) const
{
    if (address < 0 || address >= CellCount())
        return 0;
    const int columns = m_session.Columns();
    if (!m_state.errorLineSave.empty() && m_state.keyboardState == Tn5250State::kError
        && address / columns == m_state.table.ErrorRow(m_session.Rows())) {
        const std::size_t column = std::size_t(address % columns);
        return column < m_state.errorLineSave.size() ? m_state.errorLineSave[column] : 0;
    }
    return m_session.ScreenCells()[address].character;
}

void Tn5250Family::NullField(const FieldEntry5250& field)
{
    // Double-byte fields keep their shift-out and shift-in cells.
    const bool keepShifts = field.ideographic == 0x8200;
    for (int address = field.first; address <= field.last; ++address) {
        const std::uint8_t byte = CellByte(address);
        if (keepShifts && (byte == 0x0E || byte == 0x0F))
            continue;
        PutCell(address, 0x00);
    }
}

void Tn5250Family::ApplyCc1(std::uint8_t cc1)
{
    const int kind = cc1 >> 5;
    if (kind == 0)
        return;
    LockKeyboard();
    const bool resetNonBypass = kind == 2 || kind == 5 || kind == 6;
    const bool resetAll = kind == 3 || kind == 7;
    const bool nullModified = kind == 4 || kind == 6;
    const bool nullAll = kind == 5 || kind == 7;
    for (FieldEntry5250& field : m_state.table.fields) {
        const bool bypass = field.Bypass();
        if (!bypass && (nullAll || (nullModified && field.Modified())))
            NullField(field);
    }
    // Resetting MDT acts on every segment of a continued field, as the FFW is shared.
    for (FieldEntry5250& field : m_state.table.fields) {
        if (resetAll || (resetNonBypass && !field.Bypass()))
            field.ffw[0] &= std::uint8_t(~FieldEntry5250::kMdt);
    }
    m_state.someMdtOn = std::any_of(m_state.table.fields.begin(), m_state.table.fields.end(),
                                    [](const FieldEntry5250& field) { return field.Modified(); });
    m_session.MarkScreenChanged();
}

void Tn5250Family::ApplyCc2(std::uint8_t cc2)
{
    if (!(m_session.TerminalOptions() & termopt::NonBlinkCursorDisabled)) {
        if (cc2 & 0x20)
            m_state.cursorBlink = false;
        if (cc2 & 0x10)
            m_state.cursorBlink = true;
        // The caret follows.
        if (cc2 & 0x30)
            m_session.SetCursorBlink(m_state.cursorBlink);
    }
    if ((cc2 & 0x08) && KeyboardLocked()) {
        m_state.keyboardState = Tn5250State::kNormal;
        m_state.keyboardMode = Tn5250State::kOverwrite;
        m_state.lockReason = KeyboardLockReason::NotLocked;
        m_state.pendingAid = 0;
        m_session.StopResponseClock();
    }
    // A hidden window only keeps the alarm in lastCc2; the next paint sounds it.
    if ((cc2 & 0x04) && m_session.IsShown())
        m_session.Alert(0);
    if (cc2 & 0x02)
        m_state.messageWaiting = false;
    if (cc2 & 0x01)
        m_state.messageWaiting = true;
    m_state.lastCc2 = m_session.IsShown() ? std::uint8_t(cc2 & ~0x04) : cc2;
}

// ---- Write To Display (5250 functions reference, commands) ----

// A Write To Display under way: the record from CC1 on, and what its orders leave for the cursor
// at its end.
struct Tn5250Family::WriteState
{
    RecordReader reader;
    // The whole record (a window's structured field is read from it by offset).
    const std::uint8_t* record;
    // An Insert Cursor order came.
    bool icGiven = false;
    // The Move Cursor order's address; -2 while none came.
    int moveCursor = -2;
};

namespace {
constexpr const char* kOrdersReference = "5250 functions reference, orders";
} // namespace

const std::array<Tn5250Family::Order, 10> Tn5250Family::kOrders = {{
    {0x01, "SOH", kOrdersReference, &Tn5250Family::StartOfHeaderOrder},
    {0x02, "RA", kOrdersReference, &Tn5250Family::RepeatToAddressOrder},
    {0x03, "EA", kOrdersReference, &Tn5250Family::EraseToAddressOrder},
    {0x10, "TD", kOrdersReference, &Tn5250Family::TransparentDataOrder},
    {0x11, "SBA", kOrdersReference, &Tn5250Family::SetBufferAddressOrder},
    {0x12, "WEA", kOrdersReference, &Tn5250Family::WriteExtendedAttributeOrder},
    {0x13, "IC", kOrdersReference, &Tn5250Family::InsertCursorOrder},
    {0x14, "MC", kOrdersReference, &Tn5250Family::MoveCursorOrder},
    {0x15, "WDSF", kOrdersReference, &Tn5250Family::WriteDisplayStructuredFieldOrder},
    {0x1D, "SF", kOrdersReference, &Tn5250Family::StartOfFieldOrder},
}};

const Tn5250Family::Order* Tn5250Family::FindOrder(std::uint8_t code)
{
    const auto row = std::find_if(kOrders.begin(), kOrders.end(),
                                  [code](const Order& order) { return order.code == code; });
    return row != kOrders.end() ? &*row : nullptr;
}

int Tn5250Family::WriteToDisplay(int at, int length, const std::uint8_t* record)
{
    // The command table made sure of CC1 and CC2.
    WriteState write {RecordReader(record, length, at + 1), record};
    const std::uint8_t cc1 = write.reader.Byte();
    const std::uint8_t cc2 = write.reader.Byte();
    ApplyCc1(cc1);
    // Each order's trace line once it is done or dropped (orders only, not characters).
    const bool tracing = m_session.IsTracing();
    while (!write.reader.AtEnd() && write.reader.Peek() != kEscape) {
        const std::uint8_t code = write.reader.Peek();
        const Order* order = FindOrder(code);
        if (!order) {
            if (!WriteCharacters(write))
                return -1;
            continue;
        }
        write.reader.Skip(1);
        const bool done = (this->*order->run)(write);
        if (tracing)
            TraceCode("order", order->name, order->reference, code,
                      done ? 0 : m_lastNegativeResponse);
        if (!done)
            return -1;
    }
    EndWrite(cc2, write);
    return write.reader.Position();
}

void Tn5250Family::EndWrite(std::uint8_t cc2, const WriteState& write)
{
    m_session.HideCaret();
    ApplyCc2(cc2);
    if (write.moveCursor != -2) {
        m_session.MoveCursor(write.moveCursor);
    } else if ((!KeyboardLocked() || write.icGiven) && !(cc2 & 0x40)) {
        int address = m_state.insertCursor;
        if (address == 0) {
            for (const FieldEntry5250& field : m_state.table.fields) {
                if (!field.Bypass()) {
                    address = field.first;
                    break;
                }
            }
        }
        m_session.MoveCursor(address);
    }
    // 5250 keyboard and fields: a written screen starts without field-exit flags.
    m_fieldExitFlag = false;
    m_typedInField = false;
}

bool Tn5250Family::HasOperands(const RecordReader& reader, int count)
{
    if (reader.Has(count))
        return true;
    SendNegativeResponse(kShortData);
    return false;
}

// The characters up to the next order or escape; an attribute byte written over a field's span
// becomes that field's attribute.
bool Tn5250Family::WriteCharacters(WriteState& write)
{
    RecordReader& reader = write.reader;
    const int count = CellCount();
    do {
        if (m_state.writeAddress >= count) {
            SendNegativeResponse(kWritePastEnd);
            return false;
        }
        const std::uint8_t byte = reader.Byte();
        PutCell(m_state.writeAddress, byte);
        ++m_state.writeAddress;
        if (IsAttribute(byte)) {
            for (FieldEntry5250& field : m_state.table.fields) {
                if (!field.Bypass() && field.first <= m_state.writeAddress
                    && m_state.writeAddress <= field.last) {
                    field.attribute = byte;
                    break;
                }
            }
        }
        m_session.MarkScreenChanged();
    } while (!reader.AtEnd() && reader.Peek() != kEscape && !FindOrder(reader.Peek()));
    return true;
}

// ---- The orders (5250 functions reference, orders) ----

// SOH, Start of Header: a new format table with the header's bytes (error row, ...).
bool Tn5250Family::StartOfHeaderOrder(WriteState& write)
{
    RecordReader& reader = write.reader;
    if (!HasOperands(reader, 1))
        return false;
    const int headerLength = reader.Peek();
    if (headerLength > 7) {
        SendNegativeResponse(kHeaderTooLong);
        return false;
    }
    if (!HasOperands(reader, 1 + headerLength))
        return false;
    reader.Skip(1);
    ClearFormatTable();
    m_state.table.header[FormatTable5250::kHeaderLength] = std::uint8_t(headerLength);
    std::memcpy(m_state.table.header.data() + 1, reader.Here(), std::size_t(headerLength));
    reader.Skip(headerLength);
    return true;
}

// RA, Repeat to Address: one character from the write address up to the stop address, which the
// write address passes.
bool Tn5250Family::RepeatToAddressOrder(WriteState& write)
{
    // The stop address, then the character.
    int target = 0;
    if (!HasOperands(write.reader, 3) || !ReadAddress(write.reader, target))
        return false;
    FillToAddress(target, write.reader.Byte(), true);
    return true;
}

// EA, Erase to Address: nulls up to the stop address when the attribute types name the
// characters (0x00) or all (0xFF); the write address passes the stop address.
bool Tn5250Family::EraseToAddressOrder(WriteState& write)
{
    RecordReader& reader = write.reader;
    int target = 0;
    if (!HasOperands(reader, 3) || !ReadAddress(reader, target))
        return false;
    const int typeCount = reader.Peek();
    if (typeCount < 1) {
        // The length counts itself, so 0 cannot be.
        SendNegativeResponse(kShortData);
        return false;
    }
    if (!HasOperands(reader, typeCount))
        return false;
    reader.Skip(1);
    bool erase = false;
    for (int k = 0; k < typeCount - 1; ++k) {
        const std::uint8_t type = reader.Byte();
        erase = erase || type == 0x00 || type == 0xFF;
    }
    FillToAddress(target, 0x00, erase);
    return true;
}

void Tn5250Family::FillToAddress(int target, std::uint8_t byte, bool fill)
{
    if (fill) {
        for (int cell = std::max(m_state.writeAddress, 0); cell <= target; ++cell)
            PutCell(cell, byte);
        m_session.MarkScreenChanged();
    }
    if (target >= m_state.writeAddress)
        m_state.writeAddress = target + 1;
}

// TD, Transparent Data: a 2-byte length, then that many bytes written as they are (orders and
// controls included).
bool Tn5250Family::TransparentDataOrder(WriteState& write)
{
    RecordReader& reader = write.reader;
    if (!HasOperands(reader, 2))
        return false;
    const int dataLength = reader.Peek() << 8 | reader.Peek(1);
    if (!HasOperands(reader, 2 + dataLength))
        return false;
    reader.Skip(2);
    const int count = CellCount();
    for (int k = 0; k < dataLength; ++k) {
        if (m_state.writeAddress >= count) {
            SendNegativeResponse(kWritePastEnd);
            return false;
        }
        PutCell(m_state.writeAddress, reader.Byte());
        ++m_state.writeAddress;
    }
    m_session.MarkScreenChanged();
    return true;
}

// SBA, Set Buffer Address: where the next orders and characters write.
bool Tn5250Family::SetBufferAddressOrder(WriteState& write)
{
    return HasOperands(write.reader, 2) && ReadAddress(write.reader, m_state.writeAddress);
}

// WEA, Write Extended Attribute: its two bytes are skipped.
bool Tn5250Family::WriteExtendedAttributeOrder(WriteState& write)
{
    if (!HasOperands(write.reader, 2))
        return false;
    write.reader.Skip(2);
    return true;
}

// IC, Insert Cursor: where the cursor goes when the keyboard unlocks.
bool Tn5250Family::InsertCursorOrder(WriteState& write)
{
    if (!ReadCursorAddress(write.reader, m_state.insertCursor))
        return false;
    write.icGiven = true;
    return true;
}

// MC, Move Cursor: where the cursor goes at the write's end, whatever the keyboard.
bool Tn5250Family::MoveCursorOrder(WriteState& write)
{
    return ReadCursorAddress(write.reader, write.moveCursor);
}

bool Tn5250Family::ReadCursorAddress(RecordReader& reader, int& cursor)
{
    int address = 0;
    if (!HasOperands(reader, 2) || !ReadAddress(reader, address))
        return false;
    // Row 1 column 0 puts the cursor on the first cell.
    cursor = std::max(address, 0);
    return true;
}

// WDSF, Write Display Structured Field (Enhanced mode 1 only): Create Window draws a window;
// the other known fields are taken and skipped.
bool Tn5250Family::WriteDisplayStructuredFieldOrder(WriteState& write)
{
    RecordReader& reader = write.reader;
    if (!(m_session.TerminalOptions() & termopt::EnhancedMode1)) {
        SendNegativeResponse(kBadCommand);
        return false;
    }
    if (!HasOperands(reader, 2))
        return false;
    // The length counts itself and what follows it.
    const int fieldLength = reader.Peek() << 8 | reader.Peek(1);
    if (fieldLength < 4) {
        SendNegativeResponse(kShortData);
        return false;
    }
    if (!HasOperands(reader, fieldLength))
        return false;
    const int orderAt = reader.Position() - 1;
    const int end = reader.Position() + fieldLength;
    const std::uint8_t fieldClass = reader.Peek(2);
    const std::uint8_t type = reader.Peek(3);
    if (fieldClass == 0xD9 && type == 0x51) {
        if (CreateWindow(orderAt, end, write.record) < 0)
            return false;
    } else if (fieldClass != 0xD9
               || (type != 0x58 && type != 0x59 && type != 0x5B && type != 0x5F)) {
        SendNegativeResponse(kUnknownStructuredField);
        return false;
    }
    reader.Skip(fieldLength);
    return true;
}

// SF, Start of Field: a field (or a new definition of one) starting after the write address,
// from its FFW, FCWs, attribute and length; the attribute goes to the write address.
bool Tn5250Family::StartOfFieldOrder(WriteState& write)
{
    RecordReader& reader = write.reader;
    const int count = CellCount();
    const int first = m_state.writeAddress + 1;
    FormatTable5250& table = m_state.table;
    int index = -1;
    for (const FieldEntry5250& field : table.fields) {
        if (field.last >= first) {
            if (field.first != first) {
                SendNegativeResponse(kFieldOverlap);
                return false;
            }
            index = field.index;
        }
    }
    const bool isNew = index < 0;
    FieldEntry5250 entry;
    if (isNew) {
        if (table.FieldCount() >= FormatTable5250::kMaxFields) {
            SendNegativeResponse(kTooManyFields);
            return false;
        }
        entry.first = std::int16_t(first);
        entry.index = table.FieldCount();
        entry.firstSegment = entry.index;
    } else {
        entry = table.fields[std::size_t(index)];
    }

    if (!HasOperands(reader, 1))
        return false;
    if ((reader.Peek() & 0xC0) == 0x40) {
        if (!HasOperands(reader, 2))
            return false;
        entry.ffw[0] = reader.Byte();
        entry.ffw[1] = reader.Byte();
        LockKeyboard();
        if (entry.Modified())
            m_state.someMdtOn = true;
    }
    // A first segment opens its chain only once it is in the table: a field refused further on
    // must not leave the chain naming a slot that was never filled.
    bool opensChain = false;
    if (!ReadFieldControlWords(reader, entry, isNew, opensChain))
        return false;
    // The attribute byte, then the 2-byte length (a redefined field keeps its own).
    if (!HasOperands(reader, 3))
        return false;
    const std::uint8_t attribute = reader.Byte();
    const int fieldLength = reader.Word();
    entry.attribute = attribute;
    if (isNew && (fieldLength < 1 || first + fieldLength > count)) {
        SendNegativeResponse(kFieldPastEnd);
        return false;
    }
    if (m_state.writeAddress >= 0)
        PutCell(m_state.writeAddress, attribute);
    m_state.writeAddress = first;
    if (isNew) {
        AddField(entry, fieldLength, opensChain);
    } else {
        table.fields[std::size_t(index)] = entry;
        m_session.MarkScreenChanged();
    }
    return true;
}

bool Tn5250Family::ReadFieldControlWords(RecordReader& reader, FieldEntry5250& entry, bool isNew,
                                         bool& opensChain)
{
    FormatTable5250& table = m_state.table;
    const bool colour = !(m_session.TerminalOptions() & termopt::Monochrome);
    while (true) {
        if (!HasOperands(reader, 1))
            return false;
        if (reader.Peek() < 0x80 || reader.Peek() > 0xBF)
            return true;
        if (!HasOperands(reader, 2))
            return false;
        const std::uint8_t kind = reader.Byte();
        const std::uint8_t value = reader.Byte();
        const std::uint16_t fcw = std::uint16_t(kind << 8 | value);
        if (!isNew)
            continue;
        switch (kind) {
        case 0x80:
            entry.resequencing = fcw;
            break;
        case 0x81:
            if (value == 0x01 || value == 0x03)
                entry.magneticStripe = fcw;
            if (value == 0x02 || value == 0x03)
                entry.lightPen = fcw;
            break;
        case 0x82:
            if (m_session.DoubleByteMode()
                && (value == 0x00 || value == 0x20 || value == 0x40 || value == 0x80
                    || value == 0xC0))
                entry.ideographic = fcw;
            break;
        case 0x84:
            entry.transparency = fcw;
            break;
        case 0x85:
            if (value == 0x01)
                entry.forwardEdge = fcw;
            break;
        case 0x86:
            if (value == 0x80) {
                entry.wordWrap = fcw;
            } else if (value == 0x01 || value == 0x02 || value == 0x03) {
                if (value == 0x01 && m_state.openChain < 0) {
                    entry.continued = fcw;
                    entry.firstSegment = entry.index;
                    opensChain = true;
                } else if (m_state.openChain < 0) {
                    SendNegativeResponse(kNoFirstSegment);
                    return false;
                } else {
                    // A later segment shares the first segment's FFW and FCWs.
                    const FieldEntry5250& head = table.fields[std::size_t(m_state.openChain)];
                    const std::int16_t ownFirst = entry.first;
                    const std::int32_t ownIndex = entry.index;
                    entry = head;
                    entry.first = ownFirst;
                    entry.index = ownIndex;
                    entry.firstSegment = head.index;
                    entry.continued = fcw;
                }
                table.flags |= FormatTable5250::kContinued;
            }
            break;
        case 0x88:
            entry.cursorProgression = fcw;
            table.flags |= FormatTable5250::kCursorProgression;
            break;
        case 0x89:
            if (value < 0xC0 && (colour ? !(value & 0x40) : !(value & 0x80)))
                entry.highlightedEntry = fcw;
            break;
        case 0xB1:
            if (value == 0xA0 || value == 0x40)
                entry.selfCheck = fcw;
            break;
        default:
            break;
        }
    }
}

void Tn5250Family::AddField(FieldEntry5250 entry, int fieldLength, bool opensChain)
{
    FormatTable5250& table = m_state.table;
    entry.last = std::int16_t(entry.first + fieldLength - 1);
    entry.length = std::int16_t(fieldLength);
    entry.wholeFirst = entry.first;
    entry.wholeLast = entry.last;
    entry.wholeLength = entry.length;
    if (entry.last + 1 < CellCount())
        PutCell(entry.last + 1, 0x20);
    table.fields.push_back(entry);
    if (opensChain)
        m_state.openChain = entry.index;
    if ((entry.continued & 0xFF) == 0x02 && entry.continued) {
        // The last segment closes the chain: every segment learns the whole field's span.
        const int head = m_state.openChain;
        const std::int16_t wholeFirst = table.fields[std::size_t(head)].first;
        for (FieldEntry5250& segment : table.fields) {
            if (segment.firstSegment == head && segment.continued) {
                segment.wholeFirst = wholeFirst;
                segment.wholeLast = entry.last;
                segment.wholeLength = std::int16_t(entry.last - wholeFirst + 1);
            }
        }
        m_state.openChain = -1;
    }
    m_session.MarkScreenChanged();
}

int Tn5250Family::Roll(int at, int /*length*/, const std::uint8_t* record)
{
    // The command table made sure of the three parameter bytes.
    const std::uint8_t control = record[at + 1];
    const int lines = control & 0x1F;
    const int top = record[at + 2];
    const int bottom = record[at + 3];
    const int rows = m_session.Rows();
    if (top < 1 || bottom > rows || top >= bottom || bottom - top < lines) {
        SendNegativeResponse(kBadRoll);
        return -1;
    }
    if (lines > 0) {
        const int columns = m_session.Columns();
        const int moved = bottom - top - lines + 1;
        // Rows are 1-based on the wire; the vacated rows keep their contents.
        const int from = (control & 0x80) ? top - 1 : top - 1 + lines;
        const int to = (control & 0x80) ? top - 1 + lines : top - 1;
        std::vector<std::uint8_t> block(std::size_t(moved * columns));
        for (int k = 0; k < moved * columns; ++k)
            block[std::size_t(k)] = CellByte(from * columns + k);
        for (int k = 0; k < moved * columns; ++k)
            PutCell(to * columns + k, block[std::size_t(k)]);
        m_session.MarkScreenChanged();
    }
    return at + 4;
}

int Tn5250Family::WriteErrorCode(int at, int length, const std::uint8_t* record)
{
    const int rows = m_session.Rows();
    const int columns = m_session.Columns();
    const int errorRow = m_state.table.ErrorRow(rows);
    const int rowStart = errorRow * columns;
    if (m_state.errorLineSave.empty() && rowStart + columns <= CellCount()) {
        auto cells = m_session.ScreenCells();
        m_state.errorLineSave.resize(std::size_t(columns));
        for (int column = 0; column < columns; ++column) {
            m_state.errorLineSave[std::size_t(column)] = cells[rowStart + column].character;
            cells[rowStart + column].character = 0;
        }
        m_state.savedKeyboardState = m_state.keyboardState;
        m_state.savedKeyboardMode = m_state.keyboardMode;
        m_state.savedLockReason = m_state.lockReason;
        m_state.savedCursor = m_session.CursorAddress();
        m_state.savedInsertCursor = m_state.insertCursor;
    }
    m_state.keyboardState = Tn5250State::kError;
    m_state.lockReason = KeyboardLockReason::SystemLock;
    m_state.keyboardMode = Tn5250State::kOverwrite;
    m_state.pendingAid = 0;
    if (m_session.InsertMode())
        m_session.SetInsertMode(false);
    RecordReader reader(record, length, at + 1);
    int column = 0;
    auto cells = m_session.ScreenCells();
    while (!reader.AtEnd() && reader.Peek() != kEscape) {
        const std::uint8_t byte = reader.Byte();
        if (byte == 0x13 || byte == 0x14) {
            int cursor = 0;
            if (!ReadCursorAddress(reader, cursor))
                return -1;
            m_session.MoveCursor(cursor);
            continue;
        }
        if (column >= columns || rowStart + column >= CellCount()) {
            SendNegativeResponse(kWritePastEnd);
            return -1;
        }
        // The message itself is shown on the screen row; the save buffer keeps what it covers.
        cells[rowStart + column].character = byte;
        ++column;
    }
    m_session.MarkScreenChanged();
    return reader.Position();
}

int Tn5250Family::CreateWindow(int at, int end, const std::uint8_t* record)
{
    // Offsets from the order byte: length at 1-2, class and type at 3-4, flags and reserved at
    // 5-7, depth at 8, width at 9, minor structures from 10.
    if (end - at < 10) {
        SendNegativeResponse(kShortData);
        return -1;
    }
    const int depth = record[at + 8];
    const int width = record[at + 9];
    const bool monochrome = (m_session.TerminalOptions() & termopt::Monochrome) != 0;
    std::uint8_t borderMono = 0x20;
    std::uint8_t borderColour = 0x3A;
    std::uint8_t border[8] {};
    struct Caption {
        bool footer = false;
        std::uint8_t flags = 0;
        std::uint8_t attribute = 0;
        std::vector<std::uint8_t> text;
    };
    std::vector<Caption> captions;
    int i = at + 10;
    while (i < end) {
        const int minorLength = record[i];
        if (minorLength < 2 || i + minorLength > end) {
            SendNegativeResponse(kShortData);
            return -1;
        }
        const std::uint8_t type = record[i + 1];
        if (type == 0x01) {
            if (minorLength > 3 && record[i + 3])
                borderMono = record[i + 3];
            if (minorLength > 4 && record[i + 4])
                borderColour = record[i + 4];
            for (int k = 0; k < 8 && 5 + k < minorLength; ++k)
                border[k] = record[i + 5 + k];
        } else if (type == 0x10 && minorLength >= 6) {
            Caption caption;
            caption.flags = record[i + 2];
            caption.footer = (caption.flags & 0x20) != 0;
            caption.attribute = monochrome ? record[i + 3] : record[i + 4];
            caption.text.assign(record + i + 6, record + i + minorLength);
            captions.push_back(std::move(caption));
        }
        i += minorLength;
    }
    const std::uint8_t dot = m_session.TextToHost('.');
    const std::uint8_t colon = m_session.TextToHost(':');
    // Upper-left, top, upper-right, left, right, lower-left, bottom, lower-right.
    const std::uint8_t defaults[8] {dot, dot, dot, colon, colon, colon, dot, colon};
    for (int k = 0; k < 8; ++k)
        if (!border[k])
            border[k] = defaults[k];
    const std::uint8_t attribute = monochrome ? borderMono : borderColour;
    const int rowWidth = width + 4;
    std::vector<std::uint8_t> top(static_cast<std::size_t>(rowWidth));
    std::vector<std::uint8_t> inner(std::size_t(rowWidth), 0);
    std::vector<std::uint8_t> bottom(static_cast<std::size_t>(rowWidth));
    top[0] = bottom[0] = inner[0] = attribute;
    top[1] = border[0];
    bottom[1] = border[5];
    for (int k = 0; k < width; ++k) {
        top[std::size_t(2 + k)] = border[1];
        bottom[std::size_t(2 + k)] = border[6];
    }
    top[std::size_t(width + 2)] = border[2];
    bottom[std::size_t(width + 2)] = border[7];
    top[std::size_t(width + 3)] = bottom[std::size_t(width + 3)] = attribute;
    inner[1] = border[3];
    inner[2] = 0x20;
    if (width >= 2) {
        inner[std::size_t(width + 1)] = attribute;
        inner[std::size_t(width + 2)] = border[4];
        inner[std::size_t(width + 3)] = attribute;
    }
    for (const Caption& caption : captions) {
        std::vector<std::uint8_t> piece;
        const std::size_t maxText = std::size_t(caption.attribute ? width : width + 2);
        if (caption.attribute)
            piece.push_back(caption.attribute);
        piece.insert(piece.end(), caption.text.begin(),
                     caption.text.begin() + std::ptrdiff_t(std::min(caption.text.size(), maxText)));
        piece.push_back(attribute);
        const int pieceLength = int(piece.size());
        int start = 2 + (width - pieceLength) / 2;
        if (caption.flags & 0x40)
            start = width + 2 - pieceLength;
        else if (caption.flags & 0x80)
            start = 2;
        start = std::max(start, 1);
        std::vector<std::uint8_t>& row = caption.footer ? bottom : top;
        for (int k = 0; k < pieceLength && start + k < rowWidth; ++k)
            row[std::size_t(start + k)] = piece[std::size_t(k)];
    }
    const int columns = m_session.Columns();
    const int count = CellCount();
    // The window's column 0 is the write address (-1: one before the first cell).
    const int baseRow = m_state.writeAddress < 0 ? 0 : m_state.writeAddress / columns;
    const int baseColumn = m_state.writeAddress < 0 ? -1 : m_state.writeAddress % columns;
    auto drawRow = [&](int rowIndex, const std::vector<std::uint8_t>& cells) {
        for (int k = 0; k < rowWidth; ++k) {
            const int column = baseColumn + k;
            const int address = (baseRow + rowIndex) * columns + column;
            if (column >= 0 && column < columns && address < count)
                PutCell(address, cells[std::size_t(k)]);
        }
    };
    drawRow(0, top);
    for (int row = 1; row <= depth; ++row)
        drawRow(row, inner);
    drawRow(depth + 1, bottom);
    m_session.MarkScreenChanged();
    return end;
}

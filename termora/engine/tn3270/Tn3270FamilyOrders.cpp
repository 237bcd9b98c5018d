// The write: its control character, the orders that build fields and move the buffer address, and
// the characters between them.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/RecordReader.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace tn3270;

namespace {

using CellBytes = std::array<std::uint8_t, sizeof(ScreenCell)>;

CellBytes ToBytes(const ScreenCell& cell)
{
    CellBytes bytes;
    std::memcpy(bytes.data(), &cell, bytes.size());
    return bytes;
}

ScreenCell FromBytes(const CellBytes& bytes)
{
    ScreenCell cell;
    std::memcpy(&cell, bytes.data(), bytes.size());
    return cell;
}

// The graphic-escape marker a character set value gives: the loadable sets 0x01 to 0xF7.
std::uint8_t MarkerOfCharacterSet(std::uint8_t value)
{
    return value >= 0x01 && value <= 0xF7 ? 0xFF : 0x00;
}



} // namespace

// A write under way: the record from the write control character on, the attributes its
// characters get, and what the order before left for the next.
struct Tn3270Family::WriteState
{
    RecordReader reader;
    std::uint8_t wcc = 0;
    CharacterAttributes current;
    // The order before wrote characters (a program tab after them nulls the rest of the field).
    bool lastWasData = false;
    // This order writes characters.
    bool data = false;
    // A printer's prints of this record were all stored.
    bool printed = true;
};

const std::array<Tn3270Family::Order, 11> Tn3270Family::kOrders = {{
    {{OrderProgramTab, "PT", kOrdersReference}, &Tn3270Family::ProgramTabOrder},
    {{OrderGraphicEscape, "GE", kOrdersReference}, &Tn3270Family::GraphicEscapeOrder},
    {{OrderSetBufferAddress, "SBA", kOrdersReference}, &Tn3270Family::SetBufferAddressOrder},
    {{OrderEraseUnprotected, "EUA", kOrdersReference}, &Tn3270Family::EraseUnprotectedOrder},
    {{OrderInsertCursor, "IC", kOrdersReference}, &Tn3270Family::InsertCursorOrder},
    {{OrderEndOfMedium, "EM", kOrdersReference}, &Tn3270Family::EndOfMediumOrder},
    {{OrderStartField, "SF", kOrdersReference}, &Tn3270Family::StartFieldOrder},
    {{OrderSetAttribute, "SA", kOrdersReference}, &Tn3270Family::SetAttributeOrder},
    {{OrderStartFieldExtended, "SFE", kOrdersReference}, &Tn3270Family::StartFieldExtendedOrder},
    {{OrderModifyField, "MF", kOrdersReference}, &Tn3270Family::ModifyFieldOrder},
    {{OrderRepeatToAddress, "RA", kOrdersReference}, &Tn3270Family::RepeatToAddressOrder},
}};

const Tn3270Family::Order* Tn3270Family::FindOrder(std::uint8_t code)
{
    const auto row = std::find_if(kOrders.begin(), kOrders.end(),
                                  [code](const Order& order) { return order.id.code == code; });
    return row != kOrders.end() ? &*row : nullptr;
}

int Tn3270Family::Write(const std::uint8_t* bytes, int length)
{
    if (length < 2)
        return 1;
    if (ScreenSize() <= 0 || int(Cells().size()) < ScreenSize()) {
        RefuseWrite();
        return 0;
    }

    m_session.HideCaret();
    m_state.bufferAddress = std::clamp(m_session.CursorAddress(), 0, ScreenSize() - 1);
    WriteState write {RecordReader(bytes, length, 2)};
    write.wcc = bytes[1];
    m_state.lastWcc = write.wcc;
    if (write.wcc & WccResetMdt)
        for (ScreenCell& cell : Cells().first(std::size_t(ScreenSize())))
            if (cell.attribute)
                cell.attribute &= std::uint8_t(~FaModified);

    const bool tracing = m_session.IsTracing();
    while (!write.reader.AtEnd()) {
        const std::uint8_t code = write.reader.Peek();
        const Order* order = FindOrder(code);
        write.data = false;
        if (!order) {
            WriteCharacters(write);
        } else {
            write.reader.Skip(1);
            if (const char* dropped = (this->*order->run)(write))
                return StopWrite(order->id, dropped);
            if (tracing)
                TraceCode("order", &order->id, code);
        }
        write.lastWasData = write.data;
    }
    return EndWrite(write.wcc, length, write.printed);
}

int Tn3270Family::StopWrite(const CodeName& order, const char* reason)
{
    if (m_session.IsTracing())
        TraceCode("order", &order, order.code, reason);
    m_session.MarkScreenChanged();
    m_session.MoveCursor(m_session.CursorAddress());
    m_session.InvalidateView();
    RefuseWrite();
    return 0;
}

int Tn3270Family::EndWrite(std::uint8_t wcc, int length, bool printed)
{
    // A printer prints the buffer and answers the host itself, once for the record.
    if (m_state.printer) {
        if (!PrintBuffer(wcc))
            printed = false;
        AnswerPrint(printed);
        return 0;
    }
    // Past a file transfer's set-up its frames are neither shown nor unlock the keyboard: the
    // transfer takes each write with data.
    IndFileTransfer* transfer = m_session.FileTransfer();
    if (transfer && transfer->PastSetUp()) {
        if (length <= 2)
            return 1;
        SendPositiveResponse();
        transfer->HostWrite();
        return 0;
    }
    if ((wcc & WccRestoreKeyboard)
        || (m_session.Get3270EState() == State3270EBound && (wcc & 0xC0) == 0x40 && length == 2
            && (m_session.TerminalOptions() & termopt::WccResetUnlocks)))
        RestoreKeyboard();
    m_session.MarkScreenChanged();
    m_session.MoveCursor(m_session.CursorAddress());
    m_session.InvalidateView();
    // The session log takes the screen as the write left it, a line end after each row.
    if (m_session.LoggingOn()) {
        QString text;
        GetText(0, 0, m_session.Columns(), m_session.Rows(), text, 0, true, nullptr);
        m_session.LogText(text);
    }
    // The alarm sounds now; a hidden session keeps the bit, so that it sounds again when shown.
    if (m_state.lastWcc & WccAlarm) {
        m_session.Bell();
        if (m_session.IsShown())
            m_state.lastWcc &= std::uint8_t(~WccAlarm);
    }
    // A transfer waiting for the host sees its answer (a CUT frame or a message).
    if (transfer && transfer->Active() && length > 2) {
        SendPositiveResponse();
        transfer->HostWrite();
        return 0;
    }
    return 1;
}

int Tn3270Family::ReadAddress(RecordReader& reader)
{
    const int address = DecodeAddress(reader.Peek(), reader.Peek(1));
    reader.Skip(2);
    return address;
}

// ---- The orders (3270 data stream, orders) ----

// PT, Program Tab: after characters, the rest of their field is nulled; the buffer address moves
// to the first character of the next unprotected field, or to 0 when none follows before the
// buffer's end.
const char* Tn3270Family::ProgramTabOrder(WriteState& write)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    int address = m_state.bufferAddress;
    if (write.lastWasData && !cells[std::size_t(address)].attribute)
        for (; address < size && !cells[std::size_t(address)].attribute; ++address)
            cells[std::size_t(address)] = ScreenCell();
    int target = 0;
    for (int a = m_state.bufferAddress; a + 1 < size; ++a) {
        const std::uint8_t attribute = cells[std::size_t(a)].attribute;
        if (attribute && !(attribute & FaProtected) && !cells[std::size_t(a + 1)].attribute) {
            target = a + 1;
            break;
        }
    }
    m_state.bufferAddress = target;
    return nullptr;
}

// GE, Graphic Escape: the next byte is a character of the graphic-escape set.
const char* Tn3270Family::GraphicEscapeOrder(WriteState& write)
{
    if (!write.reader.Has(1))
        return kDroppedCutShort;
    PutCharacter(m_state.bufferAddress, write.reader.Byte(), write.current, true);
    Advance();
    write.data = true;
    return nullptr;
}

// SBA, Set Buffer Address: the buffer address the next orders and characters start from.
const char* Tn3270Family::SetBufferAddressOrder(WriteState& write)
{
    if (!write.reader.Has(2))
        return kDroppedCutShort;
    const int address = ReadAddress(write.reader);
    if (address < 0)
        return kDroppedBadAddress;
    m_state.bufferAddress = address;
    return nullptr;
}

// EUA, Erase Unprotected to Address: nulls the unprotected characters from the buffer address up
// to the stop address (equal addresses: the whole buffer), which becomes the buffer address.
const char* Tn3270Family::EraseUnprotectedOrder(WriteState& write)
{
    if (!write.reader.Has(2))
        return kDroppedCutShort;
    const int stopAddress = ReadAddress(write.reader);
    if (stopAddress < 0)
        return kDroppedBadAddress;
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    int address = m_state.bufferAddress;
    // An attribute at the start sets the protection in the loop itself.
    bool protectedField = !cells[std::size_t(address)].attribute
                          && (GetFieldAttribute(address) & FaProtected) != 0;
    // Each cell is visited at most once.
    for (int n = 0; n < size; ++n) {
        ScreenCell& cell = cells[std::size_t(address)];
        if (cell.attribute)
            protectedField = (cell.attribute & FaProtected) != 0;
        else if (!protectedField)
            cell = ScreenCell();
        address = (address + 1) % size;
        if (address == stopAddress)
            break;
    }
    m_state.bufferAddress = stopAddress;
    return nullptr;
}

// IC, Insert Cursor: the cursor goes to the buffer address.
const char* Tn3270Family::InsertCursorOrder(WriteState& /*write*/)
{
    m_session.MoveCursor(m_state.bufferAddress);
    return nullptr;
}

// EM, End of Medium (the format control 0x19): skipped on a display, where it counts as characters
// for a program tab after it; a printer ignores the rest of the record.
const char* Tn3270Family::EndOfMediumOrder(WriteState& write)
{
    write.data = true;
    if (m_state.printer)
        write.reader.SkipToEnd();
    return nullptr;
}

// SF, Start Field: a field attribute at the buffer address; one with the MDT bit set unlocks the
// keyboard.
const char* Tn3270Family::StartFieldOrder(WriteState& write)
{
    if (!write.reader.Has(1))
        return kDroppedCutShort;
    const std::uint8_t attribute = write.reader.Byte();
    ScreenCell cell;
    cell.attribute = attribute | FaForced;
    Cells()[std::size_t(m_state.bufferAddress)] = cell;
    if (attribute & FaModified)
        RestoreKeyboard();
    Advance();
    return nullptr;
}

// SA, Set Attribute: one attribute (highlighting, colours, character set, transparency; type 0
// resets them all) for the characters that follow.
const char* Tn3270Family::SetAttributeOrder(WriteState& write)
{
    if (!write.reader.Has(2))
        return kDroppedCutShort;
    const std::uint8_t type = write.reader.Byte();
    const std::uint8_t value = write.reader.Byte();
    if (type == XaAll) {
        write.current = CharacterAttributes();
    } else if (type == XaHighlighting || type == XaForeground || type == XaCharacterSet
               || type == XaBackground || type == XaTransparency) {
        // The same byte positions as in a cell, from byte 2 on.
        std::uint8_t cellBytes[sizeof(ScreenCell)] {};
        std::copy(std::begin(write.current.bytes), std::end(write.current.bytes), cellBytes + 2);
        ApplyAttributePair(type, value, cellBytes);
        std::copy(cellBytes + 2, cellBytes + sizeof(ScreenCell), write.current.bytes);
    }
    return nullptr;
}

// SFE, Start Field Extended: a field attribute at the buffer address made of attribute pairs.
const char* Tn3270Family::StartFieldExtendedOrder(WriteState& write)
{
    return FieldAttributePairs(write, false);
}

// MF, Modify Field: attribute pairs change the field attribute at the buffer address; on a cell
// that is no field attribute the pairs are skipped and the buffer address stays.
const char* Tn3270Family::ModifyFieldOrder(WriteState& write)
{
    return FieldAttributePairs(write, true);
}

const char* Tn3270Family::FieldAttributePairs(WriteState& write, bool modify)
{
    RecordReader& reader = write.reader;
    if (!reader.Has(1) || !reader.Has(1 + 2 * reader.Peek()))
        return kDroppedCutShort;
    const int pairs = reader.Byte();
    const std::uint8_t* pair = reader.Here();
    reader.Skip(2 * pairs);
    ScreenCell& cell = Cells()[std::size_t(m_state.bufferAddress)];
    if (!modify || cell.attribute) {
        CellBytes cellBytes {};
        if (modify)
            cellBytes = ToBytes(cell);
        else
            cellBytes[1] = FaForced;
        for (int p = 0; p < pairs; ++p)
            ApplyAttributePair(pair[2 * p], pair[2 * p + 1], cellBytes.data());
        cellBytes[0] = 0;
        cell = FromBytes(cellBytes);
        Advance();
    }
    return nullptr;
}

// RA, Repeat to Address: one character (a graphic-escape one after GE; after a double-byte cell or
// a shift-out a double-byte pair) repeated from the buffer address up to the stop address (equal
// addresses: the whole buffer), which becomes the buffer address.
const char* Tn3270Family::RepeatToAddressOrder(WriteState& write)
{
    RecordReader& reader = write.reader;
    if (!reader.Has(3))
        return kDroppedCutShort;
    const int stopAddress = ReadAddress(reader);
    if (stopAddress < 0)
        return kDroppedBadAddress;
    const int size = ScreenSize();
    // After a double-byte cell or a shift-out the repeated character is a pair.
    const int kindBefore = DbcsCellKind((m_state.bufferAddress - 1 + size) % size);
    const int width = kindBefore > 0 || kindBefore == -1 ? 2 : 1;
    const bool graphicEscape = reader.Peek() == OrderGraphicEscape;
    if (graphicEscape)
        reader.Skip(1);
    if (!reader.Has(width))
        return kDroppedCutShort;
    const std::uint8_t first = reader.Byte();
    const std::uint8_t second = width == 2 ? reader.Byte() : 0;
    // An order code is no character: stored, it would go back to the host as the order.
    if (width == 1 && !graphicEscape && IsOrderCode(first))
        return kDroppedOrderAsCharacter;
    // At least once; equal addresses fill the whole buffer.
    int distance = (stopAddress - m_state.bufferAddress + size) % size;
    if (distance == 0)
        distance = size;
    if (width == 2) {
        // Half a double-byte character cannot be written.
        if (distance % 2)
            return kDroppedHalfCharacter;
        for (int n = 0; n < distance; n += 2) {
            PutDoubleByteCharacter(m_state.bufferAddress, first, second, write.current,
                                   graphicEscape);
            Advance();
            Advance();
        }
    } else if (int(Cells().size()) >= size && m_state.bufferAddress >= 0
               && m_state.bufferAddress < size) {
        // One cell, copied over the range.
        const ScreenCell cell = CharacterCell(first, write.current, graphicEscape);
        std::span<ScreenCell> cells = Cells();
        int address = m_state.bufferAddress;
        for (int n = 0; n < distance; ++n) {
            cells[std::size_t(address)] = cell;
            address = address + 1 == size ? 0 : address + 1;
        }
    } else {
        for (int n = 0; n < distance; ++n) {
            PutCharacter(m_state.bufferAddress, first, write.current, graphicEscape);
            Advance();
        }
    }
    m_state.bufferAddress = stopAddress;
    return nullptr;
}

// The characters up to the next order, in one pass over the cells. The format controls other
// than EM (NUL, DUP, FM and the printer's line controls) are stored as characters.
void Tn3270Family::WriteCharacters(WriteState& write)
{
    RecordReader& reader = write.reader;
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    write.data = true;
    if (size <= 0 || int(cells.size()) < size || m_state.bufferAddress < 0
        || m_state.bufferAddress >= size) {
        PutCharacter(m_state.bufferAddress, reader.Byte(), write.current, false);
        Advance();
        return;
    }
    ScreenCell cell = CharacterCell(0, write.current, false);
    int address = m_state.bufferAddress;
    do {
        cell.character = reader.Byte();
        cells[std::size_t(address)] = cell;
        address = address + 1 == size ? 0 : address + 1;
        // A printer prints a full buffer before it writes over it (the record's one answer comes
        // at its end).
        if (address == 0 && m_state.printer && !PrintBuffer(write.wcc | WccStartPrint))
            write.printed = false;
    } while (!reader.AtEnd() && !FindOrder(reader.Peek()));
    m_state.bufferAddress = address;
}

// ---- Characters into cells ----

ScreenCell Tn3270Family::CharacterCell(std::uint8_t character,
                                       const CharacterAttributes& attributes, bool graphicEscape)
{
    CellBytes bytes {};
    bytes[0] = character;
    std::copy(std::begin(attributes.bytes), std::end(attributes.bytes), bytes.begin() + 2);
    if (graphicEscape)
        bytes[9] = 0xFF;
    return FromBytes(bytes);
}

void Tn3270Family::PutCharacter(int address, std::uint8_t character,
                                const CharacterAttributes& attributes, bool graphicEscape)
{
    Cells()[std::size_t(address)] = CharacterCell(character, attributes, graphicEscape);
}

void Tn3270Family::PutDoubleByteCharacter(int address, std::uint8_t high, std::uint8_t low,
                                          const CharacterAttributes& attributes,
                                          bool graphicEscape)
{
    const int size = ScreenSize();
    const int second = (address + 1) % size;
    PutCharacter(address, 0, attributes, graphicEscape);
    PutCharacter(second, 0, attributes, graphicEscape);
    const unsigned character = unsigned(high) << 8 | low;
    if (character > 255 && second > address) {
        m_session.PutChar(address, character);
    } else {
        // A pair split by the wrap, or one with a null high byte, goes in cell by cell.
        m_session.PutChar(address, high);
        m_session.PutChar(second, low);
    }
}

void Tn3270Family::ApplyAttributePair(std::uint8_t type, std::uint8_t value,
                                      std::uint8_t* cellBytes)
{
    switch (type) {
    case XaFieldAttribute: cellBytes[1] = value | FaForced; break;
    case XaValidation: cellBytes[2] = value; break;
    case XaOutlining: cellBytes[3] = value; break;
    case XaTransparency: cellBytes[4] = value; break;
    case XaHighlighting: cellBytes[5] = value; break;
    case XaCharacterSet:
        cellBytes[6] = value;
        cellBytes[9] = MarkerOfCharacterSet(value);
        break;
    case XaForeground: cellBytes[7] = value; break;
    case XaBackground: cellBytes[8] = value; break;
    case XaInputControl: cellBytes[10] = value; break;
    default: break;
    }
}

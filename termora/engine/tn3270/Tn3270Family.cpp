#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/filetransfer/IndFileTransfer.h"

#include "termora/engine/FamilyTraceLine.h"
#include "termora/engine/SessionServices.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/QueryReplySet3270.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace tn3270;

namespace {

using CellBytes = std::array<std::uint8_t, sizeof(ScreenCell)>;

// Why the trace drops an order or structured field.
constexpr const char* kCutShort = "cut short";
constexpr const char* kBadAddress = "address past the largest screen";
constexpr const char* kOrderAsCharacter = "an order code as its character";
constexpr const char* kHalfCharacter = "half a double-byte character";
constexpr const char* kBadLength = "bad length";
constexpr const char* kUnknownType = "unknown type";
constexpr const char* kNotEndOfJob = "not an end of job";
constexpr const char* kNoTransfer = "no file transfer";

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

std::uint16_t ReadBigEndian(const std::uint8_t* bytes)
{
    return std::uint16_t((bytes[0] << 8) | bytes[1]);
}

void PutBigEndian(std::uint8_t* bytes, int value)
{
    bytes[0] = std::uint8_t((value >> 8) & 0xFF);
    bytes[1] = std::uint8_t(value & 0xFF);
}

} // namespace

// ---- Install and remove ----

void Tn3270Family::Install(bool printer)
{
    m_state = Tn3270State();
    m_state.printer = printer;
    // A line typed for the host that was is never sent to the next one.
    m_nvtLine.clear();
    m_state.defaultRows = m_session.DefaultRows();
    m_state.defaultColumns = m_session.DefaultColumns();
    m_state.alternateRows = m_session.AlternateRows();
    m_state.alternateColumns = m_session.AlternateColumns();
    m_session.SetScreenSize(m_state.defaultRows, m_state.defaultColumns,
                            m_state.alternateRows * m_state.alternateColumns);
    ClearScreen();
    if (IndFileTransfer* transfer = m_session.FileTransfer())
        transfer->Attach(this);
}

void Tn3270Family::Remove()
{
    if (IndFileTransfer* transfer = m_session.FileTransfer())
        transfer->Attach(nullptr);
    m_state.bindImage.clear();
    m_state.replyMode.clear();
}

// ---- Records ----

bool Tn3270Family::Tn3270EOn() const
{
    return m_session.Get3270EState() != State3270EOff;
}

bool Tn3270Family::ResponsesAgreed() const
{
    return (m_session.Functions3270E() & Function3270EResponses) != 0;
}

int Tn3270Family::ProcessRecord(int length, const std::uint8_t* bytes)
{
    if (length <= 0 || !bytes)
        return 0;
    // The keys typed ahead while the host had the keyboard are replayed once it gives it back.
    const bool wasLocked = KeyboardLocked();
    const int result = ProcessRecordData(length, bytes);
    if (wasLocked && !KeyboardLocked())
        m_session.KeyboardUnlocked();
    return result;
}

int Tn3270Family::ProcessRecordData(int length, const std::uint8_t* bytes)
{
    m_state.answered = false;
    if (Tn3270EOn()) {
        // A record too short for its header carries nothing to act on.
        if (length < int(m_state.lastHeader.size()))
            return 0;
        std::copy_n(bytes, m_state.lastHeader.size(), m_state.lastHeader.begin());
        bytes += m_state.lastHeader.size();
        length -= int(m_state.lastHeader.size());
        if (!ProcessHeader(bytes, length))
            return 0;
        if (length <= 0) {
            SendPositiveResponse();
            return 0;
        }
    } else if (m_state.printer) {
        // Plain TN3270 marks SCS data with a leading 0x00.
        m_state.scsData = bytes[0] == 0x00;
    }
    if (m_state.printer && m_state.scsData) {
        PrintScs(bytes, length);
        return 0;
    }
    return ProcessCommand(bytes, length);
}

bool Tn3270Family::ProcessHeader(const std::uint8_t* data, int length)
{
    const std::uint8_t type = m_state.lastHeader[0];
    switch (m_session.Get3270EState()) {
    case State3270EBound:
        if (type == Dt3270Data || type == DtScsData) {
            m_state.scsData = type == DtScsData;
            return true;
        }
        if (type == DtPrintEoj && m_state.printer)
            m_session.PrintJobs().FinishPrintJob(true);
        if (type == DtUnbind) {
            if (m_state.printer)
                m_session.PrintJobs().FinishPrintJob(true);
            m_state.bindImage.clear();
            ApplyBindImage();
            m_session.Set3270EState(State3270ESscpLu);
        } else if (type == DtNvtData) {
            ApplyBindImage();
            m_session.Set3270EState(State3270ENvt);
            // Line mode starts with an empty line: what was typed in an earlier one is gone.
            m_nvtLine.clear();
            m_session.WriteLineModeText(data, length, false);
            return false;
        }
        SendPositiveResponse();
        return false;
    case State3270ESscpLu:
        if (type == DtBindImage) {
            m_state.bindImage.assign(data, data + std::max(length, 0));
            ApplyBindImage();
            m_session.Set3270EState(State3270EBound);
        } else if (type == DtNvtData) {
            m_session.WriteLineModeText(data, length, false);
            return false;
        } else if (type == DtSscpLuData) {
            m_session.WriteLineModeText(data, length, true);
            m_state.sscpLuStart = m_state.sscpLuEnd = m_session.CursorAddress();
            return false;
        }
        SendPositiveResponse();
        return false;
    case State3270ENvt:
        if (type == Dt3270Data) {
            m_state.scsData = false;
            ApplyBindImage();
            m_session.Set3270EState(State3270EBound);
            return true;
        }
        if (type == DtNvtData) {
            m_session.WriteLineModeText(data, length, false);
            return false;
        }
        SendPositiveResponse();
        return false;
    default:
        SendPositiveResponse();
        return false;
    }
}

void Tn3270Family::TraceCode(const char* kind, const CodeName* row, std::uint8_t code,
                             const char* dropped)
{
    m_session.TraceLine(';', FamilyTraceLine("3270", kind, row ? row->name : nullptr,
                                             row ? row->reference : nullptr, code, dropped));
}

const std::array<Tn3270Family::Command, 15> Tn3270Family::kCommands = {{
    {{CmdWrite, "W", kCommandsReference}, &Tn3270Family::WriteCommand},
    {{CmdWriteSna, "W", kCommandsReference}, &Tn3270Family::WriteCommand},
    {{CmdEraseWrite, "EW", kCommandsReference}, &Tn3270Family::EraseWriteCommand},
    {{CmdEraseWriteSna, "EW", kCommandsReference}, &Tn3270Family::EraseWriteCommand},
    {{CmdEraseWriteAlternate, "EWA", kCommandsReference},
     &Tn3270Family::EraseWriteAlternateCommand},
    {{CmdEraseWriteAlternateSna, "EWA", kCommandsReference},
     &Tn3270Family::EraseWriteAlternateCommand},
    {{CmdReadBuffer, "RB", kCommandsReference}, &Tn3270Family::ReadBufferCommand},
    {{CmdReadBufferSna, "RB", kCommandsReference}, &Tn3270Family::ReadBufferCommand},
    {{CmdReadModified, "RM", kCommandsReference}, &Tn3270Family::ReadModifiedCommand},
    {{CmdReadModifiedSna, "RM", kCommandsReference}, &Tn3270Family::ReadModifiedCommand},
    {{CmdReadModifiedAll, "RMA", kCommandsReference}, &Tn3270Family::ReadModifiedCommand},
    {{CmdEraseAllUnprotected, "EAU", kCommandsReference},
     &Tn3270Family::EraseAllUnprotectedCommand},
    {{CmdEraseAllUnprotectedSna, "EAU", kCommandsReference},
     &Tn3270Family::EraseAllUnprotectedCommand},
    {{CmdWriteStructuredField, "WSF", kCommandsReference},
     &Tn3270Family::ProcessStructuredFields},
    {{CmdWriteStructuredFieldSna, "WSF", kCommandsReference},
     &Tn3270Family::ProcessStructuredFields},
}};

int Tn3270Family::ProcessCommand(const std::uint8_t* bytes, int length)
{
    const auto row = std::find_if(kCommands.begin(), kCommands.end(),
                                  [code = bytes[0]](const Command& c) { return c.id.code == code; });
    const bool known = row != kCommands.end();
    if (m_session.IsTracing())
        TraceCode("command", known ? &row->id : nullptr, bytes[0]);
    if (!known) {
        RejectCommand(ErrorCommandReject);
        return 0;
    }
    return (this->*row->run)(bytes, length);
}

int Tn3270Family::WriteCommand(const std::uint8_t* bytes, int length)
{
    const int result = Write(bytes, length);
    if (result)
        SendPositiveResponse();
    return result;
}

int Tn3270Family::EraseWriteCommand(const std::uint8_t* bytes, int length)
{
    SetScreenSize(m_state.defaultRows, m_state.defaultColumns, true);
    return WriteCommand(bytes, length);
}

int Tn3270Family::EraseWriteAlternateCommand(const std::uint8_t* bytes, int length)
{
    SetScreenSize(m_state.alternateRows, m_state.alternateColumns, true);
    return WriteCommand(bytes, length);
}

int Tn3270Family::ReadBufferCommand(const std::uint8_t* /*bytes*/, int /*length*/)
{
    SendPositiveResponse();
    ReadBuffer(m_state.currentAid);
    return 1;
}

int Tn3270Family::ReadModifiedCommand(const std::uint8_t* /*bytes*/, int /*length*/)
{
    SendPositiveResponse();
    ReadModified(m_state.currentAid, true, true);
    return 1;
}

int Tn3270Family::EraseAllUnprotectedCommand(const std::uint8_t* /*bytes*/, int /*length*/)
{
    EraseAllUnprotected();
    SendPositiveResponse();
    return 1;
}

// ---- The write ----

std::span<ScreenCell> Tn3270Family::Cells()
{
    return m_session.ScreenCells();
}

int Tn3270Family::ScreenSize() const
{
    return std::max(m_session.Rows(), 0) * std::max(m_session.Columns(), 0);
}

void Tn3270Family::Advance()
{
    const int size = ScreenSize();
    m_state.bufferAddress = size > 0 ? (m_state.bufferAddress + 1) % size : 0;
}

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

int Tn3270Family::DbcsCellKind(int address) const
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (!m_session.DoubleByteMode() || address < 0 || address >= size || int(cells.size()) < size)
        return 0;
    const ScreenCell& cell = cells[std::size_t(address)];
    if (cell.attribute)
        return 0;
    if (cell.character == tn3270::ShiftOut)
        return -1;
    if (cell.character == tn3270::ShiftIn)
        return -2;
    // The first cell of the double-byte string the address lies in, or -1.
    int first = -1;
    for (int a = address - 1; a >= 0 && !cells[std::size_t(a)].attribute; --a) {
        if (cells[std::size_t(a)].character == tn3270::ShiftIn)
            break;
        if (cells[std::size_t(a)].character == tn3270::ShiftOut) {
            first = a + 1;
            break;
        }
    }
    if (first < 0 && cell.characterSet == tn3270::CsDoubleByte) {
        first = address;
        while (first > 0 && !cells[std::size_t(first - 1)].attribute
               && cells[std::size_t(first - 1)].characterSet == tn3270::CsDoubleByte)
            --first;
    }
    if (first < 0) {
        const int field = FindFieldAttribute(address);
        if (field >= 0 && cells[std::size_t(field)].characterSet == tn3270::CsDoubleByte)
            first = (field + 1) % size;
    }
    if (first < 0)
        return 0;
    const int kind = (address - first + size) % size % 2 == 0 ? 1 : 2;
    // A first half with a field attribute after it has no second half: a single-byte cell.
    if (kind == 1 && cells[std::size_t((address + 1) % size)].attribute)
        return 0;
    return kind;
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
    const std::uint8_t wcc = bytes[1];
    m_state.lastWcc = wcc;
    CharacterAttributes current;

    int at = 2;
    if (wcc & WccResetMdt)
        for (ScreenCell& cell : Cells().first(std::size_t(ScreenSize())))
            if (cell.attribute)
                cell.attribute &= std::uint8_t(~FaModified);

    // Ends the write early at an order that cannot be carried out (traced as dropped, with the
    // reason): what was written so far stays and shows, and the host hears that its record was
    // not processed whole (a printer prints nothing of it).
    const bool tracing = m_session.IsTracing();
    const auto stop = [this, tracing, bytes, &at](const char* reason) {
        if (tracing)
            TraceCode("order", FindCodeName(kOrderNames, bytes[at]), bytes[at], reason);
        m_session.MarkScreenChanged();
        m_session.MoveCursor(m_session.CursorAddress());
        m_session.InvalidateView();
        RefuseWrite();
        return 0;
    };

    bool lastWasData = false;
    // A printer's prints of this record were all stored.
    bool printed = true;
    while (at < length) {
        const std::uint8_t code = bytes[at];
        // The operand bytes the record still holds after the order byte.
        const int operands = length - at - 1;
        bool data = false;
        const bool order = IsOrderCode(code) || code == OrderDup19;
        switch (code) {
        case OrderProgramTab: {
            const int size = ScreenSize();
            std::span<ScreenCell> cells = Cells();
            int address = m_state.bufferAddress;
            if (lastWasData && !cells[std::size_t(address)].attribute)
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
            at += 1;
            break;
        }
        case OrderGraphicEscape:
            if (operands < 1)
                return stop(kCutShort);
            PutCharacter(m_state.bufferAddress, bytes[at + 1], current, true);
            Advance();
            data = true;
            at += 2;
            break;
        case OrderSetBufferAddress: {
            if (operands < 2)
                return stop(kCutShort);
            const int address = DecodeAddress(bytes[at + 1], bytes[at + 2]);
            if (address < 0)
                return stop(kBadAddress);
            m_state.bufferAddress = address;
            at += 3;
            break;
        }
        case OrderEraseUnprotected: {
            if (operands < 2)
                return stop(kCutShort);
            const int stopAddress = DecodeAddress(bytes[at + 1], bytes[at + 2]);
            if (stopAddress < 0)
                return stop(kBadAddress);
            const int size = ScreenSize();
            std::span<ScreenCell> cells = Cells();
            int address = m_state.bufferAddress;
            // An attribute at the start sets the protection in the loop itself.
            bool protectedField = !cells[std::size_t(address)].attribute
                                  && (GetFieldAttribute(address) & FaProtected) != 0;
            // Equal addresses erase the whole buffer; each cell is visited at most once.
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
            at += 3;
            break;
        }
        case OrderInsertCursor:
            m_session.MoveCursor(m_state.bufferAddress);
            at += 1;
            break;
        case OrderDup19:
            // A printer ignores the rest of the record.
            data = true;
            at = m_state.printer ? length : at + 1;
            break;
        case OrderStartField: {
            if (operands < 1)
                return stop(kCutShort);
            const std::uint8_t attribute = bytes[at + 1];
            ScreenCell cell;
            cell.attribute = attribute | FaForced;
            Cells()[std::size_t(m_state.bufferAddress)] = cell;
            if (attribute & FaModified)
                RestoreKeyboard();
            Advance();
            at += 2;
            break;
        }
        case OrderSetAttribute: {
            if (operands < 2)
                return stop(kCutShort);
            const std::uint8_t type = bytes[at + 1];
            const std::uint8_t value = bytes[at + 2];
            if (type == XaAll) {
                current = CharacterAttributes();
            } else if (type == XaHighlighting || type == XaForeground || type == XaCharacterSet
                       || type == XaBackground || type == XaTransparency) {
                // The same byte positions as in a cell, from byte 2 on.
                std::uint8_t cellBytes[sizeof(ScreenCell)] {};
                std::copy(std::begin(current.bytes), std::end(current.bytes), cellBytes + 2);
                ApplyAttributePair(type, value, cellBytes);
                std::copy(cellBytes + 2, cellBytes + sizeof(ScreenCell), current.bytes);
            }
            at += 3;
            break;
        }
        case OrderStartFieldExtended:
        case OrderModifyField: {
            if (operands < 1 || operands < 1 + 2 * bytes[at + 1])
                return stop(kCutShort);
            const int pairs = bytes[at + 1];
            const std::uint8_t* pair = bytes + at + 2;
            ScreenCell& cell = Cells()[std::size_t(m_state.bufferAddress)];
            if (code == OrderStartFieldExtended || cell.attribute) {
                CellBytes cellBytes {};
                if (code == OrderModifyField)
                    cellBytes = ToBytes(cell);
                else
                    cellBytes[1] = FaForced;
                for (int p = 0; p < pairs; ++p)
                    ApplyAttributePair(pair[2 * p], pair[2 * p + 1], cellBytes.data());
                cellBytes[0] = 0;
                cell = FromBytes(cellBytes);
                Advance();
            }
            at += 2 + 2 * pairs;
            break;
        }
        case OrderRepeatToAddress: {
            if (operands < 3)
                return stop(kCutShort);
            const int stopAddress = DecodeAddress(bytes[at + 1], bytes[at + 2]);
            if (stopAddress < 0)
                return stop(kBadAddress);
            const int size = ScreenSize();
            // After a double-byte cell or a shift-out the repeated character is a pair.
            const int kindBefore = DbcsCellKind((m_state.bufferAddress - 1 + size) % size);
            const int width = kindBefore > 0 || kindBefore == -1 ? 2 : 1;
            const bool graphicEscape = bytes[at + 3] == OrderGraphicEscape;
            if (operands < 2 + width + (graphicEscape ? 1 : 0))
                return stop(kCutShort);
            const std::uint8_t* character = bytes + at + (graphicEscape ? 4 : 3);
            // An order code is no character: stored, it would go back to the host as the order.
            if (width == 1 && !graphicEscape && IsOrderCode(character[0]))
                return stop(kOrderAsCharacter);
            // At least once; equal addresses fill the whole buffer.
            int distance = (stopAddress - m_state.bufferAddress + size) % size;
            if (distance == 0)
                distance = size;
            if (width == 2) {
                // Half a double-byte character cannot be written.
                if (distance % 2)
                    return stop(kHalfCharacter);
                for (int n = 0; n < distance; n += 2) {
                    PutDoubleByteCharacter(m_state.bufferAddress, character[0], character[1],
                                           current, graphicEscape);
                    Advance();
                    Advance();
                }
            } else if (int(Cells().size()) >= size && m_state.bufferAddress >= 0
                       && m_state.bufferAddress < size) {
                // One cell, copied over the range.
                const ScreenCell cell = CharacterCell(character[0], current, graphicEscape);
                std::span<ScreenCell> cells = Cells();
                int address = m_state.bufferAddress;
                for (int n = 0; n < distance; ++n) {
                    cells[std::size_t(address)] = cell;
                    address = address + 1 == size ? 0 : address + 1;
                }
            } else {
                for (int n = 0; n < distance; ++n) {
                    PutCharacter(m_state.bufferAddress, character[0], current, graphicEscape);
                    Advance();
                }
            }
            m_state.bufferAddress = stopAddress;
            at += (graphicEscape ? 4 : 3) + width;
            break;
        }
        default: {
            // A run of characters up to the next order, in one pass over the cells.
            const int size = ScreenSize();
            std::span<ScreenCell> cells = Cells();
            data = true;
            if (size <= 0 || int(cells.size()) < size || m_state.bufferAddress < 0
                || m_state.bufferAddress >= size) {
                PutCharacter(m_state.bufferAddress, code, current, false);
                Advance();
                at += 1;
                break;
            }
            ScreenCell cell = CharacterCell(0, current, false);
            int address = m_state.bufferAddress;
            do {
                cell.character = bytes[at];
                cells[std::size_t(address)] = cell;
                address = address + 1 == size ? 0 : address + 1;
                ++at;
                // A printer prints a full buffer before it writes over it (the record's one
                // answer comes at its end).
                if (address == 0 && m_state.printer && !PrintBuffer(wcc | WccStartPrint))
                    printed = false;
            } while (at < length && !IsOrderCode(bytes[at]) && bytes[at] != OrderDup19);
            m_state.bufferAddress = address;
            break;
        }
        }
        if (order && tracing)
            TraceCode("order", FindCodeName(kOrderNames, code), code);
        lastWasData = data;
    }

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

// ---- Addresses ----

void Tn3270Family::EncodeAddress(int address, std::uint8_t out[2])
{
    address = std::max(address, 0);
    if (address < 4096) {
        out[0] = kAddressCodes[std::size_t(address / 64)];
        out[1] = kAddressCodes[std::size_t(address % 64)];
    } else {
        out[0] = std::uint8_t((address / 256) & 0x3F);
        out[1] = std::uint8_t(address % 256);
    }
}

int Tn3270Family::DecodeAddress(std::uint8_t first, std::uint8_t second)
{
    const int address =
        first < 0x40 ? (first << 8) + second : ((first & 0x3F) << 6) + (second & 0x3F);
    if (address < ScreenSize())
        return address;
    if (address >= kLargestScreenCells) {
        RejectCommand(ErrorAddressRange);
        return -1;
    }
    int rows = 27;
    int columns = 132;
    if (address < 32 * 80) {
        rows = 32;
        columns = 80;
    } else if (address < 43 * 80) {
        rows = 43;
        columns = 80;
    }
    if (int(Cells().size()) < rows * columns) {
        m_state.alternateRows = rows;
        m_state.alternateColumns = columns;
    }
    m_session.SetScreenSize(rows, columns, rows * columns);
    m_session.MarkScreenChanged();
    return address;
}

void Tn3270Family::AppendCursorAddress(int address)
{
    std::uint8_t bytes[2];
    EncodeAddress(address, bytes);
    m_session.AppendOutputEscaped(bytes, 2);
}

// ---- Screen and fields ----

void Tn3270Family::SetScreenSize(int rows, int columns, bool clear)
{
    m_session.SetScreenSize(rows, columns, 0);
    if (clear)
        ClearScreen();
}

void Tn3270Family::ClearScreen()
{
    std::fill(Cells().begin(), Cells().end(), ScreenCell());
    m_session.MoveCursor(0);
    m_state.bufferAddress = 0;
    m_state.sscpLuStart = m_state.sscpLuEnd = 0;
    m_state.replyMode.clear();
    m_session.MarkScreenChanged();
}

int Tn3270Family::FindFieldAttribute(int address) const
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (address < 0 || address >= size || int(cells.size()) < size)
        return -1;
    for (int n = 0; n < size; ++n) {
        const int a = (address - n + size) % size;
        if (cells[std::size_t(a)].attribute)
            return a;
    }
    return -1;
}

int Tn3270Family::FindNextFieldAttribute(int address) const
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    if (address < 0 || address >= size || int(cells.size()) < size)
        return -1;
    for (int n = 0; n < size; ++n) {
        const int a = (address + n) % size;
        if (cells[std::size_t(a)].attribute)
            return a;
    }
    return -1;
}

int Tn3270Family::GetFieldAttribute(int address) const
{
    const int size = ScreenSize();
    if (size <= 0)
        return 0x40;
    address = ((address % size) + size) % size;
    const int field = FindFieldAttribute(address);
    if (field < 0)
        return 0x40;
    if (field == address)
        return 0xFF;
    return const_cast<Tn3270Family*>(this)->Cells()[std::size_t(field)].attribute;
}

bool Tn3270Family::IsFieldAttribute(int address) const
{
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    return address >= 0 && address < ScreenSize() && address < int(cells.size())
           && cells[std::size_t(address)].attribute != 0;
}

void Tn3270Family::SetModified(int address)
{
    const int field = FindFieldAttribute(address);
    if (field >= 0)
        Cells()[std::size_t(field)].attribute |= FaModified;
}

void Tn3270Family::ResetModified(int address)
{
    const int field = FindFieldAttribute(address);
    if (field >= 0)
        Cells()[std::size_t(field)].attribute &= std::uint8_t(~FaModified);
}

void Tn3270Family::EraseInput()
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    if (size <= 0 || int(cells.size()) < size)
        return;
    const int first = FindNextFieldAttribute(0);
    if (first < 0) {
        std::fill(cells.begin(), cells.begin() + size, ScreenCell());
        m_session.MoveCursor(0);
        m_session.MarkScreenChanged();
        return;
    }
    int cursor = -1;
    bool protectedField = false;
    for (int n = 0; n < size; ++n) {
        const int a = (first + n) % size;
        ScreenCell& cell = cells[std::size_t(a)];
        if (cell.attribute) {
            protectedField = (cell.attribute & FaProtected) != 0;
            if (!protectedField)
                cell.attribute &= std::uint8_t(~FaModified);
            continue;
        }
        if (protectedField)
            continue;
        cell = ScreenCell();
        if (cursor < 0)
            cursor = a;
    }
    m_session.MoveCursor(cursor < 0 ? 0 : cursor);
    m_session.MarkScreenChanged();
}

int Tn3270Family::EraseAllUnprotected()
{
    RestoreKeyboard();
    EraseInput();
    m_session.InvalidateView();
    return 1;
}

void Tn3270Family::ApplyBindImage()
{
    m_session.HideCaret();
    const std::vector<std::uint8_t>& bind = m_state.bindImage;

    int sendUnit = 0;
    if (bind.size() > 10 && (bind[10] & 0x80))
        sendUnit = std::min((bind[10] >> 4) << (bind[10] & 0x0F), 2048);
    m_session.SetSendUnit(sendUnit);

    int defaultRows = m_session.DefaultRows();
    int defaultColumns = m_session.DefaultColumns();
    int alternateRows = m_session.AlternateRows();
    int alternateColumns = m_session.AlternateColumns();
    if (bind.size() > 24) {
        // A size of zero rows or columns cannot be shown; the profile's sizes stay then.
        const bool defaultUsable = bind[20] && bind[21];
        const bool alternateUsable = bind[22] && bind[23];
        if ((bind[24] == 0x3F || bind[24] == 0x7F) && defaultUsable && alternateUsable) {
            defaultRows = bind[20];
            defaultColumns = bind[21];
            alternateRows = bind[22];
            alternateColumns = bind[23];
        } else if (bind[24] == 0x7E && defaultUsable) {
            defaultRows = alternateRows = bind[20];
            defaultColumns = alternateColumns = bind[21];
        }
    }
    m_state.defaultRows = defaultRows;
    m_state.defaultColumns = defaultColumns;
    m_state.alternateRows = alternateRows;
    m_state.alternateColumns = alternateColumns;
    m_session.SetScreenSize(defaultRows, defaultColumns,
                            std::max(defaultRows * defaultColumns, alternateRows * alternateColumns));
    ClearScreen();
    m_session.InvalidateView();
    RestoreKeyboard();
}

// ---- Responses ----

int Tn3270Family::SendHeader3270E(std::uint8_t dataType, std::uint8_t responseFlag)
{
    if (!Tn3270EOn())
        return 0;
    int sequence = 0;
    if (dataType == DtResponse) {
        sequence = ReadBigEndian(m_state.lastHeader.data() + 3);
    } else if (dataType == Dt3270Data) {
        sequence = m_state.sendSequence;
        if (ResponsesAgreed())
            ++m_state.sendSequence;
    }
    std::uint8_t header[5] = {dataType, 0x00, responseFlag, 0, 0};
    PutBigEndian(header + 3, sequence);
    m_session.AppendOutputEscaped(header, 5);
    return 5 + int(std::count(std::begin(header), std::end(header), telnet::IAC));
}

void Tn3270Family::EndOutputRecord()
{
    const std::uint8_t eor[2] = {telnet::IAC, telnet::EOR};
    m_session.AppendOutput(eor, 2);
}

void Tn3270Family::SendPositiveResponse()
{
    if (!Tn3270EOn() || m_state.lastHeader[2] != RfAlwaysResponse || !ResponsesAgreed()
        || m_state.answered)
        return;
    m_state.answered = true;
    SendHeader3270E(DtResponse, RfPositive);
    const std::uint8_t deviceEnd = 0x00;
    m_session.AppendOutput(&deviceEnd, 1);
    EndOutputRecord();
}

void Tn3270Family::SendNegativeResponse(int code)
{
    if (m_state.answered)
        return;
    if (!Tn3270EOn()) {
        m_state.answered = true;
        static constexpr std::uint8_t kSense[4][2] = {
            {0x10, 0x03}, {0x08, 0x02}, {0x10, 0x05}, {0x08, 0x31}};
        const int index = code >= 0 && code < 4 ? code : 2;
        const std::uint8_t record[5] = {0x01, 0x6C, 0xD9, kSense[index][0], kSense[index][1]};
        m_session.AppendOutput(record, 5);
        EndOutputRecord();
        return;
    }
    if (m_state.lastHeader[2] == RfNoResponse || !ResponsesAgreed())
        return;
    m_state.answered = true;
    SendHeader3270E(DtResponse, RfNegative);
    const std::uint8_t byte = std::uint8_t(code);
    m_session.AppendOutputEscaped(&byte, 1);
    EndOutputRecord();
}

void Tn3270Family::RefuseWrite()
{
    if (m_state.printer)
        AnswerPrint(false, true);
    else if (Tn3270EOn())
        SendNegativeResponse(SenseOperationCheck);
}

void Tn3270Family::RejectCommand(int error)
{
    m_state.lastError = error;
    InhibitKeyboard(KeyboardLockReason::ProgramCheck, true);
    SendNegativeResponse(error == ErrorCommandReject ? SenseCommandReject : SenseOperationCheck);
}

// ---- Structured fields ----

const char* Tn3270Family::StructuredFieldDropped(const std::uint8_t* field, int length) const
{
    switch (field[2]) {
    case SfReadPartition:
        if (length < 5)
            return kCutShort;
        switch (field[4]) {
        case RpQuery:
        case RpQueryList:
        case CmdReadModifiedAll:
        case CmdReadModifiedSna:
        case CmdReadBufferSna:
            return nullptr;
        default:
            return kUnknownType;
        }
    case SfEraseReset:
    case SfSetReplyMode:
        return nullptr;
    case SfPrinterEndOfJob:
        return m_state.printer && length == 7 && field[3] == 0x85 && (field[5] & 0x40)
                   ? nullptr
                   : kNotEndOfJob;
    case SfFileTransfer:
        // IND$FILE's DFT records, while a transfer waits or runs.
        return m_session.FileTransfer() ? nullptr : kNoTransfer;
    case SfOutbound3270:
        if (length < 5)
            return kCutShort;
        switch (field[4]) {
        case CmdEraseAllUnprotectedSna:
        case CmdEraseWriteAlternateSna:
        case CmdWriteSna:
        case CmdEraseWriteSna:
            return nullptr;
        default:
            return kUnknownType;
        }
    default:
        return kUnknownType;
    }
}

int Tn3270Family::ProcessStructuredFields(const std::uint8_t* bytes, int length)
{
    const bool tracing = m_session.IsTracing();
    const auto trace = [this, tracing](std::uint8_t id, const char* dropped) {
        if (tracing)
            TraceCode("structured field", FindCodeName(kStructuredFieldNames, id), id, dropped);
    };
    bool responded = false;
    int at = 1;
    while (at < length) {
        const int remaining = length - at;
        if (remaining < 3)
            break;
        int fieldLength = ReadBigEndian(bytes + at);
        if (fieldLength == 0)
            fieldLength = remaining;
        const std::uint8_t* field = bytes + at;
        // A length that cannot hold its own header, or one past the record, leaves the chain
        // without a start for the next field: the rest of the record is skipped.
        if (fieldLength < 3 || fieldLength > remaining) {
            trace(field[2], kBadLength);
            break;
        }
        const char* dropped = StructuredFieldDropped(field, fieldLength);
        trace(field[2], dropped);
        if (dropped) {
            at += fieldLength;
            continue;
        }
        switch (field[2]) {
        case SfReadPartition:
            if (field[4] == RpQuery || field[4] == RpQueryList) {
                if (!AnswerQuery(field, fieldLength, responded))
                    return 0;
            } else {
                if (!responded)
                    SendPositiveResponse();
                responded = true;
                if (field[4] == CmdReadBufferSna)
                    ReadBuffer(m_state.currentAid);
                else
                    ReadModified(m_state.currentAid, false, true);
            }
            break;
        case SfEraseReset:
            if (fieldLength >= 4 && (field[3] & 0x80))
                SetScreenSize(m_state.alternateRows, m_state.alternateColumns, true);
            else
                SetScreenSize(m_state.defaultRows, m_state.defaultColumns, true);
            break;
        case SfSetReplyMode:
            m_state.replyMode.assign(field, field + fieldLength);
            break;
        case SfPrinterEndOfJob:
            m_session.PrintJobs().FinishPrintJob(true);
            break;
        case SfFileTransfer: {
            IndFileTransfer* transfer = m_session.FileTransfer();
            if (transfer->Active() && !responded) {
                SendPositiveResponse();
                responded = true;
            }
            transfer->HandleDftField(std::span<const std::uint8_t>(field, std::size_t(fieldLength)));
            break;
        }
        case SfOutbound3270:
            // A write that stops answers the record negatively itself (as a printer's write
            // answers it), and the positive answer below is not sent.
            switch (field[4]) {
            case CmdEraseAllUnprotectedSna:
                EraseAllUnprotected();
                break;
            case CmdEraseWriteAlternateSna:
                SetScreenSize(m_state.alternateRows, m_state.alternateColumns, true);
                Write(field + 4, fieldLength - 4);
                break;
            case CmdWriteSna:
                Write(field + 4, fieldLength - 4);
                break;
            case CmdEraseWriteSna:
                SetScreenSize(m_state.defaultRows, m_state.defaultColumns, true);
                Write(field + 4, fieldLength - 4);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
        at += fieldLength;
    }
    if (!responded)
        SendPositiveResponse();
    return 1;
}

bool Tn3270Family::AnswerQuery(const std::uint8_t* field, int length, bool& responded)
{
    const QueryReplySet3270* replies = m_session.QueryReplies();
    if (!replies) {
        SendNegativeResponse(0);
        return false;
    }
    if (!responded)
        SendPositiveResponse();
    responded = true;

    SendHeader3270E(Dt3270Data, RfNoResponse);
    const std::uint8_t aid = AidStructuredField;
    m_session.AppendOutput(&aid, 1);

    // The replies a full query answers, in the order they go out; DBCS-Asia only in double-byte
    // mode, which also takes the double-byte variant of Character Sets.
    const bool doubleByte = m_session.DoubleByteMode();
    // DDM only while a DFT file transfer waits for the host to start it.
    const IndFileTransfer* transfer = m_session.FileTransfer();
    const bool ddm = transfer && transfer->WaitingForDft();
    static constexpr std::array<std::pair<std::uint8_t, int>, 10> kOrder = {{
        {0x80, QueryReplySet3270::Summary},
        {0x81, QueryReplySet3270::UsableArea},
        {0x85, QueryReplySet3270::CharacterSets},
        {0x86, QueryReplySet3270::Color},
        {0x87, QueryReplySet3270::Highlighting},
        {0x88, QueryReplySet3270::ReplyModes},
        {0x91, QueryReplySet3270::DbcsAsia},
        {0x95, QueryReplySet3270::DistributedDataManagement},
        {0x9F, QueryReplySet3270::Reply9F},
        {0xA6, QueryReplySet3270::ImplicitPartition},
    }};
    const auto offered = [&](std::uint8_t code) {
        return (code != 0x91 || doubleByte) && (code != 0x95 || ddm);
    };
    const auto send = [&](int slot) {
        if (slot == QueryReplySet3270::CharacterSets && doubleByte)
            slot = QueryReplySet3270::CharacterSetsDbcs;
        SendReply(replies->Reply(slot), slot);
    };
    static constexpr std::uint8_t kNullReply[4] = {0x00, 0x04, 0x81, 0xFF};

    const std::uint8_t requestType = field[4] == RpQueryList && length > 5 ? field[5] & 0xC0 : 0x80;
    if (requestType == 0x40 || requestType == 0x80) {
        for (const auto& [code, slot] : kOrder)
            if (code != 0x9F && offered(code))
                send(slot);
    } else if (requestType == 0x00) {
        // A list: each named reply once, in the fixed order; codes named twice or unknown count
        // for nothing.
        const std::uint8_t* list = field + 6;
        const std::uint8_t* end = field + length;
        bool any = false;
        for (const auto& [code, slot] : kOrder) {
            if (offered(code) && std::find(list, end, code) != end) {
                send(slot);
                any = true;
            }
        }
        if (!any)
            m_session.AppendOutputEscaped(kNullReply, 4);
    } else {
        m_session.AppendOutputEscaped(kNullReply, 4);
    }
    EndOutputRecord();
    return true;
}

void Tn3270Family::SendReply(std::span<const std::uint8_t> reply, int slot)
{
    if (reply.empty())
        return;
    std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
    const auto patchIds = [&bytes](std::size_t offset, std::pair<int, int> ids) {
        if (ids.first > 0 && ids.second > 0 && offset + 4 <= bytes.size()) {
            PutBigEndian(bytes.data() + offset, ids.first);
            PutBigEndian(bytes.data() + offset + 2, ids.second);
        }
    };
    const IndFileTransfer* transfer = m_session.FileTransfer();
    if (slot == QueryReplySet3270::Summary && bytes.size() > 1) {
        if (transfer && transfer->WaitingForDft()) {
            bytes.push_back(0x95);
            ++bytes[1];
        }
        if (m_session.DoubleByteMode()) {
            bytes.push_back(0x91);
            ++bytes[1];
        }
    } else if (slot == QueryReplySet3270::DistributedDataManagement && bytes.size() >= 10) {
        const int limit = transfer ? transfer->BufferSize() : 0;
        PutBigEndian(bytes.data() + 6, limit);
        PutBigEndian(bytes.data() + 8, limit);
    } else if ((slot == QueryReplySet3270::CharacterSets
                || slot == QueryReplySet3270::CharacterSetsDbcs)
               && bytes.size() > 12) {
        // The identifiers sit at the end of each descriptor: the first descriptor's are the
        // single-byte set's, the next one's (double-byte variant) the double-byte set's.
        const std::size_t descriptor = bytes[12];
        patchIds(9 + descriptor, m_session.HostCodePageIds());
        if (slot == QueryReplySet3270::CharacterSetsDbcs)
            patchIds(9 + 2 * descriptor, m_session.DbcsCodePageIds());
    } else if (slot == QueryReplySet3270::ImplicitPartition && bytes.size() >= 17) {
        PutBigEndian(bytes.data() + 9, m_session.DefaultColumns());
        PutBigEndian(bytes.data() + 11, m_session.DefaultRows());
        PutBigEndian(bytes.data() + 13, m_session.AlternateColumns());
        PutBigEndian(bytes.data() + 15, m_session.AlternateRows());
    }
    m_session.AppendOutputEscaped(bytes.data(), int(bytes.size()));
}

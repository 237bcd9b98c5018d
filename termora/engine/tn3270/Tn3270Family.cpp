/*
 * Takes each record of a 3270 host from its raw bytes to its effect on the screen buffer and the
 * answer sent back. ProcessRecord strips the TN3270E header when that mode is on, lets the header
 * and session state decide whether the data is screen, print or line-mode data, and runs commands
 * through a table of handlers. The handlers share m_state: the last header, the screen sizes, the
 * buffer address and a flag that keeps a record from being answered twice. Install must run first,
 * because it sets the sizes and clears the buffer that the field and address methods walk.
 */
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/filetransfer/IndFileTransfer.h"

#include "termora/engine/FamilyTraceLine.h"
#include "termora/engine/RecordReader.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/tn3270/Tn3270Codes.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace tn3270;

// ---- Install and remove ----

void Tn3270Family::Install(bool printer)
{
    // The whole state is replaced first, so the printer flag and the sizes must be set after this
    // line or they would be lost.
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
    // Clearing comes after sizing because it fills the cells that exist at that moment and homes
    // the cursor.
    ClearScreen();
    if (IndFileTransfer* transfer = m_session.FileTransfer())
        transfer->Attach(this);
}

// Detaches the file transfer so that it no longer refers to this family, then drops what the last
// host had set.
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

// Returns the handler's result, or 0 for an empty record and for records that end at the header or
// go to the printer as SCS.
int Tn3270Family::ProcessRecord(int length, const std::uint8_t* bytes)
{
    if (length <= 0 || !bytes)
        return 0;
    // The record may move or rewrite fields, so what is remembered of the field being typed in no
    // longer holds.
    m_typingField.known = false;
    // The keys typed ahead while the host had the keyboard are replayed once it gives it back.
    const bool wasLocked = KeyboardLocked();
    const int result = ProcessRecordData(length, bytes);
    // Only a change from locked to unlocked counts, and it is reported after the whole record is
    // done, so replayed keys meet the finished screen.
    if (wasLocked && !KeyboardLocked())
        m_session.KeyboardUnlocked();
    return result;
}

int Tn3270Family::ProcessRecordData(int length, const std::uint8_t* bytes)
{
    // Each record starts unanswered; the response methods set this flag, and a second answer to
    // the same record is then suppressed.
    m_state.answered = false;
    if (Tn3270EOn()) {
        // A record too short for its header carries nothing to act on.
        if (length < int(m_state.lastHeader.size()))
            return 0;
        // Kept beyond this call's parsing because a response needs the header's response flag and
        // sequence number.
        std::copy_n(bytes, m_state.lastHeader.size(), m_state.lastHeader.begin());
        bytes += m_state.lastHeader.size();
        length -= int(m_state.lastHeader.size());
        // False means the header's type was dealt with completely, including any response, so no
        // command may be read from the data.
        if (!ProcessHeader(bytes, length))
            return 0;
        // A header without data is only acknowledged. This also guarantees ProcessCommand at least
        // one byte to read.
        if (length <= 0) {
            SendPositiveResponse();
            return 0;
        }
    } else if (m_state.printer) {
        // Plain TN3270 marks SCS data with a leading 0x00.
        m_state.scsData = bytes[0] == 0x00;
    }
    // SCS data has no command byte, so it must leave here before ProcessCommand would take its
    // first byte for one.
    if (m_state.printer && m_state.scsData) {
        PrintScs(bytes, length);
        return 0;
    }
    return ProcessCommand(bytes, length);
}

// Acts on the data type according to the session state and returns true only when the caller
// should go on with the data as SCS or a 3270 command. Line-mode text returns without a response;
// other types handled or ignored here get a positive one if the host asked for it.
bool Tn3270Family::ProcessHeader(const std::uint8_t* data, int length)
{
    const std::uint8_t type = m_state.lastHeader[0];
    switch (m_session.Get3270EState()) {
    case State3270EBound:
        if (type == Dt3270Data || type == DtScsData) {
            m_state.scsData = type == DtScsData;
            return true;
        }
        // No return here: the end of a job still goes on to the positive response below.
        if (type == DtPrintEoj && m_state.printer)
            m_session.PrintJobs().FinishPrintJob(true);
        if (type == DtUnbind) {
            if (m_state.printer)
                m_session.PrintJobs().FinishPrintJob(true);
            // The image is emptied before it is applied, so the screen goes back to the session's
            // own sizes.
            m_state.bindImage.clear();
            ApplyBindImage();
            m_session.Set3270EState(State3270ESscpLu);
        } else if (type == DtNvtData) {
            // The bind image itself is kept, so a later 3270 record in the NVT state can apply the
            // same sizes again.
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
            // A BIND with no data gives an empty image, which ApplyBindImage reads as no sizes and
            // no send unit.
            m_state.bindImage.assign(data, data + std::max(length, 0));
            ApplyBindImage();
            m_session.Set3270EState(State3270EBound);
        } else if (type == DtNvtData) {
            m_session.WriteLineModeText(data, length, false);
            return false;
        } else if (type == DtSscpLuData) {
            m_session.WriteLineModeText(data, length, true);
            // Start and end both take the cursor position left by the host's text, so the range
            // between them begins empty.
            m_state.sscpLuStart = m_state.sscpLuEnd = m_session.CursorAddress();
            return false;
        }
        SendPositiveResponse();
        return false;
    case State3270ENvt:
        if (type == Dt3270Data) {
            // This state accepts no SCS type, and a value left from an earlier print would send
            // the screen data to PrintScs.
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

// A null row is an unknown code: the name and reference are null then, and the code itself
// identifies the line.
void Tn3270Family::TraceCode(const char* kind, const CodeName* row, std::uint8_t code,
                             const char* dropped)
{
    m_session.TraceLine(';', FamilyTraceLine("3270", kind, row ? row->name : nullptr,
                                             row ? row->reference : nullptr, code, dropped));
}

// Local and SNA codes have a row each but share a handler, so a command behaves the same whichever
// code the host uses.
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

// Reads the first byte unchecked, so length must be at least 1. An unknown code locks the keyboard
// and is answered negatively by RejectCommand.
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

// Acknowledges only a write with a nonzero result; after a zero nothing is sent from here.
int Tn3270Family::WriteCommand(const std::uint8_t* bytes, int length)
{
    const int result = Write(bytes, length);
    if (result)
        SendPositiveResponse();
    return result;
}

// Switches to the default size and clears before writing, so the orders of the write are applied
// to an empty screen of the right width.
int Tn3270Family::EraseWriteCommand(const std::uint8_t* bytes, int length)
{
    SetScreenSize(m_state.defaultRows, m_state.defaultColumns, true);
    return WriteCommand(bytes, length);
}

// The alternate size may come from the session, the bind image or an address that DecodeAddress
// had to make room for.
int Tn3270Family::EraseWriteAlternateCommand(const std::uint8_t* bytes, int length)
{
    SetScreenSize(m_state.alternateRows, m_state.alternateColumns, true);
    return WriteCommand(bytes, length);
}

int Tn3270Family::ReadBufferCommand(const std::uint8_t* /*bytes*/, int /*length*/)
{
    // The response goes out as a record of its own, ahead of the record with the buffer's
    // contents.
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

// ---- The buffer ----

std::span<ScreenCell> Tn3270Family::Cells()
{
    return m_session.ScreenCells();
}

int Tn3270Family::ScreenSize() const
{
    return std::max(m_session.Rows(), 0) * std::max(m_session.Columns(), 0);
}

// Wraps from the last cell to the first; a screen without cells gives 0 instead of a division by
// zero.
void Tn3270Family::Advance()
{
    const int size = ScreenSize();
    m_state.bufferAddress = size > 0 ? (m_state.bufferAddress + 1) % size : 0;
}

// Returns 1 or 2 for the first or second half of a double-byte character, -1 for shift-out, -2 for
// shift-in and 0 for anything else. Double-byte text is recognised by a shift-out before it, then
// by the cell's own character set, then by that of its field.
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
    // A shift-in or a field attribute ends the search, since either closes an earlier double-byte
    // string. It does not wrap past cell 0.
    for (int a = address - 1; a >= 0 && !cells[std::size_t(a)].attribute; --a) {
        if (cells[std::size_t(a)].character == tn3270::ShiftIn)
            break;
        if (cells[std::size_t(a)].character == tn3270::ShiftOut) {
            first = a + 1;
            break;
        }
    }
    // Without a shift-out, the string begins where the unbroken run of double-byte cells begins,
    // and halves are counted from there.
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
    // Adding size handles a field that wraps: with 1920 cells and first 1919, address 0 has
    // distance 1 and is a second half.
    const int kind = (address - first + size) % size % 2 == 0 ? 1 : 2;
    // A first half with a field attribute after it has no second half: a single-byte cell.
    if (kind == 1 && cells[std::size_t((address + 1) % size)].attribute)
        return 0;
    return kind;
}

// ---- Addresses ----

void Tn3270Family::EncodeAddress(int address, std::uint8_t out[2])
{
    address = std::max(address, 0);
    // Below 4096 each half holds 6 bits: 1919 is 29 * 64 + 63 and becomes 0x5D 0x7F. Larger
    // addresses use a 14-bit binary form, so 4096 becomes 0x10 0x00.
    if (address < 4096) {
        out[0] = kAddressCodes[std::size_t(address / 64)];
        out[1] = kAddressCodes[std::size_t(address % 64)];
    } else {
        out[0] = std::uint8_t((address / 256) & 0x3F);
        out[1] = std::uint8_t(address % 256);
    }
}

// Returns the address, or -1 after rejecting the command. An address past the current screen but
// within the largest one switches the screen to a size that contains it.
int Tn3270Family::DecodeAddress(std::uint8_t first, std::uint8_t second)
{
    const int address = RecordReader::Address3270(first, second);
    if (address < ScreenSize())
        return address;
    if (address >= kLargestScreenCells) {
        RejectCommand(ErrorAddressRange);
        return -1;
    }
    int rows = 27;
    int columns = 132;
    // The limits are 2560 and 3440 cells: address 2000 selects 32 by 80, 3000 selects 43 by 80 and
    // 3500 selects 27 by 132.
    if (address < 32 * 80) {
        rows = 32;
        columns = 80;
    } else if (address < 43 * 80) {
        rows = 43;
        columns = 80;
    }
    // Tested before the resize: when the buffer is too small for the new size, that size also
    // becomes the alternate one for later erase/write alternates.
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
    // The second byte of a 14-bit address can be 0xFF, which telnet would take for IAC unless
    // escaped.
    m_session.AppendOutputEscaped(bytes, 2);
}

// ---- Screen and fields ----

void Tn3270Family::SetScreenSize(int rows, int columns, bool clear)
{
    m_session.SetScreenSize(rows, columns, 0);
    if (clear)
        ClearScreen();
}

// Besides the cells, resets the positions and the reply mode that referred to the old contents.
void Tn3270Family::ClearScreen()
{
    std::fill(Cells().begin(), Cells().end(), ScreenCell());
    m_session.MoveCursor(0);
    m_state.bufferAddress = 0;
    m_state.sscpLuStart = m_state.sscpLuEnd = 0;
    m_state.replyMode.clear();
    m_session.MarkScreenChanged();
}

// Searches backward from the address, itself included, and wraps, because a field runs on past the
// end of the screen. -1 means an unformatted screen or an address outside it.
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

// The forward counterpart: an attribute at the address itself is found first, so callers looking
// for the following field must start one cell later.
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
    // Brings any address into range, negative ones too: with 1920 cells, -1 becomes 1919.
    address = ((address % size) + size) % size;
    const int field = FindFieldAttribute(address);
    if (field < 0)
        return 0x40;
    // 0xFF marks the attribute cell itself; its protected bit is set, so a test for protection
    // treats the position as protected.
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

// Clearing the bit cannot make the attribute zero, as FaForced stays set; a zero would turn the
// cell into an ordinary character.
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
    // Starting at an attribute means the protection is known before the first character cell.
    // Cells ahead of it belong to the last field and are reached at the end by wrapping.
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
        // The cursor goes to the first unprotected character cell in walk order, or to 0 when
        // there is none.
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
    // The byte is a mantissa and a power of two: 0x85 gives 8 << 5 = 256, and 0x8F is cut to 2048.
    // Without its top bit the send unit stays 0.
    if (bind.size() > 10 && (bind[10] & 0x80))
        sendUnit = std::min((bind[10] >> 4) << (bind[10] & 0x0F), 2048);
    m_session.SetSendUnit(sendUnit);

    // Taken from the session and not from m_state, so sizes of an earlier bind image do not
    // linger.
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
            // With a single size in the image, both erase/write commands give the same screen.
            defaultRows = alternateRows = bind[20];
            defaultColumns = alternateColumns = bind[21];
        }
    }
    m_state.defaultRows = defaultRows;
    m_state.defaultColumns = defaultColumns;
    m_state.alternateRows = alternateRows;
    m_state.alternateColumns = alternateColumns;
    // The cell count covers the larger screen: 24 by 80 with 27 by 132 asks for 3564 cells.
    m_session.SetScreenSize(defaultRows, defaultColumns,
                            std::max(defaultRows * defaultColumns, alternateRows * alternateColumns));
    ClearScreen();
    m_session.InvalidateView();
    RestoreKeyboard();
}

// ---- Responses ----

int Tn3270Family::SendHeader3270E(std::uint8_t dataType, std::uint8_t responseFlag)
{
    // Returns the number of bytes appended, 0 in plain TN3270, where records have no header.
    if (!Tn3270EOn())
        return 0;
    int sequence = 0;
    if (dataType == DtResponse) {
        // A response repeats the sequence number of the record it answers, from bytes 3 and 4 of
        // that header.
        sequence = RecordReader(m_state.lastHeader.data(), int(m_state.lastHeader.size()), 3).Word();
    } else if (dataType == Dt3270Data) {
        sequence = m_state.sendSequence;
        // Data records are numbered only when responses were agreed; otherwise the counter stands
        // still.
        if (ResponsesAgreed())
            ++m_state.sendSequence;
    }
    const std::uint8_t header[5] = {dataType, 0x00, responseFlag, std::uint8_t((sequence >> 8) & 0xFF),
                                    std::uint8_t(sequence & 0xFF)};
    m_session.AppendOutputEscaped(header, 5);
    // Escaping doubles each 0xFF, so sequence 255 makes the header 6 bytes long instead of 5.
    return 5 + int(std::count(std::begin(header), std::end(header), telnet::IAC));
}

void Tn3270Family::EndOutputRecord()
{
    const std::uint8_t eor[2] = {telnet::IAC, telnet::EOR};
    // Appended unescaped: a doubled IAC would be read as data and the record would not end.
    m_session.AppendOutput(eor, 2);
}

void Tn3270Family::SendPositiveResponse()
{
    // Only a record that asked for a response in every case gets a positive one, and only once.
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
        // A code outside 0 to 3 uses the row of the operation check.
        const int index = code >= 0 && code < 4 ? code : 2;
        const std::uint8_t record[5] = {0x01, 0x6C, 0xD9, kSense[index][0], kSense[index][1]};
        // No byte of this record can be 0xFF, so it needs no escaping.
        m_session.AppendOutput(record, 5);
        EndOutputRecord();
        return;
    }
    // Unlike a positive response, this one is also sent when the host asked for errors only.
    if (m_state.lastHeader[2] == RfNoResponse || !ResponsesAgreed())
        return;
    m_state.answered = true;
    SendHeader3270E(DtResponse, RfNegative);
    const std::uint8_t byte = std::uint8_t(code);
    m_session.AppendOutputEscaped(&byte, 1);
    EndOutputRecord();
}

// A printer answers through its print path; a display in plain TN3270 sends nothing.
void Tn3270Family::RefuseWrite()
{
    if (m_state.printer)
        AnswerPrint(false, true);
    else if (Tn3270EOn())
        SendNegativeResponse(SenseOperationCheck);
}

// Records the error number, locks the keyboard and answers negatively; the answered flag then
// stops a positive response to the same record.
void Tn3270Family::RejectCommand(int error)
{
    m_state.lastError = error;
    InhibitKeyboard(KeyboardLockReason::ProgramCheck, true);
    SendNegativeResponse(error == ErrorCommandReject ? SenseCommandReject : SenseOperationCheck);
}

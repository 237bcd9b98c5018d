// The 5250 family's text of the screen for copies, scripts, DDE and WinHLLAPI, the field look-ups
// the screen services share, and the double-byte queries.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/screen/RectangleText.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

namespace {

// Turns screen cells into text and answers position questions from two sources: the cell bytes and
// the format table's fields. GetText hands a rectangle to the shared rectangle code, which calls
// back into GetTextAt for runs of cells; GetTextAt tracks the attribute and shift state as it
// walks. DbcsCellKind and StatusText classify one cell from its field's ideographic value or from
// the shift codes around it. Apart from SetFieldModified, the methods are const and leave the
// screen and table alone.
constexpr std::uint8_t kDup = 0x1C;
constexpr std::uint8_t kFieldMark = 0x1E;
constexpr std::uint8_t kShiftOut = 0x0E;
constexpr std::uint8_t kShiftIn = 0x0F;

// An attribute takes up a cell of its own and is known by its byte value alone, so the look-ups
// here need no format table to find one.
bool IsAttributeByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

} // namespace

bool Tn5250Family::IsFieldAttribute(int address) const
{
    if (address < 0 || address >= CellCount())
        return false;
    return IsAttributeByte(m_session.ScreenCells()[std::size_t(address)].character);
}

// Both ends are inclusive, and the first match in table order wins. -1 means that the address lies
// in no field, for example on an attribute cell before one.
int Tn5250Family::FieldIndexAt(int address) const
{
    const auto& fields = m_state.table.fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (address >= fields[i].first && address <= fields[i].last)
            return int(i);
    return -1;
}

// The search includes the address itself, so an attribute cell finds itself. An address past the
// screen is clamped to the last cell; a negative one gives -1.
int Tn5250Family::AttributeBefore(int address) const
{
    auto cells = m_session.ScreenCells();
    for (int at = std::min(address, CellCount() - 1); at >= 0; --at)
        if (IsAttributeByte(cells[std::size_t(at)].character))
            return at;
    return -1;
}

void Tn5250Family::SetFieldModified(int index)
{
    auto& fields = m_state.table.fields;
    // An index outside the table is ignored, so FieldIndexAt's -1 can be passed straight in.
    if (index < 0 || index >= int(fields.size()))
        return;
    // Through the keyboard's own marking: every segment of a continued field gets MDT, so that a
    // read answer carries the whole field.
    SetModified(fields[std::size_t(index)]);
}

// Appends to text and returns the number of characters added, which can differ from the cells
// read: a double-byte pair gives one character, and colour bytes or blank compression change the
// count too. currentAttribute is carried in and out, so a caller can continue a later run with it.
int Tn5250Family::GetTextAt(int address, int count, QString& text, int& currentAttribute,
                            int flags) const
{
    const int size = CellCount();
    if (address < 0 || address >= size || count <= 0)
        return 0;
    auto cells = m_session.ScreenCells();
    const bool monochrome = m_session.TerminalOptions() & termopt::Monochrome;
    const bool doubleByte = m_session.DoubleByteMode();
    // 0 means that the caller knows no attribute yet; with none before the address, 0x20 is
    // assumed.
    if (currentAttribute == 0) {
        const int before = AttributeBefore(address);
        currentAttribute = before >= 0 ? cells[std::size_t(before)].character : 0x20;
    }
    // Whether a shift-out is in force at the first cell (searched back within the field).
    bool shiftedOut = false;
    if (doubleByte) {
        for (int at = address - 1; at >= 0; --at) {
            const std::uint8_t byte = cells[std::size_t(at)].character;
            if (IsAttributeByte(byte) || byte == kShiftIn)
                break;
            if (byte == kShiftOut) {
                shiftedOut = true;
                break;
            }
        }
    }

    const int start = int(text.size());
    // Clamped to the screen end: with 1920 cells, address 1900 and count 50, end is 1920.
    const int end = address + std::min(count, size - address);
    int blanks = 0;
    // Compression holds blanks back until the run's length is known: three blanks between A and B
    // become one tab, a single blank stays a space.
    auto flushBlanks = [&] {
        if (blanks >= 2 && (flags & TextCompressBlanks))
            text.append(QChar(u'\t'));
        else
            text.append(QString(blanks, QChar(u' ')));
        blanks = 0;
    };
    auto put = [&](char16_t character) {
        if ((flags & TextCompressBlanks) && character == u' ') {
            ++blanks;
            return;
        }
        if (blanks)
            flushBlanks();
        if (flags & TextColourBytes)
            text.append(QChar(char16_t(AttributeLook(std::uint8_t(currentAttribute), monochrome)
                                       & 0xF0)));
        text.append(QChar(character));
    };

    for (int at = address; at < end; ++at) {
        const std::uint8_t byte = cells[std::size_t(at)].character;
        if (IsAttributeByte(byte)) {
            // Leaves before currentAttribute changes, so the caller keeps the attribute of the
            // text just read.
            if (flags & TextStopAtAttribute)
                break;
            currentAttribute = byte;
            // An attribute ends a shift-out, matching the backward search above, which also stops
            // at one.
            shiftedOut = false;
            if (flags & TextAttributeBytes)
                put(char16_t(FieldDescriptionByte(at + 1 < size ? at + 1 : at)));
            else
                put((flags & TextAttributeAsTab) ? u'\t' : u' ');
            continue;
        }
        const bool nonDisplay =
            (AttributeLook(std::uint8_t(currentAttribute), monochrome) & 0x0F) == 0x0F;
        // Hidden cells still yield one character each, so later text keeps its position.
        if (nonDisplay && !(flags & TextShowNonDisplay)) {
            put((flags & TextNonDisplayNulls) ? u'\0' : u' ');
            continue;
        }
        if (byte == kShiftOut || byte == kShiftIn) {
            if (doubleByte)
                shiftedOut = byte == kShiftOut;
            put(u' ');
        } else if (byte == kDup) {
            put(u'*');
        } else if (byte == kFieldMark) {
            // A pair is joined only if its second byte is inside the run and is neither an
            // attribute nor a shift-in; 0x42 and 0xC1 are looked up as 0x42C1. Otherwise the byte
            // is converted alone.
            put(u';');
        } else if (doubleByte && shiftedOut && at + 1 < end
                   && !IsAttributeByte(cells[std::size_t(at + 1)].character)
                   && cells[std::size_t(at + 1)].character != kShiftIn) {
            put(m_session.FromHost(std::uint16_t(byte << 8 | cells[std::size_t(at + 1)].character)));
            // Skips the second half, which would otherwise be converted again as a character.
            ++at;
        } else if (byte < 0x40) {
            put(u' ');
        } else {
            const char16_t character = m_session.FromHost(byte);
            put(character < 0x20 ? u' ' : character);
        }
    }
    // The run can end, or stop at an attribute, with blanks still held back.
    if (blanks)
        flushBlanks();
    return int(text.size()) - start;
}

int Tn5250Family::GetText(int left, int top, int width, int height, QString& text, int flags,
                          bool lineEnds, const QString* statusText) const
{
    return rectangletext::Append(left, top, width, height, m_session.Rows(), m_session.Columns(),
                                 lineEnds, statusText, text, [&](int address, int cells) {
                                     // Starting at 0 makes GetTextAt look up the attribute for
                                     // each run, rather than carry over the one from the end of
                                     // the previous run.
                                     int attribute = 0;
                                     GetTextAt(address, cells, text, attribute, flags);
                                 });
}

// Returns 1 for the first half of a double-byte character, 2 for the second, -1 for a shift-out,
// -2 for a shift-in and 0 for anything else.
int Tn5250Family::DbcsCellKind(int address) const
{
    if (!m_session.DoubleByteMode() || address < 0 || address >= CellCount())
        return 0;
    auto cells = m_session.ScreenCells();
    const int index = FieldIndexAt(address);
    if (index >= 0 && m_state.table.fields[std::size_t(index)].ideographic == 0x8220)
        return address % 2 == 0 ? 1 : 2;
    const std::uint8_t byte = cells[std::size_t(address)].character;
    if (byte == kShiftOut)
        return -1;
    if (byte == kShiftIn)
        return -2;
    if (IsAttributeByte(byte))
        return 0;
    const int fieldStart = index >= 0 ? m_state.table.fields[std::size_t(index)].first : 0;
    for (int at = address - 1; at >= fieldStart; --at) {
        const std::uint8_t before = cells[std::size_t(at)].character;
        if (IsAttributeByte(before) || before == kShiftIn)
            return 0;
        // Counts from the cell after the shift-out: with it at 100, address 101 gives 1 and 102
        // gives 2.
        if (before == kShiftOut)
            return (address - at - 1) % 2 == 0 ? 1 : 2;
    }
    return 0;
}

// The cell's own shift code decides first, then its field's ideographic value, and last any shift
// code between the surrounding attributes. An empty string means that none applied.
QString Tn5250Family::StatusText(int address) const
{
    const int size = CellCount();
    if (address < 0 || address >= size)
        return QString();
    auto cells = m_session.ScreenCells();
    const std::uint8_t byte = cells[std::size_t(address)].character;
    if (byte == kShiftIn)
        return QStringLiteral("MIXED (SI)");
    if (byte == kShiftOut)
        return QStringLiteral("MIXED (SO)");
    const int index = FieldIndexAt(address);
    if (index >= 0) {
        const std::uint16_t ideographic = m_state.table.fields[std::size_t(index)].ideographic;
        if (ideographic == 0x8200 || ideographic == 0x8220)
            return QStringLiteral("DBCS");
        if (ideographic == 0x8240 || ideographic == 0x8280 || ideographic == 0x82C0)
            return QStringLiteral("MIXED");
    }
    auto isShift = [&](int at) {
        const std::uint8_t b = cells[std::size_t(at)].character;
        return b == kShiftOut || b == kShiftIn;
    };
    const int before = AttributeBefore(address);
    // With no attribute before the address, before is -1 and the scan starts at cell 0. On an
    // attribute cell, before equals the address, so neither scan runs.
    for (int at = std::max(before + 1, 0); at < address; ++at)
        if (isShift(at))
            return QStringLiteral("MIXED");
    if (!IsAttributeByte(byte)) {
        for (int at = address + 1; at < size && !IsAttributeByte(cells[std::size_t(at)].character);
             ++at)
            if (isShift(at))
                return QStringLiteral("MIXED");
    }
    return QString();
}

#include "termora/engine/vt/VtFamily.h"

#include "common/CodePageConverter.h"
#include "common/TextEncoding.h"
#include "termora/engine/SessionServices.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kEscape = 0x1B;

// Parse states (VtState::parseState).
constexpr std::uint8_t kGround = 0;
constexpr std::uint8_t kEscapeSeen = 3;
constexpr std::uint8_t kControlSequence = 4;
constexpr std::uint8_t kParameterByte = 5;
constexpr std::uint8_t kControlString = 6;

ScreenCell BlankCell(std::uint8_t foreground, std::uint8_t background)
{
    ScreenCell cell;
    cell.character = ' ';
    cell.foreground = foreground;
    cell.background = background;
    return cell;
}

} // namespace

void VtFamily::Reset()
{
    m_state = VtState();
    m_state.bottomMargin = std::int16_t(m_session.Rows() - 1);
    m_session.ClearScreen(BlankCell(m_state.foreground, m_state.background));
}

int VtFamily::HostData(int length, const std::uint8_t* bytes)
{
    if (length <= 0 || !bytes)
        return 0;

    // The bytes up to the next IAC are data; the Telnet parser handles the command. A doubled
    // 0xFF is one data byte 0xFF.
    int consumed = 0;
    int dataLength = 0;
    if (bytes[0] == telnet::IAC) {
        if (length < 2 || bytes[1] != telnet::IAC)
            return 0;
        consumed = 2;
        dataLength = 1;
    } else {
        const std::uint8_t* iac = std::find(bytes, bytes + length, telnet::IAC);
        consumed = dataLength = int(iac - bytes);
    }

    m_session.HideCaret();
    Parse(bytes, dataLength);

    const int columns = m_session.Columns();
    const int column = std::min<int>(m_state.cursorColumn, columns - 1);
    m_session.MoveCursor(m_state.cursorRow * columns + column);
    m_session.InvalidateView();
    return consumed;
}

int VtFamily::Character(char16_t character)
{
    // A CR goes out as CR alone; the Enter key function decides when CR LF is sent.
    const QByteArray bytes =
        WideToMultiByte(QString(QChar(character)), unsigned(m_session.AnsiCodePage()));
    if (bytes.isEmpty())
        return 0;
    // A byte 0xFF of the character is Telnet data and goes doubled.
    QByteArray data;
    data.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        data.append(byte);
        if (std::uint8_t(byte) == telnet::IAC)
            data.append(byte);
    }
    m_session.SendToHost(reinterpret_cast<const std::uint8_t*>(data.constData()),
                         int(data.size()));
    return 1;
}

void VtFamily::Parse(const std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0)
            continue;
        switch (m_state.parseState) {
        case kGround:
            if (byte == kEscape)
                m_state.parseState = kEscapeSeen;
            else
                WriteCharacter(byte);
            break;

        case kEscapeSeen:
            // The byte after ESC: a control sequence, a designation that takes one more byte, a
            // control string, or a sequence of its own (two bytes in all). A new ESC starts over.
            if (byte == '[') {
                m_state.parseState = kControlSequence;
            } else if (byte == '(' || byte == ')' || byte == '*' || byte == '+' || byte == '#'
                       || byte == ' ') {
                m_state.parseState = kParameterByte;
            } else if (byte == ']' || byte == 'P') {
                m_state.parseState = kControlString;
                m_state.stringEscape = false;
            } else if (byte != kEscape) {
                m_state.parseState = kGround;
            }
            break;

        case kControlSequence:
            // Parameters and intermediates (0x20-0x3F) up to the final byte (0x40-0x7E). Controls
            // inside the sequence take effect at once; a byte of 0x80 or above or DEL drops it.
            if (byte == kEscape)
                m_state.parseState = kEscapeSeen;
            else if (byte < 0x20)
                WriteCharacter(byte);
            else if (byte >= 0x40)
                m_state.parseState = kGround;
            break;

        case kParameterByte:
            m_state.parseState = kGround;
            break;

        case kControlString:
            // Up to BEL, CR, ST (0x9C) or ESC backslash.
            if (byte == 0x07 || byte == 0x0D || byte == 0x9C
                || (m_state.stringEscape && byte == '\\')) {
                m_state.parseState = kGround;
                m_state.stringEscape = false;
            } else {
                m_state.stringEscape = byte == kEscape;
            }
            break;

        default:
            m_state.parseState = kGround;
            break;
        }
    }
}

void VtFamily::WriteCharacter(unsigned character)
{
    if (!ScreenAllocated())
        return;
    const int columns = m_session.Columns();
    int row = m_state.cursorRow;
    int column = m_state.cursorColumn;

    switch (character) {
    case 0x07: // BEL
        m_session.Bell();
        return;
    case 0x08: // BS
        if (column >= columns)
            column = columns - 1;
        if (column > 0)
            --column;
        m_state.cursorColumn = std::int16_t(column);
        break;
    case 0x0A: // LF, VT, FF
    case 0x0B:
    case 0x0C:
        if (m_session.TerminalOptions() & termopt::PrefixLfWithCr)
            m_state.cursorColumn = 0;
        AdvanceLine();
        if (m_state.newLineMode)
            m_state.cursorColumn = 0;
        break;
    case 0x0D: // CR
        m_state.cursorColumn = 0;
        break;
    default:
        if (character < 0x20)
            return;

        // Pending wrap after the last column.
        if (column >= columns) {
            if (m_state.autowrap || (m_session.TerminalOptions() & termopt::LineWrap)) {
                AdvanceLine();
                row = m_state.cursorRow;
                column = 0;
            } else {
                column = columns - 1;
            }
        }

        const std::span<ScreenCell> cells = m_session.ScreenCells();
        ScreenCell& cell = cells[std::size_t(row * columns + column)];
        cell.character = std::uint8_t(character & 0xFF);
        cell.attribute = std::uint8_t((cell.attribute & 0x30) | m_state.rendition);
        cell.characterSet = 0;
        cell.foreground = m_state.foreground;
        cell.background = m_state.background;
        if (column + 1 < columns)
            cells[std::size_t(row * columns + column + 1)].characterSet = 0;
        m_session.MarkScreenChanged();
        m_state.cursorColumn = std::int16_t(column + 1);
        break;
    }
}

void VtFamily::AdvanceLine()
{
    if (m_state.cursorRow == m_state.bottomMargin)
        ScrollUp();
    else if (m_state.cursorRow < m_session.Rows() - 1)
        ++m_state.cursorRow;
}

void VtFamily::ScrollUp()
{
    const int rows = m_session.Rows();
    const int columns = m_session.Columns();
    const int top = std::max<int>(m_state.topMargin, 0);
    const int bottom = std::min<int>(m_state.bottomMargin, rows - 1);
    if (top > bottom || !ScreenAllocated())
        return;
    const std::span<ScreenCell> cells = m_session.ScreenCells();
    const auto rowStart = [&cells, columns](int row) {
        return cells.begin() + std::ptrdiff_t(row) * columns;
    };
    std::copy(rowStart(top + 1), rowStart(bottom + 1), rowStart(top));
    std::fill(rowStart(bottom), rowStart(bottom + 1),
              BlankCell(m_state.foreground, m_state.background));
    m_session.MarkScreenChanged();
}

bool VtFamily::ScreenAllocated() const
{
    const int rows = m_session.Rows();
    const int columns = m_session.Columns();
    return rows > 0 && columns > 0
        && m_session.ScreenCells().size() >= std::size_t(rows) * std::size_t(columns);
}

QString VtFamily::RowText(int row) const
{
    if (row < 0 || row >= m_session.Rows() || !ScreenAllocated())
        return QString();
    const int columns = m_session.Columns();
    const std::span<const ScreenCell> cells = m_session.ScreenCells();
    QByteArray bytes;
    bytes.reserve(columns);
    for (int column = 0; column < columns; ++column) {
        const std::uint8_t character = cells[std::size_t(row * columns + column)].character;
        bytes.append(character < 0x20 ? ' ' : char(character));
    }
    return CodePageConverter::fromBytes(bytes, unsigned(m_session.AnsiCodePage()));
}

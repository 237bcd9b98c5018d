// The character families (NVT, ANSI, VT100, VT220): the installer, the host data entry, the byte
// machine and the writing of characters into the cell buffer.
//
// The byte machine shows printable characters and carries out CR, LF, BS and BEL; escape and
// control sequences are recognised and passed over whole, so that what a host sends to format
// its output never shows up as text.
#include "termora/engine/CTermoraSession.h"

#include "common/CodePageConverter.h"
#include "common/TextEncoding.h"
#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionView.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kEscape = 0x1B;

// Profile TerminalOptions bits.
constexpr std::uint32_t kEnableLineWrap = 0x2;
constexpr std::uint32_t kPrefixLfWithCr = 0x10000;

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

void CTermoraSession::InstallCharacterFamily()
{
    m_personality = TerminalPersonality();
    m_personality.Install = &CTermoraSession::InstallCharacterFamily;
    m_personality.Remove = &CTermoraSession::RemoveCharacterFamily;
    m_personality.HostData = &CTermoraSession::HostDataCharacter;
    m_personality.Character = &CTermoraSession::CharacterCharacter;
    m_personality.SetCursor = &CTermoraSession::SetCursorGeneric;

    // A character session uses its alternate size; a 3270 or 5250 session that fell back to NVT
    // keeps the size it has.
    if (IsCharacterFamily(m_requestedFamily)) {
        m_rows = m_alternateRows;
        m_columns = m_alternateColumns;
    }
    m_cellCount = m_rows * m_columns;

    // Reset: modes, margins and colours as after power-on, a blank screen, the cursor home.
    m_vt = VtState();
    m_vt.bottomMargin = std::int16_t(m_rows - 1);
    const ScreenCell blank = BlankCell(m_vt.foreground, m_vt.background);
    if (m_cells.size() != std::size_t(m_cellCount))
        m_cells.assign(std::size_t(m_cellCount), blank);
    else
        std::fill(m_cells.begin(), m_cells.end(), blank);
    m_cursorAddress = 0;
    m_screenChanged = true;

    m_personalityInstalled = true;
}

int CTermoraSession::RemoveCharacterFamily()
{
    m_personality = TerminalPersonality();
    m_personalityInstalled = false;
    return 1;
}

int CTermoraSession::HostDataCharacter(int length, const std::uint8_t* bytes)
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

    if (m_shown && m_view)
        m_view->DestroyCursor();
    ParseVtBytes(bytes, dataLength);

    const int column = std::min<int>(m_vt.cursorColumn, m_columns - 1);
    SetCursorGeneric(m_vt.cursorRow * m_columns + column, 0);
    if (m_shown && m_view && m_screenChanged)
        m_view->InvalidateAll();
    return consumed;
}

int CTermoraSession::CharacterCharacter(char16_t character)
{
    // A CR goes out as CR alone; the Enter key function decides when CR LF is sent.
    const QByteArray bytes = WideToMultiByte(QString(QChar(character)), unsigned(m_ansiCodePage));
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
    SendRaw(reinterpret_cast<const std::uint8_t*>(data.constData()), int(data.size()));
    return 1;
}

void CTermoraSession::ParseVtBytes(const std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0)
            continue;
        switch (m_vt.parseState) {
        case kGround:
            if (byte == kEscape)
                m_vt.parseState = kEscapeSeen;
            else
                WriteVtCharacter(byte);
            break;

        case kEscapeSeen:
            // The byte after ESC: a control sequence, a designation that takes one more byte, a
            // control string, or a sequence of its own (two bytes in all). A new ESC starts over.
            if (byte == '[') {
                m_vt.parseState = kControlSequence;
            } else if (byte == '(' || byte == ')' || byte == '*' || byte == '+' || byte == '#'
                       || byte == ' ') {
                m_vt.parseState = kParameterByte;
            } else if (byte == ']' || byte == 'P') {
                m_vt.parseState = kControlString;
                m_vt.stringEscape = false;
            } else if (byte != kEscape) {
                m_vt.parseState = kGround;
            }
            break;

        case kControlSequence:
            // Parameters and intermediates (0x20-0x3F) up to the final byte (0x40-0x7E). Controls
            // inside the sequence take effect at once; a byte of 0x80 or above or DEL drops it.
            if (byte == kEscape)
                m_vt.parseState = kEscapeSeen;
            else if (byte < 0x20)
                WriteVtCharacter(byte);
            else if (byte >= 0x40)
                m_vt.parseState = kGround;
            break;

        case kParameterByte:
            m_vt.parseState = kGround;
            break;

        case kControlString:
            // Up to BEL, CR, ST (0x9C) or ESC backslash.
            if (byte == 0x07 || byte == 0x0D || byte == 0x9C
                || (m_vt.stringEscape && byte == '\\')) {
                m_vt.parseState = kGround;
                m_vt.stringEscape = false;
            } else {
                m_vt.stringEscape = byte == kEscape;
            }
            break;

        default:
            m_vt.parseState = kGround;
            break;
        }
    }
}

void CTermoraSession::WriteVtCharacter(unsigned character)
{
    if (m_columns <= 0 || m_rows <= 0
        || m_cells.size() < std::size_t(m_rows) * std::size_t(m_columns))
        return;
    const std::uint32_t terminalOptions = m_profile->TerminalOptions;
    int row = m_vt.cursorRow;
    int column = m_vt.cursorColumn;

    switch (character) {
    case 0x07: // BEL
        if (m_frame)
            m_frame->PlayAlert(0);
        return;
    case 0x08: // BS
        if (column >= m_columns)
            column = m_columns - 1;
        if (column > 0)
            --column;
        m_vt.cursorColumn = std::int16_t(column);
        break;
    case 0x0A: // LF, VT, FF
    case 0x0B:
    case 0x0C:
        if (terminalOptions & kPrefixLfWithCr)
            m_vt.cursorColumn = 0;
        AdvanceVtLine();
        if (m_vt.newLineMode)
            m_vt.cursorColumn = 0;
        break;
    case 0x0D: // CR
        m_vt.cursorColumn = 0;
        break;
    default:
        if (character < 0x20)
            return;

        // Pending wrap after the last column.
        if (column >= m_columns) {
            if (m_vt.autowrap || (terminalOptions & kEnableLineWrap)) {
                AdvanceVtLine();
                row = m_vt.cursorRow;
                column = 0;
            } else {
                column = m_columns - 1;
            }
        }

        ScreenCell& cell = m_cells[std::size_t(row * m_columns + column)];
        cell.character = std::uint8_t(character & 0xFF);
        cell.attribute = std::uint8_t((cell.attribute & 0x30) | m_vt.rendition);
        cell.characterSet = 0;
        cell.foreground = m_vt.foreground;
        cell.background = m_vt.background;
        if (column + 1 < m_columns)
            m_cells[std::size_t(row * m_columns + column + 1)].characterSet = 0;
        m_screenChanged = true;
        m_vt.cursorColumn = std::int16_t(column + 1);
        break;
    }

    m_cursorAddress = m_vt.cursorRow * m_columns + std::min<int>(m_vt.cursorColumn, m_columns - 1);
}

void CTermoraSession::AdvanceVtLine()
{
    if (m_vt.cursorRow == m_vt.bottomMargin)
        ScrollVtUp();
    else if (m_vt.cursorRow < m_rows - 1)
        ++m_vt.cursorRow;
}

void CTermoraSession::ScrollVtUp()
{
    const int top = std::max<int>(m_vt.topMargin, 0);
    const int bottom = std::min<int>(m_vt.bottomMargin, m_rows - 1);
    if (top > bottom || m_cells.size() < std::size_t(m_rows) * std::size_t(m_columns))
        return;
    const auto rowStart = [this](int row) {
        return m_cells.begin() + std::ptrdiff_t(row) * m_columns;
    };
    std::copy(rowStart(top + 1), rowStart(bottom + 1), rowStart(top));
    std::fill(rowStart(bottom), rowStart(bottom + 1), BlankCell(m_vt.foreground, m_vt.background));
    m_screenChanged = true;
}

QString CTermoraSession::ScreenRowText(int row) const
{
    if (row < 0 || row >= m_rows || m_cells.size() < std::size_t(m_rows) * std::size_t(m_columns))
        return QString();
    QByteArray bytes;
    bytes.reserve(m_columns);
    for (int column = 0; column < m_columns; ++column) {
        const std::uint8_t character = m_cells[std::size_t(row * m_columns + column)].character;
        bytes.append(character < 0x20 ? ' ' : char(character));
    }
    return CodePageConverter::fromBytes(bytes, unsigned(m_ansiCodePage));
}

// Line mode: a block-mode session's screen used as a plain line terminal. The TN3270E NVT-DATA
// and SSCP-LU-DATA records and the local echo of typing in that mode are written here, row by
// row; the screen wraps to the top instead of scrolling, and every finished row goes to the log.
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"

#include "common/CTermoraCodePage.h"
#include "common/CodePageConverter.h"
#include "common/TextFiles.h"
#include "termora/engine/ports/SessionView.h"

#include <QFile>

#include <algorithm>

namespace {

// The line-mode control bytes.
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kVt = 0x0B;
constexpr std::uint8_t kFf = 0x0C;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kNak = 0x15;

constexpr std::uint8_t kEbcdicBlank = 0x40;
constexpr std::uint8_t kHostSubstitute = 0x3F;
constexpr std::uint8_t kAsciiBlank = 0x20;

} // namespace

bool CTermoraSession::CellsHoldHostCodes() const
{
    return IsRecordFamily(m_currentFamily);
}

// Writes text into the screen as a line terminal does (TN3270E NVT-DATA and SSCP-LU-DATA, the echo
// of typing in line mode): characters from the cursor on, CR, LF/VT/FF, BS, TAB, BEL, and NAK (erase
// the rest of the row, then a new line); other controls are ignored. The screen wraps to its first
// row instead of scrolling, and every finished row is logged. The bytes are converted into host
// codes when the cells hold them, unless `hostCodes` says they are host codes already. The count.
int CTermoraSession::WriteLineModeText(const std::uint8_t* bytes, int count, bool hostCodes)
{
    const int columns = m_columns;
    const int rows = m_rows;
    if (!bytes || count <= 0 || columns <= 0 || rows <= 0)
        return std::max(count, 0);

    HideCaret();
    const int cellLimit = std::min<int>(m_cellCount, int(m_cells.size()));
    const bool convert = CellsHoldHostCodes() && !hostCodes && m_hostCodePage;
    int row = std::clamp(m_cursorAddress / columns, 0, rows - 1);
    int column = std::clamp(m_cursorAddress % columns, 0, columns - 1);

    // The row is finished: it goes to the log, and the next one (the first after the last) starts.
    const auto nextRow = [&] {
        if (ScreenFiles().LoggingEnabled())
            ScreenFiles().Log(GetRowText(row));
        row = row + 1 < rows ? row + 1 : 0;
    };

    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0 || byte >= 0x20) {
            if (column >= columns) {
                nextRow();
                column = 0;
            }
            const int position = row * columns + column;
            if (position < cellLimit) {
                ScreenCell cell;
                cell.character = m_cells[position].character;
                m_cells[position] = cell;
            }
            unsigned code = byte;
            if (convert) {
                // One cell per byte: a code beyond one byte is the host's substitute character.
                code = m_hostCodePage->ToHost(byte);
                if (code > 0xFF)
                    code = kHostSubstitute;
            }
            PutChar(position, code);
            if (column == columns - 1) {
                nextRow();
                column = 0;
            } else {
                ++column;
            }
        } else {
            switch (byte) {
            case kCr:
                column = 0;
                break;
            case kBel:
                Bell();
                break;
            case kBs:
                if (column > 0)
                    --column;
                break;
            case kTab:
                column = std::min((column / 8 + 1) * 8, columns - 1);
                break;
            case kNak: {
                const int start = row * columns + column;
                const int end = std::min((row + 1) * columns, cellLimit);
                if (start < end) {
                    std::fill(m_cells.begin() + start, m_cells.begin() + end, ScreenCell());
                    m_screenChanged = true;
                    ++m_screenChanges;
                }
                column = 0;
                nextRow();
                break;
            }
            case kLf:
            case kVt:
            case kFf:
                nextRow();
                break;
            default:
                break;
            }
        }
        m_cursorAddress = row * columns + column;
    }

    InvalidateView();
    MoveCursor(m_cursorAddress);
    return count;
}

QString CTermoraSession::GetRowText(int row) const
{
    const QString lineEnd = QStringLiteral("\r\n");
    const int columns = m_columns;
    if (row < 0 || row >= m_rows || columns <= 0)
        return lineEnd;
    const int first = row * columns;
    const int end = std::min<int>({first + columns, m_cellCount, int(m_cells.size())});
    if (first >= end)
        return lineEnd;

    const bool host = CellsHoldHostCodes() && m_hostCodePage;
    const std::uint8_t blank = host ? kEbcdicBlank : kAsciiBlank;
    int last = end;
    while (last > first && (m_cells[last - 1].character == 0
                            || m_cells[last - 1].character == blank))
        --last;

    // A null inside the text reads as the blank it shows as, so the log stays plain text.
    QString text;
    if (host) {
        text.reserve(last - first + 2);
        for (int position = first; position < last; ++position) {
            const std::uint8_t code = m_cells[position].character;
            text += code == 0 ? QChar(u' ') : QChar(m_hostCodePage->FromHost(code));
        }
    } else {
        QByteArray characters;
        characters.reserve(last - first);
        for (int position = first; position < last; ++position) {
            const std::uint8_t code = m_cells[position].character;
            characters.append(char(code == 0 ? kAsciiBlank : code));
        }
        text = CodePageConverter::fromBytes(characters, unsigned(m_ansiCodePage));
    }
    return text + lineEnd;
}

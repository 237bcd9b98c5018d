// The character families' text access: rows as text for copies, scripts, WinHLLAPI and the session
// log (line-drawing glyphs as '+', '-' and '|'), and the per-cell queries of the caret.
#include "termora/engine/vt/VtFamily.h"

#include "common/CodePageConverter.h"
#include "termora/engine/ScreenTextArea.h"
#include "termora/engine/SessionServices.h"
#include "termora/engine/vt/VtCellCode.h"

#include <algorithm>

namespace {

constexpr int kTextAtRefused = 0x1;
constexpr int kTextAtBlanksAsTab = 0x4;
constexpr int kTextAtKeepBlanks = 0x400000;

// The copy character of a line-drawing glyph number: corners and crossings '+', horizontal lines
// '-', vertical ones '|', the rest a blank.
char16_t GlyphText(std::uint8_t glyph)
{
    switch (glyph) {
    case 11: case 12: case 13: case 14: case 15: case 23: case 24:
        return u'+';
    case 16: case 17: case 18: case 19: case 20:
        return u'-';
    case 21: case 22: case 25:
        return u'|';
    default:
        return u' ';
    }
}

constexpr unsigned kUtf8 = 65001;

// The text of the cells: one character per cell (a double-width character once for its two
// cells, a joined mark after its character), the single bytes read in the code page (in UTF-8 as
// the code points below 256), a glyph number as its copy character or, without `glyphText`, as a
// blank like the other controls.
QString CellsText(const ScreenCell* cells, int count, unsigned codePage, bool glyphText)
{
    QString text;
    text.reserve(count);
    QByteArray bytes;
    const auto flush = [&] {
        if (bytes.isEmpty())
            return;
        const QString converted = codePage == kUtf8 ? QString::fromLatin1(bytes)
                                                    : CodePageConverter::fromBytes(bytes, codePage);
        // Each byte is one character of a single-byte cell: a code page that does not convert
        // them gives as many replacement characters.
        text += converted.size() == bytes.size() ? converted : QString(bytes.size(), QChar(0xFFFD));
        bytes.resize(0);
    };
    for (int column = 0; column < count; ++column) {
        const ScreenCell& cell = cells[column];
        if (cell.characterSet != VtCellCode::SingleByte) {
            flush();
            if (cell.characterSet == VtCellCode::WideFirst && column + 1 == count)
                text.append(u' ');
            else if (cell.characterSet == VtCellCode::WideSecond && column == 0)
                text.append(u' ');
            else
                text += VtCellCode::CodeText(cell);
            continue;
        }
        if (VtCellCode::IsGlyph(cell))
            bytes.append(glyphText ? char(GlyphText(cell.character)) : ' ');
        else
            bytes.append(char(cell.character));
        if (const char16_t mark = VtCellCode::MarkOf(cell)) {
            flush();
            text.append(QChar(mark));
        }
    }
    flush();
    return text;
}

} // namespace

const ScreenCell* VtFamily::ViewRow(int row) const
{
    const int scrollBack = m_session.ScrollBackLines();
    if (row < 0 || row >= m_screen.Rows())
        return nullptr;
    if (row < scrollBack)
        return m_screen.HistoryRow(scrollBack - row);
    return m_screen.Row(row - scrollBack);
}

QString VtFamily::RowText(int row) const
{
    const ScreenCell* cells = m_screen.Empty() ? nullptr : m_screen.Row(row);
    if (!cells)
        return QString();
    return CellsText(cells, m_screen.Columns(), unsigned(m_session.AnsiCodePage()), false);
}

QString VtFamily::CopyRowText(int row, bool lineEnd, bool trim) const
{
    const ScreenCell* cells = m_screen.Empty() ? nullptr : m_screen.Row(row);
    if (!cells)
        return QString();
    QString text = CellsText(cells, m_screen.Columns(), unsigned(m_session.AnsiCodePage()), true);
    if (trim) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        text.truncate(end);
    }
    if (lineEnd)
        text.append(QLatin1String("\r\n"));
    return text;
}

int VtFamily::GetText(ScreenTextArea& area) const
{
    const qsizetype before = area.text.size();
    const int columns = m_screen.Columns();
    const int left = std::clamp(area.left, 0, columns);
    const int right = std::clamp(area.left + area.width, left, columns);
    const int top = std::max(area.top, 0);
    const int bottom = std::min(area.top + area.height, m_screen.Rows());
    const unsigned codePage = unsigned(m_session.AnsiCodePage());
    for (int row = top; row < bottom && !m_screen.Empty(); ++row) {
        if (const ScreenCell* cells = ViewRow(row))
            area.text.append(CellsText(cells + left, right - left, codePage, true));
        if (area.lineEnds)
            area.text.append(QLatin1String("\r\n"));
    }
    if (area.statusText) {
        area.text.append(m_session.StatusText().leftJustified(80, u' ', true));
        if (area.lineEnds)
            area.text.append(QLatin1String("\r\n"));
    }
    return int(area.text.size() - before);
}

int VtFamily::GetTextAt(int position, int count, QString& text, int flags) const
{
    if (flags & kTextAtRefused)
        return -1;
    const int columns = m_screen.Columns();
    const int size = m_screen.Rows() * columns;
    if (m_screen.Empty() || position < 0 || position >= size || count <= 0) {
        text.clear();
        return 0;
    }
    const bool blanksAsTab = (flags & kTextAtBlanksAsTab) && !(flags & kTextAtKeepBlanks);
    QString result;
    int blanks = 0;
    const auto endBlanks = [&] {
        if (blanks >= 2 && blanksAsTab)
            result.append(u'\t');
        else
            result.append(QString(blanks, u' '));
        blanks = 0;
    };
    for (int address = position; address < size && result.size() < count; ++address) {
        const ScreenCell& cell = m_screen.Cell(address / columns, address % columns);
        // The second cell of a double-width character is in the first one's text.
        if (cell.characterSet == VtCellCode::WideSecond && address % columns != 0)
            continue;
        // A single byte as its value, unconverted (glyph numbers as their copy characters); a
        // code point as its character.
        QString character = cell.characterSet != VtCellCode::SingleByte
            ? VtCellCode::CodeText(cell)
            : QString(QChar(VtCellCode::IsGlyph(cell) ? GlyphText(cell.character)
                                                      : char16_t(cell.character)));
        if (cell.characterSet == VtCellCode::SingleByte && VtCellCode::MarkOf(cell) != 0)
            character += QChar(VtCellCode::MarkOf(cell));
        if (character == QLatin1String(" ") && blanksAsTab) {
            ++blanks;
            continue;
        }
        endBlanks();
        result.append(character);
    }
    endBlanks();
    result.truncate(count);
    text = result;
    return int(text.size());
}

int VtFamily::FlushLog()
{
    const int rows = m_screen.Empty() ? 0 : m_screen.Rows();
    for (int row = 0; row < rows; ++row)
        m_session.LogText(CopyRowText(row, true, false));
    return rows;
}

bool VtFamily::IsDoubleWidth(int position) const
{
    const int columns = m_screen.Columns();
    if (m_screen.Empty() || columns <= 0 || position < 0 || position >= m_screen.Rows() * columns)
        return false;
    return m_screen.Cell(position / columns, position % columns).attribute & VtState::DoubleWidth;
}

bool VtFamily::IsDoubleHeight(int position) const
{
    const int columns = m_screen.Columns();
    if (m_screen.Empty() || columns <= 0 || position < 0 || position >= m_screen.Rows() * columns)
        return false;
    return (m_screen.Cell(position / columns, position % columns).attribute & VtState::LineMask)
        == VtState::DoubleHeightTop;
}

int VtFamily::DbcsCellKind(int position) const
{
    const int columns = m_screen.Columns();
    const int size = m_screen.Rows() * columns;
    if (!m_doubleByteShown || m_screen.Empty() || position < 0 || position >= size)
        return 0;
    const auto cellAt = [&](int address) -> const ScreenCell& {
        return m_screen.Cell(address / columns, address % columns);
    };
    const ScreenCell& cell = cellAt(position);
    if (cell.characterSet == 1 || cell.characterSet == 2)
        return cell.characterSet;
    if (cell.character < 0x80)
        return 0;
    int start = position;
    while (start >= 0 && cellAt(start).character >= 0x80)
        --start;
    if (start < 0)
        return 0;
    const unsigned codePage = unsigned(m_session.AnsiCodePage());
    for (int address = start + 1; address <= position;) {
        if (address == position)
            return 1;
        if (CodePageConverter::isLeadByte(codePage, cellAt(address).character)) {
            if (address + 1 == position)
                return 2;
            address += 2;
        } else {
            ++address;
        }
    }
    return 0;
}

// The character families' text access: rows as text for copies, scripts, WinHLLAPI, DDE and the
// session log (line-drawing glyphs as '+', '-' and '|'), and the per-cell queries of the caret.
// Every text read goes through CellText, one reading of a cell.
#include "termora/engine/vt/VtFamily.h"

#include "common/CodePageConverter.h"
#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/vt/VtCellCode.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// The text character of a line-drawing glyph number: corners and crossings '+', horizontal lines
// '-', vertical ones '|'; degree, plus-minus, less-or-equal, greater-or-equal, pi, not-equal, pound
// and the centred dot as themselves; the rest a blank.
char16_t GlyphText(std::uint8_t glyph)
{
    switch (glyph) {
    case 7:
        return u'\u00B0';
    case 8:
        return u'\u00B1';
    case 26:
        return u'\u2264';
    case 27:
        return u'\u2265';
    case 11: case 12: case 13: case 14: case 15: case 23: case 24:
        return u'+';
    case 16: case 17: case 18: case 19: case 20:
        return u'-';
    case 21: case 22: case 25:
        return u'|';
    case 28:
        return u'\u03C0';
    case 29:
        return u'\u2260';
    case 30:
        return u'\u00A3';
    case 31:
        return u'\u00B7';
    default:
        return u' ';
    }
}

constexpr unsigned kUtf8 = 65001;

// A character and its joined mark as one character: the composed form where Unicode has one,
// else the character alone.
QString Composed(const QString& base, char16_t mark)
{
    const QString composed = (base + QChar(mark)).normalized(QString::NormalizationForm_C);
    const bool one = composed.size() == 1
        || (composed.size() == 2 && composed[0].isHighSurrogate());
    return one ? composed : base;
}

} // namespace

const std::array<char16_t, 256>& VtFamily::ByteTable() const
{
    const unsigned codePage = unsigned(m_session.AnsiCodePage());
    if (m_byteTextCodePage != codePage) {
        // In UTF-8 a single-byte cell holds the code point itself. Any other code page: each byte
        // alone (a lead byte of a double-byte code page, or a byte the code page leaves undefined,
        // reads as the replacement character).
        for (int value = 0; value < 256; ++value) {
            if (codePage == kUtf8 || value < 0x80) {
                m_byteText[std::size_t(value)] = char16_t(value);
                continue;
            }
            const QString converted =
                CodePageConverter::fromBytes(QByteArray(1, char(value)), codePage);
            m_byteText[std::size_t(value)] = converted.size() == 1 ? converted[0].unicode() : u'\uFFFD';
        }
        m_byteTextCodePage = codePage;
    }
    return m_byteText;
}

QString VtFamily::CellText(const ScreenCell& cell, TextReading reading, bool glyphText) const
{
    switch (cell.characterSet) {
    case VtCellCode::SingleByte: {
        const QString base(QChar(SingleByteText(cell, glyphText, ByteTable())));
        const char16_t mark = VtCellCode::MarkOf(cell);
        if (!mark)
            return base;
        return reading == TextReading::Whole ? base + QChar(mark) : Composed(base, mark);
    }
    case VtCellCode::WideSecond:
        return reading == TextReading::Whole ? QString() : QStringLiteral(" ");
    default: {
        if (reading == TextReading::Whole)
            return VtCellCode::CodeText(cell);
        const char32_t code = VtCellCode::CodePointOf(cell);
        const QString base = QString::fromUcs4(&code, 1);
        const char16_t mark = VtCellCode::MarkOf(cell);
        return mark ? Composed(base, mark) : base;
    }
    }
}

char16_t VtFamily::SingleByteText(const ScreenCell& cell, bool glyphText,
                                  const std::array<char16_t, 256>& bytes) const
{
    if (VtCellCode::IsGlyph(cell))
        return glyphText ? GlyphText(cell.character) : u' ';
    return bytes[cell.character];
}

QString VtFamily::CellsText(const ScreenCell* cells, int count, TextReading reading,
                            bool glyphText) const
{
    // Gathered in place, one text made at the end: a row read for the log costs one allocation.
    QVarLengthArray<char16_t, 512> text;
    text.reserve(count);
    const std::array<char16_t, 256>& bytes = ByteTable();
    for (int column = 0; column < count; ++column) {
        const ScreenCell& cell = cells[column];
        // A double-width character cut by the area's edge: its half inside reads as a blank.
        const bool cut = (cell.characterSet == VtCellCode::WideFirst && column + 1 == count)
            || (cell.characterSet == VtCellCode::WideSecond && column == 0);
        if (cut && reading == TextReading::Whole) {
            text.append(u' ');
        } else if (cell.characterSet == VtCellCode::SingleByte && !VtCellCode::MarkOf(cell)) {
            // Most cells: their character, without a text of its own.
            text.append(SingleByteText(cell, glyphText, bytes));
        } else {
            const QString more = CellText(cell, reading, glyphText);
            text.append(reinterpret_cast<const char16_t*>(more.constData()), more.size());
        }
    }
    return QString(reinterpret_cast<const QChar*>(text.constData()), text.size());
}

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
    return CellsText(cells, m_screen.Columns(), TextReading::Whole, false);
}

QString VtFamily::CopyRowText(int row, bool lineEnd, bool trim) const
{
    const ScreenCell* cells = m_screen.Empty() ? nullptr : m_screen.Row(row);
    if (!cells)
        return QString();
    QString text = CellsText(cells, m_screen.Columns(), TextReading::Whole, true);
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
    const TextReading reading =
        (area.flags & screentext::kWholeCharacters) ? TextReading::Whole : TextReading::Cell;
    for (int row = top; row < bottom && !m_screen.Empty(); ++row) {
        const ScreenCell* cells = ViewRow(row);
        if (cells)
            area.text.append(CellsText(cells + left, right - left, reading, true));
        // A line the host's text wrapped reads as one line when the area takes in the wrap.
        const bool wrapped = right == columns && row + 1 < bottom
            && VtCellCode::RowWraps(cells, columns);
        if (area.lineEnds && !wrapped)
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
    // No fields to stop at.
    if (flags & screentext::kStopAtField)
        return -1;
    const int columns = m_screen.Columns();
    const int size = m_screen.Rows() * columns;
    if (m_screen.Empty() || position < 0 || position >= size || count <= 0)
        return 0;
    const bool blanksAsTab =
        (flags & screentext::kCompressBlanks) && !(flags & screentext::kVtKeepBlanks);
    const qsizetype before = text.size();
    // Characters stored: one per cell (whatever its UTF-16 length), one per TAB.
    int stored = 0;
    int blanks = 0;
    const auto endBlanks = [&] {
        if (blanks >= 2) {
            text.append(u'\t');
            ++stored;
        } else if (blanks == 1) {
            text.append(u' ');
            ++stored;
        }
        blanks = 0;
    };
    // The cells are read as GetText reads them.
    for (int address = position; address < size && stored + (blanks > 0) < count; ++address) {
        const QString character =
            CellText(m_screen.Cell(address / columns, address % columns), TextReading::Cell, true);
        if (blanksAsTab && character == QLatin1String(" ")) {
            ++blanks;
            continue;
        }
        endBlanks();
        if (stored == count)
            break;
        text += character;
        ++stored;
    }
    endBlanks();
    return int(text.size() - before);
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

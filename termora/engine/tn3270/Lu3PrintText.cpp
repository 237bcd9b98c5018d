#include "termora/engine/tn3270/Lu3PrintText.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kNewLine = 0x15;
constexpr std::uint8_t kEndOfMedium = 0x19;
constexpr std::uint8_t kSkip = 0x2B;
// Attribute bits 0x0C both set: the field is not displayed.
constexpr std::uint8_t kNonDisplayMask = 0x0C;

bool NonDisplay(std::uint8_t attribute)
{
    return (attribute & kNonDisplayMask) == kNonDisplayMask;
}

// Whether the field that covers the first cell hides its characters: the buffer's last field
// attribute governs it (wrapping around).
bool FirstCellHidden(std::span<const ScreenCell> cells)
{
    const auto last = std::find_if(cells.rbegin(), cells.rend(),
                                   [](const ScreenCell& cell) { return cell.attribute != 0; });
    return last != cells.rend() && NonDisplay(last->attribute);
}

// The cells a 0x2B at `at` skips besides itself: the count in the next cell (1 when 0) plus one.
std::size_t SkipCount(std::span<const ScreenCell> cells, std::size_t at)
{
    const std::size_t count = at + 1 < cells.size() ? std::max<std::size_t>(cells[at + 1].character, 1) : 1;
    return count + 1;
}

// Calls take(code, hidden) for each cell that prints, in buffer order: the character's host code,
// or -1 for a field attribute; hidden when a non-display field covers it. 0x2B and the cells it
// names are skipped. A false answer stops the walk.
template <typename Take>
void WalkCells(std::span<const ScreenCell> cells, Take take)
{
    bool nonDisplay = FirstCellHidden(cells);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ScreenCell& cell = cells[i];
        if (cell.attribute != 0)
            nonDisplay = NonDisplay(cell.attribute);
        else if (cell.character == kSkip) {
            i += SkipCount(cells, i);
            continue;
        }
        if (!take(cell.attribute != 0 ? -1 : int(cell.character), nonDisplay))
            return;
    }
}

} // namespace

QString Lu3PrintText::Lines(std::span<const ScreenCell> cells, int lineLength, bool keepBlankLines,
                            const FromHost& fromHost)
{
    lineLength = std::max(lineLength, 1);
    QString out;
    QString line;
    bool shown = false;
    bool hidden = false;
    int filled = 0;
    const auto endLine = [&] {
        if (shown)
            out += line + QStringLiteral("\r\n");
        else if (hidden || keepBlankLines)
            out += QStringLiteral("\r\n");
        line.clear();
        shown = hidden = false;
        filled = 0;
    };
    WalkCells(cells, [&](int code, bool nonDisplay) {
        QChar c = u' ';
        if (code == kFormFeed && filled == 0) {
            out += u'\f';
        } else if (code > 0 && code != kCarriageReturn && code != kNewLine && code != kEndOfMedium) {
            if (nonDisplay) {
                hidden = true;
            } else {
                c = QChar(fromHost(std::uint8_t(code)));
                shown = shown || c != u' ';
            }
        }
        line += c;
        if (++filled == lineLength)
            endLine();
        return true;
    });
    // Cells skipped at the end leave a line short: it is printed as far as it goes.
    if (filled > 0)
        endLine();
    return out;
}

QString Lu3PrintText::Stream(std::span<const ScreenCell> cells, int pageColumns,
                             const FromHost& fromHost)
{
    pageColumns = std::max(pageColumns, 1);
    QString out;
    QString line;
    WalkCells(cells, [&](int code, bool nonDisplay) {
        QChar c = u' ';
        if (code == kFormFeed && line.isEmpty()) {
            out += u'\f';
        } else if (code > 0 && !nonDisplay) {
            if (code == kEndOfMedium)
                return false;
            if (code == kCarriageReturn || code == kNewLine) {
                out += line + (code == kNewLine ? QStringLiteral("\r\n") : QStringLiteral("\r"));
                line.clear();
                return true;
            }
            c = QChar(fromHost(std::uint8_t(code)));
        }
        line += c;
        if (line.size() >= pageColumns) {
            out += line + QStringLiteral("\r\n");
            line.clear();
        }
        return true;
    });
    if (!line.isEmpty())
        out += line + QStringLiteral("\r\n");
    return out;
}

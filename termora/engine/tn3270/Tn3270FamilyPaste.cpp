// Paste into a 3270 screen: the text typed through the session's key path by the paste mode of
// EditOptions (overlay, field, word wrap, stream), stopping at the first refused character.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

using namespace tn3270;

namespace {

constexpr int kTabStop = 8;
constexpr int kModeField = 1;
constexpr int kModeStream = 4;
constexpr int kModeWordWrap = 8;

bool IsWordText(QChar c)
{
    return c != u' ' && c != u'\t' && c != u'\n' && c != u'\r';
}

} // namespace

bool Tn3270Family::PasteCharacter(char16_t character, int& highest)
{
    if (!m_session.TypeKeyCharacter(character))
        return false;
    highest = std::max(highest, m_session.CursorAddress());
    return true;
}

void Tn3270Family::Paste(const QString& text)
{
    if (KeyboardLocked()) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return;
    }
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    const int rows = std::max(m_session.Rows(), 1);
    std::span<ScreenCell> cells = Cells();
    if (size <= 0 || int(cells.size()) < size)
        return;

    const std::uint32_t options = m_session.EditOptions();
    const int mode = int(options & editopt::PasteModeMask);
    const bool tabAsBlank = (options & editopt::PasteTabsAsSpaces) != 0;
    const int start = m_session.CursorAddress();
    const int startColumn = start % columns;
    int row = start / columns;
    int highest = start;

    m_session.SuspendCursorUpdates(true);
    m_pasting = true;

    // Where the text ended: its length when all of it was used, else the index of the character
    // typing stopped on.
    qsizetype stoppedAt = text.size();
    // The rest of the current text line is dropped (the row is full).
    bool dropping = false;
    const auto nextRow = [&]() {
        ++row;
        dropping = false;
        if (row >= rows)
            return false;
        m_session.MoveCursor(row * columns + startColumn);
        return true;
    };
    // Blanks up to the next tab stop counted from the start column.
    const auto tabBlanks = [&]() {
        const int column = m_session.CursorAddress() % columns;
        return kTabStop - ((column - startColumn) % kTabStop + kTabStop) % kTabStop;
    };

    if (mode == kModeField || mode == kModeWordWrap) {
        // Where the word being typed began (text index and screen address), or -1.
        qsizetype wordIndex = -1;
        int wordAddress = -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'\n') {
                wordIndex = -1;
                if (!nextRow()) {
                    stoppedAt = i;
                    break;
                }
                continue;
            }
            if (c == u'\r' || c == QChar(ShiftOut) || c == QChar(ShiftIn) || dropping)
                continue;
            const int before = m_session.CursorAddress();
            if (c == u'\t') {
                wordIndex = -1;
                bool typed = true;
                if (tabAsBlank) {
                    typed = PasteCharacter(u' ', highest);
                } else {
                    Tab(false);
                    if (m_session.CursorAddress() / columns != row) {
                        m_session.MoveCursor(before);
                        for (int n = tabBlanks(); n > 0 && typed; --n)
                            typed = PasteCharacter(u' ', highest);
                    }
                }
                if (!typed) {
                    stoppedAt = i;
                    break;
                }
                continue;
            }
            if (IsWordText(c) && wordIndex < 0) {
                wordIndex = i;
                wordAddress = before;
            } else if (!IsWordText(c)) {
                wordIndex = -1;
            }
            if (!PasteCharacter(c.unicode(), highest)) {
                stoppedAt = i;
                break;
            }
            const int after = (before + 1) % size;
            if (after < before) {
                stoppedAt = i + 1;
                break;
            }
            if (after % columns != 0 && !cells[std::size_t(after)].attribute)
                continue;
            // The row or the field ends here: the rest of the line goes, unless word wrap can
            // carry a cut word to the next row.
            const bool cut = i + 1 < text.size() && IsWordText(text.at(i + 1)) && wordIndex >= 0;
            qsizetype wordEnd = i + 1;
            while (wordEnd < text.size() && IsWordText(text.at(wordEnd)))
                ++wordEnd;
            if (mode == kModeWordWrap && cut && wordEnd - wordIndex <= columns - startColumn
                && wordAddress / columns == row && row + 1 < rows) {
                for (int a = wordAddress; a <= before; ++a)
                    cells[std::size_t(a)].character = CharBlank;
                if (!nextRow()) {
                    stoppedAt = i;
                    break;
                }
                i = wordIndex - 1;
                wordIndex = -1;
                continue;
            }
            dropping = true;
        }
    } else if (mode == kModeStream) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'\r' || c == QChar(ShiftOut) || c == QChar(ShiftIn))
                continue;
            bool typed = true;
            if (c == u'\n' || (c == u'\t' && !tabAsBlank)) {
                Tab(false);
                highest = std::max(highest, m_session.CursorAddress());
            } else {
                typed = PasteCharacter(c == u'\t' ? u' ' : c.unicode(), highest);
            }
            if (!typed || m_session.CursorAddress() <= start) {
                stoppedAt = typed ? i + 1 : i;
                break;
            }
        }
    } else {
        // Overlay: each character into the next input cell of the row; no auto-skip.
        int column = startColumn;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'\n') {
                column = startColumn;
                if (!nextRow()) {
                    stoppedAt = i;
                    break;
                }
                continue;
            }
            if (c == u'\r' || c == QChar(ShiftOut) || c == QChar(ShiftIn) || dropping)
                continue;
            int count = 1;
            char16_t typedCharacter = c.unicode();
            if (c == u'\t') {
                typedCharacter = u' ';
                if (!tabAsBlank)
                    count = kTabStop - ((column - startColumn) % kTabStop);
            }
            bool refused = false;
            for (int n = 0; n < count && !dropping; ++n) {
                // Attribute cells and protected cells are passed over without using text.
                while (column < columns && !IsUnprotectedCell(row * columns + column))
                    ++column;
                if (column >= columns) {
                    dropping = true;
                    break;
                }
                m_session.MoveCursor(row * columns + column);
                if (!PasteCharacter(typedCharacter, highest)) {
                    refused = true;
                    break;
                }
                ++column;
                m_session.MoveCursor(std::min(row * columns + column, size - 1));
                highest = std::max(highest, row * columns + column);
            }
            if (refused) {
                stoppedAt = i;
                break;
            }
        }
    }

    // Text consumed: all of it, or up to the character typing stopped on (an LF counts).
    qsizetype consumed = stoppedAt;
    if (stoppedAt < text.size() && text.at(stoppedAt) == u'\n')
        ++consumed;
    m_session.AdvancePastePosition(int(consumed));

    m_pasting = false;
    if ((options & editopt::PasteErasesToFieldEnd) && IsUnprotectedCell(m_session.CursorAddress()))
        EraseEof();
    m_session.MoveCursor((options & editopt::PasteMovesCursor) ? std::min(highest, size - 1)
                                                               : start);
    m_session.SuspendCursorUpdates(false);
    m_session.MarkScreenChanged();
    m_session.ScreenChanged(start, false);
}

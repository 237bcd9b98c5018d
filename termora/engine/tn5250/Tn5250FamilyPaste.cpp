// The 5250 family's paste: text typed at the cursor by blocks (optionally with word wrap), as a
// stream through the fields, or overlaid on the input fields only.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/MessageBox.h"
#include "termora/engine/ScreenCell.h"
#include "termora/engine/SessionServices.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

namespace {

constexpr int kTabStop = 8;
constexpr int kEraseEof = 33013;

bool IsBlank(QChar c) { return c == u' '; }

} // namespace

// Paste's own typing: the character goes into the cell at the cursor when it lies in a non-bypass
// field (MDT set) and the cursor moves on, into the next input field after the last cell of one;
// at the end of a field-exit-required field the cursor stays on its last cell. The keyboard's
// field-type checks (TypeInField) do not apply to pasted text yet.
bool Tn5250Family::PasteTypeCharacter(char16_t character)
{
    const int cursor = m_session.CursorAddress();
    const int index = FieldIndexAt(cursor);
    if (index < 0 || m_state.table.fields[std::size_t(index)].Bypass())
        return false;
    const std::uint16_t host = m_session.CharacterToHost(character);
    if (host < 0x40 || host > 0xFE)
        return false;
    m_session.ScreenCells()[std::size_t(cursor)].character = std::uint8_t(host);
    SetFieldModified(index);
    const FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    if (cursor < field.last) {
        m_session.MoveCursor(cursor + 1);
    } else if (!(field.ffw[1] & 0x40)) {
        for (std::size_t i = 1; i <= m_state.table.fields.size(); ++i) {
            const FieldEntry5250& next =
                m_state.table.fields[(std::size_t(index) + i) % m_state.table.fields.size()];
            if (!next.Bypass()) {
                m_session.MoveCursor(next.first);
                break;
            }
        }
    }
    return true;
}

// Nulls from the cursor to the end of its input field and moves to the next input field.
void Tn5250Family::PasteFieldExit()
{
    const int cursor = m_session.CursorAddress();
    const int index = FieldIndexAt(cursor);
    auto& fields = m_state.table.fields;
    if (index < 0 || fields[std::size_t(index)].Bypass())
        return;
    auto cells = m_session.ScreenCells();
    for (int at = cursor; at <= fields[std::size_t(index)].last; ++at)
        cells[std::size_t(at)].character = 0;
    SetFieldModified(index);
    for (std::size_t i = 1; i <= fields.size(); ++i) {
        const FieldEntry5250& next = fields[(std::size_t(index) + i) % fields.size()];
        if (!next.Bypass()) {
            m_session.MoveCursor(next.first);
            return;
        }
    }
}

void Tn5250Family::Paste(const QString& text)
{
    if (KeyboardLocked()) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return;
    }
    const std::uint32_t options = m_session.EditOptions();
    const std::uint32_t mode = options & editopt::PasteModeMask;
    const bool tabsAsSpaces = options & editopt::PasteTabsAsSpaces;
    const int columns = std::max(m_session.Columns(), 1);
    const int rows = m_session.Rows();
    const int size = CellCount();
    const int start = m_session.CursorAddress();
    if (size <= 0 || start < 0 || start >= size)
        return;
    const int startColumn = start % columns;
    const int length = int(text.size());

    int i = 0;                  // the next character of the text
    bool refused = false;       // stopped at a character the field refused
    int lastCursor = start;     // where typing left the cursor after the last character

    auto fieldEndsAt = [&](int cell) {
        const int index = FieldIndexAt(cell);
        return index < 0 || m_state.table.fields[std::size_t(index)].last == cell;
    };

    if (mode == editopt::PasteStream) {
        for (; i < length; ++i) {
            const QChar c = text.at(i);
            const int before = m_session.CursorAddress();
            if (c == u'\r')
                continue;
            if (c == u'\n' || (c == u'\t' && !tabsAsSpaces)) {
                PasteFieldExit();
            } else {
                if (!PasteTypeCharacter(c == u'\t' ? u' ' : c.unicode())) {
                    refused = true;
                    break;
                }
                const int index = FieldIndexAt(before);
                if (index >= 0 && m_session.CursorAddress() == before
                    && m_state.table.fields[std::size_t(index)].last == before
                    && (m_state.table.fields[std::size_t(index)].ffw[1] & 0x40))
                    PasteFieldExit();
            }
            lastCursor = m_session.CursorAddress();
            if (lastCursor <= start) {
                ++i;
                break;
            }
        }
    } else {
        const bool block = mode == editopt::PasteBlock || mode == editopt::PasteBlockWordWrap;
        const bool wrap = mode == editopt::PasteBlockWordWrap;
        int row = start / columns;
        int cell = start;
        bool lineBroken = false;
        // Where the word being typed began in the text and on the screen (-1 none).
        int wordText = -1;
        int wordCell = -1;
        auto nextRow = [&] {
            ++row;
            cell = row * columns + startColumn;
            lineBroken = false;
            wordText = wordCell = -1;
            return row < rows && cell < size;
        };
        // Types one character at `cell` as the mode does; false when pasting stops.
        auto type = [&](char16_t character) {
            if (cell >= size || cell >= (row + 1) * columns)
                return false;
            m_session.MoveCursor(cell);
            const int index = FieldIndexAt(cell);
            const bool input = index >= 0 && !m_state.table.fields[std::size_t(index)].Bypass();
            if (block) {
                if (!PasteTypeCharacter(character)) {
                    refused = true;
                    return false;
                }
                lastCursor = m_session.CursorAddress();
                lineBroken = fieldEndsAt(cell) || cell % columns == columns - 1;
            } else {
                if (input && PasteTypeCharacter(character))
                    lastCursor = m_session.CursorAddress();
                lineBroken = cell % columns == columns - 1;
            }
            ++cell;
            return true;
        };
        auto skipLine = [&] {
            while (i < length && text.at(i) != u'\n')
                ++i;
        };

        bool going = true;
        while (going && i < length) {
            const QChar c = text.at(i);
            if (c == u'\r') {
                ++i;
                continue;
            }
            if (c == u'\n') {
                ++i;
                going = nextRow();
                continue;
            }
            if (lineBroken) {
                if (!block) {
                    skipLine();
                    continue;
                }
                if (!wrap) {
                    if (c == u'\t' && !tabsAsSpaces) {
                        PasteFieldExit();
                        ++i;
                        const int cursor = m_session.CursorAddress();
                        if (cursor / columns == row) {
                            cell = cursor;
                            lineBroken = false;
                            continue;
                        }
                    }
                    skipLine();
                    continue;
                }
                // Word wrap: blanks at the break are dropped.
                if (IsBlank(c)) {
                    ++i;
                    while (i < length && IsBlank(text.at(i)))
                        ++i;
                    lineBroken = false;
                    if (i < length && text.at(i) != u'\n' && text.at(i) != u'\r')
                        going = nextRow();
                    continue;
                }
                const bool continuesWord = wordText >= 0 && wordCell % columns != startColumn;
                if (continuesWord) {
                    // The part typed on this row and the blank before it become blanks.
                    const int blankFrom = std::max(wordCell - 1, row * columns + startColumn);
                    for (cell = blankFrom; cell < wordCell + (i - wordText); ) {
                        const int index = FieldIndexAt(cell);
                        if (index >= 0 && !m_state.table.fields[std::size_t(index)].Bypass()) {
                            m_session.ScreenCells()[std::size_t(cell)].character = 0x40;
                            SetFieldModified(index);
                        }
                        ++cell;
                    }
                    i = wordText;
                }
                going = nextRow();
                continue;
            }
            if (c == u'\t' && !tabsAsSpaces) {
                ++i;
                if (block) {
                    const int back = cell;
                    m_session.MoveCursor(cell);
                    PasteFieldExit();
                    const int cursor = m_session.CursorAddress();
                    if (cursor / columns == row && cursor != back) {
                        cell = cursor;
                        wordText = wordCell = -1;
                        continue;
                    }
                    m_session.MoveCursor(back);
                }
                const int blanks = kTabStop - (cell % columns - startColumn) % kTabStop;
                for (int n = 0; n < blanks && going; ++n)
                    going = type(u' ');
                wordText = wordCell = -1;
                continue;
            }
            const char16_t character = c == u'\t' ? u' ' : c.unicode();
            if (IsBlank(c)) {
                wordText = wordCell = -1;
            } else if (wordText < 0) {
                wordText = i;
                wordCell = cell;
            }
            if (!type(character)) {
                going = false;
                break;
            }
            ++i;
            if (!block && lineBroken && i < length && text.at(i) != u'\n' && text.at(i) != u'\r')
                skipLine();
        }
    }

    // The characters used: one fewer when a refused character does not follow a line feed.
    int used = i;
    if (refused && i > 0 && text.at(i - 1) != u'\n')
        --used;
    m_session.AdvancePastePosition(std::max(used, 0));
    m_session.MoveCursor((options & editopt::PasteMovesCursor) ? lastCursor : start);
    if (options & editopt::PasteErasesToFieldEnd)
        m_session.RunKeyFunction(kEraseEof);
    m_session.MarkScreenChanged();
    m_session.ScreenChanged(start, false);
}

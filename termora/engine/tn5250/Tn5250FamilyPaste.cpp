// The 5250 family's paste: text typed at the cursor by blocks (optionally with word wrap), as a
// stream through the fields, or overlaid on the input fields only.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/ScreenCell.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

namespace {

constexpr int kTabStop = 8;
constexpr char16_t kDupCharacter = 0x1C;
constexpr char16_t kFieldMarkCharacter = 0x1E;

bool IsBlank(QChar c) { return c == u' '; }

} // namespace

// Pasted text is typed as the keyboard types it: the same field checks (a letter in a numeric-only
// field is refused with the operator error typing shows), the same cursor moves at the end of a
// field. Control characters other than DUP and Field Mark are refused as typing refuses them, and
// once the keyboard locks (an auto-enter field sent the screen, an operator error locked it)
// nothing more is typed.
bool Tn5250Family::PasteTypeCharacter(char16_t character)
{
    if (KeyboardLocked())
        return false;
    if (character < 0x20 && character != kDupCharacter && character != kFieldMarkCharacter)
        return false;
    return TypeInField(character) != 0;
}

// Field Exit as the key runs it, while the keyboard is still open.
void Tn5250Family::PasteFieldExit()
{
    if (!KeyboardLocked())
        FieldExitKey(KeyFieldExit);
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
        m_session.RunKeyFunction(KeyEraseEof);
    m_session.MarkScreenChanged();
    m_session.ScreenChanged(start, false);
}

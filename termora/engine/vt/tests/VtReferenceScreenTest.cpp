// The character families' screen after host byte streams, compared cell by cell (and the cursor)
// with libvterm's screen after the same bytes: autowrap, double-width lines, origin mode, the
// United Kingdom set and UTF-8 text (wide characters, combining marks, box drawing), and vttest's
// cursor and autowrap screens as vttest wrote them on a pseudo-terminal.
#include "termora/engine/vt/VtFamily.h"

#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <vterm.h>

namespace {

constexpr int kRows = 6;
constexpr int kColumns = 20;

// libvterm's screen as text: one character per cell (a wide character once for its two cells, its
// combining marks after it), the lines of a double-width row cut to its half.
struct ReferenceScreen
{
    QStringList rows;
    int cursorRow = 0;
    int cursorColumn = 0;
};

// A UTF-8 libvterm terminal of the size after the bytes; the caller frees it.
VTerm* Written(const QByteArray& bytes, int rows, int columns)
{
    VTerm* terminal = vterm_new(rows, columns);
    vterm_set_utf8(terminal, 1);
    vterm_screen_reset(vterm_obtain_screen(terminal), 1);
    vterm_input_write(terminal, bytes.constData(), std::size_t(bytes.size()));
    return terminal;
}

ReferenceScreen Reference(const QByteArray& bytes, QList<bool>& doubleWidthRows, int rows = kRows,
                          int columns = kColumns)
{
    VTerm* terminal = Written(bytes, rows, columns);
    VTermScreen* screen = vterm_obtain_screen(terminal);
    ReferenceScreen result;
    doubleWidthRows.clear();
    for (int row = 0; row < rows; ++row) {
        QString text;
        bool doubleWidth = false;
        for (int column = 0; column < columns; ++column) {
            VTermScreenCell cell {};
            vterm_screen_get_cell(screen, VTermPos {row, column}, &cell);
            doubleWidth = cell.attrs.dwl;
            if (cell.chars[0] == 0xFFFFFFFFu)
                continue; // the second cell of a wide character
            if (cell.chars[0] == 0) {
                text += u' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
                const char32_t code = cell.chars[i];
                text += QString::fromUcs4(&code, 1);
            }
        }
        doubleWidthRows.append(doubleWidth);
        result.rows.append(doubleWidth ? text.left(columns / 2) : text);
    }
    VTermPos cursor {};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &cursor);
    result.cursorRow = cursor.row;
    result.cursorColumn = cursor.col;
    vterm_free(terminal);
    return result;
}

struct ReferenceCase
{
    const char* name;
    QByteArray bytes;
};

// Runs the bytes through the family as the Telnet layer hands them over (a data byte 0xFF
// doubled).
void Feed(VtFamily& vt, const QByteArray& bytes)
{
    QByteArray wire = bytes;
    wire.replace("\xff", QByteArray("\xff\xff"));
    for (qsizetype at = 0; at < wire.size();) {
        const int used = vt.HostData(int(wire.size() - at),
                                     reinterpret_cast<const std::uint8_t*>(wire.constData() + at));
        ASSERT_GT(used, 0);
        at += used;
    }
}

// Both screens row by row and the cursor (a pending wrap as a cursor past the last column or on
// it).
void ExpectSameScreen(const VtFamily& vt, const ReferenceScreen& reference,
                      const QList<bool>& doubleWidthRows, int columns)
{
    for (int row = 0; row < reference.rows.size(); ++row) {
        SCOPED_TRACE(row);
        QString ours = vt.RowText(row);
        if (doubleWidthRows[row])
            ours = ours.left(columns / 2);
        EXPECT_EQ(ours, reference.rows[row]);
    }
    EXPECT_EQ(vt.State().cursorRow, reference.cursorRow);
    EXPECT_EQ(std::min<int>(vt.State().cursorColumn, columns - 1),
              std::min(reference.cursorColumn, columns - 1));
}

class VtReferenceScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A UTF-8 session whose profile has "Enable line wrap" on, as a VT host's profile has.
        session.ansiCodePage = 65001;
        session.terminalOptions = termopt::LineWrap;
        session.scrollBackCapacity = 0;
    }

    testsupport::SessionServicesRecorder session {kRows, kColumns};
    VtFamily vt {session};
};

TEST_F(VtReferenceScreenTest, ScreensAgreeWithLibvterm)
{
    const ReferenceCase cases[] = {
        {"long line wraps", QByteArray("0123456789abcdefghijKLMNOP")},
        {"wrap at the bottom scrolls", QByteArray("\x1b[6;1H") + QByteArray(25, 'x')},
        {"last column then CR LF", QByteArray(20, 'y') + "\r\nz"},
        {"double-width line holds half", "\x1b#6" "0123456789abcdefXYZ"},
        {"double-width line, text written first", "0123456789abcdefghij\r\x1b#6"},
        {"origin mode clamps to the region",
         "\x1b[2;4r\x1b[?6h\x1b[9;3HA\x1b[1;1HB\x1b[?6l\x1b[9;3HC"},
        {"origin mode VPA", "\x1b[3;5r\x1b[?6h\x1b[20dD"},
        {"United Kingdom set", "\x1b(A#1\x1b(B#2"},
        {"UTF-8 accents and symbols", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac 5"},
        {"box drawing", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n\xe2\x94\x82x\xe2\x94\x82"},
        {"wide characters", "a\xe6\x97\xa5\xe6\x9c\xac" "b"},
        {"wide character wraps whole", QByteArray(19, '-') + "\xe4\xb8\xad!"},
        {"combining mark joins its base", "e\xcc\x81" "a\xcc\x88" "x"},
        {"combining mark on a wide character", "\xe6\x97\xa5\xcc\x81z"},
        {"invalid UTF-8", "a\xc3(b\xff" "c"},
        {"four-byte character", "\xf0\x9f\x98\x80" "e"},
        // "Enable line wrap" gives autowrap's start; the host's DECAWM reset rules after it.
        {"autowrap reset by the host", "\x1b[?7l0123456789abcdefghijKLMNOP\r\n"
                                       "\x1b[?7h0123456789abcdefghijKL"},
        {"full reset restores the option's autowrap", "\x1b[?7l\x1b" "c" "0123456789abcdefghijKL"},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        vt.Install(260);
        Feed(vt, c.bytes);
        QList<bool> doubleWidthRows;
        const ReferenceScreen reference = Reference(c.bytes, doubleWidthRows);
        ExpectSameScreen(vt, reference, doubleWidthRows, kColumns);
    }
}

// libvterm's row as automation clients read it: one character per cell (a wide character's second
// cell a blank, a base with its marks in the composed form where there is one, else the base).
QString ReferenceCellRow(const QByteArray& bytes, int row)
{
    VTerm* terminal = Written(bytes, kRows, kColumns);
    VTermScreen* screen = vterm_obtain_screen(terminal);
    QString text;
    for (int column = 0; column < kColumns; ++column) {
        VTermScreenCell cell {};
        vterm_screen_get_cell(screen, VTermPos {row, column}, &cell);
        if (cell.chars[0] == 0xFFFFFFFFu || cell.chars[0] == 0) {
            text += u' ';
            continue;
        }
        QString whole;
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            const char32_t code = cell.chars[i];
            whole += QString::fromUcs4(&code, 1);
        }
        const QString composed = whole.normalized(QString::NormalizationForm_C);
        const char32_t base = cell.chars[0];
        text += composed.toUcs4().size() == 1 ? composed : QString::fromUcs4(&base, 1);
    }
    vterm_free(terminal);
    return text;
}

// A UTF-8 row read as automation clients read it (DDE PS, WinHLLAPI Copy PS, the script's screen)
// has one character per cell, so a client that splits the text by the column count finds every
// cell where the screen shows it.
TEST_F(VtReferenceScreenTest, AutomationTextHasOneCharacterPerCell)
{
    const ReferenceCase cases[] = {
        {"accents and symbols", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac 5"},
        {"wide characters", "a\xe6\x97\xa5\xe6\x9c\xac" "b"},
        {"combining marks", "e\xcc\x81" "a\xcc\x88" "q\xcc\xb8x"},
        {"four-byte character", "\xf0\x9f\x98\x80" "e"},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        vt.Install(260);
        Feed(vt, c.bytes);
        ScreenTextArea area;
        area.width = kColumns;
        area.height = 1;
        vt.GetText(area);
        EXPECT_EQ(area.text, ReferenceCellRow(c.bytes, 0));
        EXPECT_EQ(area.text.toUcs4().size(), kColumns);
    }
}

// A wide character whose second cell is overwritten leaves a blank in its first (libvterm keeps
// the half character).
TEST_F(VtReferenceScreenTest, AWideCharacterHalfOverwrittenLeavesABlank)
{
    vt.Install(260);
    const QByteArray bytes("\xe6\x97\xa5\xe6\x97\xa5\x1b[1;2Hq\x1b[1;3Hr");
    vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    EXPECT_EQ(vt.RowText(0).left(4), QStringLiteral(" qr "));
}

// vttest's screens, as vttest 2.7 wrote them to a 24x80 pseudo-terminal (its answer to DA given):
// menu 1 screens 1-4 (the border of E's and *'s at 80 and 132 columns, autowrap mixed with
// controls at 80 and 132 columns) and menu 2 screen 1 (wrap-around mode set and reset). The
// 132-column screens are compared with a 132-column reference that starts from a cleared screen,
// as DECCOLM leaves it.
TEST(VtReferenceVttestTest, VttestScreensAgreeWithLibvterm)
{
    const struct
    {
        const char* file;
        int columns;
    } screens[] = {
        {"vttest-1-1-border.bin", 80},
        {"vttest-1-2-border-132.bin", 132},
        {"vttest-1-3-autowrap.bin", 80},
        {"vttest-1-4-autowrap-132.bin", 132},
        {"vttest-2-1-wrap-around.bin", 80},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.file);
        QFile file(QStringLiteral(VT_TEST_FIXTURES "/") + QLatin1String(screen.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A VT220 profile made for a Linux host: UTF-8, "Enable line wrap".
        testsupport::SessionServicesRecorder session {24, 80};
        session.ansiCodePage = 65001;
        session.terminalOptions = termopt::LineWrap;
        session.scrollBackCapacity = 0;
        VtFamily vt {session};
        vt.Install(260);
        Feed(vt, bytes);
        ASSERT_EQ(vt.Screen().Columns(), screen.columns);
        QList<bool> doubleWidthRows;
        const QByteArray referenceBytes = screen.columns == 80 ? bytes
                                                                : "\x1b[2J\x1b[H" + bytes;
        const ReferenceScreen reference =
            Reference(referenceBytes, doubleWidthRows, 24, screen.columns);
        ExpectSameScreen(vt, reference, doubleWidthRows, screen.columns);
    }
}

} // namespace

// The character families' byte machine (VtFamily::HostData) against a recorder of the session's
// services, on a 24 x 80 screen with 40 lines of scroll-back. The first byte chooses the family
// (NVT, ANSI, VT100, VT220) and the ANSI code page (1252 or UTF-8), the second the size of the
// pieces the data arrives in; the rest is the host's data, 0xFF doubled as Telnet delivers it.
//
// Two families take the same data: one in a single run, the other in pieces. A sequence cut by a
// piece boundary must carry on where it stopped, so both must end with the same screen, history,
// cursor, margins and answers to the host. Whatever the data holds, the cursor and the margins
// stay on the screen, and the ring keeps its rows and 80 or 132 columns.
//
// The text reads agree: GetText (by cell, as automation clients read it) has one character per
// cell on every row, and GetTextAt over the same cells, one row or several at once, appends the
// same text.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/screen/ScreenPainter.h"
#include "termora/engine/vt/VtFamily.h"
#include "testsupport/SessionServicesRecorder.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kRows = 24;
constexpr int kColumns = 80;
// Lines of history: enough that scrolling fills and then recycles the ring.
constexpr int kScrollBack = 40;

struct Bed {
    std::unique_ptr<testsupport::SessionServicesRecorder> session;
    std::unique_ptr<VtFamily> vt;
};

Bed start(int family, int codePage)
{
    Bed bed;
    bed.session = std::make_unique<testsupport::SessionServicesRecorder>(kRows, kColumns);
    bed.session->ansiCodePage = codePage;
    bed.session->scrollBackCapacity = kScrollBack;
    bed.vt = std::make_unique<VtFamily>(*bed.session);
    bed.vt->Install(family);
    bed.session->TakeLog();
    return bed;
}

// The data as Telnet delivers it: a data byte 0xFF comes doubled.
QByteArray escaped(const QByteArray& data)
{
    return QByteArray(data).replace("\xff", QByteArray("\xff\xff", 2));
}

// Hands the bytes (Telnet data only) to HostData until it has taken them all, as the Telnet
// parser does: a run up to a doubled IAC, then the doubled IAC on its own.
void feed(VtFamily& vt, const QByteArray& bytes)
{
    static const std::uint8_t kDoubledIac[2] = {0xFF, 0xFF};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const int size = int(bytes.size());
    int at = 0;
    while (at < size) {
        int taken = vt.HostData(size - at, data + at);
        if (taken == 0) {
            // Only a doubled IAC is left to the parser: data holds no Telnet command.
            FUZZ_CHECK_MSG(size - at >= 2 && data[at] == 0xFF && data[at + 1] == 0xFF,
                           QStringLiteral("HostData took nothing at byte %1").arg(at));
            taken = vt.HostData(2, kDoubledIac);
            FUZZ_CHECK_MSG(taken == 2,
                           QStringLiteral("a doubled IAC: HostData took %1").arg(taken));
        }
        FUZZ_CHECK_MSG(taken > 0 && taken <= size - at,
                       QStringLiteral("HostData took %1 of %2 bytes").arg(taken).arg(size - at));
        at += taken;
    }
}

// What the family asked of the session beyond the screen, in order: the bytes sent to the host
// (as hex, however the sends were cut) and the titles and host commands.
QString requests(const QStringList& log)
{
    QString text;
    for (const QString& line : log)
        if (line.startsWith(QLatin1String("send ")))
            text += line.mid(5) + u' ';
        else if (line.startsWith(QLatin1String("title "))
                 || line.startsWith(QLatin1String("host command ")))
            text += u'\n' + line + u'\n';
    return text;
}

bool sameRow(const ScreenCell* left, const ScreenCell* right, int columns)
{
    if (!left || !right)
        return left == right;
    return std::memcmp(left, right, std::size_t(columns) * sizeof(ScreenCell)) == 0;
}

void checkInvariants(const VtFamily& vt)
{
    const VtState& state = vt.State();
    const VtScreen& screen = vt.Screen();
    // DECCOLM may switch to 132 columns; nothing changes the rows.
    const int columns = screen.Columns();
    FUZZ_CHECK_MSG(screen.Rows() == kRows && (columns == kColumns || columns == 132),
                   QStringLiteral("%1 x %2").arg(screen.Rows()).arg(columns));
    FUZZ_CHECK(screen.HistoryLines() >= 0 && screen.HistoryLines() <= screen.ScrollBackLimit());
    FUZZ_CHECK_MSG(state.cursorRow >= 0 && state.cursorRow < kRows && state.cursorColumn >= 0
                       && state.cursorColumn <= columns,
                   QStringLiteral("cursor %1,%2").arg(state.cursorRow).arg(state.cursorColumn));
    FUZZ_CHECK_MSG(state.topMargin >= 0 && state.topMargin <= state.bottomMargin
                       && state.bottomMargin < kRows,
                   QStringLiteral("margins %1..%2").arg(state.topMargin).arg(state.bottomMargin));
    FUZZ_CHECK(state.parameterIndex >= 0);
    for (int row = 0; row < kRows; ++row) {
        FUZZ_CHECK(screen.Row(row) != nullptr);
        // A double-width character reads as one character for its two cells, a combining mark
        // with the character it joins.
        FUZZ_CHECK_MSG(ScreenPainter::CharacterStarts(vt.RowText(row)).size() <= columns,
                       QStringLiteral("row %1: %2").arg(row).arg(vt.RowText(row)));
    }
    FUZZ_CHECK(vt.RowText(-1).isEmpty() && vt.RowText(kRows).isEmpty());

    // One character per cell for automation; GetTextAt reads the same cells the same way and
    // appends, also across rows.
    QString allRows;
    for (int row = 0; row < kRows; ++row) {
        ScreenTextArea area;
        area.top = row;
        area.width = columns;
        area.height = 1;
        vt.GetText(area);
        FUZZ_CHECK_MSG(area.text.toUcs4().size() == columns,
                       QStringLiteral("row %1 by cell: %2").arg(row).arg(area.text));
        QString at = QStringLiteral("#");
        vt.GetTextAt(row * columns, columns, at, 0);
        FUZZ_CHECK_MSG(at == u'#' + area.text,
                       QStringLiteral("row %1\nGetText:   %2\nGetTextAt: %3")
                           .arg(row)
                           .arg(area.text, at.mid(1)));
        allRows += area.text;
    }
    QString at;
    vt.GetTextAt(0, kRows * columns, at, 0);
    FUZZ_CHECK_MSG(at == allRows, QStringLiteral("the whole screen at once differs"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    fuzz::FuzzInput input(data, size);
    const std::uint8_t choice = input.byte();
    const int family = 257 + (choice & 3);
    const int codePage = (choice & 4) ? 65001 : 1252;
    const qsizetype piece = 1 + input.byte() % 64;
    const QByteArray bytes = input.rest(16384);

    Bed whole = start(family, codePage);
    feed(*whole.vt, escaped(bytes));
    checkInvariants(*whole.vt);

    Bed pieces = start(family, codePage);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        feed(*pieces.vt, escaped(bytes.mid(at, piece)));
    checkInvariants(*pieces.vt);

    const QString wholeSent = requests(whole.session->log);
    const QString piecesSent = requests(pieces.session->log);
    FUZZ_CHECK_MSG(wholeSent == piecesSent, QStringLiteral("whole: ") + wholeSent
                                                 + QStringLiteral("\npieces: ") + piecesSent);
    const VtState& a = whole.vt->State();
    const VtState& b = pieces.vt->State();
    FUZZ_CHECK(a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn);
    FUZZ_CHECK(a.topMargin == b.topMargin && a.bottomMargin == b.bottomMargin);
    const VtScreen& left = whole.vt->Screen();
    const VtScreen& right = pieces.vt->Screen();
    FUZZ_CHECK(left.Columns() == right.Columns());
    const int columns = left.Columns();
    for (int row = 0; row < kRows; ++row)
        FUZZ_CHECK_MSG(sameRow(left.Row(row), right.Row(row), columns),
                       QStringLiteral("row %1:\nwhole:  %2\npieces: %3")
                           .arg(row)
                           .arg(whole.vt->RowText(row), pieces.vt->RowText(row)));
    FUZZ_CHECK(left.HistoryLines() == right.HistoryLines());
    for (int line = 1; line <= left.HistoryLines(); ++line)
        FUZZ_CHECK_MSG(sameRow(left.HistoryRow(line), right.HistoryRow(line), columns),
                       QStringLiteral("history line %1").arg(line));
    return 0;
}

// The character families in the session: the installed table, the screen the installer sizes and
// clears, removal, and the caret and repaint the family asks of the shown session's view. The
// family's own behaviour is tested against a recorder (vt/tests) and, byte for byte through the
// session, in the fixture files of data/vt/.
#include "termora/engine/ports/ScreenTextArea.h"
#include "termora/engine/ports/ScreenTextFlags.h"
#include "termora/engine/screen/QtScreenPainter.h"
#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace sessiontest;

namespace {

// A session shown in a view.
class ShownSession : public TestSession
{
public:
    using TestSession::TestSession;

    void Show(SessionView* view)
    {
        m_view = view;
        SetShown(true);
    }
};

class SessionVt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = bed.MakeSession<ShownSession>();
        session->InstallPersonality(kFamilyVt220);
    }

    void Host(const QByteArray& bytes) { session->Receive(bytes); }
    QString Row(int row) const { return session->ScreenRowText(row).trimmed(); }

    SessionBed bed;
    std::unique_ptr<ShownSession> session;
};

TEST_F(SessionVt, InstallFillsTheTableAndABlankScreen)
{
    ASSERT_TRUE(session->IsPersonalityInstalled());
    const TerminalPersonality& table = session->Personality();
    EXPECT_TRUE(table.Install && table.Remove && table.HostData && table.Character
                && table.SetCursor);
    EXPECT_FALSE(table.EraseSelection || table.FileTransfer || table.StatusText
                 || table.IsFieldAttribute || table.PrintJobStatus);
    ASSERT_EQ(session->Cells().size(), std::size_t(24 * 80));
    for (const ScreenCell& cell : session->Cells()) {
        ASSERT_EQ(cell.character, ' ');
        ASSERT_EQ(cell.foreground, 2);
        ASSERT_EQ(cell.background, 0);
    }
    EXPECT_EQ(session->CursorAddress(), 0);

    // A second install (as after a renegotiation) starts from a blank screen again.
    Host("text\r\nmore");
    session->InstallPersonality(kFamilyVt220);
    EXPECT_EQ(Row(0), QString());
    EXPECT_EQ(session->CursorAddress(), 0);
    Host("x");
    EXPECT_EQ(Row(0), QStringLiteral("x"));

    session->RemovePersonality();
    EXPECT_FALSE(session->IsPersonalityInstalled());
    EXPECT_FALSE(session->Personality().HostData);
}

// A line the host's text wrapped at the right margin copies as one line; a line ended by the
// host, or one written again at its end without wrapping, keeps its line end.
TEST_F(SessionVt, AWrappedLineCopiesAsOneLine)
{
    bed.profile->TerminalOptions |= termopt::LineWrap;
    session->InstallPersonality(kFamilyVt220);
    const QByteArray longLine(100, 'w');
    Host(longLine + "\r\nshort\r\n");
    const auto copied = [&](int rows) {
        return session->CellsText(QRect(0, 0, 80, rows), true, screentext::kWholeCharacters);
    };
    EXPECT_EQ(copied(3), QString::fromLatin1(longLine) + QString(60, u' ') + "\r\n"
                             + QStringLiteral("short").leftJustified(80) + "\r\n");
    // Part of the width: each row on its own.
    EXPECT_EQ(session->CellsText(QRect(0, 0, 10, 2), true, screentext::kWholeCharacters),
              QString(10, u'w') + "\r\n" + QString(10, u'w') + "\r\n");
    // The first row written again up to its end, without a wrap: two lines.
    Host("\e[1;1H" + QByteArray(80, 'x') + "\e[3;1H");
    EXPECT_EQ(copied(2), QString(80, u'x') + "\r\n" + QString(20, u'w').leftJustified(80) + "\r\n");
}

// A new ScrollBackLines reaches the running session with the settings: more lines are kept from
// then on, fewer cut the history at once; the screen stays as it was.
TEST_F(SessionVt, NewScrollBackLinesApplyAtOnce)
{
    bed.profile->ScrollBackLines = 5;
    session->InstallPersonality(kFamilyVt220);
    const auto lines = [&](int from, int count) {
        QByteArray bytes;
        for (int i = from; i < from + count; ++i)
            bytes += "line " + QByteArray::number(i) + "\r\n";
        Host(bytes);
    };
    lines(0, 40);
    EXPECT_EQ(session->Presentation().VirtualRows(), 24 + 5);

    bed.profile->ScrollBackLines = 100;
    session->OnSettingsChanged();
    EXPECT_EQ(Row(0), QStringLiteral("line 17"));
    lines(40, 40);
    EXPECT_EQ(session->Presentation().VirtualRows(), 24 + 5 + 40);

    bed.profile->ScrollBackLines = 3;
    session->OnSettingsChanged();
    EXPECT_EQ(session->Presentation().VirtualRows(), 24 + 3);
    EXPECT_EQ(Row(0), QStringLiteral("line 57"));
}

TEST_F(SessionVt, ACharacterSessionTakesItsAlternateSize)
{
    // Rows x columns of the model are the alternate size; the default is the smaller one.
    bed.SetFamily(kFamilyVt220, 27, 132);
    bed.profile->AlternateRows = 24;
    bed.profile->AlternateColumns = 80;
    auto wide = bed.MakeSession<ShownSession>();
    ASSERT_EQ(wide->Rows(), 24);
    wide->InstallPersonality(kFamilyVt220);
    EXPECT_EQ(wide->Rows(), 27);
    EXPECT_EQ(wide->Columns(), 132);
    EXPECT_EQ(wide->Cells().size(), std::size_t(27 * 132));

    // A 3270 session that fell back to NVT keeps the size it has.
    bed.SetFamily(kFamily3278, 27, 132);
    bed.profile->AlternateRows = 24;
    bed.profile->AlternateColumns = 80;
    auto fallback = bed.MakeSession<ShownSession>();
    fallback->InstallPersonality(kFamilyNvt);
    EXPECT_EQ(fallback->Rows(), 24);
    EXPECT_EQ(fallback->Columns(), 80);
    EXPECT_EQ(fallback->Cells().size(), std::size_t(24 * 80));
}

TEST_F(SessionVt, TheCaretFollowsTheCursorWhileShown)
{
    Host("abc");
    EXPECT_FALSE(bed.view.caret);
    EXPECT_FALSE(bed.view.pendingUpdate);
    session->Show(&bed.view);
    Host("\r\nxy");
    EXPECT_TRUE(bed.view.caret);
    EXPECT_EQ(bed.view.caretAddress, 82);
    EXPECT_TRUE(bed.view.pendingUpdate);
}

TEST_F(SessionVt, TheKeyboardPaintAndTextSlotsReachTheFamily)
{
    const TerminalPersonality& table = session->Personality();
    ASSERT_TRUE(table.Paint && table.KeyFunction && table.MouseAction && table.PasteText
                && table.GetText && table.GetTextAt && table.FlushLog && table.HllapiFunction
                && table.IsDoubleWidth && table.IsDoubleHeight && table.DbcsCellKind);
    // No WinHLLAPI function is supported on a character session.
    for (const int function : {1, 2, 5, 51, 99})
        EXPECT_EQ(table.HllapiFunction(*session, function, nullptr), 10);

    // Line drawing (DEC special graphics q and x) copies as '-' and '|'.
    Host("ab\x1b(0qx\x1b(B");
    ScreenTextArea area;
    area.width = 4;
    area.height = 1;
    EXPECT_EQ(table.GetText(*session, area), 4);
    EXPECT_EQ(area.text, QStringLiteral("ab-|"));
}

TEST_F(SessionVt, TheHostHidesAndShowsTheCaret)
{
    session->Show(&bed.view);
    Host("ab\x1b[?25l");
    EXPECT_FALSE(bed.view.caret);
    Host("c");
    EXPECT_FALSE(bed.view.caret);
    Host("\x1b[?25h");
    EXPECT_TRUE(bed.view.caret);
    EXPECT_EQ(bed.view.caretAddress, 3);
}

TEST_F(SessionVt, TheHostSwitchesKeyRepeatOff)
{
    // A key the map leaves alone: its repeat is typed until the host switches repeating off.
    constexpr int kKeyA = 'A';
    EXPECT_EQ(session->Keys().LookupKeyMapping(kKeyA, KeyInput::kKeyRepeated, 0), -1);
    Host("\x1b[?8l");
    EXPECT_EQ(session->Keys().LookupKeyMapping(kKeyA, KeyInput::kKeyRepeated, 0), 0);
    EXPECT_EQ(session->Keys().LookupKeyMapping(kKeyA, 0, 0), -1);
    Host("\x1b[?8h");
    EXPECT_EQ(session->Keys().LookupKeyMapping(kKeyA, KeyInput::kKeyRepeated, 0), -1);
}

// Reverse video, bold reverse video and a blinking cell, painted onto an image with the VT
// colour scheme; then a blink tick, which repaints the blinking cell alone: the view fills what
// it repaints with its background first, so a wider repaint would leave the plain text white.
TEST_F(SessionVt, ReverseBoldReverseAndBlinkAtPixels)
{
    // The built-in VT colours: green on black, reverse video black on green.
    bed.store->AddColorScheme(
        std::make_shared<CTermoraColorScheme>(QStringLiteral("VT100 Default"), 260), false);
    session = bed.MakeSession<ShownSession>();
    session->ApplySettings();
    session->InstallPersonality(kFamilyVt220);
    session->Show(&bed.view);
    Host("N\x1b[7mR\x1b[1;7mB\x1b[m\x1b[5mK\x1b[mP");
    const int cw = session->Presentation().CellWidth();
    const int ch = session->Presentation().CellHeight();
    ASSERT_GT(cw, 0);
    ASSERT_GT(ch, 0);
    QImage image(80 * cw, 25 * ch + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto paint = [&](const QRegion& clip) {
        QPainter painter(&image);
        if (!clip.isEmpty())
            painter.setClipRegion(clip);
        QtScreenPainter screen(painter, session->Presentation().Fonts(), QPoint());
        session->Presentation().Paint(screen, false);
    };
    const auto cell = [&](int column) { return image.copy(column * cw, 0, cw, ch); };
    const auto background = [&](int column) { return image.pixel(column * cw, 0); };
    paint(QRegion());

    const QRgb black = qRgb(0, 0, 0);
    const QRgb green = qRgb(0, 255, 0);
    EXPECT_EQ(background(0), black);
    EXPECT_EQ(background(1), green) << "reverse video";
    EXPECT_EQ(background(2), green) << "bold reverse video";
    EXPECT_EQ(background(3), black);
    EXPECT_EQ(background(4), black);
    const QImage plainBefore = cell(4);
    const QImage firstBefore = cell(0);
    const QImage blinkingShown = cell(3);

    bed.view.invalidatedRects.clear();
    bed.view.wholeInvalidations = 0;
    bed.view.pendingUpdate = false;
    session->OnTimerTick(CTermoraSession::kTickTimerId);
    EXPECT_EQ(bed.view.wholeInvalidations, 0);
    QRegion repaint;
    for (const QRect& rect : bed.view.invalidatedRects)
        repaint += rect;
    EXPECT_EQ(repaint, QRegion(3 * cw, 0, cw, ch));

    // As the view does: the region filled with its background, then painted.
    {
        QPainter erase(&image);
        for (const QRect& rect : repaint)
            erase.fillRect(rect, Qt::white);
    }
    paint(repaint);
    EXPECT_EQ(cell(4), plainBefore);
    EXPECT_EQ(cell(0), firstBefore);
    // The blinking cell in its hidden phase: background only.
    QImage hidden(cw, ch, QImage::Format_RGB32);
    hidden.fill(black);
    EXPECT_EQ(cell(3).convertToFormat(QImage::Format_RGB32), hidden);
    EXPECT_NE(blinkingShown, hidden);
}

} // namespace

// The main frame's size around the terminal view: after a font change the frame takes the size
// that shows the whole screen (a font fitted to the window leaves the frame free to be resized),
// and where the window is smaller than the screen the view keeps the screen whole and scroll bars
// pan over it.
#include "FrameTestBed.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/model/CommandIds.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CTermoraView.h"

#include <QCoreApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using frametest::FrameBed;

namespace {

const QSize kUnlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

// The client size that shows the session's whole screen.
QSize wholeScreen(const CTermoraSession& session)
{
    const ScreenPresentation& presentation = session.Presentation();
    return QSize(session.Columns() * presentation.CellWidth(),
                 (session.Rows() + presentation.StatusLineRows()) * presentation.CellHeight());
}

// A frame with its own terminal view, shown, with one VT session of 24 x 80.
struct ShownFrame
{
    explicit ShownFrame(std::uint32_t fontOptions = 0)
    {
        frame.resize(520, 420);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        auto profile = bed.AddProfile(QStringLiteral("Vt"));
        profile->FontOptions = fontOptions;
        session = frame.OpenSession(-1, profile);
        QCoreApplication::processEvents();
    }
    CTermoraView& View() const { return *static_cast<CTermoraView*>(frame.ViewWidget()); }
    QScrollArea* Pan() const
    {
        return frame.findChild<QScrollArea*>(QStringLiteral("ViewPanArea"));
    }

    FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrameWithView();
    CTermoraSession* session = nullptr;
};

struct FontStepCase
{
    const char* name;
    std::uint32_t fontOptions;
};

class FrameFontStepTest : public ::testing::TestWithParam<FontStepCase>
{
};

TEST_P(FrameFontStepTest, LargerFontGrowsTheFrameUntilTheWholeScreenShows)
{
    ShownFrame shown(GetParam().fontOptions);
    ASSERT_NE(shown.session, nullptr);
    ASSERT_TRUE(shown.session->Presentation().Fonts().Scalable());
    QSize screen = wholeScreen(*shown.session);
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(shown.View().RunViewCommand(menuid::LargerFont));
        QCoreApplication::processEvents();
        EXPECT_GT(wholeScreen(*shown.session).height(), screen.height()) << step;
        screen = wholeScreen(*shown.session);
        EXPECT_EQ(shown.View().viewport()->size(), screen) << step;
    }
    // A fixed font limits the frame to its screen; a fitted one lets the user size the window.
    EXPECT_EQ(shown.frame.maximumSize(),
              GetParam().fontOptions & fontopt::ScaleToWindow ? kUnlimited : shown.frame.size());
}

INSTANTIATE_TEST_SUITE_P(Fonts, FrameFontStepTest,
                         ::testing::Values(FontStepCase {"Fixed", 0},
                                           FontStepCase {"FittedToTheWindow",
                                                         fontopt::ScaleToWindow}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PanCase
{
    const char* name;
    // Makes the window smaller than the session's screen.
    void (*shrink)(ShownFrame& shown);
};

class FramePanTest : public ::testing::TestWithParam<PanCase>
{
};

TEST_P(FramePanTest, AWindowSmallerThanTheScreenPansOverTheWholeScreen)
{
    ShownFrame shown;
    ASSERT_NE(shown.session, nullptr);
    GetParam().shrink(shown);
    QCoreApplication::processEvents();

    const QRect desktop = shown.frame.screen()->availableGeometry();
    EXPECT_TRUE(desktop.contains(shown.frame.frameGeometry()))
        << shown.frame.frameGeometry().width() << "x" << shown.frame.frameGeometry().height();
    // The view keeps the whole screen, larger than its place.
    EXPECT_EQ(shown.View().viewport()->size(), wholeScreen(*shown.session));
    ASSERT_NE(shown.Pan(), nullptr);
    QScrollArea& pan = *shown.Pan();
    ASSERT_TRUE(pan.horizontalScrollBar()->isVisible() || pan.verticalScrollBar()->isVisible());
    // At the bars' ends the view's bottom-right corner is in sight.
    pan.horizontalScrollBar()->setValue(pan.horizontalScrollBar()->maximum());
    pan.verticalScrollBar()->setValue(pan.verticalScrollBar()->maximum());
    const QPoint corner = shown.View().viewport()->mapTo(
        pan.viewport(), shown.View().viewport()->rect().bottomRight());
    EXPECT_TRUE(pan.viewport()->rect().contains(corner))
        << corner.x() << "," << corner.y() << " in " << pan.viewport()->width() << "x"
        << pan.viewport()->height();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FramePanTest,
    ::testing::Values(
        // A font whose screen is larger than the desktop: the frame stops at the work area.
        PanCase {"FontLargerThanTheDesktop",
                 [](ShownFrame& shown) {
                     const QRect desktop = shown.frame.screen()->availableGeometry();
                     shown.session->Presentation().CreateFonts(desktop.height() / 12,
                                                               desktop.width() / 50,
                                                               shown.View().viewport());
                     shown.View().UpdateLayout();
                 }},
        // The user makes the window of a fixed font smaller than its screen.
        PanCase {"WindowMadeSmaller",
                 [](ShownFrame& shown) { shown.frame.resize(shown.frame.size() / 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

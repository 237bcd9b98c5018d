// The terminal window's size as a user meets it: the real program started with a telnet host on
// its command line, on the virtual X server bare and under openbox, its font changed through the
// Setup menu and its window resized with the window manager's own drag. The host paints the four
// corner cells of the 24 x 80 screen red; what the X server shows of them tells whether the whole
// screen is in view and how large its cells are, whatever the font.
#include "platform/MessagePump.h"
#include "tests/gui/CellInk.h"
#include "tests/gui/ServerWindows.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TelnetDaemon.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Only reached when something is broken, or the machine is very busy.
constexpr std::uint32_t kStartWaitMs = 60000;
constexpr std::uint32_t kChangeWaitMs = 30000;

constexpr int kColumns = 80;
constexpr int kRows = 24;

// Clears the screen, paints the corner cells (the bottom-right one magenta, the others red), parks
// the cursor in the middle and keeps the connection open without echoing anything.
const char* const kCornerHost =
    "#!/bin/sh\n"
    "printf '\\033[2J\\033[41m\\033[1;1H \\033[1;80H \\033[24;1H \\033[45m\\033[24;80H "
    "\\033[0m\\033[12;40H'\n"
    "exec cat > /dev/null\n";

// The window manager the program runs under: none (a bare X server) or openbox.
enum class Manager { None, Openbox };

// A corner cell as the X server shows it, in root coordinates.
struct Block
{
    QRect rect;
    bool last = false; // the bottom-right corner, magenta
};

// The program's window and its corner cells, as the X server shows them.
struct Corners
{
    QRect client;              // the window without its decoration
    std::vector<Block> blocks; // top to bottom, left to right

    // All four corners in view, each a cell of the same size, spaced as the screen's cells are.
    bool Whole() const
    {
        if (blocks.size() != 4 || !blocks[3].last)
            return false;
        const QSize cell = Cell();
        for (const Block& block : blocks)
            if (block.rect.size() != cell || !client.contains(block.rect))
                return false;
        const QRect& topLeft = blocks[0].rect;
        return blocks[1].rect.left() - topLeft.left() == (kColumns - 1) * cell.width()
               && blocks[2].rect.top() - topLeft.top() == (kRows - 1) * cell.height()
               && blocks[2].rect.left() == topLeft.left()
               && blocks[3].rect.topLeft() == QPoint(blocks[1].rect.left(), blocks[2].rect.top());
    }
    // The top-left cell's size (it comes first whenever it is in view).
    QSize Cell() const { return blocks.empty() ? QSize() : blocks.front().rect.size(); }
    // The bottom-right cell is in view whole.
    bool LastCellShown(QSize cell) const
    {
        return std::any_of(blocks.begin(), blocks.end(), [&](const Block& block) {
            return block.last && block.rect.size() == cell && client.contains(block.rect);
        });
    }
    std::string Describe() const
    {
        const auto text = [](const QRect& rect) {
            return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " "
                   + std::to_string(rect.width()) + "x" + std::to_string(rect.height());
        };
        std::string description = "window " + text(client) + "; corners:";
        for (const Block& block : blocks)
            description += (block.last ? " magenta " : " red ") + text(block.rect);
        return description;
    }
};

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 140 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

bool isMagenta(QRgb pixel)
{
    return qRed(pixel) > 140 && qBlue(pixel) > 140 && qGreen(pixel) < 80;
}

// The bounding rectangles of the picture's areas of one colour (touching pixels form one area).
std::vector<QRect> areas(const QImage& picture, bool (*colour)(QRgb))
{
    std::vector<QRect> found;
    const int width = picture.width();
    std::vector<bool> seen(std::size_t(width) * std::size_t(picture.height()), false);
    const auto at = [&](QPoint point) {
        return std::size_t(point.y()) * std::size_t(width) + std::size_t(point.x());
    };
    const QRect bounds = picture.rect();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[at(QPoint(x, y))] || !colour(picture.pixel(x, y)))
                continue;
            QRect area(x, y, 1, 1);
            std::vector<QPoint> open {QPoint(x, y)};
            seen[at(QPoint(x, y))] = true;
            while (!open.empty()) {
                const QPoint point = open.back();
                open.pop_back();
                area |= QRect(point, QSize(1, 1));
                for (const QPoint step :
                     {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint next = point + step;
                    if (!bounds.contains(next) || seen[at(next)] || !colour(picture.pixel(next)))
                        continue;
                    seen[at(next)] = true;
                    open.push_back(next);
                }
            }
            found.push_back(area);
        }
    }
    return found;
}

class TerminalWindowSizeTest : public ::testing::TestWithParam<Manager>
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (const QString missing = TelnetDaemon::missing(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (GetParam() == Manager::Openbox) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare());
        ASSERT_NO_FATAL_FAILURE(TermoraSandbox::NoConnectDialogAtStart());
        const QString host = m_termora.root("corners.sh");
        testfiles::writeBytes(host, kCornerHost);
        ASSERT_TRUE(QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner
                                                    | QFile::ExeOwner));
        ASSERT_TRUE(m_telnetd.start(host)) << m_telnetd.describe().toStdString();
    }

    void TearDown() override
    {
        m_program.stop();
        m_openbox.stop();
        m_termora.Restore();
    }

    // `termora Telnet 127.0.0.1 PORT`, as a user types it; its window found and given the focus,
    // the host's screen shown.
    void StartProgram()
    {
        ASSERT_TRUE(m_program.start(QStringLiteral(TERMORA_PROGRAM),
                                    {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"),
                                     QString::number(m_telnetd.port())}))
            << m_program.describe().toStdString();
        const QString title = QStringLiteral("127.0.0.1:%1 - Termora").arg(m_telnetd.port());
        m_window = WaitForWindowNamed(title);
        ASSERT_FALSE(m_window.isEmpty())
            << m_program.describe().toStdString() << "\n" << ProgramWindows().toStdString()
            << (GetParam() == Manager::Openbox ? m_openbox.describe().toStdString() : "");
        ASSERT_NO_FATAL_FAILURE(Focus(m_window));
        ASSERT_TRUE(WaitFor([](const Corners& corners) { return corners.Whole(); }))
            << "the host's screen was never shown whole: " << Look().Describe();
    }

    // The program's visible window whose title matches; empty when there is none.
    QString WindowNamed(const QString& title)
    {
        return XdoTool::output({QStringLiteral("search"), QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                QString::number(m_program.processId()), QStringLiteral("--name"),
                                QRegularExpression::escape(title)})
            .section(u'\n', 0, 0);
    }
    // The program's windows with their titles and whether they are shown, for failure messages.
    QString ProgramWindows()
    {
        QString list;
        const QStringList windows =
            XdoTool::output({QStringLiteral("search"), QStringLiteral("--pid"),
                             QString::number(m_program.processId())})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& window : windows)
            list += QStringLiteral("window %1 \"%2\"%3\n")
                        .arg(window, XdoTool::output({QStringLiteral("getwindowname"), window}),
                             serverWindowShown(window) ? QStringLiteral(" shown") : QString());
        return list;
    }
    // The same, waited for. xdotool's own waiting (--sync) gives up when a window it looks at
    // goes meanwhile (a menu closing), so the search is repeated instead.
    QString WaitForWindowNamed(const QString& title)
    {
        QString window;
        platform::pumpUntil([&] { return !(window = WindowNamed(title)).isEmpty(); }, kStartWaitMs);
        return window;
    }

    // A window manager gives the focus to the window it activates; without one the focus is
    // given to the window directly.
    void Focus(const QString& window)
    {
        xdotool({GetParam() == Manager::Openbox ? QStringLiteral("windowactivate")
                                                : QStringLiteral("windowfocus"),
                 QStringLiteral("--sync"), window});
    }

    void xdotool(const QStringList& arguments)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run(arguments, &failure, kStartWaitMs)) << failure.toStdString();
    }

    // The program's window and its corner cells, as the X server shows them now.
    Corners Look()
    {
        Corners corners;
        corners.client = serverWindowGeometry(m_window);
        const QRect visible = corners.client.intersected(DesktopRect());
        if (visible.isEmpty())
            return corners;
        const QImage picture = CellInk::grab(visible);
        for (const bool last : {false, true})
            for (const QRect& area : areas(picture, last ? isMagenta : isRed))
                corners.blocks.push_back(Block {area.translated(visible.topLeft()), last});
        std::sort(corners.blocks.begin(), corners.blocks.end(), [](const Block& a, const Block& b) {
            return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top()
                                                : a.rect.left() < b.rect.left();
        });
        return corners;
    }

    // Looks again and again until what the X server shows meets the condition.
    template <typename Condition>
    bool WaitFor(Condition condition, std::uint32_t timeoutMs = kChangeWaitMs)
    {
        return platform::pumpUntil([&] { return condition(Look()); }, timeoutMs);
    }

    // Setup > Larger Font from the keyboard (L also marks Language, below it: Return takes the
    // first); `cell` becomes the new cell once two looks in a row agree on it.
    void LargerFont(QSize& cell)
    {
        xdotool({QStringLiteral("key"), QStringLiteral("alt+s"), QStringLiteral("l"),
                 QStringLiteral("Return")});
        QSize seen;
        ASSERT_TRUE(WaitFor([&](const Corners& corners) {
            const QSize now = corners.Cell();
            const bool settled = now.isValid() && now != cell && now == seen;
            seen = now;
            return settled;
        })) << "Larger Font changed nothing: " << Look().Describe();
        cell = seen;
    }

    // Turns the mouse wheel over a point, down (away from the user) or up.
    void Wheel(QPoint point, bool down, int notches)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                 QString::number(point.y()),
                 QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
                 QStringLiteral("--delay"), QStringLiteral("30"),
                 down ? QStringLiteral("5") : QStringLiteral("4")});
    }

    // Alt and the right button dragged from inside the window: openbox resizes it from the
    // corner nearest the pointer, as a user does with the mouse. A busy openbox may read the
    // first moves only after it took up the drag: the pointer keeps moving a pixel to and fro
    // until the window has the size it asks for, and is let go then.
    void DragWindowCorner(QSize by)
    {
        const QRect client = Look().client;
        const QPoint from = client.bottomRight() - QPoint(client.width() / 6, client.height() / 6);
        const QPoint to = from + QPoint(by.width(), by.height());
        const QSize target = client.size() + by;
        const auto move = [](QPoint point) {
            return QStringList {QStringLiteral("mousemove"), QString::number(point.x()),
                                QString::number(point.y())};
        };
        xdotool(move(from));
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("3")});
        for (int step = 1; step <= 6; ++step)
            xdotool(move(from + (to - from) * step / 6));
        int nudge = 0;
        const bool sized = platform::pumpUntil(
            [&] {
                const QSize now = serverWindowGeometry(m_window).size();
                if (std::abs(now.width() - target.width()) <= 2
                    && std::abs(now.height() - target.height()) <= 2)
                    return true;
                XdoTool::run(move(to + QPoint(++nudge % 2, 0)));
                return false;
            },
            kChangeWaitMs);
        xdotool(move(to));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("3")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        EXPECT_TRUE(sized) << "the window did not follow the drag to " << target.width() << "x"
                           << target.height() << ": " << Look().Describe();
    }

    // The virtual X server's screen, which this test program shares with the program.
    static QRect DesktopRect() { return QGuiApplication::primaryScreen()->geometry(); }

    TermoraSandbox m_termora;
    OpenboxWindowManager m_openbox;
    TelnetDaemon m_telnetd;
    PeerProcess m_program;
    QString m_window;
};

// Only a window manager lets a user resize a window.
class TerminalWindowUserSizeTest : public TerminalWindowSizeTest
{
};

TEST_P(TerminalWindowSizeTest, ALargerFontGrowsTheWindowToShowTheWholeScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    QSize cell = Look().Cell();
    for (int step = 1; step <= 3; ++step) {
        const QSize before = cell;
        ASSERT_NO_FATAL_FAILURE(LargerFont(cell));
        EXPECT_GT(cell.height(), before.height());
        EXPECT_TRUE(WaitFor([&](const Corners& corners) { return corners.Whole(); }))
            << "after Larger Font " << step << " times part of the screen is cut off: "
            << Look().Describe();
    }
}

TEST_P(TerminalWindowSizeTest, WhereTheDesktopIsTooSmallScrollBarsReachTheLastRowAndColumn)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Larger fonts until the screen is wider or higher than the desktop.
    QSize cell = Look().Cell();
    const QSize desktop = DesktopRect().size();
    for (int step = 1; kColumns * cell.width() <= desktop.width()
                       && kRows * cell.height() <= desktop.height();
         ++step) {
        ASSERT_LE(step, 30) << Look().Describe();
        ASSERT_NO_FATAL_FAILURE(LargerFont(cell));
    }
    // The window stops at the desktop's edge; the screen's top-left corner is in view, its
    // bottom-right corner is not.
    ASSERT_TRUE(WaitFor([&](const Corners& corners) {
        return corners.Cell() == cell && DesktopRect().contains(corners.client)
               && !corners.LastCellShown(cell);
    })) << Look().Describe();

    // The scroll bars at the right and bottom of the terminal's place: the wheel turned over
    // each brings the bottom-right corner into view. The horizontal one lies below the first
    // column's cells: past the screen's black cells (and any margin) from the top-left corner.
    const Corners before = Look();
    const QRect topLeft = before.blocks.front().rect;
    const QImage picture = CellInk::grab(before.client);
    QPoint below = topLeft.center() + QPoint(cell.width(), cell.height()) - before.client.topLeft();
    const auto terminal = [](QRgb pixel) {
        return qGray(pixel) < 24
               || (qBlue(pixel) > qRed(pixel) + 40 && qBlue(pixel) > qGreen(pixel) + 40);
    };
    while (below.y() < picture.height() - 1 && terminal(picture.pixel(below)))
        below.ry() += 1;
    const QPoint horizontalBar = before.client.topLeft() + below + QPoint(0, 6);
    const QPoint verticalBar(before.client.right() - 4, topLeft.bottom() + 2 * cell.height());
    ASSERT_NO_FATAL_FAILURE(Wheel(verticalBar, true, 40));
    ASSERT_NO_FATAL_FAILURE(Wheel(horizontalBar, true, 40));
    EXPECT_TRUE(WaitFor([&](const Corners& corners) { return corners.LastCellShown(cell); }))
        << "the bottom-right corner cannot be brought into view: " << Look().Describe();
}

TEST_P(TerminalWindowUserSizeTest, WithTheFontFittedToTheWindowAUserResizeFitsTheFont)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Setup > Screen Font..., OK: the scalable face chosen follows the window from now on.
    xdotool({QStringLiteral("key"), QStringLiteral("alt+s"), QStringLiteral("f")});
    const QString dialog = WaitForWindowNamed(QStringLiteral("Select Font"));
    ASSERT_FALSE(dialog.isEmpty()) << m_program.describe().toStdString();
    ASSERT_NO_FATAL_FAILURE(Focus(dialog));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return !serverWindowShown(dialog); }, kChangeWaitMs));
    ASSERT_TRUE(WaitFor([](const Corners& corners) { return corners.Whole(); }))
        << Look().Describe();

    const Corners start = Look();
    ASSERT_NO_FATAL_FAILURE(DragWindowCorner(QSize(240, 160)));
    EXPECT_TRUE(WaitFor([&](const Corners& corners) {
        return corners.client.width() > start.client.width() + 120 && corners.Whole()
               && corners.Cell().width() > start.Cell().width()
               && corners.Cell().height() > start.Cell().height();
    })) << "a larger window: " << Look().Describe() << "\nbefore: " << start.Describe();

    const Corners larger = Look();
    ASSERT_NO_FATAL_FAILURE(DragWindowCorner(QSize(-300, -200)));
    EXPECT_TRUE(WaitFor([&](const Corners& corners) {
        return corners.client.width() < larger.client.width() - 180 && corners.Whole()
               && corners.Cell().width() < larger.Cell().width()
               && corners.Cell().height() < larger.Cell().height();
    })) << "a smaller window: " << Look().Describe() << "\nbefore: " << larger.Describe();
}

INSTANTIATE_TEST_SUITE_P(Desktops, TerminalWindowSizeTest,
                         ::testing::Values(Manager::None, Manager::Openbox),
                         [](const auto& info) {
                             return std::string(info.param == Manager::None ? "BareX" : "Openbox");
                         });
INSTANTIATE_TEST_SUITE_P(Desktops, TerminalWindowUserSizeTest, ::testing::Values(Manager::Openbox),
                         [](const auto&) { return std::string("Openbox"); });

} // namespace

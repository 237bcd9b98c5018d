// A double click on a word of a shell's output, in Termora as a user starts it: the real program
// run with `Telnet 127.0.0.1 PORT` and a user's fresh settings, on the virtual X server bare (the
// window is activated by the click itself) and under a window manager (openbox: the window is
// active when it shows), to a bash behind a telnet daemon. xdotool clicks as a hand does; the X
// server's pixels show where the word stands; xclip reads the primary selection; the shell's `cat`
// writes every byte the host gets from the keys into a file.
#include "tests/gui/GuiPatience.h"
#include "tests/gui/CellInk.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/ServerWindows.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TelnetDaemon.h"
#include "tests/peers/TermoraSandbox.h"
#include "tests/gui/DoubleClickTime.h"
#include "platform/MessagePump.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {


QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text another program (xclip) reads from the X primary selection.
QString primarySelection()
{
    QProcess xclip;
    xclip.start(PeerProcess::find(QStringLiteral("xclip")),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    platform::pumpUntil([&] { return xclip.state() == QProcess::NotRunning; }, kHostWaitMs);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// The words of "alpha beta gamma" standing alone on the terminal's black screen (the cursor may
// stand below it) in a picture of the window: their centres, in the picture's pixels; empty while
// the screen shows anything else. Ink is whatever is not black. The screen is the black area below
// the menus and toolbars and above the status bar: its rows are black across the window's middle
// where they hold no text.
std::vector<QPoint> wordCentres(const QImage& window)
{
    const auto black = [&](int x, int y) { return (window.pixel(x, y) & 0xFFFFFF) == 0; };
    const int left = window.width() / 10;
    const int right = window.width() * 8 / 10;
    const auto blackShare = [&](int y) {
        int count = 0;
        for (int x = left; x < right; ++x)
            count += black(x, y) ? 1 : 0;
        return double(count) / (right - left);
    };
    int top = 0;
    while (top < window.height() && blackShare(top) < 1.0)
        ++top;
    int bottom = top;
    while (bottom < window.height() && blackShare(bottom) > 0.1)
        ++bottom;
    // The bands of rows with ink across more than a few cells, and the ink columns of each; a
    // narrower ink (the cursor's block under the line) is not text.
    struct Band
    {
        int first = 0;
        int last = 0;
        std::vector<int> columns;
    };
    const auto inkAt = [&](int x, int y) { return !black(x, y) && black(x, top); };
    std::vector<Band> bands;
    for (int y = top; y < bottom; ++y) {
        int from = -1;
        int to = -1;
        for (int x = 0; x < right; ++x) {
            if (inkAt(x, y)) {
                from = from < 0 ? x : from;
                to = x;
            }
        }
        if (from < 0 || to - from < window.width() / 20)
            continue;
        if (bands.empty() || bands.back().last != y - 1)
            bands.push_back(Band {y, y, {}});
        bands.back().last = y;
    }
    // One line, in the screen's first row.
    if (bands.size() != 1 || bands[0].first - top > bands[0].last - bands[0].first)
        return {};
    for (int x = 0; x < right; ++x)
        for (int y = bands[0].first; y <= bands[0].last; ++y)
            if (inkAt(x, y)) {
                bands[0].columns.push_back(x);
                break;
            }
    const std::vector<int>& line = bands[0].columns;
    constexpr int kCharacters = 16;
    const double pitch = double(line.back() - line.front()) / (kCharacters - 0.5);
    std::vector<QPoint> centres;
    int start = line.front();
    for (std::size_t i = 1; i <= line.size(); ++i) {
        // A gap wider than most of a cell ends a word.
        if (i == line.size() || line[i] - line[i - 1] > pitch * 0.8) {
            centres.push_back(QPoint((start + line[i - 1]) / 2, (bands[0].first + bands[0].last) / 2));
            if (i < line.size())
                start = line[i];
        }
    }
    // The words of the line: five, four and five characters.
    if (centres.size() != 3 || std::abs((centres[1].x() - centres[0].x()) - pitch * 5.5) > pitch
        || std::abs((centres[2].x() - centres[1].x()) - pitch * 5.5) > pitch)
        return {};
    return centres;
}

class TermoraDoubleClickTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (PeerProcess::find(QStringLiteral("xclip")).isEmpty())
            GTEST_FAIL() << "xclip (package xclip) is not installed";
        if (const QString missing = TelnetDaemon::missing(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_NO_FATAL_FAILURE(m_sandbox.Prepare());
        if (GetParam()) {
            ASSERT_NO_FATAL_FAILURE(startWindowManager());
        }
    }

    void TearDown() override
    {
        m_termora.stop();
        m_windowManager.stop();
        m_sandbox.Restore();
    }

    QString root(const char* name) const { return m_sandbox.root(name); }

    // openbox with its default settings, as a desktop has it; returns once it manages windows.
    void startWindowManager()
    {
        const QString missing = OpenboxWindowManager::missing();
        if (!missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_TRUE(m_windowManager.start()) << m_windowManager.describe().toStdString();
    }

    // Termora started as a user starts it, to a bash behind the telnet daemon; returns once the
    // shell runs (the daemon starts it when the session has answered its options).
    void startTermoraWithShell()
    {
        const QString started = root("shell-started");
        const QString shell = root("shell");
        QFile script(shell);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch %1\nexec /bin/bash -i\n").arg(started).toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(m_telnetd.start(shell)) << m_telnetd.describe().toStdString();
        ASSERT_TRUE(m_termora.start(QStringLiteral(TERMORA_PROGRAM),
                                    {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"),
                                     QString::number(m_telnetd.port())}));
        ASSERT_TRUE(platform::pumpUntil([&] { return QFile::exists(started); }, kHostWaitMs))
            << m_termora.describe().toStdString();
        m_window = XdoTool::shownWindowOf(m_termora.processId());
        ASSERT_FALSE(m_window.isEmpty()) << m_termora.describe().toStdString();
    }

    void xdotool(const QStringList& arguments)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
    }

    TermoraSandbox m_sandbox;
    OpenboxWindowManager m_windowManager;
    TelnetDaemon m_telnetd;
    PeerProcess m_termora;
    QString m_window;
};

// The double click puts the word in the primary selection and sends the host nothing (neither of
// its clicks moves the host's cursor); a lone click afterwards still moves it to the clicked cell,
// once the double-click time has passed: one cursor key up, then to the right up to the word.
TEST_P(TermoraDoubleClickTest, ADoubleClickOnAWordSelectsItAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startTermoraWithShell());
    const QString output = root("work") + QStringLiteral("/f");
    // The keys go to the window under the pointer where no window manager gives the focus.
    const QRect area = serverWindowGeometry(m_window);
    ASSERT_FALSE(area.isEmpty()) << m_window.toStdString();
    xdotool({QStringLiteral("mousemove"), QString::number(area.center().x()),
             QString::number(area.center().y())});
    // cat gets each byte as it comes (no line editing), and writes it as it reads.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
             QStringLiteral("cd %1; clear; echo alpha beta gamma; stty -icanon; cat -v > f")
                 .arg(root("work"))});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(platform::pumpUntil([&] { return QFile::exists(output); }, kHostWaitMs));

    // The window may still be placed or sized: its place is read again with every picture.
    std::vector<QPoint> words;
    QRect shown;
    platform::pumpUntil(
        [&] {
            shown = serverWindowGeometry(m_window);
            words = shown.isEmpty() ? std::vector<QPoint>() : wordCentres(CellInk::grab(shown));
            return words.size() == 3;
        },
        kHostWaitMs);
    ASSERT_EQ(words.size(), 3u) << "the words on the screen were not found";
    const QPoint beta = shown.topLeft() + words[1];
    const QPoint gamma = shown.topLeft() + words[2];

    xdotool({QStringLiteral("mousemove"), QString::number(beta.x()), QString::number(beta.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    QString selected;
    platform::pumpUntil(
        [&] {
            selected = primarySelection();
            return selected == QStringLiteral("beta");
        },
        kHostWaitMs);
    EXPECT_EQ(selected, QStringLiteral("beta"));

    // A click the double click left waiting has run once the double-click time has passed.
    ASSERT_TRUE(waitPastDoubleClickTime(kHostWaitMs));

    // The lone click's keys: whatever else came before them in the file came from the double
    // click.
    xdotool({QStringLiteral("mousemove"), QString::number(gamma.x()), QString::number(gamma.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    QByteArray sent;
    platform::pumpUntil(
        [&] {
            sent = fileContent(output);
            return sent.count("^[[") >= 12;
        },
        kHostWaitMs);
    static const QRegularExpression toGamma(
        QRegularExpression::anchoredPattern(QStringLiteral("\\^\\[\\[A(\\^\\[\\[C){11,15}")));
    EXPECT_TRUE(toGamma.match(QString::fromLatin1(sent)).hasMatch())
        << "the host got: " << sent.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktop, TermoraDoubleClickTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "BareXServer";
                         });

} // namespace

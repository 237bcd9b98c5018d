// Where the main windows of Orvaneftp, Spoolex and Termora open, under openbox as on a user's
// desktop: on the first start (nothing stored) and with a stored placement that lies off the
// screen (above its top edge, on a monitor to the right that is gone), the whole frame, title bar
// included, is on the screen, so the window can be dragged by its title bar.
#include "platform/MessagePump.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/ServerWindows.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kWindowWaitMs = 20000;

struct Program
{
    const char* name;
    const char* path;
    // The main window's title (a regular expression), and the settings it starts with.
    const char* title;
    const char* settings;
    // The settings section of the stored placement.
    const char* placementSection;
    // The placement is the session's, kept under its name: the program is started on a host
    // (a listener here that lets it wait) and its window is titled after the session.
    bool sessionPlacement = false;
};

void PrintTo(const Program& program, std::ostream* out)
{
    *out << program.name;
}

const Program kPrograms[] = {
    {"Orvaneftp", ORVANEFTP_PROGRAM, "Orvane FTP",
     "[FTP\\Options]\nShow Connection Dialog=0\nShow default FTP App Dialog=0\n",
     "FTP\\Window size"},
    {"Spoolex", SPOOLEX_PROGRAM, "Orvane LPD", "", "Spoolex\\Window size"},
    // Termora without a session keeps no placement: where the window manager puts it. A
    // session's frame opens where the session's window was.
    {"Termora", TERMORA_PROGRAM, "^Termora", "[Configuration]\nPreferences=dword:00000000\n",
     "Window size", true},
};

class FramePlacementRoadTest : public ::testing::TestWithParam<Program>
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        // The window manager with the system's configuration, before the programs' folders.
        ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
        ASSERT_TRUE(m_root.isValid());
        ASSERT_NE(m_host.port(), 0u);
        for (const char* folder : {"config/Orvane", "system", "data", "home", "run"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromLatin1(folder)));
        ASSERT_TRUE(QFile::setPermissions(m_root.path() + "/run", QFile::ReadOwner
                                                                      | QFile::WriteOwner
                                                                      | QFile::ExeOwner));
        for (const auto& [variable, folder] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_CONFIG_DIRS", "system"},
              {"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", "system"}, {"XDG_RUNTIME_DIR", "run"},
              {"HOME", "home"}})
            m_environment.push_back(std::make_unique<EnvironmentGuard>(
                variable, m_root.path() + u'/' + QString::fromLatin1(folder)));
    }

    void TearDown() override
    {
        m_program.stop();
        m_openbox.stop();
    }

    // Starts the program with its settings and the stored placement (none when empty); returns
    // the frame of its main window once it is shown.
    QRect StartWithPlacement(const QByteArray& rect)
    {
        const Program& program = GetParam();
        QByteArray settings = "[Spoolex\\Settings]\nPort=" + QByteArray::number(m_lpdPort.port())
                              + "\n" + program.settings;
        QStringList arguments;
        QString title = QString::fromLatin1(program.title);
        QByteArray entry = "Rect";
        if (!rect.isEmpty() && program.sessionPlacement) {
            const QString host = QStringLiteral("127.0.0.1:%1").arg(m_host.port());
            arguments = {QStringLiteral("Telnet"), QStringLiteral("127.0.0.1"),
                         QString::number(m_host.port())};
            title = u'^' + QRegularExpression::escape(host) + QStringLiteral(" - Termora$");
            entry = host.toLatin1();
        }
        if (!rect.isEmpty())
            settings += "[" + QByteArray(program.placementSection) + "]\n" + entry + "=" + rect
                        + "\n";
        EXPECT_TRUE(testfiles::writeBytes(m_root.path() + "/config/Orvane/Termora.ini", settings));
        if (!m_program.start(QString::fromLatin1(program.path), arguments)) {
            ADD_FAILURE() << m_program.describe().toStdString();
            return {};
        }
        const QString window =
            XdoTool::output({"search", "--sync", "--onlyvisible", "--pid",
                             QString::number(m_program.processId()), "--name", title},
                            kWindowWaitMs)
                .section(u'\n', 0, 0);
        if (window.isEmpty()) {
            ADD_FAILURE() << "no window: " << m_program.describe().toStdString();
            return {};
        }
        // The window manager has framed it once the frame is more than the window itself; a
        // frame that reaches past the screen's edge then is brought back onto it.
        const QRect screen = Screen();
        QRect frame;
        platform::pumpUntil(
            [&] {
                frame = serverFrameGeometry(window);
                return serverWindowShown(window) && frame != serverWindowGeometry(window)
                       && screen.contains(frame);
            },
            kWindowWaitMs);
        return frame;
    }

    static QRect Screen()
    {
        const QStringList size = XdoTool::output({"getdisplaygeometry"}).split(u' ');
        return size.size() == 2 ? QRect(0, 0, size[0].toInt(), size[1].toInt()) : QRect();
    }

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    ClosedPort m_lpdPort{ClosedPort::ForOwnListener};
    // The host a session's frame is opened on: it takes the connection and says nothing.
    LoopbackFarEnd m_host;
    OpenboxWindowManager m_openbox;
    PeerProcess m_program;
};

TEST_P(FramePlacementRoadTest, TheFirstWindowIsWhollyOnTheScreen)
{
    const QRect frame = StartWithPlacement({});
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(Screen().contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height();
}

TEST_P(FramePlacementRoadTest, AStoredPlacementOffTheScreenComesBackOntoIt)
{
    // Left top right bottom, then the iconic and maximised flags.
    for (const QByteArray& rect : {QByteArray("0100 -0300 0740 0180 0 0"),
                                   QByteArray("3000 0500 3640 0980 0 0")}) {
        const QRect frame = StartWithPlacement(rect);
        ASSERT_FALSE(frame.isEmpty()) << rect.toStdString();
        EXPECT_TRUE(Screen().contains(frame))
            << rect.toStdString() << ": frame " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height();
        m_program.stop();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, FramePlacementRoadTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

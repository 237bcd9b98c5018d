// A settings store that cannot be written, as a user of a Debian desktop (umask 002, a group of
// one) meets it in the running programs on a virtual X server: each program says so in one box
// in the whole run, whatever it saves on its way, answers throughout and ends.
//
// Two such homes, which fail the writes on two roads: the user's own settings folder made read
// only (the store in it is read; every write fails at the folder), and a settings home of root's
// (left by a program once run with sudo: nothing is read, and the store's folder cannot be made).
// The data folders are the user's and writable. A person walks each program bare on the X server
// and under openbox: Termora opens a session with Host > Connect to a host of the test's, types at
// it and ends with Host > Exit; Orvaneftp connects to pyftpdlib through its Connect dialog and ends
// with File > Exit (the question for the open connection answered OK); Spoolex starts and ends with
// File > Close. Each box is closed with Return as it comes and counted once.
#include "tests/gui/DesktopPrograms.h"
#include "tests/gui/DesktopRoadTest.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/SpoolexSandbox.h"
#include "tests/gui/WindowAnswers.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PyftpdlibServer.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QPoint>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace unwritable_settings_road {

using Run = testsupport::UnprivilegedRun;

enum class Home { ReadOnlySettingsFolder, RootsSettingsHome };
struct HomeCase
{
    const char* name;
    Home home;
};
inline void PrintTo(const HomeCase& home, std::ostream* out)
{
    *out << home.name;
}
constexpr HomeCase kHomes[] = {{"ReadOnlySettingsFolder", Home::ReadOnlySettingsFolder},
                               {"RootsSettingsHome", Home::RootsSettingsHome}};

// Termora asks for no Connect dialog at its start and nothing about open sessions at Exit, as
// the machine's settings say.
const QByteArray kMachineSettings = "[Configuration]\nPreferences=44\n";

// The titles of the programs' boxes and of their windows on the road.
const QString kTermoraBox = QStringLiteral("^Termora$");
const QString kFtpBox = QStringLiteral("^Orvane FTP$");
const QString kLpdBox = QStringLiteral("^Orvane LPD$");

// Where the title of Termora's Host menu lies in its window: the menu bar's first title. Alt+H
// opens the Host and the Help menu in turn, so the person clicks it.
constexpr QPoint kHostTitle{20, 9};

using Walk = std::tuple<HomeCase, Manager>;

class UnwritableSettingsRoadTest : public ::testing::TestWithParam<Walk>
{
public:
    static std::string WalkName(const ::testing::TestParamInfo<Walk>& info)
    {
        return std::string(std::get<0>(info.param).name) + '_'
               + (std::get<1>(info.param) == Manager::Openbox ? "UnderOpenbox" : "BareXServer");
    }

protected:
    void TearDown() override
    {
        if (m_run)
            m_run->program.stop();
        m_openbox.stop();
        RoadPerson::SetWindowManager(false);
    }

    Home home() const { return std::get<0>(GetParam()).home; }

    // True when the walk goes on here: as the desktop user, in the home root laid out for the
    // case (the root process runs the test so, and reports its result), with openbox running
    // when the walk asks for it.
    bool WalksHere()
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty()) {
            ADD_FAILURE() << missing.toStdString();
            return false;
        }
        if (Run::RanAsDesktopUser([this](const QString& prepared) { LayOut(prepared); }))
            return false;
        if (!Run::IsDesktopUser()) {
            [] { GTEST_SKIP() << "the desktop user's folders are laid out by root"; }();
            return false;
        }
        if (std::get<1>(GetParam()) == Manager::Openbox) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty()) {
                ADD_FAILURE() << missing.toStdString();
                return false;
            }
            if (!m_openbox.start()) {
                ADD_FAILURE() << m_openbox.describe().toStdString();
                return false;
            }
            RoadPerson::SetWindowManager(true);
        }
        m_prepared = Run::PreparedFolder();
        m_storeLaidOut = testfiles::readBytes(m_prepared + "/config/Orvane/Termora.ini");
        m_run.emplace(m_prepared);
        return true;
    }

    // The desktop user's folders, laid out by root. The machine's settings, and Orvaneftp the
    // desktop's program for ftp: links (it offers to become it otherwise). The settings folder as
    // the case has it: the user's own, read only, holding the user's store with the port Spoolex
    // listens on; or root's, empty.
    void LayOut(const QString& prepared)
    {
        for (const char* folder : {"/data", "/data/applications", "/home"})
            ASSERT_TRUE(planted::folder(prepared + folder, 0755, Run::kDesk, Run::kDeskGroup));
        ASSERT_TRUE(planted::folder(prepared + "/run", 0700, Run::kDesk, Run::kDeskGroup));
        ASSERT_TRUE(QDir().mkpath(prepared + "/machine/Orvane"));
        ASSERT_TRUE(testfiles::writeBytes(prepared + "/machine/Orvane/Termora.ini", kMachineSettings));
        ASSERT_TRUE(testfiles::writeBytes(prepared + "/machine/mimeapps.list",
                                          "[Default Applications]\nx-scheme-handler/ftp=orvaneftp.desktop\n"));
        ASSERT_TRUE(planted::file(prepared + "/data/applications/orvaneftp.desktop",
                                  "[Desktop Entry]\nType=Application\nName=Orvane FTP\nExec=" ORVANEFTP_PROGRAM
                                  " %u\n",
                                  0644, Run::kDesk));
        const QString settings = prepared + "/config";
        if (home() == Home::RootsSettingsHome) {
            ASSERT_TRUE(planted::folder(settings, 0755, 0, 0));
            return;
        }
        ASSERT_TRUE(planted::folder(settings, 0755, Run::kDesk, Run::kDeskGroup));
        ASSERT_TRUE(planted::folder(settings + "/Orvane", 0700, Run::kDesk, Run::kDeskGroup));
        ASSERT_TRUE(planted::file(settings + "/Orvane/Termora.ini",
                                  "[Spoolex\\Settings]\nPort=" + QByteArray::number(m_lpdPort.port()) + "\n", 0600,
                                  Run::kDesk));
        ASSERT_EQ(::chmod(QFile::encodeName(settings + "/Orvane").constData(), 0555), 0);
    }

    // The program ends, the boxes that come meanwhile closed: `atEnd` of them, `inAll` in the whole
    // run. Its settings are as they were laid out: nothing written, nothing left beside them.
    void ExpectTheEnd(const QString& box, int atEnd, int inAll)
    {
        EXPECT_EQ(m_run->CloseBoxesUntilEnded(box), atEnd) << Describe();
        EXPECT_EQ(m_run->BoxesSeen(), inAll);
        EXPECT_EQ(m_run->program.exitCode(), 0) << Describe();
        const QString settings = m_prepared + "/config";
        if (home() == Home::RootsSettingsHome) {
            EXPECT_EQ(Names(settings), QStringList());
            return;
        }
        EXPECT_EQ(Names(settings + "/Orvane"), QStringList{QStringLiteral("Termora.ini")});
        EXPECT_EQ(testfiles::readBytes(settings + "/Orvane/Termora.ini"), m_storeLaidOut);
        EXPECT_EQ(testfiles::modeOf(settings + "/Orvane"), 0555u);
    }

    static QStringList Names(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // The item of the program's menu chosen by its key, the menu opened by the xdotool words.
    void Choose(const QString& window, const QStringList& opener, const QString& item)
    {
        QString failure;
        ASSERT_TRUE(m_run->ChooseFromMenu(window, opener, item, failure)) << failure.toStdString() << "\n"
                                                                          << Describe();
    }

    // One step in a dialog: the keys pressed (to reach a box and empty it), then the text typed.
    struct Entry
    {
        QStringList keys;
        QString text;
    };
    // The dialog given the keyboard, the entries made in turn, and Return pressed.
    static void FillIn(const QString& dialog, const std::vector<Entry>& entries)
    {
        QString failure;
        ASSERT_TRUE(DesktopPrograms::Focus(dialog, failure)) << failure.toStdString();
        for (const Entry& entry : entries) {
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Xdotool(QStringList{QStringLiteral("key")} + entry.keys));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(entry.text));
        }
        ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
    }

    std::string Describe() { return m_run ? m_run->program.describe().toStdString() : std::string(); }

    // The port Spoolex listens on, held from other programs until it takes it.
    ClosedPort m_lpdPort{ClosedPort::ForOwnListener};
    OpenboxWindowManager m_openbox;
    QString m_prepared;
    // The user's store as root laid it out (empty where there is none).
    QByteArray m_storeLaidOut;
    std::optional<DesktopPrograms> m_run;
};

// Termora starts without a word. Host > Connect: a VT100 session Road to the test's host, which
// Termora cannot keep in the settings: the one box. The session connects; what is typed reaches
// the host, and the window answers it. Host > Exit ends the program, with no box more.
TEST_P(UnwritableSettingsRoadTest, TermoraSaysItOnceAndEnds)
{
    if (!WalksHere())
        return;
    DesktopPrograms& run = *m_run;
    LoopbackFarEnd host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_TRUE(run.program.start(QStringLiteral(TERMORA_PROGRAM), {})) << Describe();
    EXPECT_EQ(run.CloseBoxesUntilShown(kTermoraBox, QStringLiteral("^Termora ")), 0) << Describe();
    const QString window = run.Windows(QStringLiteral("^Termora ")).value(0);
    ASSERT_FALSE(window.isEmpty()) << Describe();

    ASSERT_NO_FATAL_FAILURE(Choose(window, DesktopPrograms::ClickIn(window, kHostTitle), QStringLiteral("c")));
    const QString connect = QStringLiteral("^Connect to Host - Termora$");
    ASSERT_EQ(run.CloseBoxesUntilShown(kTermoraBox, connect), 0) << Describe();
    // The session's name, the host, its port, and VT100 picked in the list of terminal types.
    ASSERT_NO_FATAL_FAILURE(FillIn(run.Windows(connect).value(0),
                                   {{{QStringLiteral("ctrl+a")}, QStringLiteral("Road")},
                                    {{QStringLiteral("Tab")}, QStringLiteral("127.0.0.1")},
                                    {{QStringLiteral("Tab"), QStringLiteral("ctrl+a")}, QString::number(host.port())},
                                    {{QStringLiteral("Tab")}, QStringLiteral("V")}}));
    EXPECT_EQ(run.CloseBoxesUntilShown(kTermoraBox, QStringLiteral("^1: Road - Termora ")), 1) << Describe();
    ASSERT_TRUE(host.accept()) << Describe();

    QString failure;
    ASSERT_TRUE(DesktopPrograms::Focus(window, failure)) << failure.toStdString();
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Type(QStringLiteral("typed at the host")));
    ASSERT_TRUE(platform::pumpUntil([&] { return host.readAvailable().contains("typed at the host"); }, kHostWaitMs))
        << host.readAvailable().toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host));

    ASSERT_NO_FATAL_FAILURE(Choose(window, DesktopPrograms::ClickIn(window, kHostTitle), QStringLiteral("x")));
    ExpectTheEnd(kTermoraBox, 0, 1);
}

// Orvaneftp cannot keep what it saves as it starts: the one box about the settings, before its
// window. The Connect dialog: the session Road to pyftpdlib with its user and password, which
// connects. File > Exit: the question for the connection answered OK, and the program ends with
// no box more.
TEST_P(UnwritableSettingsRoadTest, OrvaneftpSaysItOnceAndEnds)
{
    if (!WalksHere())
        return;
    DesktopPrograms& run = *m_run;
    if (const QString missing = PyftpdlibServer::missing(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    PyftpdlibServer ftp;
    QString error;
    ASSERT_TRUE(ftp.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
    ASSERT_TRUE(run.program.start(QStringLiteral(ORVANEFTP_PROGRAM), {})) << Describe();
    const QString connect = QStringLiteral("^Connect to Host - Orvane FTP$");
    EXPECT_EQ(run.CloseBoxesUntilShown(kFtpBox, connect), 1) << Describe();

    // The session's name, the host, its port, past the host type the user, past Anonymous the
    // password.
    ASSERT_NO_FATAL_FAILURE(FillIn(run.Windows(connect).value(0),
                                   {{{QStringLiteral("ctrl+a")}, QStringLiteral("Road")},
                                    {{QStringLiteral("Tab")}, QStringLiteral("127.0.0.1")},
                                    {{QStringLiteral("Tab"), QStringLiteral("ctrl+a")}, QString::number(ftp.port())},
                                    {{QStringLiteral("Tab"), QStringLiteral("Tab")}, ftp.userName()},
                                    {{QStringLiteral("Tab"), QStringLiteral("Tab")}, ftp.password()}}));
    const QString connected = QStringLiteral("^Road \\(connected\\) - Orvane FTP");
    EXPECT_EQ(run.CloseBoxesUntilShown(kFtpBox, connected), 0) << Describe() << ftp.describe().toStdString();

    ASSERT_NO_FATAL_FAILURE(
        Choose(run.Windows(connected).value(0), {QStringLiteral("key"), QStringLiteral("alt+f")}, QStringLiteral("x")));
    ExpectTheEnd(kFtpBox, 1, 2);
}

// Spoolex starts: on the port of the user's settings, or, where none can be read, on LPD's own
// port, which the user may not open (said in a box at the start). File > Close: what it keeps as it
// ends cannot be saved, said in one box and in its log once; the program ends.
TEST_P(UnwritableSettingsRoadTest, SpoolexSaysItOnceAndEnds)
{
    if (!WalksHere())
        return;
    DesktopPrograms& run = *m_run;
    ASSERT_TRUE(run.program.start(QStringLiteral(SPOOLEX_PROGRAM), {})) << Describe();
    const QString window = QStringLiteral("^Orvane LPD ");
    ASSERT_GE(run.CloseBoxesUntilShown(kLpdBox, window), 0) << Describe();
    const int atStart = home() == Home::RootsSettingsHome ? 1 : 0;
    ASSERT_TRUE(run.CloseBoxesUntil(kLpdBox, [&] { return run.BoxesSeen() >= atStart; })) << Describe();

    ASSERT_NO_FATAL_FAILURE(
        Choose(run.Windows(window).value(0), {QStringLiteral("key"), QStringLiteral("alt+f")}, QStringLiteral("c")));
    ExpectTheEnd(kLpdBox, 1, atStart + 1);
    const QString log = QString::fromUtf8(SpoolexSandbox::logIn(m_prepared + "/data/Orvane/Termora"));
    EXPECT_EQ(log.count(QStringLiteral("Your settings cannot be saved in %1/config/Orvane/Termora.ini: ")
                            .arg(m_prepared)),
              1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Port 515 cannot be opened")), atStart) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Homes, UnwritableSettingsRoadTest,
                         ::testing::Combine(::testing::ValuesIn(kHomes),
                                            ::testing::Values(Manager::None, Manager::Openbox)),
                         UnwritableSettingsRoadTest::WalkName);

} // namespace unwritable_settings_road

// Termora's outputs where another user planted names, as an ordinary user (nobody when the test is
// root, as CI runs it) meets them on the virtual X server, bare and under openbox: the kernel's
// link protections do not guard a folder every user may write, so the program itself must not
// follow another user's link (at the name or at a folder of the path), nor write another user's
// pipe or file. The socket trace the settings open at every start, the session log (Host > Enable
// Logging), Print Screen into the print file and a printer controller's job, and an IND$FILE
// download (Host > File Transfer...): each is said once, in the program's own box, with the name
// the rule refused; the user's private file keeps its bytes, nothing reaches the other user and
// the window answers the host throughout. The user's own link still takes a download.
//
// The real frame, its menus and keys in this process, whose boxes a person reads and closes.
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/ProfileStore.h"
#include "platform/QtMessageBox.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraView.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/tests/PreviewPrintedToPdf.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/IndFileRoad.h"
#include "tests/gui/MessageBoxReader.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/StoredVtSession.h"
#include "tests/gui/WindowAnswers.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/IndFileHost.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

using testsupport::PlantedNames;

namespace planted_names_road {

// Beside the planted names, another user's link to a name in the user's private folder that is not
// there: whatever follows it makes a file of the user's there.
constexpr const char* kTheirDangling = "shared/theirs-dangling";

// As PlantedNames::RanAsNobody, with the dangling link planted too.
bool RanAsNobodyWithADanglingLink()
{
    return testsupport::UnprivilegedRun::RanAsNobody([](const QString& folder) {
        PlantedNames::Plant(folder);
        ASSERT_TRUE(planted::link(folder + QStringLiteral("/private/printed"),
                                  folder + u'/' + QLatin1String(kTheirDangling), PlantedNames::kOther));
    });
}

// Whether this process holds the file open (a script's read of a pipe, say), without opening it.
bool HeldOpen(const QString& path)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(descriptors.filePath(name)).symLinkTarget() == path)
            return true;
    return false;
}

// The road to printing into a file, as a person walks it with real clicks and keys, for
// RoadPerson::PlayDialogs: Print Preview's printer button; the print dialog, which offers no print
// to file of its own, and its "Print to File..."; the program's file chooser, with the name typed.
// False for a dialog that is none of these.
bool PlayPrintToFile(QDialog& dialog, const QString& file)
{
    if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog)) {
        QAction* print = frametest::PreviewPrintAction(*preview);
        auto* bar = preview->findChild<QToolBar*>();
        EXPECT_TRUE(print && bar);
        if (print && bar) {
            // Wide enough for the toolbar to show the button, as a person makes it; clicked once
            // the window manager has placed the window at that size.
            QWidget* button = bar->widgetForAction(print);
            dialog.resize(1000, 700);
            QPoint last;
            EXPECT_TRUE(platform::pumpUntil(
                [&] {
                    if (!button || !button->isVisible() || dialog.width() != 1000)
                        return false;
                    const QPoint at = button->mapToGlobal(QPoint());
                    return std::exchange(last, at) == at;
                },
                RoadPerson::kWindowWaitMs));
            RoadPerson::ClickOn(button);
        }
        return true;
    }
    if (qobject_cast<QPrintDialog*>(&dialog)) {
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        EXPECT_NE(printers, nullptr);
        if (printers) {
            EXPECT_LT(printers->findText(QStringLiteral("Print to File (PDF)")), 0)
                << "the print dialog prints into files itself";
        }
        RoadPerson::ClickOn(
            dialog.findChild<QPushButton*>(ControlName(CTermoraView::kPrintToFileButton)));
        return true;
    }
    if (qobject_cast<QFileDialog*>(&dialog)) {
        RoadPerson::Retype(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), file);
        RoadPerson::Key(QStringLiteral("Return"));
        return true;
    }
    return false;
}

class TermoraPlantedNamesRoadTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void TearDown() override
    {
        m_reader.reset();
        platform::setModalDialogHandler(nullptr);
        if (m_programBoxes)
            platform::setMessageBoxHandler(std::move(*m_programBoxes));
        m_sandbox.Restore();
        m_windowManager.stop();
        RoadPerson::SetWindowManager(false);
    }

    // The display's window manager (under openbox), then the sandbox with the program's settings:
    // no Connect dialog, no question at Exit.
    void Prepare()
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (GetParam()) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_windowManager.start()) << m_windowManager.describe().toStdString();
        }
        RoadPerson::SetWindowManager(GetParam());
        ASSERT_NO_FATAL_FAILURE(m_sandbox.Prepare());
        m_data = m_sandbox.root("work") + u'/';
        ASSERT_NO_FATAL_FAILURE(StoreRoadSettings(m_data));
    }

    // The profile "Planted" on disk: a VT session to the host on the port, changed by `more`.
    void SavePlantedProfile(unsigned port, const std::function<void(CTermoraSessionProfile&)>& more = {})
    {
        SaveVtProfile(m_data, QStringLiteral("Planted"), port, more);
    }

    // Termora as the command line starts it, with the program's own boxes, which a person reads
    // and closes with Return.
    void Start(const QStringList& words)
    {
        ASSERT_NO_FATAL_FAILURE(m_sandbox.Start(words));
        m_programBoxes = platform::setMessageBoxHandler(platform::qtMessageBox);
        m_reader.emplace();
    }

    // Start, and the session's connection taken by the host; the window shown.
    void StartConnected(const QStringList& words, LoopbackFarEnd& host)
    {
        ASSERT_NO_FATAL_FAILURE(Start(words));
        ASSERT_TRUE(host.accept());
        ASSERT_TRUE(platform::pumpUntil([&] { return m_sandbox.frame->isVisible(); }, kHostWaitMs));
    }

    // The next thing said, once its box is closed.
    QString NextSaid()
    {
        const qsizetype wanted = m_taken + 1;
        if (!platform::pumpUntil(
                [&] { return m_reader->Texts().size() >= wanted && !QApplication::activeModalWidget(); },
                kHostWaitMs)) {
            ADD_FAILURE() << "nothing was said " << m_reader->Failure().toStdString();
            return QString();
        }
        return m_reader->Texts().value(m_taken++);
    }

    const QString kConfiguration = QStringLiteral("Configuration");
    TermoraSandbox m_sandbox;
    QString m_data;
    OpenboxWindowManager m_windowManager;
    std::optional<platform::MessageBoxHandler> m_programBoxes;
    std::optional<MessageBoxReader> m_reader;
    qsizetype m_taken = 0;
};

// The trace at start-up into another user's link, the log into a path through another user's
// link to the user's private folder, Print Screen and a printer controller's job into another
// user's pipe, which that user reads: one box each, naming what was refused.
TEST_P(TermoraPlantedNamesRoadTest, AsAnOrdinaryUserTheTraceLogAndPrintsLeaveAnotherUsersNamesAlone)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    const auto& refusals = PlantedNames::Refusals();
    const PlantedNames::Refused& folderLink = refusals[0];
    const PlantedNames::Refused& nameLink = refusals[1];
    const PlantedNames::Refused& pipe = refusals[2];
    const QString trace = planted.Path(nameLink.path);
    const QString log = planted.Path(folderLink.path);
    const QString print = planted.Path(pipe.path);

    ASSERT_NO_FATAL_FAILURE(Prepare());
    platform::ProfileStore& settings = platform::ProfileStore::instance();
    ASSERT_EQ(settings.writeNumber(kConfiguration, QStringLiteral("TraceAtStartup"), 1), 0);
    ASSERT_EQ(settings.writeString(kConfiguration, QStringLiteral("TraceFilePath"), trace), 0);
    LoopbackFarEnd host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(SavePlantedProfile(host.port(), [&](CTermoraSessionProfile& profile) {
        profile.LogFile = log;
        profile.PrintOptions |= printopt::ToDiskFile;
        profile.PrinterFile = print;
    }));

    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("Planted")}));
    CMainFrame& frame = *m_sandbox.frame;
    EXPECT_EQ(NextSaid(), QStringLiteral("Unable to open trace file '") + trace
                              + QStringLiteral("': ") + planted.RefusalText(nameLink));
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kHostWaitMs));

    ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::EnableLogging));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(60)));
    EXPECT_EQ(NextSaid(), log + QStringLiteral(" file open failure: ")
                              + planted.RefusalText(folderLink)
                              + QStringLiteral(". Logging is turned off."));

    ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(frame));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::KeyHeld(QStringLiteral("Print")));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host));
    EXPECT_EQ(NextSaid(), print + QStringLiteral(" file open failure: ") + planted.RefusalText(pipe));

    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, "\x1b[5iprinted by the host\r\n\x1b[4i"));
    EXPECT_EQ(NextSaid(), QStringLiteral("ERROR: Printing failed: ") + planted.RefusalText(pipe));

    // More lines and nothing more said.
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(60)));
    platform::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_reader->Texts().size(), m_taken) << m_reader->Texts().join(u'|').toStdString();
    planted.ExpectUntouched();
    EXPECT_EQ(planted.Names("private"), QStringList{QStringLiteral("secret")});
}

// Host > File Transfer... receiving into another user's link (at the PC file's name or at a folder
// of its path), pipe or file, replacing it or appending to it: the transfer does not start, one
// box names what was refused, the window stays the user's (the pipe is never waited for), and
// nothing reaches either file. The user's own link takes the download where it points.
TEST_P(TermoraPlantedNamesRoadTest, AsAnOrdinaryUserADownloadLeavesAnotherUsersNamesAlone)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    IndFileHost::Script script;
    script.download = QByteArray("the host's report\n").repeated(500);
    IndFileHost host(script);
    ASSERT_NE(host.port(), 0u);
    testsupport::ScriptedMessageBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(m_sandbox.Start({}));
    CMainFrame& frame = *m_sandbox.frame;
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kHostWaitMs));
    indfileroad::AddMainframeProfile(*m_sandbox.app->GetPersistentData(), host.port());
    QString pcFile;
    indfileroad::PlayConnectAndReceive([&pcFile] { return pcFile; });
    CTermoraSession* session = indfileroad::Connect(frame, host);
    ASSERT_NE(session, nullptr);

    // The user's own link: the download replaces what it points to. (First: the host waits for
    // the command only so long, and the refused ones below never reach it.)
    constexpr int kReplace = 0;
    constexpr int kAppend = 1;
    pcFile = planted.Path("shared/mine-link");
    session->Profile().FileTransferPcFileOption = kReplace;
    ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::FileTransfer));
    ASSERT_TRUE(platform::pumpUntil([&] { return host.transfersDone() == 1 && !session->Transfer().active; },
                                    kHostWaitMs))
        << host.failure();
    EXPECT_EQ(planted.Read("private/mine"), script.download);
    EXPECT_TRUE(QFileInfo(pcFile).isSymLink());
    EXPECT_TRUE(boxes.requests().empty());

    std::size_t told = 0;
    for (const auto& refused : PlantedNames::Refusals()) {
        for (const int option : {kReplace, kAppend}) {
            SCOPED_TRACE(std::string(refused.what) + (option == kAppend ? ", appended" : ", replaced"));
            pcFile = planted.Path(refused.path);
            session->Profile().FileTransferPcFileOption = option;
            ASSERT_NO_FATAL_FAILURE(
                RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::FileTransfer));
            ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() > told; }, kHostWaitMs));
            EXPECT_EQ(boxes.requests()[told].text, QStringLiteral("Unable to open PC file ") + pcFile
                                                       + QStringLiteral(" - ")
                                                       + planted.RefusalText(refused));
            ++told;
            EXPECT_FALSE(session->Transfer().active);
        }
    }
    EXPECT_EQ(host.transfersDone(), 1);

    planted.ExpectUntouched();
    EXPECT_EQ(planted.Names("private"), (QStringList{QStringLiteral("mine"), QStringLiteral("secret")}));
}

// Print Preview's printer button, then "Print to File..." (the print dialog's own print to file is
// gone: it opened the name itself, before the program's rule) into the user's own pipe that nobody
// reads, another user's pipe, and another user's dangling link into the user's private folder:
// each is said once, in the program's own box, the window answers the host at once, and nothing is
// made through the link.
TEST_P(TermoraPlantedNamesRoadTest, AsAnOrdinaryUserPrintingIntoAFileNeitherWaitsNorMakesAFile)
{
    if (RanAsNobodyWithADanglingLink())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    LoopbackFarEnd host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(SavePlantedProfile(host.port()));
    ASSERT_NO_FATAL_FAILURE(StartConnected({QStringLiteral("Planted")}, host));
    CMainFrame& frame = *m_sandbox.frame;
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(30)));

    QString target;
    RoadPerson::PlayDialogs([&](QDialog& dialog) {
        if (!PlayPrintToFile(dialog, target)) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    const auto replace = [](const QString& path) {
        return QStringLiteral("File %1 already exists.\nDo you want to replace it?").arg(path);
    };
    const QString ownPipe = planted.Path("shared/mine-fifo");
    const PlantedNames::Refused& theirPipe = PlantedNames::Refusals()[2];
    const QString dangling = planted.Path(kTheirDangling);
    const struct
    {
        QString path;
        QStringList said;
    } rows[] = {
        {ownPipe,
         {replace(ownPipe), ownPipe + QStringLiteral(" file open failure: no program reads the pipe ") + ownPipe}},
        {planted.Path(theirPipe.path),
         {replace(planted.Path(theirPipe.path)),
          planted.Path(theirPipe.path) + QStringLiteral(" file open failure: ") + planted.RefusalText(theirPipe)}},
        {dangling,
         {dangling + QStringLiteral(" file open failure: ") + dangling
          + QStringLiteral(" is another user's link in a folder other users may write: it is not followed")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        target = row.path;
        ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::PrintPreview));
        for (const QString& said : row.said)
            EXPECT_EQ(NextSaid(), said);
        ASSERT_TRUE(platform::pumpUntil([] { return !QApplication::activeModalWidget(); }, kHostWaitMs));
        ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(30)));
    }
    platform::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_reader->Texts().size(), m_taken) << m_reader->Texts().join(u'|').toStdString();
    planted.ExpectUntouched();
    EXPECT_EQ(planted.Names("private"), QStringList{QStringLiteral("secret")});
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

// Host > File Transfer... sending another user's link (at the PC file's name or at a folder of its
// path) or pipe: the transfer does not start, one box names what was refused, nothing reaches the
// host; the user's own pipe, which no writer holds, is no file to send and is said so at once.
// Print (Ctrl+P, the print dialog first) into another user's dangling link makes nothing. The
// user's own file, through the user's own link, then arrives whole.
TEST_P(TermoraPlantedNamesRoadTest, AsAnOrdinaryUserAnUploadSendsNothingOfAnotherUsersNames)
{
    if (RanAsNobodyWithADanglingLink())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    IndFileHost::Script script;
    IndFileHost host(script);
    ASSERT_NE(host.port(), 0u);
    testsupport::ScriptedMessageBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(m_sandbox.Start({}));
    CMainFrame& frame = *m_sandbox.frame;
    ASSERT_TRUE(platform::pumpUntil([&] { return frame.isVisible(); }, kHostWaitMs));
    indfileroad::AddMainframeProfile(*m_sandbox.app->GetPersistentData(), host.port());
    QString pcFile;
    indfileroad::PlayConnectAndTransfer([&pcFile] { return pcFile; }, true,
                                        [&pcFile](QDialog& dialog) { return PlayPrintToFile(dialog, pcFile); });
    CTermoraSession* session = indfileroad::Connect(frame, host);
    ASSERT_NE(session, nullptr);

    // Print, into another user's dangling link.
    session->Profile().PrintOptions |= printopt::AbortDialog;
    pcFile = planted.Path(kTheirDangling);
    ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(frame));
    ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() == 1; }, kHostWaitMs));
    EXPECT_EQ(boxes.requests()[0].text,
              pcFile + QStringLiteral(" file open failure: ") + pcFile
                  + QStringLiteral(" is another user's link in a folder other users may write: it is not followed"));
    EXPECT_EQ(planted.Names("private"), QStringList{QStringLiteral("secret")});

    const QString notRead = QStringLiteral(" is another user's pipe or device in a folder other users "
                                           "may write: nothing is read from it");
    const QString notFollowed = QStringLiteral(" is another user's link in a folder other users may "
                                               "write: it is not followed");
    const struct
    {
        const char* path;
        QString cause;
    } refused[] = {
        {"shared/theirs-link", planted.Path("shared/theirs-link") + notFollowed},
        {"shared/sub/secret", planted.Path("shared/sub") + notFollowed},
        {"shared/theirs-fifo", planted.Path("shared/theirs-fifo") + notRead},
        {"shared/mine-fifo", QStringLiteral("only a file can be sent, not a folder, a pipe or a device")},
    };
    std::size_t told = 1;
    for (const auto& row : refused) {
        SCOPED_TRACE(row.path);
        pcFile = planted.Path(row.path);
        ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::FileTransfer));
        ASSERT_TRUE(platform::pumpUntil([&] { return boxes.requests().size() > told; }, kHostWaitMs));
        EXPECT_EQ(boxes.requests()[told].text,
                  QStringLiteral("Unable to open PC file ") + pcFile + QStringLiteral(" - ") + row.cause);
        ++told;
        EXPECT_FALSE(session->Transfer().active);
    }
    EXPECT_EQ(host.transfersDone(), 0);

    // The user's own file, through the user's own link.
    ASSERT_TRUE(testfiles::writeBytes(planted.Path("private/mine"), "mine to send\n"));
    pcFile = planted.Path("shared/mine-link");
    ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::FileTransfer));
    ASSERT_TRUE(platform::pumpUntil([&] { return host.transfersDone() == 1 && !session->Transfer().active; },
                                    kHostWaitMs))
        << host.failure();
    EXPECT_EQ(host.uploaded(), QByteArray("mine to send\n"));
    EXPECT_EQ(boxes.requests().size(), told);
    planted.ExpectUntouched();
    EXPECT_EQ(planted.Names("private"), (QStringList{QStringLiteral("mine"), QStringLiteral("secret")}));
}

// A script's getstring as the program runs it (termora Planted /Script ...): another user's link
// (at the name or at a folder of the path) and pipe are not read (13), and without an error label
// the box names what was refused; the user's own pipe, which no writer holds yet, is waited for
// while the window answers the host, and read once its writer writes.
TEST_P(TermoraPlantedNamesRoadTest, AsAnOrdinaryUserAScriptReadsNoOtherUsersNamesAndWaitsForItsOwnPipe)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    LoopbackFarEnd host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(SavePlantedProfile(host.port()));
    const QString ownPipe = planted.Path("shared/mine-fifo");
    const QString result = planted.Path("private/result");
    const QString scriptFile = planted.Path("private/read.scr");
    QString text;
    int label = 0;
    for (const char* name : {"shared/theirs-link", "shared/sub/secret", "shared/theirs-fifo"}) {
        ++label;
        text += QStringLiteral("getstring $r,\"%1\",1,refused%2:\nrefused%2:\nputstring $FILEERROR,\"%3\",APPEND\n")
                    .arg(planted.Path(name)).arg(label).arg(result);
    }
    text += QStringLiteral("getstring $w,\"%1\",2\nputstring $w,\"%2\",APPEND\n").arg(ownPipe, result);
    text += QStringLiteral("getstring $r,\"%1\",1\n").arg(planted.Path("shared/theirs-fifo"));
    ASSERT_TRUE(testfiles::writeBytes(scriptFile, text.toUtf8()));

    ASSERT_NO_FATAL_FAILURE(
        StartConnected({QStringLiteral("Planted"), QStringLiteral("/Script"), scriptFile}, host));

    // The script waits on the user's own pipe, which has no writer: the window answers.
    ASSERT_TRUE(platform::pumpUntil([&] { return HeldOpen(ownPipe); }, kHostWaitMs))
        << "the script does not read its pipe";
    EXPECT_EQ(planted.Read("private/result"), QByteArray("13\r\n13\r\n13\r\n"));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(30)));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host));
    const int writer = ::open(QFile::encodeName(ownPipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "one\ntwo\n", 8), 8);
    ::close(writer);

    const QString said = NextSaid();
    EXPECT_TRUE(said.endsWith(QStringLiteral("\n\n") + planted.Path("shared/theirs-fifo")
                              + QStringLiteral(" file open failure: ") + planted.Path("shared/theirs-fifo")
                              + QStringLiteral(" is another user's pipe or device in a folder other "
                                               "users may write: nothing is read from it")))
        << said.toStdString();
    EXPECT_EQ(planted.Read("private/result"), QByteArray("13\r\n13\r\n13\r\ntwo\r\n"));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host));
    planted.ExpectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Desktop, TermoraPlantedNamesRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "BareXServer";
                         });

} // namespace planted_names_road

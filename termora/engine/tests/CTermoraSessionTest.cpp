/*
 * Checks what a session makes of its profile, and how its screen, personality and status line
 * behave. A test creates a SessionBed, fills in the profile and only then makes the session,
 * because sizes, negotiation lists, family and title are checked straight after construction. Log,
 * printer, clipboard, proxy, keep-alive, type-ahead and status line settings are checked after
 * ApplySettings. The bed's frame and view record what the session asks of them. Table tests use a
 * new bed for each case, so that no setting carries over to the next.
 */
#include "testsupport/SessionTestSupport.h"
#include "testsupport/ProgramSessionDialogs.h"
#include "termora/engine/collaborators/SessionCollaborators.h"
#include "termora/engine/connection/ProxySettings.h"

#include "platform/ModalDialog.h"
#include "termora/dialogs/CTermoraFileTransferDialog.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/model/SessionProfileOptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QtGlobal>

namespace {

using sessiontest::SessionBed;
using sessiontest::TestSession;

// Reaches the session's own state for the checks below.
class InspectedSession : public TestSession
{
public:
    using TestSession::TestSession;
    bool LoggingEnabled() const { return m_files.loggingEnabled; }
    int LogFormat() const { return m_files.logFormat; }
    bool LogAppend() const { return m_files.logAppend; }
    int PrinterFileFormat() const { return m_files.printerFileFormat; }
    int ClipboardFileFormat() const { return m_files.clipboardFileFormat; }
    const QString& ProxyHost() const { return m_proxy->Host(); }
    int ProxyType() const { return int(m_proxy->Type()); }
    // On the session's clock, which counts in seconds, while the interval below is in
    // milliseconds.
    std::int64_t NextKeepAlive() const { return m_timers.nextKeepAlive; }
    std::int32_t KeepAliveInterval() const { return m_timers.keepAliveInterval; }
    // The room of the buffer, not the number of keys waiting in it.
    std::size_t TypeAheadSize() const { return std::size_t(m_keyInput->TypeAhead().Capacity()); }
    bool StatusLineShown() const { return m_presentation->StatusLineRows() == 1; }
    // Sets only the pointer; the view must outlive its use by the session.
    void Attach(SessionView* view) { m_view = view; }
};

// The profile gives two sizes and the session starts in the smaller one, whichever field holds it.
// With 27x132 and 24x80 the default is 24x80, and so it is with the two swapped.
TEST(SessionSizes, DefaultIsTheSmallerOfTheTwoModelSizes)
{
    struct Case {
        int rows, columns, alternateRows, alternateColumns;
        int defaultRows, defaultColumns;
    };
    const Case cases[] = {
        {27, 132, 24, 80, 24, 80},
        {24, 80, 27, 132, 24, 80},
        {24, 80, 24, 80, 24, 80},
        {43, 80, 24, 80, 24, 80},
    };
    for (const Case& c : cases) {
        SessionBed bed;
        bed.profile->Rows = std::uint16_t(c.rows);
        bed.profile->Columns = std::uint16_t(c.columns);
        bed.profile->AlternateRows = std::uint16_t(c.alternateRows);
        bed.profile->AlternateColumns = std::uint16_t(c.alternateColumns);
        auto session = bed.MakeSession();
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " / " << c.alternateRows
                                        << "x" << c.alternateColumns);
        EXPECT_EQ(session->DefaultRows(), c.defaultRows);
        EXPECT_EQ(session->DefaultColumns(), c.defaultColumns);
        EXPECT_EQ(session->Rows(), c.defaultRows);
        EXPECT_EQ(session->Columns(), c.defaultColumns);
        // The alternate size is the profile's Rows and Columns, not its alternate fields: in the
        // second case it stays 24x80 although the profile's alternate size is 27x132.
        EXPECT_EQ(session->AlternateRows(), c.rows);
        EXPECT_EQ(session->AlternateColumns(), c.columns);
        // The buffer is sized for the current screen, not for the larger one: 24 * 80 = 1920 cells
        // in each of these cases.
        EXPECT_EQ(session->CellCount(), c.defaultRows * c.defaultColumns);
    }
}

// A new session has already taken the first terminal type as its current one. What remains is the
// rest of the profile's list or, when that held a single name, the fallbacks for the family.
TEST(SessionNegotiationReset, TerminalTypeListsAndFallbacks)
{
    struct Case {
        TerminalFamily family;
        const char* types;
        const char* current;
        const char* remaining;
    };
    // The fifth case lists two names, so no 3279 fallback is added. IBM-3278-2, IBM-DYNAMIC and
    // VT220 lack the ending or prefix from which a fallback is derived, and the 5250 family has
    // none.
    const Case cases[] = {
        {kFamily3278, "IBM-3278-2-E", "IBM-3278-2-E", "IBM-3279-2-E;IBM-3278-2"},
        {kFamily3279, "IBM-3279-2-E", "IBM-3279-2-E", "IBM-3279-2"},
        {kFamily3278, "IBM-3278-2", "IBM-3278-2", ""},
        {kFamily3278, "IBM-DYNAMIC", "IBM-DYNAMIC", ""},
        {kFamily3278, "IBM-3278-4-E;IBM-3278-4", "IBM-3278-4-E", "IBM-3278-4"},
        {kFamilyVt220, "DEC-VT220", "DEC-VT220", "VT220"},
        {kFamilyVt220, "VT220", "VT220", ""},
        {kFamilyVt100, "DEC-VT100", "DEC-VT100", "VT100"},
        {kFamilyAnsi, "ANSI", "ANSI", "xterm"},
        {kFamily5250, "IBM-3179-2", "IBM-3179-2", ""},
    };
    for (const Case& c : cases) {
        SessionBed bed;
        bed.profile->Family = c.family;
        bed.profile->TelnetTerminalType = QString::fromLatin1(c.types);
        auto session = bed.MakeSession();
        SCOPED_TRACE(c.types);
        EXPECT_EQ(session->Telnet().TerminalType(), QString::fromLatin1(c.current));
        EXPECT_EQ(session->Telnet().RemainingTerminalTypes(), QString::fromLatin1(c.remaining));
    }
}

TEST(SessionNegotiationReset, LuListHasEnvironmentReferencesExpanded)
{
    SessionBed bed;
    // Must be set before the session is made, since the LU list is expanded during construction.
    qputenv("TERMORA_TEST_LU", "LU07");
    bed.profile->LUname = QStringLiteral("%TERMORA_TEST_LU%;LU08");
    auto session = bed.MakeSession();
    // Unlike the terminal types, no LU has been taken out yet; the first is taken when a device
    // type request is sent.
    EXPECT_EQ(session->Telnet().RemainingLuNames(), QStringLiteral("LU07;LU08"));
    // The environment belongs to the whole process, so the variable would otherwise be visible to
    // later tests.
    qunsetenv("TERMORA_TEST_LU");
}

// The 3270 and 5250 families begin as NVT, since record mode must first be negotiated with the
// host; VT220 and ANSI are current at once. The requested family is kept in either case.
TEST(SessionConstruction, RecordFamiliesStartAsNvt)
{
    struct Case {
        TerminalFamily family;
        int rows, columns;
        TerminalFamily current;
    };
    const Case cases[] = {
        {kFamily3278, 24, 80, kFamilyNvt},
        {kFamily3279, 24, 80, kFamilyNvt},
        {kFamily5250, 24, 80, kFamilyNvt},
        {kFamilyVt220, 24, 80, kFamilyVt220},
        {kFamilyAnsi, 24, 80, kFamilyAnsi},
    };
    for (const Case& c : cases) {
        SessionBed bed;
        bed.SetFamily(c.family, std::uint16_t(c.rows), std::uint16_t(c.columns));
        ASSERT_EQ(bed.profile->Family, c.family);
        auto session = bed.MakeSession();
        EXPECT_EQ(session->RequestedFamily(), c.family);
        EXPECT_EQ(session->CurrentFamily(), c.current);
        EXPECT_EQ(session->Get3270EState(), State3270EOff);
    }
}

TEST(SessionConstruction, TitleHostAndOpenCount)
{
    SessionBed bed;
    // The host field may list several hosts separated by commas, each with its own port after a
    // colon. A new session stands at the first.
    bed.profile->Host = QStringLiteral("first.example:2323,second.example");
    {
        // Both sessions live in this block only, so that the count can be seen going back from 2
        // to 0 when they are destroyed.
        auto session = bed.MakeSession(7);
        EXPECT_EQ(session->GetTitle(), QStringLiteral("7: Test Host"));
        EXPECT_EQ(session->GetName(), QStringLiteral("Test Host"));
        EXPECT_EQ(session->GetSessionNumber(), 7);
        EXPECT_EQ(session->CurrentHost(), QStringLiteral("first.example"));
        EXPECT_EQ(session->CurrentPort(), 2323);
        EXPECT_EQ(bed.profile->OpenSessionCount, 1);
        auto second = bed.MakeSession(8);
        EXPECT_EQ(bed.profile->OpenSessionCount, 2);
    }
    EXPECT_EQ(bed.profile->OpenSessionCount, 0);

    // The letter is shown as a capital in brackets after the session number.
    bed.profile->ShortName = u'c';
    auto lettered = bed.MakeSession(3);
    EXPECT_EQ(lettered->GetTitle(), QStringLiteral("3[C]: Test Host"));
}

TEST(SessionScreen, PutCharKeepsInsideTheBuffer)
{
    SessionBed bed;
    bed.SetFamily(kFamily3278, 24, 80);
    auto session = bed.MakeSession();
    session->InstallPersonality(kFamily3278);
    // The cell indexes below rely on this size, so the test stops here if it is wrong.
    ASSERT_EQ(int(session->Cells().size()), 24 * 80);
    const int last = 24 * 80 - 1;

    // 0x4241 is stored as 0x42 and 0x41 in two neighbouring cells. At the last cell, 1919, there
    // is no room for the second half, so neither half may be written; one cell earlier both fit.
    session->PutChar(last, 0x4241); // a double-byte character needs two cells
    EXPECT_EQ(session->Cells()[last].character, 0);
    session->PutChar(last - 1, 0x4241);
    EXPECT_EQ(session->Cells()[last - 1].character, 0x42);
    EXPECT_EQ(session->Cells()[last].character, 0x41);
    session->PutChar(0, 0xC1);
    EXPECT_EQ(session->Cells()[0].character, 0xC1);
    EXPECT_EQ(session->Cells()[0].attribute, 0);
    // One position before the buffer and one behind it. Both must be ignored, and 1920 must not
    // wrap round to cell 0, which still holds 0xC1.
    session->PutChar(-1, 0xC2);
    session->PutChar(24 * 80, 0xC2);
    EXPECT_EQ(session->Cells()[0].character, 0xC1);
}

TEST(SessionPersonality, InstallAndRemoveByFamily)
{
    SessionBed bed;
    bed.SetFamily(kFamily3278, 24, 80);
    auto session = bed.MakeSession();
    // Construction alone installs no personality, so tests that need one install it themselves.
    EXPECT_FALSE(session->IsPersonalityInstalled());
    session->InstallPersonality(kFamily3278);
    EXPECT_TRUE(session->IsPersonalityInstalled());
    EXPECT_TRUE(session->Personality().Remove != nullptr);
    session->RemovePersonality();
    EXPECT_FALSE(session->IsPersonalityInstalled());
    session->InstallPersonality(999); // no such family: nothing
    EXPECT_FALSE(session->IsPersonalityInstalled());
}

// The 3270 File Transfer slot runs the transfer dialog; its Help opens the transfer's topic
// through the frame.
TEST(SessionPersonality, TransferDialogsHelpGoesToTheFrame)
{
    SessionBed bed;
    UseProgramDialogs(bed.frame);
    bed.SetFamily(kFamily3278, 24, 80);
    auto session = bed.MakeSession();
    session->InstallPersonality(kFamily3278);
    ASSERT_TRUE(session->Personality().FileTransfer != nullptr);
    // Answers the dialog in place of a user: it presses Help and then returns Rejected, which ends
    // the transfer with 0. If the button is missing or disabled nothing is clicked, and the check
    // of the help topics fails.
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([](QDialog& dialog) {
            if (auto* help = dialog.findChild<QPushButton*>(
                    ControlName(CTermoraFileTransferDialog::Control::Help));
                help && help->isEnabled())
                help->click();
            return int(QDialog::Rejected);
        });
    EXPECT_EQ(session->Personality().FileTransfer(*session), 0);
    // Put back before the last check, so that dialogs of later tests do not reach this handler.
    platform::setModalDialogHandler(previous);
    // Compares the whole list, so a topic opened twice would fail as well.
    EXPECT_EQ(bed.frame.helpTopics, std::vector<std::uint32_t> {901});
}

// Format 0 leaves the choice to the ANSI code page: 1252 gives 2, 65001 (UTF-8) gives 3 and 932
// gives 4. A format other than 0 is kept, whatever the code page.
TEST(SessionSettings, LogFormatFollowsTheCodePages)
{
    struct Case {
        int logFormat;
        int ansiCodePage;
        int expected;
    };
    const Case cases[] = {
        {0, 1252, 2},
        {0, 65001, 3},
        {0, 932, 4},
        {3, 1252, 3},
        {4, 1252, 4},
    };
    for (const Case& c : cases) {
        SessionBed bed;
        bed.profile->LogFile = QStringLiteral("session.log");
        bed.profile->LogFileFormat = c.logFormat;
        bed.profile->ANSICodePage = c.ansiCodePage;
        bed.profile->HostOptions |= hostopt::LoggingEnabled;
        auto session = bed.MakeSession<InspectedSession>();
        session->ApplySettings();
        SCOPED_TRACE(testing::Message() << c.logFormat << " " << c.ansiCodePage);
        EXPECT_TRUE(session->LoggingEnabled());
        EXPECT_EQ(session->LogFormat(), c.expected);
    }
}

// Appending is a wish of the profile that ApplySettings drops when the start of the existing file
// does not fit the format, since one file would then hold two encodings.
TEST(SessionSettings, AppendingToALogOfAnotherEncodingStartsAfresh)
{
    struct Case {
        QByteArray existing;
        int format;
        bool append;
    };
    // EF BB BF is the UTF-8 mark: it fits format 3 but not format 2. A file without a mark can be
    // continued in format 2. FF FE is the UTF-16 mark and does not fit format 3; QByteArray stops
    // at the NUL, so that file holds three bytes, which still begin with the mark.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBFold line\r\n"), 2, false},
        {QByteArray("\xEF\xBB\xBFold line\r\n"), 3, true},
        {QByteArray("old line\r\n"), 2, true},
        {QByteArray("\xFF\xFEo\0"), 3, false},
    };
    for (const Case& c : cases) {
        SessionBed bed;
        const QString log = bed.folder + QStringLiteral("session.log");
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.existing);
        // The content must be on disk before ApplySettings looks at the start of the file.
        file.close();
        bed.profile->LogFile = log;
        bed.profile->LogFileFormat = c.format;
        bed.profile->HostOptions |= hostopt::LoggingEnabled | hostopt::LogAppend;
        auto session = bed.MakeSession<InspectedSession>();
        session->ApplySettings();
        SCOPED_TRACE(c.format);
        EXPECT_EQ(session->LogAppend(), c.append);
    }
    // A log that is a pipe without a writer has no mark to read: nothing waits for a writer, and
    // the pipe is appended to.
    SessionBed bed;
    const QString pipe = bed.folder + QStringLiteral("session.pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    bed.profile->LogFile = pipe;
    bed.profile->HostOptions |= hostopt::LoggingEnabled | hostopt::LogAppend;
    auto session = bed.MakeSession<InspectedSession>();
    // Opening a pipe for reading normally blocks until a writer opens it, so a mistake here would
    // show as a test that hangs in this call.
    session->ApplySettings();
    EXPECT_TRUE(session->LogAppend());
}

// The formats set in the profile are not always the ones used: the session holds the resolved
// values after ApplySettings.
TEST(SessionSettings, PrinterAndClipboardFormats)
{
    SessionBed bed;
    bed.profile->PrintOptions |= printopt::ToDiskFile;
    bed.profile->PrinterFile = QStringLiteral("print.txt");
    bed.profile->PrinterFileFormat = 3;
    bed.profile->ClipboardFile = QStringLiteral("clip.txt");
    bed.profile->ClipboardFileFormat = 0;
    auto session = bed.MakeSession<InspectedSession>();
    session->ApplySettings();
    // The printer file turns format 3 into 4, whereas a log keeps 3. The clipboard file's 0 is
    // resolved to 2, as a log's is with code page 1252.
    EXPECT_EQ(session->PrinterFileFormat(), 4);
    EXPECT_EQ(session->ClipboardFileFormat(), 2);
}

// One session goes through off, on and off again. The host name stays in the profile throughout,
// so only the UseProxy option decides.
TEST(SessionSettings, ProxyIsCopiedOnlyWhenEnabled)
{
    SessionBed bed;
    bed.profile->ProxyHostName = QStringLiteral("proxy.example");
    bed.profile->ProxyType = 5;
    auto session = bed.MakeSession<InspectedSession>();
    session->ApplySettings();
    EXPECT_TRUE(session->ProxyHost().isEmpty());

    bed.profile->HostOptions |= hostopt::UseProxy;
    session->ApplySettings();
    EXPECT_EQ(session->ProxyHost(), QStringLiteral("proxy.example"));
    EXPECT_EQ(session->ProxyType(), 5);

    // Settings applied earlier must not linger: switching the option off has to clear the host
    // copied before.
    bed.profile->HostOptions &= ~hostopt::UseProxy;
    session->ApplySettings();
    EXPECT_TRUE(session->ProxyHost().isEmpty());
}

TEST(SessionSettings, KeepAliveAndTypeAhead)
{
    SessionBed bed;
    bed.profile->KeepAliveInterval = 300000;
    bed.profile->TypeAheadBufferSize = 64;
    auto session = bed.MakeSession<InspectedSession>();
    // The clock is set first because ApplySettings counts the deadline from it: 300000
    // milliseconds are 300 seconds, so 1000 becomes 1300.
    session->now = 1000;
    session->ApplySettings();
    EXPECT_EQ(session->KeepAliveInterval(), 300000);
    EXPECT_EQ(session->NextKeepAlive(), 1300);
    EXPECT_EQ(session->TypeAheadSize(), 64u);

    // An unchanged interval keeps the deadline.
    session->now = 2000;
    session->ApplySettings();
    // Starting the interval anew would give 2300, and settings applied often enough would then
    // keep putting the keep-alive off.
    EXPECT_EQ(session->NextKeepAlive(), 1300);

    // A size of 0 must take the existing buffer of 64 away, not leave it as it was.
    bed.profile->TypeAheadBufferSize = 0;
    session->ApplySettings();
    EXPECT_EQ(session->TypeAheadSize(), 0u);
}

// The line is shown when the frame shows status lines, unless the preference in the second case is
// set, or when the profile asks for it in the window, even if the frame shows none.
TEST(SessionSettings, StatusLineShownByFrameOrProfile)
{
    struct Case {
        bool frameShows;
        std::uint32_t preferences;
        std::uint32_t displayOptions;
        bool shown;
    };
    const Case cases[] = {
        {true, 0, 0, true},
        {true, ProgramConfiguration::kFullScreenKeepsSessionBars, 0, false},
        {false, 0, 0, false},
        {false, 0, dispopt::StatusLineInWindow, true},
    };
    for (const Case& c : cases) {
        SessionBed bed;
        bed.frame.showsStatusLines = c.frameShows;
        bed.store->configuration.preferences = c.preferences;
        bed.profile->DisplayOptions = c.displayOptions;
        auto session = bed.MakeSession<InspectedSession>();
        session->ApplySettings();
        EXPECT_EQ(session->StatusLineShown(), c.shown);
    }
}

TEST(SessionSettings, SettingsChangedLaysTheShownSessionOut)
{
    SessionBed bed;
    auto session = bed.MakeSession<InspectedSession>();
    // The bed is declared before the session and so destroyed after it, which keeps the view valid
    // for the session's whole life.
    session->Attach(&bed.view);
    // A session that is not shown must leave the frame's bars and the view alone, since they may
    // be serving another session.
    session->OnSettingsChanged();
    EXPECT_EQ(bed.frame.sessionBarsApplied, 0);
    EXPECT_EQ(bed.view.layouts, 0);
    session->SetShown(true);
    session->OnSettingsChanged();
    // The counts are totals, so being shown causes no layout by itself; the one recorded comes
    // from the settings change.
    EXPECT_EQ(bed.frame.sessionBarsApplied, 1);
    EXPECT_EQ(bed.view.layouts, 1);
}

TEST(SessionStatus, ShownSessionUpdatesTheMessageLine)
{
    SessionBed bed;
    auto session = bed.MakeSession();
    // A hidden session keeps the message for itself and does not pass it to the frame.
    session->ShowStatusMessage(QStringLiteral("hello"));
    EXPECT_TRUE(bed.frame.messages.isEmpty());
    EXPECT_EQ(session->StatusMessage(), QStringLiteral("hello"));
    session->SetShown(true);
    // An empty message stands for no special message: the frame then gets the connection state,
    // here that of a session that never connected.
    session->ShowStatusMessage(QString());
    // Stops the test before front() is called on an empty list. The count of one also shows that
    // SetShown sent no message of its own.
    ASSERT_EQ(bed.frame.messages.size(), 1);
    EXPECT_EQ(bed.frame.messages.front(), QStringLiteral("Not connected"));
}

} // namespace

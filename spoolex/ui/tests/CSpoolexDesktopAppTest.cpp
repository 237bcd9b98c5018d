// The program's application object: the start and end lines of the log with the settings written
// at the end, and the Trace Socket command (the file it offers, replace, append or cancel for an
// existing file, and stopping an open trace).
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexDesktopApp.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace spoolex_strings;

namespace {

// Answers the trace file dialog with a path and records what it offered.
class TraceFileAnswer
{
public:
    // The handler stays in place for the life of this object and holds its address, so the object
    // must stay where it is while dialogs can open. The handler found before is kept for the
    // destructor to put back.
    explicit TraceFileAnswer(const QString& path)
    {
        m_previous = platform::setModalDialogHandler([this, path](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            // A dialog of another kind is turned down and not counted, so it cannot pass for the
            // file dialog.
            if (!files)
                return int(QDialog::Rejected);
            ++shown;
            caption = files->windowTitle();
            // Read before selectFile replaces the selection, otherwise the test would see its own
            // path. With nothing selected, value(0) gives an empty string.
            offered = files->selectedFiles().value(0);
            files->selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    ~TraceFileAnswer() { platform::setModalDialogHandler(m_previous); }

    int shown = 0;
    QString caption;
    QString offered;

private:
    platform::ModalDialogHandler m_previous;
};

// Starts the application on a temporary data folder and a port of its own. The order of the
// members matters: app is declared last and so destroyed first, while the folder, the port and the
// sandbox it uses still exist.
class DesktopAppTest : public ::testing::Test
{
protected:
    DesktopAppTest()
    {
        InstallSpoolexStringTables();
        app = std::make_unique<CSpoolexDesktopApp>();
        app->SetDataFolder(m_data.path() + QStringLiteral("/data/"));
        QDir().mkpath(app->DataFolder());
        // The port has to be in the profile before InitInstance, which starts the application with
        // the stored settings.
        app->WriteProfileIntEx(CSpoolexApp::Section(QStringLiteral("Settings")),
                               QStringLiteral("Port"), int(m_lpdPort.port()));
        EXPECT_TRUE(app->InitInstance(false));
    }

    QString tracePath() const { return m_data.path() + QStringLiteral("/socket.trc"); }
    QString configuration() const { return CSpoolexApp::Section(QStringLiteral("Configuration")); }

    ConfigSandbox sandbox;

private:
    QTemporaryDir m_data;
    // The LPD port of the settings, held for the server's own listener.
    ClosedPort m_lpdPort{ClosedPort::ForOwnListener};

protected:
    // Held by pointer so that a test can end the program in its middle and look at what it left
    // behind.
    std::unique_ptr<CSpoolexDesktopApp> app;
};

TEST_F(DesktopAppTest, StartAndEndAreLoggedAndTheSettingsWritten)
{
    // The log's name, like the version and the LogFileName setting below, is fetched while the
    // application exists, as all three are needed after it is gone.
    const QString log = app->GetLogFileName(true);
    const QString version = CSpoolexApp::GetVersionText();
    EXPECT_TRUE(SpoolTestBed::read(log).contains(
        FormatString(LoadResourceString(IDS_STARTED), version).toLatin1()));
    app->SetLogRetentionDays(12);
    const QString logFileName = app->LogFileName();
    // Destroying the application is the end of the program: it writes the closing log line, which
    // must be the last, and stores the settings.
    app.reset();
    const QByteArray text = SpoolTestBed::read(log);
    EXPECT_TRUE(text.endsWith(
        (": " + FormatString(LoadResourceString(IDS_TERMINATED), version) + "\r\n").toLatin1()))
        << text.toStdString();
    // A second application object has none of the first one's state, so what it returns comes from
    // the stored profile.
    CSpoolexApp reader;
    EXPECT_EQ(reader.GetProfileIntEx(configuration(), QStringLiteral("LogFileRetentionDays"), 0),
              12);
    // The default of -1 tells a stored 0 from a value that was never written.
    EXPECT_EQ(reader.GetProfileIntEx(configuration(), QStringLiteral("Preferences"), -1), 0);
    EXPECT_EQ(reader.GetProfileStringEx(configuration(), QStringLiteral("LogFileName")),
              logFileName);
}

TEST_F(DesktopAppTest, TraceCommandOpensStopsAndAsksAboutAnExistingFile)
{
    TraceFileAnswer answer(tracePath());
    app->OnTraceSocket();
    ASSERT_EQ(answer.shown, 1);
    // A binary trace unless the profile says otherwise, and the setting is written.
    EXPECT_EQ(app->GetProfileIntEx(configuration(), QStringLiteral("TraceFileBinary"), -1), 1);
    EXPECT_EQ(answer.caption, LoadResourceString(IDS_SELECT_TRACE_FILE));
    EXPECT_EQ(answer.offered, app->DataFolder() + QStringLiteral("Orvanelpd.trc"));
    ASSERT_TRUE(app->Trace().IsActive());
    // Log lines also go to the open trace. Each trace gets its own words, which later show whose
    // content the file holds.
    app->Log(nullptr, QStringLiteral("first trace"));

    // The command again stops the trace without asking.
    app->OnTraceSocket();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_FALSE(app->Trace().IsActive());
    const QByteArray first = SpoolTestBed::read(tracePath());
    ASSERT_TRUE(first.contains("first trace"));

    // An existing file: Cancel leaves it, No appends, Yes replaces.
    testsupport::ScriptedMessageBoxes boxes{platform::IDCANCEL, platform::IDNO, platform::IDYES};
    app->OnTraceSocket();
    EXPECT_FALSE(app->Trace().IsActive());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              FormatString(LoadResourceString(IDS_TRACE_FILE_EXISTS), tracePath()));
    EXPECT_EQ(SpoolTestBed::read(tracePath()), first);

    // The answer is No: the file must still begin with every byte of the first trace, with the new
    // line after it. The trace is stopped before the file is read.
    app->OnTraceSocket();
    ASSERT_TRUE(app->Trace().IsActive());
    app->Log(nullptr, QStringLiteral("second trace"));
    app->OnTraceSocket();
    const QByteArray appended = SpoolTestBed::read(tracePath());
    EXPECT_TRUE(appended.startsWith(first));
    EXPECT_TRUE(appended.contains("second trace"));

    // The answer is Yes: the first trace must be gone from the file and only the new one found.
    app->OnTraceSocket();
    ASSERT_TRUE(app->Trace().IsActive());
    app->Log(nullptr, QStringLiteral("third trace"));
    app->OnTraceSocket();
    const QByteArray replaced = SpoolTestBed::read(tracePath());
    EXPECT_FALSE(replaced.contains("first trace"));
    EXPECT_TRUE(replaced.contains("third trace"));
}

TEST_F(DesktopAppTest, TextTraceOffersItsOwnName)
{
    // Set before the command, which reads it to choose the name it offers: with 0 the name ends in
    // .txt, where the binary trace offered .trc.
    app->WriteProfileIntEx(configuration(), QStringLiteral("TraceFileBinary"), 0);
    const QString path = tracePath() + QStringLiteral(".txt");
    TraceFileAnswer answer(path);
    app->OnTraceSocket();
    ASSERT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.offered, app->DataFolder() + QStringLiteral("Orvanelpd.txt"));
    ASSERT_TRUE(app->Trace().IsActive());
    app->Log(nullptr, QStringLiteral("a text line"));
    app->OnTraceSocket();
    EXPECT_TRUE(SpoolTestBed::read(path).contains("a text line"));
}

} // namespace

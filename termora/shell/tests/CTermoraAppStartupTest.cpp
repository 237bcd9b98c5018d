/*
 * Follows the application from InitInstance() to its destruction and checks the order of the
 * steps: settings, printer thread and command line come before the frame, and the frame goes
 * before the settings store. Tests either call start() or pass InitInstance() their own frame
 * factory, which can look at the application at the moment the frame is made. A factory that
 * returns nothing, or settings that cannot be loaded, end startup with result 0. A restart is
 * played by destroying app and calling start() again.
 */
#include "termora/shell/tests/AppStartupFixture.h"

#include "termora/model/CTermoraPersistentData.h"
#include "termora/shell/InstanceSection.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QFile>

namespace {

using CTermoraAppStartupTest = AppStartupFixture;

TEST_F(CTermoraAppStartupTest, FrameComesAfterSettingsPrinterThreadAndCommandLine)
{
    // What the frame finds when it is created.
    bool storeLoaded = false;
    bool printerThread = false;
    QString session;
    QString storeFolder;
    app = std::make_unique<CTermoraApp>();
    const int result = app->InitInstance(
        {QStringLiteral("termora"), QStringLiteral("/S"), QStringLiteral("alpha")},
        [&](CTermoraApp& created) -> std::unique_ptr<AppMainFrame> {
            storeLoaded = created.GetPersistentData() != nullptr;
            // Guarded, so that a missing store fails the expectations below instead of crashing in
            // the factory.
            storeFolder = storeLoaded ? created.GetPersistentData()->DataFolder() : QString();
            printerThread = created.GetPrinterThread() != nullptr;
            session = created.GetCommandLine().session;
            auto made = std::make_unique<RecordingMainFrame>();
            // Ownership passes to the application with the return; frame keeps a plain pointer for
            // the checks, valid while the application keeps the frame.
            frame = made.get();
            return made;
        });

    ASSERT_EQ(result, 1);
    EXPECT_TRUE(storeLoaded);
    EXPECT_EQ(storeFolder, dataFolder());
    EXPECT_TRUE(printerThread);
    EXPECT_EQ(session, QStringLiteral("alpha"));
    EXPECT_TRUE(app->GetCommandLine().noStartupConnections);
    EXPECT_EQ(app->GetMainFrame(), frame);
    EXPECT_TRUE(frame->window.isVisible());
    EXPECT_EQ(app->GetHelpFilePath(), app->GetInstallPath() + QStringLiteral("termora.md"));
}

TEST_F(CTermoraAppStartupTest, HiddenCommandLineLeavesTheFrameHidden)
{
    ASSERT_EQ(start({QStringLiteral("/Hidden")}), 1);
    EXPECT_FALSE(frame->window.isVisible());
}

TEST_F(CTermoraAppStartupTest, NoFrameEndsStartup)
{
    app = std::make_unique<CTermoraApp>();
    EXPECT_EQ(app->InitInstance({QStringLiteral("termora")},
                                [](CTermoraApp&) { return std::unique_ptr<AppMainFrame>(); }),
              0);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
}

TEST_F(CTermoraAppStartupTest, SettingsThatCannotBeLoadedEndStartupBeforeTheFrame)
{
    // An archive that cannot be opened; the user chooses Abort.
    QDir().mkpath(dataFolder());
    // A link that points to itself: following it cannot end, so opening fails with ELOOP, for root
    // as well.
    ASSERT_TRUE(QFile::link(dataFolder() + QStringLiteral("Termora.dat"),
                            dataFolder() + QStringLiteral("Termora.dat")));
    testsupport::ScriptedMessageBoxes boxes{platform::IDABORT};

    EXPECT_EQ(start(), 0);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(boxes.requests().size(), 1u);
    // The printer thread comes after the settings, so it was not started either.
    EXPECT_EQ(app->GetPrinterThread(), nullptr);
}

TEST_F(CTermoraAppStartupTest, ShutdownDeletesTheFrameWhileTheStoreLivesThenCountsOut)
{
    app = std::make_unique<CTermoraApp>();
    // unique_ptr::reset() clears app before it deletes the object, so the callback that runs
    // during the deletion needs this pointer of its own.
    CTermoraApp* running = app.get();
    bool storeAliveAtFrameEnd = false;
    ASSERT_EQ(running->InitInstance({QStringLiteral("termora")},
                                    [&](CTermoraApp&) -> std::unique_ptr<AppMainFrame> {
                                        return std::make_unique<RecordingMainFrame>([&]() {
                                            storeAliveAtFrameEnd =
                                                running->GetPersistentData() != nullptr;
                                        });
                                    }),
              1);
    // A second member of the same section, so the count can still be read when the application is
    // gone: 2 with it, 1 after.
    InstanceSection other;
    ASSERT_TRUE(other.Join(sectionFolder()));
    EXPECT_EQ(other.Count(), 2);

    app.reset();
    EXPECT_TRUE(storeAliveAtFrameEnd);
    EXPECT_EQ(other.Count(), 1);
}

TEST_F(CTermoraAppStartupTest, RecentScriptsSurviveARestart)
{
    const QString script = work() + QStringLiteral("logon.txt");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ASSERT_EQ(start(), 1);
    EXPECT_TRUE(app->GetPersistentData()->AddRecentScript(script));
    app.reset();
    // The profile store outlives app, so it is reset too; the second start then has to find the
    // script in what was saved.
    platform::ProfileStore::reset();

    ASSERT_EQ(start(), 1);
    EXPECT_EQ(app->GetPersistentData()->RecentScripts().Paths(), QStringList{script});
}

TEST_F(CTermoraAppStartupTest, InstalledPrinterOfTheSettingsBecomesCurrent)
{
    // Name, landscape, tray: 1 becomes landscape true and 3 the tray.
    setUserText(QStringLiteral("Printer"), QStringLiteral("Lab,1,3"));
    CTermoraApp::Desktop fake;
    fake.printerInstalled = [](const QString& name) { return name == QStringLiteral("Lab"); };
    desktop = fake;
    ASSERT_EQ(start(), 1);

    QString name;
    bool landscape = false;
    std::uint16_t tray = 0;
    ASSERT_EQ(app->GetPrinterSelection(name, landscape, tray), 1);
    EXPECT_EQ(name, QStringLiteral("Lab"));
    EXPECT_TRUE(landscape);
    EXPECT_EQ(tray, 3);
}

TEST_F(CTermoraAppStartupTest, PrinterThatIsGoneLeavesNoneSelectedAndTheSettingKept)
{
    setUserText(QStringLiteral("Printer"), QStringLiteral("Gone,0,2"));
    CTermoraApp::Desktop fake;
    fake.printerInstalled = [](const QString&) { return false; };
    desktop = fake;
    ASSERT_EQ(start(), 1);

    // Filled beforehand, so that the empty name below shows the call clears it when it returns 0.
    QString name = QStringLiteral("x");
    bool landscape = true;
    std::uint16_t tray = 9;
    EXPECT_EQ(app->GetPrinterSelection(name, landscape, tray), 0);
    EXPECT_TRUE(name.isEmpty());
    ASSERT_TRUE(app->GetPersistentData()->printer.has_value());
    EXPECT_EQ(app->GetPersistentData()->printer->name, QStringLiteral("Gone"));
}

} // namespace

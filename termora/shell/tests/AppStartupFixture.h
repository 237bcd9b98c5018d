/*
 * Runs the application object's start-up against throwaway folders and lets a test look at what
 * came of it. The member guards point the XDG variables into a temporary folder as the fixture is
 * constructed, SetUp then creates the folders, and a test may write settings or choose a desktop
 * before it calls start(). start() hands InitInstance a factory whose frame belongs to the
 * application side, while the fixture keeps a plain pointer to read the recorded calls and a flag
 * that tells when the frame has gone.
 */
#pragma once
// A sandbox for starting the application object: its own settings hives, data folder, runtime
// folder (the instance section) and current folder, the program's string tables, and a fake
// main frame that records what start-up did to it.

#include "common/CommonStrings.h"
#include "platform/ProfileStore.h"
#include "platform/StringTable.h"
#include "termora/model/StoreStrings.h"
#include "termora/shell/AppMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/TermoraStrings.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A main frame that only records: the texts, menu rebuilds and command lines it was given, and
// (through the flag it is handed) that it was destroyed.
class RecordingMainFrame : public AppMainFrame
{
public:
    explicit RecordingMainFrame(std::function<void()> onDestroy = {})
        : m_onDestroy(std::move(onDestroy))
    {
    }
    ~RecordingMainFrame() override
    {
        // The destructor body runs before the members go, so the callback still finds the window
        // and the recorded lists intact.
        if (m_onDestroy)
            m_onDestroy();
    }

    QWidget* Window() override { return &window; }
    void SetMessageText(const QString& text) override { messages.push_back(text); }
    void UpdateMacroMenus() override { ++macroMenuUpdates; }
    void UpdateScriptMenus() override { ++scriptMenuUpdates; }
    void OpenCommandLine(const TermoraCommandLine& commandLine) override
    {
        openedCommandLines.push_back(commandLine);
    }

    QWidget window;
    std::vector<QString> messages;
    int macroMenuUpdates = 0;
    int scriptMenuUpdates = 0;
    std::vector<TermoraCommandLine> openedCommandLines;

private:
    std::function<void()> m_onDestroy;
};

class AppStartupFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstallTermoraStringTables();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const QString& folder : {configHome(), machineConfig(), dataHome(), work()})
            QDir().mkpath(folder);
        QDir().mkpath(runtime());
        // The XDG base directory rules want the runtime folder open to its owner alone, mode 0700;
        // mkpath leaves the mode to the umask.
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(work());
        platform::ProfileStore::reset();
    }

    void TearDown() override
    {
        // The application goes first, while the folders, the variables and the flag its frame's
        // callback writes to still exist.
        app.reset();
        platform::ProfileStore::reset();
        // The current folder lies inside m_root, so the process must leave it before the temporary
        // folder is removed.
        QDir::setCurrent(m_oldCurrent);
    }

    QString root() const { return m_root.path() + QStringLiteral("/"); }
    QString configHome() const { return root() + QStringLiteral("config"); }
    QString machineConfig() const { return root() + QStringLiteral("xdg"); }
    QString dataHome() const { return root() + QStringLiteral("data"); }
    QString runtime() const { return root() + QStringLiteral("run"); }
    QString work() const { return root() + QStringLiteral("work/"); }
    QString dataFolder() const { return dataHome() + QStringLiteral("/Orvane/Termora/"); }
    // The instance section's folder under the runtime folder.
    QString sectionFolder() const { return runtime() + QStringLiteral("/Orvane-Termora/"); }

    void setUserNumber(const QString& name, std::uint32_t value)
    {
        // A failed ASSERT_EQ returns from this helper only; the test body goes on with the failure
        // recorded.
        ASSERT_EQ(platform::ProfileStore::instance().writeNumber(QStringLiteral("Configuration"),
                                                                 name, value),
                  0);
    }
    void setUserText(const QString& name, const QString& value)
    {
        ASSERT_EQ(platform::ProfileStore::instance().writeString(QStringLiteral("Configuration"),
                                                                 name, value),
                  0);
    }

    // Constructs the application object and runs start-up with a recording frame.
    int start(const QStringList& arguments = {})
    {
        // On a second call the new object is constructed before the assignment destroys the old
        // one, and frameDestroyed is not cleared.
        app = std::make_unique<CTermoraApp>();
        if (desktop)
            app->SetDesktop(*desktop);
        // The program name takes the place of argv[0]: start({"x"}) passes {"termora", "x"}.
        return app->InitInstance(QStringList{QStringLiteral("termora")} + arguments,
                                 [this](CTermoraApp&) -> std::unique_ptr<AppMainFrame> {
                                     auto made = std::make_unique<RecordingMainFrame>(
                                         [this]() { frameDestroyed = true; });
                                     frame = made.get();
                                     return made;
                                 });
    }

    // Must stay declared before the guards, whose initializers read its path.
    QTemporaryDir m_root;
    // These paths repeat configHome(), machineConfig(), dataHome() and runtime(), so change both
    // together.
    EnvironmentGuard m_configEnv{"XDG_CONFIG_HOME", m_root.path() + QStringLiteral("/config")};
    EnvironmentGuard m_dirsEnv{"XDG_CONFIG_DIRS", m_root.path() + QStringLiteral("/xdg")};
    EnvironmentGuard m_dataEnv{"XDG_DATA_HOME", m_root.path() + QStringLiteral("/data")};
    EnvironmentGuard m_runtimeEnv{"XDG_RUNTIME_DIR", m_root.path() + QStringLiteral("/run")};
    QString m_oldCurrent;

    std::optional<CTermoraApp::Desktop> desktop;
    std::unique_ptr<CTermoraApp> app;
    // Not owned, and not set back to null when the frame is destroyed: check frameDestroyed before
    // using it.
    RecordingMainFrame* frame = nullptr;
    bool frameDestroyed = false;
};

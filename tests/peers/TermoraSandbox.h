#pragma once
// Termora run inside a test process: the user's folders private to the test (settings through
// XDG_CONFIG_HOME, policies (none) through XDG_CONFIG_DIRS, data, the instance section in
// XDG_RUNTIME_DIR, home and the current folder), and the application object with its real main
// frame. Shared by the tests that start Termora themselves (the window tests on the virtual X
// server, Panelbridge's customer-program tests).

#include "platform/ProfileStore.h"
#include "termora/model/ProgramConfiguration.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/TermoraStrings.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TermoraSandbox
{
public:
    TermoraSandbox() = default;
    TermoraSandbox(const TermoraSandbox&) = delete;
    TermoraSandbox& operator=(const TermoraSandbox&) = delete;
    ~TermoraSandbox() { Restore(); }

    // For a suite's SetUpTestSuite: Termora's string tables and the names its settings go under.
    static void InstallApplication()
    {
        InstallTermoraStringTables();
        QApplication::setOrganizationName(QStringLiteral("Orvane"));
        QApplication::setApplicationName(QStringLiteral("Termora"));
    }

    // Makes the folders (config, xdg, data, home, work, the private run folder and any more
    // given), points the environment at them, makes work the current folder and lets the profile
    // store start afresh. A fatal failure when a folder cannot be made.
    void Prepare(std::initializer_list<const char*> moreFolders = {})
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config", "xdg", "data", "home", "work"})
            ASSERT_TRUE(QDir().mkpath(root(folder)));
        for (const char* folder : moreFolders)
            ASSERT_TRUE(QDir().mkpath(root(folder)));
        ASSERT_TRUE(QDir().mkpath(root("run")));
        QFile::setPermissions(root("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const std::pair<const char*, const char*> variables[] = {
            {"XDG_CONFIG_HOME", "config"}, {"XDG_CONFIG_DIRS", "xdg"}, {"XDG_DATA_HOME", "data"},
            {"XDG_RUNTIME_DIR", "run"},    {"HOME", "home"}};
        for (const auto& [variable, folder] : variables)
            m_environment.push_back(std::make_unique<EnvironmentGuard>(variable, root(folder)));
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(root("work"));
        platform::ProfileStore::reset();
    }

    // The program's default preferences but the Connect dialog at start-up, in the user's
    // settings (after Prepare): the program starts with no dialog open.
    static void NoConnectDialogAtStart()
    {
        ASSERT_EQ(platform::ProfileStore::instance().writeNumber(
                      QStringLiteral("Configuration"), QStringLiteral("Preferences"),
                      ProgramConfiguration::kDefaultPreferences
                          & ~std::uint32_t(ProgramConfiguration::kShowConnectDialogAtStart)),
                  0);
    }

    // A file or folder below the test's root.
    QString root(const char* name) const
    {
        return m_root.path() + u'/' + QString::fromLatin1(name);
    }

    // The application object and its real main frame, started with the command line's words.
    void Start(const QStringList& words)
    {
        app = std::make_unique<CTermoraApp>();
        ASSERT_EQ(app->InitInstance(QStringList{QStringLiteral("termora")} + words,
                                    &CMainFrame::Create),
                  1);
        frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
        ASSERT_NE(frame, nullptr);
    }

    // Closes the frame (Yes to closing connected sessions) and ends the application.
    void Close()
    {
        if (frame && frame->isVisible()) {
            testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
            frame->close();
        }
        frame = nullptr;
        app.reset();
    }

    // Close, then the profile store afresh and the current folder as it was before Prepare.
    void Restore()
    {
        Close();
        platform::ProfileStore::reset();
        if (!m_oldCurrent.isEmpty()) {
            QDir::setCurrent(m_oldCurrent);
            m_oldCurrent.clear();
        }
    }

    std::unique_ptr<CTermoraApp> app;
    CMainFrame* frame = nullptr;

private:
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    QString m_oldCurrent;
};

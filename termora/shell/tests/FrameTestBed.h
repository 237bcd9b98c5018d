#pragma once
// A main frame on temporary settings for the shell's tests: a loaded settings store whose
// profiles point at a loopback far end (so sessions connect without a real host), a frame whose
// sessions capture what they send and can be marked for closing, a fake view, and scripted
// message boxes.

#include "termora/shell/CMainFrame.h"
#include "termora/shell/SessionTabs.h"
#include "termora/shell/TermoraStrings.h"

#include "common/CommonStrings.h"
#include "platform/AppBase.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "termora/engine/SessionStrings.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/StoreStrings.h"
#include "termora/model/TerminalFamilies.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/Patience.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/SessionTestSupport.h"

#include <QDir>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace frametest {

// A session the test can mark for closing.
class MarkableSession : public sessiontest::TestSession
{
public:
    using sessiontest::TestSession::TestSession;
    using CTermoraSession::MarkForClosing;
};

class TestFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;
    using CMainFrame::onMessage;
    using CMainFrame::onTimer;

    // Records the script; with runScripts the frame's own start runs it too.
    bool StartScript(CTermoraSession* session, const QString& fileName) override
    {
        scripts.append(fileName);
        return runScripts && CMainFrame::StartScript(session, fileName);
    }

    // The policies the menus follow (LoadMainMenu applies them again).
    MenuPolicies policies;

    // Profile names in the order their sessions were made; profiles handed to new instances.
    QStringList created;
    QStringList instances;
    bool instanceStarts = true;
    QStringList scripts;
    bool runScripts = false;
    // Runs while a session is being made (as a DDE connect may while it registers).
    std::function<void()> whileCreating;

protected:
    std::unique_ptr<CTermoraSession> CreateSession(
        std::uint16_t number, std::shared_ptr<CTermoraSessionProfile> profile) override
    {
        created.append(profile->Name);
        auto session = std::make_unique<MarkableSession>(number, std::move(profile), Store(), this);
        if (const std::function<void()> during = std::exchange(whileCreating, nullptr))
            during();
        return session;
    }
    bool StartInstanceForProfile(const QString& profileName) override
    {
        instances.append(profileName);
        return instanceStarts;
    }
    MenuPolicies CurrentMenuPolicies() const override { return policies; }
};

class FrameBed
{
public:
    // The data folder is a folder of that name in the sandbox.
    explicit FrameBed(const QString& dataFolderName = QStringLiteral("data"))
        : folder(sandbox.root() + u'/' + dataFolderName + u'/')
    {
        InstallTermoraStringTables();
        QDir().mkpath(folder);
        store = std::make_unique<CTermoraPersistentData>(folder);
        store->Load();
        // No Connect dialog, no questions: tests set the bits they are about.
        store->configuration.preferences = 0;
    }
    ~FrameBed() { frame.reset(); }

    std::shared_ptr<CTermoraSessionProfile> AddProfile(const QString& name,
                                                       std::uint32_t hostOptions = 0,
                                                       std::int16_t preferredNumber = 0)
    {
        auto profile = std::make_shared<CTermoraSessionProfile>(*store);
        profile->SetName(*store, name);
        profile->Host = QStringLiteral("127.0.0.1:%1").arg(farEnd.port());
        profile->SetTerminalType(*store, kFamilyVt220, 24, 80);
        profile->HostOptions |= hostOptions;
        profile->SessionNumber = preferredNumber;
        store->AddSessionProfile(profile, false);
        return profile;
    }

    TestFrame& MakeFrame(const TermoraCommandLine& commandLine = TermoraCommandLine())
    {
        frame = std::make_unique<TestFrame>(*store, QStringLiteral("4.0.8"), commandLine);
        frame->SetView(new QWidget, &view);
        return *frame;
    }
    // A frame with the terminal view it makes itself, as the program runs it.
    TestFrame& MakeFrameWithView()
    {
        frame = std::make_unique<TestFrame>(*store, QStringLiteral("4.0.8"));
        return *frame;
    }

    // Opens sessions of new profiles "S1", "S2", ... (numbered on over the calls).
    std::vector<CTermoraSession*> OpenSessions(int count)
    {
        std::vector<CTermoraSession*> sessions;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("S%1").arg(nextProfile++);
            sessions.push_back(frame->OpenSession(-1, AddProfile(name)));
        }
        return sessions;
    }

    // Runs posted messages until the condition holds (false when it never does).
    template <typename Condition> bool PumpUntil(Condition condition)
    {
        return platform::pumpUntil(condition, kPatience);
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    testsupport::ScriptedMessageBoxes boxes;
    LoopbackFarEnd farEnd;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
    sessiontest::FakeSessionView view;
    std::unique_ptr<TestFrame> frame;
    int nextProfile = 1;
};

} // namespace frametest

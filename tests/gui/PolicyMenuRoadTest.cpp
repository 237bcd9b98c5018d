// The administrator's policies reach the menu bar of a running Termora, on a virtual X server
// (bare, and under openbox): Termora starts with a policy in force in the machine's settings, the
// administrator lifts it while the program runs and sets it again, and the menu bar's titles (or
// the bar itself, or the Macros menu's Edit list) follow each time as they would after a restart. The administrator edits the file
// in place, or an editor puts a new file in its place.
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CTermoraPreferencesDialog.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/DesktopRoadTest.h"
#include "tests/gui/ShownOnServer.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

class PolicyMenuRoadTest : public DesktopRoadTest
{
protected:
    // The machine's settings file holding the policy alone, as the administrator writes it.
    void writePolicy(const char* policy, int value, bool replaced)
    {
        const QString folder = m_termora.root("xdg") + QStringLiteral("/Orvane");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray text =
            QByteArray("[Configuration]\n") + policy + '=' + QByteArray::number(value) + '\n';
        const QString path = folder + QStringLiteral("/Termora.ini");
        if (replaced) {
            QSaveFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(text), text.size());
            ASSERT_TRUE(file.commit());
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(text), text.size());
        }
    }
};

// A title of the menu bar as the person sees it: there and not greyed.
bool titleUsable(CMainFrame& frame, int position)
{
    const QAction* title = frame.menuBar()->actions().value(position);
    return frame.menuBar()->isVisible() && title && title->isVisible() && title->isEnabled();
}

TEST_P(PolicyMenuRoadTest, APolicyLiftedAndSetAgainWhileTermoraRunsReachesTheMenuBar)
{
    struct Case
    {
        const char* policy;
        std::function<bool(CMainFrame&)> usable; // what the policy takes away
        bool replaced;                            // the file is put in place, not edited
        bool choosesPreferences;                  // Setup > Preferences... once lifted
    };
    const Case cases[] = {
        {"DisableSessionChanges",
         [](CMainFrame& frame) { return titleUsable(frame, menuid::kSetup); }, false, true},
        {"DisableMacrosMenu",
         [](CMainFrame& frame) { return titleUsable(frame, menuid::kMacros); }, true, false},
        {"DisableMenuBar", [](CMainFrame& frame) { return frame.menuBar()->isVisible(); }, false,
         true},
        // Not a title: the Macros menu's Edit list.
        {"DisableMacroRecording",
         [](CMainFrame& frame) {
             const QMenu* edit =
                 MainMenuResource::FindSubmenuHolding(*frame.MacrosMenu(), menuid::EditMacro);
             return edit && edit->menuAction()->isEnabled();
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        ASSERT_NO_FATAL_FAILURE(writePolicy(c.policy, 1, c.replaced));
        ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
        CMainFrame& frame = *m_termora.frame;
        ASSERT_TRUE(ShowOnServer(frame, RoadPerson::kWindowWaitMs));
        EXPECT_FALSE(c.usable(frame));
        // The other titles stay.
        EXPECT_EQ(titleUsable(frame, menuid::kHost), c.policy != std::string("DisableMenuBar"));

        ASSERT_NO_FATAL_FAILURE(writePolicy(c.policy, 0, c.replaced));
        EXPECT_TRUE(platform::pumpUntil([&] { return c.usable(frame); }, RoadPerson::kWindowWaitMs))
            << "not back once lifted";
        if (c.choosesPreferences) {
            bool preferencesShown = false;
            RoadPerson::PlayDialogs([&](QDialog& dialog) {
                preferencesShown = dynamic_cast<CTermoraPreferencesDialog*>(&dialog) != nullptr;
                dialog.reject();
            });
            ASSERT_NO_FATAL_FAILURE(
                RoadPerson::ChooseFromMenu(frame, menuid::kSetup, menuid::Preferences));
            EXPECT_TRUE(platform::pumpUntil([&] { return preferencesShown; },
                                            RoadPerson::kWindowWaitMs));
            platform::setModalDialogHandler(nullptr);
        }

        ASSERT_NO_FATAL_FAILURE(writePolicy(c.policy, 1, c.replaced));
        EXPECT_TRUE(platform::pumpUntil([&] { return !c.usable(frame); },
                                        RoadPerson::kWindowWaitMs))
            << "still there once set again";
        m_termora.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, PolicyMenuRoadTest,
                         ::testing::Values(Manager::None, Manager::Openbox),
                         DesktopRoadTest::WalkName);

} // namespace

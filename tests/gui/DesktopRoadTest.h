#pragma once
// The fixture of roads walked twice on the virtual X server, on a bare server and under openbox:
// Termora's folders private to the test (TermoraSandbox, prepared, no Connect dialog at start),
// the window manager started for the second walk; the program itself is started by the test.

#include "platform/ModalDialog.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/TermoraSandbox.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

enum class Manager { None, Openbox };

inline void PrintTo(Manager manager, std::ostream* out)
{
    *out << (manager == Manager::Openbox ? "openbox" : "no window manager");
}

class DesktopRoadTest : public ::testing::TestWithParam<Manager>
{
public:
    // The walks' names: "BareXServer" and "UnderOpenbox".
    static std::string WalkName(const ::testing::TestParamInfo<Manager>& info)
    {
        return info.param == Manager::Openbox ? "UnderOpenbox" : "BareXServer";
    }

protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        if (GetParam() == Manager::Openbox) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
            RoadPerson::SetWindowManager(true);
        }
        ASSERT_NO_FATAL_FAILURE(m_termora.Prepare());
        TermoraSandbox::NoConnectDialogAtStart();
    }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_termora.Restore();
        m_openbox.stop();
        RoadPerson::SetWindowManager(false);
    }

    TermoraSandbox m_termora;
    OpenboxWindowManager m_openbox;
};

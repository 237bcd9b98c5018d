#pragma once
// For a test about a user without XDG_RUNTIME_DIR whose fallback runtime folder another user made
// first: run by root, it makes a parent folder that nobody may look into and, in it, nobody's
// fallback folder (Orvane-Termora-65534) owned by root, then runs the test again as nobody
// (UnprivilegedRun), handing the parent over through the environment. In that run the test points
// TMPDIR at Parent() and has XDG_RUNTIME_DIR unset (Use()).
//
//     TEST(Suite, Name)
//     {
//         testsupport::FallbackFolderOfAnotherUser taken;
//         if (taken.RanAsNobody())
//             return;
//         if (!taken.Made())
//             GTEST_SKIP() << "only root can make a folder of another user";
//         taken.Use();
//         ... as nobody; the folder is taken.Folder()
//     }

#include "testsupport/EnvironmentGuard.h"
#include "testsupport/UnprivilegedRun.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class FallbackFolderOfAnotherUser
{
public:
    // In the root process: makes the folder and runs the test as nobody; true then (the test
    // has run). False in the run as nobody, and in a run by an ordinary user.
    bool RanAsNobody()
    {
        if (::geteuid() != 0 || Made())
            return false;
        const QByteArray parent = m_parent.path().toLocal8Bit();
        EXPECT_EQ(::chmod(parent.constData(), 0755), 0);
        EXPECT_EQ(::mkdir((parent + "/Orvane-Termora-65534").constData(), 0700), 0);
        const EnvironmentGuard handedOver(kVariable, parent);
        return UnprivilegedRun::RanAsNobody();
    }
    // The folder was made by root for this run (false in a run by an ordinary user).
    bool Made() const { return std::getenv(kVariable) != nullptr; }

    // The user's environment points the runtime folder at the fallback in Parent().
    void Use()
    {
        m_noXdg = std::make_unique<EnvironmentGuard>("XDG_RUNTIME_DIR", std::nullopt);
        m_tmpdir = std::make_unique<EnvironmentGuard>("TMPDIR", Parent());
    }
    QByteArray Parent() const { return QByteArray(std::getenv(kVariable)); }
    QByteArray Folder() const { return Parent() + "/Orvane-Termora-" + QByteArray::number(::getuid()); }

private:
    static constexpr const char* kVariable = "TEST_FALLBACK_FOLDER_PARENT";
    QTemporaryDir m_parent;
    std::unique_ptr<EnvironmentGuard> m_noXdg;
    std::unique_ptr<EnvironmentGuard> m_tmpdir;
};

} // namespace testsupport

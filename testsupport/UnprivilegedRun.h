#pragma once
// A test that must meet the files as an ordinary user meets them (root may write what the user
// may not): run by root, as CI runs the tests, it runs again alone in a child of the same test
// program as the user nobody (setpriv), and the child's failures are the test's; run by an
// ordinary user, it runs as it is.
//
//     TEST_F(Suite, Name)
//     {
//         if (testsupport::UnprivilegedRun::RanAsNobody())
//             return;
//         ... the test, as a user who is not root
//     }
//
// The fixture's SetUp has run in the root process as well; the body runs only in the child.
//
// What only root can lay out (another user's file, a folder the user may not write) is prepared
// by the root process before the child starts, in a folder that the child then finds:
//
//         if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& folder) { ... as root }))
//             return;
//         const QString folder = testsupport::UnprivilegedRun::PreparedFolder();

#include <QString>

#include <functional>

#include <sys/types.h>

namespace testsupport {

class UnprivilegedRun
{
public:
    // A user of a Debian desktop, as RanAsDesktopUser runs the test: user 4711 ("desk"), whose
    // primary group 4711 is its own and has no other member, with umask 002, so that its folders
    // are 0775 and its files 0664. The user and group databases the child sees (through
    // nss_wrapper) also hold another user 4242 ("other", group 4242 its own), a group 4800
    // ("team") with both as members, a group 4801 ("empty") without any, and root and nobody;
    // and, for the group test, users 4712 ("mate", group 4712 his own, but also user 4715's
    // primary group), 4716 ("pal", group 4716 his own, which lists "other"), 4713 ("staffer",
    // primary group 4803 "staff", and a group 4804 of his name) and 4714 ("loner", primary group
    // 4805, which has no entry).
    static constexpr uid_t kDesk = 4711;
    static constexpr gid_t kDeskGroup = 4711;
    static constexpr uid_t kOther = 4242;
    static constexpr gid_t kOtherGroup = 4242;
    static constexpr gid_t kTeamGroup = 4800;
    static constexpr gid_t kEmptyGroup = 4801;

    // In a root process: runs the current test as nobody and reports the child's result; true.
    // Otherwise false, and the caller runs the test.
    static bool RanAsNobody();
    // The same, after `prepare` ran in the root process on a new folder (root's, mode 0755) that
    // the child finds through PreparedFolder(); the folder goes once the child ended.
    static bool RanAsNobody(const std::function<void(const QString& folder)>& prepare);
    // The same as the desktop user above; an ordinary user running the test runs it as it is.
    // A library named by `preload` is preloaded in the child in front of the user databases.
    static bool RanAsDesktopUser(const std::function<void(const QString& folder)>& prepare = {},
                                 const QString& preload = QString());
    // The test runs now as that desktop user (in the child RanAsDesktopUser started).
    static bool IsDesktopUser();
    // In the child, the folder the root process prepared; empty in any other run (an ordinary
    // user running the test has no root to prepare it).
    static QString PreparedFolder();
};

} // namespace testsupport

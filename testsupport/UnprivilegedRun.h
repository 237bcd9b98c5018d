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

namespace testsupport {

class UnprivilegedRun
{
public:
    // In a root process: runs the current test as nobody and reports the child's result; true.
    // Otherwise false, and the caller runs the test.
    static bool RanAsNobody();
};

} // namespace testsupport

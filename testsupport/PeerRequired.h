#pragma once
// Tests against real programs: a program that tools/install-deps installs must be there. A
// missing one fails the test, since a skipped test proves nothing; only a reason of the machine
// itself (a peer that needs root, run by an ordinary user) skips it.

#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// Whether a peer's reason for not running is the machine's (it names root) rather than a missing
// program or package.
inline bool IsMachineReason(const QString& reason)
{
    return reason.contains(QLatin1String("root"));
}

} // namespace testsupport

// `missing`: what the peer lacks, empty when nothing. Ends the test function as a failure, or as
// a skip for a reason of the machine.
#define REQUIRE_PEER(missing)                                                                     \
    do {                                                                                          \
        const QString peerMissing_ = (missing);                                                   \
        if (peerMissing_.isEmpty())                                                               \
            break;                                                                                \
        if (testsupport::IsMachineReason(peerMissing_))                                           \
            GTEST_SKIP() << peerMissing_.toStdString();                                           \
        GTEST_FAIL() << peerMissing_.toStdString() << " (tools/install-deps installs it)";        \
    } while (false)

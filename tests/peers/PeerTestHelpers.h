#pragma once
// Helpers that the peer tests against a scripted host share: bytes written as numbers, and a
// session connected to the host and driven until the host's script has ended.

#include "platform/MessagePump.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/ScriptedLoopbackHost.h"
#include "testsupport/SessionTestSupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace peertest {

inline QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (const int byte : bytes)
        result.append(char(byte));
    return result;
}

// Makes a session from the bed's profile aimed at the host (`prepare` sees it first), connects it and waits until the
// host's script has ended (or the session closes); a fatal failure when the script did not run
// to its end.
inline void ConnectUntilScriptEnds(sessiontest::SessionBed& bed,
                                   std::unique_ptr<sessiontest::TestSession>& session,
                                   const ScriptedLoopbackHost& host,
                                   const std::function<void(sessiontest::TestSession&)>& prepare = {})
{
    ASSERT_NE(host.port(), 0u);
    bed.profile->Host = QStringLiteral("127.0.0.1:%1").arg(host.port());
    session = bed.MakeSession();
    session->capture = false;
    if (prepare)
        prepare(*session);
    ASSERT_TRUE(session->AttachAndConnect(&bed.document, &bed.view));
    // The wait gives up only when the session has answered nothing for kWaitMs.
    ASSERT_TRUE(PumpWhileProgressing(
        [&] { return host.finished() || session->IsMarkedForClosing(); },
        [&] { return host.heard(); }))
        << "the session went quiet: " << host.failure() << " / "
        << session->StatusMessage().toStdString();
    ASSERT_STREQ(host.failure(), "") << session->StatusMessage().toStdString();
}

} // namespace peertest

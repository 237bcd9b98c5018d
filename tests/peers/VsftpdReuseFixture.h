#pragma once
// A vsftpd with explicit TLS (AUTH TLS) that insists on data connections resuming the control
// connection's TLS session, started for each test; the test fails when vsftpd is missing and
// skips when it cannot run here (not root).

#include "tests/peers/VsftpdServer.h"
#include "testsupport/PeerRequired.h"

#include <QString>

#include <gtest/gtest.h>

class VsftpdReuseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = VsftpdServer::missing();
        REQUIRE_PEER(missing);
        QString error;
        ASSERT_TRUE(server.start({VsftpdServer::Tls::Explicit, true, false}, error))
            << error.toStdString();
    }

    VsftpdServer server;
};

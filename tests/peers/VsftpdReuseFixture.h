#pragma once
// A vsftpd with explicit TLS (AUTH TLS) that insists on data connections resuming the control
// connection's TLS session, started for each test; the test skips when vsftpd cannot run here.

#include "tests/peers/VsftpdServer.h"

#include <QString>

#include <gtest/gtest.h>

class VsftpdReuseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = VsftpdServer::missing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        QString error;
        ASSERT_TRUE(server.start({VsftpdServer::Tls::Explicit, true, false}, error))
            << error.toStdString();
    }

    VsftpdServer server;
};

#pragma once
// Connects a control connection under test to a LoopbackFarEnd on 127.0.0.1 and waits for the
// connect's report; the recorder's replies and log start empty afterwards. A failed step is a
// fatal failure of the calling test (see ASSERT_NO_FATAL_FAILURE / HasFatalFailure).

#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/tests/FtpSocketOwnerRecorder.h"
#include "testsupport/LoopbackFarEnd.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>

inline void ConnectLoopbackControl(CFtpSocket& control, FtpSocketOwnerRecorder& owner,
                                   LoopbackFarEnd& server)
{
    owner.settings.host = QStringLiteral("127.0.0.1");
    owner.settings.port = std::uint16_t(server.port());
    ASSERT_EQ(control.Open(1), 200);
    ASSERT_EQ(control.Connect(), 200);
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(owner.waitForReplies(1));
    ASSERT_EQ(owner.lastCode(), 200);
    ASSERT_TRUE(control.IsConnected());
    owner.replies.clear();
    owner.log.clear();
}

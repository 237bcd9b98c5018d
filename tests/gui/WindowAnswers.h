#pragma once
// Whether a terminal window still answers its host, for the road tests of what the program's
// outputs meet (pipes, names another user planted): the GUI thread handles the connection, so the
// host's request for the terminal's attributes is answered within a second whatever the outputs
// do.

#include "platform/MessagePump.h"
#include "tests/gui/GuiPatience.h"
#include "testsupport/LoopbackFarEnd.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <gtest/gtest.h>

inline constexpr qint64 kWindowAnswersMs = 1000;

// The host lines "host line 1" to "host line <count>", more than a screen holds when count is.
inline QByteArray HostLines(int count)
{
    QByteArray lines;
    for (int number = 1; number <= count; ++number)
        lines += "host line " + QByteArray::number(number) + "\r\n";
    return lines;
}

// The host's data, then its request for the terminal's attributes: the answer comes within
// kWindowAnswersMs.
inline void ExpectTheWindowAnswers(LoopbackFarEnd& host, const QByteArray& data = QByteArray())
{
    host.clearReceived();
    QElapsedTimer answered;
    answered.start();
    ASSERT_TRUE(host.write(data + "\x1b[c"));
    ASSERT_TRUE(platform::pumpUntil([&] { return host.readAvailable().contains("\x1b[?"); },
                                    kHostWaitMs))
        << "the window did not answer";
    EXPECT_LT(answered.elapsed(), kWindowAnswersMs);
}

// The pacer's frames: the first repaint at once, those within a frame merged into one at its end.
#include "common/FramePacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for `milliseconds`, or until `done` holds.
template <typename Done>
void PumpFor(int milliseconds, Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(FramePacer, RequestsWithinAFrameMergeIntoOnePaintAtItsEnd)
{
    constexpr int kFrame = 40;
    int later = 0;
    QElapsedTimer sincePaint;
    qint64 laterAfter = -1;
    FramePacer pacer(
        [&] {
            ++later;
            laterAfter = sincePaint.elapsed();
        },
        kFrame);
    EXPECT_TRUE(pacer.Request()) << "nothing painted yet: paint now";
    pacer.Painted();
    sincePaint.start();
    EXPECT_FALSE(pacer.Request());
    EXPECT_TRUE(pacer.Waiting());
    EXPECT_FALSE(pacer.Request());
    EXPECT_EQ(later, 0);
    PumpFor(2000, [&] { return later > 0; });
    ASSERT_EQ(later, 1);
    EXPECT_GE(laterAfter, kFrame - 5);
    EXPECT_FALSE(pacer.Waiting());
    // Nothing more was asked for: nothing more comes.
    PumpFor(3 * kFrame, [] { return false; });
    EXPECT_EQ(later, 1);
}

TEST(FramePacer, AfterAQuietFrameARequestPaintsAtOnce)
{
    constexpr int kFrame = 20;
    int later = 0;
    FramePacer pacer([&] { ++later; }, kFrame);
    pacer.Painted();
    QThread::msleep(kFrame + 5);
    EXPECT_TRUE(pacer.Request());
    EXPECT_FALSE(pacer.Waiting());
    EXPECT_EQ(later, 0);
}

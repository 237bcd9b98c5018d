#include "platform/MessagePump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

namespace {

// The longest a wait sleeps before it checks its condition again.
constexpr std::int64_t kWaitSliceMs = 10;

} // namespace

void pumpMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool pumpUntil(const std::function<bool()>& condition, std::uint32_t timeoutMs)
{
    const QDeadlineTimer deadline(std::chrono::milliseconds(timeoutMs), Qt::PreciseTimer);
    // A thread without an event loop (a plain worker) has nothing to pump: it only sleeps.
    const bool hasEventLoop = QAbstractEventDispatcher::instance() != nullptr;
    // The slice timer wakes the blocking wait below, so a quiet thread still checks its condition
    // and its deadline.
    QTimer slice;
    if (hasEventLoop) {
        slice.setTimerType(Qt::PreciseTimer);
        slice.start(std::chrono::milliseconds(kWaitSliceMs));
    }
    for (;;) {
        pumpMessages();
        if (condition())
            return true;
        const std::int64_t remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        if (hasEventLoop && remaining >= kWaitSliceMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        else
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min(remaining, kWaitSliceMs)));
    }
}

std::uint32_t tickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace platform

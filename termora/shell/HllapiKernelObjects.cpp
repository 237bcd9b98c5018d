/*
 * Opens the named lock and the shared area on demand and hands out views of the area, with or
 * without the lock. Both ways of locking first go through GetHllapiSharedMemory, and m_held
 * records that this object owns the lock. An invalid view means failure, so callers test the view
 * before using it.
 */
#include "termora/shell/HllapiKernelObjects.h"

#include "platform/AppBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

using hllshared::HllSharedView;

HllapiKernelObjects::HllapiKernelObjects(std::string lockName, std::string memoryName)
    : m_lockName(std::move(lockName)), m_memoryName(std::move(memoryName))
{
}

HllapiKernelObjects::~HllapiKernelObjects()
{
    Close();
}

void HllapiKernelObjects::Close()
{
    // The retry timer goes first, so it cannot fire and open the objects again; the lock is
    // released while its mutex is still open.
    m_releaseRetry.reset();
    UnlockHllapiSharedMemory();
    m_memory.Close();
    m_mutex.Close();
}

HllSharedView HllapiKernelObjects::GetHllapiSharedMemory()
{
    if (!m_mutex.IsOpen() && !m_mutex.CreateOrOpen(m_lockName))
        return {};
    if (!m_memory.IsOpen()) {
        if (!m_memory.CreateOrOpen(m_memoryName, hllshared::kSharedAreaSize))
            return {};
        const HllSharedView view(m_memory.Data(), m_memory.Size());
        // The creator writes the header. A header still all zero belongs to a creator that
        // has not come to it (or died first): the values are the same whoever writes them.
        if (!m_memory.AlreadyExisted()
            || (view.HeaderValue(0) == 0 && view.HeaderValue(1) == 0 && view.HeaderValue(2) == 0))
            view.WriteHeader();
    }
    return HllSharedView(m_memory.Data(), m_memory.Size());
}

HllSharedView HllapiKernelObjects::LockHllapiSharedMemory()
{
    const HllSharedView view = GetHllapiSharedMemory();
    // The lock does not count its holders: a nested call gets the view at once, and the first
    // Unlock releases it for all.
    if (!view.IsValid() || m_held)
        return view;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // A client holding the lock may be waiting for this process's answer: serve it.
        if (m_pump)
            m_pump();
        else if (platform::AppBase* app = platform::AppBase::instance())
            app->PumpMessages();
        else if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        switch (m_mutex.Lock(kLockSliceMs)) {
        case platform::RobustMutex::LockResult::Acquired:
        case platform::RobustMutex::LockResult::Recovered:
            m_held = true;
            return view;
        case platform::RobustMutex::LockResult::TimedOut:
            // Elapsed time includes what the pump spent, so slow messages use up the wait too. The
            // check follows a failed slice, so at least one attempt is made even after a long
            // pump.
            if (waited.elapsed() >= kLockTimeoutMs)
                return {};
            break;
        case platform::RobustMutex::LockResult::Failed:
            return {};
        }
    }
}

HllSharedView HllapiKernelObjects::TryLockHllapiSharedMemory()
{
    const HllSharedView view = GetHllapiSharedMemory();
    // Held already: by a wait of this process that is still running; it will let go first.
    if (!view.IsValid() || m_held)
        return {};
    switch (m_mutex.Lock(0)) {
    case platform::RobustMutex::LockResult::Acquired:
    case platform::RobustMutex::LockResult::Recovered:
        m_held = true;
        return view;
    default:
        return {};
    }
}

void HllapiKernelObjects::RecordsWaiting()
{
    if (!QCoreApplication::instance())
        return;
    if (!m_releaseRetry) {
        m_releaseRetry = std::make_unique<QTimer>();
        m_releaseRetry->setInterval(kReleaseRetryMs);
        // The timer repeats until CompletePendingRecords returns true, then rests and is kept for
        // the next time.
        QObject::connect(m_releaseRetry.get(), &QTimer::timeout, [this] {
            if (CompletePendingRecords())
                m_releaseRetry->stop();
        });
    }
    // A running timer is left alone, because starting it again would push the next try back by a
    // full interval on each call.
    if (!m_releaseRetry->isActive())
        m_releaseRetry->start();
}

void HllapiKernelObjects::UnlockHllapiSharedMemory()
{
    if (m_held)
        m_mutex.Unlock();
    m_held = false;
}

std::uint32_t HllapiKernelObjects::FrameWindowHandle() const
{
    return std::uint32_t(::getpid());
}

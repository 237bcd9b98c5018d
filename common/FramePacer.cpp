/*
 * Request() either lets the caller paint or starts a single-shot timer for the rest of the frame,
 * which is counted from the last Painted().
 */
#include "common/FramePacer.h"

FramePacer::FramePacer(std::function<void()> paintLater, int frameMilliseconds)
    : m_paintLater(std::move(paintLater)), m_frameMilliseconds(frameMilliseconds)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_paintLater(); });
}

bool FramePacer::Request()
{
    // The running timer covers this request too; restarting it could postpone the paint.
    if (m_timer.isActive())
        return false;
    if (!m_sinceLastPaint.isValid())
        return true;
    const qint64 elapsed = m_sinceLastPaint.elapsed();
    if (elapsed >= m_frameMilliseconds)
        return true;
    // With 16 ms frames, a request 10 ms after a paint waits 6 ms.
    m_timer.start(int(m_frameMilliseconds - elapsed));
    return false;
}

void FramePacer::Painted()
{
    m_sinceLastPaint.start();
}

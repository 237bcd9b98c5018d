#include "termora/engine/printscreen/SessionLog.h"

#include <utility>

#include <fcntl.h>

namespace {

// What may wait before it goes into the file without waiting for the event loop.
constexpr qsizetype kMostWaiting = 64 * 1024;

} // namespace

SessionLog::SessionLog(std::function<void(int error)> failed) : m_failed(std::move(failed))
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    QObject::connect(&m_turn, &QTimer::timeout, [this] { Flush(); });
}

SessionLog::~SessionLog()
{
    m_failed = nullptr;
    Close();
}

ScreenTextFile::Result SessionLog::Open(const QString& path, bool append, platform::ReachedFolder* folder)
{
    if (IsOpen()) {
        ScreenTextFile::Result result;
        result.ok = true;
        return result;
    }
    m_file.ReachThrough(folder);
    // Written at its end however it began: another write (a screen saved to the log) may come
    // between two of this one's.
    const ScreenTextFile::Result result =
        ScreenTextFile::Open(m_file, path, O_CREAT | O_APPEND | (append ? 0 : O_TRUNC));
    m_atStart = result.ok && m_file.Status().st_size == 0;
    return result;
}

void SessionLog::Add(const QByteArray& bytes)
{
    if (!IsOpen())
        return;
    m_waiting += bytes;
    m_atStart = false;
    if (m_waiting.size() >= kMostWaiting)
        Flush();
    else if (!m_turn.isActive())
        m_turn.start();
}

int SessionLog::Flush()
{
    m_turn.stop();
    if (m_waiting.isEmpty() || !IsOpen())
        return 0;
    const int failed = m_file.Write(m_waiting);
    m_waiting.clear();
    if (failed != 0) {
        m_file.Close();
        if (m_failed)
            m_failed(failed);
    }
    return failed;
}

void SessionLog::Close()
{
    Flush();
    m_waiting.clear();
    m_file.Close();
}

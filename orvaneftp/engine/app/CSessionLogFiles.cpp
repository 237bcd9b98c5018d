/*
 * Collects the log lines of each session slot in memory and writes them to that slot's file in
 * batches. Write stamps a line and appends it to the slot's buffer, which goes out when it grows
 * large, when the shared timer fires, or when the slot is closed or the object destroyed. A slot
 * counts as open while it holds a file, and lines for other slots are dropped.
 */
#include "orvaneftp/engine/app/CSessionLogFiles.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

namespace {

// Lines held beyond this go out at once.
constexpr qsizetype kMostHeld = 64 * 1024;
// The longest a line waits before it goes to the file.
constexpr int kFlushDelayMs = 200;

} // namespace

CSessionLogFiles::CSessionLogFiles(COrvaneftpApp& app) : m_app(app)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { Flush(); });
}

CSessionLogFiles::~CSessionLogFiles()
{
    Flush();
}

QString CSessionLogFiles::Stamp(const QDateTime& local)
{
    return local.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("  ");
}

const QString& CSessionLogFiles::CurrentStamp()
{
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    // The formatted stamp is reused within one second, so a burst of lines formats the time once.
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stamp = Stamp(QDateTime::fromSecsSinceEpoch(second));
    }
    return m_stamp;
}

bool CSessionLogFiles::Open(int slot, const QString& sessionName, QString& failure)
{
    // A slot outside the range gets no log, and that is not reported as a failure.
    if (slot < 0 || slot >= kSlots)
        return true;
    // Lines still held belong to the previous file, so they must go out before it is replaced.
    Close(slot);
    m_files[size_t(slot)] = m_app.CreateNextLogFile(failure);
    // Without a file this does nothing; IsOpen then returns false and the caller has the reason in
    // failure.
    Write(LoadResourceString(ftptext::SessionWord) + u' ' + sessionName, slot);
    return IsOpen(slot);
}

void CSessionLogFiles::Write(const QString& text, int slot)
{
    if (!IsOpen(slot))
        return;
    QByteArray& pending = m_pending[size_t(slot)];
    pending += (CurrentStamp() + text).toUtf8();
    pending += "\r\n";
    // A running timer is not restarted, since steady logging would otherwise keep postponing the
    // flush.
    if (pending.size() >= kMostHeld)
        FlushSlot(slot);
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CSessionLogFiles::FlushSlot(int slot)
{
    QByteArray& pending = m_pending[size_t(slot)];
    if (pending.isEmpty())
        return;
    // One write of whole lines, so a reader never sees half a line.
    if (QFile* file = m_files[size_t(slot)].get()) {
        file->write(pending);
        file->flush();
    }
    pending.clear();
}

void CSessionLogFiles::Flush()
{
    for (int slot = 0; slot < kSlots; ++slot)
        FlushSlot(slot);
}

void CSessionLogFiles::Close(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    // Must come before the reset: without a file, FlushSlot discards the held lines.
    FlushSlot(slot);
    m_files[size_t(slot)].reset();
}

bool CSessionLogFiles::IsOpen(int slot) const
{
    return slot >= 0 && slot < kSlots && m_files[size_t(slot)] != nullptr;
}

QString CSessionLogFiles::FileName(int slot) const
{
    return IsOpen(slot) ? m_files[size_t(slot)]->fileName() : QString();
}

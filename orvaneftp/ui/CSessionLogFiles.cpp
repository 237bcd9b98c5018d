/*
 * Keeps one log file per session slot and appends time-stamped lines to it. Open replaces the
 * slot's file and writes a first line with the session name; Write goes through IsOpen, so text
 * for a closed slot, or one out of range, is dropped without an error.
 */
#include "orvaneftp/ui/CSessionLogFiles.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

CSessionLogFiles::~CSessionLogFiles() = default;

QString CSessionLogFiles::Stamp(const QDateTime& local)
{
    return local.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("  ");
}

const QString& CSessionLogFiles::CurrentStamp()
{
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    // The stamp has a resolution of one second, so it is formatted again just when the second
    // changes; lines written within the same second reuse the text.
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stamp = Stamp(QDateTime::fromSecsSinceEpoch(second));
    }
    return m_stamp;
}

void CSessionLogFiles::Open(int slot, const QString& sessionName)
{
    if (slot < 0 || slot >= kSlots)
        return;
    Close(slot);
    m_files[size_t(slot)] = m_app.CreateNextLogFile();
    Write(LoadResourceString(ftptext::SessionWord) + u' ' + sessionName, slot);
}

void CSessionLogFiles::Write(const QString& text, int slot)
{
    if (!IsOpen(slot))
        return;
    // One write per line, so a reader never sees half a line.
    const QByteArray line = (CurrentStamp() + text).toUtf8() + "\r\n";
    m_files[size_t(slot)]->write(line);
    // Hands the line over at once, so it does not wait in the file object's buffer.
    m_files[size_t(slot)]->flush();
}

void CSessionLogFiles::Close(int slot)
{
    if (slot >= 0 && slot < kSlots)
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

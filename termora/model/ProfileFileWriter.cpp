/*
 * Funnels every change to one settings file through write() and writeInt(), which act only while
 * m_ok and m_open both hold, so after the first failure later calls do nothing. Either commit()
 * flushes the batch or the pending writes are discarded, there or in the destructor.
 */
#include "termora/model/ProfileFileWriter.h"

#include "common/FileNames.h"
#include "platform/AppBase.h"

ProfileFileWriter::ProfileFileWriter(QString path)
    : m_app(platform::AppBase::instance()), m_path(std::move(path)), m_ok(m_app != nullptr)
{
}

ProfileFileWriter::ProfileFileWriter(const QString& dataFolder, const QString& fileName)
    : ProfileFileWriter(PathInFolder(dataFolder, fileName))
{
    if (dataFolder.isEmpty())
        m_ok = false;
}

ProfileFileWriter::~ProfileFileWriter()
{
    if (m_open)
        m_batch.discard(m_path);
}

bool ProfileFileWriter::clearSection(const QString& section)
{
    // A null key stands for the whole section, so this removes it rather than one value.
    write(section, QString(), QString());
    return m_ok;
}

void ProfileFileWriter::write(const QString& section, const QString& key, const QString& value)
{
    if (m_ok && m_open)
        m_ok = m_app->WriteProfileStringEx(section, key, value, m_path) != 0;
}

void ProfileFileWriter::writeInt(const QString& section, const QString& key, int value)
{
    if (m_ok && m_open)
        m_ok = m_app->WriteProfileIntEx(section, key, value, m_path) != 0;
}

bool ProfileFileWriter::commit()
{
    if (!m_open)
        return m_ok;
    // Closed before the outcome is known, so the destructor discards nothing afterwards and a
    // second commit() only repeats the first result.
    m_open = false;
    if (!m_ok) {
        m_batch.discard(m_path);
        return false;
    }
    m_ok = m_app->ReportBatchWriteResult(m_batch.flush(m_path), m_path) != 0;
    return m_ok;
}

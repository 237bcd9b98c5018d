/*
 * Fills a block from the file, cuts a piece from it, runs the piece through the translator if
 * there is one, and then fixes up the start and the end of the stretch before handing it on.
 * ReadMore repeats this until it has something to give or the data ends, so Open must have
 * succeeded first.
 */
#include "common/printing/JobDataReader.h"

#include "common/printing/PrinterJobStatus.h"

#include <algorithm>
#include <cerrno>

JobDataReader::JobDataReader(std::unique_ptr<DataBlockTranslator> translator, bool wide,
                             bool appendFormFeed)
    : m_translator(std::move(translator)), m_wide(wide), m_appendFormFeed(appendFormFeed)
{
}

int JobDataReader::Open(const QString& path, int& error)
{
    m_file.setFileName(path);
    // Cleared so that an old errno is not taken for the cause when open fails without setting one.
    errno = 0;
    if (!m_file.open(QIODevice::ReadOnly)) {
        error = errno != 0 ? errno : ENOENT;
        return PrinterJobStatus::InputOpenFailed;
    }
    if (m_translator)
        m_translator->Start(m_file.size());
    return 0;
}

int JobDataReader::ReadMore(QByteArray& out, int& error)
{
    while (!m_atEnd) {
        if (m_blockUsed >= m_block.size() && !m_fileEnded) {
            // The block is filled whole unless the file ends (an even size: a UTF-16 unit of
            // data printed as it is never straddles two blocks).
            m_block.resize(kBlockSize);
            qsizetype filled = 0;
            while (filled < kBlockSize) {
                errno = 0;
                const qint64 count = m_file.read(m_block.data() + filled, kBlockSize - filled);
                if (count < 0) {
                    error = errno != 0 ? errno : EIO;
                    return PrinterJobStatus::InputReadFailed;
                }
                if (count == 0) {
                    m_fileEnded = true;
                    break;
                }
                filled += static_cast<qsizetype>(count);
            }
            m_block.resize(filled);
            m_blockUsed = 0;
        }
        const qsizetype left = m_block.size() - m_blockUsed;
        const qsizetype piece = m_translator ? std::min(left, kTranslatedPiece) : left;
        const QByteArrayView bytes(m_block.constData() + m_blockUsed, piece);
        m_blockUsed += piece;
        // A file of exactly kBlockSize bytes is not known to have ended until the next read gives
        // 0. The last piece is then empty, but the translator still gets its closing call and can
        // release what it holds.
        const bool last = m_fileEnded && m_blockUsed >= m_block.size();

        QByteArray text = std::move(m_held);
        m_held.clear();
        if (m_translator) {
            if (const int failed = m_translator->Translate(bytes, last, text); failed != 0) {
                error = failed;
                return PrinterJobStatus::InputReadFailed;
            }
        } else {
            text.append(bytes);
        }
        if (last) {
            m_atEnd = true;
            if (m_appendFormFeed)
                text.append(m_wide ? QByteArrayView("\f\0", 2) : QByteArrayView("\f", 1));
        }
        if (!m_started) {
            // Two bytes are needed to tell the byte order mark. At the end of the data a shorter
            // text goes on as it is.
            if (text.size() < 2 && !m_atEnd) {
                m_held = std::move(text);
                continue;
            }
            m_started = true;
            if (m_wide && text.startsWith("\xFF\xFE"))
                text.remove(0, 2);
        }
        // A text of 5 bytes goes out as 4, and the fifth leads the next stretch. At the end an odd
        // byte is no longer held.
        if (m_wide && !m_atEnd && text.size() % 2 != 0) {
            m_held = text.right(1);
            text.chop(1);
        }
        if (!text.isEmpty()) {
            out.append(text);
            return 0;
        }
    }
    return 0;
}

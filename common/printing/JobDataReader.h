#pragma once
// Reads one input file of a print job in blocks, as the print paths take it: through the job's
// translation (when it has one), with a form feed added at the end (flag AppendFormFeed) and the
// byte order mark of UTF-16 data dropped at the start. Every call hands on a bounded stretch, so
// a job of any size is printed with about a block of it in memory.

#include "common/printing/DataBlockTranslator.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class JobDataReader
{
public:
    // translator: null for data printed as it is. wide: UTF-16 data (stretches of an even size).
    JobDataReader(std::unique_ptr<DataBlockTranslator> translator, bool wide, bool appendFormFeed);

    // 0, or the status of an input file that cannot be opened (8) with error set.
    int Open(const QString& path, int& error);
    // Appends the next stretch of the data to out (nothing once at the end). 0, or the status of
    // a file that cannot be read or translated (9) with error set.
    int ReadMore(QByteArray& out, int& error);
    bool AtEnd() const { return m_atEnd; }

    static constexpr qsizetype kBlockSize = 256 * 1024;
    // Translated data goes through in smaller pieces: a byte may make hundreds of bytes of text.
    static constexpr qsizetype kTranslatedPiece = 4096;

private:
    QFile m_file;
    std::unique_ptr<DataBlockTranslator> m_translator;
    const bool m_wide;
    const bool m_appendFormFeed;
    QByteArray m_block;
    qsizetype m_blockUsed = 0;
    bool m_fileEnded = false;
    bool m_atEnd = false;
    bool m_started = false;
    // Data held back: the start until the byte order mark can be told, an odd byte of UTF-16.
    QByteArray m_held;
};

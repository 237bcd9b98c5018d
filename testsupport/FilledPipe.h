#pragma once
// A FIFO whose reader is about to leave, as the tests make it: the test opens the reading end and
// a writing end of its own, which fills the pipe, so that the output of the program under test
// waits in it (a write that cannot finish); Leave() then closes both ends, and that output's
// next write finds no reader (EPIPE). OpenHere counts the ends of the pipe open in this process,
// so a test sees when the code under test holds the pipe open too.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

class FilledPipe
{
public:
    explicit FilledPipe(const QString& path) : m_path(path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_filler = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const QByteArray block(4096, 'f');
        while (m_filler >= 0 && ::write(m_filler, block.constData(), std::size_t(block.size())) > 0) {
        }
    }
    ~FilledPipe() { Leave(); }
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;

    bool IsFilled() const { return m_reader >= 0 && m_filler >= 0; }

    // The ends of the pipe open in this process (the reader and the filler while they are there).
    int OpenHere() const
    {
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            count += QFileInfo(fds.filePath(fd)).symLinkTarget() == m_path ? 1 : 0;
        return count;
    }

    void Leave()
    {
        for (int* end : {&m_reader, &m_filler}) {
            if (*end >= 0)
                ::close(*end);
            *end = -1;
        }
    }

private:
    QString m_path;
    int m_reader = -1;
    int m_filler = -1;
};

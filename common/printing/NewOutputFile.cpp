/*
 * Claims a free output name by trying to create each candidate in turn. The exclusive create is
 * itself the test for a taken name, so two jobs cannot both get the same one.
 */
#include "common/printing/NewOutputFile.h"

#include "platform/WritePlace.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString NumberedOutputName(const QString& path, int number)
{
    if (number <= 1)
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString folder = path.left(path.size() - name.size());
    // A leading dot does not begin an extension: ".out" becomes ".out-2".
    if (dot <= 0)
        return folder + name + u'-' + QString::number(number);
    return folder + name.left(dot) + u'-' + QString::number(number) + name.mid(dot);
}

int OpenNewOutputFile(QFile& file, QString& path)
{
    if (path.isEmpty())
        return ENOENT;
    for (int number = 1; number <= kMostOutputNumbers; ++number) {
        const QString candidate = NumberedOutputName(path, number);
        platform::WritePlace place;
        int fd = -1;
        if (const int failed = place.Open(QFile::encodeName(candidate).constData(), O_CREAT | O_EXCL, 0666, fd);
            failed != 0) {
            // Only a taken name leads to the next number; other errors would recur.
            if (failed == EEXIST)
                continue;
            return failed;
        }
        // The QFile takes over the descriptor only when this succeeds.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return EIO;
        }
        path = candidate;
        return 0;
    }
    return EEXIST;
}

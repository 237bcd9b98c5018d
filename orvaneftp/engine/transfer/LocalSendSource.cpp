/*
 * Opens a local file for sending, sorts what cannot be sent into refusals and failures, and
 * removes the source after a move. Open keeps the descriptor, status and cause in the object until
 * the next Open, the destructor or TakeDescriptor. The removal functions are static and need no
 * open object: they compare the name with the status of the file that was sent. An empty text from
 * them means the source is gone; otherwise the text says why it was kept.
 */
#include "orvaneftp/engine/transfer/LocalSendSource.h"

#include "orvaneftp/engine/text/FtpStringIds.h"

#include "common/ErrorText.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "platform/WritePlace.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

LocalSendSource::~LocalSendSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// May be called again on the same object, which first closes the file before. kNotSent comes with
// a cause in words, kFailed with an errno, and in both cases no descriptor is kept.
LocalSendSource::Outcome LocalSendSource::Open(const QString& path, bool pipeToo)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_error = 0;
    m_path = path;
    m_cause.clear();
    platform::WritePlace place;
    const int failed = place.OpenToRead(QFile::encodeName(path).constData(), m_fd, m_status);
    if (failed == EACCES && place.Refused() != platform::WritePlace::Refusal::None) {
        m_cause = ReadRefusalText(place);
    } else if (failed == ENXIO) {
        m_cause = NotAFile(); // a socket
    } else if (failed != 0) {
        m_error = failed;
        return kFailed;
    } else if (S_ISDIR(m_status.st_mode)) {
        m_error = EISDIR;
    } else if (!S_ISREG(m_status.st_mode) && !(pipeToo && S_ISFIFO(m_status.st_mode))) {
        // A pipe passes only when the caller asked for pipes too; devices end here in either case.
        m_cause = NotAFile();
    } else {
        return kOpened;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return m_error != 0 ? kFailed : kNotSent;
}

// The caller must close the descriptor from now on. Setting the member to -1 keeps the destructor
// and a later Open from closing it as well, and a second call gives -1.
int LocalSendSource::TakeDescriptor()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

QString LocalSendSource::RemoveSent(const QString& path, const struct stat& sent, int* error)
{
    // The name moved is removed, a link at it as a link: only while it still leads, by the rule,
    // to the file that was sent.
    const QByteArray name = QFile::encodeName(path);
    platform::WritePlace place;
    int failed = place.Reach(name.constData(), false);
    struct stat there{};
    if (failed == 0)
        failed = place.Look(there);
    if (failed == 0 && S_ISLNK(there.st_mode)) {
        platform::WritePlace target;
        struct stat led{};
        failed = target.Reach(name.constData(), true);
        if (failed == 0)
            failed = target.Look(led);
        // Another file now stands where the link leads, so the link is kept: removing it would
        // lose the way to something that was not sent.
        if (failed == 0 && (led.st_dev != sent.st_dev || led.st_ino != sent.st_ino))
            failed = ESTALE;
        // The refusal happened while following the link, so its place is moved into the one that
        // the text below is made from. On success RemoveName gets the link's own status, since the
        // link is to go and not its target.
        if (failed != 0 && target.Refused() != platform::WritePlace::Refusal::None)
            place = std::move(target);
        else if (failed == 0)
            failed = place.RemoveName(there);
    } else if (failed == 0) {
        // Passing the status of the file sent, not the one just looked up, ties the removal to
        // that file.
        failed = place.RemoveName(sent);
    }
    if (error != nullptr)
        *error = failed;
    if (failed == 0)
        return QString();
    QString cause = ReadRefusalText(place);
    // ESTALE and ENOENT both mean the name no longer leads to the file sent, so they share one
    // text.
    if (cause.isEmpty())
        cause = failed == ESTALE || failed == ENOENT ? LoadResourceString(ftptext::SourceNameMoved)
                                                     : GetSystemErrorText(uint32_t(failed)).trimmed();
    return LoadResourceString(ftptext::SourceKept).arg(path, cause);
}

QString LocalSendSource::RemoveMovedLink(const QString& path, const struct stat& ledTo, bool whole, int* error)
{
    if (error != nullptr)
        *error = 0;
    // When the copy was not whole, nothing is removed and error stays 0, so a caller learns of the
    // kept link only from the text.
    return whole ? RemoveSent(path, ledTo, error) : MovedLinkKept(path);
}

QString LocalSendSource::MovedLinkKept(const QString& path)
{
    return LoadResourceString(ftptext::SourceKept).arg(path, LoadResourceString(ftptext::LinkedNotCopiedWhole));
}

QString LocalSendSource::NotSentLine(const QString& path, const QString& cause)
{
    return LoadResourceString(ftptext::SourceNotSent).arg(path, cause);
}

QString LocalSendSource::NotAFile()
{
    return LoadResourceString(ftptext::NotAFileToSend);
}

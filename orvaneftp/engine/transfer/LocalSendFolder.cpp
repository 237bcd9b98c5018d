/*
 * Reaches a local folder, remembers whether its name was a link, and lists what may be sent from
 * it. Reach or ReachIn must succeed before Read or Look, which work on the folder held in m_place
 * and not on the path again. ReachAndRead joins both steps and turns a failure into a left-out
 * entry. Names that cannot be sent go to the caller's list with a cause, while the rest become
 * items of a CSortedFileList.
 */
#include "orvaneftp/engine/transfer/LocalSendFolder.h"

#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/LocalSendSource.h"

#include "common/WriteFailureText.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Seconds and nanoseconds are joined as milliseconds before the conversion: 5 s and 250000000 ns
// give 5250. Anything finer than a millisecond is dropped.
uint64_t FileTimeOf(const struct stat& status)
{
    return CSortedFileList::FileTimeFromMsecs(int64_t(status.st_mtim.tv_sec) * 1000
                                              + status.st_mtim.tv_nsec / 1000000);
}

QString WithSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

// The path is stored before the folder is reached, so Path() names the folder asked for even after
// a failure.
int LocalSendFolder::Reach(const QString& path)
{
    m_path = WithSlash(path);
    m_throughLink = false;
    const int failed = m_place.ReachFolder(QFile::encodeName(path).constData());
    if (failed == 0) {
        // Its last name, as it is there.
        QString trimmed = path;
        // A trailing slash would make the lookup follow a link instead of seeing the link itself.
        // The size check keeps "/" from becoming empty.
        while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
            trimmed.chop(1);
        platform::WritePlace at;
        struct stat name{};
        // A name that cannot be looked at gets mode 0, which NoteName takes as not being the
        // folder reached.
        if (at.Reach(QFile::encodeName(trimmed).constData(), false) != 0 || at.Look(name) != 0)
            name.st_mode = 0;
        NoteName(name);
    }
    return failed;
}

// The parent must have been reached already: the name is resolved from its open folder, so a
// parent renamed meanwhile does not lead elsewhere. Its stored path only supplies the text of the
// new one.
int LocalSendFolder::ReachIn(const LocalSendFolder& folder, const QString& name)
{
    m_path = folder.m_path + WithSlash(name);
    m_throughLink = false;
    const QByteArray encoded = QFile::encodeName(name);
    const int failed = m_place.ReachFolderIn(folder.m_place, encoded.constData());
    if (failed == 0) {
        struct stat at{};
        if (::fstatat(folder.m_place.Folder(), encoded.constData(), &at, AT_SYMLINK_NOFOLLOW) != 0)
            at.st_mode = 0;
        NoteName(at);
    }
    return failed;
}

void LocalSendFolder::NoteName(const struct stat& name)
{
    struct stat reached{};
    // Inode numbers are unique only within one device, so both must match. Every doubt, a failed
    // Look included, counts as through a link.
    m_throughLink = !S_ISDIR(name.st_mode) || Look(reached) != 0 || reached.st_dev != name.st_dev
                    || reached.st_ino != name.st_ino;
}

QString LocalSendFolder::Refusal() const
{
    return ReadRefusalText(m_place);
}

QString LocalSendFolder::Cause(int error) const
{
    const QString refused = Refusal();
    return !refused.isEmpty() ? refused : WriteFailureText(QString(), error);
}

int LocalSendFolder::Look(struct stat& status) const
{
    // Asks the open descriptor, so the answer is about the folder reached even if its name now
    // leads to another.
    return ::fstat(m_place.Folder(), &status) == 0 ? 0 : errno;
}

QString LocalSendFolder::NotSentLine(const LeftOut& leftOut)
{
    return LocalSendSource::NotSentLine(leftOut.path, leftOut.cause);
}

CSortedFileList* LocalSendFolder::ReachAndRead(const QString& path, const LocalSendFolder* within,
                                               const QString& filter, QList<LeftOut>& leftOut)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    // With a parent given, only the last name is used: "/a/b/" is trimmed to "/a/b" and reached as
    // "b".
    int error = within != nullptr ? ReachIn(*within, trimmed.mid(trimmed.lastIndexOf(u'/') + 1)) : Reach(path);
    CSortedFileList* listing = error == 0 ? Read(filter, leftOut, error) : nullptr;
    if (listing == nullptr)
        leftOut << LeftOut{trimmed, Cause(error)};
    return listing;
}

CSortedFileList* LocalSendFolder::Read(const QString& filter, QList<LeftOut>& leftOut, int& error) const
{
    error = 0;
    // The folder as reached.
    const int fd = ::openat(m_place.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The listing gets a descriptor of its own, because closedir closes the one it is given and
    // m_place must keep its folder.
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    DIR* const folder = ::fdopendir(fd);
    if (folder == nullptr) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    // From here the stream owns fd, so fd must not be closed separately; it stays usable for the
    // fstatat calls until the function returns.
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(folder, ::closedir);
    auto* listing = new CSortedFileList;
    listing->AddRef();
    listing->SetFilter(filter);
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray encoded(entry->d_name);
        if (encoded == "." || encoded == "..")
            continue;
        const QString name = QFile::decodeName(encoded);
        struct stat status{};
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISLNK(status.st_mode)) {
            // Followed as the rule allows, to what it leads to.
            platform::WritePlace link;
            const int failed = link.ReachIn(m_place, encoded.constData(), true);
            // EACCES alone can also be an ordinary permission failure, so only a recorded refusal
            // leaves the link out. After other failures the link keeps its own status and is
            // listed.
            if (failed == EACCES && link.Refused() != platform::WritePlace::Refusal::None) {
                leftOut << LeftOut{m_path + name, ReadRefusalText(link)};
                continue;
            }
            // A link that names a folder ("/", ".", ".."), is one; a link that leads nowhere is
            // listed as it is: its transfer says why it fails.
            struct stat target{};
            // Only the mode is replaced here, so the item keeps the link's own time; a link
            // followed to its target takes over the target's whole status.
            if (failed == EISDIR)
                status.st_mode = S_IFDIR;
            else if (failed == 0 && link.Look(target) == 0)
                status = target;
        }
        // A file the filter leaves out is neither listed nor said; a link was followed first, to
        // learn whether it is a folder.
        if (!S_ISDIR(status.st_mode) && !listing->Matches(name))
            continue;
        // A status that is still a link at this point is one whose target could not be had.
        if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
            leftOut << LeftOut{m_path + name, LocalSendSource::NotAFile()};
            continue;
        }
        CFileListItem item;
        item.Name = name;
        item.DisplayName = name;
        item.Origin = m_path + name;
        item.Attributes = S_ISDIR(status.st_mode) ? CFileListItem::kFolder : 0;
        // Folders and unresolved links get size 0, as their st_size is not a count of bytes to
        // send.
        item.Size = S_ISREG(status.st_mode) ? uint64_t(status.st_size) : 0;
        item.Modified = FileTimeOf(status);
        item.DateFlags = CFileListItem::kLocalDateFlags;
        listing->Add(item);
    }
    return listing;
}

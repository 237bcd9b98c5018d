/*
 * Builds a numbered list of drives from the mount table and answers questions about paths by
 * comparing them with the drives' roots. Roots and paths are compared with a trailing slash, so a
 * match ends at a folder boundary. A drive's number is its position in m_drives, which Init sets
 * up and the other methods use. Folder changes are collected as drive numbers in m_pending until
 * the timer fires, and Report then passes them to onDriveChanged.
 */
#include "orvaneftp/ui/CLocalDriveList.h"

#include "orvaneftp/engine/listing/RemotePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Decodes octal escapes such as \040: 0 * 64 + 4 * 8 + 0 = 32, a space. It works on bytes, so a
// UTF-8 character escaped byte by byte comes together again in the final conversion. A backslash
// without three fitting digits is copied as it is.
QString Unescape(const QString& field)
{
    QByteArray bytes = field.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The first digit ends at 3 because \377 is 255, the largest byte. An escape at the very
        // end still counts: in "a\040" the size is 5, i is 1 and i + 3 is 4.
        if (bytes[i] == '\\' && i + 3 < bytes.size() + 0 && bytes[i + 1] >= '0' && bytes[i + 1] <= '3'
            && bytes[i + 2] >= '0' && bytes[i + 2] <= '7' && bytes[i + 3] >= '0'
            && bytes[i + 3] <= '7') {
            out += char((bytes[i + 1] - '0') * 64 + (bytes[i + 2] - '0') * 8 + (bytes[i + 3] - '0'));
            i += 3;
        } else {
            out += bytes[i];
        }
    }
    return QString::fromUtf8(out);
}


// Returns 0 when stat fails, which callers treat as "no known device".
dev_t DeviceOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_dev;
}

} // namespace

CLocalDriveList::CLocalDriveList()
{
    m_fold.setSingleShot(true);
    m_fold.setInterval(300);
    // The class is not a QObject, so the watcher serves as the context object and the connections
    // end with it.
    QObject::connect(&m_fold, &QTimer::timeout, &m_watcher, [this] { Report(); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher,
                     [this](const QString& folder) { OnFolderChanged(folder); });
}

CLocalDriveList::~CLocalDriveList()
{
    onDriveChanged = nullptr;
    m_fold.stop();
}

bool CLocalDriveList::IsPseudoFileSystem(const QString& type)
{
    static const QStringList pseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "securityfs",
        "pstore", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf",
        "binfmt_misc", "autofs", "rpc_pipefs", "nsfs", "efivarfs", "ramfs", "squashfs",
        "fuse.gvfsd-fuse", "fuse.portal", "selinuxfs", "nfsd"};
    // An exact match: a type not listed, such as overlay, counts as a real file system.
    return pseudo.contains(type);
}

bool CLocalDriveList::ParseMountLine(const QString& line, QString& mountPoint, QString& type,
                                     QString& source)
{
    // id parent major:minor root mount-point options [optional fields] - type source options
    const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
    // In "36 35 8:1 / /mnt/usb rw shared:1 - vfat /dev/sdb1 rw" the separator is field 7, the type
    // field 8 and the source field 9. Without optional fields the separator moves to 6, the lowest
    // position accepted.
    const qsizetype separator = fields.indexOf(QStringLiteral("-"));
    if (fields.size() < 5 || separator < 6 || separator + 2 >= fields.size())
        return false;
    mountPoint = Unescape(fields[4]);
    type = fields[separator + 1];
    source = Unescape(fields[separator + 2]);
    return mountPoint.startsWith(u'/');
}

void CLocalDriveList::Init(const QString& mountinfo)
{
    m_drives.clear();
    QString text = mountinfo;
    if (text.isEmpty()) {
        QFile file(QStringLiteral("/proc/self/mountinfo"));
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
    }
    QStringList seen;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        QString mountPoint, type, source;
        if (!ParseMountLine(line, mountPoint, type, source) || IsPseudoFileSystem(type))
            continue;
        // Bind mounts of single files and the container's own plumbing are no drives.
        if (mountPoint.startsWith(QStringLiteral("/proc")) || mountPoint.startsWith(QStringLiteral("/sys"))
            || mountPoint.startsWith(QStringLiteral("/dev")) || mountPoint.startsWith(QStringLiteral("/run"))
            || mountPoint.startsWith(QStringLiteral("/etc/")))
            continue;
        const QString root = WithTrailingSlash(mountPoint);
        // Of several mounts on one point the first line decides kind and name.
        if (seen.contains(root))
            continue;
        seen << root;
        Drive drive;
        drive.root = root;
        // The file system type is tested before the location, so an nfs mount at /mnt/nas is a
        // network drive, while ext4 at /mnt/data is removable.
        if (type == "iso9660" || type == "udf")
            drive.kind = kOptical;
        else if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3"
                 || type == "sshfs" || type.startsWith(QStringLiteral("fuse.sshfs")))
            drive.kind = kNetwork;
        else if (root.startsWith(QStringLiteral("/media/")) || root.startsWith(QStringLiteral("/mnt/"))
                 || type == "vfat" || type == "exfat")
            drive.kind = kRemovable;
        // fileName() is empty for "/", so the root supplies its own label.
        const QString label = root == "/" ? QStringLiteral("/") : QFileInfo(mountPoint).fileName();
        if (drive.kind == kNetwork)
            drive.name = QStringLiteral("%1 (%2)").arg(source, mountPoint);
        else
            drive.name = QStringLiteral("%1 (%2)").arg(label, mountPoint);
        m_drives.push_back(drive);
    }
    const QString home = WithTrailingSlash(QDir::homePath());
    // A home folder that is itself a mount point is listed already. Otherwise it goes to the
    // front, which shifts the other numbers by one.
    if (!seen.contains(home) && QFileInfo(home).isDir()) {
        Drive drive;
        drive.root = home;
        drive.kind = kHome;
        drive.name = QStringLiteral("Home (%1)").arg(QDir::homePath());
        m_drives.insert(m_drives.begin(), drive);
    }
    // Devices are recorded for the two kinds that IsMediumUnchanged compares; the rest keep 0.
    for (Drive& drive : m_drives) {
        if (drive.kind == kRemovable || drive.kind == kOptical)
            drive.device = DeviceOf(drive.root);
    }
}

int CLocalDriveList::DriveOfPath(const QString& path) const
{
    const QString folder = WithTrailingSlash(path);
    int best = -1;
    for (size_t index = 0; index < m_drives.size(); ++index) {
        const QString& root = m_drives[index].root;
        // For /media/usb/photos both "/" and "/media/usb/" match, and the longer root wins.
        // /media/usb2 does not match "/media/usb/", thanks to the added slash.
        if (folder.startsWith(root) && (best < 0 || root.size() > m_drives[size_t(best)].root.size()))
            best = int(index);
    }
    return best;
}

bool CLocalDriveList::IsMediumUnchanged(const QString& path)
{
    const int index = DriveOfPath(path);
    if (index < 0)
        return true;
    Drive& drive = m_drives[size_t(index)];
    if (drive.kind != kRemovable && drive.kind != kOptical)
        return true;
    const dev_t now = DeviceOf(drive.root);
    const dev_t parent = DeviceOf(drive.root + QStringLiteral(".."));
    // A mount point without its medium lies on its parent's device.
    const dev_t seen = now != 0 && now != parent ? now : 0;
    // With device 2065 recorded, pulling the medium makes seen 0: the result is false and 0 is
    // remembered. Looks while it is out stay false; once a medium is mounted again the result is
    // true and its device is recorded.
    const bool unchanged = drive.device == 0 ? seen != 0 : seen == drive.device;
    drive.device = seen;
    return unchanged;
}

void CLocalDriveList::WatchFolders(const QStringList& folders)
{
    QStringList wanted;
    for (const QString& folder : folders) {
        QString path = folder;
        // Trailing slashes go so that the names compare equal to those of the watcher; "/" itself
        // is kept.
        if (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        if (!path.isEmpty() && !wanted.contains(path))
            wanted << path;
    }
    // Just the difference is removed and added, so folders in both sets stay watched without a
    // gap.
    const QStringList current = m_watcher.directories();
    QStringList gone;
    for (const QString& path : current) {
        if (!wanted.contains(path))
            gone << path;
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString& path : wanted) {
        // A folder that does not exist now is left out and has to be passed again once it does.
        if (!current.contains(path) && QFileInfo(path).isDir())
            added << path;
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void CLocalDriveList::OnFolderChanged(const QString& folder)
{
    // Every drive the folder lies on: a folder shown under the home item lies on "/" too.
    const QString path = WithTrailingSlash(folder);
    for (size_t index = 0; index < m_drives.size(); ++index) {
        if (path.startsWith(m_drives[index].root))
            m_pending.insert(int(index));
    }
    // A running timer is not restarted, so a steady stream of changes cannot put the report off
    // beyond the first change's delay.
    if (!m_fold.isActive())
        m_fold.start();
}

void CLocalDriveList::Report()
{
    // The set is copied and emptied before the callbacks run, so changes noted meanwhile go into
    // the next report. QSet has no fixed order; sorting makes the reports come by ascending drive
    // number.
    QList<int> drives = m_pending.values();
    m_pending.clear();
    std::sort(drives.begin(), drives.end());
    for (int drive : drives) {
        if (onDriveChanged)
            onDriveChanged(drive, m_drives[size_t(drive)].root);
    }
}

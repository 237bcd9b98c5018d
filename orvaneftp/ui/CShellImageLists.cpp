/*
 * Hands out small integer indices for file icons and turns them back into icons. The table begins
 * with 16 reserved places for fixed pictures; icons found by MIME type are appended behind them,
 * so an index once given stays valid. Two caches, by icon name and by extension, keep repeated
 * lookups away from the theme and the MIME database.
 */
#include "orvaneftp/ui/CShellImageLists.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace {

constexpr uint32_t kFolderAttribute = 0x10;
constexpr int kFirstFree = 16;

// Returns the last suffix with its dot: "a/b.tar.gz" gives ".gz". A dot inside a folder name
// ("a.b/file") or at the very end ("notes.") gives an empty text.
QString ExtensionOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot <= slash || dot == path.size() - 1)
        return QString();
    return path.mid(dot);
}

} // namespace

// Built on the first call, which must come after the QApplication exists, since the constructor
// asks it for its style.
CShellImageLists& CShellImageLists::Instance()
{
    static CShellImageLists lists;
    return lists;
}

CShellImageLists::CShellImageLists()
{
    QStyle* style = QApplication::style();
    // Places that get no picture below, such as kPlaceholder, hold a null icon.
    m_icons.resize(kFirstFree);
    auto fixed = [&](int index, const char* name, QStyle::StandardPixmap fallback) {
        m_icons[size_t(index)] = QIcon::fromTheme(QString::fromLatin1(name),
                                                  style != nullptr ? style->standardIcon(fallback)
                                                                   : QIcon());
    };
    fixed(1, "text-x-generic", QStyle::SP_FileIcon);
    fixed(kFolderClosed, "folder", QStyle::SP_DirClosedIcon);
    fixed(kFolderOpen, "folder-open", QStyle::SP_DirOpenIcon);
    fixed(kRemovableDrive, "drive-removable-media", QStyle::SP_DriveFDIcon);
    fixed(kHardDisk, "drive-harddisk", QStyle::SP_DriveHDIcon);
    fixed(kNetworkDrive, "folder-remote", QStyle::SP_DriveNetIcon);
    fixed(kOpticalDrive, "drive-optical", QStyle::SP_DriveCDIcon);
    fixed(kHome, "user-home", QStyle::SP_DirHomeIcon);
    fixed(kHost, "network-server", QStyle::SP_ComputerIcon);
}

int CShellImageLists::IndexOfTheme(const QString& name, const QString& generic)
{
    const auto found = m_byIconName.constFind(name);
    if (found != m_byIconName.constEnd())
        return *found;
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        icon = QIcon::fromTheme(generic);
    // The index is taken before the icon is appended: the first one found gets 16, the next 17.
    // When the theme knows neither name, the generic file picture at 1 is used, and that result is
    // remembered too.
    const int index = icon.isNull() ? 1 : int(m_icons.size());
    if (!icon.isNull())
        m_icons.push_back(icon);
    m_byIconName.insert(name, index);
    return index;
}

int CShellImageLists::GetIconIndex(const QString& path, uint32_t attributes, bool realFile,
                                   bool askFile)
{
    if (attributes & kFolderAttribute)
        return kFolderClosed;
    static const QMimeDatabase database;
    if (realFile && askFile) {
        const QMimeType type = database.mimeTypeForFile(path);
        return IndexOfTheme(type.iconName(), type.genericIconName());
    }
    // Lower case makes "A.TXT" and "a.txt" share one cache entry.
    const QString extension = ExtensionOf(path).toLower();
    const auto known = m_byExtension.constFind(extension);
    if (known != m_byExtension.constEnd())
        return *known;
    // The stem "x" stands in for the real name, so ".txt" is looked up as "x.txt". The answer then
    // depends on the extension alone, which the cache by extension requires.
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("x") + extension,
                                                    QMimeDatabase::MatchExtension);
    const int index = IndexOfTheme(type.iconName(), type.genericIconName());
    m_byExtension.insert(extension, index);
    return index;
}

QIcon CShellImageLists::Icon(int index) const
{
    if (index < 0 || size_t(index) >= m_icons.size())
        return QIcon();
    return m_icons[size_t(index)];
}

QPixmap CShellImageLists::DialogPicture(const QString& path, uint32_t attributes)
{
    return Icon(GetIconIndex(path, attributes, false, false)).pixmap(32, 32);
}

/*
 * Composes a launcher's text and puts it on disk. Create settles the folder, makes it if needed,
 * writes the text from Entry at the path from FilePath and then sets the mode. A step that fails
 * ends the work, and its error number is returned.
 */
#include "termora/shell/DesktopShortcut.h"

#include "platform/DesktopEntry.h"
#include "platform/FileWriting.h"
#include "platform/MakeFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>

namespace DesktopShortcut {

QString ExecLine(const QString& program, const QStringList& arguments)
{
    return platform::DesktopEntry::ExecLine(program, arguments);
}

QByteArray Entry(const QString& name, const QString& program, const QStringList& arguments,
                 const QString& workingFolder)
{
    // The name still needs EscapeValue, but the Exec value is added as it comes: its escapes are
    // already in place, and a second pass would double the backslashes.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=")
                   + platform::DesktopEntry::EscapeValue(name)
                   + QStringLiteral("\nComment=Termora\nExec=") + ExecLine(program, arguments)
                   + u'\n';
    if (!workingFolder.isEmpty())
        text += QStringLiteral("Path=") + platform::DesktopEntry::EscapeValue(workingFolder) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

namespace {

QString folderOf(const QString& folder)
{
    // writableLocation gives an empty string when it finds no such folder, so both callers test
    // the result.
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                            : folder;
}

} // namespace

QString FilePath(const QString& name, const QString& folder)
{
    const QString where = folderOf(folder);
    // QDir takes an empty path as the current folder, so without this test the launcher's path
    // would point there.
    return where.isEmpty() ? QString() : QDir(where).filePath(name + QStringLiteral(".desktop"));
}

int Create(const QString& name, const QString& program, const QStringList& arguments,
           const QString& workingFolder, const QString& folder)
{
    const QString where = folderOf(folder);
    if (where.isEmpty())
        return ENOENT;
    if (const int failed = platform::makeFolders(where, 0700); failed != 0)
        return failed;
    // The launcher's name and the folders above it are taken by the rule for the user's files.
    const QString path = FilePath(name, where);
    if (const int failed =
            platform::writeFileAtomically(path, Entry(name, program, arguments, workingFolder), false);
        failed != 0)
        return failed;
    // A launcher on the desktop must be executable to be started from there.
    return platform::setFileMode(path, 0755);
}

} // namespace DesktopShortcut

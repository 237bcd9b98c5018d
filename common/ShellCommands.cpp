#include "common/ShellCommands.h"

#include "common/ErrorText.h"
#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

namespace {

// An executable file that the system can run: a binary or a script with its interpreter line.
// Files on mounted Windows shares are often all marked executable; a document among them is
// opened, not run. A file we may run but not read is taken as a program.
bool isProgram(const QFileInfo& info)
{
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(4);
    return head == "\x7F" "ELF" || head.startsWith("#!");
}

// A text of the form scheme:rest, such as https://host/page or mailto:someone@host.
bool isAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() >= 2;
}

// The kinds of address ShellOpen hands to the desktop. Others may name a handler that runs
// something (a terminal, a package installer, a script host).
bool isOpenableScheme(const QString& scheme)
{
    static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                         QStringLiteral("mailto"), QStringLiteral("ftp"),
                                         QStringLiteral("file")};
    return kSchemes.contains(scheme, Qt::CaseInsensitive);
}

// A desktop entry starts the program it describes when it is opened.
bool isLauncher(const QFileInfo& info)
{
    return info.isFile() && info.suffix().compare(u"desktop", Qt::CaseInsensitive) == 0;
}

// What may be started: anything (RunShellCommand), or documents, folders and the addresses of
// isOpenableScheme only (ShellOpen, which opens names that come from outside).
enum class Start { Anything, DocumentsOnly };

int startProgram(const QString& program, const QStringList& parameters, const QString& folder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(parameters);
    process.setWorkingDirectory(folder);
    return process.startDetached() ? 0 : ENOEXEC;
}

int openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url) ? 0 : EOPNOTSUPP;
}

int runVerb(const QString& verb, const QString& file, const QStringList& parameters,
            const QString& folder, Start start)
{
    const bool programs = start == Start::Anything;
    if (!verb.isEmpty() && verb.compare(u"open", Qt::CaseInsensitive) != 0)
        return EOPNOTSUPP;
    if (file.isEmpty())
        return ENOENT;
    if (!folder.isEmpty()) {
        const QFileInfo folderInfo(folder);
        if (!folderInfo.exists())
            return ENOENT;
        if (!folderInfo.isDir())
            return ENOTDIR;
    }
    const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);

    QString localPath;
    // A file address keeps its place in the document (a manual's section).
    QString fragment;
    if (QDir::isAbsolutePath(file)) {
        localPath = file;
    } else {
        if (programs && !file.contains(u'/')) {
            const QFileInfo onPath(QStandardPaths::findExecutable(file));
            if (!onPath.filePath().isEmpty() && isProgram(onPath))
                return startProgram(onPath.absoluteFilePath(), parameters, folder);
        }
        localPath = base.absoluteFilePath(file);
        if (!QFileInfo::exists(localPath) && isAddress(file)) {
            const QUrl url(file, QUrl::StrictMode);
            if (!programs && !isOpenableScheme(url.scheme()))
                return EACCES;
            if (!url.isLocalFile())
                return openUrl(url);
            localPath = url.toLocalFile();
            fragment = url.fragment();
        }
    }

    const QFileInfo info(localPath);
    if (!info.exists())
        return ENOENT;
    if (!programs && (isProgram(info) || isLauncher(info)))
        return EACCES;
    if (isProgram(info))
        return startProgram(info.absoluteFilePath(), parameters, folder);
    QUrl document = QUrl::fromLocalFile(info.absoluteFilePath());
    document.setFragment(fragment);
    return openUrl(document);
}

} // namespace

int RunShellCommand(const QString& verb, const QString& file, const QStringList& parameters,
                    int /*showCommand*/, bool errorDialog, const QString& folder)
{
    const int error = runVerb(verb, file, parameters, folder, Start::Anything);
    if (error != 0 && errorDialog) {
        platform::messageBox(file + QStringLiteral("\n\n") + GetSystemErrorText(error).trimmed(),
                             QString(), platform::MB_OK | platform::MB_ICONERROR);
    }
    return error;
}

int ShellOpen(const QString& fileOrAddress, int /*showCommand*/)
{
    return runVerb(QStringLiteral("open"), fileOrAddress, QStringList(), QString(),
                   Start::DocumentsOnly);
}

QString BrowseForFolder(QWidget* owner, const QString& initialFolder, const QString& title)
{
    const QString start = initialFolder.isEmpty() ? QDir::currentPath() : initialFolder;
    QString chosen = QFileDialog::getExistingDirectory(owner, title, start,
                                                       QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return QString();
    if (!chosen.endsWith(u'/'))
        chosen += u'/';
    return chosen;
}

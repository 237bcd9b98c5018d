/*
 * Opens a file in the user's text editor as a detached process. Open checks the file, asks Command
 * for the program and its arguments, starts it and reports a failure in a message box. Command
 * prefers an editor named by the environment and otherwise takes the desktop's default application
 * for plain text, whose entry DesktopExec reads and ExecCommand turns into an argument list. An
 * empty list means that no command could be formed.
 */
#include "spoolex/ui/PlainTextOpener.h"

#include "common/ErrorText.h"
#include "platform/DesktopEntry.h"
#include "platform/MessageBox.h"
#include "platform/XdgFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

namespace {

QString terminalEmulator()
{
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// The XDG data folders, the user's first.
QStringList dataFolders()
{
    QStringList folders{platform::XdgFolders::dataHome()};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : dirs.split(u':', Qt::SkipEmptyParts)) {
        // Relative folders are skipped. The order of the list decides which desktop entry wins.
        if (folder.startsWith(u'/'))
            folders.append(folder);
    }
    return folders;
}

// A string value of a desktop entry with its escapes undone.
QString unescapeValue(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's': text += u' '; break;
        case u'n': text += u'\n'; break;
        case u't': text += u'\t'; break;
        case u'r': text += u'\r'; break;
        default: text += u'\\'; text += next; break; // kept for the Exec quoting rules
        }
    }
    return text;
}

} // namespace

// Splits an Exec value into arguments without a shell. With the path "/tmp/a b.log", "editor -n
// %f" gives the three arguments editor, -n and /tmp/a b.log: the path goes in as a whole, so its
// space doesn't divide it. "editor -n" has no file code, so the path is appended and the result is
// the same.
QStringList PlainTextOpener::ExecCommand(const QString& exec, const QString& path)
{
    const QString value = unescapeValue(exec);
    QStringList words;
    bool fileGiven = false;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'"') {
            // A quoted argument: \" \` \$ \\ stand for the character.
            inWord = true;
            for (++i;; ++i) {
                // A quote that is never closed makes the whole value unusable, not just this
                // argument.
                if (i >= value.size())
                    return {};
                if (value[i] == u'"')
                    break;
                if (value[i] == u'\\' && i + 1 < value.size())
                    ++i;
                word += value[i];
            }
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == u'%' && i + 1 < value.size()) {
            const QChar code = value[++i];
            inWord = true;
            if (code == u'%') {
                word += u'%';
            } else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') {
                word += path;
                fileGiven = true;
            }
            // Any other field code stands for nothing.
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord && !word.isEmpty())
        words.append(word);
    if (words.isEmpty())
        return {};
    if (!fileGiven)
        words.append(path);
    return words;
}

QString PlainTextOpener::DesktopExec(const QString& desktopFileName, bool* terminal)
{
    if (terminal)
        *terminal = false;
    // The name is joined to a folder path below, so one that holds a slash is refused.
    if (desktopFileName.isEmpty() || desktopFileName.contains(u'/'))
        return QString();
    for (const QString& folder : dataFolders()) {
        QFile file(folder + QStringLiteral("/applications/") + desktopFileName);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only keys under [Desktop Entry] count; an Exec in another group, such as an action's,
        // must not replace the main one.
        bool mainGroup = false;
        QString exec;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const qsizetype equals = line.indexOf(u'=');
            const QString key = line.left(equals).trimmed();
            const QString value = line.mid(equals + 1).trimmed();
            if (line.startsWith(u'['))
                mainGroup = line == QStringLiteral("[Desktop Entry]");
            else if (mainGroup && equals > 0 && key == QStringLiteral("Exec"))
                exec = value;
            else if (mainGroup && equals > 0 && key == QStringLiteral("Terminal") && terminal)
                *terminal = value == QStringLiteral("true");
        }
        // The first file that opens ends the search even without an Exec value, so a user's entry
        // hides one of the same name in the system folders.
        return exec;
    }
    return QString();
}

QStringList PlainTextOpener::Command(const QString& path)
{
    const QString terminal = terminalEmulator();
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const QStringList words = QProcess::splitCommand(qEnvironmentVariable(variable));
        // The variables count only when a terminal was found to run the editor in. With xterm as
        // the terminal and VISUAL set to "vim -R", the command is xterm -e vim -R followed by the
        // path.
        if (!words.isEmpty() && !terminal.isEmpty())
            return QStringList{terminal, QStringLiteral("-e")} + words + QStringList{path};
    }
    const std::optional<QString> application =
        platform::DesktopEntry::DefaultApplication(QStringLiteral("text/plain"));
    if (!application)
        return {};
    bool inTerminal = false;
    const QStringList words = ExecCommand(DesktopExec(*application, &inTerminal), path);
    // An editor that needs a terminal gets one.
    if (!inTerminal || words.isEmpty())
        return words;
    if (terminal.isEmpty())
        return {};
    return QStringList{terminal, QStringLiteral("-e")} + words;
}

int PlainTextOpener::Open(const QString& path)
{
    // The first failing step picks the code: ENOENT for a missing file, EOPNOTSUPP when there is
    // no command, ENOEXEC when the program can't be started. A result of 0 says only that the
    // editor was launched, as nothing waits for it.
    int error = 0;
    QStringList words;
    if (!QFileInfo::exists(path))
        error = ENOENT;
    else if ((words = Command(path)).isEmpty())
        error = EOPNOTSUPP;
    else if (const QString program = words.takeFirst();
             !QProcess::startDetached(program, words))
        error = ENOEXEC;
    if (error != 0)
        platform::messageBox(path + QStringLiteral("\n\n")
                                 + GetSystemErrorText(std::uint32_t(error)).trimmed(),
                             QString(), platform::MB_OK | platform::MB_ICONERROR);
    return error;
}

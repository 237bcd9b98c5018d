#include "termora/shell/DesktopShortcut.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace DesktopShortcut {

namespace {

// A value of type string: backslash, line ends and tabs escaped.
QString escapeValue(const QString& text)
{
    QString escaped;
    for (QChar c : text) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else
            escaped += c;
    }
    return escaped;
}

// One argument of Exec, before the value's escapes: quoted, its reserved characters escaped and
// '%' doubled, so that it is never a field code.
QString quoteArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

} // namespace

QString ExecLine(const QString& program, const QStringList& arguments)
{
    QStringList words{quoteArgument(program)};
    for (const QString& argument : arguments)
        words << quoteArgument(argument);
    return escapeValue(words.join(u' '));
}

QByteArray Entry(const QString& name, const QString& program, const QStringList& arguments,
                 const QString& workingFolder)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escapeValue(name)
                   + QStringLiteral("\nComment=Termora\nExec=") + ExecLine(program, arguments)
                   + u'\n';
    if (!workingFolder.isEmpty())
        text += QStringLiteral("Path=") + escapeValue(workingFolder) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

int Create(const QString& name, const QString& program, const QStringList& arguments,
           const QString& workingFolder, const QString& folder)
{
    QString where = folder;
    if (where.isEmpty())
        where = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (where.isEmpty() || !QDir().mkpath(where))
        return ENOENT;
    QSaveFile file(QDir(where).filePath(name + QStringLiteral(".desktop")));
    if (!file.open(QIODevice::WriteOnly))
        return EACCES;
    const QByteArray entry = Entry(name, program, arguments, workingFolder);
    if (file.write(entry) != entry.size() || !file.commit())
        return EIO;
    // A launcher on the desktop must be executable to be started from there.
    QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::ExeGroup
                                               | QFile::ReadOther | QFile::ExeOther);
    return 0;
}

} // namespace DesktopShortcut

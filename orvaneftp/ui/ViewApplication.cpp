/*
 * Turns the view application setting into a program with arguments and starts it on a file.
 */
#include "orvaneftp/ui/ViewApplication.h"

#include "common/ShellCommands.h"

#include <QFileInfo>
#include <QProcess>

#include <cerrno>

namespace ViewApplication {

QStringList Command(const QString& setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return {};
    // A program chosen with the "..." button is a path that may hold blanks.
    if (QFileInfo(text).isFile())
        return {text};
    // Blanks inside double quotes do not split: "my viewer" -r gives two parts.
    return QProcess::splitCommand(text);
}

int Start(const QStringList& command, const QString& file, const QString& folder, bool errorDialog)
{
    // Must come before front(), which needs a non-empty list.
    if (command.isEmpty())
        return ENOENT;
    QStringList arguments = command.mid(1);
    arguments << file;
    return RunShellCommand(QStringLiteral("open"), command.front(), arguments, 10, errorDialog,
                           folder);
}

} // namespace ViewApplication

/*
 * Replaces variables in print titles and file names by plain text substitution, one variable after
 * another, with the values taken when the object was made.
 */
#include "termora/engine/printscreen/PrintVariables.h"

#include "common/EnvironmentReferences.h"
#include "common/SystemInfo.h"

#include <QLocale>

#include <pwd.h>
#include <unistd.h>

PrintVariables PrintVariables::ForSession(const QString& sessionName)
{
    PrintVariables values;
    // Without a password entry for the user the name stays empty.
    if (const passwd* entry = getpwuid(getuid()))
        values.userName = QString::fromLocal8Bit(entry->pw_name);
    values.computerName = GetClientComputerName(true);
    values.sessionName = sessionName;
    return values;
}

QString PrintVariables::Expand(QString text, bool fileNameMode) const
{
    // Environment references go first, so a %NAME% inside a session name stays as it is.
    ExpandEnvironmentReferences(text);
    text.replace(QStringLiteral("$USERNAME"), userName);
    text.replace(QStringLiteral("$COMPUTERNAME"), computerName);
    text.replace(QStringLiteral("$SESSION"), sessionName);
    if (fileNameMode) {
        // Digits and hyphens, since a locale's short date may hold slashes, which would split a
        // file name into folders.
        text.replace(QStringLiteral("$DATE"), now.date().toString(QStringLiteral("yyyy-MM-dd")));
        return text;
    }
    const QLocale locale;
    text.replace(QStringLiteral("$DATE"), locale.toString(now.date(), QLocale::ShortFormat));
    text.replace(QStringLiteral("$LONGDATE"), locale.toString(now.date(), QLocale::LongFormat));
    text.replace(QStringLiteral("$TIME"), locale.toString(now.time(), QLocale::ShortFormat));
    return text;
}

QString PrintVariables::TitleLine(const QString& text, int columns) const
{
    return Expand(text, false).leftJustified(columns, u' ', true);
}

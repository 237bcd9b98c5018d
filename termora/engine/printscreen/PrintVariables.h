#pragma once
// PrintVariables: the variables of print-screen headers, footers and file names: environment
// references %NAME%, $USERNAME, $COMPUTERNAME, $SESSION; in a file name $DATE as YYYY-MM-DD and
// nothing else; in a text $DATE (short date), $LONGDATE and $TIME (short time) of the locale.

#include <QDateTime>
#include <QString>

class PrintVariables
{
public:
    QString userName;
    QString computerName;
    QString sessionName;
    QDateTime now = QDateTime::currentDateTime();

    // The values of this user, machine and time for a session.
    static PrintVariables ForSession(const QString& sessionName);

    QString Expand(QString text, bool fileNameMode) const;
    // The expanded text cut or padded with blanks to exactly `columns` characters.
    QString TitleLine(const QString& text, int columns) const;
};

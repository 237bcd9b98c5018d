#include "platform/DesktopEntry.h"

#include "platform/FileWriting.h"
#include "platform/MakeFolder.h"
#include "platform/XdgFolders.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform::DesktopEntry {

namespace {

// One argument of Exec, before the value's escapes: quoted, its reserved characters escaped and
// '%' doubled, so that it is never a field code.
QString QuoteArgument(const QString& argument)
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

// xdg-mime is a shell script that runs a dozen programs: a fraction of a second on an idle machine,
// many seconds on a busy one. Killing it while it writes the user's defaults leaves them unchanged
// and the program's question asked for nothing, so it is given as long as a connection is.
constexpr int kXdgMimeWaitMs = 30000;

// Runs xdg-mime with the arguments; its standard output, or nothing when it is missing, fails or
// does not end in time.
std::optional<QByteArray> RunXdgMime(const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(kXdgMimeWaitMs))
        return std::nullopt;
    if (!process.waitForFinished(kXdgMimeWaitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace

QString EscapeValue(const QString& text)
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

QString ExecLine(const QString& program, const QStringList& arguments, const QString& fieldCodes)
{
    QStringList words{QuoteArgument(program)};
    for (const QString& argument : arguments)
        words << QuoteArgument(argument);
    if (!fieldCodes.isEmpty())
        words << fieldCodes;
    return EscapeValue(words.join(u' '));
}

std::optional<QString> DefaultApplication(const QString& mimeType)
{
    const std::optional<QByteArray> answer =
        RunXdgMime({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!answer)
        return std::nullopt;
    return QString::fromUtf8(*answer).trimmed();
}

bool SetDefaultApplication(const QString& desktopFileName, const QString& mimeType)
{
    return RunXdgMime({QStringLiteral("default"), desktopFileName, mimeType}).has_value();
}

bool WriteApplication(const QString& desktopFileName, const QByteArray& entry)
{
    const QString folder = XdgFolders::dataHome() + QStringLiteral("/applications");
    // The folder is the desktop's; the entry's name is taken by the rule for the user's files.
    return makeFolders(folder, 0700) == 0
           && writeFileAtomically(folder + u'/' + desktopFileName, entry, false) == 0;
}

} // namespace platform::DesktopEntry

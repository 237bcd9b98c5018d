/*
 * Builds the one command line that starts a transfer. Option words gather in a string where each
 * brings its own leading space, so an empty string means that no option list is added. First come
 * the words from the flag bits, then the record attributes of an upload, then the caller's own
 * words; the host system picks their spelling and the brackets. Nothing is kept between calls.
 */
#include "termora/engine/filetransfer/TransferCommand.h"

#include <QStringList>

using transfer::HostSystem;
using transfer::RecordFormat;

QString TransferCommand::Build(const TransferRequest& request, const QString& program)
{
    const bool download = request.IsDownload();
    const HostSystem system = request.hostSystem;
    const bool cics = system == HostSystem::Cics;
    const bool tso = system == HostSystem::MvsTso;

    QString options;
    if (request.flags & transfer::Ascii)
        options += QStringLiteral(" ASCII");
    else if (cics)
        options += QStringLiteral(" BINARY");
    if (request.flags & transfer::Crlf)
        options += QStringLiteral(" CRLF");
    else if (cics)
        options += QStringLiteral(" NOCRLF");
    if (request.flags & transfer::NoTrunc)
        options += cics ? QStringLiteral(" BLANK") : QStringLiteral(" NOTRUNC");
    if (!download) {
        if (request.flags & transfer::Append)
            options += QStringLiteral(" APPEND");
        // The table is indexed by the enum's number; the range check keeps Default and numbers
        // outside the enum away from it.
        static constexpr char kFormats[] = {0, 'F', 'V', 'U'};
        const int format = int(request.recordFormat);
        if (format > 0 && format < 4) {
            const QChar letter = QLatin1Char(kFormats[format]);
            options += tso ? QStringLiteral(" RECFM(%1)").arg(letter)
                           : QStringLiteral(" RECFM %1").arg(letter);
        }
        if (request.lrecl > 0) {
            options += tso    ? QStringLiteral(" LRECL(%1)").arg(request.lrecl)
                       : cics ? QStringLiteral(" LRECL=%1").arg(request.lrecl)
                              : QStringLiteral(" LRECL %1").arg(request.lrecl);
        }
        if (tso && request.blksize > 0)
            options += QStringLiteral(" BLKSIZE(%1)").arg(request.blksize);
    }
    // Splitting drops surplus blanks, so " QUEUE " adds one word and blanks alone add none.
    QStringList words = request.options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // For CICS the command names BINARY and NOCRLF itself whenever they apply.
    if (cics)
        words.removeIf([](const QString& word) {
            return word.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0
                || word.compare(QLatin1String("NOCRLF"), Qt::CaseInsensitive) == 0;
        });
    if (!words.isEmpty())
        options += QLatin1Char(' ') + words.join(QLatin1Char(' '));

    // One arg call fills all three places in a single pass, so a %1 in a host file name stays as
    // typed.
    QString command = QStringLiteral("%1 %2 %3")
                          .arg(program, download ? QStringLiteral("GET") : QStringLiteral("PUT"),
                               request.hostFile);
    if (!options.isEmpty())
        command += tso ? options : QStringLiteral(" (") + options + QStringLiteral(" )");
    return command;
}

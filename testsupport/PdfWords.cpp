/*
 * Runs pdftotext as a child process and turns its bounding-box markup into pages and words by
 * matching it one line at a time.
 */
#include "testsupport/PdfWords.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace testsupport {

QByteArray runPdfToText(const QStringList& arguments)
{
    QProcess process;
    process.start(kPdfToText, arguments);
    // False also when the program never started or still runs after 30 seconds; the process object
    // then kills it as it goes out of scope.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

std::vector<PdfPage> pdfWords(const QString& pdf)
{
    // The "-" sends the markup to standard output instead of a file.
    const QString html =
        QString::fromUtf8(runPdfToText({QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression pageTag(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordTag(QStringLiteral(
        R"re(<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="(-?[\d.]+)" yMax="(-?[\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    for (const QString& line : html.split(u'\n')) {
        // A page tag opens a new page, and the word lines after it go to that page; a word before
        // the first page is dropped.
        if (const auto match = pageTag.match(line); match.hasMatch()) {
            pages.push_back({match.captured(1).toDouble(), match.captured(2).toDouble(), {}});
        } else if (const auto word = wordTag.match(line); word.hasMatch() && !pages.empty()) {
            pages.back().words.push_back({word.captured(5), word.captured(1).toDouble(),
                                          word.captured(2).toDouble(), word.captured(3).toDouble(),
                                          word.captured(4).toDouble()});
        }
    }
    return pages;
}

} // namespace testsupport

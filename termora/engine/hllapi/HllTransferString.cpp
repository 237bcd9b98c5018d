/*
 * Turns a transfer string into a request, reading left to right: PC file, host file, then options
 * after a parenthesis. A separate mapping turns the result of starting a transfer into a numeric
 * code.
 */
#include "termora/engine/hllapi/HllTransferString.h"

#include <QStringList>

// For example, "my file.txt" H:REPORT TXT (ascii APPEND) gives PC file my file.txt, host file
// REPORT TXT, the Ascii flag and the option APPEND.
TransferRequest HllTransferString::Parse(const QString& text, bool download)
{
    TransferRequest request;
    request.flags = transfer::Quiet | (download ? transfer::Download : 0);
    request.hostSettingsFromProfile = true;

    qsizetype at = 0;
    while (at < text.size() && text.at(at) == u' ')
        ++at;
    if (at < text.size() && text.at(at) == u'"') {
        const qsizetype end = text.indexOf(u'"', at + 1);
        // Without a closing quote the PC file takes all the remaining text, which leaves the host
        // file empty.
        const qsizetype stop = end < 0 ? text.size() : end;
        request.pcFile = text.mid(at + 1, stop - at - 1);
        at = end < 0 ? text.size() : end + 1;
    } else {
        qsizetype end = text.indexOf(u' ', at);
        if (end < 0)
            end = text.size();
        request.pcFile = text.mid(at, end - at);
        at = end;
    }

    QString rest = text.mid(at);
    // The search starts after the PC file, so a drive letter's colon there is not mistaken for
    // this one.
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 0)
        rest = rest.mid(colon + 1);
    const qsizetype parenthesis = rest.indexOf(u'(');
    request.hostFile = (parenthesis < 0 ? rest : rest.left(parenthesis)).trimmed();
    if (parenthesis < 0)
        return request;

    QString options = rest.mid(parenthesis + 1);
    // Lets a last word such as CRLF) still match.
    options.replace(u')', u' ');
    std::uint8_t flags = request.flags & ~(transfer::Ascii | transfer::Crlf);
    QStringList extra;
    for (const QString& word : options.split(u' ', Qt::SkipEmptyParts)) {
        if (word.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
            flags |= transfer::Ascii;
        else if (word.compare(QLatin1String("CRLF"), Qt::CaseInsensitive) == 0)
            flags |= transfer::Crlf;
        else
            extra.append(word);
    }
    request.flags = flags;
    request.options = extra.join(u' ');
    return request;
}

int HllTransferString::ReturnCode(transfer::StartResult result)
{
    switch (result) {
    case transfer::StartResult::Started: return 0;
    case transfer::StartResult::PcFileNotFound: return 302;
    case transfer::StartResult::PcFileError: return 305;
    // Any other result, not only a known failure, becomes 310.
    default: return 310;
    }
}

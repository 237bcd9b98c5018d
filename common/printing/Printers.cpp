#include "common/printing/Printers.h"

#include "common/ErrorText.h"
#include "common/printing/CupsConnection.h"

#include <QByteArray>
#include <QHash>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

namespace {

// The bin numbers of the Windows device modes (DMBIN_*) that stored profiles carry, for the CUPS
// media sources that mean the same bin.
struct KnownBin
{
    const char* source;
    std::uint16_t number;
};
constexpr KnownBin kKnownBins[] = {
    {"top", 1},      {"bottom", 2}, {"middle", 3},  {"manual", 4},
    {"envelope", 5}, {"auto", 7},   {"tractor", 8}, {"large-capacity", 11},
};
// DMBIN_USER: the first number of a device's own bins.
constexpr std::uint16_t kFirstOwnBin = 256;

// What the last libcups request of this thread failed with, as an errno value.
int lastCupsError()
{
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return ECONNREFUSED;
    case IPP_STATUS_ERROR_NOT_FOUND:
        return ENOENT;
    default:
        return EIO;
    }
}

bool requestFailed()
{
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// A connection to the scheduler and one of its queues, closed and freed with the object.
class Destination
{
public:
    explicit Destination(const QString& printerName) : m_http(ConnectToCupsServer())
    {
        if (!m_http) {
            m_error = ECONNREFUSED;
            return;
        }
        if (printerName.isEmpty()) {
            m_error = ENOENT;
            return;
        }
        const QByteArray name = printerName.toUtf8();
        m_dest = cupsGetNamedDest(m_http, name.constData(), nullptr);
        if (!m_dest)
            m_error = requestFailed() ? lastCupsError() : ENOENT;
    }
    ~Destination()
    {
        if (m_info)
            cupsFreeDestInfo(m_info);
        if (m_dest)
            cupsFreeDests(1, m_dest);
        if (m_http)
            httpClose(m_http);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // 0 when the queue was found.
    int error() const { return m_error; }
    http_t* http() const { return m_http; }
    cups_dest_t* dest() const { return m_dest; }
    QString option(const char* name) const
    {
        return QString::fromUtf8(cupsGetOption(name, m_dest->num_options, m_dest->options));
    }
    // The queue's capabilities; null when the scheduler refused them (the error is then set).
    cups_dinfo_t* info()
    {
        if (!m_info && m_dest && m_error == 0) {
            m_info = cupsCopyDestInfo(m_http, m_dest);
            if (!m_info)
                m_error = requestFailed() ? lastCupsError() : EIO;
        }
        return m_info;
    }

private:
    http_t* m_http = nullptr;
    cups_dest_t* m_dest = nullptr;
    cups_dinfo_t* m_info = nullptr;
    int m_error = 0;
};

// Undoes the escapes of a quoted text in a strings file (\" \\ \n \t).
QString unescapeStringsText(const QByteArray& text)
{
    QByteArray plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
            if (c == 'n')
                c = '\n';
            else if (c == 't')
                c = '\t';
        }
        plain.append(c);
    }
    return QString::fromUtf8(plain);
}

// The quoted text that starts at `from` (after its opening quote); the index after its closing
// quote goes to `end`, -1 when it is not closed.
QByteArray quotedText(const QByteArray& line, qsizetype from, qsizetype& end)
{
    for (qsizetype i = from; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            end = i + 1;
            return line.mid(from, i - from);
        }
    }
    end = -1;
    return QByteArray();
}

// The names the queue's driver gives its option values ("media-source.tray-1" -> "Tray 1"): the
// scheduler serves them as a strings file ("key" = "text"; per line) named by the queue's
// printer-strings-uri. libcups itself only uses its own catalog of common names.
QHash<QString, QString> queueStrings(http_t* http, cups_dest_t* dest)
{
    QHash<QString, QString> strings;
    const char* printerUri =
        cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    if (!printerUri)
        return strings;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-strings-uri");
    ipp_t* response = cupsDoRequest(http, request, "/");
    ipp_attribute_t* uri =
        response ? ippFindAttribute(response, "printer-strings-uri", IPP_TAG_URI) : nullptr;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    const bool served =
        uri
        && httpSeparateURI(HTTP_URI_CODING_ALL, ippGetString(uri, 0, nullptr), scheme,
                           sizeof(scheme), user, sizeof(user), host, sizeof(host), &port, resource,
                           sizeof(resource))
               >= HTTP_URI_STATUS_OK
        && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
    ippDelete(response);
    if (!served)
        return strings;
    // The file is the scheduler's own, so it comes over the connection at hand.
    QTemporaryFile file;
    if (!file.open() || cupsGetFd(http, resource, file.handle()) != HTTP_STATUS_OK)
        return strings;
    file.seek(0);
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith('"'))
            continue;
        qsizetype end = 0;
        const QByteArray key = quotedText(trimmed, 1, end);
        if (end < 0)
            continue;
        const qsizetype open = trimmed.indexOf('"', end);
        if (open < 0 || trimmed.mid(end, open - end).trimmed() != "=")
            continue;
        const QByteArray text = quotedText(trimmed, open + 1, end);
        if (end >= 0)
            strings.insert(unescapeStringsText(key), unescapeStringsText(text));
    }
    return strings;
}

struct Bin
{
    QString source;
    QString name;
    std::uint16_t number;
};

// The queue's media sources in its own order, numbered.
int listBins(const QString& printerName, QList<Bin>& bins)
{
    bins.clear();
    Destination destination(printerName);
    if (destination.error() != 0)
        return destination.error();
    cups_dinfo_t* info = destination.info();
    if (!info)
        return destination.error();
    ipp_attribute_t* sources =
        cupsFindDestSupported(destination.http(), destination.dest(), info, "media-source");
    const int count = sources ? ippGetCount(sources) : 0;
    const QHash<QString, QString> strings =
        count > 0 ? queueStrings(destination.http(), destination.dest())
                  : QHash<QString, QString>();
    for (int i = 0; i < count; ++i) {
        const char* source = ippGetString(sources, i, nullptr);
        if (!source || !*source)
            continue;
        std::uint16_t number = std::uint16_t(kFirstOwnBin + i);
        for (const KnownBin& known : kKnownBins)
            if (std::strcmp(known.source, source) == 0)
                number = known.number;
        const QString keyword = QString::fromUtf8(source);
        QString name = strings.value(QStringLiteral("media-source.") + keyword);
        if (name.isEmpty()) {
            const char* localized = cupsLocalizeDestValue(
                destination.http(), destination.dest(), info, "media-source", source);
            name = QString::fromUtf8(localized && *localized ? localized : source);
        }
        bins.append({keyword, name, number});
    }
    return 0;
}

} // namespace

int EnumPrinterNames(QStringList& names)
{
    names.clear();
    http_t* http = ConnectToCupsServer();
    int error = ECONNREFUSED;
    if (http) {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(http, &dests);
        // A scheduler without queues answers "not found".
        error = count == 0 && requestFailed() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND
                    ? lastCupsError()
                    : 0;
        for (int i = 0; i < count; ++i) {
            // Instances are the user's saved option sets for a queue, not printers of their own.
            if (dests[i].instance)
                continue;
            names.append(QString::fromUtf8(dests[i].name));
        }
        cupsFreeDests(count, dests);
        httpClose(http);
    }
    if (error != 0)
        names = QStringList{QStringLiteral("EnumPrinters error: %1").arg(GetSystemErrorText(
            std::uint32_t(error)))};
    return error;
}

bool IsInstalledPrinter(const QString& printerName)
{
    if (printerName.isEmpty())
        return false;
    QStringList names;
    return EnumPrinterNames(names) == 0 && names.contains(printerName, Qt::CaseInsensitive);
}

int GetPrinterInfo(const QString& printerName, PrinterInfo& info)
{
    Destination destination(printerName);
    if (destination.error() != 0)
        return destination.error();
    PrinterInfo read;
    read.name = QString::fromUtf8(destination.dest()->name);
    read.port = destination.option("device-uri");
    read.description = destination.option("printer-info");
    read.location = destination.option("printer-location");
    read.makeAndModel = destination.option("printer-make-and-model");
    read.state = destination.option("printer-state").toInt();
    const QString reasons = destination.option("printer-state-reasons");
    if (!reasons.isEmpty() && reasons != QLatin1String("none"))
        read.stateReasons = reasons.split(u',', Qt::SkipEmptyParts);
    read.acceptingJobs = destination.option("printer-is-accepting-jobs") == QLatin1String("true");
    read.shared = destination.option("printer-is-shared") == QLatin1String("true");
    read.isDefault = destination.dest()->is_default != 0;
    info = read;
    return 0;
}

int GetPrinterBinNames(const QString& printerName, const QString& port, QStringList& names,
                       QList<std::uint16_t>& numbers)
{
    Q_UNUSED(port);
    names.clear();
    numbers.clear();
    QList<Bin> bins;
    const int error = listBins(printerName, bins);
    if (error != 0)
        return error;
    for (const Bin& bin : bins) {
        names.append(bin.name);
        numbers.append(bin.number);
    }
    return 0;
}

QString PaperSourceOfBin(const QString& printerName, int bin)
{
    QList<Bin> bins;
    if (bin <= 0 || listBins(printerName, bins) != 0)
        return QString();
    for (const Bin& each : bins)
        if (each.number == bin)
            return each.source;
    return QString();
}

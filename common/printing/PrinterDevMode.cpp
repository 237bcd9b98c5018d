/*
 * Reads a queue's current settings from its CUPS destination, and converts settings to a compact
 * byte record and back. The CUPS side sorts the destination's options into typed fields and a
 * remaining list, on a connection opened and closed for each call. The record side writes its
 * fields through two append helpers and reads them back in the same order through a bounds-checked
 * cursor, so both directions must change together, along with the version number. Both ways of
 * reading fill a local copy first, and the caller's settings are replaced only once everything has
 * succeeded.
 */
#include "common/printing/PrinterDevMode.h"

#include "common/printing/CupsConnection.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstdint>
#include <limits>

namespace {

// The stored record: "DEVM", version 1, orientation (0 portrait, 1 landscape), copies (16 bits),
// the printer name, the paper source, the number of options and each option's name and value.
// Numbers are little-endian; a text is its UTF-8 length (16 bits) and its bytes.
constexpr char kRecordMagic[4] = {'D', 'E', 'V', 'M'};
constexpr std::uint8_t kRecordVersion = 1;
// The largest value a 16-bit number holds, 65535; it bounds text lengths, copies and the option
// count, so the narrowing casts below lose nothing.
constexpr qsizetype kMostPerField = std::numeric_limits<std::uint16_t>::max();

// Low byte first, whatever the machine's own byte order: 300 (0x012C) is stored as 2C 01.
void appendNumber(QByteArray& bytes, std::uint16_t value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
}

bool appendText(QByteArray& bytes, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The limit counts encoded bytes, not characters: 40000 letters of two bytes each make 80000
    // bytes and are refused. The test comes before anything is appended, so a refused text leaves
    // no partial field.
    if (utf8.size() > kMostPerField || utf8.contains('\0'))
        return false;
    appendNumber(bytes, static_cast<std::uint16_t>(utf8.size()));
    bytes.append(utf8);
    return true;
}

// Walks the stored bytes; every read checks what is left first.
class RecordReader
{
public:
    // Keeps a reference, not a copy: the byte array must outlive the reader and stay unchanged
    // while it is read.
    explicit RecordReader(const QByteArray& bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_position == m_bytes.size(); }

    bool byte(std::uint8_t& value)
    {
        // The position never passes the size, so the difference is never negative.
        if (m_bytes.size() - m_position < 1)
            return false;
        value = static_cast<std::uint8_t>(m_bytes[m_position++]);
        return true;
    }

    bool number(std::uint16_t& value)
    {
        std::uint8_t low = 0;
        std::uint8_t high = 0;
        if (!byte(low) || !byte(high))
            return false;
        // Reverses appendNumber: 2C 01 gives 0x2C | 0x0100 = 300. A failed read may already have
        // consumed the low byte, so the caller gives up on the record rather than reading on.
        value = static_cast<std::uint16_t>(low | (high << 8));
        return true;
    }

    // A length-counted UTF-8 text without NUL characters.
    bool text(QString& value)
    {
        std::uint16_t length = 0;
        if (!number(length) || m_bytes.size() - m_position < length)
            return false;
        const QByteArray utf8 = m_bytes.mid(m_position, length);
        m_position += length;
        if (utf8.contains('\0'))
            return false;
        // A byte-order mark is a character of the text like any other: it is kept.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                         | QStringDecoder::Flag::ConvertInitialBom);
        QString decoded = decoder.decode(utf8);
        // Malformed UTF-8 does not stop the decoding, it only marks the decoder, so the error is
        // asked for after decode.
        if (decoder.hasError())
            return false;
        value = std::move(decoded);
        return true;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_position = 0;
};

// Attributes of the queue itself that cupsGetNamedDest lists beside the job options.
bool isQueueAttribute(const QString& name)
{
    // These describe the queue or its supplies rather than how a job prints, so they are kept out
    // of the options handed to a job.
    return name.startsWith(QLatin1String("printer-")) || name.startsWith(QLatin1String("marker-")) ||
           name == QLatin1String("device-uri") || name == QLatin1String("auth-info-required");
}

bool readDestination(const QString& printerName, PrinterDeviceSettings& settings)
{
    http_t* http = ConnectToCupsServer();
    if (!http)
        return false;
    const QByteArray name = printerName.toUtf8();
    // A null name asks CUPS for the default destination; the name stored below is then the one
    // CUPS reports, not the empty one asked for.
    cups_dest_t* dest =
        cupsGetNamedDest(http, printerName.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!dest) {
        httpClose(http);
        return false;
    }
    PrinterDeviceSettings read;
    read.printerName = QString::fromUtf8(dest->name);
    for (int i = 0; i < dest->num_options; ++i) {
        const QString option = QString::fromUtf8(dest->options[i].name);
        const QString value = QString::fromUtf8(dest->options[i].value);
        if (option == QLatin1String("orientation-requested")) {
            // IPP: 3 portrait, 4 landscape (5 and 6 their reverse forms).
            read.orientation = (value == QLatin1String("4") || value == QLatin1String("5"))
                                   ? PrinterDeviceSettings::Orientation::Landscape
                                   : PrinterDeviceSettings::Orientation::Portrait;
        } else if (option == QLatin1String("landscape")) {
            read.orientation = PrinterDeviceSettings::Orientation::Landscape;
        } else if (option == QLatin1String("InputSlot") || option == QLatin1String("media-source")) {
            read.paperSource = value;
        } else if (option == QLatin1String("copies")) {
            bool ok = false;
            const int copies = value.toInt(&ok);
            // A value that is no number, or is zero or negative, leaves the default of 1 copy.
            if (ok && copies > 0)
                read.copies = copies;
        } else if (!isQueueAttribute(option)) {
            read.options.append({option, value});
        }
    }
    // The texts were copied into QStrings above, so the destination can be freed here.
    cupsFreeDests(1, dest);
    httpClose(http);
    settings = read;
    return true;
}

} // namespace

bool GetPrinterDevMode(const QString& printerName, PrinterDeviceSettings& settings)
{
    return readDestination(printerName, settings);
}

bool GetDocumentDevMode(const QString& printerName, PrinterDeviceSettings& settings)
{
    return readDestination(printerName, settings);
}

QByteArray PrinterDevModeToBytes(const PrinterDeviceSettings& settings)
{
    // Checked before any byte is written, since the casts to 16 bits below would otherwise wrap:
    // 65537 copies would be stored as 1.
    if (settings.copies < 1 || settings.copies > kMostPerField
        || settings.options.size() > kMostPerField)
        return QByteArray();
    QByteArray bytes(kRecordMagic, sizeof kRecordMagic);
    bytes.append(static_cast<char>(kRecordVersion));
    bytes.append(settings.orientation == PrinterDeviceSettings::Orientation::Landscape ? '\1'
                                                                                       : '\0');
    appendNumber(bytes, static_cast<std::uint16_t>(settings.copies));
    // A field that does not fit discards the whole record, so a truncated one is never returned.
    // With empty texts and no options a record is 14 bytes: 4 + 1 + 1 + 2 + 2 + 2 + 2.
    if (!appendText(bytes, settings.printerName) || !appendText(bytes, settings.paperSource))
        return QByteArray();
    appendNumber(bytes, static_cast<std::uint16_t>(settings.options.size()));
    for (const auto& [name, value] : settings.options) {
        if (name.isEmpty() || !appendText(bytes, name) || !appendText(bytes, value))
            return QByteArray();
    }
    return bytes;
}

bool PrinterDevModeFromBytes(const QByteArray& bytes, PrinterDeviceSettings& settings)
{
    if (!bytes.startsWith(QByteArray::fromRawData(kRecordMagic, sizeof kRecordMagic)))
        return false;
    RecordReader reader(bytes);
    std::uint8_t skipped = 0;
    // Steps over the magic; startsWith has shown these bytes to be there, so the results need no
    // check.
    for (std::size_t i = 0; i < sizeof kRecordMagic; ++i)
        reader.byte(skipped);

    std::uint8_t version = 0;
    std::uint8_t orientation = 0;
    std::uint16_t copies = 0;
    PrinterDeviceSettings read;
    // The operands run from left to right and each read moves the cursor, so their order is the
    // record's layout and must not be rearranged.
    if (!reader.byte(version) || version != kRecordVersion || !reader.byte(orientation)
        || orientation > 1 || !reader.number(copies) || copies == 0
        || !reader.text(read.printerName) || !reader.text(read.paperSource))
        return false;
    read.orientation = orientation == 1 ? PrinterDeviceSettings::Orientation::Landscape
                                        : PrinterDeviceSettings::Orientation::Portrait;
    read.copies = copies;
    std::uint16_t count = 0;
    if (!reader.number(count))
        return false;
    // The count is not trusted for an allocation: one larger than the data holds fails at the
    // first missing option.
    for (std::uint16_t i = 0; i < count; ++i) {
        QString name;
        QString value;
        if (!reader.text(name) || name.isEmpty() || !reader.text(value))
            return false;
        read.options.append({name, value});
    }
    if (!reader.atEnd())
        return false;
    settings = std::move(read);
    return true;
}

/*
 * Turns a session profile into its stored bytes and back, with one pair of field lists driving
 * both directions. FieldReader and FieldWriter offer the same calls (text, bytes, number), so
 * ProfileFields and VersionedFields accept either, and the order of their lines is the layout of
 * the file. Read runs the first list, takes the version number and runs the second list by it;
 * Write does the same with the current version. A failed read is remembered, so the lists run
 * without checks and Read asks ok() after each.
 */
#include "orvaneftp/engine/protocol/FtpSessionFile.h"

#include "platform/Windows1252.h"

#include <QtEndian>


namespace {

constexpr uint8_t kByteEscape = 0xFF;
constexpr uint16_t kUnicodeMarker = 0xFFFE;
constexpr uint16_t kWordEscape = 0xFFFF;

// Reads fields from the front of the data; any read past its end makes it fail for good.
class FieldReader
{
public:
    explicit FieldReader(const QByteArray& data) : m_data(data) {}

    bool ok() const { return m_ok; }

    // The width read is that of T, so in the field lists the type of a struct member fixes its
    // size in the file. After a failure the result is zero, and the fields a list still visits are
    // overwritten with zero or empty text.
    template <typename T> T number()
    {
        if (!take(sizeof(T)))
            return T{};
        return qFromLittleEndian<T>(m_data.constData() + m_pos - sizeof(T));
    }
    template <typename T> void number(T& value) { value = number<T>(); }
    void text(QString& value) { value = text(); }
    void bytes(QByteArray& value) { value = bytes(); }

    // The text's bytes in the code page (a UTF-16 text converted to it).
    QByteArray bytes()
    {
        bool wide = false;
        QByteArray narrow;
        const QString text = next(wide, narrow);
        return wide ? platform::encodeWindows1252(text) : narrow;
    }

    // A UTF-16 text keeps every character; a single-byte one is decoded from the code page.
    QString text()
    {
        bool wide = false;
        QByteArray narrow;
        const QString text = next(wide, narrow);
        return wide ? text : platform::decodeWindows1252(narrow);
    }

private:
    // The next text: its bytes in narrow, or (wide set) its characters as the result.
    QString next(bool& wide, QByteArray& narrow)
    {
        // The bytes FF 2C 01 announce a single-byte text of 300 bytes; FF FE FF 03 announce a
        // UTF-16 text of 3 characters, so 6 bytes follow.
        uint32_t length = number<uint8_t>();
        if (length == kByteEscape) {
            uint16_t word = number<uint16_t>();
            if (word == kUnicodeMarker) {
                wide = true;
                length = number<uint8_t>();
                if (length == kByteEscape)
                    length = lengthAfterWord(number<uint16_t>());
            } else {
                length = lengthAfterWord(word);
            }
        }
        if (!m_ok)
            return QString();
        const qsizetype count = qsizetype(length) * (wide ? 2 : 1);
        // The bytes are claimed before the text is allocated, so a damaged length far beyond the
        // data fails here without reserving memory for it.
        if (!take(count))
            return QString();
        const char* start = m_data.constData() + m_pos - count;
        if (!wide) {
            narrow = QByteArray(start, count);
            return QString();
        }
        QString text(qsizetype(length), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<uint16_t>(start + 2 * i));
        return text;
    }

    uint32_t lengthAfterWord(uint16_t word)
    {
        if (word != kWordEscape)
            return word;
        return number<uint32_t>();
    }

    bool take(qsizetype count)
    {
        // Comparing with what is left, instead of adding count to m_pos, avoids an overflowing
        // sum. m_pos never passes the end, and a failed read leaves it where it was.
        if (!m_ok || count > m_data.size() - m_pos) {
            m_ok = false;
            return false;
        }
        m_pos += count;
        return true;
    }

    // Held by reference: the data must outlive the reader.
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

class FieldWriter
{
public:
    template <typename T> void number(const T& value)
    {
        char data[sizeof(T)];
        qToLittleEndian<T>(value, data);
        m_data.append(data, sizeof(T));
    }

    // 254 is written as FE, 255 as FF FF 00 and 65534 as FF FF FF FE FF 00 00. The last takes the
    // long form because the word FFFE would be read as the UTF-16 mark.
    void length(uint32_t count)
    {
        if (count < kByteEscape) {
            number<uint8_t>(uint8_t(count));
        } else {
            number<uint8_t>(kByteEscape);
            if (count < kUnicodeMarker) {
                number<uint16_t>(uint16_t(count));
            } else {
                number<uint16_t>(kWordEscape);
                number<uint32_t>(count);
            }
        }
    }

    void bytes(const QByteArray& value)
    {
        length(uint32_t(value.size()));
        m_data.append(value);
    }

    // Windows-1252 when the code page holds every character, else the UTF-16 form.
    void text(const QString& value)
    {
        const QByteArray narrow = platform::encodeWindows1252(value);
        // Encoding and decoding again shows whether a character was lost on the way; only an exact
        // match may take the single-byte form.
        if (platform::decodeWindows1252(narrow) == value) {
            bytes(narrow);
            return;
        }
        number<uint8_t>(kByteEscape);
        number<uint16_t>(kUnicodeMarker);
        // Counts UTF-16 units, not bytes: a character stored as a surrogate pair counts as two,
        // which matches the reader's doubling.
        length(uint32_t(value.size()));
        for (QChar c : value)
            number<uint16_t>(c.unicode());
    }

    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

} // namespace

// Fields 1 to 16 and 18 to 25 (by version) in file order, for the reader and the writer alike.
template <class Archive> void ProfileFields(Archive& archive, FtpSessionFile& file)
{
    archive.text(file.name);
    archive.text(file.host);
    archive.number(file.port);
    archive.number(file.optionFlags);
    archive.text(file.user);
    archive.bytes(file.password);
    archive.text(file.account);
    archive.text(file.localFolder);
    archive.text(file.remoteFolder);
    archive.text(file.firewallHost);
    archive.text(file.scriptFile);
    archive.number(file.firewallPort);
    archive.number(file.connectTimeout);
    archive.number(file.retries);
    archive.number(file.dataTimeout);
    archive.number(file.keepAliveInterval);
}

template <class Archive>
void VersionedFields(Archive& archive, FtpSessionFile& file, uint32_t version)
{
    archive.number(file.firewallType);
    archive.text(file.firewallUser);
    archive.bytes(file.firewallPassword);
    if (version >= 2) {
        archive.text(file.localFilter);
        archive.text(file.remoteFilter);
    } else {
        file.localFilter.clear();
        file.remoteFilter.clear();
    }
    // Unlike the filters, these fields keep what the struct held before when the version lacks
    // them, so a reused struct carries old values over unless ClearVersionedFields runs first.
    if (version >= 4)
        archive.number(file.tlsMode);
    if (version >= 5)
        archive.number(file.syncOptions);
    if (version >= 6)
        archive.number(file.hostType);
}

FtpSessionFile::ReadResult FtpSessionFile::Read(const QByteArray& data)
{
    FieldReader in(data);
    // Empty data skips the first list and then fails at the version, which gives FailedLate,
    // version 0 and the first sixteen fields untouched.
    if (!data.isEmpty()) {
        ProfileFields(in, *this);
        if (!in.ok())
            return ReadResult::FailedEarly;
    }
    in.number(version);
    if (!in.ok())
        return ReadResult::FailedLate;
    VersionedFields(in, *this, version);
    return in.ok() ? ReadResult::Complete : ReadResult::FailedLate;
}

void FtpSessionFile::ClearVersionedFields()
{
    // A fresh struct supplies the values, so the initialisers in the header remain the one place
    // for defaults, such as -1 for hostType.
    const FtpSessionFile defaults;
    version = defaults.version;
    firewallType = defaults.firewallType;
    firewallUser = defaults.firewallUser;
    firewallPassword = defaults.firewallPassword;
    localFilter = defaults.localFilter;
    remoteFilter = defaults.remoteFilter;
    tlsMode = defaults.tlsMode;
    syncOptions = defaults.syncOptions;
    hostType = defaults.hostType;
}

QByteArray FtpSessionFile::Write() const
{
    // The writer only reads the fields; the shared field lists take them by reference.
    FtpSessionFile copy = *this;
    FieldWriter out;
    ProfileFields(out, copy);
    uint32_t current = kCurrentVersion;
    out.number(current);
    VersionedFields(out, copy, kCurrentVersion);
    return out.data();
}

bool FtpSessionFile::ReadFirstText(const QByteArray& data, QString& text)
{
    if (data.isEmpty())
        return false;
    FieldReader in(data);
    // Replaced even when the read fails, then by an empty text.
    text = in.text();
    return in.ok();
}

#include "orvaneftp/engine/transfer/CIndexFile.h"

#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"
#include "orvaneftp/engine/listing/ListingText.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/text/FtpProduct.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <QDateTime>

namespace {

constexpr qsizetype kNameColumn = 14;
constexpr qsizetype kTimeColumn = 28;
constexpr qsizetype kDescriptionColumn = 45;
// Date, description, time of day and size known.
constexpr uint32_t kDescribedFlags = 0xD8000000u;
constexpr int kHeaderLines = 5;
constexpr int kMaximumSizeDigits = 19;
constexpr int kMaximumSizeScan = 20;

QString PadTo(QString text, qsizetype column)
{
    if (text.size() < column)
        text += QString(column - text.size(), u' ');
    return text;
}

// The blanks that part the tokens of a line when it is read back.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Appends a field at its column. A line that already reaches the column (a long name, a size of
// twelve characters or more) keeps one blank before the field, so that the field stays a token
// of its own when the line is read back (other white space, such as a no-break space or a form
// feed, parts no tokens).
void AppendAt(QString& line, qsizetype column, const QString& field)
{
    line = PadTo(line, column);
    if (!line.isEmpty() && !IsBlank(line.back()) && !field.isEmpty() && !IsBlank(field.front()))
        line += u' ';
    line += field;
}

// The date form of an index line carries two-digit years, read back as 1950 to 2049.
constexpr int kFirstWritableYear = 1950;
constexpr int kLastWritableYear = 2049;
const char kUnknownDate[] = "--/--/--";
const char kUnknownTime[] = "--:--";

// The modification time as local time, "MM/dd/yy  HH:mm"; a time that is unknown (zero) or that
// the two-digit year cannot carry is written as dashes, which read back as no time at all.
QString LocalTimeText(uint64_t fileTime)
{
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(CSortedFileList::MsecsFromFileTime(fileTime)).toLocalTime();
    const int year = local.date().year();
    if (fileTime == 0 || !local.isValid() || year < kFirstWritableYear || year > kLastWritableYear)
        return QString::fromLatin1(kUnknownDate) + QStringLiteral("  ") + QString::fromLatin1(kUnknownTime);
    return local.toString(QStringLiteral("MM/dd/yy  HH:mm"));
}

// A size token as the writer makes it: digits with ',' between groups.
bool IsSizeToken(QByteArrayView token)
{
    bool digit = false;
    for (const char c : token) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != ',')
            return false;
    }
    return digit;
}

// The fields of an index line: name, size (or "<DIR>"), date, time, and the description in the
// rest of the line.
struct EntryLine
{
    QByteArrayView name;
    QByteArrayView size;
    QByteArrayView date;
    QByteArrayView time;
    qsizetype rest = 0;
};

// The line read token by token: the first four tokens. None when it has fewer.
std::optional<EntryLine> TokenReading(QByteArrayView line)
{
    EntryLine fields;
    qsizetype cursor = 0;
    fields.name = NextListingToken(line, cursor);
    fields.size = NextListingToken(line, cursor);
    fields.date = NextListingToken(line, cursor);
    fields.time = NextListingToken(line, cursor);
    fields.rest = cursor;
    return fields.time.isEmpty() ? std::nullopt : std::optional<EntryLine>(fields);
}

// The line read with a name that may hold blanks: the name runs up to the first size (or
// "<DIR>") token that a date and a time in the index's form follow (or the dashes of an unknown
// time). None when no tokens of the line fit.
std::optional<EntryLine> SpacedNameReading(QByteArrayView line)
{
    qsizetype cursor = 0;
    const qsizetype nameStart = SkipBlanks(line, 0);
    NextListingToken(line, cursor);
    qsizetype nameEnd = cursor;
    QByteArrayView size = NextListingToken(line, cursor);
    qsizetype sizeEnd = cursor;
    QByteArrayView date = NextListingToken(line, cursor);
    qsizetype dateEnd = cursor;
    QByteArrayView time = NextListingToken(line, cursor);
    while (!time.isEmpty()) {
        if ((size == "<DIR>" || IsSizeToken(size))
            && (ParseDosListingTime(date, time) || (date == kUnknownDate && time == kUnknownTime)))
            return EntryLine{line.sliced(nameStart, nameEnd - nameStart), size, date, time, cursor};
        nameEnd = sizeEnd;
        size = date;
        sizeEnd = dateEnd;
        date = time;
        dateEnd = cursor;
        time = NextListingToken(line, cursor);
    }
    return std::nullopt;
}

// The digits of a size token (other characters skipped), within the scan's limits; none when
// the token holds no digit.
std::optional<uint64_t> SizeOf(QByteArrayView token)
{
    uint64_t size = 0;
    int digits = 0;
    for (qsizetype i = 0; i < token.size() && i < kMaximumSizeScan; ++i) {
        const char c = token[i];
        if (c == ' ')
            break;
        if (c < '0' || c > '9' || digits == kMaximumSizeDigits)
            continue;
        size = size * 10 + uint64_t(c - '0');
        ++digits;
    }
    return digits > 0 ? std::optional<uint64_t>(size) : std::nullopt;
}

// How the reader takes a line of index.txt against the listing.
struct LineReading
{
    EntryLine fields;
    int index = -1; // the listing's entry the line describes; -1 for none
    CFileListItem entry;
};

// The index of the entry of the fields' name, size and kind, or -1.
int DescribedEntry(const CSortedFileList& listing, const EntryLine& fields, CFileListItem& entry)
{
    const bool folder = fields.size == "<DIR>";
    const std::optional<uint64_t> size = folder ? std::optional<uint64_t>(0) : SizeOf(fields.size);
    QString found = QString::fromUtf8(fields.name);
    const int index = listing.Find(found, &entry);
    if (index < 0 || !size || entry.Size != *size || entry.IsFolder() != folder)
        return -1;
    return index;
}

// A name with blanks reads whole when its size, date and time follow it and the listing has that
// entry; else the plain token reading serves. None when the line ends the reading (fewer than
// four tokens).
std::optional<LineReading> ReadEntryLine(const CSortedFileList& listing, QByteArrayView line)
{
    const std::optional<EntryLine> tokens = TokenReading(line);
    if (!tokens)
        return std::nullopt;
    LineReading reading;
    if (const std::optional<EntryLine> spaced = SpacedNameReading(line)) {
        reading.fields = *spaced;
        reading.index = DescribedEntry(listing, *spaced, reading.entry);
        if (reading.index >= 0)
            return reading;
    }
    reading.fields = *tokens;
    reading.index = DescribedEntry(listing, *tokens, reading.entry);
    return reading;
}

// The description a read line carries.
QByteArray DescriptionOf(QByteArrayView line, const EntryLine& fields)
{
    return line.sliced(SkipBlanks(line, fields.rest)).toByteArray().trimmed();
}

} // namespace

CIndexFile::CIndexFile(CFtpPersistentSession& session, const QString& folder)
    : m_session(session), m_folder(folder)
{
}

CIndexFile::~CIndexFile()
{
    SetListing(nullptr);
}

void CIndexFile::SetListing(CSortedFileList* listing)
{
    if (listing != nullptr)
        listing->AddRef();
    if (m_listing != nullptr)
        m_listing->Release();
    m_listing = listing;
}

QString CIndexFile::FormatSize(uint64_t size)
{
    QString digits = QString::number(size);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits.size() >= 12 ? digits : QString(12 - digits.size(), u' ') + digits;
}

QByteArray CIndexFile::IndexText() const
{
    QStringList lines;
    lines << FormatString(LoadResourceString(ftptext::ProducedBy), QString::fromLatin1(ftpproduct::kName),
                          ftpproduct::VersionText());
    lines << LoadResourceString(ftptext::ListingOf) + u' ' + m_folder;
    lines << QString();
    lines << LoadResourceString(ftptext::ListingHeading);
    lines << QStringLiteral("============  ============  ===============  "
                            "================================");
    int position = 0;
    while (const CFileListItem* item = m_listing != nullptr ? m_listing->GetNext(position) : nullptr) {
        if (!(item->DateFlags & kDescriptionKnown))
            continue;
        // A folder's line carries a time as a file's does: a line of a name and "<DIR>" alone
        // would end the reading of every line after it.
        const QByteArray description = item->AttributeText.toUtf8().trimmed();
        QString line = item->Name;
        AppendAt(line, kNameColumn, item->IsFolder() ? QStringLiteral("<DIR>") : FormatSize(item->Size));
        AppendAt(line, kTimeColumn, LocalTimeText(item->Modified));
        AppendAt(line, kDescriptionColumn, QString::fromUtf8(description));
        // A line is written only when it reads back as written: to this entry (a name of blanks,
        // or one that holds a size, date and time of its own, could end the reading or describe
        // another entry) and with this description.
        const QByteArray bytes = line.toUtf8();
        const std::optional<LineReading> reading =
            bytes.contains('\r') ? std::nullopt : ReadEntryLine(*m_listing, bytes);
        if (!reading || reading->index < 0 || reading->entry.Name != item->Name
            || DescriptionOf(bytes, reading->fields) != description)
            continue;
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

void CIndexFile::ApplyDescriptions(const QByteArray& text)
{
    if (m_listing == nullptr)
        return;
    const QList<QByteArray> lines = text.split('\r');
    for (qsizetype number = kHeaderLines; number < lines.size(); ++number) {
        QByteArrayView line = lines[number];
        if (line.startsWith('\n'))
            line = line.sliced(1);
        const std::optional<LineReading> reading = ReadEntryLine(*m_listing, line);
        if (!reading)
            break;
        if (reading->index < 0)
            continue;
        // The line's description goes to the entry of the same name, size and kind.
        const CFileListItem& entry = reading->entry;
        const std::optional<uint64_t> modified = ParseDosListingTime(reading->fields.date, reading->fields.time);
        const uint32_t flags = entry.DateFlags | kDescribedFlags;
        QString displayName = entry.DisplayName;
        QString typeName = entry.TypeName;
        m_listing->UpdateDisplayInfo(reading->index, entry.Name, QString(), displayName, typeName,
                                     QString::fromUtf8(DescriptionOf(line, reading->fields)),
                                     modified ? *modified : entry.Modified, entry.Attributes,
                                     &flags, false);
    }
}

bool CIndexFile::ReadDescriptions(CFtpCompletionEvent& stop)
{
    CFtpFile file(m_session, stop);
    uint64_t offset = 0;
    if (!file.OpenRemote(m_folder + QStringLiteral("index.txt"), CFtpFile::kReading, offset)) {
        // Nothing to lose when the folder has no index.txt; one that cannot be read is kept.
        QString name = QStringLiteral("index.txt");
        m_oldContentKnown = m_listing != nullptr && m_listing->Find(name) < 0;
        return false;
    }
    QByteArray text;
    bool complete = true;
    try {
        QByteArray block(CFtpFile::kBlockSize, '\0');
        while (const uint32_t count = file.Read(block.data(), CFtpFile::kBlockSize)) {
            // A server can send any amount: past the limit the file is refused, not kept.
            if (text.size() + qsizetype(count) > CFtpPersistentSession::kIndexFileLimit) {
                complete = false;
                m_session.LogLine(kLogError, QStringLiteral("%1index.txt is larger than %2 bytes: its "
                                                    "descriptions are not read")
                                         .arg(m_folder)
                                         .arg(CFtpPersistentSession::kIndexFileLimit));
                break;
            }
            text.append(block.constData(), count);
        }
    } catch (const FtpFileException&) {
        complete = false;
    }
    file.Close();
    if (complete)
        ApplyDescriptions(text);
    m_oldContentKnown = complete;
    return complete;
}

bool CIndexFile::WriteIndexFile(CFtpCompletionEvent& stop)
{
    if (!m_oldContentKnown) {
        LogIndexKept(m_session, m_folder);
        return false;
    }
    return WriteIndexText(m_session, m_folder, IndexText(), stop);
}

void CIndexFile::LogIndexKept(CFtpPersistentSession& session, const QString& folder)
{
    session.LogLine(kLogError, QStringLiteral("%1index.txt was not read whole: it is not written "
                                              "again, so that its descriptions stay")
                                   .arg(folder));
}

bool CIndexFile::WriteIndexText(CFtpPersistentSession& session, const QString& folder,
                                const QByteArray& text, CFtpCompletionEvent& stop)
{
    CFtpFile file(session, stop);
    uint64_t offset = 0;
    if (!file.OpenRemote(folder + QStringLiteral("index.txt"), 0x40000000, offset))
        return false;
    bool written = true;
    try {
        for (qsizetype at = 0; at < text.size(); at += CFtpFile::kBlockSize) {
            const QByteArray part = text.mid(at, CFtpFile::kBlockSize);
            file.Write(part.constData(), uint32_t(part.size()));
        }
    } catch (const FtpFileException&) {
        written = false;
    }
    file.Close();
    return written;
}

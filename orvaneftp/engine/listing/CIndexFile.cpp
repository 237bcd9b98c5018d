/*
 * Holds one remote folder's listing and carries its descriptions to and from the index.txt kept in
 * that folder. For writing, IndexText lays the described entries out in columns and WriteIndexFile
 * sends the text in blocks. For reading, ReadDescriptions gathers the remote file and
 * ApplyDescriptions splits its lines into tokens and updates the entries that match. The listing
 * must be set before descriptions are read, since without one there is nothing to match them with.
 * A remote file that cannot be opened, read or written is reported as false, not as an exception
 * of the transfer.
 */
#include "orvaneftp/engine/listing/CIndexFile.h"

#include "orvaneftp/engine/transfer/CFtpFile.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/transfer/FtpFileException.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"
#include "orvaneftp/engine/listing/ListingText.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/app/FtpStringIds.h"

#include <QDateTime>

namespace {

// Columns count from 0. The size is 12 wide and followed by 2 blanks, so 14 + 12 + 2 = 28; the
// date and time take 15, so 28 + 15 + 2 = 45. The rule line in IndexText has the same widths.
constexpr qsizetype kNameColumn = 14;
constexpr qsizetype kTimeColumn = 28;
constexpr qsizetype kDescriptionColumn = 45;
// Date, description, time of day and size known.
constexpr uint32_t kDescribedFlags = 0xD8000000u;
// The lines IndexText puts before the first entry: producer, folder, an empty line, headings and
// rule. A change there must be matched here.
constexpr int kHeaderLines = 5;
// Nineteen digits make at most 9999999999999999999, which is below 2^64, so the sum in SizeOf
// cannot overflow.
constexpr int kMaximumSizeDigits = 19;
constexpr int kMaximumSizeScan = 20;

// Text longer than the column is not cut; it pushes the columns after it to the right.
QString PadTo(QString text, qsizetype column)
{
    if (text.size() < column)
        text += QString(column - text.size(), u' ');
    return text;
}

// The time is in this computer's zone, to the minute and with a two-digit year, so seconds do not
// survive in index.txt.
QString LocalTimeText(uint64_t fileTime)
{
    return QDateTime::fromMSecsSinceEpoch(CSortedFileList::MsecsFromFileTime(fileTime)).toLocalTime().toString(
        QStringLiteral("MM/dd/yy  HH:mm"));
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
        // Thousands separators are passed over: "1,234,567" gives 1234567.
        if (c < '0' || c > '9' || digits == kMaximumSizeDigits)
            continue;
        size = size * 10 + uint64_t(c - '0');
        ++digits;
    }
    return digits > 0 ? std::optional<uint64_t>(size) : std::nullopt;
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
    // The new reference is taken before the old one is dropped, so that setting the listing
    // already held cannot delete it in between.
    if (listing != nullptr)
        listing->AddRef();
    if (m_listing != nullptr)
        m_listing->Release();
    m_listing = listing;
}

QString CIndexFile::FormatSize(uint64_t size)
{
    QString digits = QString::number(size);
    // Commas go in from the right, so the positions still to come do not shift: 1234567 becomes
    // "1234,567" at 4, then "1,234,567" at 1.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    // At least 12 characters, right-aligned: the 9 of "1,234,567" get 3 blanks in front. Longer
    // numbers stay whole.
    return digits.size() >= 12 ? digits : QString(12 - digits.size(), u' ') + digits;
}

QByteArray CIndexFile::IndexText() const
{
    QStringList lines;
    lines << FormatString(LoadResourceString(ftptext::ProducedBy), QString::fromLatin1(COrvaneftpApp::kProductName),
                          COrvaneftpApp::GetVersionText());
    lines << LoadResourceString(ftptext::ListingOf) + u' ' + m_folder;
    lines << QString();
    lines << LoadResourceString(ftptext::ListingHeading);
    lines << QStringLiteral("============  ============  ===============  "
                            "================================");
    int position = 0;
    while (const CFileListItem* item = m_listing != nullptr ? m_listing->GetNext(position) : nullptr) {
        // Entries without a known description are left out; when there are none, or no listing,
        // the text is the header lines alone.
        if (!(item->DateFlags & kDescriptionKnown))
            continue;
        QString line = PadTo(item->Name, kNameColumn);
        if (item->IsFolder())
            line += QStringLiteral("<DIR>");
        else
            line = PadTo(line + FormatSize(item->Size), kTimeColumn) + LocalTimeText(item->Modified);
        lines << PadTo(line, kDescriptionColumn) + item->AttributeText;
    }
    return lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

void CIndexFile::ApplyDescriptions(const QByteArray& text)
{
    if (m_listing == nullptr)
        return;
    // Splitting at CR leaves the LF of each CR LF at the start of the next piece, where it is
    // taken off.
    const QList<QByteArray> lines = text.split('\r');
    for (qsizetype number = kHeaderLines; number < lines.size(); ++number) {
        QByteArrayView line = lines[number];
        if (line.startsWith('\n'))
            line = line.sliced(1);
        qsizetype cursor = 0;
        const QByteArrayView name = NextListingToken(line, cursor);
        const QByteArrayView sizeToken = NextListingToken(line, cursor);
        const QByteArrayView date = NextListingToken(line, cursor);
        const QByteArrayView time = NextListingToken(line, cursor);
        // The first line with fewer than four tokens ends the reading, as the empty piece after
        // the last CR LF does.
        if (time.isEmpty())
            break;
        const QByteArray description = line.sliced(SkipBlanks(line, cursor)).toByteArray().trimmed();
        const bool folder = sizeToken == "<DIR>";
        // A folder is expected to have size 0, so one comparison below serves files and folders.
        const std::optional<uint64_t> size = folder ? std::optional<uint64_t>(0) : SizeOf(sizeToken);
        const std::optional<uint64_t> modified = ParseDosListingTime(date, time);
        QString found = QString::fromUtf8(name);
        CFileListItem entry;
        const int index = m_listing->Find(found, &entry);
        // The name alone is not enough: with another size or kind, the description may belong to
        // an earlier file of that name.
        if (index < 0 || !size || entry.Size != *size || entry.IsFolder() != folder)
            continue;
        const uint32_t flags = entry.DateFlags | kDescribedFlags;
        QString displayName = entry.DisplayName;
        QString typeName = entry.TypeName;
        // A date that cannot be read leaves the entry the time it had; the display name and type
        // are handed back as they were.
        m_listing->UpdateDisplayInfo(index, entry.Name, QString(), displayName, typeName,
                                     QString::fromUtf8(description),
                                     modified ? *modified : entry.Modified, entry.Attributes,
                                     &flags, false);
    }
}

bool CIndexFile::ReadDescriptions(CFtpCompletionEvent& stop)
{
    CFtpFile file(m_session, stop);
    uint64_t offset = 0;
    // No separator is put in between, so m_folder has to end with its own.
    if (!file.OpenRemote(m_folder + QStringLiteral("index.txt"), CFtpFile::kReading, offset))
        return false;
    QByteArray text;
    bool complete = true;
    try {
        QByteArray block(CFtpFile::kBlockSize, '\0');
        // A count of 0 is the end of the file.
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
    // Only a whole text is applied: one cut short by an error or by the limit could end in the
    // middle of a description.
    if (complete)
        ApplyDescriptions(text);
    return complete;
}

bool CIndexFile::WriteIndexFile(CFtpCompletionEvent& stop)
{
    CFtpFile file(m_session, stop);
    uint64_t offset = 0;
    if (!file.OpenRemote(m_folder + QStringLiteral("index.txt"), 0x40000000, offset))
        return false;
    const QByteArray text = IndexText();
    bool written = true;
    try {
        // Each block has at most kBlockSize bytes, and the last one holds the remainder.
        for (qsizetype at = 0; at < text.size(); at += CFtpFile::kBlockSize) {
            const QByteArray part = text.mid(at, CFtpFile::kBlockSize);
            file.Write(part.constData(), uint32_t(part.size()));
        }
    } catch (const FtpFileException&) {
        written = false;
    }
    // Reached after a failed write as well, so the remote file is closed either way.
    file.Close();
    return written;
}

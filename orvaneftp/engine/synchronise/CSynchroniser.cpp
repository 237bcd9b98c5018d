/*
 * Builds a table of differences between a local and a remote folder, then acts on it. Compare
 * walks both trees in step, merging two sorted listings per folder, and appends rows; those rows
 * are the shared state that option changes, clipboard edits and Synchronise then work on. A row
 * stores a result code, not an action: GetRowStyle derives the action from the code, the direction
 * and the options, so a new direction changes what Synchronise does without another comparison.
 * LoadFolders has to run first, because it sets the base folders from which both build their
 * paths.
 */
#include "orvaneftp/engine/synchronise/CSynchroniser.h"

#include "orvaneftp/engine/transfer/CAsyncFTPRequest.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/LocalSendFolder.h"
#include "orvaneftp/engine/listing/CFtpListingParser.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/RemotePath.h"
#include "orvaneftp/engine/listing/FolderDescent.h"
#include "orvaneftp/engine/listing/FtpListingEntry.h"

#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "platform/MakeFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <deque>

namespace {

// Tested in the date flags of both sides before their times are compared; without it on either
// side a time is not used for the order.
constexpr uint32_t kSyncDateKnown = 0x80000000u;
// Codes run from -4 to 7, so the texts lie on both sides of this base: kLocalNewer is string 57348
// and kParentFailed is 57359.
constexpr uint16_t kResultTextBase = 57352;

QString TimeText(const CFileListItem& item)
{
    return QDateTime::fromMSecsSinceEpoch(CSortedFileList::MsecsFromFileTime(item.Modified))
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The entries of a listing, in the walk's order: by name, folded when case is ignored.
std::vector<const CFileListItem*> WalkOrder(const CSortedFileList* listing, bool ignoreCase)
{
    // The pointers lead into the listing, so the caller must hold its reference until it has
    // finished with them. A null listing gives an empty vector, which the merge treats as a side
    // with no entries.
    std::vector<const CFileListItem*> items;
    int position = 0;
    while (listing != nullptr) {
        const CFileListItem* item = listing->GetNext(position);
        if (item == nullptr)
            break;
        // Following either of these would lead the walk back into the same folder or out of it.
        if (item->Name != u"." && item->Name != u"..")
            items.push_back(item);
    }
    // The merge in CompareFolders compares names with this same sensitivity. If the two orders
    // differed, it would step past partners and report them as missing.
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    std::stable_sort(items.begin(), items.end(), [sensitivity](const auto* a, const auto* b) {
        return a->Name.compare(b->Name, sensitivity) < 0;
    });
    return items;
}

// The sizes, times and kind of a pair that its code is worked out from, of each side present.
CSynchroniser::Row PairFacts(const CFileListItem* local, const CFileListItem* remote)
{
    // An absent side keeps its zero size, time and flags, so a row with one side never counts as
    // having two known dates.
    CSynchroniser::Row row;
    row.folder = (local && local->IsFolder()) || (remote && remote->IsFolder());
    if (local) {
        row.localSize = local->Size;
        row.localTime = local->Modified;
        row.localDateFlags = local->DateFlags;
    }
    if (remote) {
        row.remoteSize = remote->Size;
        row.remoteTime = remote->Modified;
        row.remoteDateFlags = remote->DateFlags;
    }
    return row;
}

// The order of a local and a remote time, compared as precisely as the listing shows the remote
// one: to the minute when it shows the time of day, else to the day.
int CompareTimes(uint64_t localTime, uint64_t remoteTime, uint32_t remoteDateFlags)
{
    // With the time of day known, a local 10:15:42 and a remote 10:15:00 fall in the same minute
    // and count as equal. Comparing the seconds would make the local file look newer although the
    // listing never gave them.
    const int64_t step = (remoteDateFlags & FtpListingEntry::kTimeKnown) ? 60000 : 86400000;
    const auto floorTo = [step](uint64_t fileTime) {
        const int64_t msecs = CSortedFileList::MsecsFromFileTime(fileTime);
        // Plain division rounds towards zero and would put the minutes just before and just after
        // 1970 into one step. This rounds down instead: -1 ms with a step of 60000 gives -60000 /
        // 60000 = -1, while 1 ms gives 0.
        return msecs >= 0 ? msecs / step : (msecs - step + 1) / step;
    };
    const int64_t local = floorTo(localTime);
    const int64_t remote = floorTo(remoteTime);
    return local < remote ? -1 : local > remote ? 1 : 0;
}

} // namespace

CSynchroniser::CSynchroniser(CFtpPersistentSession& session, const CHostTypeTable& hostTypes,
                             FtpClipboard* windows)
    : rowClipboard(windows), m_session(session), m_hostTypes(hostTypes)
{
}

QString CSynchroniser::ResultText(int code)
{
    return LoadResourceString(uint16_t(kResultTextBase + code));
}

// Replaces the folders, filters and direction and drops the old rows, whose relative names
// belonged to the previous folders. The folder names are only stored here; nothing is read until
// Compare.
void CSynchroniser::LoadFolders(const QString& localFolder, const QString& localFilter,
                                const QString& remoteFolder, const QString& remoteFilter)
{
    // Relative names are appended straight to this string, so it must end with a slash.
    m_localFolder = WithTrailingSlash(localFolder);
    m_localFilter = localFilter;
    m_remoteFolder = remoteFolder;
    m_remoteFilter = remoteFilter;
    rows.clear();
    const uint32_t options = m_session.Profile().syncOptions;
    // Upload or download applies only when its bit stands alone; neither bit or both together mean
    // kBoth. OptionBits writes kBoth as neither bit, which reads back the same.
    direction = (options & 3) == kOptionUpload ? kUpload : (options & 3) == kOptionDownload ? kDownload : kBoth;
    // The session's bits are added to the switches: one that is already on stays on even when its
    // bit is clear.
    includeSubfolders |= (options & kOptionSubfolders) != 0;
    ignoreCase |= (options & kOptionIgnoreCase) != 0;
    transferSmaller |= (options & kOptionSmaller) != 0;
    transferLarger |= (options & kOptionLarger) != 0;
    transferNewer |= (options & kOptionNewer) != 0;
    transferOlder |= (options & kOptionOlder) != 0;
}

uint32_t CSynchroniser::OptionBits() const
{
    uint32_t bits = direction == kUpload ? kOptionUpload : direction == kDownload ? kOptionDownload : 0;
    if (includeSubfolders)
        bits |= kOptionSubfolders;
    if (ignoreCase)
        bits |= kOptionIgnoreCase;
    if (transferSmaller)
        bits |= kOptionSmaller;
    if (transferLarger)
        bits |= kOptionLarger;
    if (transferNewer)
        bits |= kOptionNewer;
    if (transferOlder)
        bits |= kOptionOlder;
    return bits;
}

void CSynchroniser::SaveOptions()
{
    m_session.SetSyncOptions(OptionBits());
}

// Turns a code into the action image and colours under the current direction and options.
// Synchronise uses the image to decide what to do, so a change here changes transfers as well as
// the display. Images other than the four named ones mean that nothing is done.
CSynchroniser::Style CSynchroniser::GetRowStyle(int code) const
{
    const bool upload = direction == kUpload || direction == kBoth;
    const bool download = direction == kDownload || direction == kBoth;
    const Style none{upload ? 4 : 3, kMagenta, kMagenta, kMagenta};
    // Picks the transfer for a pair that differs. Upload is tested first, so it wins when the
    // direction is kBoth and both conditions hold; when neither direction applies, the row gets an
    // image without an action.
    const auto sized = [&](bool uploadWhen, bool downloadWhen) {
        if (upload && uploadWhen)
            return Style{kImageUpload, kRed, kRed, kRed};
        if (download && downloadWhen)
            return Style{kImageDownload, kRed, kRed, kRed};
        return none;
    };
    switch (code) {
    case kEqual:
        return {0, kGreen, kGreen, kGreen};
    case kNoLocalFile: {
        const uint32_t colour = direction == kUpload ? kRed : kMagenta;
        return {direction != kUpload ? kImageDownload : 3, kGrey, colour, colour};
    }
    case kNoLocalFolder: {
        const uint32_t colour = direction == kUpload ? kMagenta : kRed;
        return {direction != kUpload ? kImageMakeLocal : 7, colour, kGrey, colour};
    }
    case kNoRemoteFile:
    case kNoRemoteFolder: {
        const uint32_t colour = direction == kDownload ? kMagenta : kRed;
        const int image = code == kNoRemoteFile ? (direction == kDownload ? 4 : kImageUpload)
                                                : (direction == kDownload ? 8 : kImageMakeRemote);
        return {image, colour, kGrey, colour};
    }
    // Smaller, larger, newer and older describe the source of the copy. For a local file of 100
    // bytes and a remote one of 200, transferSmaller uploads the local file and transferLarger
    // downloads the remote one.
    case kLocalSmaller:
        return sized(transferSmaller, transferLarger);
    case kRemoteSmaller:
        return sized(transferLarger, transferSmaller);
    case kRemoteNewer:
        return sized(transferOlder, transferNewer);
    case kLocalNewer:
        return sized(transferNewer, transferOlder);
    // Finished rows have no action image, so running Synchronise again passes over them. Failed
    // rows reach the default branch with the same effect.
    case kDone:
        return {9, kBlue, kBlue, kBlue};
    default:
        return {10, kRed, kRed, kRed};
    }
}

// At least one side must be present: with no remote entry the local one is read without a test.
// One-sided pairs get a code that tells folder from file, since a folder is made and a file is
// copied.
int CSynchroniser::PairCode(const CFileListItem* local, const CFileListItem* remote) const
{
    if (remote == nullptr)
        return local->IsFolder() ? kNoRemoteFolder : kNoRemoteFile;
    if (local == nullptr)
        return remote->IsFolder() ? kNoLocalFolder : kNoLocalFile;
    return CompareCode(PairFacts(local, remote));
}

int CSynchroniser::CompareCode(const Row& row) const
{
    // Two folders are alike: what they hold is compared in rows of its own.
    if (row.folder)
        return kEqual;
    // With equal sizes this holds kRemoteSmaller, so it may be returned only after the sizes were
    // found to differ.
    const int bySize = row.localSize < row.remoteSize ? kLocalSmaller : kRemoteSmaller;
    // Size decides before time when a size option is on. A local file of 100 bytes that is newer
    // than a remote one of 200 gives kLocalSmaller with transferSmaller ticked, but kLocalNewer
    // with only transferNewer ticked.
    if ((transferSmaller || transferLarger) && row.localSize != row.remoteSize)
        return bySize;
    if ((transferNewer || transferOlder) && (row.localDateFlags & kSyncDateKnown)
        && (row.remoteDateFlags & kSyncDateKnown)) {
        const int order = CompareTimes(row.localTime, row.remoteTime, row.remoteDateFlags);
        if (order != 0)
            return order < 0 ? kRemoteNewer : kLocalNewer;
    }
    // Files of different sizes are never the same, whichever options are ticked.
    return row.localSize != row.remoteSize ? bySize : kEqual;
}

void CSynchroniser::AppendRow(int code, const CFileListItem* local, const CFileListItem* remote,
                              const QString& localRelative, const QString& remoteRelative)
{
    Row row = PairFacts(local, remote);
    row.code = code;
    // The relative folder ends with a slash, so a file a.txt in docs becomes "../docs/a.txt" and
    // one in the base folder stays "a.txt". Synchronise strips the "../" again, and it matches a
    // failed folder's contents by this form.
    const QString localName = local ? (localRelative.isEmpty() ? QString() : QStringLiteral("../") + localRelative) + local->Name : QString();
    const QString remoteName = remote ? (remoteRelative.isEmpty() ? QString() : QStringLiteral("../") + remoteRelative) + remote->Name : QString();
    // A missing side borrows the other's name, because Synchronise needs both the source and the
    // target path from the columns.
    row.columns[0] = local ? localName : remoteName;
    row.columns[1] = local ? QString::number(local->Size) : QStringLiteral("0");
    row.columns[2] = local ? TimeText(*local) : QString();
    row.columns[4] = remote ? remoteName : localName;
    row.columns[5] = remote ? QString::number(remote->Size) : QStringLiteral("0");
    row.columns[6] = remote ? TimeText(*remote) : QString();
    row.columns[7] = ResultText(code);
    rows.push_back(row);
    if (onRowChanged)
        onRowChanged(int(rows.size()) - 1);
}

void CSynchroniser::Compare()
{
    m_stop.Reset();
    rows.clear();
    // New descents forget the folders entered by an earlier run and take up the present
    // walkLimits.
    m_localDescent = FolderDescent(walkLimits);
    m_remoteDescent = FolderDescent(walkLimits);
    m_connectionLost = false;
    SaveOptions();
    CompareFolders(QString(), QString());
}

void CSynchroniser::CompareFolders(const QString& localRelative, const QString& remoteRelative)
{
    if (m_stop.IsSet() || m_connectionLost || m_localDescent.Ended() || m_remoteDescent.Ended())
        return;
    QString remoteFolder = m_remoteFolder;
    // The relative path carries a trailing slash for joining names, which is dropped before the
    // remote path is made in the host type's form.
    if (!remoteRelative.isEmpty())
        MakeRemotePath(remoteFolder, remoteRelative.chopped(1), m_session.Profile().hostType);
    // A connection lost during the walk ends it: listing the next folder would only connect
    // again, folder after folder.
    if (!remoteRelative.isEmpty() && !m_session.IsConnected()) {
        EndOnLostConnection(remoteFolder);
        return;
    }
    CSortedFileList* local = direction == kUpload ? ReadFolderToSend(m_localFolder + localRelative) : nullptr;
    // An unreadable folder to send is compared as an empty one. Either way this method ends up
    // with one reference to the listing, which each later exit has to release.
    if (local == nullptr) {
        local = new CSortedFileList;
        local->AddRef();
    }
    if (direction != kUpload)
        local->ReadLocalFolder(m_localFolder + localRelative, m_localFilter, CFileListItem::kName, true, false);
    CAsyncFTPRequest request(m_session, m_stop);
    CSortedFileList* remote = request.ListFolder(remoteFolder, m_hostTypes);
    // No listing while the connection still stands does not end the walk. The remote side then
    // counts as empty, which also covers a local folder that the server lacks: its entries get
    // rows as missing remotely.
    if (remote == nullptr && !m_session.IsConnected()) {
        local->Release();
        EndOnLostConnection(remoteFolder);
        return;
    }
    if (remote != nullptr && !m_remoteFilter.isEmpty())
        remote->SetFilter(m_remoteFilter);
    // Neither side's folder is entered again below itself, nor deeper than the limit, nor once
    // the walk reached its bound.
    const FolderDescent* judge = &m_localDescent;
    FolderDescent::Verdict verdict = m_localDescent.Enter(*local);
    if (verdict == FolderDescent::kEnter && remote != nullptr) {
        judge = &m_remoteDescent;
        verdict = m_remoteDescent.Enter(*remote);
        // The local side was already entered, so it must be left again when the remote side
        // refuses; otherwise the local descent would stay one level too deep for the rest of the
        // walk.
        if (verdict != FolderDescent::kEnter)
            m_localDescent.Leave();
    }
    if (verdict != FolderDescent::kEnter) {
        const QString refusal = judge->RefusalText(verdict, remoteFolder);
        if (!refusal.isEmpty())
            m_session.LogLine(kLogError, refusal);
        local->Release();
        if (remote != nullptr)
            remote->Release();
        return;
    }
    const auto locals = WalkOrder(local, ignoreCase);
    auto remotes = WalkOrder(remote, ignoreCase);
    // Its links as what they lead to (kept beside the listing, which stays as it was).
    std::deque<CFileListItem> links;
    // Must come before the merge, which asks each entry whether it is a folder. Names do not
    // change, so the sorted order still holds, and the copies in links have to live until the loop
    // ends.
    DecideLinks(remoteFolder, remotes, links);
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    size_t l = 0, r = 0;
    // Merges the two sorted lists. With a, c on the local side and b, c on the remote side it
    // yields a alone, b alone, then c as a pair: the lower name goes first and the other side
    // waits for the next round.
    while (!m_stop.IsSet() && (l < locals.size() || r < remotes.size())) {
        const CFileListItem* a = l < locals.size() ? locals[l] : nullptr;
        const CFileListItem* b = r < remotes.size() ? remotes[r] : nullptr;
        if (a && b) {
            const int order = a->Name.compare(b->Name, sensitivity);
            if (order < 0)
                b = nullptr;
            else if (order > 0)
                a = nullptr;
        }
        // Only the side that was used moves on, and it does so before the continue statements
        // below, so a skipped entry cannot be met again.
        l += a ? 1 : 0;
        r += b ? 1 : 0;
        // The remote filter drops a file only when it has no local partner; a pair is still
        // compared. Folders pass, since files that match may lie inside them.
        if (!a && b && !m_remoteFilter.isEmpty() && !b->IsFolder() && !remote->Matches(b->Name))
            continue;
        const bool folder = (a && a->IsFolder()) || (b && b->IsFolder());
        if (!includeSubfolders && folder)
            continue;
        const int code = PairCode(a, b);
        AppendRow(code, a, b, localRelative, remoteRelative);
        if (includeSubfolders && !m_stop.IsSet()
            && ((a && a->IsFolder() && code != kNoLocalFile) || (b && b->IsFolder() && code != kNoRemoteFile))) {
            // A side without the folder takes the other's name so that both relative paths go down
            // together. A docs folder found only locally is entered as "docs/" on both sides.
            const QString localName = (code == kNoLocalFile || code == kNoLocalFolder) ? b->Name : a->Name;
            const QString remoteName = (code == kNoRemoteFile || code == kNoRemoteFolder) ? a->Name : b->Name;
            CompareFolders(localRelative + localName + u'/', remoteRelative + remoteName + u'/');
        }
    }
    // Each Enter needs its Leave on the way back up. The remote one was entered only if there was
    // a listing, hence the test.
    m_localDescent.Leave();
    if (remote != nullptr)
        m_remoteDescent.Leave();
    local->Release();
    if (remote != nullptr)
        remote->Release();
}

void CSynchroniser::DecideLinks(const QString& remoteFolder, std::vector<const CFileListItem*>& items,
                                std::deque<CFileListItem>& decided)
{
    for (const CFileListItem*& item : items) {
        // After a stop the remaining links keep the kind their listing gave them, which spares a
        // request to the server for each.
        if (!(item->Attributes & FtpListingEntry::kLink) || m_stop.IsSet())
            continue;
        QString path = remoteFolder;
        MakeRemotePath(path, item->Name, m_session.Profile().hostType);
        // Taken for a folder or a file as a transfer's walk takes it.
        CAsyncFTPRequest request(m_session, m_stop);
        const bool folder = request.LinkTakenForFolder(path, m_hostTypes);
        // A deque keeps its elements in place while it grows, so pointers handed out for earlier
        // links stay valid; a vector could move them.
        CFileListItem& link = decided.emplace_back(*item);
        link.Attributes = folder ? link.Attributes | CFileListItem::kFolder
                                 : link.Attributes & ~CFileListItem::kFolder;
        item = &link;
    }
}

void CSynchroniser::EndOnLostConnection(const QString& folder)
{
    // CompareFolders tests this on entry, so no further folder is listed until Compare clears it.
    m_connectionLost = true;
    m_session.LogLine(kLogError, QStringLiteral("Comparison stopped at folder %1: the connection "
                                                "to the server was closed (%2)")
                                     .arg(folder)
                                     .arg(m_session.Result()));
}

// The code and its text in column 7 must change together: the clipboard carries both, and the
// action follows from the code.
void CSynchroniser::SetCode(Row& row, int code)
{
    row.code = code;
    row.columns[7] = ResultText(code);
}

// Applies one switch and evaluates the rows again without reading any folder, except for the
// sub-folders option. A bit that is not listed changes no switch but still runs the evaluation.
// Changed rows are not announced through onRowChanged.
void CSynchroniser::OnOptionChanged(uint32_t switchedBit, bool on)
{
    const bool subfoldersBefore = includeSubfolders;
    switch (switchedBit) {
    case kOptionSubfolders: includeSubfolders = on; break;
    case kOptionIgnoreCase: ignoreCase = on; break;
    // Turning one of a pair on turns its opposite off; turning it off leaves the opposite alone,
    // so both can be off.
    case kOptionSmaller: transferSmaller = on; if (on) transferLarger = false; break;
    case kOptionLarger: transferLarger = on; if (on) transferSmaller = false; break;
    case kOptionNewer: transferNewer = on; if (on) transferOlder = false; break;
    case kOptionOlder: transferOlder = on; if (on) transferNewer = false; break;
    default: break;
    }
    // The rows cannot tell what unvisited sub-folders hold, so this option needs a new walk. With
    // no rows there is nothing to renew, and the switch just waits for the next Compare.
    if (includeSubfolders != subfoldersBefore) {
        if (!rows.empty()) {
            rows.clear();
            Compare();
        }
        return;
    }
    for (Row& row : rows) {
        // These codes come from presence or kind, which no size or time option can alter.
        if (row.code == kNoRemoteFolder || row.code == kNoRemoteFile || row.code == kNoLocalFile
            || row.code == kNoLocalFolder || row.folder)
            continue;
        const uint64_t local = row.columns[1].toULongLong();
        const uint64_t remote = row.columns[5].toULongLong();
        const int bySize = local < remote ? kLocalSmaller : local > remote ? kRemoteSmaller : kEqual;
        int code = transferSmaller || transferLarger ? bySize : kEqual;
        if (transferNewer || transferOlder) {
            // The times as precisely as the remote listing shows them, when the row has them.
            const bool known = (row.localDateFlags & kSyncDateKnown) && (row.remoteDateFlags & kSyncDateKnown);
            // Without two known dates the shown texts are compared. They run from year to second
            // with fixed widths, so their text order is also their time order.
            const int order = known ? CompareTimes(row.localTime, row.remoteTime, row.remoteDateFlags)
                                    : row.columns[2].compare(row.columns[6]);
            if (order < 0)
                code = kRemoteNewer;
            else if (order > 0)
                code = kLocalNewer;
        }
        // Files of different sizes are never the same, whichever options are ticked.
        if (code == kEqual)
            code = bySize;
        if (code != row.code)
            SetCode(row, code);
    }
}

void CSynchroniser::Synchronise()
{
    m_stop.Reset();
    // Rows are handled in table order. A comparison puts a folder's row before those of its
    // contents, so the folder is made before files are copied into it.
    for (size_t index = 0; index < rows.size() && !m_stop.IsSet(); ++index) {
        Row& row = rows[index];
        if (row.code == kParentFailed)
            continue;
        // Worked out here and not stored, so the direction and options in force now decide.
        const int image = GetRowStyle(row.code).image;
        if (image != kImageDownload && image != kImageUpload && image != kImageMakeLocal
            && image != kImageMakeRemote)
            continue;
        // A folder is made, never copied as a file.
        if (row.folder && (image == kImageDownload || image == kImageUpload))
            continue;
        QString localRelative = row.columns[0];
        if (localRelative.startsWith(QStringLiteral("../")))
            localRelative.remove(0, 3);
        QString remoteRelative = row.columns[4];
        if (remoteRelative.startsWith(QStringLiteral("../")))
            remoteRelative.remove(0, 3);
        QString remotePath = m_remoteFolder;
        MakeRemotePath(remotePath, remoteRelative, m_session.Profile().hostType);
        if (remotePath.endsWith(u'/'))
            remotePath.chop(1);
        const QString localPath = m_localFolder + localRelative;
        // Stays false when the name is refused, so such a row ends as kFailed.
        bool ok = false;
        // A local name from the server must stay inside the local folder.
        if (!CFtpQueue::IsSafeRelativePath(localRelative)) {
            m_session.LogLine(kLogError, CFtpListingParser::RefusalText(localRelative));
        } else if (image == kImageMakeLocal) {
            ok = MakeLocalFolder(localPath);
        } else {
            CAsyncFTPRequest request(m_session, m_stop);
            if (image == kImageMakeRemote)
                ok = request.MakeFolder(remotePath);
            else
                ok = request.CopyFile(localPath, remotePath, image == kImageUpload);
            // The local side's failure, said once; the server's are in the log already.
            if (!ok && !request.LocalFailure().isEmpty())
                m_session.LogLine(kLogError, request.LocalFailure());
            // The copy keeps its source's time, so that the next comparison finds the pair alike:
            // a download the listing's time, an upload the local file's where the server allows.
            if (ok && image == kImageDownload && (row.remoteDateFlags & kSyncDateKnown))
                CFtpQueue::SetLocalFileTime(localPath, row.remoteTime);
            else if (ok && image == kImageUpload)
                request.SetRemoteTime(remotePath, QFileInfo(localPath).lastModified().toMSecsSinceEpoch());
        }
        SetCode(rows[index], ok ? kDone : kFailed);
        if (onRowChanged)
            onRowChanged(int(index));
        if (!ok && (image == kImageMakeLocal || image == kImageMakeRemote)) {
            // The closing slash limits the match to real contents: for docs the prefix "../docs/"
            // covers "../docs/a.txt" and "../docs/sub/b.txt" but not "../docs2/a.txt". The column
            // is the one for the side where the folder could not be made.
            const QString prefix = QStringLiteral("../") + (image == kImageMakeLocal ? localRelative : remoteRelative) + u'/';
            const int column = image == kImageMakeLocal ? 0 : 4;
            for (size_t later = index + 1; later < rows.size(); ++later) {
                // Marked rows are skipped when the loop reaches them, so one failed folder does
                // not cause a failed attempt for everything below it.
                if (rows[later].columns[column].startsWith(prefix, Qt::CaseInsensitive))
                    SetCode(rows[later], kParentFailed);
            }
            if (onRowChanged)
                onRowChanged(-1);
        }
    }
    // Set as well when a stop ended the loop early or rows failed.
    synchronised = true;
}

CSortedFileList* CSynchroniser::ReadFolderToSend(const QString& path)
{
    LocalSendFolder folder;
    QList<LocalSendFolder::LeftOut> leftOut;
    int error = folder.Reach(path);
    // The folder is read only after it was reached without an error. A null result goes back to
    // CompareFolders, which carries on with an empty listing.
    CSortedFileList* listing = error == 0 ? folder.Read(m_localFilter, leftOut, error) : nullptr;
    // The folder itself, when the rule refused it; then each name in it left out, once.
    if (const QString refused = folder.Refusal(); !refused.isEmpty())
        leftOut.prepend({folder.Path().chopped(1), refused});
    for (const LocalSendFolder::LeftOut& each : leftOut)
        m_session.LogLine(kLogError, LocalSendFolder::NotSentLine(each));
    return listing;
}

bool CSynchroniser::MakeLocalFolder(const QString& path)
{
    // Made, or taken when there, as the rule for names written for the user allows: never
    // through another user's link where others may write.
    platform::WritePlace place;
    const int failed = platform::makeFolder(QFile::encodeName(path), 0777, true, place);
    if (failed == 0)
        return true;
    // Both texts are filled in by one call, so a percent sign and digit within the path is not
    // taken for a placeholder.
    m_session.LogLine(kLogError, LoadResourceString(ftptext::FolderNotCreated)
                                     .arg(path, WriteFailureText(place, path, failed)));
    return false;
}

// --- Editing the rows --------------------------------------------------------------------------

bool CSynchroniser::CopyRows(const std::vector<int>& selected, bool toClipboard, bool toUndo)
{
    // An empty selection counts as failure, so Cut and Delete have nothing to remove and an
    // earlier clipboard block is left as it was.
    if (selected.empty())
        return false;
    if (toClipboard)
        rowClipboard.BeginCopy();
    for (int index : selected) {
        const Row& row = rows[size_t(index)];
        // Kind 1 tells Undo to put the row back. Each record carries the size of the selection, by
        // which Undo knows how many belong to one step, and the row's index before any removal. A
        // refused record returns before Publish, and the callers then keep their rows.
        if (!rowClipboard.Add(1, toClipboard, toUndo, int(selected.size()), index, row.columns[0],
                              row.columns[4], row.columns[7], 0, row.code))
            return false;
    }
    if (toClipboard)
        rowClipboard.Publish();
    return true;
}

void CSynchroniser::DeleteSelectedRows(const std::vector<int>& selected)
{
    // Runs from the highest index down, because erasing a row shifts those after it. For 1 and 3,
    // erasing row 1 first would turn the old row 3 into row 2. This relies on ascending indexes.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        rows.erase(rows.begin() + *it);
}

void CSynchroniser::Cut(const std::vector<int>& selected)
{
    // Rows go only once all their records were taken, so a failed copy loses nothing.
    if (CopyRows(selected, true, true))
        DeleteSelectedRows(selected);
}

void CSynchroniser::Delete(const std::vector<int>& selected)
{
    if (CopyRows(selected, false, true))
        DeleteSelectedRows(selected);
}

void CSynchroniser::Paste(int focused)
{
    // A negative index, or one past the end, appends.
    int at = focused < 0 || focused > int(rows.size()) ? int(rows.size()) : focused;
    CSynchroniseClipboardList pasted;
    CSynchroniseClipboardItem item;
    for (int index = 0; rowClipboard.ReadNext(index, item); ++index) {
        // Only the names, result text and code are taken over; sizes, times and the folder mark
        // keep their defaults. The code is enough for GetRowStyle to find the action.
        Row row;
        row.columns[0] = item.LocalName;
        row.columns[4] = item.RemoteName;
        row.columns[7] = item.ResultText;
        row.code = item.Code;
        rows.insert(rows.begin() + at, row);
        // Kind 0 tells Undo to remove the row at this index. Three rows pasted at 2 are recorded
        // as 2, 3 and 4 and undone newest first, as 4, 3, 2, so no removal shifts a row still to
        // be removed.
        pasted.Add(0, false, true, item.Count, at, item.LocalName, item.RemoteName, item.ResultText,
                   item.Image, item.Code);
        ++at;
    }
    rowClipboard.TakeUndo(pasted);
}

void CSynchroniser::Undo()
{
    CSynchroniseClipboardItem item;
    if (!rowClipboard.PopUndo(item))
        return;
    // The first record gives the number of records in the step, so the whole edit is undone at
    // once.
    const int count = item.Count;
    for (int i = 1; i <= count; ++i) {
        // The first record was taken above; the loop ends early if the list runs out.
        if (i > 1 && !rowClipboard.PopUndo(item))
            break;
        if (item.Kind == 1) {
            Row row;
            row.columns[0] = item.LocalName;
            row.columns[4] = item.RemoteName;
            row.columns[7] = item.ResultText;
            row.code = item.Code;
            // Records come back highest row first, while the lower rows of the step are still
            // missing, so the index is reduced by their number. After deleting rows 2 and 5, row 5
            // goes in at 5 + 1 - 2 = 4 and row 2 at 2 + 2 - 2 = 2, which pushes the former to 5.
            // The clamp covers a table that has become shorter.
            const int at = std::clamp(item.Row + i - count, 0, int(rows.size()));
            rows.insert(rows.begin() + at, row);
        } else if (item.Row >= 0 && item.Row < int(rows.size())) {
            rows.erase(rows.begin() + item.Row);
        }
    }
}

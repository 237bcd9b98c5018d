// CFtpDoc: the commands on the active session (or a slot's): transfer mode, passive mode, stop,
// folders, renames and deletions, the remote listing's sort, and what the panes ask of it.

#include "orvaneftp/engine/app/CFtpDoc.h"

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/listing/RemotePath.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

namespace Type = FtpRequestType;

// --- Commands --------------------------------------------------------------------------------

void CFtpDoc::SetTransferMode(uint32_t mode)
{
    // The first argument holds the two mode bits not chosen and the second the chosen one, so a
    // call leaves a single mode set: for kModeText the first is kModeAuto | kModeBinary.
    const uint32_t all = kModeAuto | kModeText | kModeBinary;
    Session(m_activeSlot).SetOptionFlags(all & ~mode, mode);
}

// Steps automatic, binary, text and back to automatic. The tests run in a fixed order, so if
// several mode bits were set, automatic would win over text and text over binary.
void CFtpDoc::NextTransferMode()
{
    const uint32_t flags = Session(m_activeSlot).Profile().optionFlags;
    if (flags & kModeAuto)
        SetTransferMode(kModeBinary);
    else if (flags & kModeText)
        SetTransferMode(kModeAuto);
    else if (flags & kModeBinary)
        SetTransferMode(kModeText);
    else
        SetTransferMode(kModeAuto); // flags without a mode: the cycle starts at its first mode
}

void CFtpDoc::TogglePassive()
{
    CFtpPersistentSession& session = Session(m_activeSlot);
    // The bit is read from the session's option word, not from a copy kept here, so each call
    // flips whatever the session holds now. The first argument below names the bit to change, the
    // second its new value.
    const bool on = (session.OptionWord() & CFtpPersistentSession::kOptionPassive) != 0;
    session.SetOptionWord(CFtpPersistentSession::kOptionPassive,
                          on ? 0 : CFtpPersistentSession::kOptionPassive);
}

void CFtpDoc::Disconnect()
{
    SubmitRequest(Session(m_activeSlot), CFtpRequest(Type::kQuit));
}

void CFtpDoc::Stop()
{
    // The deletion run is dropped before the stop request goes out: with m_deleting false,
    // DeleteNextFile returns at once and cannot submit another entry behind the stop.
    m_deletions.clear();
    m_deleting = false;
    // The session's queue stops with it: a run left going would only meet the stopped session.
    CommandSide().StopQueue(m_activeSlot);
    SubmitRequest(Session(m_activeSlot), CFtpRequest(Type::kStop), true);
}

void CFtpDoc::ReconnectActive()
{
    // A slot that is not in use or is still connected is left alone, so repeated calls do not
    // disturb a live session.
    if (InUse(m_activeSlot) && !Session(m_activeSlot).IsConnected())
        ConnectSession(Session(m_activeSlot), true);
}

// Returns 1 when a change of folder was submitted and 0 when the session is already there. A null
// session means the active one. The change is only requested here; m_currentFolder is not touched.
int CFtpDoc::ChangeRemoteFolder(const QString& folder, const QString* filter,
                                CFtpPersistentSession* session)
{
    CFtpPersistentSession& target = session != nullptr ? *session : Session(m_activeSlot);
    QString path = folder;
    path.replace(u'\\', u'/');
    // Compared after backslashes are turned but before a slash is added. When the folder is
    // already current, the server is asked for a listing only if SetRemoteFolder accepts the given
    // filter.
    if (path == target.m_currentFolder) {
        if (filter != nullptr && target.SetRemoteFolder(path, filter))
            ListRemoteFolder(path, 0, &target);
        return 0;
    }
    // Only names that already hold a slash get one at the end: "pub\docs" becomes "pub/docs" and
    // then "pub/docs/", while a plain "docs" or ".." goes out unchanged.
    if (path.contains(u'/') && !path.endsWith(u'/'))
        path += u'/';
    CFtpRequest request(Type::kCwd);
    request.text = path;
    SubmitRequest(target, request);
    return 1;
}

// True means the request was submitted, not that a listing has arrived. A slot not in use gives
// false and sends nothing.
bool CFtpDoc::ListRemoteFolder(const QString& folder, uint32_t number,
                               CFtpPersistentSession* session)
{
    CFtpPersistentSession& target = session != nullptr ? *session : Session(m_activeSlot);
    if (!InUse(int(target.Slot())))
        return false;
    CFtpRequest request(Type::kList);
    request.text = folder;
    request.number = number;
    SubmitRequest(target, request);
    return true;
}

void CFtpDoc::RefreshRemoteList()
{
    ListRemoteFolder(Session(m_activeSlot).m_currentFolder, 0);
}

void CFtpDoc::ChangeToParentFolder(int slot)
{
    // A negative slot stands for the active one, as in the other methods here that take a slot.
    const int target = slot < 0 ? m_activeSlot : slot;
    if (InUse(target))
        SubmitRequest(Session(target), CFtpRequest(Type::kCdup));
}

void CFtpDoc::MakeRemoteFolder(const QString& name)
{
    CFtpRequest request(Type::kMkd);
    request.text = name;
    SubmitRequest(Session(m_activeSlot), request);
}

void CFtpDoc::RenameRemoteFile(const QString& oldName, const QString& newName)
{
    CFtpRequest request(Type::kRename);
    request.text = oldName;
    request.text2 = newName;
    SubmitRequest(Session(m_activeSlot), request);
}

void CFtpDoc::DeleteRemoteFiles(int slot, const QList<Deletion>& list)
{
    const int target = slot < 0 ? m_activeSlot : slot;
    CFtpPersistentSession& session = Session(target);
    bool go = true;
    // Confirmation is tested first, so kDeleteOff counts only when kDeleteConfirm is not set. With
    // neither, the deletion starts without a question.
    if (session.OptionWord() & kDeleteConfirm) {
        // While a script runs on the slot the parent is not asked; the question then goes to the
        // windows, if there are any.
        if (m_app.HasParentChannel() && !ScriptRuns(target)) {
            go = false;
            // Asks until the answer is a lone Y or N, in either case and with blanks around it
            // allowed; "yes" brings the question again. A failed read ends the loop with go still
            // false, so losing the parent deletes nothing.
            for (;;) {
                m_app.WriteToParent(LoadResourceString(ftptext::DeleteFileQuestion), true);
                m_app.WriteToParent(QStringLiteral("ftp> "), true);
                QString answer;
                if (!m_app.ReadFromParent(answer))
                    break;
                answer = answer.trimmed();
                if (answer.compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0) {
                    go = true;
                    break;
                }
                if (answer.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0)
                    break;
            }
        } else if (FtpUserInterface* windows = m_app.UserInterface()) {
            QStringList names;
            for (const Deletion& entry : list)
                names << entry.name;
            go = windows->ConfirmDelete(names);
        }
    } else if (session.OptionWord() & kDeleteOff) {
        // Logged: it reaches the parent, when there is one, and the session's log alike.
        session.LogLine(kLogStatus, LoadResourceString(ftptext::DeletionNotAllowed));
        go = false;
    }
    if (!go) {
        // No request is submitted on this path, so no request end will follow; the command side is
        // told to go on directly.
        m_commands->Continue(target, 450);
        return;
    }
    // There is one run at a time for the whole document: a new list replaces the old one along
    // with its slot. All four members must be set before DeleteNextFile, which reads them.
    m_deletions = list;
    m_deletionPosition = 0;
    m_deletionSlot = target;
    m_deleting = true;
    DeleteNextFile();
}

// Submits the entry at m_deletionPosition but does not advance it; that must happen between calls,
// or the same entry is sent again. With two entries, positions 0 and 1 submit and position 2 ends
// the run. Returns 0 only when the end of the run submitted a refresh, otherwise 1.
int CFtpDoc::DeleteNextFile()
{
    if (!m_deleting)
        return 1;
    CFtpPersistentSession& session = Session(m_deletionSlot);
    if (m_deletionPosition < m_deletions.size()) {
        const Deletion& entry = m_deletions[m_deletionPosition];
        CFtpRequest request(entry.folder ? Type::kRmd : Type::kDele);
        request.text = entry.name;
        SubmitRequest(session, request);
        return 1;
    }
    m_deletions.clear();
    m_deleting = false;
    if (session.Profile().optionFlags & CFtpPersistentSession::kOptionAutoRefresh) {
        // The session is passed explicitly because the active slot may have changed since the run
        // began.
        ListRemoteFolder(session.m_currentFolder, 0, &session);
        return 0;
    }
    return 1;
}

// Takes over the caller's reference to the listing and releases the one held before. Passing the
// listing already held would need an extra reference, since the old one is released first.
void CFtpDoc::SetSlotListing(int slot, CSortedFileList* listing)
{
    CSortedFileList*& held = m_remoteListings[size_t(slot)];
    if (held != nullptr)
        held->Release();
    held = listing;
    if (listing == nullptr)
        m_remoteListingFolders[size_t(slot)].clear();
}

void CFtpDoc::BuildRemoteListing(int slot)
{
    SetSlotListing(slot, CSortedFileList::FromListing(Session(slot), m_app.HostTypes()));
    // Kept beside the listing because the session can move to another folder while the old listing
    // is still shown; ListingShowsCurrentFolder compares the two.
    m_remoteListingFolders[size_t(slot)] = Session(slot).m_listingFolder;
}

QString CFtpDoc::GetSessionListingFolder(int slot) const
{
    return InUse(slot) && m_remoteListings[size_t(slot)] != nullptr ? m_remoteListingFolders[size_t(slot)]
                                                                    : QString();
}

bool CFtpDoc::ListingShowsCurrentFolder(int slot)
{
    return InUse(slot) && m_remoteListings[size_t(slot)] != nullptr
           && m_remoteListingFolders[size_t(slot)] == Session(slot).m_currentFolder;
}

void CFtpDoc::SortRemoteList(int key)
{
    CSortedFileList* listing = m_remoteListings[size_t(m_activeSlot)];
    if (listing == nullptr)
        return;
    bool ascending = true;
    const int current = listing->GetSortKey(ascending);
    // The same key turns the order round and a new key starts ascending: key 2 ascending gives key
    // 2 descending, then ascending again. The copy is made before SetSlotListing releases the
    // original, and the stored folder stays valid because the new listing shows the same one.
    SetSlotListing(m_activeSlot, listing->SortedCopy(key, key != current || !ascending));
    UpdateViews(kHintRemote, m_activeSlot);
}

QString CFtpDoc::GetRemoteFolder(int slot)
{
    const int target = slot < 0 ? m_activeSlot : slot;
    if (target < 0 || !InUse(target))
        return QString();
    return Session(target).m_currentFolder;
}

// When this returns false, info is left untouched.
bool CFtpDoc::GetActiveSessionInfo(SessionInfo& info)
{
    if (m_activeSlot < 0 || !InUse(m_activeSlot))
        return false;
    CFtpPersistentSession& session = Session(m_activeSlot);
    info.name = session.Profile().name;
    info.host = session.Profile().host;
    info.hostType = session.Profile().hostType;
    info.folder = session.m_currentFolder;
    // Host types 1 and 3 keep the folder exactly as the session holds it, and an empty folder
    // stays empty instead of becoming a lone slash.
    if (!info.folder.isEmpty() && info.hostType != 1 && info.hostType != 3)
        info.folder = WithTrailingSlash(info.folder);
    info.partitioned = info.hostType == 1
                       && (session.RuntimeFlags() & CFtpPersistentSession::kRuntimePartitioned);
    return true;
}

// True means path was overwritten with the session's current folder, whatever it held before;
// false means it is unchanged. Only host type 1 is affected.
bool CFtpDoc::AdjustPathForMvs(QString& path)
{
    if (m_activeSlot < 0 || !InUse(m_activeSlot))
        return false;
    CFtpPersistentSession& session = Session(m_activeSlot);
    if (session.Profile().hostType != 1 || session.m_currentFolder == path)
        return false;
    path = session.m_currentFolder;
    return true;
}

bool CFtpDoc::IsActiveSessionConnected()
{
    // The order of the tests matters: the slot must be known to be valid before Session is indexed
    // with it.
    return m_activeSlot >= 0 && InUse(m_activeSlot) && Session(m_activeSlot).IsConnected();
}

#include "orvaneftp/engine/transfer/CIndexControl.h"

#include "orvaneftp/engine/listing/CFtpListingParser.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CIndexFile.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

CIndexControl::CIndexControl(CFtpPersistentSession& session, const CHostTypeTable* hostTypes)
    : m_session(session), m_hostTypes(hostTypes)
{
}

CIndexControl::~CIndexControl()
{
    m_lifetime.reset();
    if (m_descriptionReader.joinable()) {
        m_readerStop.Set();
        m_descriptionReader.join();
    }
    SetNewListing(nullptr);
}

CIndexFile* CIndexControl::StoreListing(const QString& folder, CSortedFileList* listing)
{
    const std::lock_guard guard(m_lock);
    return StoreListingLocked(folder, listing);
}

CIndexFile* CIndexControl::StoreListingLocked(const QString& folder, CSortedFileList* listing)
{
    CIndexFile* entry = FindEntry(folder);
    if (entry == nullptr) {
        m_entries.push_back(std::make_unique<CIndexFile>(m_session, folder));
        entry = m_entries.back().get();
    }
    entry->SetListing(listing);
    return entry;
}

CIndexFile* CIndexControl::StoreListingKeepingDescriptions(const QString& folder,
                                                          CSortedFileList* listing)
{
    const std::lock_guard guard(m_lock);
    const CIndexFile* before = FindEntry(folder);
    const CSortedFileList* old = before != nullptr ? before->Listing() : nullptr;
    int position = 0;
    while (const CFileListItem* item = old != nullptr ? old->GetNext(position) : nullptr) {
        if (!(item->DateFlags & CIndexFile::kDescriptionKnown))
            continue;
        QString name = item->Name;
        CFileListItem now;
        const int index = listing->Find(name, &now);
        if (index < 0 || now.Size != item->Size)
            continue;
        QString displayName = now.DisplayName;
        QString typeName = now.TypeName;
        const uint32_t flags = now.DateFlags | CIndexFile::kDescriptionKnown;
        listing->UpdateDisplayInfo(index, name, QString(), displayName, typeName, item->AttributeText,
                                   now.Modified, now.Attributes, &flags, false);
    }
    return StoreListingLocked(folder, listing);
}

CIndexFile* CIndexControl::FindEntry(const QString& folder) const
{
    for (const auto& entry : m_entries) {
        if (entry->Folder() == folder)
            return entry.get();
    }
    return nullptr;
}

int CIndexControl::Count() const
{
    const std::lock_guard guard(m_lock);
    return int(m_entries.size());
}

CSortedFileList* CIndexControl::FindListing(const QString& folder) const
{
    const std::lock_guard guard(m_lock);
    CIndexFile* entry = FindEntry(folder);
    CSortedFileList* listing = entry != nullptr ? entry->Listing() : nullptr;
    if (listing != nullptr)
        listing->AddRef();
    return listing;
}

void CIndexControl::DropFolder(const QString& folder)
{
    const std::lock_guard guard(m_lock);
    std::erase_if(m_entries, [&folder](const auto& entry) { return entry->Folder() == folder; });
}

void CIndexControl::DropFolderAndBelow(const QString& folder)
{
    const std::lock_guard guard(m_lock);
    std::erase_if(m_entries, [&folder](const auto& entry) { return entry->Folder().startsWith(folder); });
}

void CIndexControl::Clear()
{
    const std::lock_guard guard(m_lock);
    m_entries.clear();
}

void CIndexControl::AddUploadedFile(const QString& folder, const CFileListItem& file)
{
    const std::lock_guard guard(m_lock);
    CIndexFile* entry = FindEntry(folder);
    if (entry == nullptr || entry->Listing() == nullptr)
        return;
    CSortedFileList* listing = entry->Listing();
    QString name = file.Name;
    CFileListItem existing;
    const int index = listing->Find(name, &existing);
    // An upload brings no description: a new entry has none, and a replaced one is described
    // only when it was before (its text is otherwise the listing's permissions, no description).
    const uint32_t described = index >= 0 ? existing.DateFlags & CIndexFile::kDescriptionKnown : 0;
    const uint32_t flags = (file.DateFlags & ~CIndexFile::kDescriptionKnown) | described;
    if (index < 0) {
        CFileListItem added = file;
        added.TypeName.clear();
        added.AttributeText.clear();
        added.DateFlags = flags;
        listing->Add(added);
        return;
    }
    // The file the server holds now: its size and time, so that the index line written for it
    // carries them and its description still matches the file when index.txt is read again.
    CFileListItem replaced = existing;
    replaced.Size = file.Size;
    replaced.Modified = file.Modified;
    replaced.DateFlags = flags;
    listing->Replace(index, replaced);
}

bool CIndexControl::WriteIndex(const QString& folder, CFtpCompletionEvent& stop)
{
    // The text is taken under the lock; the transfer, which takes a while, goes on without it
    // and without the entry, which the GUI thread may drop meanwhile.
    QByteArray text;
    {
        const std::lock_guard guard(m_lock);
        const CIndexFile* entry = FindEntry(folder);
        if (entry == nullptr)
            return false;
        if (entry->OldContentKnown())
            text = entry->IndexText();
    }
    if (text.isEmpty()) {
        CIndexFile::LogIndexKept(m_session, folder);
        return false;
    }
    return CIndexFile::WriteIndexText(m_session, folder, text, stop);
}

// --- The session's listings ----------------------------------------------------------------------

CSortedFileList* CIndexControl::NewListing() const
{
    // A transfer worker takes the listing of its own listing request while the GUI thread may
    // start the next one.
    const std::lock_guard guard(m_lock);
    if (m_newListing != nullptr)
        m_newListing->AddRef();
    return m_newListing;
}

void CIndexControl::SetNewListing(CSortedFileList* listing)
{
    CSortedFileList* before = nullptr;
    {
        const std::lock_guard guard(m_lock);
        before = std::exchange(m_newListing, listing);
    }
    if (before != nullptr)
        before->Release();
}

bool CIndexControl::ListingStarted(const QString& folder, bool fromCache)
{
    SetNewListing(nullptr);
    if (!fromCache)
        return false;
    CSortedFileList* copy = nullptr;
    {
        // Copied under the lock: a transfer worker may add an upload to the cached listing.
        const std::lock_guard guard(m_lock);
        const CIndexFile* entry = FindEntry(folder);
        const CSortedFileList* cached = entry != nullptr ? entry->Listing() : nullptr;
        if (cached == nullptr)
            return false;
        bool ascending = true;
        const int key = cached->GetSortKey(ascending);
        copy = cached->SortedCopy(key, ascending);
    }
    SetNewListing(copy);
    return true;
}

// A list of its own for the folder cache: the cache's lists change on a transfer worker (an
// uploaded file joins), the ones handed out are read by the panes.
void CIndexControl::StoreCopy(const QString& folder, const CSortedFileList& listing,
                              bool keepDescriptions)
{
    bool ascending = true;
    const int key = listing.GetSortKey(ascending);
    CSortedFileList* copy = listing.SortedCopy(key, ascending);
    if (keepDescriptions)
        StoreListingKeepingDescriptions(folder, copy);
    else
        StoreListing(folder, copy);
    copy->Release();
}

bool CIndexControl::ListingArrived(const QString& folder, bool descriptionsOn,
                                   bool readDescriptions)
{
    if (m_hostTypes == nullptr)
        return true;
    SetNewListing(nullptr);
    QList<QByteArray> refused;
    CSortedFileList* listing = CSortedFileList::FromListingText(
        m_session.ListingText(), *m_hostTypes, m_session.Profile().hostType, &refused);
    // A name the parser refused is in no listing: no pane shows it and no transfer fetches it.
    for (const QByteArray& name : std::as_const(refused))
        m_session.LogLine(kLogError, CFtpListingParser::RefusalText(QString::fromUtf8(name)));
    SetNewListing(listing);
    if (!readDescriptions) {
        // A listing whose descriptions are not read keeps those read before.
        StoreCopy(folder, *listing, descriptionsOn);
        return true;
    }
    StartDescriptionReader(folder, listing);
    return false;
}

void CIndexControl::StartDescriptionReader(const QString& folder, CSortedFileList* listing)
{
    // The reader before has ended its listing already: only its last steps may still run.
    if (m_descriptionReader.joinable())
        m_descriptionReader.join();
    // The listing request is formally still running; the reader's own requests must be taken.
    const CFtpRequest listingRequest = m_session.HoldRequest();
    m_readerStop.Reset();
    listing->AddRef();
    const std::weak_ptr<int> alive = m_lifetime;
    m_descriptionReader = std::thread([this, folder, listing, listingRequest, alive] {
        bool known = false;
        {
            CIndexFile reader(m_session, folder);
            reader.SetListing(listing);
            listing->Release();
            reader.ReadDescriptions(m_readerStop);
            known = reader.OldContentKnown();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, folder, listingRequest, alive, known] {
                if (alive.expired())
                    return;
                // The cache keeps the folder's listing with its descriptions, and whether the
                // folder's index.txt may be written from them.
                if (CSortedFileList* described = NewListing()) {
                    StoreCopy(folder, *described, false);
                    described->Release();
                    const std::lock_guard guard(m_lock);
                    if (CIndexFile* entry = FindEntry(folder))
                        entry->SetOldContentKnown(known);
                }
                m_session.EndHeldRequest(listingRequest);
            },
            Qt::QueuedConnection);
    });
}

#pragma once
// A session's listing cache that writes one line per call the session makes, holds the listings
// of the folders a test names, and reads descriptions by holding the request until the test ends
// it.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/FtpListingCache.h"

#include <QString>
#include <QStringList>

class RecordingListingCache : public FtpListingCache
{
public:
    RecordingListingCache(CFtpPersistentSession& session, QStringList& calls, QStringList cached)
        : m_session(session), m_calls(calls), m_cached(std::move(cached))
    {
    }

    bool ListingStarted(const QString& folder, bool fromCache) override
    {
        m_calls << QStringLiteral("started %1%2").arg(folder, fromCache ? " from the cache" : "");
        return fromCache && m_cached.contains(folder);
    }
    bool ListingArrived(const QString& folder, bool descriptionsOn, bool readDescriptions) override
    {
        const char* how = readDescriptions ? " reading descriptions"
                          : descriptionsOn ? " keeping descriptions"
                                           : "";
        m_calls << QStringLiteral("arrived %1%2").arg(folder, how);
        if (readDescriptions) {
            held = m_session.HoldRequest();
            holding = true;
        }
        return !readDescriptions;
    }
    CSortedFileList* NewListing() const override { return nullptr; }
    void DropFolder(const QString& folder) override { m_calls << "drop " + folder; }
    void DropFolderAndBelow(const QString& folder) override { m_calls << "drop below " + folder; }
    void Clear() override { m_calls << "clear"; }
    void AddUploadedFile(const QString& folder, const CFileListItem&) override
    {
        m_calls << "uploaded into " + folder;
    }
    bool WriteIndex(const QString& folder, CFtpCompletionEvent&) override
    {
        m_calls << "write index of " + folder;
        return true;
    }

    // The listing request held while descriptions are "read".
    CFtpRequest held;
    bool holding = false;

private:
    CFtpPersistentSession& m_session;
    QStringList& m_calls;
    QStringList m_cached;
};

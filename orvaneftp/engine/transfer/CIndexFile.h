#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class CFtpCompletionEvent;
class CFtpPersistentSession;
class CSortedFileList;

// The cached listing of one remote folder and its descriptions in the folder's "index.txt":
// five header lines, then one line per described entry (name, size or "<DIR>", local date and
// time, description). The folder text ends so that "index.txt" can be appended directly.
class CIndexFile
{
public:
    CIndexFile(CFtpPersistentSession& session, const QString& folder);
    ~CIndexFile();
    CIndexFile(const CIndexFile&) = delete;
    CIndexFile& operator=(const CIndexFile&) = delete;

    // The date-flags bit of an entry whose description the folder's index.txt gave.
    static constexpr uint32_t kDescriptionKnown = 0x40000000u;

    const QString& Folder() const { return m_folder; }
    // The listing without a new reference; null when none.
    CSortedFileList* Listing() const { return m_listing; }
    // Takes the listing (a reference added) and releases the one held before.
    void SetListing(CSortedFileList* listing);

    // A size in decimal with ',' between groups of three, right-aligned in 12 characters.
    static QString FormatSize(uint64_t size);
    // The text of index.txt for the listing: headers and the entries that have a description.
    QByteArray IndexText() const;
    // Attaches the descriptions of an index.txt text to the listing's matching entries (same
    // name, compared as the listing's host compares names, same size and kind); the first line
    // that is not an entry ends the reading.
    void ApplyDescriptions(const QByteArray& text);

    // Reads the folder's index.txt from the server and attaches its descriptions (a worker
    // thread: the GUI thread runs the session meanwhile). False when it could not be read.
    bool ReadDescriptions(CFtpCompletionEvent& stop);
    // Writes index.txt to the server; false when it could not be written, or when the folder's
    // index.txt is there and was not read whole (its descriptions would be lost).
    bool WriteIndexFile(CFtpCompletionEvent& stop);
    // Writes the text as the folder's index.txt; false when it could not be written.
    static bool WriteIndexText(CFtpPersistentSession& session, const QString& folder,
                               const QByteArray& text, CFtpCompletionEvent& stop);
    // Logs that the folder's index.txt is not written (it was not read whole).
    static void LogIndexKept(CFtpPersistentSession& session, const QString& folder);

    // Whether what index.txt held is known: read whole, or the folder has none.
    bool OldContentKnown() const { return m_oldContentKnown; }
    void SetOldContentKnown(bool known) { m_oldContentKnown = known; }

private:
    CFtpPersistentSession& m_session;
    QString m_folder;
    CSortedFileList* m_listing = nullptr;
    bool m_oldContentKnown = false;
};

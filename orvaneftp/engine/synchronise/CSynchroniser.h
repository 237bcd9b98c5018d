#pragma once

#include "orvaneftp/engine/protocol/CFtpCompletionEvent.h"
#include "orvaneftp/engine/synchronise/CSynchroniseClipboardList.h"
#include "orvaneftp/engine/listing/FolderDescent.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class CFileListItem;
class CFtpPersistentSession;
class CHostTypeTable;
class FtpClipboard;

// Folder synchronisation without its window: compares the local folder with a session's remote
// folder, file by file and optionally through all sub-folders, keeps one row per pair of entries
// with its result code and the action that direction and options imply, re-evaluates the rows
// when options change, and carries the actions out (uploads, downloads, folders made). Remote
// work runs through the GUI thread's blocking requests; Stop() ends it. Local paths made from
// remote names are checked: a name that would leave the local folder is refused. Sub-folders are
// followed to a limited depth, and never into a folder that repeats one above it. A remote link
// is a folder only when the server changes into it.
class CSynchroniser
{
public:
    enum Direction { kUpload = 0, kDownload = 1, kBoth = 2 };
    // Result codes (their texts are strings 57352 + code).
    enum Code {
        kLocalNewer = -4, kRemoteSmaller = -3, kNoRemoteFolder = -2, kNoRemoteFile = -1, kEqual = 0,
        kNoLocalFile = 1, kNoLocalFolder = 2, kLocalSmaller = 3, kRemoteNewer = 4, kDone = 5,
        kFailed = 6, kParentFailed = 7,
    };
    // Action images.
    enum Image { kImageDownload = 1, kImageUpload = 2, kImageMakeLocal = 5, kImageMakeRemote = 6 };
    // Colours of a row's style.
    static constexpr uint32_t kGreen = 0x00CC00, kGrey = 0xBBBBBB, kRed = 0xFF0000,
                              kMagenta = 0xFF00FF, kBlue = 0x0000FF;
    // Synchronisation option bits of the session.
    static constexpr uint32_t kOptionUpload = 0x1, kOptionDownload = 0x2, kOptionSubfolders = 0x4,
                              kOptionIgnoreCase = 0x8, kOptionSmaller = 0x10, kOptionLarger = 0x20,
                              kOptionNewer = 0x40, kOptionOlder = 0x80;

    struct Row
    {
        // 0 local name, 1 local size, 2 local time, 3 (action), 4 remote name, 5 remote size,
        // 6 remote time, 7 result.
        QString columns[8];
        int code = 0;
        // A pair with a folder on either side: its contents have rows of their own, and it is
        // never copied as a file.
        bool folder = false;
        uint64_t localSize = 0, remoteSize = 0;
        // Modification times (FILETIME); the remote one as precise as its listing shows it.
        uint64_t localTime = 0, remoteTime = 0;
        uint32_t localDateFlags = 0, remoteDateFlags = 0;
    };
    struct Style
    {
        int image = 0;
        uint32_t localColour = 0;
        uint32_t remoteColour = 0;
        uint32_t resultColour = 0;
    };

    // The rows go to and come from the clipboard of the windows (none: no clipboard).
    CSynchroniser(CFtpPersistentSession& session, const CHostTypeTable& hostTypes,
                  FtpClipboard* windows);

    // The base folders and filters; the options from the session's synchronisation options.
    void LoadFolders(const QString& localFolder, const QString& localFilter,
                     const QString& remoteFolder, const QString& remoteFilter);
    void SaveOptions();
    uint32_t OptionBits() const;

    void Compare();
    void Synchronise();
    void Stop() { m_stop.Set(); }
    // An option was switched (its bit): pairs that exclude each other, a new comparison for the
    // sub-folders option, else the rows evaluated again from their texts.
    void OnOptionChanged(uint32_t switchedBit, bool on);
    Style GetRowStyle(int code) const;

    // Editing the rows before synchronising; selected holds row indexes in ascending order.
    bool CopyRows(const std::vector<int>& selected, bool toClipboard, bool toUndo);
    void DeleteSelectedRows(const std::vector<int>& selected);
    void Copy(const std::vector<int>& selected) { CopyRows(selected, true, false); }
    void Cut(const std::vector<int>& selected);
    void Delete(const std::vector<int>& selected);
    // Inserts the clipboard's rows at the focused row (-1: at the end).
    void Paste(int focused);
    void Undo();
    bool CanPaste() const { return rowClipboard.IsFormatAvailable(); }
    bool CanUndo() const { return rowClipboard.HasUndo(); }
    CSynchroniseClipboardList rowClipboard;
    static QString ResultText(int code);

    int direction = kBoth;
    bool includeSubfolders = false;
    bool ignoreCase = false;
    bool transferSmaller = false;
    bool transferLarger = false;
    bool transferOlder = false;
    bool transferNewer = false;
    // The bounds of a comparison's walk into sub-folders.
    FolderDescent::Limits walkLimits;
    std::vector<Row> rows;
    bool synchronised = false;
    // Told of each row a comparison appends and each row a synchronisation changes (its index),
    // so that a window shows the work as it goes; -1: rows after it changed as well.
    std::function<void(int row)> onRowChanged;

private:
    void CompareFolders(const QString& localRelative, const QString& remoteRelative);
    int PairCode(const CFileListItem* local, const CFileListItem* remote) const;
    // The code of a pair found on both sides, from the row's sizes and times.
    int CompareCode(const Row& row) const;
    void AppendRow(int code, const CFileListItem* local, const CFileListItem* remote,
                   const QString& localRelative, const QString& remoteRelative);
    void SetCode(Row& row, int code);
    // Makes the local folder of a row (or takes the one there); a failure goes to the log.
    bool MakeLocalFolder(const QString& path);
    // The local folder of an upload, as what is sent is read (transfer/LocalSendFolder): only its
    // files and folders, another user's link where other users may write, a pipe, a device and a
    // socket left out, each said once in the log. Null when the folder cannot be read.
    CSortedFileList* ReadFolderToSend(const QString& path);
    // The walk ends at once with the error in the log.
    void EndOnLostConnection(const QString& folder);
    // The remote folder's links among its items become copies (kept in decided) marked a folder
    // or not, as the server decides: a link is a folder only when the server changes into it.
    void DecideLinks(const QString& remoteFolder, std::vector<const CFileListItem*>& items,
                     std::deque<CFileListItem>& decided);

    CFtpPersistentSession& m_session;
    const CHostTypeTable& m_hostTypes;
    CFtpCompletionEvent m_stop;
    QString m_localFolder;
    QString m_localFilter;
    QString m_remoteFolder;
    QString m_remoteFilter;
    // The folders the comparison has entered on each side.
    FolderDescent m_localDescent;
    FolderDescent m_remoteDescent;
    bool m_connectionLost = false;
};

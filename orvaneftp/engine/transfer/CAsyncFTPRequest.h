#pragma once

#include "orvaneftp/engine/transfer/CFtpFile.h"

#include <QString>

#include <optional>

class CHostTypeTable;
class CSortedFileList;

// CFtpFile for the GUI thread: its wait keeps the messages flowing (the session's socket work
// runs on this thread), and gives up when the program quits. Also the blocking one-shot
// operations of the dialogs.
class CAsyncFTPRequest : public CFtpFile
{
public:
    using CFtpFile::CFtpFile;

    bool WaitForCompletion(int* osError) override;

    bool MakeFolder(const QString& folder);
    bool ChangeMode(const QString& argument);
    bool Rename(const QString& oldName, const QString& newName);
    // The folder's listing with a reference for the caller; null on failure. From inside: the
    // session changes into the folder to list it (and back), so that a folder the server
    // cannot change into fails (CFtpPersistentSession::ListingFolderRefused).
    CSortedFileList* ListFolder(const QString& folder, const CHostTypeTable& hostTypes,
                                bool fromInside = false);
    // What a remote link leads to, as the server decides: a folder when it changes into the
    // link's path, a file when it refuses to; unset when neither was learnt (the listing failed
    // otherwise: a stop, a lost connection). The one rule for links wherever they are met.
    std::optional<bool> LinkLeadsToFolder(const QString& path, const CHostTypeTable& hostTypes);
    // Whether a walk takes the link for a folder: when it leads to one, and when that was not
    // learnt (the folder's listing then reports what failed).
    bool LinkTakenForFolder(const QString& path, const CHostTypeTable& hostTypes)
    {
        return LinkLeadsToFolder(path, hostTypes).value_or(true);
    }
    // Copies a local file to the remote name (upload) or the remote file to the local path. An
    // upload sends only a regular file, reached by the rule for what is sent (LocalSendSource),
    // without waiting; what is not sent, LocalFailure() says why. A
    // download is given the local name only when it arrived whole, by the rule for names written
    // for the user (platform::SaveFile); a local name that could not take it is left as it was,
    // and LocalFailure() says why.
    bool CopyFile(const QString& localPath, const QString& remoteName, bool upload);
    // What went wrong with the local file of the last CopyFile, a line for the log naming the
    // file and the cause once; empty when nothing did (or the server's side failed).
    const QString& LocalFailure() const { return m_localFailure; }
    // Gives the remote file a modification time (milliseconds since 1970, UTC), as the server
    // allows it: MFMT, else MDTM with a time, else SITE UTIME. False when none took it.
    bool SetRemoteTime(const QString& remoteName, int64_t msecs);

private:
    bool Run(int32_t type, const QString& text, const QString& text2 = QString());

    QString m_localFailure;
};

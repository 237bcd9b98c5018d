#pragma once
// The INI files the private-profile calls and the settings store work on: parsed documents cached
// by path, device, inode, size and modification time, and the writes of the calling thread's open
// IniBatch. Private to the platform layer.
//
// Reads share one cached document until the file changes on disk. A file found missing is
// remembered as missing until its folder changes (a file made, renamed or removed there, or the
// folder itself made or replaced), so that reading a settings file nobody has written costs no
// open and no look at the file itself. A write outside a batch loads
// the current document, changes a copy and writes it at once; writes are serialised, so two threads
// writing keys of one file both land. Inside a batch the thread changes its own copy, which its
// reads see, and keeps the changes; when the outermost batch ends or is flushed they are made again
// to the file as it is then and the file is written once.
//
// Other programs write the same files: each write holds the file's IniFileLock from the moment it
// reads the file until its new text has been renamed over it, so no program's change is lost.

#include "platform/IniFile.h"

#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

class IniCache
{
public:
    static IniCache& instance();

    // The document of the file (empty when the file is missing or unreadable).
    std::shared_ptr<const IniFile> document(const QString& path);
    // Applies the change and writes the file when the change modified it. Returns 0 or errno.
    // Inside a batch the change is kept and run again later: it must own what it captures.
    int modify(const QString& path, const std::function<void(IniFile&)>& change);

    void markSecret(const QString& path);

    void beginBatch();
    void endBatch();
    int flushBatch();
    // The same for one file of the batch only.
    int flushBatchFile(const QString& path);
    void discardBatchFile(const QString& path);

    // 0 when the names and value can be written as one INI line, else EINVAL: no line breaks
    // anywhere, no ']' in a section name, no '=' in a key, no key beginning with ';' or '['.
    static int checkLine(const QString& section, const QString& key, const QString& value);
    // True for a carriage return, line feed or NUL anywhere in the text.
    static bool hasLineBreak(const QString& text);

private:
    struct Entry
    {
        std::shared_ptr<const IniFile> document;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        quint64 lastUse = 0;
    };

    // A folder as it is at one moment: all zero when it is missing.
    struct FolderStamp
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        bool operator==(const FolderStamp&) const = default;
    };
    // A missing file's document, and its folder as it was when the file was found missing.
    struct Absence
    {
        std::shared_ptr<const IniFile> document;
        FolderStamp folder;
    };

    static QString normalise(const QString& path);
    // The folder of a file (a normalised path) as it is now: false when that cannot be told; else
    // `stamp` says whether it is there and, when it is, which folder and how it last changed.
    static bool stampFolder(const QString& file, FolderStamp& stamp);
    std::shared_ptr<const IniFile> cachedDocument(const QString& key);
    // The document of a file remembered as missing while its folder is as it was; else null.
    std::shared_ptr<const IniFile> rememberedAbsence(const QString& key);
    // The document of a file that stat found missing (errno ENOENT): remembered with its
    // folder when it is missing still and the folder has not changed a moment ago.
    std::shared_ptr<const IniFile> missingDocument(const QString& key);
    int write(const QString& key, IniFile& document);
    // Makes the change to the file as it is on disk, under the file's lock, and writes it when
    // the change modified it. The caller holds m_writeMutex.
    int apply(const QString& key, const std::function<void(IniFile&)>& change);
    // Writes the changes a batch holds for the file, once. The caller holds no lock.
    int writePending(const QString& key, const std::shared_ptr<IniFile>& view,
                     const std::vector<std::function<void(IniFile&)>>& changes);

    std::mutex m_mutex;          // guards m_entries, m_absent, m_useCounter and m_secret
    std::mutex m_writeMutex;     // one read-change-write at a time in this program
    std::map<QString, Entry> m_entries;
    std::map<QString, Absence> m_absent;
    quint64 m_useCounter = 0;
    QSet<QString> m_secret;
};

} // namespace platform

#include "platform/IniCache.h"

#include "platform/HexText.h"
#include "platform/IniFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/stat.h>

namespace platform {

namespace {

// The writes of this thread's open batches, by normalised path: the changes in order, to be made
// to the file as it is when the batch is written (so what others wrote meanwhile stays), and the
// document with the changes made, for this thread's reads.
struct PendingFile
{
    std::shared_ptr<IniFile> view;
    std::vector<std::function<void(IniFile&)>> changes;
};

struct ThreadBatch
{
    int depth = 0;
    std::map<QString, PendingFile> pending;
};

thread_local ThreadBatch t_batch;

// Profiles, key maps and schemes in use at once stay well below this.
constexpr std::size_t kMaxCachedFiles = 64;

// A folder whose time stamp is this recent may change again within the file system's time stamp
// step without the stamp moving: a file found missing in it is not remembered as missing yet.
constexpr qint64 kSettledFolderNs = 1000000000;

bool statFile(const QString& path, struct stat* info)
{
    // A NUL would end the name early: the file of that shorter name is not this one.
    if (path.contains(QChar(0)))
        return false;
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

qint64 nanoseconds(const struct timespec& time)
{
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

qint64 mtimeNs(const struct stat& info)
{
    return nanoseconds(info.st_mtim);
}

// The folder's change time: set by the system whenever a name in it is made, renamed or removed,
// and never set back by hand as a modification time can be.
qint64 ctimeNs(const struct stat& info)
{
    return nanoseconds(info.st_ctim);
}

qint64 wallClockNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}


// A load failure other than a missing file means the file is there but unreadable: writing it
// would throw its content away.
bool blocksWriting(const IniFile& document)
{
    return document.errorCode() != 0 && document.errorCode() != ENOENT;
}

int digitValue(QChar c, int base)
{
    const int d = hexDigitValue(c.unicode());
    return d < base ? d : -1;
}

// The number at the start of the text as the Windows profile reader takes it: blanks, a sign,
// decimal digits or "0x" and hexadecimal digits; the value wraps at 32 bits.
std::optional<int> leadingNumber(const QString& text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i + 2 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')
        && digitValue(s[i + 2], 16) >= 0) {
        base = 16;
        i += 2;
    }
    std::uint32_t value = 0;
    const qsizetype first = i;
    for (int d; i < s.size() && (d = digitValue(s[i], base)) >= 0; ++i)
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    if (i == first)
        return std::nullopt;
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

} // namespace

IniCache& IniCache::instance()
{
    static IniCache cache;
    return cache;
}

QString IniCache::normalise(const QString& path)
{
    if (path.contains(QChar(0)))
        return path; // names no file; loading and writing it fail with EINVAL
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool IniCache::stampFolder(const QString& file, FolderStamp& stamp)
{
    const qsizetype slash = file.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : file.left(slash);
    stamp = FolderStamp();
    struct stat info;
    if (statFile(folder, &info)) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.mtimeNs = mtimeNs(info);
        stamp.ctimeNs = ctimeNs(info);
        return true;
    }
    return errno == ENOENT || errno == ENOTDIR;
}

std::shared_ptr<const IniFile> IniCache::rememberedAbsence(const QString& key)
{
    Absence absence;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_absent.find(key);
        if (found == m_absent.end())
            return nullptr;
        absence = found->second;
    }
    FolderStamp folder;
    if (stampFolder(key, folder) && folder == absence.folder)
        return absence.document;
    std::lock_guard lock(m_mutex);
    m_absent.erase(key);
    return nullptr;
}

std::shared_ptr<const IniFile> IniCache::missingDocument(const QString& key)
{
    // The folder is looked at before the file is looked at again: a file made after this look
    // changes the folder's time stamp after it, and one made before is found.
    FolderStamp folder;
    const bool folderKnown = !key.contains(QChar(0)) && stampFolder(key, folder);
    auto missing = std::make_shared<IniFile>();
    missing->load(key);
    // No name at all in the folder: a link whose target is missing may find it elsewhere later.
    struct stat entry;
    const bool stillMissing = missing->errorCode() == ENOENT && folderKnown
                              && ::lstat(QFile::encodeName(key).constData(), &entry) != 0
                              && errno == ENOENT;
    const bool settled = !folder.exists
                         || wallClockNs() - std::max(folder.mtimeNs, folder.ctimeNs)
                                >= kSettledFolderNs;
    std::lock_guard lock(m_mutex);
    m_entries.erase(key);
    if (folderKnown && stillMissing && settled) {
        if (m_absent.size() >= kMaxCachedFiles)
            m_absent.clear();
        m_absent[key] = Absence{missing, folder};
    }
    return missing;
}

std::shared_ptr<const IniFile> IniCache::cachedDocument(const QString& key)
{
    if (auto absent = rememberedAbsence(key))
        return absent;
    struct stat before;
    if (!statFile(key, &before)) {
        if (errno == ENOENT)
            return missingDocument(key);
        auto missing = std::make_shared<IniFile>();
        missing->load(key);
        std::lock_guard lock(m_mutex);
        m_entries.erase(key);
        return missing;
    }
    {
        std::lock_guard lock(m_mutex);
        auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            Entry& entry = found->second;
            if (entry.device == before.st_dev && entry.inode == before.st_ino
                && entry.size == before.st_size && entry.mtimeNs == mtimeNs(before)) {
                entry.lastUse = ++m_useCounter;
                return entry.document;
            }
            m_entries.erase(found);
        }
    }
    auto document = std::make_shared<IniFile>();
    if (!document->load(key))
        return document;
    // A file that changed while it was read is used once but not kept.
    struct stat after;
    if (!statFile(key, &after) || after.st_dev != before.st_dev || after.st_ino != before.st_ino
        || after.st_size != before.st_size || mtimeNs(after) != mtimeNs(before))
        return document;
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= kMaxCachedFiles) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        m_entries.erase(oldest);
    }
    Entry& entry = m_entries[key];
    entry.document = document;
    entry.device = before.st_dev;
    entry.inode = before.st_ino;
    entry.size = before.st_size;
    entry.mtimeNs = mtimeNs(before);
    entry.lastUse = ++m_useCounter;
    return document;
}

std::shared_ptr<const IniFile> IniCache::document(const QString& path)
{
    const QString key = normalise(path);
    if (t_batch.depth > 0) {
        auto pending = t_batch.pending.find(key);
        if (pending != t_batch.pending.end())
            return pending->second.view;
    }
    return cachedDocument(key);
}

int IniCache::write(const QString& key, IniFile& document)
{
    {
        std::lock_guard lock(m_mutex);
        document.setSecret(m_secret.contains(key));
    }
    const bool saved = document.save(key);
    {
        std::lock_guard lock(m_mutex);
        m_entries.erase(key);
        m_absent.erase(key);
    }
    return saved ? 0 : document.errorCode();
}

int IniCache::apply(const QString& key, const std::function<void(IniFile&)>& change)
{
    // Under the lock the file is read as it is now, whatever the cache holds: another program may
    // have replaced it a moment ago. Without the lock a change that changes nothing still
    // succeeds; any other fails with the lock's error, as its write would.
    IniFileLock lock(key);
    std::shared_ptr<const IniFile> base;
    if (lock.error() == 0) {
        auto current = std::make_shared<IniFile>();
        current->load(key);
        base = current;
    } else {
        base = cachedDocument(key);
    }
    if (blocksWriting(*base))
        return base->errorCode();
    IniFile copy(*base);
    change(copy);
    if (!copy.isModified())
        return 0;
    if (lock.error() != 0)
        return lock.error();
    return write(key, copy);
}

int IniCache::modify(const QString& path, const std::function<void(IniFile&)>& change)
{
    const QString key = normalise(path);
    if (t_batch.depth > 0) {
        PendingFile& pending = t_batch.pending[key];
        if (!pending.view) {
            const auto base = cachedDocument(key);
            if (blocksWriting(*base)) {
                const int error = base->errorCode();
                t_batch.pending.erase(key);
                return error;
            }
            pending.view = std::make_shared<IniFile>(*base);
        }
        change(*pending.view);
        pending.changes.push_back(change);
        return 0;
    }
    std::lock_guard writeLock(m_writeMutex);
    return apply(key, change);
}

void IniCache::markSecret(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_secret.insert(normalise(path));
}

void IniCache::beginBatch()
{
    ++t_batch.depth;
}

void IniCache::endBatch()
{
    if (t_batch.depth == 0 || --t_batch.depth > 0)
        return;
    const int error = flushBatch();
    if (error != 0)
        qWarning("settings batch: a file could not be written: %s", strerror(error));
}

int IniCache::writePending(const QString& key, const std::shared_ptr<IniFile>& view,
                           const std::vector<std::function<void(IniFile&)>>& changes)
{
    if (!view->isModified())
        return 0;
    std::lock_guard writeLock(m_writeMutex);
    return apply(key, [&changes](IniFile& document) {
        for (const auto& change : changes)
            change(document);
    });
}

int IniCache::flushBatch()
{
    std::map<QString, PendingFile> pending = std::move(t_batch.pending);
    t_batch.pending.clear();
    int firstError = 0;
    for (auto& [key, file] : pending) {
        const int error = writePending(key, file.view, file.changes);
        if (error != 0 && firstError == 0)
            firstError = error;
    }
    return firstError;
}

int IniCache::flushBatchFile(const QString& path)
{
    const auto found = t_batch.pending.find(normalise(path));
    if (found == t_batch.pending.end())
        return 0;
    const QString key = found->first;
    const PendingFile file = std::move(found->second);
    t_batch.pending.erase(found);
    return writePending(key, file.view, file.changes);
}

void IniCache::discardBatchFile(const QString& path)
{
    t_batch.pending.erase(normalise(path));
}

bool IniCache::hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

int IniCache::checkLine(const QString& section, const QString& key, const QString& value)
{
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return EINVAL;
    if (section.contains(u']'))
        return EINVAL;
    const QString trimmedKey = key.trimmed();
    if (key.contains(u'=') || trimmedKey.startsWith(u';') || trimmedKey.startsWith(u'['))
        return EINVAL;
    return 0;
}

QString iniReadString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    const auto document = IniCache::instance().document(path);
    const std::optional<QString> value = document->value(section, key);
    return value ? *value : defaultValue;
}

int iniReadInt(const QString& path, const QString& section, const QString& key, int defaultValue)
{
    const auto document = IniCache::instance().document(path);
    const std::optional<QString> value = document->value(section, key);
    if (!value)
        return defaultValue;
    return leadingNumber(*value).value_or(defaultValue);
}

int iniWriteString(const QString& path, const QString& section, const QString& key,
                   const QString& value)
{
    IniCache& cache = IniCache::instance();
    if (key.isNull())
        return cache.modify(path, [=](IniFile& file) { file.removeSection(section); });
    if (value.isNull())
        return cache.modify(path, [=](IniFile& file) { file.removeKey(section, key); });
    if (const int error = IniCache::checkLine(section, key, value))
        return error;
    return cache.modify(path, [=](IniFile& file) { file.setValue(section, key, value); });
}

int iniWriteSection(const QString& path, const QString& section, const QStringList& lines)
{
    if (const int error = IniCache::checkLine(section, QString(), QString()))
        return error;
    for (const QString& line : lines) {
        if (IniCache::hasLineBreak(line) || line.trimmed().startsWith(u'['))
            return EINVAL;
    }
    return IniCache::instance().modify(
        path, [=](IniFile& file) { file.setSection(section, lines); });
}

QStringList iniSectionNames(const QString& path)
{
    return IniCache::instance().document(path)->sectionNames();
}

QStringList iniSectionLines(const QString& path, const QString& section)
{
    return IniCache::instance().document(path)->sectionLines(section);
}

void iniMarkSecret(const QString& path)
{
    IniCache::instance().markSecret(path);
}

} // namespace platform

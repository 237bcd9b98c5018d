#include "platform/ProfileStore.h"

#include "platform/IniCache.h"
#include "platform/KeptFile.h"
#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include <sys/stat.h>

namespace platform {

namespace {

const QString kStoreFile = QStringLiteral("Orvane/Termora.ini");

std::mutex g_instanceMutex;
bool g_instanceValid = false;

// The first folder of $XDG_CONFIG_DIRS (default /etc/xdg) that holds the file; the first folder
// when none does.
QString machineFilePath()
{
    const QStringList folders = XdgFolders::configDirs();
    for (const QString& folder : folders) {
        const QString path = folder + u'/' + kStoreFile;
        if (QFileInfo::exists(path))
            return path;
    }
    return folders.front() + u'/' + kStoreFile;
}

QString hexList(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += u',';
        text += QString::number(static_cast<unsigned char>(bytes[i]), 16).rightJustified(2, u'0');
    }
    return text;
}

// "0a,1b,ff": one or two hexadecimal digits per byte; blanks around the commas are allowed.
std::optional<QByteArray> parseHexList(const QString& text)
{
    QByteArray bytes;
    if (text.trimmed().isEmpty())
        return bytes;
    for (const QString& part : text.split(u',')) {
        const QString digits = part.trimmed();
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 2 || digits.startsWith(u'+'))
            return std::nullopt;
        bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

// The whole text as a 32-bit number: decimal with an optional sign, or 0x and hexadecimal digits.
std::optional<std::uint32_t> textAsNumber(const QString& text)
{
    const QString s = text.trimmed();
    bool ok = false;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = s.mid(2);
        const qulonglong value = digits.toULongLong(&ok, 16);
        if (ok && !digits.startsWith(u'+') && !digits.startsWith(u'-') && value <= 0xFFFFFFFFull)
            return static_cast<std::uint32_t>(value);
        return std::nullopt;
    }
    const qlonglong value = s.toLongLong(&ok, 10);
    if (!ok || value < -2147483648LL || value > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The store's folder, made or checked as the program's own, is said on the error output when it
// was open to other users and is now closed to them.
void sayClosed(const WritePlace& place)
{
    if (place.Closed())
        std::fprintf(stderr, "%s was open to other users: it is now closed to them\n",
                     place.Path().c_str());
}

QByteArray folderOf(const QString& file)
{
    return QFile::encodeName(QDir::cleanPath(QFileInfo(file).absolutePath()));
}

} // namespace

ProfileStore& ProfileStore::instance()
{
    static ProfileStore store{QString(), QString()};
    std::lock_guard lock(g_instanceMutex);
    if (!g_instanceValid) {
        store = ProfileStore(XdgFolders::configHome() + u'/' + kStoreFile, machineFilePath());
        g_instanceValid = true;
    }
    return store;
}

void ProfileStore::reset()
{
    std::lock_guard lock(g_instanceMutex);
    g_instanceValid = false;
    KeptFile::Forget();
}

struct ProfileStore::Check
{
    // The user store's folder.
    QByteArray folder;
    std::mutex lock;
    bool checked = false;
    // The folder was not there at the last look.
    bool missing = false;
    Refusal refusal;
    bool writeFailureSaid = false;
};

ProfileStore::ProfileStore(const QString& userFile, const QString& machineFile)
    : m_userFile(userFile), m_machineFile(machineFile), m_check(std::make_shared<Check>())
{
    if (!m_userFile.isEmpty())
        m_check->folder = folderOf(m_userFile);
    // The user's store is private to the user, like the registry's per-user hive.
    if (!m_userFile.isEmpty())
        IniCache::instance().markSecret(m_userFile);
}

QString ProfileStore::fileOf(Hive hive) const
{
    if (hive == Hive::User)
        return userRefused() ? QString() : m_userFile;
    return m_machineFile;
}

bool ProfileStore::userRefused() const
{
    Check& check = *m_check;
    std::lock_guard lock(check.lock);
    if (m_userFile.isEmpty())
        return false;
    const QByteArray& path = check.folder;
    struct stat status{};
    if (check.checked || (check.missing && ::stat(path.constData(), &status) != 0 && errno == ENOENT))
        return !check.refusal.path.empty();
    // The folder first, as a folder the program keeps; nothing there yet is no refusal (the first
    // write makes it), and it is looked for again at the next read.
    WritePlace folder;
    int failed = folder.CheckOwnFolder(path.constData(), WritePlace::OpenFolder::Close);
    check.missing = failed == ENOENT;
    if (check.missing)
        return false;
    check.checked = true;
    // A folder the rule refuses is no store of the user's; one that cannot be reached (a file on
    // its way, a folder the user may not search) holds none to read, and a write fails by itself.
    if (failed != 0 && folder.Refused() == WritePlace::Refusal::None)
        return false;
    if (failed != 0) {
        check.refusal = {folder.RefusedName(), folder.Refused(), failed};
        return true;
    }
    sayClosed(folder);
    KeptFile::Keep(folder);
    // Then the store in it, looked at without following a link or opening anything.
    WritePlace store;
    failed = store.ReachIn(folder, QFile::encodeName(QFileInfo(m_userFile).fileName()).constData(), false);
    if (failed == 0)
        failed = store.Look(status);
    if (failed != 0 || KeptFile::Allows(status, store.Folder(), store.Name().c_str()))
        return false;
    check.refusal = {store.Path(), WritePlace::Refusal::Kept, EACCES};
    return true;
}

ProfileStore::Refusal ProfileStore::refusal() const
{
    if (!userRefused())
        return Refusal();
    std::lock_guard lock(m_check->lock);
    return m_check->refusal;
}

bool ProfileStore::firstWriteFailure()
{
    if (userRefused())
        return false;
    std::lock_guard lock(m_check->lock);
    return !std::exchange(m_check->writeFailureSaid, true);
}

int ProfileStore::makeUserFolder()
{
    WritePlace place;
    const int failed = place.MakeOwnFolder(m_check->folder.constData(), 0700,
                                           WritePlace::OpenFolder::Close);
    if (failed != 0)
        return failed;
    sayClosed(place);
    KeptFile::Keep(place);
    return 0;
}

ProfileStore::Value ProfileStore::read(Hive hive, const QString& section, const QString& name) const
{
    const QString file = fileOf(hive);
    if (file.isEmpty())
        return Value();
    const auto document = IniCache::instance().document(file);
    for (const auto& [key, stored] : document->entries(section)) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return decode(stored);
    }
    return Value();
}

std::optional<QString> ProfileStore::readString(Hive hive, const QString& section,
                                                const QString& name) const
{
    const Value value = read(hive, section, name);
    if (value.type != Type::Text)
        return std::nullopt;
    return value.text;
}

std::optional<std::uint32_t> ProfileStore::readNumber(Hive hive, const QString& section,
                                                      const QString& name) const
{
    return asNumber(read(hive, section, name));
}

std::optional<std::uint32_t> ProfileStore::asNumber(const Value& value)
{
    if (value.type == Type::Number)
        return value.number;
    if (value.type == Type::Text)
        return textAsNumber(value.text);
    return std::nullopt;
}

std::optional<QByteArray> ProfileStore::readBinary(Hive hive, const QString& section,
                                                   const QString& name) const
{
    const Value value = read(hive, section, name);
    if (value.type != Type::Binary)
        return std::nullopt;
    return value.bytes;
}

std::vector<std::pair<QString, ProfileStore::Value>> ProfileStore::values(
    Hive hive, const QString& section) const
{
    std::vector<std::pair<QString, Value>> result;
    const QString file = fileOf(hive);
    if (file.isEmpty())
        return result;
    const auto document = IniCache::instance().document(file);
    QStringList seen;
    for (const auto& [key, stored] : document->entries(section)) {
        // A name written twice by hand: the first one counts, as for a single read.
        if (seen.contains(key, Qt::CaseInsensitive))
            continue;
        seen.append(key);
        result.emplace_back(key, decode(stored));
    }
    return result;
}

bool ProfileStore::hasSection(Hive hive, const QString& section) const
{
    const QString file = fileOf(hive);
    return !file.isEmpty() && IniCache::instance().document(file)->hasSection(section);
}

int ProfileStore::writeValue(const QString& section, const QString& name, const Value& value)
{
    const QString stored = encode(value);
    if (section.isEmpty())
        return EINVAL;
    if (const int error = IniCache::checkLine(section, name, stored))
        return error;
    if (userRefused())
        return refusal().error;
    if (const int error = makeUserFolder())
        return error;
    return IniCache::instance().modify(
        m_userFile, [=](IniFile& file) { file.setValue(section, name, stored); });
}

int ProfileStore::writeString(const QString& section, const QString& name, const QString& value)
{
    Value stored;
    stored.type = Type::Text;
    stored.text = value;
    return writeValue(section, name, stored);
}

int ProfileStore::writeNumber(const QString& section, const QString& name, std::uint32_t value)
{
    Value stored;
    stored.type = Type::Number;
    stored.number = value;
    return writeValue(section, name, stored);
}

int ProfileStore::writeBinary(const QString& section, const QString& name, const QByteArray& value)
{
    Value stored;
    stored.type = Type::Binary;
    stored.bytes = value;
    return writeValue(section, name, stored);
}

int ProfileStore::deleteValue(const QString& section, const QString& name)
{
    if (userRefused())
        return refusal().error;
    return IniCache::instance().modify(
        m_userFile, [=](IniFile& file) { file.removeKey(section, name); });
}

int ProfileStore::deleteSection(const QString& section)
{
    // An empty name would be the program's whole key.
    if (section.isEmpty())
        return EINVAL;
    if (userRefused())
        return refusal().error;
    const QString below = section + u'\\';
    return IniCache::instance().modify(m_userFile, [=](IniFile& file) {
        for (const QString& name : file.sectionNames()) {
            if (name.compare(section, Qt::CaseInsensitive) == 0
                || name.startsWith(below, Qt::CaseInsensitive))
                file.removeSection(name);
        }
    });
}

ProfileStore::Value ProfileStore::decode(const QString& stored)
{
    Value value;
    const QString s = stored.trimmed();
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front()) {
        value.type = Type::Text;
        value.text = s.mid(1, s.size() - 2);
        return value;
    }
    if (s.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = s.mid(6);
        bool ok = false;
        const uint number = digits.toUInt(&ok, 16);
        if (ok && !digits.isEmpty() && digits.size() <= 8 && !digits.startsWith(u'+')) {
            value.type = Type::Number;
            value.number = number;
            return value;
        }
    } else if (s.startsWith(QLatin1String("hex(1):"), Qt::CaseInsensitive)) {
        if (const auto bytes = parseHexList(s.mid(7)); bytes && bytes->size() % 2 == 0) {
            QString text;
            for (qsizetype i = 0; i + 1 < bytes->size(); i += 2)
                text += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes->at(i))
                                                    | static_cast<unsigned char>(bytes->at(i + 1))
                                                          << 8));
            while (text.endsWith(QChar(0)))
                text.chop(1);
            value.type = Type::Text;
            value.text = text;
            return value;
        }
    } else if (s.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        if (const auto bytes = parseHexList(s.mid(4))) {
            value.type = Type::Binary;
            value.bytes = *bytes;
            return value;
        }
    }
    // Written by hand: a text, which reads as a number when it is one.
    value.type = Type::Text;
    value.text = s;
    return value;
}

QString ProfileStore::encode(const Value& value)
{
    switch (value.type) {
    case Type::None:
        return QString();
    case Type::Text:
        if (IniCache::hasLineBreak(value.text)) {
            // A text with line breaks cannot stand on one line: it goes as its UTF-16LE bytes,
            // the way registry exports write such strings.
            QByteArray bytes;
            for (const QChar c : value.text) {
                bytes.append(static_cast<char>(c.unicode() & 0xFF));
                bytes.append(static_cast<char>(c.unicode() >> 8));
            }
            return QStringLiteral("hex(1):") + hexList(bytes);
        }
        return u'"' + value.text + u'"';
    case Type::Number:
        return QStringLiteral("dword:")
               + QString::number(value.number, 16).rightJustified(8, u'0');
    case Type::Binary:
        return QStringLiteral("hex:") + hexList(value.bytes);
    }
    return QString();
}

} // namespace platform

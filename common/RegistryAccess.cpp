/*
 * Maps registry-style key paths to sections of the profile store, or to the user environment file
 * for the current user's Environment key. Reads and writes test for that key first, then turn the
 * path into a section and fail if there is none. SetUserEnvironmentVariable stores through
 * RegWriteOrDeleteValue and then changes the environment of the running process.
 */
#include "common/RegistryAccess.h"

#include "common/UserEnvironmentFile.h"
#include "platform/ProfileStore.h"

#include <QByteArray>
#include <optional>

namespace {

using platform::ProfileStore;

const QString kProgramKey = QStringLiteral("Software\\Orvane\\Termora");
const QString kEnvironmentKey = QStringLiteral("Environment");

// The store section of a key path, or none for the program key itself (and an empty path).
std::optional<QString> sectionOf(const QString& subkey)
{
    QString section = subkey;
    if (subkey.startsWith(kProgramKey, Qt::CaseInsensitive)) {
        if (subkey.size() == kProgramKey.size())
            return std::nullopt;
        // Without a backslash at this place the key merely begins with the same letters as the
        // program key, and it stays a section of its full path.
        if (subkey.at(kProgramKey.size()) == u'\\')
            section = subkey.mid(kProgramKey.size() + 1);
    }
    // Also catches the program key followed by a lone backslash, which leaves nothing after it.
    if (section.isEmpty())
        return std::nullopt;
    return section;
}

ProfileStore::Hive hiveOf(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? ProfileStore::Hive::User
                                             : ProfileStore::Hive::Machine;
}

// Matches the key itself only; a path below it is treated as an ordinary store section.
bool isUserEnvironment(RegistryRoot root, const QString& subkey)
{
    return root == RegistryRoot::CurrentUser
        && subkey.compare(kEnvironmentKey, Qt::CaseInsensitive) == 0;
}

// Gives callers the text as a NUL-terminated string would hold it: "ab", NUL, "cd" becomes "ab".
QString cutAtNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

bool RegReadDword(RegistryRoot root, const QString& subkey, const QString& name,
                  std::uint32_t& value)
{
    if (isUserEnvironment(root, subkey))
        return false;    // the environment holds text only
    const std::optional<QString> section = sectionOf(subkey);
    if (!section)
        return false;
    // Only a value stored as a number: a text, even one of digits, is no REG_DWORD.
    const ProfileStore::Value stored = ProfileStore::instance().read(hiveOf(root), *section, name);
    if (stored.type != ProfileStore::Type::Number)
        return false;
    value = stored.number;
    return true;
}

bool RegReadString(RegistryRoot root, const QString& subkey, const QString& name, QString& text)
{
    if (isUserEnvironment(root, subkey)) {
        const std::optional<QString> value = UserEnvironmentFile::read(name);
        if (!value)
            return false;
        text = cutAtNul(*value);
        return true;
    }
    const std::optional<QString> section = sectionOf(subkey);
    if (!section)
        return false;
    const ProfileStore::Value value = ProfileStore::instance().read(hiveOf(root), *section, name);
    if (value.type != ProfileStore::Type::Text)
        return false;
    text = cutAtNul(value.text);
    return true;
}

bool RegWriteOrDeleteValue(RegistryRoot root, const QString& subkey, const QString& name,
                           const QString& text, bool /*flush: the store writes at once*/)
{
    if (root != RegistryRoot::CurrentUser)
        return false;    // the machine hive is read only
    // Returns in either case, so a call with neither name nor text fails here and never reaches
    // the deletion of a whole key below.
    if (isUserEnvironment(root, subkey))
        return !name.isEmpty() && UserEnvironmentFile::write(name, text);

    const std::optional<QString> section = sectionOf(subkey);
    if (!section)
        return false;
    // From here null and empty differ: an empty text that is not null is written as a value, while
    // a null one deletes. Callers must therefore pass QString() only when they mean deletion.
    ProfileStore& store = ProfileStore::instance();
    // A text without a name is the key's default value, stored under the empty name.
    if (name.isEmpty() && text.isNull())
        return store.deleteSection(*section) == 0;
    if (text.isNull())
        return store.deleteValue(*section, name) == 0;
    return store.writeString(*section, name, text) == 0;
}

bool SetUserEnvironmentVariable(const QString& name, const QString& value)
{
    // Checked before anything is changed, so a refused name or value leaves both the stored and
    // the process environment as they were.
    if (!UserEnvironmentFile::isValidName(name) || !UserEnvironmentFile::isValidValue(value))
        return false;
    // An empty value is turned into a null text, because that is what asks RegWriteOrDeleteValue
    // to delete.
    const bool stored =
        RegWriteOrDeleteValue(RegistryRoot::CurrentUser, kEnvironmentKey, name,
                              value.isEmpty() ? QString() : value, true);
    const QByteArray variable = name.toUtf8();
    // Runs even when storing failed, so a false result can still leave the variable changed in
    // this process.
    const bool set = value.isEmpty() ? qunsetenv(variable.constData())
                                     : qputenv(variable.constData(), value.toUtf8());
    return stored && set;
}

/*
 * Reads and writes settings by section and entry, choosing the place per call: a non-empty INI
 * path goes to the ini functions, an empty one to the ProfileStore singleton. The write methods
 * all end in the virtual ReportSettingsWriteError, so a derived class can act on failures in one
 * spot. Text reads can fall back from the user hive to the machine hive, and policy reads try both
 * in that order. The object holds no settings itself; its constructor publishes it through a
 * global pointer and its destructor withdraws it.
 */
#include "platform/AppBase.h"

#include "platform/HexText.h"
#include "platform/IniFile.h"
#include "platform/MessagePump.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Not owning; atomic, so that another thread can load it while an object is constructed or
// destroyed.
std::atomic<AppBase*> g_instance{nullptr};

// The reader of a whole INI section works in a buffer of 32767 characters: each line and its
// terminating zero, and a final zero after the last line.
constexpr qsizetype kSectionBufferChars = 0x7FFF;

const QString kPolicySection = QStringLiteral("Configuration");

} // namespace

AppBase::AppBase()
{
    g_instance.store(this);
}

AppBase::~AppBase()
{
    AppBase* self = this;
    // Clears the pointer only if it still names this object: with A built, then B, destroying A
    // leaves B published. A mismatch overwrites the first argument, hence the copy of this.
    g_instance.compare_exchange_strong(self, nullptr);
}

AppBase* AppBase::instance()
{
    return g_instance.load();
}

QString AppBase::GetProfileStringEx(const QString& section, const QString& entry,
                                    const QString& defaultText, const QString& iniFile,
                                    int fallBack)
{
    if (!iniFile.isEmpty())
        return iniReadString(iniFile, section, entry, defaultText);
    const ProfileStore& store = ProfileStore::instance();
    // The default goes in before the test for empty text, so a non-empty default keeps the machine
    // hive from being asked: with fallBack 1 and no user value, default "x" gives "x", while an
    // empty default lets the machine's text through.
    QString text = store.readString(ProfileStore::Hive::User, section, entry).value_or(defaultText);
    if (text.isEmpty() && fallBack == 1) {
        if (auto machine = store.readString(ProfileStore::Hive::Machine, section, entry))
            text = *machine;
    }
    return text;
}

int AppBase::GetProfileIntEx(const QString& section, const QString& entry, int defaultValue,
                             const QString& iniFile)
{
    if (!iniFile.isEmpty())
        return iniReadInt(iniFile, section, entry, defaultValue);
    const auto number = ProfileStore::instance().readNumber(ProfileStore::Hive::User, section, entry);
    // The store's number is unsigned; the cast brings negatives back (0xFFFFFFFF as -1), matching
    // the cast in WriteProfileIntEx.
    return number ? static_cast<int>(*number) : defaultValue;
}

int AppBase::WriteProfileStringEx(const QString& section, const QString& entry,
                                  const QString& text, const QString& iniFile)
{
    int code = 0;
    if (!iniFile.isEmpty()) {
        code = iniWriteString(iniFile, section, entry, text);
    } else {
        ProfileStore& store = ProfileStore::instance();
        // The tests are for null, not empty: an empty but non-null text is written as a value. A
        // null entry removes the section whatever the text is.
        if (entry.isNull())
            code = store.deleteSection(section);
        else if (text.isNull())
            code = store.deleteValue(section, entry);
        else
            code = store.writeString(section, entry, text);
    }
    return ReportSettingsWriteError(code, iniFile);
}

int AppBase::WriteProfileIntEx(const QString& section, const QString& entry, int value,
                               const QString& iniFile)
{
    const int code = iniFile.isEmpty()
                         ? ProfileStore::instance().writeNumber(section, entry,
                                                                static_cast<std::uint32_t>(value))
                         : iniWriteString(iniFile, section, entry, QString::number(value));
    return ReportSettingsWriteError(code, iniFile);
}

int AppBase::WriteProfileBinaryEx(const QString& section, const QString& entry,
                                  const QByteArray& bytes, const QString& iniFile)
{
    const int code =
        iniFile.isEmpty()
            ? ProfileStore::instance().writeBinary(section, entry, bytes)
            : iniWriteString(iniFile, section, entry, bytesToHex(bytes));
    return ReportSettingsWriteError(code, iniFile);
}

int AppBase::GetProfileBinaryEx(const QString& section, const QString& entry, QByteArray& bytes,
                                const QString& iniFile)
{
    bytes.clear();
    if (iniFile.isEmpty()) {
        const auto stored =
            ProfileStore::instance().readBinary(ProfileStore::Hive::User, section, entry);
        if (!stored)
            return 0;
        bytes = *stored;
        return 1;
    }
    // Text that is not hexadecimal digits in pairs (either case) is no value, rather than bytes
    // of a guess.
    const auto decoded = hexToBytes(GetProfileStringEx(section, entry, QString(), iniFile, 0));
    if (!decoded)
        return 0;
    bytes = *decoded;
    return 1;
}

int AppBase::GetProfileSection(const QString& section, const QString& iniFile, QStringList& lines)
{
    lines.clear();
    if (!iniFile.isEmpty()) {
        // Whole lines as long as they fit the reader's buffer; comment lines take room too, as
        // the reader returns them, and are dropped afterwards.
        qsizetype used = 1;
        for (const QString& line : iniSectionLines(iniFile, section)) {
            // The count starts at 1 for the final zero. A single line of 32765 characters makes 1
            // + 32765 + 1 = 32767 and fits; one more character does not. The first line that does
            // not fit ends the list, even if shorter ones follow.
            if (used + line.size() + 1 > kSectionBufferChars)
                break;
            used += line.size() + 1;
            if (!line.startsWith(u';'))
                lines.append(line);
        }
        return static_cast<int>(lines.size());
    }
    const auto values = ProfileStore::instance().values(ProfileStore::Hive::User, section);
    for (const auto& [name, value] : values) {
        // Values that are neither text nor number give no line and are not counted.
        if (value.type == ProfileStore::Type::Text)
            lines.append(name + u'=' + value.text);
        else if (value.type == ProfileStore::Type::Number)
            lines.append(name + u'=' + QString::number(static_cast<int>(value.number)));
    }
    return static_cast<int>(lines.size());
}

std::uint32_t AppBase::GetPolicy(const QString& name, std::uint32_t defaultValue)
{
    return ReadPolicy(name).value_or(defaultValue);
}

std::optional<std::uint32_t> AppBase::ReadPolicy(const QString& name)
{
    return ReadPolicies({name}).front();
}

std::vector<std::optional<std::uint32_t>> AppBase::ReadPolicies(const QStringList& names)
{
    std::vector<std::optional<std::uint32_t>> found(std::size_t(names.size()));
    const ProfileStore& store = ProfileStore::instance();
    // A number the user hive holds stands; the machine hive is looked at for the others.
    for (const ProfileStore::Hive hive : {ProfileStore::Hive::User, ProfileStore::Hive::Machine}) {
        // Tests presence, not the number, so a policy set to 0 counts as found. With no names the
        // loop ends before a hive is read.
        if (std::all_of(found.begin(), found.end(), [](const auto& value) { return value; }))
            break;
        const auto values = store.values(hive, kPolicySection);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (found[std::size_t(i)])
                continue;
            for (const auto& [key, value] : values) {
                if (key.compare(names[i], Qt::CaseInsensitive) == 0) {
                    // If asNumber gives nothing, the slot stays open for the machine hive. For
                    // names A and B, with A=1 in the user hive and A=5, B=2 in the machine hive,
                    // the result is 1, 2.
                    found[std::size_t(i)] = ProfileStore::asNumber(value);
                    break;
                }
            }
        }
    }
    return found;
}

void AppBase::PumpMessages()
{
    // Without a Qt application object there are no events to dispatch, so the call does nothing.
    if (QCoreApplication::instance())
        pumpMessages();
}

int AppBase::ReportSettingsWriteError(int code, const QString& iniFile)
{
    Q_UNUSED(iniFile);
    return code == 0 ? 1 : 0;
}

} // namespace platform

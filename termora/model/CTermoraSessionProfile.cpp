/*
 * Reads, writes and initialises a session profile by walking a table, kRows, whose rows tie a key
 * of the profile file to a member. A row is handled by its type, or by functions of its own when
 * the value is a comma-separated list or has an older form to take over. ReadFile goes through the
 * table with a Reader, WriteFile with a Writer that gathers the values for a single commit, and
 * SetDefaults gives a new profile its starting values. Bad numbers and unknown names are replaced
 * and the read goes on, but a missing name, host or terminal type makes ReadFile fail. The methods
 * after the table change the name, terminal type or code pages and keep the members that depend on
 * them in step.
 */
#include "termora/model/CTermoraSessionProfile.h"

#include "termora/model/CTermoraTerminalTypes.h"
#include "termora/model/OneSettingsLine.h"
#include "termora/model/ProfileFileWriter.h"
#include "termora/model/SessionProfileEnvironment.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include "common/FileNames.h"
#include "common/StoredStringScrambler.h"
#include "common/TextSplit.h"
#include "platform/AppBase.h"
#include "platform/DesktopLocale.h"
#include "platform/FileWriting.h"
#include "platform/IniFile.h"

#include <QStringList>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

using Profile = CTermoraSessionProfile;
using Number = std::int64_t;

// The limits are held in 64 bits so that a parsed value can be checked in full before it is
// narrowed into a 16 or 32-bit member.
constexpr Number kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr Number kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr Number kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr Number kUInt32Max = std::numeric_limits<std::uint32_t>::max();

// Ranges of what a profile file may hold; a value outside reads as the default.
constexpr Number kMaxScreenSize = 999;  // rows or columns of a model
// Applied to rows times columns, not to either alone: 128 by 127 (16256) passes, 128 by 128
// (16384) is refused, although each number is well below kMaxScreenSize.
constexpr Number kMax3270Cells = 16383; // 14-bit buffer addresses
constexpr Number kMinAlternateRows = 24;
constexpr Number kMinAlternateColumns = 80;
// Also the line between the two units in readKeepAliveInterval: 999 is still minutes, 1000 is
// already milliseconds.
constexpr Number kMaxKeepAliveMinutes = 999; // smaller values are minutes
constexpr Number kMaxKeepAliveMs = 32767000; // 32767 seconds, the Host page's limit
constexpr Number kMsPerMinute = 60000;
constexpr Number kMaxReconnectDelay = 99;
constexpr Number kMaxFontSize = 999; // points, or device units when negative
constexpr Number kMaxFontWeight = 1000;
constexpr Number kMaxSocketBuffer = 16 * 1024 * 1024;
constexpr Number kMinFileTransferBuffer = 1024;
constexpr Number kMaxFileTransferField = 65535;
constexpr Number kMaxPort = 65535;
constexpr Number kMaxCodePage = 65535;
constexpr Number kMaxByte = 255;

// Defaults.
constexpr std::uint16_t kDefaultRows = 24;
constexpr std::uint16_t kDefaultColumns = 80;
constexpr std::int32_t kDefaultHostPort = 23;
constexpr std::int32_t kDefaultProxyPort = 23;
constexpr std::uint8_t kDefaultFileTransferFlags = ftflag::Ascii | ftflag::Crlf;
constexpr std::int32_t kDefaultFileTransferBuffer = 8192;
constexpr std::int32_t kDefaultRekeyMinutes = 60;
constexpr std::int32_t kDefaultSocketBuffer = 8192;
constexpr std::int32_t kDefaultPageLines = 66;
constexpr std::int32_t kDefaultPageColumns = 80;
constexpr std::int32_t kDefaultTypeAhead = 512;
constexpr std::int32_t kPrinterFontWeight = 400;
// A blank stands for "no short name"; writePanelbridgeId leaves the key out when it finds it.
constexpr char16_t kNoShortName = u' ';

QString section()
{
    return QString::fromLatin1(CTermoraSessionProfile::kSection);
}

// The decimal value at the start of the text as the C library's atol reads it (blanks, sign,
// digits; no digits give 0). A value beyond what any field holds reads as the largest such
// value, which every range check refuses.
Number parseNumber(const QString& text)
{
    // Reading stops quietly at the first character that is not a digit, so "80x" gives 80, and a
    // sign with nothing behind it gives 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    Number value = 0;
    // A digit is added only while the value is below 2^40 (about 1.1e12), so the result stays
    // under about 1.1e13 and cannot overflow 64 bits. Further digits are stepped over without
    // effect. The result is still far above kUInt32Max, the highest upper limit used here, so a
    // range check sees it as too large.
    constexpr Number kLimit = Number(1) << 40;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value < kLimit)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

// A value outside the range is replaced, not clamped: port 70000 with the range 1 to 65535 and the
// default 23 gives 23, not 65535.
Number inRange(Number value, Number low, Number high, Number fallBack)
{
    return value >= low && value <= high ? value : fallBack;
}

// A field of a comma-separated value: empty gives the default, else its number checked against
// the range.
Number fieldNumber(const QString& field, Number low, Number high, Number fallBack)
{
    // Empty and zero are different here. An empty field takes the default at once, while "0" or a
    // text without digits becomes 0 and must pass the range: "abc" gives 0 for a margin, but the
    // default 23 for a port, whose range starts at 1.
    if (field.isEmpty())
        return fallBack;
    return inRange(parseNumber(field), low, high, fallBack);
}

// Decides which pair of keys the header and footer texts are stored under, and whether SetName
// puts a job placeholder into the log file's name.
bool isPrinterFamily(std::uint32_t family)
{
    return family == kFamily3287 || family == kFamily5250Printer;
}

// The profile reader trims the blanks at the ends of a value, then removes one pair of enclosing
// quotes; a value that has such a pair of its own gets one more, and one with blanks at its ends
// (a NUL written as a blank, say) a pair, so that it reads back unchanged.
QString protectQuotes(const QString& text)
{
    // Example: "a" with its quotes becomes ""a"", and the reader's removal of one pair gives "a"
    // with quotes again. A single quote character alone is no pair, hence the size check.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
        text.back() == text.front())
        return text.front() + text + text.front();
    // The emptiness check must come first, since front and back may not be called on an empty
    // string.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        return u'"' + text + u'"';
    return text;
}

// Comma-separated fields.
QString fields(std::initializer_list<QString> values)
{
    return QStringList(values).join(u',');
}

QString num(Number value)
{
    return QString::number(value);
}

QString fontText(const ProfileFont& font)
{
    // The order must match parseFont field by field. The face name goes last because it may hold
    // commas, and the reader takes all that remains as the name.
    return fields({num(font.height), num(font.width), num(font.escapement), num(font.orientation),
                   num(font.weight), num(font.italic), num(font.underline), num(font.strikeOut),
                   num(font.charSet), num(font.outPrecision), num(font.clipPrecision),
                   num(font.quality), num(font.pitchAndFamily), font.faceName});
}

// Reads the fourteen fields from the remaining text (the face name is the rest, commas and all).
// Fields out of range read as 0.
ProfileFont parseFont(QString text)
{
    ProfileFont font;
    // The lambdas hold text by reference and every call takes one field off its front. The
    // assignments below therefore must stay separate statements in the order fontText writes;
    // swapping two of them would swap the values.
    auto next32 = [&text] {
        return static_cast<std::int32_t>(
            fieldNumber(SplitAtChar(text, u','), kInt32Min, kInt32Max, 0));
    };
    auto nextByte = [&text] {
        return static_cast<std::uint8_t>(fieldNumber(SplitAtChar(text, u','), 0, kMaxByte, 0));
    };
    font.height = next32();
    font.width = next32();
    font.escapement = next32();
    font.orientation = next32();
    font.weight =
        static_cast<std::int32_t>(fieldNumber(SplitAtChar(text, u','), 0, kMaxFontWeight, 0));
    font.italic = nextByte();
    font.underline = nextByte();
    font.strikeOut = nextByte();
    font.charSet = nextByte();
    font.outPrecision = nextByte();
    font.clipPrecision = nextByte();
    font.quality = nextByte();
    font.pitchAndFamily = nextByte();
    // What remains after thirteen numbers is the face name, cut to the longest name a ProfileFont
    // may hold.
    font.faceName = text.left(ProfileFont::kMaxFaceLength);
    return font;
}

// The font size fields: points when positive, device units when negative, never 0.
bool validFontSize(Number value)
{
    return value != 0 && value >= -kMaxFontSize && value <= kMaxFontSize;
}

// "a.example:23,[fe80::1]:992" as "a.example,23,[fe80::1],992": in each entry the last ':'
// becomes ','. A ':' inside the brackets of an address without a port stays, so "[fe80::1]" is
// written unchanged. Every entry the reader makes ends in ':' and a port, so what was read
// writes back to the same list.
QString hostListToFile(const QString& hosts)
{
    QStringList entries = hosts.split(u',');
    for (QString& entry : entries) {
        const qsizetype colon = entry.lastIndexOf(u':');
        if (colon < 0)
            continue;
        // Compares positions: in "[fe80::1]" the last ':' is at 6 and the ']' at 8, so the colon
        // belongs to the address. In "[fe80::1]:992" the ']' at 8 comes before the ':' at 9, which
        // is therefore the port's.
        if (entry.startsWith(u'[') && entry.indexOf(u']') > colon)
            continue;
        entry[colon] = u',';
    }
    return entries.join(u',');
}

// The reverse, in pairs; empty when the value is empty or a host has no port after it. A port
// that is not one reads as 23.
QString hostListFromFile(QString value)
{
    // Takes two fields per round. "a,23,b,x" gives "a:23,b:23", because "x" parses to 0 and falls
    // outside 1 to 65535. "a,23,b" gives an empty list: one host without a port drops the hosts
    // read before it as well, and readHost then refuses the profile.
    QStringList entries;
    while (!value.isEmpty()) {
        const QString host = OneSettingsName(SplitAtChar(value, u','));
        const QString port = SplitAtChar(value, u',');
        if (host.isEmpty() || port.isEmpty())
            return QString();
        entries.append(host + u':' +
                       QString::number(fieldNumber(port, 1, kMaxPort, kDefaultHostPort)));
    }
    return entries.join(u',');
}

// The names are keys into the settings store. checkLink falls back to them without looking them up
// again, so a name changed here must also be the name of an object the store holds.
struct GroupDefaults
{
    std::uint32_t group;
    const char* standard; // keyboard map, colour scheme, keypad toolbar
    const char* custom;   // custom toolbar
};

constexpr GroupDefaults kGroupDefaults[] = {
    {kGroup3270, "3270 Default", "3270 Custom"},
    {kGroup5250, "5250 Default", "5250 Custom"},
    {kGroupVt, "VT100 Default", "VT100 Custom"},
};

// Null for a family outside the three groups of the table. The SetDefault methods then leave the
// name they would have set as it is.
const GroupDefaults* groupDefaults(std::uint32_t family)
{
    const std::uint32_t group = GetFamilyGroup(family);
    for (const GroupDefaults& defaults : kGroupDefaults) {
        if (defaults.group == group)
            return &defaults;
    }
    return nullptr;
}

// A VT profile wraps lines at the right margin unless the user or the host says otherwise:
// shells assume automatic margins for the terminal types a VT session announces.
void applyVtLineWrap(CTermoraSessionProfile& profile)
{
    // Only adds the bit; the other terminal options of the profile are left alone.
    if (GetFamilyGroup(profile.Family) == kGroupVt)
        profile.TerminalOptions |= termopt::LineWrap;
}

// The keyboard map, colour scheme and toolbars of the profile's terminal group; line wrap for the
// VT group.
void applyGroupDefaults(CTermoraSessionProfile& profile)
{
    // Replaces all four names even when the user had picked others, so it belongs where the
    // terminal type is chosen anew or its group changes, not after every change of model.
    profile.SetDefaultKeyboardMap();
    profile.SetDefaultColorScheme();
    profile.SetDefaultKeypadToolbar();
    profile.SetDefaultCustomToolbar();
    applyVtLineWrap(profile);
}

// A file name that stays in the data folder.
bool isPlainFileName(const QString& fileName)
{
    // ReadFile and WriteFile append the name to the data folder, so a '/' or ".." would lead out
    // of it, and a NUL would end the path early in the system's file calls.
    return !fileName.isEmpty() && fileName != QStringLiteral(".") &&
           fileName != QStringLiteral("..") && !fileName.contains(u'/') &&
           !fileName.contains(QChar(0));
}

// The reads of one profile file.
class Reader
{
public:
    Reader(platform::AppBase* app, QString path) : m_app(app), m_path(std::move(path)) {}

    QString text(const char* key, const QString& fallBack = QString()) const
    {
        return m_app->GetProfileStringEx(section(), QString::fromLatin1(key), fallBack, m_path);
    }

    // Missing or empty gives the default; a number outside the range gives the default too.
    Number number(const char* key, Number low, Number high, Number fallBack) const
    {
        return fieldNumber(text(key), low, high, fallBack);
    }

private:
    // Borrowed, not owned, and used without a check: ReadFile makes sure that there is an
    // application object before it builds a Reader.
    platform::AppBase* m_app;
    QString m_path;
};

// The writes of one profile file, made in one write by commit().
class Writer
{
public:
    explicit Writer(QString path) : m_file(std::move(path)) {}

    bool clearSection() { return m_file.clearSection(section()); }

    // On one line, quotes protected.
    void value(const char* key, const QString& text)
    {
        // The text is brought onto one line first and quoted second, because the first step may
        // leave blanks at the ends that then need the quotes.
        m_file.write(section(), QString::fromLatin1(key), protectQuotes(OneSettingsLine(text)));
    }

    bool commit() { return m_file.commit(); }

private:
    ProfileFileWriter m_file;
};

// ---- The key table ----
//
// One row per key of the file, in the order the file is written. Reading, writing and
// SetDefaults walk the rows in that order, so a later row may depend on what an earlier one set
// (the family, HostOptions, PrintOptions).

struct ReadState
{
    // Lives for one ReadFile call. An earlier row's reader sets the flags below and holds()
    // consults them for later rows, which is how one key decides whether another is read.
    const Reader& file;
    SessionProfileEnvironment& environment;
    bool fileTransferRead = false; // FileTransfer was there: empty fields come from their keys
    bool sslRead = false;          // SSLOptions was there
};

// The type also tells which member access of a Row is set: text for Text rows, number for Number
// and FileFormat rows, and neither for Fields rows, which depend on their own read and write
// functions.
enum class Type {
    Text,       // a text member
    Number,     // a number member, checked against the range
    FileFormat, // a file format code, written as its name
    Fields,     // a value of its own form, read and written by the row's functions
};

// Whether the row is read (or written) at all.
enum class Condition {
    Always,
    PrinterFamily,
    OtherFamily,
    Group3270,
    ProxyHostSet,
    SslOn,
    SshOn,
    HexPassThroughOn,
    SslKeyRead,            // reading: SSLOptions was in the file
    FileTransferFieldEmpty // reading: FileTransfer was in the file and left this text empty
};

// When a value is written.
enum class When {
    Always,
    NotEmpty,
    Positive,
    NotDefault, // differs from the default (and is not empty)
};

// What a missing key, or a value out of range, reads as.
enum class Missing { Default, Current };

// What SetDefaults does with the member.
enum class Init {
    Default,      // the row's default
    Keep,         // nothing: a new profile has it empty
    HostCodePage, // the store's default code page
    GroupDefault, // the default object of the family's group
};

// A named object the value refers to: one that does not exist is replaced when reading.
enum class Link { None, KeyboardMap, ColorScheme, KeypadToolbar, CustomToolbar, Printer };

// Two function pointers instead of a member pointer, because the number members have different
// integer types and a member pointer would carry that type into Row. All conversion to and from
// the 64-bit Number happens in this pair.
struct NumberField
{
    Number (*get)(const Profile&);
    void (*set)(Profile&, Number);
};

// The number member as the file holds it: option words (unsigned 32-bit) as signed values, as
// the Windows program writes them.
template <auto Member> constexpr NumberField numberField()
{
    using T = std::remove_cvref_t<decltype(std::declval<Profile&>().*Member)>;
    // The lambdas capture nothing, which is what lets them convert to plain function pointers; the
    // member comes in as a template argument instead.
    return {
        [](const Profile& profile) -> Number {
            // A word with its top bit set goes out negative: 0x80000000 is written as -2147483648.
            // The setter's narrowing to 32 unsigned bits turns that number back into the same
            // word.
            if constexpr (std::is_same_v<T, std::uint32_t>)
                return static_cast<std::int32_t>(profile.*Member);
            else
                return profile.*Member;
        },
        [](Profile& profile, Number value) { profile.*Member = static_cast<T>(value); },
    };
}

struct Row;
using ReadFields = bool (*)(Profile&, ReadState&, const Row&); // false: the profile is unusable
using WriteFields = QString (*)(const Profile&, const Row&);  // a null text: not written
using DefaultFields = void (*)(Profile&, SessionProfileEnvironment&);

// Built at compile time. The functions below each return a changed copy and leave the original
// alone, so calls can be chained in kRows; when two calls set the same property, the later one
// counts, as with FileTransferProgram, where written(When::NotDefault) replaces the NotEmpty of
// textRow.
struct Row
{
    const char* key = nullptr;
    Type type = Type::Text;
    QString Profile::*text = nullptr;
    NumberField number = {};
    Number low = 0;
    Number high = 0;
    // One value with three uses: what a missing or bad key reads as (unless the row is marked
    // current), what SetDefaults stores, and what When::NotDefault leaves out of the file.
    Number fallBack = 0;
    // A pointer to a literal, since a QString could not be part of a compile-time row; textOf
    // makes the string when it is needed.
    const char16_t* fallBackText = u"";
    Missing missing = Missing::Default;
    When when = When::Always;
    Condition readIf = Condition::Always;
    Condition writeIf = Condition::Always;
    Init init = Init::Default;
    // Used twice: when reading, to check that the named object exists, and with
    // Init::GroupDefault, to pick which default object to set. A row with GroupDefault but no link
    // would get no default at all.
    Link link = Link::None;
    // Reading, writing and defaults of their own, in place of those of the type.
    ReadFields read = nullptr;
    WriteFields write = nullptr;
    DefaultFields setDefault = nullptr;

    // Ties reading and writing to the same condition. The other direction is left open by readFor
    // and writtenFor, which change one side only.
    constexpr Row only(Condition condition) const
    {
        Row row = *this;
        row.readIf = row.writeIf = condition;
        return row;
    }
    constexpr Row readFor(Condition condition) const
    {
        Row row = *this;
        row.readIf = condition;
        return row;
    }
    constexpr Row writtenFor(Condition condition) const
    {
        Row row = *this;
        row.writeIf = condition;
        return row;
    }
    constexpr Row written(When when) const
    {
        Row row = *this;
        row.when = when;
        return row;
    }
    // On a profile just built by the constructor that takes an environment, the current value is
    // the one SetDefaults stored. On an object that is read again, it is whatever the object held
    // before. For number rows only, because the current value is fetched through row.number.
    constexpr Row current() const
    {
        Row row = *this;
        row.missing = Missing::Current;
        return row;
    }
    constexpr Row initially(Init how) const
    {
        Row row = *this;
        row.init = how;
        return row;
    }
    constexpr Row linked(Link to) const
    {
        Row row = *this;
        row.link = to;
        return row;
    }
    // Replaces the reading alone; the row is still written and given its default by its type.
    constexpr Row readBy(ReadFields reader) const
    {
        Row row = *this;
        row.read = reader;
        return row;
    }
};

// Text rows start as NotEmpty, so an empty text leaves no key in the file, and the missing key
// reads as fallBack.
constexpr Row textRow(const char* key, QString Profile::*member, const char16_t* fallBack = u"")
{
    Row row;
    row.key = key;
    row.type = Type::Text;
    row.text = member;
    row.fallBackText = fallBack;
    row.when = When::NotEmpty;
    return row;
}

// The member is a template argument, not a parameter, because numberField needs it at compile time
// to make its pair of functions.
template <auto Member>
constexpr Row numberRow(const char* key, Number low, Number high, Number fallBack)
{
    Row row;
    row.key = key;
    row.type = Type::Number;
    row.number = numberField<Member>();
    row.low = low;
    row.high = high;
    row.fallBack = fallBack;
    return row;
}

// An option word: any 32-bit value; a missing key keeps the current word.
template <auto Member> constexpr Row optionRow(const char* key, std::uint32_t fallBack)
{
    // The range covers the signed and the unsigned spelling of a word: -1 and 4294967295 both end
    // as 0xFFFFFFFF once the setter narrows them.
    return numberRow<Member>(key, kInt32Min, kUInt32Max, static_cast<std::int32_t>(fallBack))
        .current();
}

// A code without a name gives an empty text and so no key, and a missing key is read back as 0 by
// ParseFileFormat.
template <auto Member> constexpr Row fileFormatRow(const char* key)
{
    Row row;
    row.key = key;
    row.type = Type::FileFormat;
    row.number = numberField<Member>();
    row.when = When::NotEmpty;
    return row;
}

constexpr Row fieldsRow(const char* key, ReadFields read, WriteFields write,
                        DefaultFields setDefault)
{
    Row row;
    row.key = key;
    row.type = Type::Fields;
    row.read = read;
    row.write = write;
    row.setDefault = setDefault;
    return row;
}

// -- Reading and writing of their own --

// A profile without a name is unusable.
bool readName(Profile& p, ReadState& state, const Row& row)
{
    // Stands first in the table, so a file without a name is refused before any other key is
    // looked at.
    p.Name = state.file.text(row.key);
    return !p.Name.isEmpty();
}

bool readHost(Profile& p, ReadState& state, const Row& row)
{
    // A missing key gives an empty list too, and the false result ends ReadFile.
    p.Host = hostListFromFile(state.file.text(row.key));
    return !p.Host.isEmpty();
}

QString writeHost(const Profile& p, const Row&)
{
    return hostListToFile(p.Host);
}

void defaultHost(Profile& p, SessionProfileEnvironment&)
{
    p.Host.clear();
}

// The value holds six fields: family name, rows, columns, telnet terminal type, alternate rows and
// alternate columns, in the order writeTerminalType gives them. The first four are required; the
// alternate size is optional.
bool readTerminalType(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    const std::uint32_t family = GetFamilyFromName(SplitAtChar(value, u','));
    // The ranges start at 1, so 0 can serve as the mark for a missing or bad field, which the test
    // below refuses.
    const Number rows = fieldNumber(SplitAtChar(value, u','), 1, kMaxScreenSize, 0);
    const Number columns = fieldNumber(SplitAtChar(value, u','), 1, kMaxScreenSize, 0);
    if (family == 0 || rows == 0 || columns == 0)
        return false;
    if (GetFamilyGroup(family) == kGroup3270 && rows * columns > kMax3270Cells)
        return false;
    // The members are set directly and not through SetTerminalType, which would put the type
    // list's telnet name in place of the stored one and, for a new group, apply the group's
    // defaults.
    p.Family = family;
    p.Rows = static_cast<std::uint16_t>(rows);
    p.Columns = static_cast<std::uint16_t>(columns);
    p.ModelName = state.environment.TerminalTypes().GetTypeName(family, p.Rows, p.Columns);
    if (p.ModelName.isEmpty())
        return false;
    p.TelnetTerminalType = OneSettingsName(SplitAtChar(value, u','));
    if (p.TelnetTerminalType.isEmpty())
        return false;
    const Number alternateRows =
        fieldNumber(SplitAtChar(value, u','), kMinAlternateRows, kMaxScreenSize, 0);
    const Number alternateColumns =
        fieldNumber(SplitAtChar(value, u','), kMinAlternateColumns, kMaxScreenSize, 0);
    // Taken only as a pair: with "43,0" the columns are out of range and both members keep what
    // they held, 24 by 80 on a new profile.
    if (alternateRows != 0 && alternateColumns != 0) {
        p.AlternateRows = static_cast<std::uint16_t>(alternateRows);
        p.AlternateColumns = static_cast<std::uint16_t>(alternateColumns);
    }
    return true;
}

QString writeTerminalType(const Profile& p, const Row&)
{
    return fields({GetFamilyName(p.Family), num(p.Rows), num(p.Columns), p.TelnetTerminalType,
                   num(p.AlternateRows), num(p.AlternateColumns)});
}

void defaultTerminalType(Profile& p, SessionProfileEnvironment& environment)
{
    // Runs before the Init::GroupDefault rows, which need the family to choose their names.
    // Whatever SetTerminalType applies for a change of group is set once more by those later rows.
    p.AlternateRows = kDefaultRows;
    p.AlternateColumns = kDefaultColumns;
    p.SetTerminalType(environment, kFamily3279, kDefaultRows, kDefaultColumns);
}

// A font that is not installed here, or whose size makes no sense, leaves the default font; the
// next save writes the file anew.
bool readScreenFont(Profile& p, ReadState& state, const Row& row)
{
    // The value is a height, a width and then the fourteen fields of the font itself. A missing
    // key keeps the current font and does not mark the profile.
    QString value = state.file.text(row.key);
    if (value.isEmpty())
        return true;
    const Number height = fieldNumber(SplitAtChar(value, u','), kInt32Min, kInt32Max, 0);
    const Number width = fieldNumber(SplitAtChar(value, u','), 0, kMaxFontSize, 0);
    const ProfileFont font = parseFont(value);
    // A width goes only with a height in device units: "10,0" and "-16,8" are accepted, "10,8" and
    // any height of 0 are not. Size and face are checked before a member is touched, so a refused
    // font leaves no mixture of old and new values.
    if (validFontSize(height) && width >= 0 && (height < 0 || width == 0) &&
        state.environment.IsFontInstalled(font.faceName)) {
        p.ScreenFontHeight = static_cast<std::int16_t>(height);
        p.ScreenFontWidth = static_cast<std::int16_t>(width);
        p.ScreenFont = font;
    } else {
        p.Modified = true;
    }
    return true;
}

QString writeScreenFont(const Profile& p, const Row&)
{
    return fields({num(p.ScreenFontHeight), num(p.ScreenFontWidth), fontText(p.ScreenFont)});
}

void defaultScreenFont(Profile& p, SessionProfileEnvironment& environment)
{
    int points = 0;
    p.ScreenFont = environment.DefaultScreenFont(points);
    p.ScreenFontHeight = static_cast<std::int16_t>(points);
    p.ScreenFontWidth = 0;
}

bool readPrinterFont(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    if (value.isEmpty())
        return true;
    // Points only, from 1 to 999; negative device units are not taken here, unlike for the screen
    // font. The 0 given for a bad field makes the test below refuse the entire font.
    const Number points = fieldNumber(SplitAtChar(value, u','), 1, kMaxFontSize, 0);
    const Number width = fieldNumber(SplitAtChar(value, u','), -kInt16Max, kInt16Max, 0);
    // Accepts the signed form that writePrinterFont produces as well as an unsigned number, and
    // the cast below gives the same 32 bits for both.
    const Number color = fieldNumber(SplitAtChar(value, u','), kInt32Min, kUInt32Max, 0);
    const ProfileFont font = parseFont(value);
    if (points != 0 && state.environment.IsFontInstalled(font.faceName)) {
        p.PrinterFontPoints = static_cast<std::int16_t>(points);
        p.PrinterFontWidth = static_cast<std::int16_t>(width);
        p.PrinterFontColor = static_cast<std::uint32_t>(color);
        p.PrinterFont = font;
    } else {
        p.Modified = true;
    }
    return true;
}

QString writePrinterFont(const Profile& p, const Row&)
{
    return fields({num(p.PrinterFontPoints), num(p.PrinterFontWidth),
                   num(static_cast<std::int32_t>(p.PrinterFontColor)), fontText(p.PrinterFont)});
}

// The screen font's row comes first: the printer font starts as its copy.
void defaultPrinterFont(Profile& p, SessionProfileEnvironment&)
{
    // The copy brings the screen font's weight along, so the normal weight has to be set after it.
    p.PrinterFont = p.ScreenFont;
    p.PrinterFont.weight = kPrinterFontWeight;
    p.PrinterFontPoints = p.ScreenFontHeight;
    p.PrinterFontWidth = 0;
    p.PrinterFontColor = 0;
}

Number fallBackOf(const Profile& p, const Row& row)
{
    // Must be called before the row's value is stored, as Missing::Current reads the member
    // itself. The row needs a number member, since row.number.get is null in a text row.
    return row.missing == Missing::Current ? row.number.get(p) : row.fallBack;
}

// A VT profile file without the key starts with line wrap on.
bool readTerminalOptions(Profile& p, ReadState& state, const Row& row)
{
    // Only a missing or empty key turns line wrap on. A stored word is taken as it is, so a user
    // who switched wrap off keeps it off. Relies on the TerminalType row having set the family.
    if (state.file.text(row.key).isEmpty()) {
        applyVtLineWrap(p);
        return true;
    }
    row.number.set(p, state.file.number(row.key, row.low, row.high, fallBackOf(p, row)));
    return true;
}

// Older files give the interval in minutes.
bool readKeepAliveInterval(Profile& p, ReadState& state, const Row& row)
{
    // Example: 5 becomes 5 * 60000 = 300000 ms, while 30000 is left alone as milliseconds. 0 is
    // below the test's lower end and stays 0.
    Number interval = state.file.number(row.key, row.low, row.high, fallBackOf(p, row));
    if (interval >= 1 && interval <= kMaxKeepAliveMinutes)
        interval *= kMsPerMinute;
    row.number.set(p, interval);
    return true;
}

// The texts once stood in the first five fields; newer files keep them in keys of their own,
// which the rows after this one read where a field is empty.
bool readFileTransfer(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    if (value.isEmpty())
        return true;
    // Set as soon as the key has a value, even if its text fields are empty, as they are in what
    // writeFileTransfer produces. The five rows after this one then read their own keys. A file
    // with a PC file name in the first field keeps that name, and its FileTransferPCFile key is
    // not read.
    state.fileTransferRead = true;
    p.FileTransferPCFile = SplitAtChar(value, u',');
    p.FileTransferHostFile = SplitAtChar(value, u',');
    p.FileTransferOptions = SplitAtChar(value, u',');
    p.FileTransferCodePage = SplitAtChar(value, u',');
    p.FileTransferProgram = SplitAtChar(value, u',');
    // Takes the next field with every call, so the seven numbers below must be read in the order
    // writeFileTransfer gives them.
    auto next = [&value](Number low, Number high, Number fallBack) {
        return static_cast<std::int32_t>(
            fieldNumber(SplitAtChar(value, u','), low, high, fallBack));
    };
    p.FileTransferFlags = static_cast<std::uint8_t>(next(0, kMaxByte, kDefaultFileTransferFlags));
    p.FileTransferHostSystem = next(0, 2, 0);
    p.FileTransferPcFileOption = next(0, 2, 0);
    p.FileTransferRecordFormat = next(0, 3, 0);
    p.FileTransferLrecl = next(0, kMaxFileTransferField, 0);
    p.FileTransferBlksize = next(0, kMaxFileTransferField, 0);
    p.FileTransferBufferSize =
        next(kMinFileTransferBuffer, kMaxFileTransferField, kDefaultFileTransferBuffer);
    return true;
}

QString writeFileTransfer(const Profile& p, const Row&)
{
    // The five empty fields hold the places of the texts, so that the flags stay the sixth field,
    // where readFileTransfer looks for them. With the default numbers the value is five commas,
    // the flags and then ",0,0,0,0,0,8192".
    return fields({QString(), QString(), QString(), QString(), QString(), num(p.FileTransferFlags),
                   num(p.FileTransferHostSystem), num(p.FileTransferPcFileOption),
                   num(p.FileTransferRecordFormat), num(p.FileTransferLrecl),
                   num(p.FileTransferBlksize), num(p.FileTransferBufferSize)});
}

void defaultFileTransfer(Profile& p, SessionProfileEnvironment&)
{
    // The five texts are not reset here. The rows that follow do it, with FileTransferProgram
    // going back to IND$FILE.
    p.FileTransferFlags = kDefaultFileTransferFlags;
    p.FileTransferHostSystem = 0;
    p.FileTransferPcFileOption = 0;
    p.FileTransferRecordFormat = 0;
    p.FileTransferLrecl = 0;
    p.FileTransferBlksize = 0;
    p.FileTransferBufferSize = kDefaultFileTransferBuffer;
    p.FileTransferSet = 1;
}

bool readProxyHost(Profile& p, ReadState& state, const Row& row)
{
    // There is no early return for a missing key: the host name becomes empty and the port 23, so
    // an object that is read again does not keep its former proxy.
    QString value = state.file.text(row.key);
    p.ProxyHostName = SplitAtChar(value, u',');
    p.ProxyPort = static_cast<std::int32_t>(
        fieldNumber(SplitAtChar(value, u','), 1, kMaxPort, kDefaultProxyPort));
    return true;
}

QString writeProxyHost(const Profile& p, const Row&)
{
    return p.ProxyHostName + u',' + num(p.ProxyPort);
}

void defaultProxyHost(Profile& p, SessionProfileEnvironment&)
{
    p.ProxyHostName.clear();
    p.ProxyPort = kDefaultProxyPort;
}

// Older files: ProxySocks with the proxy bit of HostOptions, 0 meaning the command proxy.
bool readProxyType(Profile& p, ReadState& state, const Row& row)
{
    // -1 serves as the mark for "no such key or not a valid type", both for ProxyType and for
    // ProxySocks.
    constexpr Number kNone = -1;
    Number type = state.file.number(row.key, row.low, row.high, kNone);
    if (type == kNone) {
        type = proxytype::None;
        // Needs the HostOptions row to have run. Without the proxy bit the type stays none,
        // whatever ProxySocks says. With it, a missing ProxySocks gives none, 0 the command proxy,
        // and another number up to row.high is taken as the type itself.
        if (p.HostOptions & hostopt::UseProxy) {
            const Number socks = state.file.number("ProxySocks", kNone, row.high, kNone);
            type = socks == kNone ? proxytype::None : socks == 0 ? proxytype::Command : socks;
        }
    }
    row.number.set(p, type);
    return true;
}

bool readProxyUser(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    p.ProxyUserName = SplitAtChar(value, u',');
    // Everything after the first comma belongs to the password, so a comma in the scrambled text
    // does no harm.
    p.ProxyPassword = UnscrambleStoredString(value);
    return true;
}

QString writeProxyUser(const Profile& p, const Row&)
{
    // The null text leaves the key out. When only one of the two is set, the comma is still
    // written, because the reader uses it to tell name from password.
    if (p.ProxyUserName.isEmpty() && p.ProxyPassword.isEmpty())
        return QString();
    return p.ProxyUserName + u',' + ScrambleStoredString(p.ProxyPassword);
}

void defaultProxyUser(Profile& p, SessionProfileEnvironment&)
{
    p.ProxyUserName.clear();
    p.ProxyPassword.clear();
}

bool readPageLayout(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    if (value.isEmpty())
        return true;
    // Consumes four fields in the order of the array, which is also the order writePageLayout
    // uses. An empty or bad margin becomes 0.
    for (std::int32_t& margin : p.PageMargins)
        margin = static_cast<std::int32_t>(fieldNumber(SplitAtChar(value, u','), 0, kInt32Max, 0));
    // Lines and columns fall back to what the profile holds, unlike the margins: a value with four
    // margins and nothing more leaves 66 lines and 80 columns on a new profile.
    p.PageLines = static_cast<std::int32_t>(
        fieldNumber(SplitAtChar(value, u','), 1, kInt16Max, p.PageLines));
    p.PageColumns = static_cast<std::int32_t>(
        fieldNumber(SplitAtChar(value, u','), 1, kInt16Max, p.PageColumns));
    return true;
}

QString writePageLayout(const Profile& p, const Row&)
{
    return fields({num(p.PageMargins[0]), num(p.PageMargins[1]), num(p.PageMargins[2]),
                   num(p.PageMargins[3]), num(p.PageLines), num(p.PageColumns)});
}

void defaultPageLayout(Profile& p, SessionProfileEnvironment&)
{
    for (std::int32_t& margin : p.PageMargins)
        margin = 0;
    p.PageLines = kDefaultPageLines;
    p.PageColumns = kDefaultPageColumns;
}

bool readPanelbridgeId(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    // "b,Main host" gives the short name B and the long name "Main host". Only a single letter
    // from A to Z counts; anything else becomes the blank. The long name is all the text after the
    // first comma, so it may hold commas.
    const QString letter = SplitAtChar(value, u',').toUpper();
    p.LongName = value;
    p.ShortName = letter.size() == 1 && letter[0] >= u'A' && letter[0] <= u'Z'
                      ? letter[0]
                      : QChar(kNoShortName);
    return true;
}

QString writePanelbridgeId(const Profile& p, const Row&)
{
    // Without a short name the key is left out, and the long name with it.
    if (p.ShortName == kNoShortName)
        return QString();
    return QString(p.ShortName) + u',' + p.LongName;
}

void defaultPanelbridgeId(Profile& p, SessionProfileEnvironment&)
{
    p.ShortName = kNoShortName;
    p.LongName.clear();
}

// Without the key, older files kept the TLS settings in HostOptions; they move here, and the
// next save writes them where they belong.
bool readSslOptions(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    if (!value.isEmpty()) {
        // Lets the CipherList row read its key. In the branch for older files the flag stays
        // false, and the cipher list remains as it was.
        state.sslRead = true;
        p.SSLOptions = static_cast<std::uint32_t>(
            fieldNumber(SplitAtChar(value, u','), kInt32Min, kUInt32Max, 0));
        p.ClientCertificateFile = SplitAtChar(value, u',');
        // Here the scrambled password is one field among four, so it ends at the next comma,
        // unlike the proxy password, which takes the rest of its value.
        p.ClientCertificatePassword = UnscrambleStoredString(SplitAtChar(value, u','));
        p.ServerCertificateFile = SplitAtChar(value, u',');
    } else if (p.HostOptions & hostopt::LegacyTlsMask) {
        // The masked bits are shifted down to their places in SSLOptions. They also stay set in
        // HostOptions, but are no longer consulted once the file has an SSLOptions key. Needs the
        // HostOptions row to have run.
        p.SSLOptions = (p.HostOptions & hostopt::LegacyTlsMask) >> hostopt::LegacyTlsShift;
        p.Modified = true;
    }
    return true;
}

QString writeSslOptions(const Profile& p, const Row&)
{
    return fields({num(static_cast<std::int32_t>(p.SSLOptions)), p.ClientCertificateFile,
                   ScrambleStoredString(p.ClientCertificatePassword), p.ServerCertificateFile});
}

void defaultSslOptions(Profile& p, SessionProfileEnvironment&)
{
    p.SSLOptions = 0;
    p.ClientCertificateFile.clear();
    p.ClientCertificatePassword.clear();
    p.ServerCertificateFile.clear();
}

bool readSshOptions(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    if (value.isEmpty())
        return true;
    p.SSHOptions = static_cast<std::uint32_t>(
        fieldNumber(SplitAtChar(value, u','), kInt32Min, kUInt32Max, 0));
    p.SSHUserName = SplitAtChar(value, u',');
    // An empty or negative field gives 60 minutes; a stored 0 is within the range and stays 0.
    p.SSHRekeyMinutes = static_cast<std::int32_t>(
        fieldNumber(SplitAtChar(value, u','), 0, kInt32Max, kDefaultRekeyMinutes));
    p.SSHHostKey = SplitAtChar(value, u',');
    p.SSHPrivateKeyFile = SplitAtChar(value, u',');
    // The rest: a pass phrase stored as typed may hold commas.
    const QString prefix = QString::fromLatin1(Profile::kScrambledPrefix);
    // A text without the prefix is taken as it stands. writeSshOptions puts the prefix before
    // every pass phrase it writes, so such a text is stored in scrambled form at the next write.
    p.SSHPassphrase =
        value.startsWith(prefix) ? UnscrambleStoredString(value.mid(prefix.size())) : value;
    return true;
}

QString writeSshOptions(const Profile& p, const Row&)
{
    const QString prefix = QString::fromLatin1(Profile::kScrambledPrefix);
    // An empty pass phrase is written as an empty field without the prefix, which the reader takes
    // back as empty.
    const QString passphrase =
        p.SSHPassphrase.isEmpty() ? QString() : prefix + ScrambleStoredString(p.SSHPassphrase);
    return fields({num(static_cast<std::int32_t>(p.SSHOptions)), p.SSHUserName,
                   num(p.SSHRekeyMinutes), p.SSHHostKey, p.SSHPrivateKeyFile, passphrase});
}

void defaultSshOptions(Profile& p, SessionProfileEnvironment&)
{
    p.SSHOptions = 0;
    p.SSHUserName.clear();
    p.SSHRekeyMinutes = 0;
    p.SSHHostKey.clear();
    p.SSHPrivateKeyFile.clear();
    p.SSHPassphrase.clear();
}

bool readHexPassThrough(Profile& p, ReadState& state, const Row& row)
{
    QString value = state.file.text(row.key);
    p.HexPassThroughStart = SplitAtChar(value, u',');
    p.HexPassThroughEnd = SplitAtChar(value, u',');
    return true;
}

QString writeHexPassThrough(const Profile& p, const Row&)
{
    return p.HexPassThroughStart + u',' + p.HexPassThroughEnd;
}

// A new row must stand after the rows it relies on: TerminalType before whatever depends on the
// family or group, ScreenFont before PrinterFont, HostOptions before ProxyType and SSLOptions,
// PrintOptions before HexPassThrough, FileTransfer before its five texts. The order counts for
// reading and for defaults; the writing conditions look at a complete profile. Two rows may share
// a member, as the header and footer texts do, if their conditions exclude each other.
const Row kRows[] = {
    textRow("Name", &Profile::Name).readBy(readName),
    numberRow<&Profile::ConnectTimeout>("ConnectTimeout", 0, kInt32Max, 0)
        .written(When::Positive),
    fieldsRow("Host", readHost, writeHost, defaultHost).written(When::NotEmpty),
    fieldsRow("TerminalType", readTerminalType, writeTerminalType, defaultTerminalType),
    textRow("LUname", &Profile::LUname),
    textRow("LanguageFile", &Profile::LanguageFile).initially(Init::HostCodePage),
    textRow("ScriptFile", &Profile::ScriptFile),
    textRow("LogFile", &Profile::LogFile),
    textRow("ClipboardFile", &Profile::ClipboardFile),
    textRow("KeyboardMapName", &Profile::KeyboardMapName)
        .initially(Init::GroupDefault)
        .linked(Link::KeyboardMap),
    textRow("ColorSchemeName", &Profile::ColorSchemeName)
        .initially(Init::GroupDefault)
        .linked(Link::ColorScheme),
    textRow("KeypadToolbarName", &Profile::KeypadToolbarName)
        .initially(Init::GroupDefault)
        .linked(Link::KeypadToolbar),
    textRow("CustomToolbarName", &Profile::CustomToolbarName)
        .initially(Init::GroupDefault)
        .linked(Link::CustomToolbar),
    fieldsRow("ScreenFont", readScreenFont, writeScreenFont, defaultScreenFont),
    fieldsRow("PrinterFont", readPrinterFont, writePrinterFont, defaultPrinterFont),
    // The header and footer members are the printer's init and term strings for printer
    // families.
    textRow("PrinterInitString", &Profile::PrintScreenHeader).only(Condition::PrinterFamily),
    textRow("PrinterTermString", &Profile::PrintScreenFooter).only(Condition::PrinterFamily),
    numberRow<&Profile::PrinterReceiveTimeout>("PrinterReceiveTimeout", 0, kInt32Max, 0)
        .only(Condition::PrinterFamily)
        .written(When::Positive),
    textRow("PrintScreenHeader", &Profile::PrintScreenHeader).only(Condition::OtherFamily),
    textRow("PrintScreenFooter", &Profile::PrintScreenFooter).only(Condition::OtherFamily),
    textRow("PrinterFile", &Profile::PrinterFile),
    numberRow<&Profile::PrintScreensToSpool>("PrintScreensToSpool", 0, kInt16Max, 0),
    optionRow<&Profile::SessionOptions>("SessionOptions", 0),
    optionRow<&Profile::HostOptions>("HostOptions", 0),
    optionRow<&Profile::TerminalOptions>("TerminalOptions", 0).readBy(readTerminalOptions),
    optionRow<&Profile::FontOptions>("FontOptions", 0),
    optionRow<&Profile::PrintOptions>("PrintOptions", 0),
    optionRow<&Profile::DisplayOptions>("DisplayOptions", dispopt::Default),
    optionRow<&Profile::KeyboardOptions>("KeyboardOptions", kbdopt::DestructiveBackspace),
    optionRow<&Profile::EditOptions>("EditOptions", editopt::PasteBlock),
    numberRow<&Profile::KeepAliveInterval>("KeepAliveInterval", 0, kMaxKeepAliveMs, 0)
        .current()
        .readBy(readKeepAliveInterval),
    numberRow<&Profile::SessionNumber>("SessionNumber", -1, kInt16Max, -1).current(),
    numberRow<&Profile::TypeAheadBufferSize>("TypeAheadBufferSize", 0, kInt16Max,
                                             kDefaultTypeAhead)
        .current(),
    numberRow<&Profile::ScrollBackLines>("ScrollBackLines", 0, kInt16Max, 2 * kDefaultRows)
        .current(),
    numberRow<&Profile::ReconnectDelay>("ReconnectDelay", 0, kMaxReconnectDelay, 0).current(),
    numberRow<&Profile::PaperTray>("PaperTray", 0, kInt16Max, 0)
        .current()
        .written(When::Positive),
    fieldsRow("FileTransfer", readFileTransfer, writeFileTransfer, defaultFileTransfer)
        .writtenFor(Condition::Group3270),
    textRow("FileTransferPCFile", &Profile::FileTransferPCFile)
        .readFor(Condition::FileTransferFieldEmpty)
        .writtenFor(Condition::Group3270),
    textRow("FileTransferHostFile", &Profile::FileTransferHostFile)
        .readFor(Condition::FileTransferFieldEmpty)
        .writtenFor(Condition::Group3270),
    textRow("FileTransferOptions", &Profile::FileTransferOptions)
        .readFor(Condition::FileTransferFieldEmpty)
        .writtenFor(Condition::Group3270),
    textRow("FileTransferCodePage", &Profile::FileTransferCodePage)
        .readFor(Condition::FileTransferFieldEmpty)
        .writtenFor(Condition::Group3270),
    textRow("FileTransferProgram", &Profile::FileTransferProgram, u"IND$FILE")
        .readFor(Condition::FileTransferFieldEmpty)
        .writtenFor(Condition::Group3270)
        .written(When::NotDefault),
    fieldsRow("ProxyHost", readProxyHost, writeProxyHost, defaultProxyHost)
        .writtenFor(Condition::ProxyHostSet),
    textRow("ProxyCommand", &Profile::ProxyCommand).writtenFor(Condition::ProxyHostSet),
    numberRow<&Profile::ProxyType>("ProxyType", proxytype::None, proxytype::Http, proxytype::None)
        .writtenFor(Condition::ProxyHostSet)
        .readBy(readProxyType),
    fieldsRow("ProxyUser", readProxyUser, writeProxyUser, defaultProxyUser)
        .writtenFor(Condition::ProxyHostSet),
    textRow("DDETopic", &Profile::DDETopic),
    textRow("PrinterName", &Profile::PrinterName).initially(Init::Keep).linked(Link::Printer),
    fieldsRow("PageLayout", readPageLayout, writePageLayout, defaultPageLayout),
    textRow("MsgqName", &Profile::MsgqName),
    textRow("MsgqLib", &Profile::MsgqLib),
    fieldsRow("PanelbridgeId", readPanelbridgeId, writePanelbridgeId, defaultPanelbridgeId),
    fieldsRow("SSLOptions", readSslOptions, writeSslOptions, defaultSslOptions)
        .writtenFor(Condition::SslOn),
    textRow("CipherList", &Profile::CipherList)
        .readFor(Condition::SslKeyRead)
        .writtenFor(Condition::SslOn),
    fieldsRow("SSHOptions", readSshOptions, writeSshOptions, defaultSshOptions)
        .writtenFor(Condition::SshOn),
    textRow("AttnKeyString", &Profile::AttnKeyString).initially(Init::Keep),
    textRow("SysreqKeyString", &Profile::SysreqKeyString).initially(Init::Keep),
    textRow("KeepAliveString", &Profile::KeepAliveString, u"FFF1").initially(Init::Keep),
    // Socket option values as the socket takes them: any value but 0 is on.
    numberRow<&Profile::TcpNoDelay>("TCP_NODELAY", kInt32Min, kInt32Max, 0),
    numberRow<&Profile::SoKeepAlive>("SO_KEEPALIVE", kInt32Min, kInt32Max, 0),
    numberRow<&Profile::SoRcvBuf>("SO_RCVBUF", 1, kMaxSocketBuffer, kDefaultSocketBuffer),
    numberRow<&Profile::SoSndBuf>("SO_SNDBUF", 1, kMaxSocketBuffer, kDefaultSocketBuffer),
    fieldsRow("HexPassThrough", readHexPassThrough, writeHexPassThrough, nullptr)
        .only(Condition::HexPassThroughOn)
        .initially(Init::Keep),
    numberRow<&Profile::ANSICodePage>("ANSICodePage", -1, kMaxCodePage, -1)
        .written(When::NotDefault),
    fileFormatRow<&Profile::LogFileFormat>("LogFileFormat"),
    fileFormatRow<&Profile::PrinterFileFormat>("PrinterFileFormat"),
    fileFormatRow<&Profile::ClipboardFileFormat>("ClipboardFileFormat"),
};

// The state is null when writing, so the two conditions about reading are false there, and a row
// with one of them as writeIf would never be written. When reading, a condition is judged by what
// the profile holds at that moment, which is why the row that sets the tested member must come
// earlier.
bool holds(Condition condition, const Profile& p, const ReadState* state, const Row& row)
{
    switch (condition) {
    case Condition::Always:
        return true;
    case Condition::PrinterFamily:
        return isPrinterFamily(p.Family);
    case Condition::OtherFamily:
        return !isPrinterFamily(p.Family);
    case Condition::Group3270:
        return GetFamilyGroup(p.Family) == kGroup3270;
    case Condition::ProxyHostSet:
        return !p.ProxyHostName.isEmpty();
    case Condition::SslOn:
        return p.SSLOptions != 0;
    case Condition::SshOn:
        return p.SSHOptions != 0;
    case Condition::HexPassThroughOn:
        return (p.PrintOptions & printopt::HexPassThrough) != 0;
    case Condition::SslKeyRead:
        return state != nullptr && state->sslRead;
    case Condition::FileTransferFieldEmpty:
        // Goes through row.text, so this condition may be given to text rows only.
        return state != nullptr && state->fileTransferRead && (p.*row.text).isEmpty();
    }
    return false;
}

// A printer has no default object, and neither has a row without a link; both leave the profile
// unchanged.
void applyGroupDefault(Profile& p, Link link)
{
    switch (link) {
    case Link::KeyboardMap:
        p.SetDefaultKeyboardMap();
        break;
    case Link::ColorScheme:
        p.SetDefaultColorScheme();
        break;
    case Link::KeypadToolbar:
        p.SetDefaultKeypadToolbar();
        break;
    case Link::CustomToolbar:
        p.SetDefaultCustomToolbar();
        break;
    case Link::None:
    case Link::Printer:
        break;
    }
}

// A name read that the store or the machine does not know.
void checkLink(Profile& p, const SessionProfileEnvironment& environment, const Row& row)
{
    // Refers to the member itself, so after a default has been applied it no longer holds the name
    // that was read.
    const QString& name = p.*row.text;
    switch (row.link) {
    case Link::None:
        return;
    case Link::KeyboardMap:
        if (!environment.HasKeyboardMap(name))
            applyGroupDefault(p, row.link);
        return;
    case Link::ColorScheme:
        if (!environment.HasColorScheme(name))
            applyGroupDefault(p, row.link);
        return;
    case Link::KeypadToolbar:
    case Link::CustomToolbar:
        if (!environment.HasToolbar(name))
            applyGroupDefault(p, row.link);
        return;
    case Link::Printer:
        // An empty name is valid and is not looked up. Clearing an unknown one does not mark the
        // profile as modified, so the file keeps the printer's name until something else causes a
        // save.
        if (!name.isEmpty() && !environment.IsPrinterInstalled(name))
            p.PrinterName.clear();
        return;
    }
}

QString textOf(const char16_t* text)
{
    // An empty literal becomes a null string. Qt compares null and empty strings as equal, so the
    // NotDefault test in writeRow is not affected.
    return *text ? QString::fromUtf16(text) : QString();
}

bool readRow(Profile& p, ReadState& state, const Row& row)
{
    // A row that does not apply leaves its member untouched and counts as read without error.
    if (!holds(row.readIf, p, &state, row))
        return true;
    // A reader of its own bypasses the range check, the fall-back and the link check below and
    // must do what it needs of them itself. It is also the one way for a row to refuse the
    // profile, as the paths below return true.
    if (row.read)
        return row.read(p, state, row);
    switch (row.type) {
    case Type::Text:
        p.*row.text = state.file.text(row.key, textOf(row.fallBackText));
        // Follows the assignment, because it tests the name just stored and may replace it.
        checkLink(p, state.environment, row);
        return true;
    case Type::Number:
        row.number.set(p, state.file.number(row.key, row.low, row.high, fallBackOf(p, row)));
        return true;
    case Type::FileFormat:
        row.number.set(p, Profile::ParseFileFormat(state.file.text(row.key)));
        return true;
    case Type::Fields:
        break;
    }
    return true;
}

void writeRow(const Profile& p, Writer& out, const Row& row)
{
    if (!holds(row.writeIf, p, nullptr, row))
        return;
    // Numbers are settled here, since the tests on empty text further down do not suit them. With
    // Positive a paper tray of 0 leaves no key; with NotDefault a code page of -1 leaves none.
    if (row.type == Type::Number && !row.write) {
        const Number value = row.number.get(p);
        if ((row.when == When::Positive && value <= 0) ||
            (row.when == When::NotDefault && value == row.fallBack))
            return;
        out.value(row.key, num(value));
        return;
    }
    QString value;
    if (row.write)
        value = row.write(p, row);
    else if (row.type == Type::Text)
        value = p.*row.text;
    else if (row.type == Type::FileFormat)
        value = Profile::GetFileFormatName(static_cast<int>(row.number.get(p)));
    // Null and empty differ for When::Always: a write function returns a null text to leave its
    // key out, as writeProxyUser does without name and password, while an empty text that is not
    // null is written as a key without a value. The last branch serves NotDefault, which skips
    // empty texts too.
    const bool written = row.when == When::Always     ? !value.isNull()
                         : row.when == When::NotEmpty ? !value.isEmpty()
                         : !value.isEmpty() && value != textOf(row.fallBackText);
    if (written)
        out.value(row.key, value);
}

void defaultRow(Profile& p, SessionProfileEnvironment& environment, const Row& row)
{
    // The row's init setting decides first, then its own default function, and its type last.
    switch (row.init) {
    case Init::Keep:
        // SetDefaults on a profile already in use therefore does not touch the printer name, the
        // Attn, Sysreq and keep-alive strings or the hex pass-through pair.
        return;
    case Init::HostCodePage:
        p.*row.text = environment.DefaultCodePage();
        return;
    case Init::GroupDefault:
        applyGroupDefault(p, row.link);
        return;
    case Init::Default:
        break;
    }
    if (row.setDefault) {
        row.setDefault(p, environment);
        return;
    }
    switch (row.type) {
    case Type::Text:
        p.*row.text = textOf(row.fallBackText);
        break;
    case Type::Number:
    case Type::FileFormat:
        // File format rows carry no default of their own, so they get 0, the code without a name.
        row.number.set(p, row.fallBack);
        break;
    case Type::Fields:
        break;
    }
}

} // namespace

CTermoraSessionProfile::CTermoraSessionProfile(SessionProfileEnvironment& environment)
{
    SetDefaults(environment);
}

// Starts from the default constructor and then assigns. The count of open sessions is reset
// afterwards, because those sessions belong to the original and not to the copy.
CTermoraSessionProfile::CTermoraSessionProfile(const CTermoraSessionProfile& other)
    : CTermoraSessionProfile()
{
    *this = other;
    OpenSessionCount = 0;
}

CTermoraSessionProfile::~CTermoraSessionProfile() = default;

// No reset of the session count follows the assignment here, unlike in the copy constructor.
void CTermoraSessionProfile::CopyFrom(const CTermoraSessionProfile& other)
{
    *this = other;
}

// The members set before the loop have no row in the table, so nothing else would reset them. The
// loop then fills the rest in table order, in which later defaults build on earlier ones.
void CTermoraSessionProfile::SetDefaults(SessionProfileEnvironment& environment)
{
    OpenSessionCount = 0;
    Modified = false;
    FileName.clear();
    for (const Row& row : kRows)
        defaultRow(*this, environment, row);
}

// The file name is made from Name once and then kept. Changing Name directly would leave the old
// file name in place; SetName clears it so that it is made again.
QString CTermoraSessionProfile::GetFileName()
{
    if (FileName.isEmpty())
        FileName = MakeFileName(Name, QString::fromLatin1(kExtension));
    return FileName;
}

// Also replaces LogFile, including one the user had chosen. A printer profile named "Prod" gets a
// log file name made from "Prod %s". The file stored under the old name is not touched here.
void CTermoraSessionProfile::SetName(SessionProfileEnvironment& environment, const QString& name)
{
    Name = name;
    FileName.clear();
    OpenSessionCount = 0;
    // A printer session fills the placeholder with its job's name.
    const QString base = isPrinterFamily(Family) ? name + QStringLiteral(" %s") : name;
    // Without a data folder no log file is named: the user chooses one when logging.
    LogFile = environment.DataFolder().isEmpty()
                  ? QString()
                  : environment.DataFolder() + MakeFileName(base, environment.LogExtension());
    Modified = true;
}

void CTermoraSessionProfile::SetTerminalType(SessionProfileEnvironment& environment,
                                             std::uint32_t family, std::uint16_t rows,
                                             std::uint16_t columns)
{
    // Must be taken before Family is overwritten, or the comparison at the end would never find a
    // change.
    const std::uint32_t oldGroup = GetFamilyGroup(Family);
    Family = family;
    Rows = rows;
    Columns = columns;
    CTermoraTerminalTypes& types = environment.TerminalTypes();
    const TERMINALTYPE* type = types.FindType(family, rows, columns);
    // The name returned is not used: the call is made for its effect on the type list, which is
    // why FindType is asked a second time.
    if (type == nullptr) {
        types.GetTypeName(family, rows, columns);
        type = types.FindType(family, rows, columns);
    }
    // When no type is found even then, both texts become empty, while the family and the size
    // still have the values passed in.
    ModelName = type != nullptr ? type->name : QString();
    TelnetTerminalType = type != nullptr ? type->telnetTypes : QString();
    // A change of model within a group, such as another screen size, keeps the keyboard map,
    // colours and toolbars the user picked.
    if (GetFamilyGroup(family) != oldGroup)
        applyGroupDefaults(*this);
}

// Works from ModelName, which the caller must have set. An unknown name takes the family, size and
// telnet name of VT100.
void CTermoraSessionProfile::SetTerminalTypeByName(SessionProfileEnvironment& environment)
{
    const CTermoraTerminalTypes& types = environment.TerminalTypes();
    const TERMINALTYPE* type = types.FindTypeByName(ModelName);
    if (type == nullptr)
        type = types.FindTypeByName(QStringLiteral("VT100"));
    if (type != nullptr) {
        TelnetTerminalType = type->telnetTypes;
        Family = type->family;
        Rows = type->rows;
        Columns = type->columns;
    }
    // Done whether or not the group changed, unlike in SetTerminalType, and after Family is set,
    // because the defaults are chosen by it.
    applyGroupDefaults(*this);
}

void CTermoraSessionProfile::SetVtHostDefaults(SessionProfileEnvironment& environment)
{
    // Has to be set first, as the next call looks the type up by this name.
    ModelName = QStringLiteral("VT100");
    SetTerminalTypeByName(environment);
    SetUnixHostOptions();
}

// Option bits are only added, but the scroll-back size replaces what the profile had. The code
// page is set only on a UTF-8 desktop and otherwise stays as it was.
void CTermoraSessionProfile::SetUnixHostOptions()
{
    TerminalOptions |= termopt::LineWrap;
    if (platform::DesktopLocale::IsUtf8())
        ANSICodePage = kUtf8CodePage;
    ScrollBackLines = kUnixHostScrollBack;
    KeyboardOptions |= kbdopt::DestructiveBackspace;
}

void CTermoraSessionProfile::SetDefaultKeyboardMap()
{
    if (const GroupDefaults* defaults = groupDefaults(Family))
        SetKeyboardMapName(QString::fromLatin1(defaults->standard));
}

void CTermoraSessionProfile::SetDefaultColorScheme()
{
    if (const GroupDefaults* defaults = groupDefaults(Family))
        SetColorSchemeName(QString::fromLatin1(defaults->standard));
}

void CTermoraSessionProfile::SetDefaultKeypadToolbar()
{
    if (const GroupDefaults* defaults = groupDefaults(Family))
        SetKeypadToolbarName(QString::fromLatin1(defaults->standard));
}

// The one of the four defaults that uses the group's custom name; the others share the standard
// name.
void CTermoraSessionProfile::SetDefaultCustomToolbar()
{
    if (const GroupDefaults* defaults = groupDefaults(Family))
        SetCustomToolbarName(QString::fromLatin1(defaults->custom));
}

// An empty name means the store's default, looked up at every call, so a profile without a code
// page of its own follows a change of that default.
QString CTermoraSessionProfile::GetHostCodePage(const SessionProfileEnvironment& environment) const
{
    return LanguageFile.isEmpty() ? environment.DefaultCodePage() : LanguageFile;
}

QString
CTermoraSessionProfile::GetFileTransferCodePage(const SessionProfileEnvironment& environment) const
{
    return FileTransferCodePage.isEmpty() ? environment.DefaultCodePage() : FileTransferCodePage;
}

// Choosing the current default stores an empty name, which GetHostCodePage resolves again. Any
// other name is kept as given.
void CTermoraSessionProfile::SetHostCodePage(const SessionProfileEnvironment& environment,
                                             const QString& codePage)
{
    LanguageFile = codePage == environment.DefaultCodePage() ? QString() : codePage;
}

QString CTermoraSessionProfile::CodePagePath(const SessionProfileEnvironment& environment,
                                            const QString& name)
{
    // A name with a '/' is already a path and is returned unchanged, as is an empty one. Any other
    // name is looked for in the data folder.
    if (name.isEmpty() || name.contains(u'/'))
        return name;
    // A code page of the data folder; without one there is none to read.
    return environment.DataFolder().isEmpty() ? QString() : environment.DataFolder() + name;
}

// Follows the same rule as SetHostCodePage: the current default is stored as an empty name, which
// GetFileTransferCodePage resolves.
void CTermoraSessionProfile::SetFileTransferCodePage(const SessionProfileEnvironment& environment,
                                                     const QString& codePage)
{
    FileTransferCodePage = codePage == environment.DefaultCodePage() ? QString() : codePage;
}

// The reverse of ParseFileFormat for the codes 2 to 4. Other codes give a null text, so writeRow
// leaves the key out. A new format has to be added to both methods.
QString CTermoraSessionProfile::GetFileFormatName(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("ANSI");
    case 3:
        return QStringLiteral("UTF-8");
    case 4:
        return QStringLiteral("UNICODE");
    default:
        return QString();
    }
}

// The names must match exactly, capitals included: "ansi" gives 0, as does a missing key.
int CTermoraSessionProfile::ParseFileFormat(const QString& text)
{
    if (text == QStringLiteral("ANSI"))
        return 2;
    if (text == QStringLiteral("UNICODE"))
        return 4;
    if (text == QStringLiteral("UTF-8"))
        return 3;
    return 0;
}

// Has to list each member that is written scrambled, because WriteFile restricts access to the
// file by this answer. A member counts even when its key is not written, such as a proxy password
// without a proxy host.
bool CTermoraSessionProfile::HasSecret() const
{
    return !ProxyPassword.isEmpty() || !ClientCertificatePassword.isEmpty() ||
           !SSHPassphrase.isEmpty();
}

bool CTermoraSessionProfile::ReadFile(SessionProfileEnvironment& environment,
                                      const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    // Set before the checks, so the object carries the file name even when the read fails.
    FileName = fileName;
    if (app == nullptr || !isPlainFileName(fileName))
        return false;
    // Cleared before the rows are read, because some readers set it again: a font that was refused
    // or TLS settings taken from HostOptions must lead to a new write of the file.
    Modified = false;
    const Reader file(app, environment.DataFolder() + fileName);
    ReadState state{file, environment};
    // Stops at the first row that refuses the file. The members of earlier rows have then already
    // been changed, so after a false result the object is no usable profile.
    for (const Row& row : kRows) {
        if (!readRow(*this, state, row))
            return false;
    }
    // Can only be decided after the loop: the LUname row comes before TerminalOptions, so the name
    // read there is replaced here when the option is on.
    if (TerminalOptions & termopt::ComputerNameAsLu)
        LUname = environment.ClientComputerName();
    return true;
}

bool CTermoraSessionProfile::WriteFile(SessionProfileEnvironment& environment,
                                       const QString& fileName)
{
    // An unchanged profile counts as written, and neither its file nor its FileName is touched.
    if (!Modified)
        return true;
    platform::AppBase* app = platform::AppBase::instance();
    FileName = fileName;
    // Without a data folder nothing is written (the user was told that this run saves nothing);
    // the profile stays changed.
    if (app == nullptr || !isPlainFileName(fileName) || environment.DataFolder().isEmpty())
        return false;
    const QString path = environment.DataFolder() + fileName;
    // The mark and the mode are set before the Writer commits, not after the secrets have been
    // written. Mode 0600 lets the owner read and write and gives others nothing.
    if (HasSecret()) {
        platform::iniMarkSecret(path);
        // A file written before the secret was: the user's alone from now on (by the rule for
        // names written for the user; nothing there is no error).
        platform::setFileMode(path, 0600);
    }

    Writer write(path);
    // Needed because writeRow leaves out keys whose condition or value does not call for them.
    // Without the clearing, the old ProxyUser or PaperTray key would stay in the file and be read
    // again.
    if (!write.clearSection())
        return false;
    for (const Row& row : kRows)
        writeRow(*this, write, row);
    if (!write.commit())
        return false;
    // Reached only after a successful commit. The failure returns above leave the flag set, so the
    // profile is written again at the next save.
    Modified = false;
    return true;
}

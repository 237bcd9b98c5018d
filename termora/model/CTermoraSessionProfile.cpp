#include "termora/model/CTermoraSessionProfile.h"

#include "termora/model/CTermoraTerminalTypes.h"
#include "termora/model/ProfileFileWriter.h"
#include "termora/model/SessionProfileEnvironment.h"
#include "termora/model/TerminalFamilies.h"

#include "common/FileNames.h"
#include "common/StoredStringScrambler.h"
#include "common/TextSplit.h"
#include "platform/AppBase.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QStringList>
#include <limits>

namespace {

using Number = std::int64_t;

constexpr Number kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr Number kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr Number kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr Number kUInt32Max = std::numeric_limits<std::uint32_t>::max();

// Ranges of what a profile file may hold; a value outside reads as the default.
constexpr Number kMaxScreenSize = 999;  // rows or columns of a model
constexpr Number kMax3270Cells = 16383; // 14-bit buffer addresses
constexpr Number kMinAlternateRows = 24;
constexpr Number kMinAlternateColumns = 80;
constexpr Number kMaxKeepAliveMinutes = 999; // smaller values are minutes
constexpr Number kMaxKeepAliveMs = 32767000; // 32767 seconds, the Host page's limit
constexpr Number kMaxReconnectDelay = 99;
constexpr Number kMaxFontSize = 999; // points, or device units when negative
constexpr Number kMaxFontWeight = 1000;
constexpr Number kMaxSocketBuffer = 16 * 1024 * 1024;
constexpr Number kMinFileTransferBuffer = 1024;
constexpr Number kMaxFileTransferField = 65535;
constexpr Number kMaxPort = 65535;
constexpr Number kMaxProxyType = 5;
constexpr Number kMaxCodePage = 65535;

constexpr std::int32_t kDefaultProxyPort = 23;
constexpr std::int32_t kDefaultHostPort = 23;
constexpr std::int32_t kDefaultFileTransferBuffer = 8192;
constexpr std::int32_t kDefaultRekeyMinutes = 60;
constexpr std::int32_t kDefaultSocketBuffer = 8192;
constexpr std::uint32_t kHostOptionsProxy = 0x10;
constexpr std::uint32_t kHostOptionsOldTls = 0x3F00;
constexpr std::uint32_t kTerminalOptionsComputerName = 0x100;
constexpr std::uint32_t kPrintOptionsHexPassThrough = 0x10000;

const QString kProgramDefault = QStringLiteral("IND$FILE");
const QString kKeepAliveDefault = QStringLiteral("FFF1");

QString section()
{
    return QString::fromLatin1(CTermoraSessionProfile::kSection);
}

// The decimal value at the start of the text as the C library's atol reads it (blanks, sign,
// digits; no digits give 0). A value beyond what any field holds reads as the largest such
// value, which every range check refuses.
Number parseNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    Number value = 0;
    constexpr Number kLimit = Number(1) << 40;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value < kLimit)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

Number inRange(Number value, Number low, Number high, Number fallBack)
{
    return value >= low && value <= high ? value : fallBack;
}

// A field of a comma-separated value: empty gives the default, else its number checked against
// the range.
Number fieldNumber(const QString& field, Number low, Number high, Number fallBack)
{
    if (field.isEmpty())
        return fallBack;
    return inRange(parseNumber(field), low, high, fallBack);
}

bool isPrinterFamily(std::uint32_t family)
{
    return family == kFamily3287 || family == kFamily5250Printer;
}

// The profile reader removes one pair of enclosing quotes; a value that has such a pair of its
// own gets one more so that it reads back unchanged.
QString protectQuotes(const QString& text)
{
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
        text.back() == text.front())
        return text.front() + text + text.front();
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
    auto next32 = [&text] {
        return static_cast<std::int32_t>(
            fieldNumber(SplitAtChar(text, u','), kInt32Min, kInt32Max, 0));
    };
    auto nextByte = [&text] {
        return static_cast<std::uint8_t>(fieldNumber(SplitAtChar(text, u','), 0, 255, 0));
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
    font.faceName = text.left(ProfileFont::kMaxFaceLength);
    return font;
}

// The font size fields: points when positive, device units when negative, never 0.
bool validFontSize(Number value)
{
    return value != 0 && value >= -kMaxFontSize && value <= kMaxFontSize;
}

// "a.example:23,[fe80::1]:992" as "a.example,23,[fe80::1],992": in each entry the ':' before the
// port becomes ','. In a bracketed address that is the ':' after the ']'.
QString hostListToFile(const QString& hosts)
{
    QStringList entries = hosts.split(u',');
    for (QString& entry : entries) {
        qsizetype colon = -1;
        if (entry.startsWith(u'[')) {
            const qsizetype close = entry.indexOf(u']');
            if (close >= 0 && close + 1 < entry.size() && entry[close + 1] == u':')
                colon = close + 1;
        } else {
            colon = entry.lastIndexOf(u':');
        }
        if (colon >= 0)
            entry[colon] = u',';
    }
    return entries.join(u',');
}

// The reverse, in pairs; empty when the value is empty or a host has no port after it. A port
// that is not one reads as 23.
QString hostListFromFile(QString value)
{
    QStringList entries;
    while (!value.isEmpty()) {
        const QString host = SplitAtChar(value, u',');
        const QString port = SplitAtChar(value, u',');
        if (host.isEmpty() || port.isEmpty())
            return QString();
        entries.append(host + u':' +
                       QString::number(fieldNumber(port, 1, kMaxPort, kDefaultHostPort)));
    }
    return entries.join(u',');
}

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

const GroupDefaults* groupDefaults(std::uint32_t family)
{
    const std::uint32_t group = GetFamilyGroup(family);
    for (const GroupDefaults& defaults : kGroupDefaults) {
        if (defaults.group == group)
            return &defaults;
    }
    return nullptr;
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
    platform::AppBase* m_app;
    QString m_path;
};

// The writes of one profile file; stops at the first failure.
class Writer
{
public:
    explicit Writer(QString path) : m_file(std::move(path)) {}

    bool ok() const { return m_file.ok(); }

    bool clearSection() { return m_file.clearSection(section()); }

    // Written as it stands (but on one line), empty values too.
    void value(const char* key, const QString& text)
    {
        m_file.write(section(), QString::fromLatin1(key), protectQuotes(OneLine(text)));
    }

    // Written only when not empty.
    void text(const char* key, const QString& text)
    {
        if (!text.isEmpty())
            value(key, text);
    }

    void number(const char* key, Number number) { value(key, QString::number(number)); }

private:
    ProfileFileWriter m_file;
};

// The keyboard map, colour scheme and toolbars of the profile's terminal group.
void applyGroupDefaults(CTermoraSessionProfile& profile)
{
    profile.SetDefaultKeyboardMap();
    profile.SetDefaultColorScheme();
    profile.SetDefaultKeypadToolbar();
    profile.SetDefaultCustomToolbar();
}

// A file name that stays in the data folder.
bool isPlainFileName(const QString& fileName)
{
    return !fileName.isEmpty() && fileName != QStringLiteral(".") &&
           fileName != QStringLiteral("..") && !fileName.contains(u'/') &&
           !fileName.contains(QChar(0));
}

} // namespace

CTermoraSessionProfile::CTermoraSessionProfile(SessionProfileEnvironment& environment)
{
    SetDefaults(environment);
}

CTermoraSessionProfile::CTermoraSessionProfile(const CTermoraSessionProfile& other)
    : CTermoraSessionProfile()
{
    *this = other;
    OpenSessionCount = 0;
}

CTermoraSessionProfile::~CTermoraSessionProfile() = default;

void CTermoraSessionProfile::CopyFrom(const CTermoraSessionProfile& other)
{
    *this = other;
}

void CTermoraSessionProfile::SetDefaults(SessionProfileEnvironment& environment)
{
    OpenSessionCount = 0;
    Modified = false;

    Name.clear();
    Host.clear();
    FileName.clear();
    ScriptFile.clear();
    LogFile.clear();
    ClipboardFile.clear();
    PrinterFile.clear();
    LUname.clear();
    PrintScreenHeader.clear();
    PrintScreenFooter.clear();
    LanguageFile = environment.DefaultCodePage();

    ConnectTimeout = 0;
    SessionNumber = -1;
    PrinterReceiveTimeout = 0;
    AlternateRows = 24;
    AlternateColumns = 80;

    SetTerminalType(environment, kFamily3279, 24, 80);

    int points = 0;
    ScreenFont = environment.DefaultScreenFont(points);
    ScreenFontHeight = static_cast<std::int16_t>(points);
    ScreenFontWidth = 0;
    PrinterFont = ScreenFont;
    PrinterFont.weight = 400;
    PrinterFontPoints = ScreenFontHeight;
    PrinterFontWidth = 0;
    PrinterFontColor = 0;

    PrintScreensToSpool = 0;
    SessionOptions = 0;
    HostOptions = 0;
    TerminalOptions = 0;
    FontOptions = 0;
    PrintOptions = 0;
    PaperTray = 0;
    DisplayOptions = 0xA30;
    KeyboardOptions = 0x2;
    EditOptions = 0x1;
    TypeAheadBufferSize = 512;
    ReconnectDelay = 0;
    ScrollBackLines = static_cast<std::int16_t>(2 * Rows);

    applyGroupDefaults(*this);

    FileTransferPCFile.clear();
    FileTransferHostFile.clear();
    FileTransferOptions.clear();
    FileTransferCodePage.clear();
    FileTransferProgram = kProgramDefault;
    FileTransferFlags = 0x60;
    FileTransferHostSystem = 0;
    FileTransferPcFileOption = 0;
    FileTransferRecordFormat = 0;
    FileTransferLrecl = 0;
    FileTransferBlksize = 0;
    FileTransferSet = 1;
    FileTransferBufferSize = kDefaultFileTransferBuffer;

    ProxyHostName.clear();
    ProxyCommand.clear();
    ProxyUserName.clear();
    ProxyPassword.clear();
    ProxyPort = kDefaultProxyPort;
    ProxyType = 0;
    DDETopic.clear();
    MsgqName.clear();
    MsgqLib.clear();
    for (std::int32_t& margin : PageMargins)
        margin = 0;
    PageLines = 66;
    PageColumns = 80;

    KeepAliveInterval = 0;
    TcpNoDelay = 0;
    SoKeepAlive = 0;
    SoRcvBuf = kDefaultSocketBuffer;
    SoSndBuf = kDefaultSocketBuffer;

    ShortName = u' ';
    LongName.clear();
    SSLOptions = 0;
    ClientCertificateFile.clear();
    ClientCertificatePassword.clear();
    ServerCertificateFile.clear();
    CipherList.clear();
    SSHOptions = 0;
    SSHUserName.clear();
    SSHHostKey.clear();
    SSHPrivateKeyFile.clear();
    SSHPassphrase.clear();
    SSHRekeyMinutes = 0;
    ANSICodePage = -1;
    LogFileFormat = 0;
    PrinterFileFormat = 0;
    ClipboardFileFormat = 0;
}

QString CTermoraSessionProfile::GetFileName()
{
    if (FileName.isEmpty())
        FileName = MakeFileName(Name, QString::fromLatin1(kExtension));
    return FileName;
}

void CTermoraSessionProfile::SetName(SessionProfileEnvironment& environment, const QString& name)
{
    Name = name;
    FileName.clear();
    OpenSessionCount = 0;
    // A printer session fills the placeholder with its job's name.
    const QString base = isPrinterFamily(Family) ? name + QStringLiteral(" %s") : name;
    LogFile = environment.DataFolder() + MakeFileName(base, environment.LogExtension());
    Modified = true;
}

void CTermoraSessionProfile::SetTerminalType(SessionProfileEnvironment& environment,
                                             std::uint32_t family, std::uint16_t rows,
                                             std::uint16_t columns)
{
    const std::uint32_t oldGroup = GetFamilyGroup(Family);
    Family = family;
    Rows = rows;
    Columns = columns;
    CTermoraTerminalTypes& types = environment.TerminalTypes();
    const TERMINALTYPE* type = types.FindType(family, rows, columns);
    if (type == nullptr) {
        types.GetTypeName(family, rows, columns);
        type = types.FindType(family, rows, columns);
    }
    ModelName = type != nullptr ? type->name : QString();
    TelnetTerminalType = type != nullptr ? type->telnetTypes : QString();
    if (GetFamilyGroup(family) != oldGroup)
        applyGroupDefaults(*this);
}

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
    applyGroupDefaults(*this);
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

void CTermoraSessionProfile::SetDefaultCustomToolbar()
{
    if (const GroupDefaults* defaults = groupDefaults(Family))
        SetCustomToolbarName(QString::fromLatin1(defaults->custom));
}

QString CTermoraSessionProfile::GetHostCodePage(const SessionProfileEnvironment& environment) const
{
    return LanguageFile.isEmpty() ? environment.DefaultCodePage() : LanguageFile;
}

QString
CTermoraSessionProfile::GetFileTransferCodePage(const SessionProfileEnvironment& environment) const
{
    return FileTransferCodePage.isEmpty() ? environment.DefaultCodePage() : FileTransferCodePage;
}

void CTermoraSessionProfile::SetHostCodePage(const SessionProfileEnvironment& environment,
                                             const QString& codePage)
{
    LanguageFile = codePage == environment.DefaultCodePage() ? QString() : codePage;
}

void CTermoraSessionProfile::SetFileTransferCodePage(const SessionProfileEnvironment& environment,
                                                     const QString& codePage)
{
    FileTransferCodePage = codePage == environment.DefaultCodePage() ? QString() : codePage;
}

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

bool CTermoraSessionProfile::HasSecret() const
{
    return !ProxyPassword.isEmpty() || !ClientCertificatePassword.isEmpty() ||
           !SSHPassphrase.isEmpty();
}

bool CTermoraSessionProfile::ReadFile(SessionProfileEnvironment& environment,
                                      const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    FileName = fileName;
    if (app == nullptr || !isPlainFileName(fileName))
        return false;
    Modified = false;
    const Reader read(app, environment.DataFolder() + fileName);

    Name = read.text("Name");
    if (Name.isEmpty())
        return false;
    Host = hostListFromFile(read.text("Host"));
    if (Host.isEmpty())
        return false;
    ConnectTimeout = static_cast<std::int32_t>(read.number("ConnectTimeout", 0, kInt32Max, 0));

    {
        QString value = read.text("TerminalType");
        const std::uint32_t family = GetFamilyFromName(SplitAtChar(value, u','));
        const Number rows = fieldNumber(SplitAtChar(value, u','), 1, kMaxScreenSize, 0);
        const Number columns = fieldNumber(SplitAtChar(value, u','), 1, kMaxScreenSize, 0);
        if (family == 0 || rows == 0 || columns == 0)
            return false;
        if (GetFamilyGroup(family) == kGroup3270 && rows * columns > kMax3270Cells)
            return false;
        Family = family;
        Rows = static_cast<std::uint16_t>(rows);
        Columns = static_cast<std::uint16_t>(columns);
        ModelName = environment.TerminalTypes().GetTypeName(family, Rows, Columns);
        if (ModelName.isEmpty())
            return false;
        TelnetTerminalType = SplitAtChar(value, u',');
        if (TelnetTerminalType.isEmpty())
            return false;
        const Number alternateRows =
            fieldNumber(SplitAtChar(value, u','), kMinAlternateRows, kMaxScreenSize, 0);
        const Number alternateColumns =
            fieldNumber(SplitAtChar(value, u','), kMinAlternateColumns, kMaxScreenSize, 0);
        if (alternateRows != 0 && alternateColumns != 0) {
            AlternateRows = static_cast<std::uint16_t>(alternateRows);
            AlternateColumns = static_cast<std::uint16_t>(alternateColumns);
        }
    }

    LUname = read.text("LUname");
    LanguageFile = read.text("LanguageFile");
    ScriptFile = read.text("ScriptFile");
    LogFile = read.text("LogFile");
    ClipboardFile = read.text("ClipboardFile");

    SetKeyboardMapName(read.text("KeyboardMapName"));
    if (!environment.HasKeyboardMap(KeyboardMapName))
        SetDefaultKeyboardMap();
    SetColorSchemeName(read.text("ColorSchemeName"));
    if (!environment.HasColorScheme(ColorSchemeName))
        SetDefaultColorScheme();
    SetKeypadToolbarName(read.text("KeypadToolbarName"));
    if (!environment.HasToolbar(KeypadToolbarName))
        SetDefaultKeypadToolbar();
    SetCustomToolbarName(read.text("CustomToolbarName"));
    if (!environment.HasToolbar(CustomToolbarName))
        SetDefaultCustomToolbar();

    // A font that is not installed here, or whose size makes no sense, leaves the default font;
    // the next save writes the file anew.
    if (QString value = read.text("ScreenFont"); !value.isEmpty()) {
        const Number height = fieldNumber(SplitAtChar(value, u','), kInt32Min, kInt32Max, 0);
        const Number width = fieldNumber(SplitAtChar(value, u','), 0, kMaxFontSize, 0);
        const ProfileFont font = parseFont(value);
        if (validFontSize(height) && width >= 0 && (height < 0 || width == 0) &&
            environment.IsFontInstalled(font.faceName)) {
            ScreenFontHeight = static_cast<std::int16_t>(height);
            ScreenFontWidth = static_cast<std::int16_t>(width);
            ScreenFont = font;
        } else {
            Modified = true;
        }
    }
    if (QString value = read.text("PrinterFont"); !value.isEmpty()) {
        const Number points = fieldNumber(SplitAtChar(value, u','), 1, kMaxFontSize, 0);
        const Number width = fieldNumber(SplitAtChar(value, u','), -kInt16Max, kInt16Max, 0);
        const Number color = fieldNumber(SplitAtChar(value, u','), kInt32Min, kUInt32Max, 0);
        const ProfileFont font = parseFont(value);
        if (points != 0 && environment.IsFontInstalled(font.faceName)) {
            PrinterFontPoints = static_cast<std::int16_t>(points);
            PrinterFontWidth = static_cast<std::int16_t>(width);
            PrinterFontColor = static_cast<std::uint32_t>(color);
            PrinterFont = font;
        } else {
            Modified = true;
        }
    }

    if (isPrinterFamily(Family)) {
        PrintScreenHeader = read.text("PrinterInitString");
        PrintScreenFooter = read.text("PrinterTermString");
        PrinterReceiveTimeout =
            static_cast<std::int32_t>(read.number("PrinterReceiveTimeout", 0, kInt32Max, 0));
    } else {
        PrintScreenHeader = read.text("PrintScreenHeader");
        PrintScreenFooter = read.text("PrintScreenFooter");
    }

    PrinterFile = read.text("PrinterFile");
    PrintScreensToSpool =
        static_cast<std::int32_t>(read.number("PrintScreensToSpool", 0, kInt16Max, 0));
    // Option words are bit sets; the Windows program writes them signed.
    auto optionWord = [&read](const char* key, std::uint32_t current) {
        return static_cast<std::uint32_t>(read.number(key, kInt32Min, kUInt32Max, current));
    };
    SessionOptions = optionWord("SessionOptions", SessionOptions);
    HostOptions = optionWord("HostOptions", HostOptions);
    TerminalOptions = optionWord("TerminalOptions", TerminalOptions);
    FontOptions = optionWord("FontOptions", FontOptions);
    PrintOptions = optionWord("PrintOptions", PrintOptions);
    DisplayOptions = optionWord("DisplayOptions", DisplayOptions);
    KeyboardOptions = optionWord("KeyboardOptions", KeyboardOptions);
    EditOptions = optionWord("EditOptions", EditOptions);

    // Older files give the interval in minutes.
    {
        Number interval = read.number("KeepAliveInterval", 0, kMaxKeepAliveMs, KeepAliveInterval);
        if (interval >= 1 && interval <= kMaxKeepAliveMinutes)
            interval *= 60000;
        KeepAliveInterval = static_cast<std::int32_t>(interval);
    }

    SessionNumber =
        static_cast<std::int16_t>(read.number("SessionNumber", -1, kInt16Max, SessionNumber));
    ScrollBackLines =
        static_cast<std::int16_t>(read.number("ScrollBackLines", 0, kInt16Max, ScrollBackLines));
    TypeAheadBufferSize = static_cast<std::int16_t>(
        read.number("TypeAheadBufferSize", 0, kInt16Max, TypeAheadBufferSize));
    ReconnectDelay = static_cast<std::int16_t>(
        read.number("ReconnectDelay", 0, kMaxReconnectDelay, ReconnectDelay));
    PaperTray = static_cast<std::int16_t>(read.number("PaperTray", 0, kInt16Max, PaperTray));

    // The texts once stood in the first five fields; newer files keep them in keys of their own.
    if (QString value = read.text("FileTransfer"); !value.isEmpty()) {
        auto textField = [&value, &read](const char* key, const QString& fallBack = QString()) {
            const QString field = SplitAtChar(value, u',');
            return field.isEmpty() ? read.text(key, fallBack) : field;
        };
        auto numberField = [&value](Number low, Number high, Number fallBack) {
            return static_cast<std::int32_t>(
                fieldNumber(SplitAtChar(value, u','), low, high, fallBack));
        };
        FileTransferPCFile = textField("FileTransferPCFile");
        FileTransferHostFile = textField("FileTransferHostFile");
        FileTransferOptions = textField("FileTransferOptions");
        FileTransferCodePage = textField("FileTransferCodePage");
        FileTransferProgram = textField("FileTransferProgram", kProgramDefault);
        FileTransferFlags = static_cast<std::uint8_t>(numberField(0, 255, 0x60));
        FileTransferHostSystem = numberField(0, 2, 0);
        FileTransferPcFileOption = numberField(0, 2, 0);
        FileTransferRecordFormat = numberField(0, 3, 0);
        FileTransferLrecl = numberField(0, kMaxFileTransferField, 0);
        FileTransferBlksize = numberField(0, kMaxFileTransferField, 0);
        FileTransferBufferSize =
            numberField(kMinFileTransferBuffer, kMaxFileTransferField, kDefaultFileTransferBuffer);
    }

    {
        QString value = read.text("ProxyHost");
        ProxyHostName = SplitAtChar(value, u',');
        ProxyPort = static_cast<std::int32_t>(
            fieldNumber(SplitAtChar(value, u','), 1, kMaxPort, kDefaultProxyPort));
        ProxyCommand = read.text("ProxyCommand");
        Number type = read.number("ProxyType", 0, kMaxProxyType, -1);
        if (type == -1) {
            // Older files: ProxySocks with the proxy bit of HostOptions, 0 meaning the command
            // proxy.
            type = 0;
            if (HostOptions & kHostOptionsProxy) {
                const Number socks = read.number("ProxySocks", -1, kMaxProxyType, -1);
                type = socks == -1 ? 0 : socks == 0 ? 4 : socks;
            }
        }
        ProxyType = static_cast<std::int32_t>(type);
        QString user = read.text("ProxyUser");
        ProxyUserName = SplitAtChar(user, u',');
        ProxyPassword = UnscrambleStoredString(user);
    }

    DDETopic = read.text("DDETopic");
    PrinterName = read.text("PrinterName");
    if (QString value = read.text("PageLayout"); !value.isEmpty()) {
        for (std::int32_t& margin : PageMargins)
            margin =
                static_cast<std::int32_t>(fieldNumber(SplitAtChar(value, u','), 0, kInt32Max, 0));
        PageLines = static_cast<std::int32_t>(
            fieldNumber(SplitAtChar(value, u','), 1, kInt16Max, PageLines));
        PageColumns = static_cast<std::int32_t>(
            fieldNumber(SplitAtChar(value, u','), 1, kInt16Max, PageColumns));
    }
    if (!PrinterName.isEmpty() && !environment.IsPrinterInstalled(PrinterName))
        PrinterName.clear();

    MsgqName = read.text("MsgqName");
    MsgqLib = read.text("MsgqLib");
    {
        QString value = read.text("PanelbridgeId");
        const QString letter = SplitAtChar(value, u',').toUpper();
        LongName = value;
        ShortName =
            letter.size() == 1 && letter[0] >= u'A' && letter[0] <= u'Z' ? letter[0] : QChar(u' ');
    }

    if (QString value = read.text("SSLOptions"); !value.isEmpty()) {
        SSLOptions = static_cast<std::uint32_t>(
            fieldNumber(SplitAtChar(value, u','), kInt32Min, kUInt32Max, 0));
        ClientCertificateFile = SplitAtChar(value, u',');
        ClientCertificatePassword = UnscrambleStoredString(SplitAtChar(value, u','));
        ServerCertificateFile = SplitAtChar(value, u',');
        CipherList = read.text("CipherList");
    } else if (HostOptions & kHostOptionsOldTls) {
        SSLOptions = (HostOptions >> 8) & 0x3F;
        Modified = true;
    }

    if (QString value = read.text("SSHOptions"); !value.isEmpty()) {
        SSHOptions = static_cast<std::uint32_t>(
            fieldNumber(SplitAtChar(value, u','), kInt32Min, kUInt32Max, 0));
        SSHUserName = SplitAtChar(value, u',');
        SSHRekeyMinutes = static_cast<std::int32_t>(
            fieldNumber(SplitAtChar(value, u','), 0, kInt32Max, kDefaultRekeyMinutes));
        SSHHostKey = SplitAtChar(value, u',');
        SSHPrivateKeyFile = SplitAtChar(value, u',');
        // The rest: a pass phrase stored as typed may hold commas.
        const QString prefix = QString::fromLatin1(kScrambledPrefix);
        SSHPassphrase =
            value.startsWith(prefix) ? UnscrambleStoredString(value.mid(prefix.size())) : value;
    }

    AttnKeyString = read.text("AttnKeyString");
    SysreqKeyString = read.text("SysreqKeyString");
    KeepAliveString = read.text("KeepAliveString", kKeepAliveDefault);
    TcpNoDelay = static_cast<std::int32_t>(read.number("TCP_NODELAY", 0, 1, 0));
    SoKeepAlive = static_cast<std::int32_t>(read.number("SO_KEEPALIVE", 0, 1, 0));
    SoRcvBuf = static_cast<std::int32_t>(
        read.number("SO_RCVBUF", 1, kMaxSocketBuffer, kDefaultSocketBuffer));
    SoSndBuf = static_cast<std::int32_t>(
        read.number("SO_SNDBUF", 1, kMaxSocketBuffer, kDefaultSocketBuffer));

    if (PrintOptions & kPrintOptionsHexPassThrough) {
        QString value = read.text("HexPassThrough");
        HexPassThroughStart = SplitAtChar(value, u',');
        HexPassThroughEnd = SplitAtChar(value, u',');
    }
    if (TerminalOptions & kTerminalOptionsComputerName)
        LUname = environment.ClientComputerName();

    ANSICodePage = static_cast<std::int32_t>(read.number("ANSICodePage", -1, kMaxCodePage, -1));
    LogFileFormat = ParseFileFormat(read.text("LogFileFormat"));
    PrinterFileFormat = ParseFileFormat(read.text("PrinterFileFormat"));
    ClipboardFileFormat = ParseFileFormat(read.text("ClipboardFileFormat"));
    return true;
}

bool CTermoraSessionProfile::WriteFile(SessionProfileEnvironment& environment,
                                       const QString& fileName)
{
    if (!Modified)
        return true;
    platform::AppBase* app = platform::AppBase::instance();
    FileName = fileName;
    if (app == nullptr || !isPlainFileName(fileName))
        return false;
    const QString path = environment.DataFolder() + fileName;
    if (HasSecret()) {
        platform::iniMarkSecret(path);
        if (QFile::exists(path))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    Writer write(path);
    if (!write.clearSection())
        return false;

    write.text("Name", Name);
    if (ConnectTimeout > 0)
        write.number("ConnectTimeout", ConnectTimeout);
    write.text("Host", hostListToFile(Host));
    write.value("TerminalType",
                fields({GetFamilyName(Family), num(Rows), num(Columns), TelnetTerminalType,
                        num(AlternateRows), num(AlternateColumns)}));
    write.text("LUname", LUname);
    write.text("LanguageFile", LanguageFile);
    write.text("ScriptFile", ScriptFile);
    write.text("LogFile", LogFile);
    write.text("ClipboardFile", ClipboardFile);
    write.text("KeyboardMapName", KeyboardMapName);
    write.text("ColorSchemeName", ColorSchemeName);
    write.text("KeypadToolbarName", KeypadToolbarName);
    write.text("CustomToolbarName", CustomToolbarName);
    write.value("ScreenFont",
                fields({num(ScreenFontHeight), num(ScreenFontWidth), fontText(ScreenFont)}));
    write.value("PrinterFont",
                fields({num(PrinterFontPoints), num(PrinterFontWidth),
                        num(static_cast<std::int32_t>(PrinterFontColor)), fontText(PrinterFont)}));
    if (isPrinterFamily(Family)) {
        write.text("PrinterInitString", PrintScreenHeader);
        write.text("PrinterTermString", PrintScreenFooter);
        if (PrinterReceiveTimeout > 0)
            write.number("PrinterReceiveTimeout", PrinterReceiveTimeout);
    } else {
        write.text("PrintScreenHeader", PrintScreenHeader);
        write.text("PrintScreenFooter", PrintScreenFooter);
    }
    write.text("PrinterFile", PrinterFile);
    write.number("PrintScreensToSpool", PrintScreensToSpool);
    write.number("SessionOptions", static_cast<std::int32_t>(SessionOptions));
    write.number("HostOptions", static_cast<std::int32_t>(HostOptions));
    write.number("TerminalOptions", static_cast<std::int32_t>(TerminalOptions));
    write.number("FontOptions", static_cast<std::int32_t>(FontOptions));
    write.number("PrintOptions", static_cast<std::int32_t>(PrintOptions));
    write.number("DisplayOptions", static_cast<std::int32_t>(DisplayOptions));
    write.number("KeyboardOptions", static_cast<std::int32_t>(KeyboardOptions));
    write.number("EditOptions", static_cast<std::int32_t>(EditOptions));
    write.number("KeepAliveInterval", KeepAliveInterval);
    write.number("SessionNumber", SessionNumber);
    write.number("TypeAheadBufferSize", TypeAheadBufferSize);
    write.number("ScrollBackLines", ScrollBackLines);
    write.number("ReconnectDelay", ReconnectDelay);
    if (PaperTray > 0)
        write.number("PaperTray", PaperTray);

    if (GetFamilyGroup(Family) == kGroup3270) {
        write.value(
            "FileTransfer",
            fields({QString(), QString(), QString(), QString(), QString(), num(FileTransferFlags),
                    num(FileTransferHostSystem), num(FileTransferPcFileOption),
                    num(FileTransferRecordFormat), num(FileTransferLrecl), num(FileTransferBlksize),
                    num(FileTransferBufferSize)}));
        write.text("FileTransferPCFile", FileTransferPCFile);
        write.text("FileTransferHostFile", FileTransferHostFile);
        write.text("FileTransferOptions", FileTransferOptions);
        write.text("FileTransferCodePage", FileTransferCodePage);
        if (FileTransferProgram != kProgramDefault)
            write.text("FileTransferProgram", FileTransferProgram);
    }

    if (!ProxyHostName.isEmpty()) {
        write.value("ProxyHost", ProxyHostName + u',' + QString::number(ProxyPort));
        write.text("ProxyCommand", ProxyCommand);
        write.number("ProxyType", ProxyType);
        if (!ProxyUserName.isEmpty() || !ProxyPassword.isEmpty())
            write.value("ProxyUser", ProxyUserName + u',' + ScrambleStoredString(ProxyPassword));
    }
    write.text("DDETopic", DDETopic);
    write.text("PrinterName", PrinterName);
    write.value("PageLayout", fields({num(PageMargins[0]), num(PageMargins[1]), num(PageMargins[2]),
                                      num(PageMargins[3]), num(PageLines), num(PageColumns)}));
    write.text("MsgqName", MsgqName);
    write.text("MsgqLib", MsgqLib);
    if (ShortName != u' ')
        write.value("PanelbridgeId", QString(ShortName) + u',' + LongName);
    if (SSLOptions != 0) {
        write.value(
            "SSLOptions",
            fields({num(static_cast<std::int32_t>(SSLOptions)), ClientCertificateFile,
                    ScrambleStoredString(ClientCertificatePassword), ServerCertificateFile}));
        write.text("CipherList", CipherList);
    }
    if (SSHOptions != 0) {
        const QString passphrase =
            SSHPassphrase.isEmpty()
                ? QString()
                : QString::fromLatin1(kScrambledPrefix) + ScrambleStoredString(SSHPassphrase);
        write.value("SSHOptions",
                    fields({num(static_cast<std::int32_t>(SSHOptions)), SSHUserName,
                            num(SSHRekeyMinutes), SSHHostKey, SSHPrivateKeyFile, passphrase}));
    }
    write.text("AttnKeyString", AttnKeyString);
    write.text("SysreqKeyString", SysreqKeyString);
    write.text("KeepAliveString", KeepAliveString);
    write.number("TCP_NODELAY", TcpNoDelay);
    write.number("SO_KEEPALIVE", SoKeepAlive);
    write.number("SO_RCVBUF", SoRcvBuf);
    write.number("SO_SNDBUF", SoSndBuf);
    if (PrintOptions & kPrintOptionsHexPassThrough)
        write.value("HexPassThrough", HexPassThroughStart + u',' + HexPassThroughEnd);
    if (ANSICodePage != -1)
        write.number("ANSICodePage", ANSICodePage);
    write.text("LogFileFormat", GetFileFormatName(LogFileFormat));
    write.text("PrinterFileFormat", GetFileFormatName(PrinterFileFormat));
    write.text("ClipboardFileFormat", GetFileFormatName(ClipboardFileFormat));

    if (!write.ok())
        return false;
    Modified = false;
    return true;
}

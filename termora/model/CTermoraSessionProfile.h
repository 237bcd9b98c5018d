#pragma once
// Every setting of one session: where to connect, the terminal model, fonts, colours, keyboard
// map, printing, file transfer, proxy, TLS and SSH, socket options and the option words the session
// engine tests.
//
// A profile lives in its own file "<name>.tsp" in the data folder, one section "Session Profile",
// read and written only through the application's profile functions with the file's full path.
// The file is outside input: a size, count or code out of its range reads as the default, and
// what makes the profile unusable (no name, no host list, an unknown terminal model) fails the
// read. Texts are written without line breaks.
//
// Secrets: the proxy password, the client certificate's password and the SSH key's pass phrase are
// stored scrambled (ScrambleStoredString). The pass phrase is written as kScrambledPrefix followed
// by the scrambled text; a value without that prefix is a pass phrase stored as typed by an older
// file and is taken as it stands. A file that holds a secret is made with mode 0600.
//
// Profiles are plain values: the settings store holds them by shared pointer, sessions keep their
// own reference, dialogs edit copies. For the GUI thread only.

#include "termora/model/ProfileFont.h"

#include <QChar>
#include <QString>
#include <cstdint>

class SessionProfileEnvironment;

class CTermoraSessionProfile
{
public:
    static constexpr const char* kSection = "Session Profile";
    static constexpr const char* kExtension = "tsp";
    // Marks a scrambled SSH pass phrase in the file.
    static constexpr const char* kScrambledPrefix = "{S}";

    // Every text empty, then SetDefaults.
    explicit CTermoraSessionProfile(SessionProfileEnvironment& environment);
    // A copy whose OpenSessionCount is 0.
    CTermoraSessionProfile(const CTermoraSessionProfile& other);
    // The same as CopyFrom (every member is a value).
    CTermoraSessionProfile& operator=(const CTermoraSessionProfile& other) = default;
    ~CTermoraSessionProfile();

    // Copies every persistent field, FileName, Modified and OpenSessionCount.
    void CopyFrom(const CTermoraSessionProfile& other);
    void SetDefaults(SessionProfileEnvironment& environment);

    // Reads the file (name without folder) from the data folder. False when the profile is
    // unusable: no name, no host list or a host without a port, an unknown terminal model or
    // size, no Telnet terminal type. Clears Modified unless a stored font was not installed or
    // the TLS settings were moved out of HostOptions.
    bool ReadFile(SessionProfileEnvironment& environment, const QString& fileName);
    // Writes the file when Modified is set, in one atomic write: a failure leaves the file as it
    // was. True when nothing had to be written or the write succeeded; Modified is cleared only
    // then. A failed write was reported by the profile functions.
    bool WriteFile(SessionProfileEnvironment& environment, const QString& fileName);
    // FileName; when empty it is first made from Name and the extension "tsp".
    QString GetFileName();

    void SetName(SessionProfileEnvironment& environment, const QString& name);
    // The family and size must name a model of the list. A change of terminal group applies the
    // group's default keyboard map, colour scheme and toolbars.
    void SetTerminalType(SessionProfileEnvironment& environment, std::uint32_t family,
                         std::uint16_t rows, std::uint16_t columns);
    // Takes the model named ModelName (else "VT100"); ModelName keeps its text.
    void SetTerminalTypeByName(SessionProfileEnvironment& environment);
    // A new profile for a VT host: the VT100 model and the Unix host options below.
    void SetVtHostDefaults(SessionProfileEnvironment& environment);
    // What a Unix shell expects of a character session: "Enable line wrap" (autowrap starts on:
    // Unix hosts assume automatic margins for the terminal types announced), the UTF-8 code page when the desktop's locale is UTF-8, 1000 lines of
    // scroll-back, and "Destructive Backspace" (Backspace sends DEL, the erase character).
    void SetUnixHostOptions();
    static constexpr std::int32_t kUtf8CodePage = 65001;
    static constexpr std::int16_t kUnixHostScrollBack = 1000;

    void SetKeyboardMapName(const QString& name) { KeyboardMapName = name; }
    void SetColorSchemeName(const QString& name) { ColorSchemeName = name; }
    void SetKeypadToolbarName(const QString& name) { KeypadToolbarName = name; }
    void SetCustomToolbarName(const QString& name) { CustomToolbarName = name; }
    // The default of the family's group; a family outside the three groups changes nothing.
    void SetDefaultKeyboardMap();
    void SetDefaultColorScheme();
    void SetDefaultKeypadToolbar();
    void SetDefaultCustomToolbar();

    // LanguageFile (FileTransferCodePage), or the default code page when it is empty.
    QString GetHostCodePage(const SessionProfileEnvironment& environment) const;
    QString GetFileTransferCodePage(const SessionProfileEnvironment& environment) const;
    // Store the text, or an empty text when it equals the default code page (case counts).
    void SetHostCodePage(const SessionProfileEnvironment& environment, const QString& codePage);
    void SetFileTransferCodePage(const SessionProfileEnvironment& environment,
                                 const QString& codePage);
    // Where a code page file named in a profile is: a name without a folder is in the data folder.
    static QString CodePagePath(const SessionProfileEnvironment& environment, const QString& name);

    // 2 "ANSI", 3 "UTF-8", 4 "UNICODE", anything else empty; and back (exact, else 0).
    static QString GetFileFormatName(int code);
    static int ParseFileFormat(const QString& text);

    // Every member, bookkeeping included.
    bool operator==(const CTermoraSessionProfile& other) const = default;

    // Bookkeeping (not in the file).
    QString FileName;
    bool Modified = false;
    // Open sessions using this profile; a copy starts at 0.
    std::int16_t OpenSessionCount = 0;

    // The persistent fields. Their defaults, ranges and keys are in one table of the
    // implementation, which SetDefaults, ReadFile and WriteFile all walk.

    // Connection.
    QString Name;
    // Entries "host:port" separated by ','; an IPv6 address in brackets.
    QString Host;
    std::int32_t ConnectTimeout{};

    // Terminal model.
    std::uint32_t Family{};
    std::uint16_t Rows{};
    std::uint16_t Columns{};
    QString TelnetTerminalType;
    std::uint16_t AlternateRows{};
    std::uint16_t AlternateColumns{};
    QString ModelName;

    QString LUname;
    QString LanguageFile;
    QString ScriptFile;
    QString LogFile;
    QString ClipboardFile;
    QString KeyboardMapName;
    QString ColorSchemeName;
    QString KeypadToolbarName;
    QString CustomToolbarName;

    // Fonts.
    std::int16_t ScreenFontHeight{};
    std::int16_t ScreenFontWidth{};
    ProfileFont ScreenFont;
    std::int16_t PrinterFontPoints{};
    std::int16_t PrinterFontWidth{};
    std::uint32_t PrinterFontColor{};
    ProfileFont PrinterFont;

    // Printing. The header and footer are the printer's init and term strings for printer
    // families.
    QString PrintScreenHeader;
    QString PrintScreenFooter;
    std::int32_t PrinterReceiveTimeout{};
    QString PrinterFile;
    QString PrinterName;
    std::int32_t PrintScreensToSpool{};
    std::int16_t PaperTray{};
    std::int32_t PageMargins[4]{};
    std::int32_t PageLines{};
    std::int32_t PageColumns{};
    QString HexPassThroughStart;
    QString HexPassThroughEnd;

    // Option words; their bits are named in SessionProfileOptions.h.
    std::uint32_t SessionOptions{};
    std::uint32_t HostOptions{};
    std::uint32_t TerminalOptions{};
    std::uint32_t FontOptions{};
    std::uint32_t PrintOptions{};
    std::uint32_t DisplayOptions{};
    std::uint32_t KeyboardOptions{};
    std::uint32_t EditOptions{};

    std::int32_t KeepAliveInterval{}; // milliseconds, 0 = off
    std::int16_t SessionNumber{};
    std::int16_t ScrollBackLines{};
    std::int16_t TypeAheadBufferSize{};
    std::int16_t ReconnectDelay{};

    // File transfer.
    std::uint8_t FileTransferFlags{};
    std::int32_t FileTransferHostSystem{};
    std::int32_t FileTransferPcFileOption{};
    std::int32_t FileTransferRecordFormat{};
    std::int32_t FileTransferLrecl{};
    std::int32_t FileTransferBlksize{};
    std::int32_t FileTransferBufferSize{};
    std::int32_t FileTransferSet{};
    QString FileTransferPCFile;
    QString FileTransferHostFile;
    QString FileTransferOptions;
    QString FileTransferCodePage;
    QString FileTransferProgram;

    // Proxy.
    QString ProxyHostName;
    std::int32_t ProxyPort{};
    QString ProxyCommand;
    std::int32_t ProxyType{}; // a proxytype code
    QString ProxyUserName;
    QString ProxyPassword;

    QString DDETopic;
    QString MsgqName;
    QString MsgqLib;
    QChar ShortName{};
    QString LongName;

    // TLS.
    std::uint32_t SSLOptions{};
    QString ClientCertificateFile;
    QString ClientCertificatePassword;
    QString ServerCertificateFile;
    QString CipherList;

    // SSH.
    std::uint32_t SSHOptions{};
    QString SSHUserName;
    std::int32_t SSHRekeyMinutes{};
    QString SSHHostKey;
    QString SSHPrivateKeyFile;
    QString SSHPassphrase;

    QString AttnKeyString;
    QString SysreqKeyString;
    QString KeepAliveString;

    // Socket options.
    std::int32_t TcpNoDelay{};
    std::int32_t SoKeepAlive{};
    std::int32_t SoRcvBuf{};
    std::int32_t SoSndBuf{};

    std::int32_t ANSICodePage{};
    std::int32_t LogFileFormat{};
    std::int32_t PrinterFileFormat{};
    std::int32_t ClipboardFileFormat{};

private:
    // Only for the copy constructor, which assigns every member at once.
    CTermoraSessionProfile() = default;

    bool HasSecret() const;
};

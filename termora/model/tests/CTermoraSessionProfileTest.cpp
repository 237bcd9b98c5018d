/*
 * Checks that a session profile survives the trip between its text file, its fields in memory and
 * the file written back. Tests put a small file into a sandboxed data folder, or fill a profile by
 * hand, then compare fields, stored values or whole files. A fake environment says which maps,
 * schemes, fonts and printers exist, so the fallbacks taken on reading are predictable. Two kinds
 * of bad input are kept apart: a faulty host list or terminal type makes ReadFile fail, while
 * other values out of range are replaced by defaults. Modified links the steps: tests raise it
 * before a save, a successful write clears it, and a failed one leaves it set.
 */
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/tests/QStringPrinting.h"
#include "termora/model/CTermoraTerminalTypes.h"
#include "termora/model/SessionProfileEnvironment.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include "common/StoredStringScrambler.h"
#include "platform/AppBase.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

namespace {

// The store's side, with a few installed fonts, printers and named objects.
class FakeEnvironment : public SessionProfileEnvironment
{
public:
    explicit FakeEnvironment(QString folder) : m_folder(std::move(folder)) {}

    QString DataFolder() const override { return m_folder; }
    // The code page tests use this same name to see how a profile stores the default, so the two
    // must change together.
    QString DefaultCodePage() const override { return QStringLiteral("037.cpg"); }
    QString LogExtension() const override { return QStringLiteral("log"); }
    CTermoraTerminalTypes& TerminalTypes() override { return m_types; }
    // One name is known to each of the three lookups below. Any other name a file gives counts as
    // missing, which is how the tests reach the fallback to the family's default.
    bool HasKeyboardMap(const QString& name) const override { return name == u"My Map"; }
    bool HasColorScheme(const QString& name) const override { return name == u"My Colours"; }
    bool HasToolbar(const QString& name) const override { return name == u"My Keypad"; }
    // Gives its result in two parts: the font by value and the size through the points argument.
    // The weight 700 and size 10 turn up again in the defaults test and in the missing font test.
    ProfileFont DefaultScreenFont(int& points) const override
    {
        points = 10;
        ProfileFont font;
        font.height = -13;
        font.weight = 700;
        font.pitchAndFamily = 49;
        font.faceName = QStringLiteral("Mono");
        return font;
    }
    // Courier New is known besides the default Mono, so a test can tell a font taken from the file
    // from one that was left at its default.
    bool IsFontInstalled(const QString& face) const override
    {
        return face == u"Mono" || face == u"Courier New";
    }
    bool IsPrinterInstalled(const QString& printer) const override { return printer == u"Laser"; }
    QString ClientComputerName() const override { return QStringLiteral("WORKSTATION"); }

private:
    QString m_folder;
    // Handed out by non-const reference, so the profiles made within one test share this object,
    // and it has to outlive their use of it.
    CTermoraTerminalTypes m_types;
};

// GoogleTest builds a new fixture for each test, so the environment and its terminal types start
// afresh and no test depends on the order in which they run.
class SessionProfileTest : public ::testing::Test
{
protected:
    // The trailing slash matters: path() and the expected log file names simply append a file name
    // to the folder. The folder must exist before the first file is written, hence the mkpath in
    // the body.
    SessionProfileTest() : env(sandbox.root() + QStringLiteral("/data/"))
    {
        QDir().mkpath(env.DataFolder());
    }

    QString path(const QString& file) const { return env.DataFolder() + file; }

    // Writes UTF-8 with bare line feeds and no byte-order mark, so the tests that use it also
    // cover reading that form. It returns void because ASSERT_TRUE needs that. A failure here ends
    // the helper, not the test that called it.
    void writeProfile(const QString& file, const QString& body)
    {
        ASSERT_TRUE(testfiles::writeBytes(path(file), ("[Session Profile]\n" + body).toUtf8()));
    }

    // A profile of the given keys on top of a minimal valid one.
    std::unique_ptr<CTermoraSessionProfile> load(const QString& extraKeys, bool* ok = nullptr)
    {
        // The fixed keys are the ones a readable profile needs, a host pair and a valid terminal
        // type, so a test of some other key cannot fail because of them.
        writeProfile(
            QStringLiteral("t.tsp"),
            QStringLiteral("Name=T\nHost=h,23\nTerminalType=3279,24,80,IBM-3278-2-E,24,80\n") +
                extraKeys);
        auto profile = std::make_unique<CTermoraSessionProfile>(env);
        // The result goes to the caller only through ok. Without that argument a failed read shows
        // up just as unexpected field values in the returned profile.
        const bool result = profile->ReadFile(env, QStringLiteral("t.tsp"));
        if (ok != nullptr)
            *ok = result;
        return profile;
    }

    // The value of a key as written (quotes included), or a null text.
    QString writtenValue(const QString& file, const QString& key) const
    {
        // Splits at CRLF, which is what WriteFile produces. A file made by writeProfile has bare
        // line feeds and would come back as a single line, so this is for files the profile wrote
        // itself.
        const QStringList lines =
            QString::fromUtf8(testfiles::readBytes(path(file))).split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            // The equals sign is part of the prefix: without it, a search for FileTransfer would
            // also match FileTransferHostFile. The first matching line wins.
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1);
        }
        // A null text means that the key is absent, while a key with nothing after the equals sign
        // gives an empty one. Tests that expect a key not to be written therefore ask isNull(),
        // not isEmpty().
        return QString();
    }

    // Saves as out.tsp and returns one value from it. The file stays in place, so a test can fetch
    // further keys of the same save with writtenValue.
    QString writeAndGet(CTermoraSessionProfile& profile, const QString& key)
    {
        profile.Modified = true;
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns a text.
        EXPECT_TRUE(profile.WriteFile(env, QStringLiteral("out.tsp")));
        return writtenValue(QStringLiteral("out.tsp"), key);
    }

    // Must stay declared before env: members are built in order of declaration, and the
    // constructor takes env's folder from sandbox.root().
    ConfigSandbox sandbox;
    platform::AppBase app;
    FakeEnvironment env;
};

TEST_F(SessionProfileTest, DefaultsAreThoseOfA3279Model2)
{
    const CTermoraSessionProfile profile(env);
    EXPECT_EQ(profile.Family, kFamily3279);
    EXPECT_EQ(profile.Rows, 24);
    EXPECT_EQ(profile.Columns, 80);
    EXPECT_EQ(profile.ModelName, u"IBM 3279-2 (24x80)");
    EXPECT_EQ(profile.TelnetTerminalType, u"IBM-3278-2-E");
    EXPECT_EQ(profile.KeyboardMapName, u"3270 Default");
    EXPECT_EQ(profile.ColorSchemeName, u"3270 Default");
    EXPECT_EQ(profile.KeypadToolbarName, u"3270 Default");
    EXPECT_EQ(profile.CustomToolbarName, u"3270 Custom");
    // Comes from the environment's DefaultCodePage, not from a constant of the profile.
    EXPECT_EQ(profile.LanguageFile, u"037.cpg");
    EXPECT_EQ(profile.ScrollBackLines, 48);
    // 0xA30 is 2608 in decimal, the form in which DisplayOptions stands in the sample files below.
    EXPECT_EQ(profile.DisplayOptions, 0xA30u);
    EXPECT_EQ(profile.KeyboardOptions, 0x2u);
    EXPECT_EQ(profile.EditOptions, 0x1u);
    EXPECT_EQ(profile.TypeAheadBufferSize, 512);
    EXPECT_EQ(profile.SessionNumber, -1);
    EXPECT_EQ(profile.ProxyPort, 23);
    EXPECT_EQ(profile.PageLines, 66);
    EXPECT_EQ(profile.PageColumns, 80);
    EXPECT_EQ(profile.SoRcvBuf, 8192);
    EXPECT_EQ(profile.SoSndBuf, 8192);
    EXPECT_EQ(profile.ANSICodePage, -1);
    EXPECT_EQ(profile.FileTransferProgram, u"IND$FILE");
    // 0x60 is 96 in decimal, the sixth field of FileTransfer in the sample files.
    EXPECT_EQ(profile.FileTransferFlags, 0x60);
    EXPECT_EQ(profile.FileTransferBufferSize, 8192);
    // Size and weight of the screen font come from FakeEnvironment::DefaultScreenFont. The printer
    // font does not take its weight from there: it is 400, not 700.
    EXPECT_EQ(profile.ScreenFontHeight, 10);
    EXPECT_EQ(profile.ScreenFont.weight, 700);
    EXPECT_EQ(profile.PrinterFont.weight, 400);
    EXPECT_EQ(profile.PrinterFontPoints, 10);
    EXPECT_EQ(profile.AlternateRows, 24);
    EXPECT_EQ(profile.AlternateColumns, 80);
    // Filling in the defaults does not count as a change, so a new profile that nobody touched is
    // not marked for saving.
    EXPECT_FALSE(profile.Modified);
}

// A profile as the Windows program leaves it: UTF-16LE with a byte-order mark, CRLF line ends.
const char16_t kWindowsProfile[] =
    u"[Session Profile]\r\n"
    u"Name=Payroll Host\r\n"
    u"ConnectTimeout=30\r\n"
    u"Host=mvs1.example,23,[fe80::1],992\r\n"
    u"TerminalType=3279,43,80,IBM-3278-4-E,24,80\r\n"
    u"LUname=LU01\r\n"
    u"KeyboardMapName=My Map\r\n"
    u"ColorSchemeName=Gone Scheme\r\n"
    u"ScreenFont=12,0,-16,0,0,0,400,0,0,0,0,3,2,1,49,Courier New\r\n"
    u"PrinterFont=9,0,255,-12,0,0,0,400,0,0,0,0,3,2,1,49,Courier New\r\n"
    u"PrintScreenHeader=\"\"Quoted header\"\"\r\n"
    u"PrintScreensToSpool=0\r\n"
    u"SessionOptions=-2147483648\r\n"
    u"HostOptions=19\r\n"
    u"TerminalOptions=8\r\n"
    u"FontOptions=1\r\n"
    u"PrintOptions=0\r\n"
    u"DisplayOptions=2608\r\n"
    u"KeyboardOptions=2\r\n"
    u"EditOptions=1\r\n"
    u"KeepAliveInterval=5\r\n"
    u"SessionNumber=3\r\n"
    u"TypeAheadBufferSize=512\r\n"
    u"ScrollBackLines=86\r\n"
    u"ReconnectDelay=10\r\n"
    u"FileTransfer=,,,,,96,1,2,1,80,3120,0\r\n"
    u"FileTransferHostFile=PAY.DATA\r\n"
    u"ProxyHost=proxy.example,1080\r\n"
    u"ProxyType=3\r\n"
    u"ProxyUser=joe,000RKOP\r\n"
    u"PrinterName=Laser\r\n"
    u"PageLayout=500,500,500,500,60,132\r\n"
    u"PanelbridgeId=b,Payroll\r\n"
    u"SSLOptions=53,client.pem,000RKOP,server.pem\r\n"
    u"CipherList=HIGH:!aNULL\r\n"
    u"SSHOptions=802,joe,,SHA256:abc,id_rsa,typed,phrase\r\n"
    u"KeepAliveString=FFF1\r\n"
    u"TCP_NODELAY=1\r\n"
    u"SO_KEEPALIVE=0\r\n"
    u"SO_RCVBUF=8192\r\n"
    u"SO_SNDBUF=4096\r\n"
    u"LogFileFormat=UTF-8\r\n";

// What this program writes for it.
const char kWrittenProfile[] = "[Session Profile]\r\n"
                               "Name=Payroll Host\r\n"
                               "ConnectTimeout=30\r\n"
                               "Host=mvs1.example,23,[fe80::1],992\r\n"
                               "TerminalType=3279,43,80,IBM-3278-4-E,24,80\r\n"
                               "LUname=LU01\r\n"
                               "KeyboardMapName=My Map\r\n"
                               "ColorSchemeName=3270 Default\r\n"
                               "KeypadToolbarName=3270 Default\r\n"
                               "CustomToolbarName=3270 Custom\r\n"
                               "ScreenFont=12,0,-16,0,0,0,400,0,0,0,0,3,2,1,49,Courier New\r\n"
                               "PrinterFont=9,0,255,-12,0,0,0,400,0,0,0,0,3,2,1,49,Courier New\r\n"
                               "PrintScreenHeader=\"\"Quoted header\"\"\r\n"
                               "PrintScreensToSpool=0\r\n"
                               "SessionOptions=-2147483648\r\n"
                               "HostOptions=19\r\n"
                               "TerminalOptions=8\r\n"
                               "FontOptions=1\r\n"
                               "PrintOptions=0\r\n"
                               "DisplayOptions=2608\r\n"
                               "KeyboardOptions=2\r\n"
                               "EditOptions=1\r\n"
                               "KeepAliveInterval=300000\r\n"
                               "SessionNumber=3\r\n"
                               "TypeAheadBufferSize=512\r\n"
                               "ScrollBackLines=86\r\n"
                               "ReconnectDelay=10\r\n"
                               "FileTransfer=,,,,,96,1,2,1,80,3120,8192\r\n"
                               "FileTransferHostFile=PAY.DATA\r\n"
                               "ProxyHost=proxy.example,1080\r\n"
                               "ProxyType=3\r\n"
                               "ProxyUser=joe,000RKOP\r\n"
                               "PrinterName=Laser\r\n"
                               "PageLayout=500,500,500,500,60,132\r\n"
                               "PanelbridgeId=B,Payroll\r\n"
                               "SSLOptions=53,client.pem,000RKOP,server.pem\r\n"
                               "CipherList=HIGH:!aNULL\r\n"
                               "SSHOptions=802,joe,60,SHA256:abc,id_rsa,{S}";
// ... the scrambled pass phrase, then:
const char kWrittenProfileTail[] = "\r\n"
                                   "KeepAliveString=FFF1\r\n"
                                   "TCP_NODELAY=1\r\n"
                                   "SO_KEEPALIVE=0\r\n"
                                   "SO_RCVBUF=8192\r\n"
                                   "SO_SNDBUF=4096\r\n"
                                   "LogFileFormat=UTF-8\r\n";

// The two texts above differ where reading normalises a value. The unknown scheme becomes the
// default one, the absent toolbar names appear with their defaults, 5 minutes become 300000, the
// transfer buffer size 0 becomes 8192, the letter b becomes B and the empty rekey time becomes 60.
// Everything else has to come back unchanged, in the same order of keys.
TEST_F(SessionProfileTest, WindowsFileLoadsAndWritesBack)
{
    QByteArray bytes("\xFF\xFE", 2);
    const QString text = QString::fromUtf16(kWindowsProfile);
    // The size is doubled because append counts bytes and a QString holds 16-bit units. The units
    // are copied in the machine's own byte order, which agrees with the FF FE mark on a
    // little-endian machine.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(testfiles::writeBytes(path(QStringLiteral("Payroll Host.tsp")), bytes));

    CTermoraSessionProfile profile(env);
    ASSERT_TRUE(profile.ReadFile(env, QStringLiteral("Payroll Host.tsp")));
    EXPECT_EQ(profile.Name, u"Payroll Host");
    // In memory each host is joined to its port by a colon and the entries are separated by
    // commas. In the file both separators are commas, so the list reads there as host, port, host,
    // port.
    EXPECT_EQ(profile.Host, u"mvs1.example:23,[fe80::1]:992");
    EXPECT_EQ(profile.ModelName, u"IBM 3279-4 (43x80)");
    EXPECT_EQ(profile.KeyboardMapName, u"My Map");
    EXPECT_EQ(profile.ColorSchemeName, u"3270 Default"); // no such scheme
    EXPECT_EQ(profile.ScreenFontHeight, 12);
    EXPECT_EQ(profile.ScreenFont.faceName, u"Courier New");
    EXPECT_EQ(profile.ScreenFont.height, -16);
    EXPECT_EQ(profile.PrinterFontColor, 255u);
    // Reading takes one pair of outer quotes off. The file holds two at each end, so one pair
    // remains as part of the text.
    EXPECT_EQ(profile.PrintScreenHeader, u"\"Quoted header\"");
    // The option words are stored as signed decimals: -2147483648 is the 32-bit pattern
    // 0x80000000, so the top bit must survive the conversion both ways.
    EXPECT_EQ(profile.SessionOptions, 0x80000000u);
    // The file says 5, which is below 1000 and so counts as minutes: 5 * 60000 = 300000
    // milliseconds.
    EXPECT_EQ(profile.KeepAliveInterval, 300000);
    EXPECT_EQ(profile.FileTransferFlags, 96);
    EXPECT_EQ(profile.FileTransferHostFile, u"PAY.DATA");
    EXPECT_EQ(profile.FileTransferBufferSize, 8192);
    EXPECT_EQ(profile.ProxyPassword, u"abc");
    EXPECT_EQ(profile.ClientCertificatePassword, u"abc");
    EXPECT_EQ(profile.ShortName, u'B');
    EXPECT_EQ(profile.LongName, u"Payroll");
    // The third field of SSHOptions is empty in the file, which yields 60, and the written file
    // then states that number.
    EXPECT_EQ(profile.SSHRekeyMinutes, 60);
    // The pass phrase is the last field of SSHOptions and takes the rest of the line, so its comma
    // does not start a new field. Without the {S} mark the text is taken as it stands.
    EXPECT_EQ(profile.SSHPassphrase, u"typed,phrase"); // stored as typed by the older program
    EXPECT_EQ(profile.LogFileFormat, 3);
    // The replacements made so far, such as the scheme name and the keep-alive unit, do not raise
    // Modified. A missing screen font does, as a later test shows.
    EXPECT_FALSE(profile.Modified);

    profile.Modified = true;
    ASSERT_TRUE(profile.WriteFile(env, QStringLiteral("Payroll Host.tsp")));
    EXPECT_FALSE(profile.Modified);
    // The literal stops right after {S}. The scrambled text is computed here, so the expectation
    // follows ScrambleStoredString if its output ever changes.
    const QByteArray expected = QByteArray(kWrittenProfile) +
                                ScrambleStoredString(QStringLiteral("typed,phrase")).toLatin1() +
                                kWrittenProfileTail;
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(testfiles::readBytes(path(QStringLiteral("Payroll Host.tsp"))).toStdString(),
              expected.toStdString());
    // The file already existed, made by writeBytes above, so this checks the mode after a file is
    // replaced and not just for a new one. 0600 lets only the owner read and write.
    EXPECT_EQ(testfiles::modeOf(path(QStringLiteral("Payroll Host.tsp"))), 0600u);

    // And reads back to the same profile.
    CTermoraSessionProfile again(env);
    // Now the file holds milliseconds, the {S} form and the quoted header as this program writes
    // them, so this read covers the other form of each value.
    ASSERT_TRUE(again.ReadFile(env, QStringLiteral("Payroll Host.tsp")));
    EXPECT_EQ(again.SSHPassphrase, u"typed,phrase");
    EXPECT_EQ(again.KeepAliveInterval, 300000);
    EXPECT_EQ(again.PrintScreenHeader, profile.PrintScreenHeader);
    EXPECT_EQ(again.Host, profile.Host);
}

// The value must consist of complete pairs of host and port. Host=h1,23,h2 has three fields and
// makes the file unusable, and so does a missing or empty value. A complete pair with a bad port
// is kept, with port 23 in place of the bad one.
TEST_F(SessionProfileTest, HostListReading)
{
    struct Case
    {
        const char* line; // nullptr: no Host key
        const char* host; // nullptr: the file is unusable
    };
    const Case cases[] = {
        {"Host=h1,23,h2,992", "h1:23,h2:992"},
        {"Host=[fe80::1],992", "[fe80::1]:992"},
        {"Host=h1", nullptr},
        {"Host=h1,23,h2", nullptr},
        {"Host=h1,", nullptr},
        {"Host=", nullptr},
        {nullptr, nullptr},
        {"Host=h1,telnet", "h1:23"}, // not a port
        {"Host=h1,70000", "h1:23"},  // out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(none)");
        // Does not use load(), which would supply a Host key of its own. The terminal type is
        // valid, so the host line alone decides whether the file can be read.
        writeProfile(QStringLiteral("h.tsp"),
                     QStringLiteral("Name=H\nTerminalType=VT100,24,80,vt100,24,80\n") +
                         (c.line ? QString::fromLatin1(c.line) + u'\n' : QString()));
        CTermoraSessionProfile profile(env);
        const bool ok = profile.ReadFile(env, QStringLiteral("h.tsp"));
        // A null host in the table doubles as the expected failure, and Host is compared only
        // after a successful read.
        EXPECT_EQ(ok, c.host != nullptr);
        if (ok) {
            EXPECT_EQ(profile.Host, QString::fromLatin1(c.host));
        }
    }
}

// The reverse of the reading test: the colon before each port turns into a comma while the colons
// within a bracketed IPv6 address stay. An entry without a colon is written as a single field.
TEST_F(SessionProfileTest, HostListWriting)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[fe80::1]:23", "[fe80::1],23"},
        {"a.example:23,[fe80::1]:992", "a.example,23,[fe80::1],992"},
        {"noport", "noport"},
    };
    for (const auto& [memory, written] : cases) {
        SCOPED_TRACE(memory);
        CTermoraSessionProfile profile(env);
        profile.Name = QStringLiteral("W");
        profile.Host = QString::fromLatin1(memory);
        EXPECT_EQ(writeAndGet(profile, QStringLiteral("Host")), QString::fromLatin1(written));
    }
}

// What a profile accepts on reading, it writes back to the same list.
TEST_F(SessionProfileTest, HostListWritesBackWhatItReads)
{
    // These values work out if the port is cut off at the last colon of an entry. h:x:23 must give
    // the host h:x and port 23; a cut at the first colon would give h and x:23. Brackets must not
    // mislead the cut either: [a]:b:23 still has the host [a]:b.
    const std::pair<const char*, const char*> cases[] = {
        {"[h,23", "[h:23"},         // a bracket without its closing one
        {"[x]y,23", "[x]y:23"},
        {"[a]:b,23", "[a]:b:23"},
        {"h:x,23", "h:x:23"},
        {"h1,23,[fe80::1],992", "h1:23,[fe80::1]:992"},
    };
    for (const auto& [value, host] : cases) {
        SCOPED_TRACE(value);
        writeProfile(QStringLiteral("h.tsp"),
                     QStringLiteral("Name=H\nTerminalType=VT100,24,80,vt100,24,80\nHost=") +
                         QString::fromLatin1(value) + u'\n');
        CTermoraSessionProfile profile(env);
        ASSERT_TRUE(profile.ReadFile(env, QStringLiteral("h.tsp")));
        EXPECT_EQ(profile.Host, QString::fromLatin1(host));
        profile.Modified = true;
        // Overwrites the file that was just read, so the second read can only see what WriteFile
        // produced.
        ASSERT_TRUE(profile.WriteFile(env, QStringLiteral("h.tsp")));
        CTermoraSessionProfile back(env);
        ASSERT_TRUE(back.ReadFile(env, QStringLiteral("h.tsp")));
        EXPECT_EQ(back.Host, profile.Host);
    }
}

// Every member of the file holds a value other than its default, is written and reads back as
// it was; a printer profile carries the printer's own keys.
TEST_F(SessionProfileTest, EveryMemberSurvivesASave)
{
    // Two passes are needed because the family decides which keys are written: no single profile
    // carries both the screen's and the printer's keys.
    for (const bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "3287" : "3279");
        CTermoraSessionProfile p(env);
        p.Name = QStringLiteral("Every Member");
        p.Host = QStringLiteral("a.example:2023,[fe80::1]:992");
        p.ConnectTimeout = 15;
        if (printer)
            p.SetTerminalType(env, kFamily3287, 24, 80);
        else
            p.SetTerminalType(env, kFamily3279, 32, 80);
        // Set after SetTerminalType, which puts in a telnet type of its own and, when the family
        // group changes, its own map, scheme and toolbar names. In the other order the values
        // under test could be overwritten.
        p.TelnetTerminalType = QStringLiteral("IBM-3278-3-E;IBM-3278-3");
        p.AlternateRows = 27;
        p.AlternateColumns = 132;
        p.LUname = QStringLiteral("LU02");
        p.LanguageFile = QStringLiteral("500.cpg");
        p.ScriptFile = QStringLiteral("/s/start.scr");
        p.LogFile = QStringLiteral("/l/every.log");
        p.ClipboardFile = QStringLiteral("/c/clip.txt");
        // The names of the map, scheme, toolbars, fonts and printer in this test must be ones that
        // FakeEnvironment knows. Any other would be replaced or cleared on reading, and the
        // comparison at the end would fail.
        p.KeyboardMapName = QStringLiteral("My Map");
        p.ColorSchemeName = QStringLiteral("My Colours");
        p.KeypadToolbarName = QStringLiteral("My Keypad");
        p.CustomToolbarName = QStringLiteral("My Keypad");
        // Negative on purpose: a screen font width is kept only with a negative height. With 12
        // and 8 the width would read back as 0.
        p.ScreenFontHeight = -16;
        p.ScreenFontWidth = 8;
        p.ScreenFont = {-16, 8, 1, 2, 700, 1, 1, 1, 2, 3, 4, 5, 49, QStringLiteral("Courier New")};
        p.PrinterFontPoints = 9;
        p.PrinterFontWidth = -3;
        p.PrinterFontColor = 0x80FF10;
        p.PrinterFont = {-12, 0, 0, 0, 400, 0, 1, 0, 0, 3, 2, 1, 34, QStringLiteral("Mono")};
        // The text has quotes of its own, which must survive the pair that reading takes off. The
        // footer adds a comma, which must not split the value.
        p.PrintScreenHeader = QStringLiteral("'quoted header'");
        p.PrintScreenFooter = QStringLiteral("footer, with comma");
        // Only a printer profile stores this value. Set on the 3279 as well, it would be lost in
        // the file and the final comparison would fail.
        if (printer)
            p.PrinterReceiveTimeout = 30;
        p.PrinterFile = QStringLiteral("/p/out.prn");
        p.PrinterName = QStringLiteral("Laser");
        p.PrintScreensToSpool = 4;
        p.PaperTray = 7;
        p.PageMargins[0] = 1;
        p.PageMargins[1] = 2;
        p.PageMargins[2] = 3;
        p.PageMargins[3] = 4;
        p.PageLines = 60;
        p.PageColumns = 132;
        p.HexPassThroughStart = QStringLiteral("<<");
        p.HexPassThroughEnd = QStringLiteral(">>");
        // Has the top bit set, so it is stored as the negative number -2147483647 and must come
        // back as the same unsigned word.
        p.SessionOptions = 0x80000001;
        p.HostOptions = hostopt::AutoReconnect | hostopt::UseProxy | hostopt::UseIPv6;
        p.TerminalOptions = termopt::NullSpaceProcessing | termopt::TermoraEDisabled;
        p.FontOptions = fontopt::ScaleToWindow;
        p.PrintOptions = printopt::HexPassThrough | printopt::Landscape;
        p.DisplayOptions = dispopt::CursorBar | dispopt::KeypadToolbar;
        p.KeyboardOptions = kbdopt::TypeAheadDisabled | kbdopt::UpperCaseInput;
        p.EditOptions = editopt::PasteStream | editopt::AutoCopy;
        // At least 1000, so it is read back as milliseconds. A value from 1 to 999 would be taken
        // for minutes and would not survive.
        p.KeepAliveInterval = 30000;
        p.SessionNumber = 5;
        p.ScrollBackLines = 100;
        p.TypeAheadBufferSize = 64;
        p.ReconnectDelay = 9;
        p.FileTransferFlags = ftflag::Ascii | ftflag::Append;
        p.FileTransferHostSystem = 1;
        p.FileTransferPcFileOption = 2;
        p.FileTransferRecordFormat = 3;
        p.FileTransferLrecl = 80;
        p.FileTransferBlksize = 3120;
        p.FileTransferBufferSize = 4096;
        p.FileTransferPCFile = QStringLiteral("/f/pc.txt");
        p.FileTransferHostFile = QStringLiteral("PAY.DATA");
        p.FileTransferOptions = QStringLiteral("LRECL(80)");
        p.FileTransferCodePage = QStringLiteral("273.cpg");
        p.FileTransferProgram = QStringLiteral("APVUFILE");
        p.ProxyHostName = QStringLiteral("proxy.example");
        p.ProxyPort = 1080;
        p.ProxyCommand = QStringLiteral("open %h %p");
        p.ProxyType = proxytype::Socks5;
        p.ProxyUserName = QStringLiteral("joe");
        p.ProxyPassword = QStringLiteral("proxy secret");
        p.DDETopic = QStringLiteral("TOPIC");
        p.MsgqName = QStringLiteral("QSYSOPR");
        p.MsgqLib = QStringLiteral("QSYS");
        p.ShortName = u'Q';
        // The comma is harmless because the long name is the last field of its key and takes the
        // rest of the line. The same holds for SSHPassphrase below.
        p.LongName = QStringLiteral("Long, name");
        p.SSLOptions = sslopt::TlsV1_2 | sslopt::StartTls | sslopt::AcceptSelfSigned;
        p.ClientCertificateFile = QStringLiteral("/k/client.pem");
        p.ClientCertificatePassword = QStringLiteral("cert secret");
        p.ServerCertificateFile = QStringLiteral("/k/server.pem");
        p.CipherList = QStringLiteral("HIGH:!aNULL");
        p.SSHOptions = sshopt::MethodV2 | sshopt::AuthPublicKey;
        p.SSHUserName = QStringLiteral("sshuser");
        p.SSHRekeyMinutes = 30;
        p.SSHHostKey = QStringLiteral("SHA256:abc");
        p.SSHPrivateKeyFile = QStringLiteral("/k/id_ed25519");
        p.SSHPassphrase = QStringLiteral("pass, phrase");
        p.AttnKeyString = QStringLiteral("FFF4");
        p.SysreqKeyString = QStringLiteral("FFF2");
        p.KeepAliveString = QStringLiteral("Attn");
        p.TcpNoDelay = 1;
        p.SoKeepAlive = 1;
        p.SoRcvBuf = 65536;
        p.SoSndBuf = 4096;
        p.ANSICodePage = 1252;
        // The formats are stored by name, and 2, 3 and 4 each have one, while 1 has none. The
        // three members take different codes, so a mix-up of their keys would show.
        p.LogFileFormat = 2;
        p.PrinterFileFormat = 3;
        p.ClipboardFileFormat = 4;
        p.Modified = true;
        ASSERT_TRUE(p.WriteFile(env, QStringLiteral("every.tsp")));

        CTermoraSessionProfile back(env);
        ASSERT_TRUE(back.ReadFile(env, QStringLiteral("every.tsp")));
        EXPECT_FALSE(back.Modified);
        // Written again, the file is the same: a failure shows the key that differs.
        back.Modified = true;
        ASSERT_TRUE(back.WriteFile(env, QStringLiteral("again.tsp")));
        EXPECT_EQ(testfiles::readBytes(path(QStringLiteral("again.tsp"))).toStdString(),
                  testfiles::readBytes(path(QStringLiteral("every.tsp"))).toStdString());
        // The two profiles were last saved under different names, so FileName is made equal before
        // the comparison.
        back.FileName = p.FileName;
        // Equal files alone prove less: a member that is neither written nor read would be missing
        // from both files without a difference. Comparing with the original profile can catch
        // that.
        EXPECT_TRUE(back == p);
    }
}

// The unit depends on the size of the number: up to 999 it counts minutes, so 999 gives 999 *
// 60000 = 59940000, and from 1000 on it counts milliseconds. Empty, negative, non-numeric and far
// too large values switch the interval off with 0.
TEST_F(SessionProfileTest, KeepAliveMinutesAndMilliseconds)
{
    const std::pair<const char*, int> cases[] = {
        {"5", 300000}, {"999", 59940000}, {"1000", 1000}, {"0", 0},
        {"", 0},       {"-5", 0},         {"abc", 0},     {"99999999", 0},
    };
    for (const auto& [value, ms] : cases) {
        SCOPED_TRACE(value);
        auto profile = load(QStringLiteral("KeepAliveInterval=%1\n").arg(QLatin1StringView(value)));
        EXPECT_EQ(profile->KeepAliveInterval, ms);
        // Writing always uses milliseconds. One minute is already 60000, well above the limit of
        // 999, so a converted value is never multiplied a second time when the file is read again.
        EXPECT_EQ(writeAndGet(*profile, QStringLiteral("KeepAliveInterval")), QString::number(ms));
    }
}

// The fields are family, rows, columns, telnet type, alternate rows and alternate columns. A bad
// family, screen size or telnet type makes the file unusable, whereas a bad alternate size falls
// back to 24 by 80, also when it is left out as in the 5250P line.
TEST_F(SessionProfileTest, TerminalTypes)
{
    struct Case
    {
        const char* value;
        const char* model; // nullptr: unusable
        int alternateRows;
        int alternateColumns;
    };
    // The size 30 by 100 passes for the 3279 with IBM-DYNAMIC but not for the 3278 with a fixed
    // model's type. Even a dynamic screen is limited: 200 * 200 is 40000 positions, and 14 bits
    // address only 16384.
    const Case cases[] = {
        {"3279,30,100,IBM-DYNAMIC,24,80", "IBM DYNAMIC (30x100)", 24, 80},
        {"3278,30,100,IBM-3278-2,24,80", nullptr, 0, 0},
        {"3279,24,80,,24,80", nullptr, 0, 0},
        {"3290,24,80,IBM-3290,24,80", nullptr, 0, 0},
        {"3279,0,80,IBM-DYNAMIC,24,80", nullptr, 0, 0},
        {"VT100,1000,80,vt100,24,80", nullptr, 0, 0},
        {"3279,200,200,IBM-DYNAMIC,24,80", nullptr, 0, 0}, // beyond 14-bit addresses
        {"VT220,24,80,vt220,20,80", "VT220", 24, 80},
        {"VT220,24,80,vt220,24,1000", "VT220", 24, 80},
        {"VT220,24,80,vt220,43,132", "VT220", 43, 132},
        {"5250P,24,80,IBM-3812-1", "IBM 3812-1", 24, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeProfile(QStringLiteral("tt.tsp"), QStringLiteral("Name=X\nHost=h,23\nTerminalType=") +
                                                   QString::fromLatin1(c.value) + u'\n');
        CTermoraSessionProfile profile(env);
        const bool ok = profile.ReadFile(env, QStringLiteral("tt.tsp"));
        EXPECT_EQ(ok, c.model != nullptr);
        // After a failed read the other fields carry no expectation, so the case ends here.
        if (!ok)
            continue;
        EXPECT_EQ(profile.ModelName, QString::fromLatin1(c.model));
        EXPECT_EQ(profile.AlternateRows, c.alternateRows);
        EXPECT_EQ(profile.AlternateColumns, c.alternateColumns);
    }
}

TEST_F(SessionProfileTest, OutOfRangeValuesReadAsDefaults)
{
    // A number made of fields of the profile.
#define FIELD(expression) [](const CTermoraSessionProfile& p) -> long long { return p.expression; }
    // One row checks one number after a read. A line with several bad fields appears in several
    // rows, one for each field, so the trace and the expected value point to the field that went
    // wrong.
    struct Case
    {
        const char* keys;
        // FIELD makes a lambda without captures, which converts to this plain function pointer.
        // Its return type widens signed and unsigned members alike to long long, and the
        // expression may reach inside a member, as in PageMargins[0] or ScreenFont.weight.
        long long (*field)(const CTermoraSessionProfile&);
        long long expected;
    };
    // In the FileTransfer lines, five empty fields come first. Then follow flags, host system, PC
    // file option, record format, record length, block size and buffer size. In
    // 96,7,9,5,70000,-1,0 the flags are good and the six numbers after them each fall back on
    // their own.
    const Case cases[] = {
        {"ScrollBackLines=-5", FIELD(ScrollBackLines), 48},
        {"ScrollBackLines=40000", FIELD(ScrollBackLines), 48},
        {"ScrollBackLines=100", FIELD(ScrollBackLines), 100},
        {"TypeAheadBufferSize=99999", FIELD(TypeAheadBufferSize), 512},
        {"ReconnectDelay=100", FIELD(ReconnectDelay), 0},
        {"SessionNumber=-7", FIELD(SessionNumber), -1},
        {"PrintScreensToSpool=40000", FIELD(PrintScreensToSpool), 0},
        {"PaperTray=-3", FIELD(PaperTray), 0},
        {"SO_SNDBUF=0", FIELD(SoSndBuf), 8192},
        {"SO_RCVBUF=-1", FIELD(SoRcvBuf), 8192},
        {"ANSICodePage=70000", FIELD(ANSICodePage), -1},
        {"ConnectTimeout=-4", FIELD(ConnectTimeout), 0},
        {"ProxyHost=p,0", FIELD(ProxyPort), 23},
        {"ProxyType=9", FIELD(ProxyType), 0},
        {"PageLayout=-1,0,0,0,0,99999", FIELD(PageMargins[0]), 0},
        {"PageLayout=-1,0,0,0,0,99999", FIELD(PageLines), 66},
        {"PageLayout=-1,0,0,0,0,99999", FIELD(PageColumns), 80},
        {"FileTransfer=,,,,,96,7,9,5,70000,-1,0", FIELD(FileTransferHostSystem), 0},
        {"FileTransfer=,,,,,96,7,9,5,70000,-1,0", FIELD(FileTransferPcFileOption), 0},
        {"FileTransfer=,,,,,96,7,9,5,70000,-1,0", FIELD(FileTransferRecordFormat), 0},
        {"FileTransfer=,,,,,96,7,9,5,70000,-1,0", FIELD(FileTransferLrecl), 0},
        {"FileTransfer=,,,,,96,7,9,5,70000,-1,0", FIELD(FileTransferBlksize), 0},
        {"FileTransfer=,,,,,96,7,9,5,70000,-1,0", FIELD(FileTransferBufferSize), 8192},
        {"FileTransfer=,,,,,300,0,0,0,0,0,0", FIELD(FileTransferFlags), 0x60},
        {"FileTransfer=,,,,,96,0,0,0,0,0,100", FIELD(FileTransferBufferSize), 8192},
        {"FileTransfer=,,,,,96,0,0,0,0,0,4096", FIELD(FileTransferBufferSize), 4096},
        {"ScreenFont=0,0,0,0,0,0,400,0,0,0,0,0,0,0,0,Mono", FIELD(ScreenFontHeight), 10},
        {"ScreenFont=1000,0,0,0,0,0,400,0,0,0,0,0,0,0,0,Mono", FIELD(ScreenFontHeight), 10},
        {"ScreenFont=12,8,0,0,0,0,400,0,0,0,0,0,0,0,0,Mono", FIELD(ScreenFontWidth), 0},
        {"ScreenFont=-16,8,0,0,0,0,400,0,0,0,0,0,0,0,0,Mono", FIELD(ScreenFontWidth), 8},
        {"ScreenFont=12,0,0,0,0,0,5000,0,0,0,0,0,0,0,0,Mono", FIELD(ScreenFont.weight), 0},
        {"PrinterFont=0,0,0,0,0,0,0,400,0,0,0,0,0,0,0,0,Mono", FIELD(PrinterFontPoints), 10},
        // Socket options have no range: any value but 0 is on, kept as it stands.
        {"TCP_NODELAY=5", FIELD(TcpNoDelay), 5},
        {"SO_KEEPALIVE=-1", FIELD(SoKeepAlive), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        bool ok = false;
        auto profile = load(QString::fromLatin1(c.keys) + u'\n', &ok);
        // A value out of range is no reason to refuse the file, unlike a bad host list or terminal
        // type.
        ASSERT_TRUE(ok);
        EXPECT_EQ(c.field(*profile), c.expected);
    }
#undef FIELD
}

// A file without ProxyType gets its type from the older keys. With bit 16 set in HostOptions,
// ProxySocks=0 gives 4, ProxySocks=1 gives 1, and no ProxySocks gives 0. Without that bit
// ProxySocks has no effect, and an explicit ProxyType wins over both.
TEST_F(SessionProfileTest, OlderProxyAndTlsKeys)
{
    struct Case
    {
        const char* keys;
        int proxyType;
    };
    const Case cases[] = {
        {"HostOptions=16\nProxySocks=0", 4},
        {"HostOptions=16\nProxySocks=1", 1},
        {"HostOptions=16", 0},
        {"HostOptions=0\nProxySocks=1", 0},
        {"HostOptions=16\nProxySocks=0\nProxyType=5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto profile = load(QString::fromLatin1(c.keys) + u'\n');
        EXPECT_EQ(profile->ProxyType, c.proxyType);
        EXPECT_FALSE(profile->Modified);
    }

    // 768 is 0x300: the two bits moved down by 8 give SSLOptions 3. HostOptions keeps them, and
    // unlike the proxy conversion above this one marks the profile as modified.
    auto moved = load(QStringLiteral("HostOptions=768\n"));
    EXPECT_EQ(moved->SSLOptions, 3u);
    EXPECT_EQ(moved->HostOptions, 768u);
    EXPECT_TRUE(moved->Modified);
}

// The separate FileTransfer keys count only beside a FileTransfer value. When both are there, the
// PC file named in the first field of FileTransfer, old.txt, wins over FileTransferPCFile, while
// the program name still comes from its own key.
TEST_F(SessionProfileTest, FileTransferKeysNeedTheFileTransferValue)
{
    auto without = load(QStringLiteral("FileTransferProgram=XYZ\nFileTransferPCFile=a.txt\n"));
    EXPECT_EQ(without->FileTransferProgram, u"IND$FILE");
    EXPECT_TRUE(without->FileTransferPCFile.isEmpty());

    auto with = load(QStringLiteral("FileTransfer=old.txt,,,,,64,0,0,0,0,0,0\n"
                                    "FileTransferProgram=XYZ\nFileTransferPCFile=a.txt\n"));
    EXPECT_EQ(with->FileTransferProgram, u"XYZ");
    EXPECT_EQ(with->FileTransferPCFile, u"old.txt");
    EXPECT_EQ(with->FileTransferFlags, 64);
}

// The short name must be exactly one letter and is turned into a capital. Two letters or a digit
// give a blank, but the long name after the comma is kept in either case.
TEST_F(SessionProfileTest, PanelbridgeId)
{
    const std::tuple<const char*, char16_t, const char*> cases[] = {
        {"b,Payroll", u'B', "Payroll"},
        {"ab,x", u' ', "x"},
        {"1,x", u' ', "x"},
    };
    for (const auto& [value, letter, longName] : cases) {
        SCOPED_TRACE(value);
        auto profile = load(QStringLiteral("PanelbridgeId=%1\n").arg(QLatin1StringView(value)));
        EXPECT_EQ(profile->ShortName, QChar(letter));
        EXPECT_EQ(profile->LongName, QString::fromLatin1(longName));
    }
}

// Reading strips one pair of outer quotes, so a text that is itself quoted gets a second pair when
// written: 'single' is stored as ''single''. A lone double quote is no pair and must come back as
// it is.
TEST_F(SessionProfileTest, TextsKeepQuotesAndLoseLineBreaks)
{
    CTermoraSessionProfile profile(env);
    profile.Name = QStringLiteral("Q");
    profile.Host = QStringLiteral("h:23");
    profile.PrintScreenHeader = QStringLiteral("'single'");
    profile.PrintScreenFooter = QStringLiteral("\"");
    // A line break inside a value would start a new line in the file and cut the value short. CRLF
    // counts as one break, so the result has a single blank between LU and NAME.
    profile.LUname = QStringLiteral("LU\r\nNAME\nX");
    profile.Modified = true;
    ASSERT_TRUE(profile.WriteFile(env, QStringLiteral("q.tsp")));
    EXPECT_EQ(writtenValue(QStringLiteral("q.tsp"), QStringLiteral("PrintScreenHeader")),
              u"''single''");
    EXPECT_EQ(writtenValue(QStringLiteral("q.tsp"), QStringLiteral("LUname")), u"LU NAME X");

    CTermoraSessionProfile back(env);
    ASSERT_TRUE(back.ReadFile(env, QStringLiteral("q.tsp")));
    EXPECT_EQ(back.PrintScreenHeader, u"'single'");
    EXPECT_EQ(back.PrintScreenFooter, u"\"");
    EXPECT_EQ(back.LUname, u"LU NAME X");
}

// A NUL inside a value reads (it does not end the line) but is refused in a value written.
TEST_F(SessionProfileTest, NulInAValueBecomesABlank)
{
    // The length is given because fromUtf16 would otherwise stop at the NUL: LUname= has 7 units,
    // then A, NUL, B and the line feed make 11. The B is not swallowed by the escape, which takes
    // exactly four digits.
    auto profile = load(QString::fromUtf16(u"LUname=A\u0000B\n", 11));
    EXPECT_EQ(writeAndGet(*profile, QStringLiteral("LUname")), u"A B");
}

// Header and footer are shared fields stored under different keys: a 3287 printer writes them as
// PrinterInitString and PrinterTermString, a screen session as PrintScreenHeader and
// PrintScreenFooter. FileTransfer is written for the 3287 but not for the VT100.
TEST_F(SessionProfileTest, FamilyDecidesWhatIsWritten)
{
    CTermoraSessionProfile printer(env);
    printer.Name = QStringLiteral("P");
    printer.Host = QStringLiteral("h:23");
    printer.SetTerminalType(env, kFamily3287, 24, 80);
    printer.PrintScreenHeader = QStringLiteral("1B45");
    printer.PrintScreenFooter = QStringLiteral("0C");
    EXPECT_EQ(writeAndGet(printer, QStringLiteral("PrinterInitString")), u"1B45");
    // Reads from the out.tsp that writeAndGet saved just before; nothing is written again for
    // these checks.
    EXPECT_EQ(writtenValue(QStringLiteral("out.tsp"), QStringLiteral("PrinterTermString")), u"0C");
    EXPECT_TRUE(
        writtenValue(QStringLiteral("out.tsp"), QStringLiteral("PrintScreenHeader")).isNull());
    EXPECT_FALSE(writtenValue(QStringLiteral("out.tsp"), QStringLiteral("FileTransfer")).isNull());

    CTermoraSessionProfile vt(env);
    vt.Name = QStringLiteral("V");
    vt.Host = QStringLiteral("h:23");
    vt.SetTerminalType(env, kFamilyVt100, 24, 80);
    EXPECT_TRUE(writeAndGet(vt, QStringLiteral("FileTransfer")).isNull());
}

// Follows the pass phrase from memory to the file and back: the clear text must not occur anywhere
// in the bytes.
TEST_F(SessionProfileTest, SecretsAreScrambledInPrivateFiles)
{
    CTermoraSessionProfile profile(env);
    profile.Name = QStringLiteral("S");
    profile.Host = QStringLiteral("h:22");
    profile.SSHOptions = 0x220;
    profile.SSHPassphrase = QStringLiteral("open sesame");
    profile.Modified = true;
    ASSERT_TRUE(profile.WriteFile(env, QStringLiteral("s.tsp")));
    const QByteArray bytes = testfiles::readBytes(path(QStringLiteral("s.tsp")));
    EXPECT_FALSE(bytes.contains("open sesame"));
    // The {S} mark lets reading tell a scrambled pass phrase from one stored as typed, so it
    // belongs to the format and must stand directly before the scrambled text.
    EXPECT_TRUE(
        bytes.contains("{S}" + ScrambleStoredString(QStringLiteral("open sesame")).toLatin1()));
    // Here the file did not exist before the write, so the mode is checked for a newly created
    // one.
    EXPECT_EQ(testfiles::modeOf(path(QStringLiteral("s.tsp"))), 0600u);

    CTermoraSessionProfile back(env);
    ASSERT_TRUE(back.ReadFile(env, QStringLiteral("s.tsp")));
    EXPECT_EQ(back.SSHPassphrase, u"open sesame");
}

// Modified has to outlast a failed save, or the changes would pass for stored and could be lost.
TEST_F(SessionProfileTest, FailedWriteKeepsTheProfileModified)
{
    // A folder that already has the file's name makes the write fail, without relying on
    // permissions, which would not stop a test run as root.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("blocked.tsp"))));
    CTermoraSessionProfile profile(env);
    profile.Name = QStringLiteral("B");
    profile.Host = QStringLiteral("h:23");
    profile.Modified = true;
    EXPECT_FALSE(profile.WriteFile(env, QStringLiteral("blocked.tsp")));
    EXPECT_TRUE(profile.Modified);

    // A name that leads out of the data folder is refused as well, with the same effect on
    // Modified.
    EXPECT_FALSE(profile.WriteFile(env, QStringLiteral("../escape.tsp")));
    EXPECT_TRUE(profile.Modified);
}

// The ScreenFont value is dropped as a whole when its face is missing: the size stays at the
// default 10 and does not become the 14 from the file. Modified is raised here, unlike for an
// unknown colour scheme.
TEST_F(SessionProfileTest, MissingFontKeepsTheDefaultAndMarksModified)
{
    auto profile =
        load(QStringLiteral("ScreenFont=14,0,-19,0,0,0,400,0,0,0,0,3,2,1,49,Missing Font\n"));
    EXPECT_EQ(profile->ScreenFont.faceName, u"Mono");
    EXPECT_EQ(profile->ScreenFontHeight, 10);
    EXPECT_TRUE(profile->Modified);
}

TEST_F(SessionProfileTest, PrinterNotInstalledIsCleared)
{
    // The temporary profile lives until the end of the statement, long enough for its PrinterName
    // to be examined.
    EXPECT_TRUE(load(QStringLiteral("PrinterName=Gone\n"))->PrinterName.isEmpty());
    EXPECT_EQ(load(QStringLiteral("PrinterName=Laser\n"))->PrinterName, u"Laser");
}

// With 256 set in TerminalOptions, the environment's computer name replaces the LUname from the
// file, even though the file gives one.
TEST_F(SessionProfileTest, ComputerNameAsLuName)
{
    EXPECT_EQ(load(QStringLiteral("LUname=LU1\nTerminalOptions=256\n"))->LUname, u"WORKSTATION");
}

// Going from 3279 to 3278 stays within one group of families and keeps the chosen names. Going on
// to VT100 changes the group and resets the map, the scheme and both toolbars to that group's
// names.
TEST_F(SessionProfileTest, GroupChangeAppliesGroupDefaults)
{
    CTermoraSessionProfile profile(env);
    profile.SetKeyboardMapName(QStringLiteral("My Map"));
    profile.SetColorSchemeName(QStringLiteral("My Colours"));
    profile.SetKeypadToolbarName(QStringLiteral("My Keypad"));
    // FakeEnvironment knows no toolbar of this name, yet it stays after the first change of type:
    // these setters take a name without looking it up, as opposed to reading a file.
    profile.SetCustomToolbarName(QStringLiteral("Mine"));

    profile.SetTerminalType(env, kFamily3278, 32, 80);
    EXPECT_EQ(profile.ModelName, u"IBM 3278-3 (32x80)");
    EXPECT_EQ(profile.KeyboardMapName, u"My Map");
    EXPECT_EQ(profile.CustomToolbarName, u"Mine");

    profile.SetTerminalType(env, kFamilyVt100, 24, 80);
    EXPECT_EQ(profile.ModelName, u"VT100");
    EXPECT_EQ(profile.TelnetTerminalType, u"vt100;DEC-VT100");
    EXPECT_EQ(profile.KeyboardMapName, u"VT100 Default");
    EXPECT_EQ(profile.ColorSchemeName, u"VT100 Default");
    EXPECT_EQ(profile.KeypadToolbarName, u"VT100 Default");
    EXPECT_EQ(profile.CustomToolbarName, u"VT100 Custom");
}

// ModelName is the input here, and family and size are found from it: IBM 5250 (27x132) gives 132
// columns and the 5250 defaults. A name that is not known selects the VT100 family but is itself
// left as it was.
TEST_F(SessionProfileTest, SetTerminalTypeByNameFallsBackToVt100)
{
    CTermoraSessionProfile profile(env);
    profile.ModelName = QStringLiteral("IBM 5250 (27x132)");
    profile.SetTerminalTypeByName(env);
    EXPECT_EQ(profile.Family, kFamily5250);
    EXPECT_EQ(profile.Columns, 132);
    EXPECT_EQ(profile.KeyboardMapName, u"5250 Default");

    profile.ModelName = QStringLiteral("Unknown Model");
    profile.SetTerminalTypeByName(env);
    EXPECT_EQ(profile.Family, kFamilyVt100);
    EXPECT_EQ(profile.ModelName, u"Unknown Model");
}

// A profile for a VT host takes what a Unix shell expects: wrapped lines (Unix hosts assume
// automatic margins for the types it announces), UTF-8 when the desktop's locale is UTF-8, 1000
// lines of scroll-back, Backspace as DEL. A new profile of its own (3279) does not.
TEST_F(SessionProfileTest, AVtHostProfileTakesAUnixShellsOptions)
{
    // The control case: LineWrap is off in a new 3279 profile, so finding it set below is the work
    // of SetVtHostDefaults.
    CTermoraSessionProfile plain(env);
    EXPECT_EQ(plain.TerminalOptions & termopt::LineWrap, 0u);

    CTermoraSessionProfile profile(env);
    profile.SetVtHostDefaults(env);
    EXPECT_EQ(profile.Family, kFamilyVt100);
    EXPECT_EQ(profile.ModelName, u"VT100");
    EXPECT_EQ(profile.TelnetTerminalType, u"vt100;DEC-VT100");
    EXPECT_NE(profile.TerminalOptions & termopt::LineWrap, 0u);
    EXPECT_EQ(profile.ScrollBackLines, 1000);
    EXPECT_NE(profile.KeyboardOptions & kbdopt::DestructiveBackspace, 0u);

    const struct
    {
        // C.UTF-8 must lead to 65001, the Windows number for UTF-8. With plain C the code page
        // stays at the default of a new profile.
        const char* locale;
        int codePage;
    } locales[] = {{"C.UTF-8", 65001}, {"C", plain.ANSICodePage}};
    for (const auto& locale : locales) {
        SCOPED_TRACE(locale.locale);
        // Has to be in place before the profile gets its defaults, since the locale is looked at
        // then. LC_ALL is used because it overrides the other locale variables, so the user's own
        // settings cannot change the result.
        const EnvironmentGuard guard("LC_ALL", QByteArray(locale.locale));
        CTermoraSessionProfile shell(env);
        shell.SetVtHostDefaults(env);
        EXPECT_EQ(shell.ANSICodePage, locale.codePage);
    }
}

// Every VT profile starts with line wrap on, however it is made: a new profile given a VT model
// (as Setup does), and a VT profile file without TerminalOptions. A stored word keeps its bit.
TEST_F(SessionProfileTest, EveryNewVtProfileWrapsLines)
{
    CTermoraSessionProfile setup(env);
    setup.SetTerminalType(env, kFamilyVt220, 24, 80);
    EXPECT_NE(setup.TerminalOptions & termopt::LineWrap, 0u);
    setup.SetTerminalType(env, kFamily3279, 24, 80);
    // Clears the bit left over from the VT220 step. Without this the check after the change to
    // ANSI would pass even if that change set nothing.
    setup.TerminalOptions = 0;
    setup.SetTerminalType(env, kFamilyAnsi, 24, 80);
    EXPECT_NE(setup.TerminalOptions & termopt::LineWrap, 0u);

    const struct
    {
        const char* keys;
        // The whole word is compared, not only the wrap bit. A missing key on a VT file gives
        // exactly LineWrap, while a stored 0 or 5 is taken as it is, with nothing added.
        std::uint32_t expected;
    } files[] = {
        {"TerminalType=VT220,24,80,vt220,24,80\n", termopt::LineWrap},
        {"TerminalType=VT220,24,80,vt220,24,80\nTerminalOptions=0\n", 0},
        {"TerminalType=VT220,24,80,vt220,24,80\nTerminalOptions=5\n", 5},
        {"TerminalType=3279,24,80,IBM-3278-2-E,24,80\n", 0},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.keys);
        writeProfile(QStringLiteral("w.tsp"),
                     QStringLiteral("Name=W\nHost=h,23\n") + QString::fromLatin1(file.keys));
        CTermoraSessionProfile profile(env);
        ASSERT_TRUE(profile.ReadFile(env, QStringLiteral("w.tsp")));
        EXPECT_EQ(profile.TerminalOptions, file.expected);
    }
}

// The log file is made of the data folder, the name and the environment's extension. A 5250
// printer gets a %s placeholder before the extension, a 3279 does not.
TEST_F(SessionProfileTest, SetNameMakesLogFileAndFileName)
{
    CTermoraSessionProfile profile(env);
    profile.SetTerminalType(env, kFamily5250Printer, 24, 80);
    profile.SetName(env, QStringLiteral("Spool"));
    EXPECT_EQ(profile.LogFile, env.DataFolder() + QStringLiteral("Spool %s.log"));
    EXPECT_TRUE(profile.Modified);

    profile.SetTerminalType(env, kFamily3279, 24, 80);
    // A slash cannot be part of a file name, so it becomes a blank in both the log file and the
    // profile's own file name.
    profile.SetName(env, QStringLiteral("A/B"));
    EXPECT_EQ(profile.LogFile, env.DataFolder() + QStringLiteral("A B.log"));
    EXPECT_EQ(profile.GetFileName(), u"A B.tsp");
}

TEST_F(SessionProfileTest, CodePagesAndFileFormats)
{
    CTermoraSessionProfile profile(env);
    // Choosing the environment's default stores an empty name, and the getter fills the default in
    // again. Such a profile therefore follows the default if that changes.
    profile.SetHostCodePage(env, QStringLiteral("037.cpg"));
    EXPECT_TRUE(profile.LanguageFile.isEmpty());
    EXPECT_EQ(profile.GetHostCodePage(env), u"037.cpg");
    // The spelling given is the spelling returned: the capitals are not replaced by the host code
    // page's 037.cpg.
    profile.SetFileTransferCodePage(env, QStringLiteral("037.CPG"));
    EXPECT_EQ(profile.GetFileTransferCodePage(env), u"037.CPG");

    // Each code must survive the way to its name and back, because the file holds the name.
    // Parsing heeds case, so utf-8 in small letters is unknown and gives 0.
    for (int code : {2, 3, 4})
        EXPECT_EQ(CTermoraSessionProfile::ParseFileFormat(
                      CTermoraSessionProfile::GetFileFormatName(code)),
                  code);
    EXPECT_EQ(CTermoraSessionProfile::ParseFileFormat(QStringLiteral("utf-8")), 0);
    EXPECT_TRUE(CTermoraSessionProfile::GetFileFormatName(1).isEmpty());
}

TEST_F(SessionProfileTest, CopiesAreIndependentValues)
{
    auto held = std::make_shared<CTermoraSessionProfile>(env);
    held->Name = QStringLiteral("Held");
    // Set to something other than 0, so that the two ways of copying below can be told apart.
    held->OpenSessionCount = 2;
    const std::shared_ptr<CTermoraSessionProfile> session = held;

    CTermoraSessionProfile copy(*held);
    EXPECT_EQ(copy.Name, u"Held");
    // The copy constructor starts the count at 0, as no session has been opened on the copy.
    // CopyFrom, used further down, carries the count over, so the two are not interchangeable.
    EXPECT_EQ(copy.OpenSessionCount, 0);
    copy.Name = QStringLiteral("Edited");
    EXPECT_EQ(held->Name, u"Held");

    CTermoraSessionProfile assigned(env);
    assigned.CopyFrom(*held);
    EXPECT_EQ(assigned.OpenSessionCount, 2);

    held.reset(); // the store lets go; the session's reference stays valid
    EXPECT_EQ(session->Name, u"Held");
}

} // namespace

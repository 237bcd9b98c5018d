/*
 * Drives the connect dialog through its real widgets and checks what reaches a store kept in a
 * sandbox folder. A test adds profiles, names one in configuration.sessionName and calls run(),
 * whose modal handler records what the dialog shows, lets the test's action change controls and
 * then accepts. Assertions follow on the recorded values, on the store and in places on a second
 * store that reads the same folder. The host list text is also tested apart from the dialog. The
 * handler outlives a call of run(), so the fixture removes it after each test.
 */
#include "termora/dialogs/CTermoraConnectDialog.h"

#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "termora/dialogs/ConnectHostList.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/StoreStrings.h"
#include "termora/model/TerminalFamilies.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using ConnectIds = CTermoraConnectDialog::Control;

namespace {

// What a person does in the open dialog before pressing Connect (or nothing).
using Action = std::function<void(QDialog&)>;

// setText() emits no textEdited, the signal Qt keeps for a person's typing, so it is emitted by
// hand once the text is in place. The ASSERT ends this helper alone; the calling test goes on.
void type(QDialog& dialog, int box, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(ControlName(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->setText(text);
    emit edit->textEdited(text);
}

// Looks for the common button base class, so radio buttons and check boxes both work. click() does
// nothing on a disabled control, so the control must be enabled for the action to count.
void click(QDialog& dialog, int button)
{
    auto* control = dialog.findChild<QAbstractButton*>(ControlName(button));
    ASSERT_NE(control, nullptr) << button;
    control->click();
}

// Unlike typing, this needs no signal by hand: setCurrentRow() emits its change signals from code
// too, but not when the row is already the current one.
void chooseType(QDialog& dialog, int row)
{
    dialog.findChild<QListWidget*>(ControlName(ConnectIds::TerminalTypes))->setCurrentRow(row);
}

// Gives each test a fresh, loaded store in its own folder. The shown... members are filled by
// run() while the dialog is open, because its controls may be gone once DoModal() has returned.
class CTermoraConnectDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        platform::StringTable::install(kDialogStrings, kDialogStringCount);
        // The trailing slash matters: tests join this path and a profile's file name by plain
        // concatenation.
        folder = sandbox.root() + u"/data/"_s;
        QDir().mkpath(folder);
        store = std::make_unique<CTermoraPersistentData>(folder);
        store->Load();
    }
    // Handlers capture locals of run() or of a test by reference, so none may stay installed when
    // the test is over.
    void TearDown() override { platform::setModalDialogHandler(nullptr); }

    // Puts a profile straight into the store, past the dialog. With both option words left at 0 it
    // is a plain Telnet profile, which is what the dialog then shows.
    std::shared_ptr<CTermoraSessionProfile> addProfile(const QString& name, const QString& host,
                                                       std::uint32_t ssl = 0,
                                                       std::uint32_t ssh = 0)
    {
        auto profile = std::make_shared<CTermoraSessionProfile>(*store);
        profile->SetName(*store, name);
        profile->Host = host;
        profile->SSLOptions = ssl;
        profile->SSHOptions = ssh;
        store->AddSessionProfile(profile, true);
        // Cleared last, after the setters, so that the dialog starts from a profile that counts as
        // unchanged.
        profile->Modified = false;
        return profile;
    }

    // Runs the dialog: `act` plays the person, then Connect is pressed. The dialog's result.
    bool run(const Action& act, CTermoraConnectDialog* prepared = nullptr)
    {
        // A test passes its own dialog when it must set policies before the run or ask
        // MadeProfile() after it. Otherwise one is made here, after the test has chosen the
        // session name in the configuration.
        std::unique_ptr<CTermoraConnectDialog> own;
        if (!prepared) {
            own = std::make_unique<CTermoraConnectDialog>(*store);
            prepared = own.get();
        }
        // Stands in for the modal loop: DoModal() ends up here with the dialog filled in. The
        // first readings come before the action, so they show what the stored profile led to and
        // not what the person changed.
        platform::setModalDialogHandler([&](QDialog& dialog) {
            shownHosts = dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host))->text();
            shownPort = dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Port))->text();
            for (int id : {ConnectIds::Telnet, ConnectIds::Tls, ConnectIds::Ssh}) {
                if (dialog.findChild<QRadioButton*>(ControlName(id))->isChecked())
                    shownConnection = ControlName(id);
            }
            shownType = dialog.findChild<QListWidget*>(ControlName(ConnectIds::TerminalTypes))
                            ->currentRow();
            if (act)
                act(dialog);
            // Read after the action, unlike the other values, because choosing a terminal type can
            // change the code page shown.
            shownCodePage = dialog.findChild<QLabel*>(u"CodePage"_s)->text();
            // Accepting may be refused when the input is bad. The result then stays at Rejected,
            // and that is how run() comes to return false.
            dialog.accept();
            return dialog.result();
        });
        const bool connected = prepared->DoModal();
        sessionName = prepared->SessionName();
        return connected;
    }

    // Declared first, hence built before the application object and the store and destroyed after
    // them; the store's folder lies below its root.
    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
    QString shownHosts;
    QString shownPort;
    QString shownConnection;
    // A list without a selection reports -1, so -2 tells "never recorded" from "nothing selected".
    int shownType = -2;
    QString shownCodePage;
    QString sessionName;
};

// Checks both directions: Show() splits a stored list into the text of the host box and one port,
// and Build() joins them again or returns nothing when the text is refused.
TEST(ConnectHostListTest, ShowsAndBuildsTheTwoForms)
{
    struct Case
    {
        const char* stored;
        const char* hosts;
        int port;
        const char* builtAgain;
    };
    // The port of the first entry becomes the port box. In "a:23,b:23,c:24" that is 23, so a and b
    // lose their port while c keeps 24; building gives each bare entry 23 again. An entry that
    // keeps its port keeps its brackets too, as [::2]:23 does beside a first port of 992.
    const Case cases[] = {
        // Ports equal to the first are left out, and come back on the way in.
        {"a:23,b:23,c:24", "a,b,c:24", 23, "a:23,b:23,c:24"},
        // Brackets of an IPv6 address are shown without, stored with.
        {"[fe80::1]:23", "fe80::1", 23, "[fe80::1]:23"},
        {"[fe80::1]:992,[::1]:992,[::2]:23", "fe80::1,::1,[::2]:23", 992,
         "[fe80::1]:992,[::1]:992,[::2]:23"},
        // A further entry without a port is shown as it stands; nothing after it is lost.
        {"a:23,b,c:23", "a,b,c", 23, "a:23,b:23,c:23"},
        {"a:23,b,c:24", "a,b,c:24", 23, "a:23,b:23,c:24"},
        // A first entry without a port takes 23.
        {"host", "host", 23, "host:23"},
    };
    for (const Case& c : cases) {
        const ConnectHostList::Shown shown = ConnectHostList::Show(QString::fromLatin1(c.stored));
        // A refusal is turned into the word "refused", so it fails the comparison with readable
        // text.
        EXPECT_EQ(shown.hosts, QString::fromLatin1(c.hosts)) << c.stored;
        EXPECT_EQ(shown.port, c.port) << c.stored;
        EXPECT_EQ(ConnectHostList::Build(shown.hosts, shown.port).value_or(u"refused"_s),
                  QString::fromLatin1(c.builtAgain))
            << c.stored;
    }

    struct Typed
    {
        const char* hosts;
        int port;
        const char* built; // null: refused
    };
    // Several colons without brackets are read as an IPv6 address, not as a host and port, so
    // "::1" with 992 becomes "[::1]:992". The blank after a comma is dropped. An explicit port
    // must be a whole number from 1 to 65535: 65535 passes, while 0, 65536, "2x3" and -5 refuse
    // the whole list.
    const Typed typed[] = {
        {"::1", 992, "[::1]:992"},
        {"a, b:2323", 23, "a:23,b:2323"},
        {"a:0", 23, nullptr},
        {"a:65536", 23, nullptr},
        {"a:65535", 23, "a:65535"},
        {"a:2x3", 23, nullptr},
        {"[::1]:-5", 23, nullptr},
    };
    for (const Typed& t : typed) {
        const std::optional<QString> built = ConnectHostList::Build(QString::fromLatin1(t.hosts), t.port);
        if (t.built)
            EXPECT_EQ(built.value_or(u"refused"_s), QString::fromLatin1(t.built)) << t.hosts;
        else
            EXPECT_FALSE(built.has_value()) << t.hosts;
    }
}

// A stored profile, what the person does, and what the stored profile holds after Connect.
TEST_F(CTermoraConnectDialogTest, ChoicesReachTheStoredProfile)
{
    struct Case
    {
        const char* what;
        const char* host;
        std::uint32_t ssl;
        std::uint32_t ssh;
        Action act;
        const char* expectedHost;
        std::uint32_t expectedSsl;
        std::uint32_t expectedSsh;
        int expectedButton; // the connection type shown on opening
    };
    // Choosing a type replaces the bits that select the protocol and leaves its side settings
    // alone. Going from TLS to SSH drops TlsV1_2 but keeps ShowCertificate; going from SSH to TLS
    // drops MethodV2 but keeps AuthPassword. Choosing the type already in force keeps its version
    // or authentication, and a null action shows that Connect by itself upgrades nothing, not even
    // TLS 1.1.
    const Case cases[] = {
        {"unchanged hosts and ports", "a:23,b:23,c:24", 0, 0, nullptr, "a:23,b:23,c:24", 0, 0,
         ConnectIds::Telnet},
        {"a typed bare IPv6 address", "h:23", 0, 0,
         [](QDialog& d) {
             type(d, ConnectIds::Host, u"::1"_s);
             type(d, ConnectIds::Port, u"992"_s);
         },
         "[::1]:992", 0, 0, ConnectIds::Telnet},
        {"TLS chosen on a plain profile accepts TLS 1.2 and up", "h:992", 0, 0,
         [](QDialog& d) { click(d, ConnectIds::Tls); }, "h:992", sslopt::TlsV1_2, 0,
         ConnectIds::Telnet},
        {"TLS chosen again keeps the profile's TLS 1.2", "h:992",
         sslopt::TlsV1_2 | sslopt::AcceptSelfSigned, 0,
         [](QDialog& d) { click(d, ConnectIds::Tls); }, "h:992",
         sslopt::TlsV1_2 | sslopt::AcceptSelfSigned, 0, ConnectIds::Tls},
        {"an unchanged TLS 1.1 profile stays", "h:992", sslopt::TlsV1_1, 0, nullptr, "h:992",
         sslopt::TlsV1_1, 0, ConnectIds::Tls},
        {"TLS chosen on an SSH profile drops SSH", "h:22", 0,
         sshopt::MethodV2 | sshopt::AuthPassword, [](QDialog& d) { click(d, ConnectIds::Tls); },
         "h:22", sslopt::TlsV1_2, sshopt::AuthPassword, ConnectIds::Ssh},
        {"SSH chosen on a plain profile: SSH-2 with a password", "h:22", 0, 0,
         [](QDialog& d) { click(d, ConnectIds::Ssh); }, "h:22", 0,
         sshopt::MethodV2 | sshopt::AuthPassword, ConnectIds::Telnet},
        {"SSH chosen keeps public-key authentication", "h:22", 0,
         sshopt::MethodV2 | sshopt::AuthPublicKey, [](QDialog& d) { click(d, ConnectIds::Ssh); },
         "h:22", 0, sshopt::MethodV2 | sshopt::AuthPublicKey, ConnectIds::Ssh},
        {"SSH chosen on a TLS profile drops TLS, keeps the check bits", "h:22",
         sslopt::TlsV1_2 | sslopt::ShowCertificate, 0,
         [](QDialog& d) { click(d, ConnectIds::Ssh); }, "h:22", sslopt::ShowCertificate,
         sshopt::MethodV2 | sshopt::AuthPassword, ConnectIds::Tls},
        {"Telnet clears both", "h:23", sslopt::TlsV1_2, sshopt::AuthPassword,
         [](QDialog& d) { click(d, ConnectIds::Telnet); }, "h:23", 0, sshopt::AuthPassword,
         ConnectIds::Tls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addProfile(u"Host"_s, QString::fromLatin1(c.host), c.ssl, c.ssh);
        // The dialog opens on the profile named here, so this must be set before run() makes the
        // dialog.
        store->configuration.sessionName = u"Host"_s;
        ASSERT_TRUE(run(c.act));
        EXPECT_EQ(shownConnection, ControlName(c.expectedButton));
        const auto stored = store->FindSessionProfile(u"Host"_s);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Host, QString::fromLatin1(c.expectedHost));
        // Compared as whole words, not bit by bit, so a bit that was wrongly left or added fails
        // as well.
        EXPECT_EQ(stored->SSLOptions, c.expectedSsl);
        EXPECT_EQ(stored->SSHOptions, c.expectedSsh);
        // Saved: a fresh store reads the same codes from the file.
        CTermoraPersistentData reread(folder);
        reread.Load();
        const auto fromFile = reread.FindSessionProfile(u"Host"_s);
        ASSERT_NE(fromFile, nullptr);
        EXPECT_EQ(fromFile->SSLOptions, c.expectedSsl);
        EXPECT_EQ(fromFile->SSHOptions, c.expectedSsh);
        // Each case uses the same name, so the profile has to go before the next one is added.
        store->DeleteSessionProfile(u"Host"_s, false);
    }
}

TEST_F(CTermoraConnectDialogTest, WithoutProfilesANewNameMakesOneWithTheValuesShown)
{
    // A desktop in a UTF-8 locale.
    const EnvironmentGuard locale("LC_ALL", QByteArray("C.UTF-8"));
    // Nothing is stored yet, so the name typed into the session box has to create the profile. The
    // host and port boxes are separate here and meet again in the stored "unix.example.com:2323".
    ASSERT_TRUE(run([](QDialog& d) {
        d.findChild<QComboBox*>(ControlName(ConnectIds::Session))->setEditText(u"Shell"_s);
        type(d, ConnectIds::Host, u"unix.example.com"_s);
        type(d, ConnectIds::Port, u"2323"_s);
        chooseType(d, 5); // VT220
        click(d, ConnectIds::IpV6);
    }));
    // The defaults of a new profile were shown.
    EXPECT_EQ(shownHosts, QString());
    EXPECT_EQ(shownPort, u"23"_s);
    EXPECT_EQ(shownConnection, ControlName(ConnectIds::Telnet));
    // Recorded before row 5 was chosen, so this is the default row of a new profile.
    EXPECT_EQ(shownType, 0);

    EXPECT_EQ(sessionName, u"Shell"_s);
    EXPECT_EQ(store->configuration.sessionName, u"Shell"_s);
    const auto created = store->FindSessionProfile(u"Shell"_s);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Host, u"unix.example.com:2323"_s);
    EXPECT_EQ(created->Family, kFamilyVt220);
    EXPECT_TRUE(created->HostOptions & hostopt::UseIPv6);
    // A VT session made here takes a Unix shell's options; the dialog showed its code page.
    EXPECT_TRUE(created->TerminalOptions & termopt::LineWrap);
    // The code page follows from the UTF-8 locale set at the top of the test; under another locale
    // this number and the label text below could differ.
    EXPECT_EQ(created->ANSICodePage, 65001);
    EXPECT_EQ(created->ScrollBackLines, 1000);
    EXPECT_TRUE(created->KeyboardOptions & kbdopt::DestructiveBackspace);
    EXPECT_EQ(shownCodePage, u"65001 (UTF-8)"_s);
    EXPECT_TRUE(QFile::exists(folder + created->FileName));
}

// A new name typed while a profile is shown copies that profile, but what belongs to its host
// stays with it: the start-up script (which may log on and type a user name), the WinHLLAPI
// letter, the host key saved for SSH and the certificate errors accepted for TLS.
TEST_F(CTermoraConnectDialogTest, ANewProfileForAnotherHostLeavesTheOldHostsValuesBehind)
{
    struct Case
    {
        const char* what;
        const char* hostTyped; // null: the shown host list is kept
        const char* expectedHost;
        bool keepsHostValues;
    };
    // What counts is the host and port together. In the first case the port box still holds 2323,
    // so the typed name becomes "other.example.com:2323". In the second the explicit 23 overrides
    // the box, and the changed port alone is enough to leave the host's values behind.
    const Case cases[] = {
        {"another host", "other.example.com", "other.example.com:2323", false},
        {"another port of the same host", "unix.example.com:23", "unix.example.com:23", false},
        {"the same host", nullptr, "unix.example.com:2323", true},
    };
    const QString hostKey = u"ED25519:0F1E2D3C4B5A69788796A5B4C3D2E1F00F1E2D3C4B5A6978"_s;
    // These four bits are errors accepted for one server and must not follow to another. The bits
    // in tlsSettings are general choices and are copied in each case.
    constexpr std::uint32_t accepted = sslopt::AcceptExpired | sslopt::AcceptNotYetValid
                                       | sslopt::AcceptSelfSigned | sslopt::AcceptAnyInvalid;
    constexpr std::uint32_t tlsSettings =
        sslopt::TlsV1_2 | sslopt::ShowCertificate | sslopt::SystemCertificateStore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = addProfile(u"Logon"_s, u"unix.example.com:2323"_s,
                                      tlsSettings | accepted,
                                      sshopt::MethodV2 | sshopt::AuthPassword);
        shown->ScriptFile = u"/home/me/logon.scr"_s;
        shown->ShortName = u'A';
        shown->SSHHostKey = hostKey;
        shown->ServerCertificateFile = u"/home/me/company-ca.pem"_s;
        shown->SSHUserName = u"alice"_s;
        shown->KeepAliveInterval = 30000;
        // The fields above were assigned directly, so the flag is raised by hand before Save().
        shown->Modified = true;
        store->Save();
        store->configuration.sessionName = u"Logon"_s;
        CTermoraConnectDialog dialog(*store);
        ASSERT_TRUE(run(
            [&](QDialog& d) {
                auto* box = d.findChild<QComboBox*>(ControlName(ConnectIds::Session));
                box->setEditText(u"Second"_s);
                // setEditText() does not emit editingFinished. It is sent here, before the host is
                // typed, in the order in which a person leaves the name box and goes on to the
                // host box.
                emit box->lineEdit()->editingFinished();
                if (c.hostTyped)
                    type(d, ConnectIds::Host, QString::fromLatin1(c.hostTyped));
            },
            &dialog));
        EXPECT_TRUE(dialog.MadeProfile());
        const auto made = store->FindSessionProfile(u"Second"_s);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Host, QString::fromLatin1(c.expectedHost));
        const bool kept = c.keepsHostValues;
        EXPECT_EQ(made->ScriptFile, kept ? u"/home/me/logon.scr"_s : QString());
        EXPECT_EQ(made->ShortName, QChar(kept ? u'A' : u' '));
        EXPECT_EQ(made->SSHHostKey, kept ? hostKey : QString());
        // Only the accepted errors depend on the case; the expected word is tlsSettings alone or
        // with those bits added.
        EXPECT_EQ(made->SSLOptions, tlsSettings | (kept ? accepted : 0u));
        // Everything else is the shown profile's.
        EXPECT_EQ(made->ServerCertificateFile, u"/home/me/company-ca.pem"_s);
        EXPECT_EQ(made->SSHOptions, shown->SSHOptions);
        EXPECT_EQ(made->SSHUserName, u"alice"_s);
        EXPECT_EQ(made->KeepAliveInterval, 30000);
        // As saved, and the shown profile keeps its own.
        CTermoraPersistentData reread(folder);
        reread.Load();
        const auto second = reread.FindSessionProfile(u"Second"_s);
        const auto logon = reread.FindSessionProfile(u"Logon"_s);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(logon, nullptr);
        // Compares each profile read from the file with its counterpart in memory.
        for (const auto& [saved, original] : {std::pair {second, made}, std::pair {logon, shown}}) {
            EXPECT_EQ(saved->ScriptFile, original->ScriptFile);
            EXPECT_EQ(saved->ShortName, original->ShortName);
            EXPECT_EQ(saved->SSHHostKey, original->SSHHostKey);
            EXPECT_EQ(saved->SSLOptions, original->SSLOptions);
        }
        // Checked against the constants too, since the loop above would also pass if the shown
        // profile had lost these values both in memory and in the file.
        EXPECT_EQ(logon->SSHHostKey, hostKey);
        EXPECT_EQ(logon->SSLOptions, tlsSettings | accepted);
        store->DeleteSessionProfile(u"Second"_s, false);
        store->DeleteSessionProfile(u"Logon"_s, false);
    }
    // Connect on a stored profile made nothing.
    addProfile(u"Logon"_s, u"unix.example.com:2323"_s);
    store->configuration.sessionName = u"Logon"_s;
    CTermoraConnectDialog again(*store);
    ASSERT_TRUE(run(nullptr, &again));
    EXPECT_FALSE(again.MadeProfile());
}

TEST_F(CTermoraConnectDialogTest, TerminalTypesSetFamilyAndSize)
{
    addProfile(u"Host"_s, u"h:23"_s);
    store->configuration.sessionName = u"Host"_s;
    // The same profile is used for each row, so a choice must replace the family, rows and columns
    // left by the row before it.
    for (int row = 0; row < 7; ++row) {
        const auto& choice = CTermoraConnectDialog::kTerminalChoices[row];
        SCOPED_TRACE(choice.text);
        ASSERT_TRUE(run([row](QDialog& d) { chooseType(d, row); }));
        const auto stored = store->FindSessionProfile(u"Host"_s);
        EXPECT_EQ(stored->Family, choice.family);
        EXPECT_EQ(stored->Rows, choice.rows);
        EXPECT_EQ(stored->Columns, choice.columns);
        // A 3278 shows as "3270" too.
        EXPECT_EQ(CTermoraConnectDialog::TerminalRowOf(choice.family), row);
    }
    // Two families share row 0, so the way back from a row to a family is not unique. A family
    // that is not offered gives -1, the value Qt uses for no selection.
    EXPECT_EQ(CTermoraConnectDialog::TerminalRowOf(kFamily3278), 0);
    EXPECT_EQ(CTermoraConnectDialog::TerminalRowOf(kFamilyNvt), -1);
}

TEST_F(CTermoraConnectDialogTest, RefusedInputKeepsTheDialogOpenWithItsMessage)
{
    struct Case
    {
        const char* what;
        Action act;
        const char* message;
    };
    // Port 0 is refused in both places, but with different messages: one for a port inside the
    // host list, one for the port box. A list of nothing but blanks and commas counts as empty.
    const Case cases[] = {
        {"explicit port 0", [](QDialog& d) { type(d, ConnectIds::Host, u"a:0"_s); },
         "Invalid port number in host name list."},
        {"port box 0", [](QDialog& d) { type(d, ConnectIds::Port, u"0"_s); },
         "Please enter an integer between 1 and 65535."},
        {"empty host box", [](QDialog& d) { type(d, ConnectIds::Host, QString()); },
         "Please enter a Host Name or IP address."},
        {"blanks and commas", [](QDialog& d) { type(d, ConnectIds::Host, u" , ,, "_s); },
         "Please enter a Host Name or IP address."},
        {"empty name",
         [](QDialog& d) {
             d.findChild<QComboBox*>(ControlName(ConnectIds::Session))->setEditText(QString());
         },
         "Please enter a name for this session."},
    };
    addProfile(u"Host"_s, u"h:23"_s);
    store->configuration.sessionName = u"Host"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        // The scripted person still tries to connect; the refusal shows as a false result, exactly
        // one message and an untouched stored host.
        EXPECT_FALSE(run(c.act));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(store->FindSessionProfile(u"Host"_s)->Host, u"h:23"_s);
    }
}

TEST_F(CTermoraConnectDialogTest, TypeChangeOfAProfileInUseIsRefused)
{
    auto profile = addProfile(u"Host"_s, u"h:23"_s);
    profile->OpenSessionCount = 1;
    store->configuration.sessionName = u"Host"_s;
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    // Connect succeeds all the same: what is refused is the change of type, not the connection,
    // and the profile keeps its family.
    ASSERT_TRUE(run([](QDialog& d) { chooseType(d, 2); }));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              u"You must disconnect this session before changing the terminal type"_s);
    EXPECT_EQ(profile->Family, kFamily3279);
}

TEST_F(CTermoraConnectDialogTest, ChoosingAnotherProfileOffersToSaveChangesAndLoadsIt)
{
    addProfile(u"Alpha"_s, u"alpha:23"_s);
    addProfile(u"Beta"_s, u"beta:2323"_s, sslopt::TlsV1_2);
    store->configuration.sessionName = u"Alpha"_s;
    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    QString hostsAfterChoice;
    ASSERT_TRUE(run([&](QDialog& d) {
        type(d, ConnectIds::Host, u"alpha2"_s);
        auto* box = d.findChild<QComboBox*>(ControlName(ConnectIds::Session));
        const int beta = box->findText(u"Beta"_s);
        box->setCurrentIndex(beta);
        // Setting the index from code does not emit activated, which Qt sends for a person's
        // choice, so the test emits it after the index has changed.
        emit box->activated(beta);
        hostsAfterChoice = d.findChild<QLineEdit*>(ControlName(ConnectIds::Host))->text();
    }));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Save changes to Alpha?"_s);
    // The edit was saved under the old profile with the port still shown, 23, before Beta was
    // loaded. Beta's own 2323 belongs in the port box, so its host box reads just "beta".
    EXPECT_EQ(store->FindSessionProfile(u"Alpha"_s)->Host, u"alpha2:23"_s);
    EXPECT_EQ(hostsAfterChoice, u"beta"_s);
    EXPECT_EQ(sessionName, u"Beta"_s);
    EXPECT_EQ(store->FindSessionProfile(u"Beta"_s)->SSLOptions, sslopt::TlsV1_2);
}

TEST_F(CTermoraConnectDialogTest, PoliciesAndMissingIpv6DisableTheirControls)
{
    auto profile = addProfile(u"Host"_s, u"h:23"_s);
    profile->HostOptions |= hostopt::UseIPv6;
    store->configuration.sessionName = u"Host"_s;
    CTermoraConnectDialog dialog(*store);
    dialog.SetSecurityChangesDisabled(true);
    dialog.SetIpv6Available(false);
    // Each flag starts at the opposite of what is expected, so the checks fail if the action never
    // runs.
    bool tlsEnabled = true;
    bool hostEnabled = false;
    bool ipv6Hidden = false;
    ASSERT_TRUE(run(
        [&](QDialog& d) {
            tlsEnabled = d.findChild<QRadioButton*>(ControlName(ConnectIds::Tls))->isEnabled();
            hostEnabled = d.findChild<QLineEdit*>(ControlName(ConnectIds::Host))->isEnabled();
            // isHidden() tells of the control itself, whether or not the dialog is on screen.
            ipv6Hidden = d.findChild<QRadioButton*>(ControlName(ConnectIds::IpV6))->isHidden();
        },
        &dialog));
    EXPECT_FALSE(tlsEnabled);
    EXPECT_TRUE(hostEnabled);
    EXPECT_TRUE(ipv6Hidden);
    // The bit the system cannot serve is cleared and saved.
    EXPECT_FALSE(store->FindSessionProfile(u"Host"_s)->HostOptions & hostopt::UseIPv6);

    CTermoraConnectDialog locked(*store);
    locked.SetSessionChangesDisabled(true);
    ASSERT_TRUE(run(
        [&](QDialog& d) {
            hostEnabled = d.findChild<QLineEdit*>(ControlName(ConnectIds::Host))->isEnabled();
            tlsEnabled = d.findChild<QRadioButton*>(ControlName(ConnectIds::Tls))->isEnabled();
        },
        &locked));
    EXPECT_FALSE(hostEnabled);
    EXPECT_FALSE(tlsEnabled);
}

TEST_F(CTermoraConnectDialogTest, CancelKeepsTheStartUpChoiceOnly)
{
    addProfile(u"Host"_s, u"h:23"_s);
    store->configuration.sessionName = u"Host"_s;
    // Cleared first, so that the click below switches the start-up choice on.
    store->configuration.preferences &= ~std::uint32_t(ProgramConfiguration::kShowConnectDialogAtStart);
    CTermoraConnectDialog dialog(*store);
    // Installed directly because run() ends by accepting, and this test has to leave by Cancel.
    platform::setModalDialogHandler([](QDialog& d) {
        click(d, ConnectIds::ShowAtStartup);
        type(d, ConnectIds::Host, u"elsewhere"_s);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(dialog.DoModal());
    // The start-up choice survives Cancel since it is a program preference; the typed host was an
    // edit of the profile and is dropped.
    EXPECT_TRUE(store->configuration.preferences & ProgramConfiguration::kShowConnectDialogAtStart);
    EXPECT_EQ(store->FindSessionProfile(u"Host"_s)->Host, u"h:23"_s);
}

} // namespace

// The Connect dialog and the session properties sheet on a session's profile and its ".fps"
// file: the controls show what the file holds, and what the user enters is what the file holds
// afterwards.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CHostPropertySheet.h"
#include "orvaneftp/ui/CInitialHostDialog.h"
#include "orvaneftp/ui/CProxyPropertyPage.h"
#include "orvaneftp/ui/CSessionPropertyPage.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace {

using Session = CFtpPersistentSession;

// Runs the Connect dialog and the properties sheet on sessions that are stored first or filled in
// memory, with a callback or a script in the place of the person. What the controls showed is
// copied into locals while the dialog is open, and the checks follow once it has closed. Where a
// test is about the file, a second Session loads it, so that nothing left in the memory of the
// first can pass for stored data. The application object comes from the sandbox base, and
// googletest builds a new fixture, and with it a new sandbox, for every test.
class FtpSessionDialogsTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    // The default argument makes this the default constructor that TEST_F needs, while a derived
    // fixture can pass false to run with password saving forbidden.
    explicit FtpSessionDialogsTest(bool passwords = true) : FtpUiSandbox(passwords) {}

    // A stored session "alpha" with a value in every field the dialogs show.
    QString StoreAlpha(uint32_t extraFlags = 0)
    {
        Session stored(&app);
        // The defaults come first, because a reset after the assignments below would wipe them
        // out.
        stored.ResetToDefaults();
        stored.Profile().name = "alpha";
        stored.Profile().host = "ftp.example.net";
        stored.Profile().port = 2121;
        stored.Profile().user = "jane";
        stored.SetPassword("s3cret");
        stored.Profile().account = "acct9";
        stored.SetHostType(4);
        // Two of these values are looked for again after the property sheet has saved: the 3 as
        // the number of retries and the 5 as the TLS mode.
        stored.SetConnectionSettings(60, 3, 120, 30, 5);
        // The profile's present option flags and firewall password are handed back in, so only
        // host, port, type and user are new here.
        stored.SetFirewallSettings(stored.Profile().optionFlags, "fw.example.net", "1080", 2, "fwuser",
                                   stored.FirewallPassword());
        // The save-password bit decides whether the file keeps "s3cret". Without it the password
        // would read back empty, as in the test that stores "beta". The extra flags let a test add
        // bits of its own.
        stored.SetOptionFlags(0, Session::kOptionSavePassword | extraFlags);
        // This is an EXPECT because the ASSERT macros return without a value, which a method
        // returning QString does not allow.
        EXPECT_TRUE(stored.Save());
        return stored.FilePath();
    }

    // Runs a dialog with a person who looks at it and acts on it; the person's own result.
    static void WithPerson(const std::function<void(QDialog&)>& person, const std::function<void()>& run)
    {
        // The handler is one setting shared by the whole program, so the earlier one is remembered
        // here and put back after the run. It holds the person by reference, which is valid
        // because it is replaced before this method returns.
        platform::ModalDialogHandler previous = platform::setModalDialogHandler(
            [&person](QDialog& dialog) {
                person(dialog);
                // The result is whatever accept() or reject() left in the dialog. If accept() is
                // refused, a newly built dialog still has 0 here, which is QDialog::Rejected.
                return dialog.result();
            });
        run();
        platform::setModalDialogHandler(previous);
    }

    static QString Text(QDialog& dialog, const char* id)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(id));
        return edit != nullptr ? edit->text() : QStringLiteral("<none>");
    }
    static bool Checked(QWidget& dialog, const char* id)
    {
        // A box that does not exist reads as unchecked, so only a true result proves that the
        // control is there.
        auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(id));
        return box != nullptr && box->isChecked();
    }
};

TEST_F(FtpSessionDialogsTest, ConnectDialogShowsTheChosenSessionFile)
{
    // The prompt bit joins the save-password bit that StoreAlpha sets itself, which is why both
    // boxes are expected to be checked.
    StoreAlpha(Session::kOptionPromptPassword);
    Session active(&app);
    QMap<QString, QString> shown;
    bool prompt = false;
    bool save = false;
    QString hostType;
    WithPerson(
        [&](QDialog& dialog) {
            // The texts are copied out now because the dialog is a local of the run callback and
            // is gone by the time they are compared.
            for (const char* id : {"1001", "1002", "1003", "1004"})
                shown.insert(QString::fromLatin1(id), Text(dialog, id));
            shown.insert("1000", dialog.findChild<QComboBox*>("1000")->currentText());
            prompt = Checked(dialog, "1072");
            save = Checked(dialog, "1079");
            hostType = dialog.findChild<QComboBox*>("1113")->currentText();
            dialog.reject();
        },
        [&] {
            // The session was stored as "alpha" and is asked for as "ALPHA": the lookup ignores
            // case, and the combo box then shows the stored spelling.
            CInitialHostDialog dialog(app, active, "ALPHA", 60446);
            EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
            EXPECT_EQ(dialog.windowTitle(), "Connect to Host - Orvane FTP");
        });
    const QMap<QString, QString> expected{{"1000", "alpha"},
                                          {"1001", "ftp.example.net"},
                                          {"1002", "2121"},
                                          {"1003", "jane"},
                                          {"1004", "s3cret"}};
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(prompt);
    EXPECT_TRUE(save);
    // StoreAlpha set host type 4, so the expected text is taken from entry 4 of the application's
    // own list and follows that list if its names change.
    EXPECT_EQ(hostType, app.HostTypes().Entries()[4].name);
    // The chosen file is loaded into the active session's profile.
    EXPECT_EQ(active.Profile().account, "acct9");
}

TEST_F(FtpSessionDialogsTest, ConnectDialogStoresANewSessionInItsFile)
{
    Session active(&app);
    active.ResetToDefaults();
    testsupport::ScriptedDialogs dialogs;
    // The session name is entered under "1000edit", whereas the test above reads the combo box
    // itself as "1000".
    dialogs.push(QDialog::Accepted, {{"1000edit", "beta"},
                                     {"1001", "127.0.0.1"},
                                     {"1002", "2100"},
                                     {"1003", "bob"},
                                     {"1004", "pw"}});
    CInitialHostDialog dialog(app, active, QString(), 60475);
    ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialogs.shown()[0].caption, "New Session Setup - Orvane FTP");

    // Loading into another Session shows what really reached the file. The ASSERT stops the test
    // if there is no file, since the rows below would then mean nothing.
    Session reread(&app);
    ASSERT_TRUE(reread.Load("beta"));
    const struct
    {
        QString field;
        QString expected;
    } rows[] = {{reread.Profile().name, "beta"},
                {reread.Profile().host, "127.0.0.1"},
                {QString::number(reread.Profile().port), "2100"},
                {reread.Profile().user, "bob"},
                // Not kept: "Save password" was not checked.
                {reread.Password(), ""}};
    for (const auto& row : rows)
        EXPECT_EQ(row.field, row.expected);
    // The password is missing from the file but stays in the active session, so it can still be
    // used in this run.
    EXPECT_EQ(active.Password(), "pw");
}

TEST_F(FtpSessionDialogsTest, ConnectDialogRefusesMissingFieldsShowingTheLastFault)
{
    // Each of the first three rows breaks one rule and the last breaks all three. As the last
    // expects the port message, the checks do not stop at the first fault. The value 70000 also
    // tests the order of check and conversion: cut to 16 bits it would be 4464, which lies in the
    // range.
    const struct
    {
        QMap<QString, QString> typed;
        const char* message;
    } rows[] = {
        {{{"1000edit", ""}, {"1001", "h"}, {"1002", "21"}}, "Please specify a session name."},
        {{{"1000edit", "n"}, {"1001", ""}, {"1002", "21"}},
         "Please specify a host name or valid IP address."},
        {{{"1000edit", "n"}, {"1001", "h"}, {"1002", "0"}},
         "Please specify a host port in the range 1 to 32767"},
        {{{"1000edit", ""}, {"1001", ""}, {"1002", "70000"}},
         "Please specify a host port in the range 1 to 32767"},
    };
    for (const auto& row : rows) {
        // A new recorder for each row keeps the count of message boxes at those of this row alone.
        testsupport::ScriptedMessageBoxes warnings;
        Session active(&app);
        testsupport::ScriptedDialogs dialogs;
        dialogs.push(QDialog::Accepted, row.typed);
        CInitialHostDialog dialog(app, active, QString(), 60475);
        // The script asks to accept, so Rejected means the dialog itself turned the entries down.
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected) << row.message;
        ASSERT_EQ(warnings.requests().size(), 1u) << row.message;
        EXPECT_EQ(warnings.requests()[0].text, row.message);
    }
}

TEST_F(FtpSessionDialogsTest, ConnectWithAnUnchangedProfileWritesNoFile)
{
    const QString path = StoreAlpha();
    Session active(&app);
    WithPerson(
        [&](QDialog& dialog) {
            // The file is removed while the dialog is open, after its profile has been loaded.
            // From here on only a write by the dialog could bring it back, so a missing file at
            // the end proves that nothing was written.
            QFile::remove(path);
            dialog.accept();
        },
        [&] {
            CInitialHostDialog dialog(app, active, "alpha", 60446);
            EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        });
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FtpSessionDialogsTest, AnonymousFillsUserAndAddressAndTypingUnchecksIt)
{
    app.SetOption(COrvaneftpApp::kEmailAddress, "me@example.org");
    Session active(&app);
    active.ResetToDefaults();
    QString user;
    QString password;
    // It starts as true so that the check at the end fails if the callback never runs.
    bool anonymousAfterTyping = true;
    WithPerson(
        [&](QDialog& dialog) {
            // click() sends the clicked signal as a mouse would; setChecked() would send only
            // toggled.
            dialog.findChild<QCheckBox*>("1034")->click();
            // Both fields are read before the typing below changes the user name.
            user = Text(dialog, "1003");
            password = Text(dialog, "1004");
            auto* edit = dialog.findChild<QLineEdit*>("1003");
            edit->setFocus();
            // insert() replaces a selection, so the cursor is first moved to the end with nothing
            // selected. The "x" is then added to "anonymous" instead of replacing it. setText()
            // would not do here, as it does not send textEdited.
            edit->end(false);
            edit->insert("x");
            anonymousAfterTyping = Checked(dialog, "1034");
            dialog.reject();
        },
        [&] {
            CInitialHostDialog dialog(app, active, QString(), 60475);
            dialog.DoModal();
        });
    EXPECT_EQ(user, "anonymous");
    EXPECT_EQ(password, "me@example.org");
    EXPECT_FALSE(anonymousAfterTyping);
}

TEST_F(FtpSessionDialogsTest, PropertySheetOpensBigEnoughForItsTabsAndFields)
{
    StoreAlpha();
    Session session(&app);
    ASSERT_TRUE(session.Load("alpha"));
    CHostPropertySheet sheet("Properties - alpha", app, &session);
    // The sheet is shown without DoModal, and the pending events are handled before measuring,
    // because widths and heights are settled only when the layout has run.
    sheet.show();
    QApplication::processEvents();
    // The whole tab row without scroll buttons, and each page at least at its smallest size.
    QTabBar* tabs = sheet.Tabs().tabBar();
    // A tab bar narrower than its size hint cannot show all its tabs at once and falls back on
    // scroll buttons.
    EXPECT_GE(tabs->width(), tabs->sizeHint().width());
    for (int index = 0; index < sheet.Tabs().count(); ++index) {
        // Each page is made the current one and given its events before it is measured, since a
        // page not yet shown may still have a size from before the layout.
        sheet.Tabs().setCurrentIndex(index);
        QApplication::processEvents();
        const QSize needed = sheet.Page(index).minimumSizeHint();
        EXPECT_GE(sheet.Page(index).width(), needed.width()) << index;
        EXPECT_GE(sheet.Page(index).height(), needed.height()) << index;
    }
}

TEST_F(FtpSessionDialogsTest, PropertySheetEditsTheProfileAndSavesItsFile)
{
    StoreAlpha();
    Session session(&app);
    ASSERT_TRUE(session.Load("alpha"));
    QMap<QString, QString> hostPage;
    WithPerson(
        [&](QDialog& dialog) {
            // The fields are read before the host is changed below, so the expected map still
            // holds "ftp.example.net".
            for (const char* id : {"1001", "1002", "1003", "1004", "1005"})
                hostPage.insert(QString::fromLatin1(id), Text(dialog, id));
            // The cast holds because the only dialog run under this handler is the sheet built in
            // the run callback.
            auto* sheet = static_cast<CHostPropertySheet*>(&dialog);
            dialog.findChild<QLineEdit*>("1001")->setText("other.example.net");
            EXPECT_TRUE(sheet->SaveButton().isEnabled());
            // Options, Connection, Download: shown, so applied.
            sheet->Tabs().setCurrentIndex(1);
            sheet->Tabs().setCurrentIndex(2);
            // The positions are not round on purpose: 14 is stored as a timeout of 10, and the 4
            // below as a keep-alive interval of 0.
            sheet->Page(2).findChild<QSlider*>("1037")->setValue(14);
            sheet->Page(2).findChild<QSlider*>("1043")->setValue(4);
            sheet->Page(2).findChild<QCheckBox*>("1068")->setChecked(false);
            sheet->Tabs().setCurrentIndex(4);
            sheet->Page(4).findChild<QCheckBox*>("1048")->setChecked(true);
            dialog.accept();
        },
        [&] {
            CHostPropertySheet sheet("Properties - alpha", app, &session);
            EXPECT_EQ(sheet.DoModal(), QDialog::Accepted);
        });
    const QMap<QString, QString> expected{{"1001", "ftp.example.net"},
                                          {"1002", "2121"},
                                          {"1003", "jane"},
                                          {"1004", "s3cret"},
                                          {"1005", "acct9"}};
    EXPECT_EQ(hostPage, expected);

    Session reread(&app);
    ASSERT_TRUE(reread.Load("alpha"));
    EXPECT_EQ(reread.Profile().host, "other.example.net");
    EXPECT_EQ(reread.Password(), "s3cret");
    EXPECT_EQ(reread.Profile().connectTimeout, 10u);
    EXPECT_EQ(reread.Profile().keepAliveInterval, 0u);
    // The retries and the TLS mode were not touched, but their page was shown and so applied. They
    // must come back as the 3 and 5 that StoreAlpha gave them.
    EXPECT_EQ(reread.Profile().retries, 3);
    EXPECT_EQ(reread.Profile().tlsMode, 5u);
    // Box 1068 was unchecked and box 1048 checked, so one bit must be gone and the other set in
    // the same flags word.
    EXPECT_EQ(reread.Profile().optionFlags & Session::kOptionPassive, 0u);
    EXPECT_NE(reread.Profile().optionFlags & 0x100, 0u);
    // The firewall page was never shown: its settings stay.
    EXPECT_EQ(reread.Profile().firewallHost, "fw.example.net");
}

TEST_F(FtpSessionDialogsTest, ConnectionSlidersRoundToTens)
{
    // Positions go to the nearest ten, with halves going up: 14 gives 10 and 15 gives 20. The
    // timeout also has a lower limit of 10, so 4 and 0 both become 10, while the keep-alive
    // interval may go down to 0.
    const struct
    {
        int position;
        int timeout;
        int keepAlive;
    } rows[] = {{14, 10, 10}, {15, 20, 20}, {4, 10, 0}, {1800, 1800, 1800}, {0, 10, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(CProxyPropertyPage::RoundedTimeout(row.position), row.timeout) << row.position;
        EXPECT_EQ(CProxyPropertyPage::RoundedKeepAlive(row.position), row.keepAlive) << row.position;
    }
}

TEST_F(FtpSessionDialogsTest, TlsModeIsShownAndStoredWithoutLoweringIt)
{
    // Modes 1, 2 and 3 share the entry "TLSv1", and applying the page stores 3 for all of them, so
    // 1 and 2 are raised. Modes 4 to 6 have entries of their own and come back unchanged.
    const struct
    {
        uint32_t loaded;
        const char* shown;
        uint32_t stored;
    } rows[] = {{0, "NO SSL", 0}, {1, "TLSv1", 3},   {2, "TLSv1", 3},   {3, "TLSv1", 3},
                {4, "TLSv1.1", 4}, {5, "TLSv1.2", 5}, {6, "TLSv1.3", 6},
                // Implicit TLS has no entry: kept as it is.
                {Session::kTlsModeImplicit, "", Session::kTlsModeImplicit}};
    for (const auto& row : rows) {
        Session session(&app);
        session.ResetToDefaults();
        session.Profile().name = "tls";
        session.Profile().host = "h";
        session.Profile().tlsMode = row.loaded;
        QString shown;
        WithPerson(
            [&](QDialog& dialog) {
                auto* sheet = static_cast<CHostPropertySheet*>(&dialog);
                // Only pages that were shown are applied. Without this step a loaded 1 would stay
                // 1 instead of becoming 3.
                sheet->Tabs().setCurrentIndex(2);
                shown = sheet->Page(2).findChild<QComboBox*>("1071")->currentText();
                dialog.accept();
            },
            [&] {
                CHostPropertySheet sheet("Properties - tls", app, &session);
                sheet.DoModal();
            });
        EXPECT_EQ(shown, row.shown) << row.loaded;
        EXPECT_EQ(session.Profile().tlsMode, row.stored) << row.loaded;
    }
}

TEST_F(FtpSessionDialogsTest, FirewallPageChecksItsFields)
{
    // The port "8o" ends in a letter and is refused as not being a number. Type 2 asks for user
    // and password, unless the prompt box is checked. Type 0 checks nothing, so an empty host and
    // the port "x" pass.
    const struct
    {
        int type;
        const char* host;
        const char* port;
        const char* user;
        const char* password;
        bool prompt;
        const char* message; // null: accepted
    } rows[] = {
        {1, "fw", "8o", "", "", false,
         "Please specify a port for the proxy server in the range 1 to 32767"},
        {1, "fw", "0", "", "", false, nullptr},
        {1, "", "21", "", "", false,
         "Please specify a name or valid internet address for the proxy server"},
        {2, "fw", "21", "u", "", true, nullptr},
        {2, "fw", "21", "u", "", false, "Please specify the Firewall User Name and Password"},
        {0, "", "x", "", "", false, nullptr},
    };
    for (const auto& row : rows) {
        Session session(&app);
        session.ResetToDefaults();
        session.Profile().name = "fw";
        session.Profile().host = "h";
        testsupport::ScriptedMessageBoxes warnings;
        bool accepted = false;
        WithPerson(
            [&](QDialog& dialog) {
                auto* sheet = static_cast<CHostPropertySheet*>(&dialog);
                sheet->Tabs().setCurrentIndex(3);
                QWidget& page = sheet->Page(3);
                page.findChild<QCheckBox*>("1011")->setChecked(false);
                page.findChild<QComboBox*>("1067")->setCurrentIndex(row.type);
                page.findChild<QLineEdit*>("1009")->setText(row.host);
                page.findChild<QLineEdit*>("1010")->setText(row.port);
                page.findChild<QLineEdit*>("1013")->setText(row.user);
                page.findChild<QLineEdit*>("1015")->setText(row.password);
                page.findChild<QCheckBox*>("1073")->setChecked(row.prompt);
                dialog.accept();
                // A refused accept() leaves the sheet open and its result unchanged, so reading
                // the result at once tells whether the checks passed. The reject() after it then
                // ends the run.
                accepted = dialog.result() == QDialog::Accepted;
                if (!accepted)
                    dialog.reject();
            },
            [&] {
                CHostPropertySheet sheet("Properties - fw", app, &session);
                sheet.DoModal();
            });
        EXPECT_EQ(accepted, row.message == nullptr) << row.port << row.host;
        if (row.message != nullptr) {
            ASSERT_EQ(warnings.requests().size(), 1u);
            EXPECT_EQ(warnings.requests()[0].text, row.message);
        } else {
            // The combo box index is stored as the type itself, so the order of its entries must
            // match the type numbers.
            EXPECT_EQ(session.Profile().firewallType, uint32_t(row.type));
        }
    }
}

// Repeats the fixture with password saving forbidden, by passing false down to the sandbox.
class FtpSessionDialogsNoPasswordsTest : public FtpSessionDialogsTest
{
protected:
    FtpSessionDialogsNoPasswordsTest() : FtpSessionDialogsTest(false) {}
};

TEST_F(FtpSessionDialogsNoPasswordsTest, PasswordsAreNotOfferedForSaving)
{
    // Everything below depends on this setting; if passwords could be saved, the test would prove
    // nothing.
    ASSERT_FALSE(app.IsSavePasswordAllowed());
    Session session(&app);
    session.ResetToDefaults();
    session.Profile().name = "gamma";
    session.Profile().host = "h";
    // The password is put only into the session in memory, as if typed earlier in this run.
    session.SetPassword("typed-this-run");
    QString hostPassword;
    bool saveVisible = true;
    QString connectPassword;
    bool connectSaveVisible = true;
    WithPerson(
        [&](QDialog& dialog) {
            auto* sheet = static_cast<CHostPropertySheet*>(&dialog);
            hostPassword = Text(dialog, "1004");
            // isHidden() tells of the box itself. isVisible() would also be false merely because a
            // parent is not on screen.
            saveVisible = !sheet->Page(0).findChild<QCheckBox*>("1079")->isHidden();
            dialog.accept();
        },
        [&] {
            CHostPropertySheet sheet("Properties - gamma", app, &session);
            sheet.DoModal();
        });
    // The sheet leaves its field empty although the session has a password. Accepting it must
    // therefore not copy the empty field back over "typed-this-run".
    EXPECT_EQ(hostPassword, "");
    EXPECT_FALSE(saveVisible);
    // Saving the page kept the password of this run.
    EXPECT_EQ(session.Password(), "typed-this-run");
    WithPerson(
        [&](QDialog& dialog) {
            connectPassword = Text(dialog, "1004");
            connectSaveVisible = !dialog.findChild<QCheckBox*>("1079")->isHidden();
            dialog.reject();
        },
        [&] {
            CInitialHostDialog dialog(app, session, "gamma", 60446);
            dialog.DoModal();
        });
    // The same session object goes through both dialogs. The Connect dialog, unlike the sheet,
    // does show the password of this run, so it also has to survive the choice of "gamma".
    EXPECT_EQ(connectPassword, "typed-this-run");
    EXPECT_FALSE(connectSaveVisible);
}

} // namespace

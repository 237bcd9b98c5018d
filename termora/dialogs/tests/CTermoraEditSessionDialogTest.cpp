// The session settings dialog as a whole: the profile chosen, the page protocol, Apply, OK, Save
// As and Delete; the cipher selection dialog on this machine's OpenSSL; the certificate export.
#include "termora/dialogs/CCipherListDialog.h"
#include "termora/dialogs/CTermoraColorsDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "termora/dialogs/CTermoraFirewallDialog.h"
#include "termora/dialogs/CTermoraHostDialog.h"
#include "termora/dialogs/CipherSuiteList.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/dialogs/SessionSettingsPage.h"
#include "termora/dialogs/SystemCertificateExport.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "platform/AppBase.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/ColorStrings.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/StoreStrings.h"
#include "termora/model/TerminalFamilies.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "termora/dialogs/tests/SettingsControls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

using namespace Qt::StringLiterals;

using CipherIds = CCipherListDialog::Control;
using ColorsIds = CTermoraColorsDialog::Control;
using HostIds = CTermoraHostDialog::Control;
using ProxyIds = CTermoraFirewallDialog::Control;
using SessionIds = CTermoraEditSessionDialog::Control;

namespace edit_session_test {

using SettingsAction = std::function<void(CTermoraEditSessionDialog&)>;

using namespace settings_controls;

void chooseSession(QWidget& dialog, const QString& name)
{
    choose(dialog, SessionIds::Sessions, name);
}

// Runs the settings dialog against a store in a sandbox folder. Besides what the dialog shows, it
// records the profiles handed to the apply callback and the names proposed by Save As, so that
// tests can check these side effects too.
class CTermoraEditSessionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = sandbox.root() + u"/data/"_s;
        store = LoadedStore(folder);
    }
    void TearDown() override { platform::setModalDialogHandler(nullptr); }

    // The returned object is the one the store holds. Tests keep the pointer and see through it
    // what the dialog writes back.
    std::shared_ptr<CTermoraSessionProfile> addProfile(const QString& name, const QString& host)
    {
        auto profile = std::make_shared<CTermoraSessionProfile>(*store);
        profile->SetName(*store, name);
        profile->Host = host;
        store->AddSessionProfile(profile, true);
        profile->Modified = false;
        return profile;
    }

    // Runs the dialog on a name and page; `act` plays the person; then OK (or `finish`). The
    // name dialog of Save As answers with `saveAsNames` in turn (Cancel when none is left).
    bool run(const QString& name, std::uint16_t page, const SettingsAction& act,
             bool pressOk = true)
    {
        // The name, page and callback are set before DoModal(), since the dialog opens according
        // to them.
        CTermoraEditSessionDialog dialog(*store);
        dialog.SetSessionName(name);
        dialog.SetPageId(page);
        // Raw pointers are enough: they are compared and counted, never followed.
        dialog.SetApplySettings([this](CTermoraSessionProfile* p) { applied.push_back(p); });
        // One handler serves two dialogs. Save As opens its name dialog while the settings dialog
        // is still running, so the handler is entered again from within itself and tells the two
        // apart by type.
        platform::setModalDialogHandler([&](QDialog& shown) {
            if (auto* names = dynamic_cast<CTermoraSaveAsDialog*>(&shown)) {
                // Noted before the answer overwrites it, because the proposed name is itself under
                // test.
                proposed.append(names->name);
                // An empty list plays Cancel. A refused name makes the dialog ask again, and each
                // question takes the next name, so the order of the list is the order of the
                // attempts.
                if (saveAsNames.isEmpty())
                    return int(QDialog::Rejected);
                names->name = saveAsNames.takeFirst();
                return int(QDialog::Accepted);
            }
            // Read before the action, so these show where the dialog opened.
            shownPage = dialog.PageId();
            shownSession = control<QComboBox>(dialog, SessionIds::Sessions)->currentText();
            if (act)
                act(dialog);
            if (pressOk)
                dialog.accept();
            else
                dialog.reject();
            // A page may refuse its input and stop accept(); the result then is not Accepted and
            // run() returns false.
            return dialog.result();
        });
        const bool ok = dialog.DoModal();
        // Read again after closing, because the page and the session can change while the dialog
        // is open.
        lastPage = dialog.PageId();
        endName = dialog.SessionName();
        return ok;
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
    std::vector<CTermoraSessionProfile*> applied;
    QStringList saveAsNames;
    QStringList proposed;
    std::uint16_t shownPage = 0;
    std::uint16_t lastPage = 0;
    QString shownSession;
    QString endName;
};

TEST_F(CTermoraEditSessionDialogTest, OpensOnTheRequestedProfileAndPage)
{
    addProfile(u"beta"_s, u"b:23"_s);
    addProfile(u"Alpha"_s, u"a:23"_s);
    struct Case
    {
        const char* name;
        std::uint16_t page;
        const char* session;
        std::uint16_t shown;
    };
    // "BETA" finds "beta", so case does not count. An unknown or empty name falls back to Alpha,
    // which comes first although beta was added before it. Page 0 and the unknown page 4711 both
    // fall back to the Host page.
    const Case cases[] = {
        {"beta", sessionpage::Display, "beta", sessionpage::Display},
        {"BETA", sessionpage::Security, "beta", sessionpage::Security},
        {"gone", sessionpage::Colors, "Alpha", sessionpage::Colors},
        {"", sessionpage::Host, "Alpha", sessionpage::Host},
        {"beta", 0, "beta", sessionpage::Host},
        {"beta", 4711, "beta", sessionpage::Host},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedMessageBoxes boxes;
        ASSERT_TRUE(run(QString::fromLatin1(c.name), c.page, nullptr));
        EXPECT_EQ(shownSession, QString::fromLatin1(c.session));
        EXPECT_EQ(shownPage, c.shown);
        EXPECT_EQ(lastPage, c.shown);
    }
}

TEST_F(CTermoraEditSessionDialogTest, OkStoresTheWorkingCopyAndAppliesIt)
{
    auto stored = addProfile(u"Host"_s, u"h:23"_s);
    // One open session disables Delete. The count also has to survive OK, when the edited working
    // copy is written over the stored profile.
    stored->OpenSessionCount = 1;
    ASSERT_TRUE(run(u"Host"_s, sessionpage::Host, [](CTermoraEditSessionDialog& d) {
        type(d, HostIds::Host, u"other"_s);
        type(d, HostIds::Port, u"2323"_s);
        EXPECT_TRUE(control<QPushButton>(d, SessionIds::Apply)->isEnabled());
        EXPECT_FALSE(control<QPushButton>(d, SessionIds::Delete)->isEnabled());
    }));
    EXPECT_EQ(stored->Host, u"other:2323"_s);
    EXPECT_EQ(stored->OpenSessionCount, 1);
    // The callback gets the stored object, not the working copy, which belongs to the dialog.
    EXPECT_EQ(applied, std::vector<CTermoraSessionProfile*>{stored.get()});
    EXPECT_EQ(store->configuration.sessionName, u"Host"_s);
    // The file holds it.
    CTermoraSessionProfile reread(*store);
    ASSERT_TRUE(reread.ReadFile(*store, stored->GetFileName()));
    EXPECT_EQ(reread.Host, u"other:2323"_s);

    // Apply commits a colour change, which is no change of the profile, and re-applies.
    applied.clear();
    // This run ends with Cancel, so the new colour can reach the store only through Apply.
    run(
        u"Host"_s, sessionpage::Colors,
        [&](CTermoraEditSessionDialog& d) {
            // The colour button acts on the selected attribute, so the row is chosen first; the
            // result is then read back as colour 0.
            d.findChild<QListWidget*>(ControlName(ColorsIds::Attributes))->setCurrentRow(0);
            click(d, ColorsIds::FirstForeground + 1);
            QPushButton* apply = control<QPushButton>(d, SessionIds::Apply);
            ASSERT_TRUE(apply->isEnabled());
            apply->click();
            // Apply goes grey again once nothing is left to commit.
            EXPECT_FALSE(apply->isEnabled());
            EXPECT_EQ(applied.size(), 1u);
            EXPECT_EQ(store->FindColorScheme(stored->ColorSchemeName)->GetColor(0), 0xFFu);
        },
        false);

    // OK without a change copies nothing but still re-applies.
    applied.clear();
    ASSERT_TRUE(run(u"Host"_s, sessionpage::Host, nullptr));
    EXPECT_EQ(applied.size(), 1u);
    // Cancel keeps everything.
    ASSERT_FALSE(run(
        u"Host"_s, sessionpage::Host,
        [](CTermoraEditSessionDialog& d) { type(d, HostIds::Host, u"third"_s); }, false));
    EXPECT_EQ(stored->Host, u"other:2323"_s);
}

TEST_F(CTermoraEditSessionDialogTest, AFileHoldingATypedSecretIsTheOwnersOnly)
{
    auto stored = addProfile(u"Host"_s, u"h:23"_s);
    ASSERT_TRUE(run(u"Host"_s, sessionpage::Proxy, [](CTermoraEditSessionDialog& d) {
        click(d, ProxyIds::Socks4);
        type(d, ProxyIds::Host, u"proxy"_s);
        type(d, ProxyIds::User, u"me"_s);
        type(d, ProxyIds::Password, u"s3cret"_s);
    }));
    EXPECT_EQ(stored->ProxyPassword, u"s3cret"_s);
    const QString path = folder + stored->GetFileName();
    // On Unix Qt reports the rights of the current user beside those of the owner, so a file of
    // one's own with read and write for the owner alone yields these four flags. A right for the
    // group or for others would add a flag and fail.
    EXPECT_EQ(QFile::permissions(path),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The profile in memory holds the password as typed, but those characters must not appear in
    // the file.
    EXPECT_FALSE(file.readAll().contains("s3cret"));
}

TEST_F(CTermoraEditSessionDialogTest, ARefusingPageStopsOkAndIsShown)
{
    auto stored = addProfile(u"Host"_s, u"h:23"_s);
    testsupport::ScriptedMessageBoxes boxes;
    bool closed = true;
    run(u"Host"_s, sessionpage::Host, [&](CTermoraEditSessionDialog& d) {
        // The empty entry between the two commas makes the Host page refuse the list.
        type(d, HostIds::Host, u"a,,b"_s);
        // Another page is asked for: the Host page refuses and stays.
        control<QListWidget>(d, SessionIds::Pages)->setCurrentRow(3);
        EXPECT_EQ(d.PageId(), sessionpage::Host);
        control<QListWidget>(d, SessionIds::Pages)->setCurrentRow(0);
        // The first attempt at OK comes while the bad list is still there and must leave the
        // dialog open.
        d.accept();
        closed = d.result() == QDialog::Accepted;
        // Mended here because run() presses OK after the action, and that second attempt has to
        // succeed.
        type(d, HostIds::Host, u"fine"_s);
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(stored->Host, u"fine:23"_s);
    // Both the page change and the first OK ask the page and are refused, hence at least two
    // messages.
    ASSERT_GE(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, u"Please enter a Host Name or IP address."_s);
}

TEST_F(CTermoraEditSessionDialogTest, ChangingTheSessionAsksToSaveAndKeepsItOnARefusal)
{
    auto first = addProfile(u"First"_s, u"f:23"_s);
    auto second = addProfile(u"Second"_s, u"s:23"_s);
    // The answer Yes is for the question about saving First.
    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    run(u"First"_s, sessionpage::Host, [&](CTermoraEditSessionDialog& d) {
        type(d, HostIds::Host, u"f2"_s);
        // The typed host is saved to First before Second is loaded, so the working copy then
        // starts unmodified and shows Second's host.
        chooseSession(d, u"Second"_s);
        EXPECT_EQ(d.WorkingProfile().Name, u"Second"_s);
        EXPECT_FALSE(d.IsModified());
        EXPECT_EQ(control<QLineEdit>(d, HostIds::Host)->text(), u"s"_s);
        // A refusing page keeps the session.
        type(d, HostIds::Port, u"0"_s);
        // With port 0 the page refuses before any question about saving. The session box had
        // already moved to First and has to go back to Second.
        chooseSession(d, u"First"_s);
        EXPECT_EQ(d.WorkingProfile().Name, u"Second"_s);
        EXPECT_EQ(control<QComboBox>(d, SessionIds::Sessions)->currentText(), u"Second"_s);
        // A valid port again, so that the OK pressed by run() goes through.
        type(d, HostIds::Port, u"23"_s);
    });
    EXPECT_EQ(first->Host, u"f2:23"_s);
    ASSERT_GE(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, u"Save changes to First?"_s);
    EXPECT_EQ(boxes.requests()[1].text, u"Enter an integer between 1 and 65535."_s);
}

TEST_F(CTermoraEditSessionDialogTest, SaveAsAndDelete)
{
    addProfile(u"Host"_s, u"[fe80::1]:992,host2:23"_s);
    addProfile(u"Taken"_s, u"t:23"_s);
    // A file the store did not load blocks its name too.
    QFile stray(folder + u"Stray.tsp"_s);
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Three attempts in turn: "taken" collides with the profile Taken despite the different case,
    // "Stray" collides with the file, and "Copy" is free. That makes two messages and one new
    // profile.
    saveAsNames = {u"taken"_s, u"Stray"_s, u"Copy"_s};
    testsupport::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(run(u"Host"_s, sessionpage::Host, [](CTermoraEditSessionDialog& d) {
        control<QPushButton>(d, SessionIds::SaveAs)->click();
    }));
    // The proposal is the first host without its port: "[fe80::1]:992,host2:23" gives "[fe80::1]",
    // while the copy keeps the complete list.
    EXPECT_EQ(proposed.first(), u"[fe80::1]"_s);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, u"That name already exists, please choose another."_s);
    EXPECT_EQ(boxes.requests()[1].text, u"File 'Stray.tsp' already exists, please choose another name."_s);
    auto copy = store->FindSessionProfile(u"Copy"_s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Host, u"[fe80::1]:992,host2:23"_s);
    EXPECT_TRUE(QFileInfo::exists(folder + u"Copy.tsp"_s));
    // After Save As the dialog goes on with the copy, not with the profile it was opened on.
    EXPECT_EQ(endName, u"Copy"_s);

    // Delete: refused while a session uses it, else after the confirmation.
    auto taken = store->FindSessionProfile(u"Taken"_s);
    taken->OpenSessionCount = 1;
    testsupport::ScriptedMessageBoxes refusal;
    run(u"Taken"_s, sessionpage::Host, [](CTermoraEditSessionDialog& d) {
        QPushButton* remove = control<QPushButton>(d, SessionIds::Delete);
        EXPECT_FALSE(remove->isEnabled());
    });
    // With the count back at 0 Delete is available again, and the scripted Yes confirms it.
    taken->OpenSessionCount = 0;
    testsupport::ScriptedMessageBoxes confirm{platform::IDYES};
    // Ends with Cancel to show that a deletion takes effect at once and is not undone by it: the
    // name leaves the box, the profile leaves the store and the file leaves the folder.
    run(
        u"Taken"_s, sessionpage::Host,
        [](CTermoraEditSessionDialog& d) {
            control<QPushButton>(d, SessionIds::Delete)->click();
            EXPECT_EQ(control<QComboBox>(d, SessionIds::Sessions)->findText(u"Taken"_s), -1);
        },
        false);
    EXPECT_FALSE(store->FindSessionProfile(u"Taken"_s));
    EXPECT_FALSE(QFileInfo::exists(folder + u"Taken.tsp"_s));
}

TEST_F(CTermoraEditSessionDialogTest, WithoutProfilesOkAsksForAName)
{
    // No names at first, so the name dialog raised by the first OK is cancelled and the settings
    // dialog has to stay open.
    saveAsNames.clear();
    bool stayed = false;
    run(QString(), sessionpage::Host, [&](CTermoraEditSessionDialog& d) {
        EXPECT_EQ(control<QComboBox>(d, SessionIds::Sessions)->count(), 0);
        type(d, HostIds::Host, u"newhost"_s);
        d.accept();
        stayed = d.result() != QDialog::Accepted;
        // Supplies the name for the second OK, which run() presses after the action.
        saveAsNames = {u"New"_s};
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(proposed.value(0), u"newhost"_s);
    auto created = store->FindSessionProfile(u"New"_s);
    ASSERT_TRUE(created);
    // The port box was not touched, so the new profile takes the default 23.
    EXPECT_EQ(created->Host, u"newhost:23"_s);
}

TEST_F(CTermoraEditSessionDialogTest, EveryPageAnswersHelpWithItsTopic)
{
    addProfile(u"Host"_s, u"h:23"_s);
    std::vector<std::uint32_t> topics;
    // Without a print scheduler the Printer page says so when shown.
    testsupport::ScriptedMessageBoxes boxes;
    CTermoraEditSessionDialog dialog(*store);
    dialog.SetHelp([&](std::uint32_t topic) { topics.push_back(topic); });
    // Installed directly, since run() makes its own dialog and this one needs the help callback.
    platform::setModalDialogHandler([&](QDialog&) {
        for (int i = 0; i < 9; ++i) {
            control<QListWidget>(dialog, SessionIds::Pages)->setCurrentRow(i);
            control<QPushButton>(dialog, SessionIds::Help)->click();
            // The frame title has to follow the page list, which shows that the page really
            // changed before Help was pressed.
            EXPECT_EQ(dialog.findChild<QGroupBox*>(ControlName(SessionIds::PageFrame))->title(),
                      control<QListWidget>(dialog, SessionIds::Pages)->item(i)->text());
        }
        return int(QDialog::Rejected);
    });
    dialog.DoModal();
    // The topics come in the order of the page list, not in numeric order: 909 is asked for before
    // 908.
    EXPECT_EQ(topics, (std::vector<std::uint32_t>{905, 906, 907, 909, 908, 910, 911, 914, 917}));
}

// Every page laid out in the dialog; with TERMORA_SCREENSHOT_DIR set, a picture of each is
// written there (make settings-screenshots), to be looked at once.
TEST_F(CTermoraEditSessionDialogTest, EveryPageIsLaidOutInTheDialog)
{
    addProfile(u"Mainframe"_s, u"mainframe.example.com:23"_s)->SSLOptions =
        sslopt::TlsV1_3 | sslopt::ShowCertificate;
    const QString folderOut = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    testsupport::ScriptedMessageBoxes boxes;
    CTermoraEditSessionDialog dialog(*store);
    // The toolbar windows as the main frame gives them: Customize is offered.
    dialog.SetToolbarWindows({[](const QString&) { return true; }, [](const QString&) {},
                              [](const QString&) {}});
    platform::setModalDialogHandler([&](QDialog&) {
        auto* pages = control<QListWidget>(dialog, SessionIds::Pages);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentRow(i);
            // Fits the dialog to the page just chosen, before the picture is taken and the
            // position is measured.
            dialog.adjustSize();
            const QPixmap picture = dialog.grab();
            EXPECT_FALSE(picture.isNull());
            QWidget* page = dialog.Page(i);
            // Asks whether the page would show if the dialog did, so the check holds without a
            // dialog on screen.
            EXPECT_TRUE(page->isVisibleTo(&dialog)) << i;
            // The page's geometry is relative to its parent, so it is moved by the parent's place
            // in the dialog. A page at (5, 10) in a parent at (100, 20) is checked at (105, 30); a
            // page reaching past the dialog's edge fails.
            EXPECT_TRUE(dialog.rect().contains(page->geometry().translated(
                page->parentWidget()->mapTo(&dialog, QPoint()))))
                << i;
            if (!folderOut.isEmpty()) {
                // Compressed hardest: the pictures stay small.
                EXPECT_TRUE(picture.save(folderOut + u"/settings-"_s
                                             + pages->item(i)->text().toLower().remove(u' ')
                                             + u".png"_s,
                                         "PNG", 0));
            }
        }
        return int(QDialog::Rejected);
    });
    dialog.DoModal();
}

// ---- Cipher selection ----

TEST(CipherSuiteListTest, NamesComeFromThisMachinesOpenSslPerVersion)
{
    // The expected names are asked of OpenSSL itself, so the test does not depend on which ciphers
    // the installed library offers.
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // This list belongs to the context. The names are therefore copied into the string lists
    // before the context is freed.
    const STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(context);
    QStringList older;
    QStringList tls13;
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
        // OpenSSL names the TLS 1.3 suites "TLS_..." and no older cipher so.
        const QString name = QString::fromLatin1(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i)));
        (name.startsWith(u"TLS_"_s) ? tls13 : older).append(name);
    }
    SSL_CTX_free(context);
    // Without both groups the comparisons below could pass by matching one empty list with
    // another.
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(tls13.isEmpty());
    // Three protocol codes share one list, and the order counts as well as the names.
    for (std::uint32_t code : {3u, 4u, 5u})
        EXPECT_EQ(CipherSuiteList::ForProtocol(code), older) << code;
    EXPECT_EQ(CipherSuiteList::ForProtocol(6), tls13);
    // Fixed names back up the comparison, which by itself would not notice if the test and the
    // dialog code split the list by the same mistake.
    EXPECT_TRUE(CipherSuiteList::ForProtocol(6).contains(u"TLS_AES_256_GCM_SHA384"_s));
    EXPECT_FALSE(CipherSuiteList::ForProtocol(5).contains(u"TLS_AES_256_GCM_SHA384"_s));
    EXPECT_TRUE(CipherSuiteList::ForProtocol(5).contains(u"ECDHE-RSA-AES256-GCM-SHA384"_s));
    // A code that stands for no supported protocol gives an empty list.
    EXPECT_TRUE(CipherSuiteList::ForProtocol(0).isEmpty());
    EXPECT_TRUE(CipherSuiteList::ForProtocol(32).isEmpty());
}

// Returns the texts from top to bottom, so a comparison checks the order as well as the content.
QStringList listed(CCipherListDialog& dialog, int id)
{
    QStringList texts;
    auto* list = dialog.findChild<QListWidget*>(ControlName(id));
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

TEST(CCipherListDialogTest, ChoosingAndOrdering)
{
    // The three names ending in SHA or SHA256 without GCM are CBC suites although their names do
    // not say so; the GCM and ChaCha20 suites are not. RemoveCbc is tested on this mix.
    const QStringList names = {u"TLS_AES_256_GCM_SHA384"_s, u"AES256-GCM-SHA384"_s,
                               u"AES128-SHA256"_s, u"AES128-SHA"_s, u"AES256-SHA256"_s,
                               u"DHE-RSA-CHACHA20-POLY1305"_s};
    {
        // An empty list: everything chosen, and OK writes it all.
        CCipherListDialog dialog(names, QString());
        EXPECT_EQ(listed(dialog, CipherIds::Chosen), names);
        EXPECT_TRUE(listed(dialog, CipherIds::Available).isEmpty());
        dialog.accept();
        EXPECT_EQ(dialog.CipherList(), names.join(u':'));
    }
    {
        // The given order is kept, and the remaining names go to the available list, so no name is
        // in both.
        CCipherListDialog dialog(names, u"AES256-GCM-SHA384:AES128-SHA"_s);
        EXPECT_EQ(listed(dialog, CipherIds::Chosen),
                  (QStringList{u"AES256-GCM-SHA384"_s, u"AES128-SHA"_s}));
        EXPECT_TRUE(listed(dialog, CipherIds::Available).contains(u"AES128-SHA256"_s));
        EXPECT_FALSE(listed(dialog, CipherIds::Available).contains(u"AES128-SHA"_s));
        auto* chosen = dialog.findChild<QListWidget*>(ControlName(CipherIds::Chosen));
        // Row 1 is AES128-SHA. Moving it up one place swaps the two, and the written list follows
        // the order on screen.
        chosen->setCurrentRow(1);
        dialog.findChild<QPushButton*>(ControlName(CipherIds::MoveUp))->click();
        dialog.accept();
        EXPECT_EQ(dialog.CipherList(), u"AES128-SHA:AES256-GCM-SHA384"_s);
    }
    {
        // Commas and blanks separate names as well.
        CCipherListDialog dialog(names, u"AES128-SHA, AES256-SHA256"_s);
        EXPECT_EQ(listed(dialog, CipherIds::Chosen),
                  (QStringList{u"AES128-SHA"_s, u"AES256-SHA256"_s}));
    }
    {
        CCipherListDialog dialog(names, QString());
        dialog.findChild<QPushButton*>(ControlName(CipherIds::RemoveCbc))->click();
        EXPECT_EQ(listed(dialog, CipherIds::Chosen),
                  (QStringList{u"TLS_AES_256_GCM_SHA384"_s, u"AES256-GCM-SHA384"_s,
                               u"DHE-RSA-CHACHA20-POLY1305"_s}));
        dialog.findChild<QPushButton*>(ControlName(CipherIds::Clear))->click();
        dialog.accept();
        // Clear followed by OK yields an empty text, the same text that stands for "everything
        // chosen" when it is passed to a new dialog, as in the first block.
        EXPECT_EQ(dialog.CipherList(), QString());
    }
    {
        // The directive old hosts need is offered, never chosen by itself.
        CCipherListDialog dialog(names, QString(), {u"@SECLEVEL=0"_s});
        EXPECT_EQ(listed(dialog, CipherIds::Available), QStringList{u"@SECLEVEL=0"_s});
        auto* available = dialog.findChild<QListWidget*>(ControlName(CipherIds::Available));
        available->setCurrentRow(0);
        dialog.findChild<QPushButton*>(ControlName(CipherIds::Add))->click();
        dialog.accept();
        // An added entry goes to the end, after all the ciphers chosen before it.
        EXPECT_TRUE(dialog.CipherList().endsWith(u":@SECLEVEL=0"_s));
    }
}

// ---- Certificate export ----

TEST(SystemCertificateExportTest, WritesEveryCertificateOfTheSystemStore)
{
    // There is no fixture here, so the table is installed by the test itself; the message text at
    // the end is compared.
    platform::StringTable::install(kDialogStrings, kDialogStringCount);
    // Uses the bundle at OpenSSL's default path, so the machine needs one there with at least one
    // certificate.
    const QString bundle = QString::fromLocal8Bit(X509_get_default_cert_file());
    QFile input(bundle);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly)) << bundle.toStdString();
    // Counts the opening lines instead of parsing, and the exported file must have just as many.
    const int expected = int(input.readAll().count("-----BEGIN CERTIFICATE-----"));
    ASSERT_GT(expected, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Termora.pem"_s);
    testsupport::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(SystemCertificateExport::Export(path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_EQ(text.count("-----BEGIN CERTIFICATE-----"), expected);
    // Each "\r\n" holds one "\n", so equal counts mean that no line ends in a bare "\n".
    EXPECT_EQ(text.count("\n"), text.count("\r\n"));
    EXPECT_TRUE(boxes.requests().empty());

    // Nothing to write: no file is left, and the user is told.
    const QString failed = dir.filePath(u"none.pem"_s);
    EXPECT_FALSE(SystemCertificateExport::ExportFrom(dir.filePath(u"missing"_s), QString(), failed));
    EXPECT_FALSE(QFileInfo::exists(failed));
    // The recorder has been in place since before the successful export, so this one message comes
    // from the failure.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Error creating %1."_s.arg(failed));
}

} // namespace edit_session_test

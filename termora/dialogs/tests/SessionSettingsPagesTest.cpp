// The pages of the session settings dialog: their controls against the working profile, as
// tables, with the refusals a person meets and the forms kept safe.
#include "termora/dialogs/CSetupSSLDialog.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "termora/dialogs/CKeyListDialog.h"
#include "termora/dialogs/CTermoraColorsDialog.h"
#include "termora/dialogs/CTermoraDisplayDialog.h"
#include "termora/dialogs/CTermoraFirewallDialog.h"
#include "termora/dialogs/CTermoraHostDialog.h"
#include "termora/dialogs/CKeyMapperDialog.h"
#include "termora/dialogs/CTermoraKybdDialog.h"
#include "termora/dialogs/CTermoraPrinterDialog.h"
#include "termora/dialogs/CTermoraTerminalDialog.h"
#include "termora/dialogs/CTermoraToolbarsDialog.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/dialogs/PrinterFontDialog.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "platform/AppBase.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/ColorStrings.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/StoreStrings.h"
#include "termora/model/TerminalFamilies.h"
#include "testsupport/ListedFontFaces.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "termora/dialogs/tests/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using ColorsIds = CTermoraColorsDialog::Control;
using DisplayIds = CTermoraDisplayDialog::Control;
using HostIds = CTermoraHostDialog::Control;
using KeyListIds = CKeyListDialog::Control;
using KeyboardIds = CTermoraKybdDialog::Control;
using MapperIds = CKeyMapperDialog::Control;
using PrinterIds = CTermoraPrinterDialog::Control;
using SaveAsIds = CTermoraSaveAsDialog::Control;
using ProxyIds = CTermoraFirewallDialog::Control;
using SecurityIds = CSetupSSLDialog::Control;
using TerminalIds = CTermoraTerminalDialog::Control;
using ToolbarsIds = CTermoraToolbarsDialog::Control;

namespace settings_pages_test {

// The dialog as the pages see it: what they asked of it is recorded.
class FakeOwner : public SessionSettingsOwner
{
public:
    // Keeps a reference, so the store must outlive this object. The fixture declares its store
    // before its owner, and members are destroyed in reverse order.
    explicit FakeOwner(CTermoraPersistentData& store) : m_store(store) {}
    CTermoraPersistentData& Store() override { return m_store; }
    // Moves both flags together, while EnableApply moves just applyEnabled. The tests use the
    // difference: an edit of the profile leaves modified true, whereas an edit of a colour scheme
    // or toolbar held by the store leaves applyEnabled true and modified false.
    void SetModified(bool on) override
    {
        modified = on;
        applyEnabled = on;
    }
    void EnableApply(bool on) override { applyEnabled = on; }
    void Help(std::uint32_t topic) override { helpTopic = topic; }
    void ApplySettings(CTermoraSessionProfile* profile) override { applied.push_back(profile); }
    // The session number cases depend on this figure: 26 is accepted, 27 is refused, and the
    // refusal's text names the range 1 to 26.
    int MaximumSessions() const override { return 26; }
    bool SecurityChangesDisabled() const override { return securityLocked; }
    // Compares addresses without dereferencing, so a null current makes every page answer no. The
    // keyboard test uses that to load a page as one that is not being shown.
    bool IsCurrentPage(const SessionSettingsPage* page) const override { return page == current; }
    // Hands out a copy of the function held at the time of the call. The key list test assigns it
    // after the page is loaded but before Configure is clicked.
    CKeyListDialog::Printer KeyListPrinter() const override { return keyListPrinter; }
    QString InstallFolder() const override { return installFolder; }

    bool modified = false;
    bool applyEnabled = false;
    bool securityLocked = false;
    std::uint32_t helpTopic = 0;
    std::vector<CTermoraSessionProfile*> applied;
    // Set by the fixture's open() and not owned. It keeps the old address after a page is
    // destroyed, so use it for comparison alone.
    const SessionSettingsPage* current = nullptr;
    CKeyListDialog::Printer keyListPrinter;
    QString installFolder;

private:
    CTermoraPersistentData& m_store;
};

using namespace settings_controls;

// Returns the entries in the order of the box, so comparing the result with a QStringList checks
// contents, order and count at once.
QStringList items(QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

// googletest builds a new fixture for each test, but the case tables inside one test share a
// single store and profile. A loop therefore has to reset the profile fields its cases depend on
// before it opens the next page.
class SessionSettingsPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash matters: the tests append file names straight onto this string.
        folder = sandbox.root() + u"/data/"_s;
        store = LoadedStore(folder);
        owner = std::make_unique<FakeOwner>(*store);
        // The profile is built on the loaded store and given a name and a host, so a page test
        // that does not care about them starts from filled-in values.
        profile = std::make_unique<CTermoraSessionProfile>(*store);
        profile->SetName(*store, u"Host"_s);
        profile->Host = u"host:23"_s;
    }
    // The handlers installed by the tests capture local variables by reference. A failed ASSERT
    // returns from the test before its own reset, and one test has no reset of its own, so the
    // handler is dropped here before it can be called with dead locals.
    void TearDown() override { platform::setModalDialogHandler(nullptr); }

    // Changes the profile and not an open page. Call it before open(), or follow it with
    // OnPageLoad, so that the page's controls take up the new family.
    void family(std::uint32_t f, std::uint16_t rows = 24, std::uint16_t columns = 80)
    {
        profile->SetTerminalType(*store, f, rows, columns);
    }

    // A page of the class on the working profile, loaded as the dialog loads it.
    template <class Page>
    std::unique_ptr<Page> open()
    {
        auto page = std::make_unique<Page>(*profile, *owner, nullptr);
        // Set before the load because a page may ask during OnPageLoad whether it is the current
        // one; the keyboard page's return value for a printer session depends on the answer.
        owner->current = page.get();
        page->OnPageLoad(*profile);
        // Loading can itself mark the profile modified, as with a vanished colour scheme. Clearing
        // both flags afterwards means that what a test reads later comes from its own actions. A
        // test about the flags set by loading must not go through open().
        owner->modified = false;
        owner->applyEnabled = false;
        return page;
    }

    // Declared first and so destroyed last: the folder holding the configuration files outlasts
    // the store, owner and profile.
    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
    std::unique_ptr<FakeOwner> owner;
    std::unique_ptr<CTermoraSessionProfile> profile;
};

// ---- Host ----

TEST_F(SessionSettingsPagesTest, HostListIsShownAndStoredOnlyInFormsTheSessionReads)
{
    // One table serves both outcomes. A row with a null stored needs a message, because the
    // refusal branch compares the box's text with it; a row with a stored value expects no box at
    // all.
    struct Case
    {
        const char* hosts;
        const char* port;
        const char* stored; // null: refused
        const char* message;
    };
    // In the first row the page's port 23 is added to the entries without one, hostB keeps its
    // 2323, and fe80::1 gains brackets so that its own colons cannot be taken for the port
    // separator: hostA:23,hostB:2323,[fe80::1]:23.
    const Case cases[] = {
        {"hostA,hostB:2323,fe80::1", "23", "hostA:23,hostB:2323,[fe80::1]:23", nullptr},
        {"[::1]:992", "23", "[::1]:992", nullptr},
        {"hostC:0", "23", nullptr, "Invalid port number in host name list."},
        {"hostC:70000", "23", nullptr, "Invalid port number in host name list."},
        {"hostC:abc", "23", nullptr, "Invalid port number in host name list."},
        // Only digits: a sign or a blank would be read otherwise by the session.
        {"hostC:+23", "23", nullptr, "Invalid port number in host name list."},
        {"hostC: 23", "23", nullptr, "Invalid port number in host name list."},
        // Empty entries are refused, not dropped.
        {"a,,b", "23", nullptr, "Please enter a Host Name or IP address."},
        {"a,", "23", nullptr, "Please enter a Host Name or IP address."},
        {":23", "23", nullptr, "Please enter a Host Name or IP address."},
        {"", "23", nullptr, "Please enter a Host Name or IP address."},
        {"a", "0", nullptr, "Enter an integer between 1 and 65535."},
        {"a", "x", nullptr, "Enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hosts);
        // A known old value, so that a refused store can be shown to leave the profile's host list
        // untouched and not half written.
        profile->Host = u"old:23"_s;
        auto page = open<CTermoraHostDialog>();
        type(*page, HostIds::Host, QString::fromLatin1(c.hosts));
        type(*page, HostIds::Port, QString::fromLatin1(c.port));
        // Created after the typing, so the requests counted below are those of OnPageStore.
        testsupport::ScriptedMessageBoxes boxes;
        const bool stored = page->OnPageStore();
        EXPECT_EQ(stored, c.stored != nullptr);
        if (c.stored) {
            EXPECT_EQ(profile->Host, QString::fromLatin1(c.stored));
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            EXPECT_EQ(profile->Host, u"old:23"_s);
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].text, QString::fromLatin1(c.message));
        }
    }
    // Stored forms come back as typed.
    profile->Host = u"hostA:23,hostB:2323,[fe80::1]:23"_s;
    // The reverse direction: the first entry's port, 23, becomes the page's port and is dropped
    // from the entries that share it, while hostB's differing 2323 stays in the list. The brackets
    // around fe80::1 go as well.
    auto page = open<CTermoraHostDialog>();
    EXPECT_EQ(control<QLineEdit>(*page, HostIds::Host)->text(), u"hostA,hostB:2323,fe80::1"_s);
    profile->Host = u"[::1]:992"_s;
    // With a single bracketed address, the port 992 moves to the port field and the bare ::1
    // remains in the host field.
    page->OnPageLoad(*profile);
    EXPECT_EQ(control<QLineEdit>(*page, HostIds::Host)->text(), u"::1"_s);
    EXPECT_EQ(control<QLineEdit>(*page, HostIds::Port)->text(), u"992"_s);
    // A later entry without a port: the page stores the whole list again.
    profile->Host = u"a:23,b,c:24"_s;
    // The middle entry has no port and so looks the same as one using the page's port 23. Storing
    // then writes b:23, which means a store without typing can still change the text of the
    // profile's list.
    page->OnPageLoad(*profile);
    EXPECT_EQ(control<QLineEdit>(*page, HostIds::Host)->text(), u"a,b,c:24"_s);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(page->OnPageStore());
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(profile->Host, u"a:23,b:23,c:24"_s);
}

// Runs one action per case on a newly loaded page, then stores. A case expects either a successful
// store, looked at through check, or exactly one box with the given text.
TEST_F(SessionSettingsPagesTest, HostNumbersBoxesAndShortName)
{
    struct Case
    {
        const char* what;
        // Takes a plain QWidget because the helpers find controls by their number, so the action
        // needs no page type.
        std::function<void(QWidget&)> act;
        std::function<void(const CTermoraSessionProfile&)> check;
        const char* message; // a refusal, or null
    };
    // The page works in whole seconds and the profile in milliseconds: 90 typed is stored as
    // 90000. An empty session number is stored as -1, while a typed 0 is out of range and refused.
    const Case cases[] = {
        {"keep-alive in seconds", [](QWidget& p) { type(p, HostIds::KeepAlive, u"90"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.KeepAliveInterval, 90000); }, nullptr},
        {"empty session number", [](QWidget& p) { type(p, HostIds::SessionNumber, QString()); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.SessionNumber, -1); }, nullptr},
        {"session number 0", [](QWidget& p) { type(p, HostIds::SessionNumber, u"0"_s); }, nullptr,
         "Please enter a session number between 1 and 26."},
        {"session number above the maximum",
         [](QWidget& p) { type(p, HostIds::SessionNumber, u"27"_s); }, nullptr,
         "Please enter a session number between 1 and 26."},
        {"session number 26", [](QWidget& p) { type(p, HostIds::SessionNumber, u"26"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.SessionNumber, 26); }, nullptr},
        {"delay above 99", [](QWidget& p) { type(p, HostIds::ReconnectDelay, u"100"_s); }, nullptr,
         "Enter an integer between 0 and 99."},
        {"logging without a file",
         [](QWidget& p) {
             click(p, HostIds::LoggingEnabled);
             type(p, HostIds::Log, QString());
         },
         nullptr, "Please enter a log file name."},
        {"reconnect box sets its bit and enables the delay",
         [](QWidget& p) {
             // HostOptions is reset to 0 before each case, so this one click turns the bit on. The
             // delay field must follow at once, before anything is stored.
             click(p, HostIds::AutoReconnect);
             EXPECT_TRUE(control<QLineEdit>(p, HostIds::ReconnectDelay)->isEnabled());
         },
         [](const CTermoraSessionProfile& p) {
             EXPECT_TRUE(p.HostOptions & hostopt::AutoReconnect);
         },
         nullptr},
        {"short name letter", [](QWidget& p) { choose(p, HostIds::ShortName, u"C"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.ShortName, QChar(u'C')); }, nullptr},
        {"short name None", [](QWidget& p) { choose(p, HostIds::ShortName, u"None"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.ShortName, QChar(u' ')); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family(kFamily3279);
        // With no option bits the reconnect box starts off and its delay field disabled. The
        // keep-alive of 1500 ms is chosen to be no whole second: the page shows 1, dropping the
        // fraction.
        profile->HostOptions = 0;
        profile->KeepAliveInterval = 1500;
        profile->ShortName = u'B';
        auto page = open<CTermoraHostDialog>();
        EXPECT_EQ(control<QLineEdit>(*page, HostIds::KeepAlive)->text(), u"1"_s);
        EXPECT_FALSE(control<QLineEdit>(*page, HostIds::ReconnectDelay)->isEnabled());
        EXPECT_EQ(control<QComboBox>(*page, HostIds::ShortName)->currentText(), u"B"_s);
        testsupport::ScriptedMessageBoxes boxes;
        c.act(*page);
        // open() cleared the flag, so it is the case's own action that has set it, before
        // OnPageStore is called.
        EXPECT_TRUE(owner->modified);
        const bool stored = page->OnPageStore();
        EXPECT_EQ(stored, c.message == nullptr);
        // The refusal cases leave check empty, and calling an empty std::function would throw.
        if (c.check)
            c.check(*profile);
        if (c.message) {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].text, QString::fromLatin1(c.message));
        }
    }
}

// Takes one page through a printer session and then a VT220 session by loading it again, so
// controls hidden or disabled for the first family must be put right for the second.
TEST_F(SessionSettingsPagesTest, HostPrinterAndCharacterSessions)
{
    // A printer session keeps its short name whatever the box shows.
    family(kFamily3287);
    profile->ShortName = u'D';
    auto page = open<CTermoraHostDialog>();
    EXPECT_FALSE(control<QComboBox>(*page, HostIds::ShortName)->isEnabled());
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->ShortName, QChar(u'D'));

    // A code page outside the table is offered as its number.
    family(kFamilyVt220);
    // 437 has no named entry, so the box shows the bare number, unlike an entry such as "65001
    // (UTF-8)". Loading must not replace it with a code page from the table.
    profile->ANSICodePage = 437;
    page->OnPageLoad(*profile);
    QComboBox* codePages = control<QComboBox>(*page, HostIds::AnsiCodePage);
    EXPECT_FALSE(codePages->isHidden());
    EXPECT_TRUE(control<QLineEdit>(*page, HostIds::CodePage)->isHidden());
    EXPECT_EQ(codePages->currentText(), u"437"_s);
    // Pins the length of the list while 437 is the profile's code page. A change to the entries
    // offered needs a new figure here.
    EXPECT_EQ(codePages->count(), 30);
    choose(*page, HostIds::AnsiCodePage, u"65001 (UTF-8)"_s);
    // The stored value is the number at the front of the entry: "65001 (UTF-8)" gives 65001.
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->ANSICodePage, 65001);
    // A typed number is taken; a typed word is refused.
    codePages->setEditText(u"850"_s);
    // Storing reads the box's edit text, so a number that matches no entry is still taken.
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->ANSICodePage, 850);
    codePages->setEditText(u"latin"_s);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(page->OnPageStore());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Value must be numeric"_s);
}

// The Host page's script Browse is Run Script's: its title and the script extension's filter first,
// starting at the page's script, else the most recent script, else the data folder; the file
// chosen goes into the field.
// Browse beside the host code page lists the code pages that came with the program, in the
// install folder, not the user's data folder.
TEST_F(SessionSettingsPagesTest, HostCodePageBrowseListsTheInstallFolder)
{
    // A 3270 display session, since the VT220 session hides the host code page field in favour of
    // the ANSI box.
    family(kFamily3278);
    const QString install = folder + u"install/"_s;
    ASSERT_TRUE(QDir().mkpath(install));
    for (const auto& [path, text] : {std::pair {install + u"one.cpg"_s, "Name Installed\n"},
                                     std::pair {folder + u"two.cpg"_s, "Name Own\n"}}) {
        // One file goes into each folder, with different names inside. The list shows the name
        // from the file's text, "Installed", and not the file name one.cpg, so the expectations
        // look for the former.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    owner->installFolder = install;
    auto page = open<CTermoraHostDialog>();
    QStringList listed;
    // Stands in for the user. It copies the entries of the first combo box found in the dialog and
    // then answers Rejected, so nothing is picked.
    platform::setModalDialogHandler([&](QDialog& dialog) {
        dialog.show(); // the list is filled as the dialog shows
        if (auto* list = dialog.findChild<QComboBox*>()) {
            for (int i = 0; i < list->count(); ++i)
                listed.append(list->itemText(i));
        }
        return int(QDialog::Rejected);
    });
    click(*page, HostIds::CodePageBrowse);
    platform::setModalDialogHandler(nullptr);
    // Expecting the installed name as well guards against an empty list, which would satisfy the
    // check for the absent name without proving anything.
    EXPECT_TRUE(listed.contains(u"Installed"_s)) << listed.join(u", "_s).toStdString();
    EXPECT_FALSE(listed.contains(u"Own"_s));
}

TEST_F(SessionSettingsPagesTest, HostScriptBrowseOffersScriptFilesFromTheScriptsFolder)
{
    // The extension without its dot. The dialog's first filter is built from it, here "Script
    // Files (*.scr)", and the test files carry the same extension.
    store->configuration.scriptExtension = u"scr"_s;
    ASSERT_TRUE(QDir().mkpath(folder + u"own"_s) && QDir().mkpath(folder + u"recent"_s));
    const QString own = folder + u"own/logon.scr"_s;
    const QString recent = folder + u"recent/last.scr"_s;
    const QString chosen = folder + u"own/other.scr"_s;
    // The files have to exist: a script that is gone must not decide the start folder, and the
    // dialog is later asked to accept one of them.
    for (const QString& path : {own, recent, chosen}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    struct Case
    {
        const char* what;
        QString field;
        bool recentScript; // one is added (the cases without come first)
        QString startFolder;
    };
    const Case cases[] = {
        {"nothing named", QString(), false, folder},
        {"a script that is gone", folder + u"gone/x.scr"_s, false, folder},
        {"a recent script", QString(), true, folder + u"recent"_s},
        {"the page's script", own, true, folder + u"own"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recent script stays in the store for the following cases. In the last case both a
        // recent script and the page's own exist, which shows that the page's own script wins.
        if (c.recentScript)
            store->AddRecentScript(recent);
        profile->ScriptFile = c.field;
        auto page = open<CTermoraHostDialog>();
        QString title;
        QStringList filters;
        QString start;
        // Notes the title, filters and folder first and chooses afterwards: selecting a file by
        // its absolute path can move the dialog to that file's folder, and the start folder would
        // be lost.
        platform::setModalDialogHandler([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            title = files->windowTitle();
            filters = files->nameFilters();
            start = files->directory().absolutePath();
            // Qt's own widgets are needed here, because a native dialog need not take the
            // selection made by the program.
            files->setOption(QFileDialog::DontUseNativeDialog);
            files->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // compile, and being virtual it still runs the file dialog's version with its checks
            // on the chosen name.
            static_cast<QDialog*>(files)->accept();
            // Passes on what the dialog decided instead of a fixed Accepted, so a chosen file it
            // would not take shows up as an unchanged script field.
            return files->result();
        });
        click(*page, HostIds::ScriptBrowse);
        platform::setModalDialogHandler(nullptr);
        EXPECT_EQ(title, u"Select Script File Name - Termora"_s);
        EXPECT_EQ(filters,
                  (QStringList{u"Script Files (*.scr)"_s, u"Text Files (*.txt)"_s, u"All Files (*)"_s}));
        // Compared as QDir and not as text, because folder ends in a slash and absolutePath() does
        // not.
        EXPECT_EQ(QDir(start), QDir(c.startFolder)) << start.toStdString();
        EXPECT_EQ(control<QLineEdit>(*page, HostIds::Script)->text(), chosen);
        EXPECT_TRUE(owner->modified);
    }
}

// ---- Terminal ----

TEST_F(SessionSettingsPagesTest, TerminalFamilySizeAndTelnetType)
{
    family(kFamily3279);
    auto page = open<CTermoraTerminalDialog>();
    auto* families = control<QListWidget>(*page, TerminalIds::Families);
    // Selecting a row changes the working profile straight away, without OnPageStore. The family
    // brings its size, Telnet type and keyboard map along: row 3 gives 27 x 132, IBM-3477-FC and
    // "5250 Default".
    families->setCurrentRow(3); // 5250
    EXPECT_EQ(profile->Family, kFamily5250);
    EXPECT_EQ(profile->Rows, 27);
    EXPECT_EQ(profile->Columns, 132);
    EXPECT_EQ(control<QLineEdit>(*page, TerminalIds::TelnetType)->text(), u"IBM-3477-FC"_s);
    EXPECT_EQ(profile->KeyboardMapName, u"5250 Default"_s);
    // The Telnet type follows the size within a family: going from 27 x 132 to 24 x 80 turns
    // IBM-3477-FC into IBM-3179-2, in both the field and the profile.
    click(*page, TerminalIds::Size24x80);
    EXPECT_EQ(control<QLineEdit>(*page, TerminalIds::TelnetType)->text(), u"IBM-3179-2"_s);
    EXPECT_EQ(profile->TelnetTerminalType, u"IBM-3179-2"_s);
    EXPECT_TRUE(owner->modified);

    // A VT100 profile of 27 x 132 shows Custom, the 27 x 132 button being no VT size.
    family(kFamilyVt100, 27, 132);
    page->OnPageLoad(*profile);
    EXPECT_TRUE(control<QRadioButton>(*page, TerminalIds::CustomSize)->isChecked());
    EXPECT_EQ(control<QLineEdit>(*page, TerminalIds::Rows)->text(), u"27"_s);
    EXPECT_EQ(control<QLineEdit>(*page, TerminalIds::Columns)->text(), u"132"_s);
    // The size button is disabled as well as unchecked, so a VT session cannot pick 27 x 132 as
    // one of the fixed sizes.
    EXPECT_FALSE(control<QRadioButton>(*page, TerminalIds::Size27x132)->isEnabled());
}

// Sizes are typed into the custom fields and judged when the page is stored; a refused one shows
// exactly one box.
TEST_F(SessionSettingsPagesTest, TerminalCustomSizes)
{
    struct Case
    {
        const char* rows;
        const char* columns;
        bool accepted;
    };
    // The upper limit shows in the product, not in one dimension: 128 x 128 is 16384 cells and
    // refused, while 127 x 129 is 16383 and accepted. 23 rows and 49 columns are refused for being
    // too small.
    const Case cases[] = {
        {"30", "100", true}, {"200", "100", false}, {"128", "128", false}, {"127", "129", true},
        {"23", "80", false}, {"24", "49", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + "x" + c.columns);
        family(kFamily3279);
        auto page = open<CTermoraTerminalDialog>();
        click(*page, TerminalIds::CustomSize);
        type(*page, TerminalIds::Rows, QString::fromLatin1(c.rows));
        type(*page, TerminalIds::Columns, QString::fromLatin1(c.columns));
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_EQ(page->OnPageStore(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(profile->Rows, QString::fromLatin1(c.rows).toInt());
            // The model name is rebuilt from the accepted size with the rows first, so 30 and 100
            // give "IBM DYNAMIC (30x100)".
            EXPECT_EQ(profile->ModelName,
                      u"IBM DYNAMIC (%1x%2)"_s.arg(QString::fromLatin1(c.rows),
                                                   QString::fromLatin1(c.columns)));
        } else {
            EXPECT_EQ(boxes.requests().size(), 1u);
        }
    }
}

// With a session open, choosing another family must undo itself: the profile keeps 3279 and the
// list goes back to row 1. That move back is a row change too, and the single box shows that it
// does not ask a second time.
TEST_F(SessionSettingsPagesTest, TerminalFamilyStaysWhileASessionIsOpen)
{
    family(kFamily3279);
    profile->OpenSessionCount = 1;
    auto page = open<CTermoraTerminalDialog>();
    testsupport::ScriptedMessageBoxes boxes;
    control<QListWidget>(*page, TerminalIds::Families)->setCurrentRow(5);
    EXPECT_EQ(profile->Family, kFamily3279);
    EXPECT_EQ(control<QListWidget>(*page, TerminalIds::Families)->currentRow(), 1);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              u"You must disconnect this session before changing the terminal type"_s);
}

// The page is not shown in this test, so isVisible() would be false for every control. isHidden()
// tells whether a control was explicitly hidden for the family.
TEST_F(SessionSettingsPagesTest, TerminalOptionsOfTheFamily)
{
    family(kFamily5250Printer);
    auto page = open<CTermoraTerminalDialog>();
    EXPECT_FALSE(control<QCheckBox>(*page, TerminalIds::HostPrintTransform)->isHidden());
    EXPECT_TRUE(control<QCheckBox>(*page, TerminalIds::NoColumnSeparators)->isHidden());
    EXPECT_FALSE(page->findChild<QWidget*>(ControlName(TerminalIds::Msgq))->isHidden());
    click(*page, TerminalIds::HostPrintTransform);
    // The option bit reaches the working profile on the click itself, with no OnPageStore before
    // it.
    EXPECT_TRUE(profile->TerminalOptions & termopt::HostPrintTransform);
}

// ---- Colors ----

TEST_F(SessionSettingsPagesTest, ColorsListTheGroupsSchemesAndAttributes)
{
    // Expected lists per family. 3278 and 3279 share the "3270 Default" scheme yet list 7 and 15
    // attributes, so the count follows the family and the schemes follow the group.
    struct Case
    {
        std::uint32_t family;
        int attributes;
        const char* scheme;
    };
    const Case cases[] = {
        {kFamily3278, 7, "3270 Default"},
        {kFamily3279, 15, "3270 Default"},
        {kFamily5250, 12, "5250 Default"},
        {kFamilyVt220, 21, "VT100 Default"},
    };
    for (const Case& c : cases) {
        family(c.family);
        auto page = open<CTermoraColorsDialog>();
        EXPECT_EQ(control<QListWidget>(*page, ColorsIds::Attributes)->count(), c.attributes)
            << c.family;
        EXPECT_EQ(items(*control<QComboBox>(*page, ColorsIds::Schemes)),
                  QStringList{QString::fromLatin1(c.scheme)});
        // The scheme selected here is the group's built-in default, which may not be deleted.
        EXPECT_FALSE(control<QPushButton>(*page, ColorsIds::Delete)->isEnabled());
    }
}

// Colours sit in pairs: attribute i has its foreground at 2 * i and its background at 2 * i + 1.
// The test edits the page's working copy and then looks at when the store's scheme changes.
TEST_F(SessionSettingsPagesTest, ColorsSwatchesEditTheWorkingSchemeUntilApplied)
{
    family(kFamily3279);
    auto page = open<CTermoraColorsDialog>();
    auto* attributes = control<QListWidget>(*page, ColorsIds::Attributes);
    const std::uint32_t red = CTermoraColorsDialog::kPalette[1];
    // The first entry recolours every foreground.
    attributes->setCurrentRow(0);
    // Swatch controls are numbered consecutively from FirstForeground, in palette order, so + 1 is
    // the swatch for kPalette[1].
    click(*page, ColorsIds::FirstForeground + 1);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(page->WorkingScheme().GetColor(2 * i), red) << i;
    // The edit belongs to the scheme and not to the profile, so Apply is offered while the profile
    // stays unmodified.
    EXPECT_TRUE(owner->applyEnabled);
    EXPECT_FALSE(owner->modified);
    // Another entry only itself.
    attributes->setCurrentRow(2);
    click(*page, ColorsIds::FirstBackground + 4); // blue
    // Row 2's background is index 2 * 2 + 1 = 5. Index 3 is the background of row 1, read next to
    // show that the neighbour was not recoloured.
    EXPECT_EQ(page->WorkingScheme().GetColor(5), CTermoraColorsDialog::kPalette[4]);
    EXPECT_NE(page->WorkingScheme().GetColor(3), CTermoraColorsDialog::kPalette[4]);
    EXPECT_TRUE(control<QPushButton>(*page, ColorsIds::FirstBackground + 4)->isChecked());
    // A colour outside the palette presses no swatch.
    page->SetAttributeColor(0x123456, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(control<QPushButton>(*page, ColorsIds::FirstBackground + i)->isChecked());

    // Fetched before the apply and read again after it through the same pointer: the scheme in the
    // store stays as it was until OnPageApplied, which then changes that very object and writes
    // its file.
    const auto stored = store->FindColorScheme(u"3270 Default"_s);
    EXPECT_NE(stored->GetColor(0), red);
    ASSERT_TRUE(page->OnPageApplied());
    EXPECT_EQ(stored->GetColor(0), red);
    EXPECT_TRUE(QFileInfo::exists(folder + stored->GetFileName()));
}

// The selected attribute shows its own colours, framed in red, not the platform's selection.
TEST_F(SessionSettingsPagesTest, ColorsTheSelectedAttributeShowsItsOwnColoursInARedFrame)
{
    family(kFamily3279);
    auto page = open<CTermoraColorsDialog>();
    auto* attributes = control<QListWidget>(*page, ColorsIds::Attributes);
    attributes->setCurrentRow(2);
    // The second argument picks the background, which fills the row and so can be read from the
    // pixels.
    page->SetAttributeColor(CTermoraColorsDialog::kPalette[4], 1);
    page->resize(500, 400);
    page->show();
    // Measured after resize and show, so that the rectangle belongs to the layout that is grabbed.
    const QRect row = attributes->visualItemRect(attributes->item(2));
    const QImage picture = attributes->viewport()->grab().toImage();
    const QColor own = attributes->item(2)->background().color();
    // The far end of the row, where no text stands.
    EXPECT_EQ(picture.pixelColor(row.right() - 3, row.center().y()).rgb(), own.rgb());
    // The frame lies on the outermost pixels of the row: the last column and the first line are
    // red, while the pixel three columns further in still has the attribute's own colour.
    EXPECT_EQ(picture.pixelColor(row.right(), row.center().y()).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(picture.pixelColor(row.center().x(), row.top()).rgb(), QColor(255, 0, 0).rgb());
}

// A profile can name a scheme that the store does not have. Loading the page must leave the
// profile on its group's default and mark it modified, so that the replacement counts as a change.
TEST_F(SessionSettingsPagesTest, ColorsAVanishedSchemeFallsBackToTheGroupDefault)
{
    family(kFamily5250);
    profile->ColorSchemeName = u"Removed"_s;
    // Built by hand because open() clears the modified flag after loading, and that flag is what
    // is checked here.
    auto page = std::make_unique<CTermoraColorsDialog>(*profile, *owner, nullptr);
    page->OnPageLoad(*profile);
    EXPECT_EQ(profile->ColorSchemeName, u"5250 Default"_s);
    EXPECT_EQ(control<QComboBox>(*page, ColorsIds::Schemes)->currentText(), u"5250 Default"_s);
    EXPECT_TRUE(owner->modified);
    EXPECT_TRUE(page->OnPageStore());
}

// ---- Display ----

// The font dialog opened on the profile's font and closed with OK keeps that font: an upright
// font of a family whose upright style has another name ("Book") stays upright and normal.
TEST_F(SessionSettingsPagesTest, TheFontDialogsOkWithoutAChangeKeepsTheFont)
{
    for (const char* family : {"DejaVu Sans Mono"}) {
        SCOPED_TRACE(family);
        // Without the font installed Qt would substitute another one, and the comparison below
        // would test the substitute.
        ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(family)));
        profile->ScreenFont.faceName = QString::fromLatin1(family);
        profile->ScreenFont.height = -13;
        profile->ScreenFont.weight = 400;
        profile->ScreenFont.italic = 0;
        auto page = open<CTermoraDisplayDialog>();
        // Answers OK without touching the dialog, so any difference in the font afterwards comes
        // from the conversion to a QFont and back.
        platform::setModalDialogHandler([](QDialog&) { return int(QDialog::Accepted); });
        click(*page, DisplayIds::ChangeFont);
        platform::setModalDialogHandler(nullptr);
        EXPECT_EQ(profile->ScreenFont.faceName, QString::fromLatin1(family));
        EXPECT_EQ(profile->ScreenFont.italic, 0);
        EXPECT_EQ(profile->ScreenFont.weight, 400);
        // faceName and weight describe the font, while ScreenFontHeight holds points worked out
        // from the height of -13 and the page's own resolution, not from a fixed 96 dpi.
        EXPECT_EQ(profile->ScreenFontHeight,
                  CTermoraDisplayDialog::PointSize(-13, page->logicalDpiY()));
        // OK counts as a change even though the font is the same.
        EXPECT_TRUE(owner->modified);
    }
}

// The Display page's font button offers fixed-pitch faces only, whatever the profile's font: the
// machine's proportional faces are left out of the list.
TEST_F(SessionSettingsPagesTest, TheFontButtonListsFixedPitchFacesOnly)
{
    const QString proportional = u"DejaVu Serif"_s;
    // Both facts about the face are needed for the test to mean something: it has to be installed,
    // and it has to be proportional, or its absence from the list would prove nothing.
    ASSERT_TRUE(QFontDatabase::families().contains(proportional));
    ASSERT_FALSE(QFontDatabase::isFixedPitch(proportional));
    for (const QString& face : {u"DejaVu Sans Mono"_s, proportional}) {
        SCOPED_TRACE(face.toStdString());
        profile->ScreenFont.faceName = face;
        auto page = open<CTermoraDisplayDialog>();
        QStringList listed;
        // Collects the faces when the dialog is a QFontDialog and then cancels. Had some other
        // dialog opened, the list would stay empty and the check after the click would fail.
        platform::setModalDialogHandler([&](QDialog& dialog) {
            if (auto* fonts = dynamic_cast<QFontDialog*>(&dialog))
                listed = testsupport::ListedFontFaces(*fonts);
            return int(QDialog::Rejected);
        });
        click(*page, DisplayIds::ChangeFont);
        platform::setModalDialogHandler(nullptr);
        ASSERT_FALSE(listed.isEmpty());
        for (const QString& listedFace : listed)
            EXPECT_TRUE(QFontDatabase::isFixedPitch(listedFace)) << listedFace.toStdString();
        EXPECT_FALSE(listed.contains(proportional));
        EXPECT_FALSE(owner->modified);
    }
}

// Starts from one value, reads it into the controls, then follows clicks back into the bits. The
// clicks build on one another, so each expected value includes the effect of those before it.
TEST_F(SessionSettingsPagesTest, DisplayOptionsBothWays)
{
    // A height of 13 pixels at 96 dpi is 13 * 72 / 96 = 9.75 points, rounded to 10. The sign of
    // the height does not matter to the size.
    EXPECT_EQ(CTermoraDisplayDialog::PointSize(-13, 96), 10);
    // 2608 is 0xA30. Its low two bits are 0, the solid cursor shape; 0x10 is the cursor's
    // blinking, and 0xA00 are the bits this page must leave alone.
    profile->DisplayOptions = 2608;
    auto page = open<CTermoraDisplayDialog>();
    struct Shown
    {
        int id;
        bool checked;
    };
    const Shown shown[] = {{DisplayIds::CursorSolid, true},
                           {DisplayIds::CursorBlink, true},
                           {DisplayIds::SolidFrame, true},
                           {DisplayIds::InsertSolid, true},
                           {DisplayIds::InsertCursorBlink, false},
                           {DisplayIds::CursorCrossHair, false},
                           {DisplayIds::InsertCursorCrossHair, false},
                           {DisplayIds::CrossBoth, true}};
    for (const Shown& s : shown)
        EXPECT_EQ(control<QAbstractButton>(*page, s.id)->isChecked(), s.checked) << s.id;

    struct Click
    {
        int id;
        std::uint32_t expected;
    };
    // Radio groups replace their field and do not just add to it: vertical turns 0x100000 into
    // 0x200000, and both clears the two bits again. Blink was on at the start, so its click
    // removes 0x10.
    const Click clicks[] = {
        {DisplayIds::CursorBar, 2608 | 2},
        {DisplayIds::InsertUnderscore, 2608 | 2 | 0x1000},
        {DisplayIds::CrossHorizontal, 2608 | 2 | 0x1000 | 0x100000},
        {DisplayIds::CrossVertical, 2608 | 2 | 0x1000 | 0x200000},
        {DisplayIds::CrossBoth, 2608 | 2 | 0x1000},
        {DisplayIds::StatusLineInWindow, 2608 | 2 | 0x1000 | 0x100},
        {DisplayIds::CursorBlink, (2608 & ~0x10u) | 2 | 0x1000 | 0x100},
        {DisplayIds::OptimisedDrawingOff, (2608 & ~0x10u) | 2 | 0x1000 | 0x100 | 0x400000},
    };
    for (const Click& c : clicks) {
        click(*page, c.id);
        EXPECT_EQ(profile->DisplayOptions, c.expected) << c.id;
    }
    // Toolbar and status bar bits are left alone throughout.
    EXPECT_EQ(profile->DisplayOptions & 0xA00, 0xA00u);

    // A shape without a button shows none and is stored as solid.
    profile->DisplayOptions = 2608 | 3;
    // The low bits are now 3, a shape for which there is no button. The radio buttons have to be
    // cleared on loading, or the shape of the previous load would still appear chosen.
    page->OnPageLoad(*profile);
    owner->modified = false;
    for (int id : {DisplayIds::CursorSolid, DisplayIds::CursorUnderscore, DisplayIds::CursorBar})
        EXPECT_FALSE(control<QRadioButton>(*page, id)->isChecked()) << id;
    // Storing writes shape 0, turning 2608 | 3 back into 2608, and must report that change itself:
    // the flag was cleared after loading and nothing has been clicked since.
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->DisplayOptions, 2608u);
    EXPECT_TRUE(owner->modified);
}

// ---- Printer ----

TEST_F(SessionSettingsPagesTest, PrinterChecksAndTexts)
{
    // A null message expects the store to succeed. check runs after a refusal too: the incremental
    // file case is refused for its missing name, yet the bits 0x208 of the chosen printer are
    // already in the profile.
    struct Case
    {
        const char* what;
        std::uint32_t family;
        std::function<void(QWidget&)> act;
        const char* message;
        std::function<void(const CTermoraSessionProfile&)> check;
    };
    const Case cases[] = {
        {"incremental disk file without a name", kFamily3279,
         [](QWidget& p) { choose(p, PrinterIds::Printer, u"<<Disk File: incremental>>"_s); },
         "Please enter a file name.",
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.PrintOptions & 0x208, 0x208u); }},
        {"an init string with a blank", kFamily3287,
         [](QWidget& p) {
             // Raw output enables the two strings and makes them hex for this printer session. A
             // blank between bytes is accepted and kept as typed, while the three digits of "1B4"
             // do not make whole bytes.
             click(p, PrinterIds::RawData);
             type(p, PrinterIds::First, u"1B 45"_s);
         },
         nullptr,
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.PrintScreenHeader, u"1B 45"_s); }},
        {"an odd init string", kFamily3287,
         [](QWidget& p) {
             click(p, PrinterIds::RawData);
             type(p, PrinterIds::First, u"1B4"_s);
         },
         "Printer init. string does not contain a valid hex. string.", nullptr},
        {"a term string that is no hex", kFamily3287,
         [](QWidget& p) {
             click(p, PrinterIds::RawData);
             type(p, PrinterIds::Second, u"ZZ"_s);
         },
         "Printer term. string does not contain a valid hex. string.", nullptr},
        // Without raw output the printer's strings are greyed out and unused: a display
        // session's header, copied with its profile, is kept and not checked.
        {"greyed-out strings are not checked", kFamily3287,
         [](QWidget& p) {
             // The fields are disabled for the user, but the program can still set their text.
             // That puts in strings which would be refused if they were checked.
             EXPECT_FALSE(control<QWidget>(p, PrinterIds::First)->isEnabled());
             EXPECT_FALSE(control<QWidget>(p, PrinterIds::Second)->isEnabled());
             type(p, PrinterIds::First, u"Page &p"_s);
             type(p, PrinterIds::Second, u"ZZ"_s);
         },
         nullptr,
         [](const CTermoraSessionProfile& p) {
             EXPECT_EQ(p.PrintScreenHeader, u"Page &p"_s);
             EXPECT_EQ(p.PrintScreenFooter, u"ZZ"_s);
         }},
        {"a display session's header is text", kFamily3279,
         [](QWidget& p) { type(p, PrinterIds::First, u"ZZ"_s); }, nullptr,
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.PrintScreenHeader, u"ZZ"_s); }},
        {"escape string pair", kFamily3287,
         [](QWidget& p) {
             // The one field holds a start and an end string parted by a comma: "&&,##" gives &&
             // and ##. Without a comma the same string serves for both, as the next case shows
             // with ~.
             click(p, PrinterIds::HexPassThrough);
             type(p, PrinterIds::Escape, u"&&,##"_s);
         },
         nullptr,
         [](const CTermoraSessionProfile& p) {
             EXPECT_EQ(p.HexPassThroughStart, u"&&"_s);
             EXPECT_EQ(p.HexPassThroughEnd, u"##"_s);
         }},
        {"escape string alone", kFamily3287,
         [](QWidget& p) {
             click(p, PrinterIds::HexPassThrough);
             type(p, PrinterIds::Escape, u"~"_s);
         },
         nullptr,
         [](const CTermoraSessionProfile& p) {
             EXPECT_EQ(p.HexPassThroughStart, u"~"_s);
             EXPECT_EQ(p.HexPassThroughEnd, u"~"_s);
         }},
        {"scale font width is the inverted bit", kFamily3279,
         [](QWidget& p) {
             // PrintOptions is 0 here and the box is ticked, so a set bit 0x4000 means not scaled,
             // and unticking the box sets it.
             EXPECT_TRUE(control<QCheckBox>(p, PrinterIds::ScaleFontWidth)->isChecked());
             click(p, PrinterIds::ScaleFontWidth);
         },
         nullptr, [](const CTermoraSessionProfile& p) { EXPECT_TRUE(p.PrintOptions & 0x4000); }},
        {"spooling disables the print screen options", kFamily3279,
         [](QWidget& p) {
             // While print screens are spooled the listed options are disabled and the count
             // becomes editable. The count of 0 is then refused on storing.
             click(p, PrinterIds::SpoolPrintScreens);
             for (int id :
                  {PrinterIds::BlackAndWhite, PrinterIds::AbortDialog, PrinterIds::CentreOnPage,
                   PrinterIds::RawData, PrinterIds::FinalFormFeed})
                 EXPECT_FALSE(control<QWidget>(p, id)->isEnabled()) << id;
             EXPECT_TRUE(control<QWidget>(p, PrinterIds::SpoolCount)->isEnabled());
             type(p, PrinterIds::SpoolCount, u"0"_s);
         },
         "Please enter a valid Print Screen spool count.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family(c.family);
        // The profile is carried from case to case. Leftover options would turn the clicks on the
        // check boxes the wrong way, and leftover strings could cause a refusal that belongs to
        // another case.
        profile->PrintOptions = 0;
        profile->PrinterFile.clear();
        profile->PrintScreenHeader.clear();
        profile->PrintScreenFooter.clear();
        // In place before the page opens, because loading the printer list may already show a box.
        // The expected count below is therefore taken relative to before.
        testsupport::ScriptedMessageBoxes boxes;
        auto page = open<CTermoraPrinterDialog>();
        const std::size_t before = boxes.requests().size(); // a missing scheduler is told once
        c.act(*page);
        EXPECT_EQ(page->OnPageStore(), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(boxes.requests().size(), before + 1);
            EXPECT_EQ(boxes.requests().back().text, QString::fromLatin1(c.message));
        }
        if (c.check)
            c.check(*profile);
    }
}

// Set Font offers the colour of the printed text beside the font; both are stored, and a stored
// colour outside the standard ones survives OK.
// The Print Screen spool count stands right of its box, on the box's line.
TEST_F(SessionSettingsPagesTest, PrinterSpoolCountSitsBesideItsBox)
{
    family(kFamily3278);
    // The printer list may tell once that no print scheduler answers.
    testsupport::ScriptedMessageBoxes boxes;
    auto page = open<CTermoraPrinterDialog>();
    page->resize(620, 420);
    page->show();
    auto* box = control<QCheckBox>(*page, PrinterIds::SpoolPrintScreens);
    auto* count = control<QLineEdit>(*page, PrinterIds::SpoolCount);
    // Both rectangles are mapped to the page's coordinates, so the comparison holds even if the
    // two controls have different parents.
    const QRect boxArea(box->mapTo(page.get(), QPoint()), box->size());
    const QRect countArea(count->mapTo(page.get(), QPoint()), count->size());
    EXPECT_GE(countArea.left(), boxArea.right());
    // The same line means that the middle of the box lies within the height of the field; their
    // tops need not match exactly.
    EXPECT_TRUE(countArea.top() <= boxArea.center().y() && boxArea.center().y() <= countArea.bottom())
        << "box " << boxArea.top() << "-" << boxArea.bottom() << ", count " << countArea.top()
        << "-" << countArea.bottom();
}

// Opens Set Font on a stored colour, changes the colour or leaves it, sets the size to 12, and
// finally passes the last case's colour through a file.
TEST_F(SessionSettingsPagesTest, PrinterSetFontOffersAndStoresTheFontColour)
{
    family(kFamily3287);
    struct Case
    {
        // Colours have red in the lowest byte: Maroon is 0x000080, Blue is 0xFF0000, and Teal,
        // green with blue, is 0x808000. A value with no named entry starts the dialog on "Custom"
        // and must come back unchanged.
        std::uint32_t stored;
        const char* shown;   // the colour entry the dialog starts on
        const char* chosen;  // null: left as shown
        std::uint32_t result;
    } cases[] = {
        {0x000080, "Maroon", "Blue", 0xFF0000},
        {0x000000, "Black", "Teal", 0x808000},
        {0x123456, "Custom", nullptr, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        profile->PrinterFontColor = c.stored;
        profile->PrinterFont.faceName = u"Courier New"_s;
        profile->PrinterFontPoints = 10;
        testsupport::ScriptedMessageBoxes boxes; // a missing print scheduler is told
        auto page = open<CTermoraPrinterDialog>();
        QString shown;
        platform::setModalDialogHandler([&](QDialog& dialog) {
            // Recognises the font dialog by the object names of its parts. The static_cast further
            // down depends on this check; another dialog is rejected, and shown then stays empty
            // and fails the comparison.
            auto* colours = dialog.findChild<QComboBox*>(u"colour"_s);
            if (!colours || !dialog.findChild<QWidget*>(u"font"_s))
                return int(QDialog::Rejected);
            shown = colours->currentText();
            if (c.chosen)
                colours->setCurrentIndex(colours->findText(QString::fromLatin1(c.chosen)));
            auto& fontDialog = static_cast<PrinterFontDialog&>(dialog);
            QFont font = fontDialog.SelectedFont();
            // The profile starts at 10 points, so a stored 12 proves that the font went through
            // the dialog and back.
            font.setPointSize(12);
            fontDialog.FontChooser()->setCurrentFont(font);
            return int(QDialog::Accepted);
        });
        click(*page, PrinterIds::SetFont);
        platform::setModalDialogHandler(nullptr);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(profile->PrinterFontColor, c.result);
        EXPECT_EQ(profile->PrinterFontPoints, 12);
        EXPECT_TRUE(owner->modified);
    }
    // Kept in the profile's file.
    profile->Modified = true;
    const QString file = profile->GetFileName();
    ASSERT_TRUE(profile->WriteFile(*store, file));
    // A second profile reads the file, so the colour it reports cannot be left over in memory.
    // 0x123456 is what the last case stored.
    CTermoraSessionProfile again(*store);
    ASSERT_TRUE(again.ReadFile(*store, file));
    EXPECT_EQ(again.PrinterFontColor, 0x123456u);
}

// ---- Keyboard ----

TEST_F(SessionSettingsPagesTest, KeyboardListsTheGroupsMapsAndHidesForPrinters)
{
    family(kFamilyVt220);
    auto page = open<CTermoraKybdDialog>();
    // The list is limited to the maps of the VT group; the 3270 printer session further down gets
    // "3270 Default" instead.
    EXPECT_EQ(items(*control<QComboBox>(*page, KeyboardIds::Maps)),
              QStringList{u"VT100 Default"_s});
    EXPECT_FALSE(control<QCheckBox>(*page, KeyboardIds::AppCursorKeysDisabled)->isHidden());
    EXPECT_FALSE(control<QCheckBox>(*page, KeyboardIds::LockOnOperatorError)->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*page, KeyboardIds::Delete)->isEnabled());
    click(*page, KeyboardIds::AppCursorKeysDisabled);
    EXPECT_TRUE(profile->KeyboardOptions & kbdopt::AppCursorKeysDisabled);
    // 40000 is too large and makes the store fail; 64 is then stored from the same page, so a
    // refusal leaves the page usable.
    type(*page, KeyboardIds::BufferSize, u"40000"_s);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(page->OnPageStore());
    type(*page, KeyboardIds::BufferSize, u"64"_s);
    EXPECT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->TypeAheadBufferSize, 64);

    family(kFamily3287);
    // The page is current, so loading a printer session answers false, the sign that this page has
    // nothing to show for it. The maps are loaded for the new group all the same.
    EXPECT_FALSE(page->OnPageLoad(*profile));
    EXPECT_EQ(items(*control<QComboBox>(*page, KeyboardIds::Maps)), QStringList{u"3270 Default"_s});
    // Not the page shown: it loads and answers yes.
    owner->current = nullptr;
    EXPECT_TRUE(page->OnPageLoad(*profile));
}

// The handler runs nested here: the editor is still open when its SaveAs() brings up the name
// dialog, which comes through the same handler. The order in shown records that.
TEST_F(SessionSettingsPagesTest, ConfigureEditsTheMapAndTakesTheNameASaveAsGaveIt)
{
    family(kFamily3278);
    auto page = open<CTermoraKybdDialog>();
    QStringList shown;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        shown.append(dialog.objectName());
        if (auto* mapper = dynamic_cast<CKeyMapperDialog*>(&dialog)) {
            // Save As comes before OK, so the map accepted is the one under the new name, and that
            // name has to reach the profile and the page's box.
            mapper->SaveAs();
            mapper->accept();
        } else if (dialog.objectName() == ControlName(SaveAsIds::Dialog)) {
            dialog.findChild<QLineEdit*>(ControlName(SaveAsIds::Edit))->setText(u"Host keys"_s);
            dialog.accept();
        }
        // Both dialogs were ended by accept(), so their own result is returned and the callers go
        // on as after OK.
        return dialog.result();
    });
    click(*page, KeyboardIds::Configure);
    EXPECT_EQ(shown,
              (QStringList{ControlName(MapperIds::Dialog), ControlName(SaveAsIds::Dialog)}));
    EXPECT_EQ(profile->KeyboardMapName, u"Host keys"_s);
    EXPECT_EQ(control<QComboBox>(*page, KeyboardIds::Maps)->currentText(), u"Host keys"_s);
    EXPECT_TRUE(owner->modified);
    // Save As adds a map and does not rename the one it came from: both names can be found in the
    // store afterwards.
    EXPECT_NE(store->FindKeyboardMap(u"Host keys"_s), nullptr);
    EXPECT_NE(store->FindKeyboardMap(u"3270 Default"_s), nullptr);
}

// Follows a key list from the editor to the owner's printer function, which here records the
// header and text and reports success.
TEST_F(SessionSettingsPagesTest, TheEditorsKeyListPrintsThroughTheDialogsPrinter)
{
    family(kFamily3278);
    auto page = open<CTermoraKybdDialog>();
    QString printedHeader;
    QByteArray printedText;
    owner->keyListPrinter = [&](const QString& header, const QByteArray& text) {
        printedHeader = header;
        printedText = text;
        return true;
    };
    platform::setModalDialogHandler([&](QDialog& dialog) {
        if (auto* mapper = dynamic_cast<CKeyMapperDialog*>(&dialog))
            mapper->ListByPcKey();
        else if (dialog.objectName() == ControlName(KeyListIds::Dialog))
            dialog.accept();   // Print: the list stays open
        // Cancels the editor once the list has been asked for, so nothing is taken into the
        // profile and modified stays false.
        return int(QDialog::Rejected);
    });
    click(*page, KeyboardIds::Configure);
    EXPECT_EQ(printedHeader, u"Termora 3270 Default Keyboard Map"_s);
    EXPECT_TRUE(printedText.contains("Enter")) << printedText.left(200).toStdString();
    EXPECT_FALSE(owner->modified);
}

// ---- Toolbars ----

TEST_F(SessionSettingsPagesTest, ToolbarLayoutIsCommittedInPlaceOnApply)
{
    family(kFamily5250);
    auto page = open<CTermoraToolbarsDialog>();
    EXPECT_EQ(items(*control<QComboBox>(*page, ToolbarsIds::KeypadNames)),
              QStringList{u"5250 Default"_s});
    EXPECT_EQ(items(*control<QComboBox>(*page, ToolbarsIds::CustomNames)),
              QStringList{u"5250 Custom"_s});
    // Whoever holds the toolbar keeps holding the one that changes.
    const std::shared_ptr<CTermoraToolbar> held = store->FindToolbar(u"5250 Default"_s);
    // Remembered instead of assumed, as the check after applying is that one click turned the
    // value round.
    const bool dockable = held->GetDockable() != 0;
    click(*page, ToolbarsIds::KeypadDockable);
    // Toolbars belong to the store and not to the profile, so this edit enables Apply without
    // marking the profile modified.
    EXPECT_TRUE(owner->applyEnabled);
    EXPECT_FALSE(owner->modified);
    type(*page, ToolbarsIds::KeypadColumns, u"6"_s);
    // OnPageStore checks the fields and OnPageApplied commits the layout to the store's toolbar,
    // so they are called in this order.
    ASSERT_TRUE(page->OnPageStore());
    ASSERT_TRUE(page->OnPageApplied());
    // The same object has to be in the store afterwards. Replacing it would leave earlier holders
    // of the shared pointer with the old layout.
    EXPECT_EQ(store->FindToolbar(u"5250 Default"_s).get(), held.get());
    EXPECT_EQ(held->GetDockable() != 0, !dockable);
    EXPECT_EQ(held->GetColumns(), 6);
    // The toolbar counts as unmodified once applied because it has been written; reading its file
    // into a separate object confirms that the 6 columns are on disk.
    EXPECT_FALSE(held->IsModified());
    CTermoraToolbar reread;
    ASSERT_TRUE(reread.ReadFile(folder, held->GetFilePath()));
    EXPECT_EQ(reread.GetColumns(), 6);

    type(*page, ToolbarsIds::CustomColumns, u"100"_s);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(page->OnPageStore());
    // Whether the keypad is shown is a display option of the profile and is set on the click,
    // unlike the layout fields, which wait for the apply.
    click(*page, ToolbarsIds::KeypadShown);
    EXPECT_TRUE(profile->DisplayOptions & dispopt::KeypadToolbar);
    // The built-in toolbars cannot be deleted.
    EXPECT_FALSE(control<QPushButton>(*page, ToolbarsIds::CustomDelete)->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*page, ToolbarsIds::KeypadDelete)->isEnabled());

    // A printer session has no use for the keypad group, which is hidden, while the custom
    // toolbar's group remains.
    family(kFamily3287);
    page->OnPageLoad(*profile);
    EXPECT_TRUE(page->findChild<QWidget*>(ControlName(ToolbarsIds::KeypadGroup))->isHidden());
    EXPECT_FALSE(page->findChild<QWidget*>(ControlName(ToolbarsIds::CustomGroup))->isHidden());
}

// ---- Proxy ----

TEST_F(SessionSettingsPagesTest, ProxyTypesDefaultsAndRefusals)
{
    auto page = open<CTermoraFirewallDialog>();
    // A new profile uses no proxy: the host field is disabled and the page can be stored with the
    // field empty.
    EXPECT_FALSE(control<QLineEdit>(*page, ProxyIds::Host)->isEnabled());
    EXPECT_TRUE(page->OnPageStore());
    EXPECT_FALSE(profile->HostOptions & hostopt::UseProxy);
    // Choosing a type fills in its usual port: 1080 for SOCKS 4, then 80 for HTTP, which replaces
    // the 1080 that was filled in before it.
    click(*page, ProxyIds::Socks4);
    EXPECT_EQ(control<QLineEdit>(*page, ProxyIds::Port)->text(), u"1080"_s);
    EXPECT_EQ(control<QLineEdit>(*page, ProxyIds::Command)->text(), QString());
    click(*page, ProxyIds::Http);
    EXPECT_EQ(control<QLineEdit>(*page, ProxyIds::Port)->text(), u"80"_s);
    click(*page, ProxyIds::TelnetProxy);
    {
        // The inner scope ends the recording of this refusal before the table below begins its
        // own.
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(page->OnPageStore());
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, u"Please enter a Proxy Name or IP address."_s);
    }
    struct Case
    {
        const char* host;
        const char* user;
        bool accepted;
    };
    // Host and port, user and password share one value each: a comma would split them.
    const Case cases[] = {{"proxy", "me", true}, {"pro,xy", "me", false}, {"proxy", "m,e", false}};
    for (const Case& c : cases) {
        type(*page, ProxyIds::Host, QString::fromLatin1(c.host));
        type(*page, ProxyIds::User, QString::fromLatin1(c.user));
        // A comma in the password is accepted because the password is the last part of its shared
        // value; a comma in the host or user name would move the point where the value is split.
        type(*page, ProxyIds::Password, u"pass,word"_s);
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_EQ(page->OnPageStore(), c.accepted) << c.host << c.user;
        EXPECT_EQ(boxes.requests().size(), c.accepted ? 0u : 1u);
    }
    // The last case left "m,e" in the user field, which would refuse the store; the host field
    // still holds "proxy".
    type(*page, ProxyIds::User, u"me"_s);
    ASSERT_TRUE(page->OnPageStore());
    // The Telnet proxy is stored as the Command type. Its command was not typed here, so
    // "$HOST:$PORT<CR><LF>" is the default that came with the choice of type.
    EXPECT_EQ(profile->ProxyType, proxytype::Command);
    EXPECT_EQ(profile->ProxyCommand, u"$HOST:$PORT<CR><LF>"_s);
    EXPECT_EQ(profile->ProxyPassword, u"pass,word"_s);
    // The stored Telnet proxy's command comes back after another type.
    type(*page, ProxyIds::Command, u"open $HOST<CR>"_s);
    ASSERT_TRUE(page->OnPageStore());
    // Passing through HTTP replaces what the command field shows. Coming back must bring the
    // stored command and not the default one.
    click(*page, ProxyIds::Http);
    click(*page, ProxyIds::TelnetProxy);
    EXPECT_EQ(control<QLineEdit>(*page, ProxyIds::Command)->text(), u"open $HOST<CR>"_s);
    // None keeps the values but drops the bit.
    click(*page, ProxyIds::NoProxy);
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_FALSE(profile->HostOptions & hostopt::UseProxy);
    EXPECT_EQ(profile->ProxyType, proxytype::None);
    EXPECT_EQ(profile->ProxyHostName, u"proxy"_s);
    // A stored SOCKS 5 shows its hidden button.
    profile->HostOptions |= hostopt::UseProxy;
    profile->ProxyType = proxytype::Socks5;
    // SOCKS 5 has no visible button, yet the hidden one has to be checked, or the type would not
    // be represented in the group.
    page->OnPageLoad(*profile);
    EXPECT_TRUE(control<QRadioButton>(*page, ProxyIds::Socks5)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*page, ProxyIds::Socks5)->isHidden());
}

// ---- Security ----

TEST_F(SessionSettingsPagesTest, SecurityProtocolCodesBothWays)
{
    // Both option words are given before and after, because choosing a protocol in one family has
    // to clear the protocol of the other. An empty shown text stands for a code that has no entry
    // in the box.
    struct Case
    {
        const char* what;
        std::uint32_t ssl;
        std::uint32_t ssh;
        const char* shown; // the protocol box's text
        std::function<void(QWidget&)> act;
        std::uint32_t storedSsl;
        std::uint32_t storedSsh;
        bool locked = false;
    };
    // The low digit of the TLS word is the protocol: 5 is TLSv1.2 and 6 is TLSv1.3. Choosing None
    // takes 0x145 to 0x140, leaving the other bits. In the SSH word SSHv2 is 0x20 and the
    // authentication is added to it: a password makes 0x320, keyboard-interactive 0x520.
    const Case cases[] = {
        {"TLS 1.2 with display and the system store", 0x425, 0, "TLSv1.2", nullptr, 0x425, 0},
        {"TLS 1.2 to None keeps the acceptance bits", 0x5 | 0x140, 0, "TLSv1.2",
         [](QWidget& p) { choose(p, SecurityIds::Protocol, u"None"_s); }, 0x140, 0},
        {"SSH with a password", 0, 0, "None",
         [](QWidget& p) {
             choose(p, SecurityIds::Protocol, u"SSHv2"_s);
             choose(p, SecurityIds::Authentication, u"Password"_s);
         },
         0, 0x320},
        // Codes the page does not offer are written back unchanged.
        {"an SSH-1 profile stays", 0, 0x10 | 0x300, "", nullptr, 0, 0x10 | 0x300},
        {"an SSH code 0x30 stays", 0, 0x30 | 0x500, "", nullptr, 0, 0x30 | 0x500},
        {"a TLS code 7 stays", 7 | 0x20, 0, "", nullptr, 7 | 0x20, 0},
        {"an unknown code can still be replaced", 9, 0, "",
         [](QWidget& p) { choose(p, SecurityIds::Protocol, u"TLSv1.3"_s); }, 6, 0},
        {"under the policy the protocol stays", 0x6, 0, "TLSv1.3",
         [](QWidget& p) {
             EXPECT_FALSE(control<QComboBox>(p, SecurityIds::Protocol)->isEnabled());
         },
         0x6, 0, true},
        {"switching TLS to SSH drops TLS", 0x5, 0, "TLSv1.2",
         [](QWidget& p) {
             choose(p, SecurityIds::Protocol, u"SSHv2"_s);
             choose(p, SecurityIds::Authentication, u"Keyboard-interactive"_s);
         },
         0, 0x520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->SSLOptions = c.ssl;
        profile->SSHOptions = c.ssh;
        // Set before the page is opened, so that the page finds the policy in force while it is
        // built and loaded.
        owner->securityLocked = c.locked;
        auto page = open<CSetupSSLDialog>();
        EXPECT_EQ(control<QComboBox>(*page, SecurityIds::Protocol)->currentText(),
                  QString::fromLatin1(c.shown));
        // Loading must not count as an edit, not even when the protocol box cannot show the stored
        // code.
        EXPECT_FALSE(owner->modified);
        if (c.act)
            c.act(*page);
        testsupport::ScriptedMessageBoxes boxes;
        ASSERT_TRUE(page->OnPageStore());
        EXPECT_EQ(profile->SSLOptions, c.storedSsl);
        EXPECT_EQ(profile->SSHOptions, c.storedSsh);
    }
}

// Goes through the controls that depend on the protocol: the key file for SSH, the warning for the
// old TLS versions, and the certificate store for TLS.
TEST_F(SessionSettingsPagesTest, SecurityChecksAndWarnings)
{
    // Nothing is accepted unchecked on a new profile.
    EXPECT_EQ(profile->SSLOptions & sslopt::AcceptAnyInvalid, 0u);
    auto page = open<CSetupSSLDialog>();
    choose(*page, SecurityIds::Protocol, u"SSHv2"_s);
    choose(*page, SecurityIds::Authentication, u"Public key"_s);
    EXPECT_TRUE(control<QLineEdit>(*page, SecurityIds::File)->isEnabled());
    {
        testsupport::ScriptedMessageBoxes boxes;
        // Public key authentication needs a file name. The name is still empty here, so storing is
        // refused with a single box.
        EXPECT_FALSE(page->OnPageStore());
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, u"Please type the name of the private key file"_s);
    }
    type(*page, SecurityIds::File, u"/home/me/.ssh/id_ed25519"_s);
    // The file name reaches the profile as it is typed, before OnPageStore.
    EXPECT_EQ(profile->SSHPrivateKeyFile, u"/home/me/.ssh/id_ed25519"_s);
    ASSERT_TRUE(page->OnPageStore());
    // SSHv2 is 0x20 and public key authentication 0x200, together 0x220.
    EXPECT_EQ(profile->SSHOptions, 0x220u);

    // The old TLS versions stay selectable, with the warning that says how.
    for (const QString& old : {u"TLSv1"_s, u"TLSv1.1"_s}) {
        testsupport::ScriptedMessageBoxes boxes;
        // The warning comes with the choice itself and not with storing. It is one box per choice,
        // and it does not stop the version from being stored as 3 or 4.
        choose(*page, SecurityIds::Protocol, old);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.contains(u"@SECLEVEL=0"_s));
        ASSERT_TRUE(page->OnPageStore());
        EXPECT_EQ(profile->SSLOptions & sslopt::ProtocolMask, old == u"TLSv1"_s ? 3u : 4u);
    }
    // The store box trades the own file for Refresh.
    choose(*page, SecurityIds::Protocol, u"TLSv1.3"_s);
    // Refresh applies to the system certificate store, so it stays disabled until that box is
    // ticked; ticking it disables the own file field in turn.
    EXPECT_FALSE(control<QPushButton>(*page, SecurityIds::Refresh)->isEnabled());
    click(*page, SecurityIds::SystemCertificateStore);
    EXPECT_TRUE(control<QPushButton>(*page, SecurityIds::Refresh)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(*page, SecurityIds::File)->isEnabled());
    type(*page, SecurityIds::ClientPassword, u"secret"_s);
    EXPECT_EQ(profile->ClientCertificatePassword, u"secret"_s);
    EXPECT_EQ(control<QLineEdit>(*page, SecurityIds::ClientPassword)->echoMode(),
              QLineEdit::Password);
}

// Refresh writes the machine's certificates into the data folder's "Termora.pem", which sessions
// trust: a refresh that fails part way (here: no file may grow past one byte) says so and leaves
// the file as it was, whole; the next refresh replaces it.
TEST_F(SessionSettingsPagesTest, AFailedCertificateRefreshKeepsTheTrustedFile)
{
    const QString pem = folder + u"Termora.pem"_s;
    const QByteArray before = "-----BEGIN CERTIFICATE-----\r\nkept\r\n-----END CERTIFICATE-----\r\n";
    {
        QFile file(pem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(before), before.size());
    }
    auto page = open<CSetupSSLDialog>();
    choose(*page, SecurityIds::Protocol, u"TLSv1.3"_s);
    click(*page, SecurityIds::SystemCertificateStore);
    {
        testsupport::ScriptedMessageBoxes boxes;
        // Declared inside the block so that the limit is lifted at its end; the second refresh has
        // to be able to write.
        const testsupport::ScopedFileSizeLimit noRoom(1);
        click(*page, SecurityIds::Refresh);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, u"Error creating %1."_s.arg(pem));
    }
    QFile kept(pem);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    kept.close();
    // Hidden files are included so that a partly written temporary file left beside the real one
    // would be found, whether its name adds something before or after Termora.pem.
    EXPECT_EQ(QDir(folder).entryList({u"*Termora.pem*"_s}, QDir::Files | QDir::Hidden),
              QStringList{u"Termora.pem"_s});

    testsupport::ScriptedMessageBoxes boxes;
    // The same page is used again without reloading, so the failed attempt must not have left it
    // unable to refresh. Success shows no box.
    click(*page, SecurityIds::Refresh);
    EXPECT_TRUE(boxes.requests().empty());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray refreshed = kept.readAll();
    // The new content has to differ from the old and start with a certificate, so the machine
    // running the test needs at least one certificate in its store.
    EXPECT_NE(refreshed, before);
    EXPECT_TRUE(refreshed.startsWith("-----BEGIN CERTIFICATE-----\r\n"));
}

} // namespace settings_pages_test

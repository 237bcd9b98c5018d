// The pages of the session settings dialog: their controls against the working profile, as
// tables, with the refusals a person meets and the forms kept safe.
#include "termora/dialogs/CSetupSSLDialog.h"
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
#include "testsupport/ConfigSandbox.h"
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

namespace settings_pages_test {

// The dialog as the pages see it: what they asked of it is recorded.
class FakeOwner : public SessionSettingsOwner
{
public:
    explicit FakeOwner(CTermoraPersistentData& store) : m_store(store) {}
    CTermoraPersistentData& Store() override { return m_store; }
    void SetModified(bool on) override
    {
        modified = on;
        applyEnabled = on;
    }
    void EnableApply(bool on) override { applyEnabled = on; }
    void Help(std::uint32_t topic) override { helpTopic = topic; }
    void ApplySettings(CTermoraSessionProfile* profile) override { applied.push_back(profile); }
    int MaximumSessions() const override { return 26; }
    bool SecurityChangesDisabled() const override { return securityLocked; }
    bool IsCurrentPage(const SessionSettingsPage* page) const override { return page == current; }
    CKeyListDialog::Printer KeyListPrinter() const override { return keyListPrinter; }
    QString InstallFolder() const override { return installFolder; }

    bool modified = false;
    bool applyEnabled = false;
    bool securityLocked = false;
    std::uint32_t helpTopic = 0;
    std::vector<CTermoraSessionProfile*> applied;
    const SessionSettingsPage* current = nullptr;
    CKeyListDialog::Printer keyListPrinter;
    QString installFolder;

private:
    CTermoraPersistentData& m_store;
};

using namespace settings_controls;

QStringList items(QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

class SessionSettingsPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = sandbox.root() + u"/data/"_s;
        store = LoadedStore(folder);
        owner = std::make_unique<FakeOwner>(*store);
        profile = std::make_unique<CTermoraSessionProfile>(*store);
        profile->SetName(*store, u"Host"_s);
        profile->Host = u"host:23"_s;
    }
    void TearDown() override { platform::setModalDialogHandler(nullptr); }

    void family(std::uint32_t f, std::uint16_t rows = 24, std::uint16_t columns = 80)
    {
        profile->SetTerminalType(*store, f, rows, columns);
    }

    // A page of the class on the working profile, loaded as the dialog loads it.
    template <class Page>
    std::unique_ptr<Page> open()
    {
        auto page = std::make_unique<Page>(*profile, *owner, nullptr);
        owner->current = page.get();
        page->OnPageLoad(*profile);
        owner->modified = false;
        owner->applyEnabled = false;
        return page;
    }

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
    struct Case
    {
        const char* hosts;
        const char* port;
        const char* stored; // null: refused
        const char* message;
    };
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
        profile->Host = u"old:23"_s;
        auto page = open<CTermoraHostDialog>();
        type(*page, "1366", QString::fromLatin1(c.hosts));
        type(*page, "1367", QString::fromLatin1(c.port));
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
    auto page = open<CTermoraHostDialog>();
    EXPECT_EQ(control<QLineEdit>(*page, "1366")->text(), u"hostA,hostB:2323,fe80::1"_s);
    profile->Host = u"[::1]:992"_s;
    page->OnPageLoad(*profile);
    EXPECT_EQ(control<QLineEdit>(*page, "1366")->text(), u"::1"_s);
    EXPECT_EQ(control<QLineEdit>(*page, "1367")->text(), u"992"_s);
    // A later entry without a port: the page stores the whole list again.
    profile->Host = u"a:23,b,c:24"_s;
    page->OnPageLoad(*profile);
    EXPECT_EQ(control<QLineEdit>(*page, "1366")->text(), u"a,b,c:24"_s);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(page->OnPageStore());
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(profile->Host, u"a:23,b:23,c:24"_s);
}

TEST_F(SessionSettingsPagesTest, HostNumbersBoxesAndShortName)
{
    struct Case
    {
        const char* what;
        std::function<void(QWidget&)> act;
        std::function<void(const CTermoraSessionProfile&)> check;
        const char* message; // a refusal, or null
    };
    const Case cases[] = {
        {"keep-alive in seconds", [](QWidget& p) { type(p, "1613", u"90"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.KeepAliveInterval, 90000); }, nullptr},
        {"empty session number", [](QWidget& p) { type(p, "1413", QString()); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.SessionNumber, -1); }, nullptr},
        {"session number 0", [](QWidget& p) { type(p, "1413", u"0"_s); }, nullptr,
         "Please enter a session number between 1 and 26."},
        {"session number above the maximum", [](QWidget& p) { type(p, "1413", u"27"_s); }, nullptr,
         "Please enter a session number between 1 and 26."},
        {"session number 26", [](QWidget& p) { type(p, "1413", u"26"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.SessionNumber, 26); }, nullptr},
        {"delay above 99", [](QWidget& p) { type(p, "1574", u"100"_s); }, nullptr,
         "Enter an integer between 0 and 99."},
        {"logging without a file",
         [](QWidget& p) {
             click(p, "1763");
             type(p, "1374", QString());
         },
         nullptr, "Please enter a log file name."},
        {"reconnect box sets its bit and enables the delay",
         [](QWidget& p) {
             click(p, "1411");
             EXPECT_TRUE(control<QLineEdit>(p, "1574")->isEnabled());
         },
         [](const CTermoraSessionProfile& p) { EXPECT_TRUE(p.HostOptions & hostopt::AutoReconnect); },
         nullptr},
        {"short name letter", [](QWidget& p) { choose(p, "1711", u"C"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.ShortName, QChar(u'C')); }, nullptr},
        {"short name None", [](QWidget& p) { choose(p, "1711", u"None"_s); },
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.ShortName, QChar(u' ')); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family(kFamily3279);
        profile->HostOptions = 0;
        profile->KeepAliveInterval = 1500;
        profile->ShortName = u'B';
        auto page = open<CTermoraHostDialog>();
        EXPECT_EQ(control<QLineEdit>(*page, "1613")->text(), u"1"_s);
        EXPECT_FALSE(control<QLineEdit>(*page, "1574")->isEnabled());
        EXPECT_EQ(control<QComboBox>(*page, "1711")->currentText(), u"B"_s);
        testsupport::ScriptedMessageBoxes boxes;
        c.act(*page);
        EXPECT_TRUE(owner->modified);
        const bool stored = page->OnPageStore();
        EXPECT_EQ(stored, c.message == nullptr);
        if (c.check)
            c.check(*profile);
        if (c.message) {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].text, QString::fromLatin1(c.message));
        }
    }
}

TEST_F(SessionSettingsPagesTest, HostPrinterAndCharacterSessions)
{
    // A printer session keeps its short name whatever the box shows.
    family(kFamily3287);
    profile->ShortName = u'D';
    auto page = open<CTermoraHostDialog>();
    EXPECT_FALSE(control<QComboBox>(*page, "1711")->isEnabled());
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->ShortName, QChar(u'D'));

    // A code page outside the table is offered as its number.
    family(kFamilyVt220);
    profile->ANSICodePage = 437;
    page->OnPageLoad(*profile);
    QComboBox* codePages = control<QComboBox>(*page, "1369");
    EXPECT_FALSE(codePages->isHidden());
    EXPECT_TRUE(control<QLineEdit>(*page, "1368")->isHidden());
    EXPECT_EQ(codePages->currentText(), u"437"_s);
    EXPECT_EQ(codePages->count(), 30);
    choose(*page, "1369", u"65001 (UTF-8)"_s);
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->ANSICodePage, 65001);
    // A typed number is taken; a typed word is refused.
    codePages->setEditText(u"850"_s);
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
    family(kFamily3278);
    const QString install = folder + u"install/"_s;
    ASSERT_TRUE(QDir().mkpath(install));
    for (const auto& [path, text] : {std::pair {install + u"one.cpg"_s, "Name Installed\n"},
                                     std::pair {folder + u"two.cpg"_s, "Name Own\n"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    owner->installFolder = install;
    auto page = open<CTermoraHostDialog>();
    QStringList listed;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        dialog.show(); // the list is filled as the dialog shows
        if (auto* list = dialog.findChild<QComboBox*>()) {
            for (int i = 0; i < list->count(); ++i)
                listed.append(list->itemText(i));
        }
        return int(QDialog::Rejected);
    });
    click(*page, "1371");
    platform::setModalDialogHandler(nullptr);
    EXPECT_TRUE(listed.contains(u"Installed"_s)) << listed.join(u", "_s).toStdString();
    EXPECT_FALSE(listed.contains(u"Own"_s));
}

TEST_F(SessionSettingsPagesTest, HostScriptBrowseOffersScriptFilesFromTheScriptsFolder)
{
    store->configuration.scriptExtension = u"scr"_s;
    ASSERT_TRUE(QDir().mkpath(folder + u"own"_s) && QDir().mkpath(folder + u"recent"_s));
    const QString own = folder + u"own/logon.scr"_s;
    const QString recent = folder + u"recent/last.scr"_s;
    const QString chosen = folder + u"own/other.scr"_s;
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
        if (c.recentScript)
            store->AddRecentScript(recent);
        profile->ScriptFile = c.field;
        auto page = open<CTermoraHostDialog>();
        QString title;
        QStringList filters;
        QString start;
        platform::setModalDialogHandler([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            title = files->windowTitle();
            filters = files->nameFilters();
            start = files->directory().absolutePath();
            files->setOption(QFileDialog::DontUseNativeDialog);
            files->selectFile(chosen);
            static_cast<QDialog*>(files)->accept();
            return files->result();
        });
        click(*page, "1373");
        platform::setModalDialogHandler(nullptr);
        EXPECT_EQ(title, u"Select Script File Name - Termora"_s);
        EXPECT_EQ(filters,
                  (QStringList{u"Script Files (*.scr)"_s, u"Text Files (*.txt)"_s, u"All Files (*)"_s}));
        EXPECT_EQ(QDir(start), QDir(c.startFolder)) << start.toStdString();
        EXPECT_EQ(control<QLineEdit>(*page, "1372")->text(), chosen);
        EXPECT_TRUE(owner->modified);
    }
}

// ---- Terminal ----

TEST_F(SessionSettingsPagesTest, TerminalFamilySizeAndTelnetType)
{
    family(kFamily3279);
    auto page = open<CTermoraTerminalDialog>();
    auto* families = control<QListWidget>(*page, "1487");
    families->setCurrentRow(3); // 5250
    EXPECT_EQ(profile->Family, kFamily5250);
    EXPECT_EQ(profile->Rows, 27);
    EXPECT_EQ(profile->Columns, 132);
    EXPECT_EQ(control<QLineEdit>(*page, "1404")->text(), u"IBM-3477-FC"_s);
    EXPECT_EQ(profile->KeyboardMapName, u"5250 Default"_s);
    click(*page, "1391");
    EXPECT_EQ(control<QLineEdit>(*page, "1404")->text(), u"IBM-3179-2"_s);
    EXPECT_EQ(profile->TelnetTerminalType, u"IBM-3179-2"_s);
    EXPECT_TRUE(owner->modified);

    // A VT100 profile of 27 x 132 shows Custom, the 27 x 132 button being no VT size.
    family(kFamilyVt100, 27, 132);
    page->OnPageLoad(*profile);
    EXPECT_TRUE(control<QRadioButton>(*page, "1395")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*page, "1396")->text(), u"27"_s);
    EXPECT_EQ(control<QLineEdit>(*page, "1398")->text(), u"132"_s);
    EXPECT_FALSE(control<QRadioButton>(*page, "1394")->isEnabled());
}

TEST_F(SessionSettingsPagesTest, TerminalCustomSizes)
{
    struct Case
    {
        const char* rows;
        const char* columns;
        bool accepted;
    };
    const Case cases[] = {
        {"30", "100", true}, {"200", "100", false}, {"128", "128", false}, {"127", "129", true},
        {"23", "80", false}, {"24", "49", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + "x" + c.columns);
        family(kFamily3279);
        auto page = open<CTermoraTerminalDialog>();
        click(*page, "1395");
        type(*page, "1396", QString::fromLatin1(c.rows));
        type(*page, "1398", QString::fromLatin1(c.columns));
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_EQ(page->OnPageStore(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(profile->Rows, QString::fromLatin1(c.rows).toInt());
            EXPECT_EQ(profile->ModelName,
                      u"IBM DYNAMIC (%1x%2)"_s.arg(QString::fromLatin1(c.rows),
                                                   QString::fromLatin1(c.columns)));
        } else {
            EXPECT_EQ(boxes.requests().size(), 1u);
        }
    }
}

TEST_F(SessionSettingsPagesTest, TerminalFamilyStaysWhileASessionIsOpen)
{
    family(kFamily3279);
    profile->OpenSessionCount = 1;
    auto page = open<CTermoraTerminalDialog>();
    testsupport::ScriptedMessageBoxes boxes;
    control<QListWidget>(*page, "1487")->setCurrentRow(5);
    EXPECT_EQ(profile->Family, kFamily3279);
    EXPECT_EQ(control<QListWidget>(*page, "1487")->currentRow(), 1);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              u"You must disconnect this session before changing the terminal type"_s);
}

TEST_F(SessionSettingsPagesTest, TerminalOptionsOfTheFamily)
{
    family(kFamily5250Printer);
    auto page = open<CTermoraTerminalDialog>();
    EXPECT_FALSE(control<QCheckBox>(*page, "1538")->isHidden());
    EXPECT_TRUE(control<QCheckBox>(*page, "1527")->isHidden());
    EXPECT_FALSE(page->findChild<QWidget*>(u"1400"_s)->isHidden());
    click(*page, "1538");
    EXPECT_TRUE(profile->TerminalOptions & termopt::HostPrintTransform);
}

// ---- Colors ----

TEST_F(SessionSettingsPagesTest, ColorsListTheGroupsSchemesAndAttributes)
{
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
        EXPECT_EQ(control<QListWidget>(*page, "1290")->count(), c.attributes) << c.family;
        EXPECT_EQ(items(*control<QComboBox>(*page, "1454")), QStringList{QString::fromLatin1(c.scheme)});
        EXPECT_FALSE(control<QPushButton>(*page, "1456")->isEnabled());
    }
}

TEST_F(SessionSettingsPagesTest, ColorsSwatchesEditTheWorkingSchemeUntilApplied)
{
    family(kFamily3279);
    auto page = open<CTermoraColorsDialog>();
    auto* attributes = control<QListWidget>(*page, "1290");
    const std::uint32_t red = CTermoraColorsDialog::kPalette[1];
    // The first entry recolours every foreground.
    attributes->setCurrentRow(0);
    click(*page, "1951");
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(page->WorkingScheme().GetColor(2 * i), red) << i;
    EXPECT_TRUE(owner->applyEnabled);
    EXPECT_FALSE(owner->modified);
    // Another entry only itself.
    attributes->setCurrentRow(2);
    click(*page, "1970"); // background palette 4, blue
    EXPECT_EQ(page->WorkingScheme().GetColor(5), CTermoraColorsDialog::kPalette[4]);
    EXPECT_NE(page->WorkingScheme().GetColor(3), CTermoraColorsDialog::kPalette[4]);
    EXPECT_TRUE(control<QPushButton>(*page, "1970")->isChecked());
    // A colour outside the palette presses no swatch.
    page->SetAttributeColor(0x123456, 1);
    for (int i = 1966; i <= 1981; ++i)
        EXPECT_FALSE(control<QPushButton>(*page, QByteArray::number(i).constData())->isChecked());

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
    auto* attributes = control<QListWidget>(*page, "1290");
    attributes->setCurrentRow(2);
    page->SetAttributeColor(CTermoraColorsDialog::kPalette[4], 1);
    page->resize(500, 400);
    page->show();
    const QRect row = attributes->visualItemRect(attributes->item(2));
    const QImage picture = attributes->viewport()->grab().toImage();
    const QColor own = attributes->item(2)->background().color();
    // The far end of the row, where no text stands.
    EXPECT_EQ(picture.pixelColor(row.right() - 3, row.center().y()).rgb(), own.rgb());
    EXPECT_EQ(picture.pixelColor(row.right(), row.center().y()).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(picture.pixelColor(row.center().x(), row.top()).rgb(), QColor(255, 0, 0).rgb());
}

TEST_F(SessionSettingsPagesTest, ColorsAVanishedSchemeFallsBackToTheGroupDefault)
{
    family(kFamily5250);
    profile->ColorSchemeName = u"Removed"_s;
    auto page = std::make_unique<CTermoraColorsDialog>(*profile, *owner, nullptr);
    page->OnPageLoad(*profile);
    EXPECT_EQ(profile->ColorSchemeName, u"5250 Default"_s);
    EXPECT_EQ(control<QComboBox>(*page, "1454")->currentText(), u"5250 Default"_s);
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
        ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(family)));
        ProfileFont font;
        font.faceName = QString::fromLatin1(family);
        font.height = -13;
        font.weight = 400;
        font.italic = 0;
        QFontDialog dialog(CTermoraDisplayDialog::FontOf(font, 10));
        dialog.setOption(QFontDialog::MonospacedFonts, true);
        CTermoraDisplayDialog::TakeFont(*profile, dialog.currentFont(), 96);
        EXPECT_EQ(profile->ScreenFont.faceName, QString::fromLatin1(family));
        EXPECT_EQ(profile->ScreenFont.italic, 0);
        EXPECT_EQ(profile->ScreenFont.weight, 400);
        EXPECT_EQ(profile->ScreenFontHeight, 10);
    }
}

TEST_F(SessionSettingsPagesTest, DisplayOptionsBothWays)
{
    EXPECT_EQ(CTermoraDisplayDialog::PointSize(-13, 96), 10);
    profile->DisplayOptions = 2608;
    auto page = open<CTermoraDisplayDialog>();
    struct Shown
    {
        const char* id;
        bool checked;
    };
    const Shown shown[] = {{"1415", true},  {"1414", true},  {"1457", true}, {"1585", true},
                           {"1588", false}, {"1598", false}, {"1599", false}, {"1624", true}};
    for (const Shown& s : shown)
        EXPECT_EQ(control<QAbstractButton>(*page, s.id)->isChecked(), s.checked) << s.id;

    struct Click
    {
        const char* id;
        std::uint32_t expected;
    };
    const Click clicks[] = {
        {"1417", 2608 | 2},
        {"1586", 2608 | 2 | 0x1000},
        {"1622", 2608 | 2 | 0x1000 | 0x100000},
        {"1623", 2608 | 2 | 0x1000 | 0x200000},
        {"1624", 2608 | 2 | 0x1000},
        {"1460", 2608 | 2 | 0x1000 | 0x100},
        {"1414", (2608 & ~0x10u) | 2 | 0x1000 | 0x100},
        {"1783", (2608 & ~0x10u) | 2 | 0x1000 | 0x100 | 0x400000},
    };
    for (const Click& c : clicks) {
        click(*page, c.id);
        EXPECT_EQ(profile->DisplayOptions, c.expected) << c.id;
    }
    // Toolbar and status bar bits are left alone throughout.
    EXPECT_EQ(profile->DisplayOptions & 0xA00, 0xA00u);

    // A shape without a button shows none and is stored as solid.
    profile->DisplayOptions = 2608 | 3;
    page->OnPageLoad(*profile);
    owner->modified = false;
    for (const char* id : {"1415", "1416", "1417"})
        EXPECT_FALSE(control<QRadioButton>(*page, id)->isChecked()) << id;
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->DisplayOptions, 2608u);
    EXPECT_TRUE(owner->modified);
}

// ---- Printer ----

TEST_F(SessionSettingsPagesTest, PrinterChecksAndTexts)
{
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
         [](QWidget& p) { choose(p, "1618", u"<<Disk File: incremental>>"_s); },
         "Please enter a file name.",
         [](const CTermoraSessionProfile& p) {
             EXPECT_EQ(p.PrintOptions & 0x208, 0x208u);
         }},
        {"an init string with a blank", kFamily3287,
         [](QWidget& p) { type(p, "1564", u"1B 45"_s); }, nullptr,
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.PrintScreenHeader, u"1B 45"_s); }},
        {"an odd init string", kFamily3287, [](QWidget& p) { type(p, "1564", u"1B4"_s); },
         "Printer init. string does not contain a valid hex. string.", nullptr},
        {"a term string that is no hex", kFamily3287, [](QWidget& p) { type(p, "1569", u"ZZ"_s); },
         "Printer term. string does not contain a valid hex. string.", nullptr},
        {"a display session's header is text", kFamily3279,
         [](QWidget& p) { type(p, "1564", u"ZZ"_s); }, nullptr,
         [](const CTermoraSessionProfile& p) { EXPECT_EQ(p.PrintScreenHeader, u"ZZ"_s); }},
        {"escape string pair", kFamily3287,
         [](QWidget& p) {
             click(p, "1803");
             type(p, "1804", u"&&,##"_s);
         },
         nullptr,
         [](const CTermoraSessionProfile& p) {
             EXPECT_EQ(p.HexPassThroughStart, u"&&"_s);
             EXPECT_EQ(p.HexPassThroughEnd, u"##"_s);
         }},
        {"escape string alone", kFamily3287,
         [](QWidget& p) {
             click(p, "1803");
             type(p, "1804", u"~"_s);
         },
         nullptr,
         [](const CTermoraSessionProfile& p) {
             EXPECT_EQ(p.HexPassThroughStart, u"~"_s);
             EXPECT_EQ(p.HexPassThroughEnd, u"~"_s);
         }},
        {"scale font width is the inverted bit", kFamily3279,
         [](QWidget& p) {
             EXPECT_TRUE(control<QCheckBox>(p, "1760")->isChecked());
             click(p, "1760");
         },
         nullptr,
         [](const CTermoraSessionProfile& p) { EXPECT_TRUE(p.PrintOptions & 0x4000); }},
        {"spooling disables the print screen options", kFamily3279,
         [](QWidget& p) {
             click(p, "1565");
             for (const char* id : {"1717", "1617", "1615", "1703", "1738"})
                 EXPECT_FALSE(control<QWidget>(p, id)->isEnabled()) << id;
             EXPECT_TRUE(control<QWidget>(p, "1838")->isEnabled());
             type(p, "1838", u"0"_s);
         },
         "Please enter a valid Print Screen spool count.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        family(c.family);
        profile->PrintOptions = 0;
        profile->PrinterFile.clear();
        profile->PrintScreenHeader.clear();
        profile->PrintScreenFooter.clear();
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
    auto* box = control<QCheckBox>(*page, "1565");
    auto* count = control<QLineEdit>(*page, "1838");
    const QRect boxArea(box->mapTo(page.get(), QPoint()), box->size());
    const QRect countArea(count->mapTo(page.get(), QPoint()), count->size());
    EXPECT_GE(countArea.left(), boxArea.right());
    EXPECT_TRUE(countArea.top() <= boxArea.center().y() && boxArea.center().y() <= countArea.bottom())
        << "box " << boxArea.top() << "-" << boxArea.bottom() << ", count " << countArea.top()
        << "-" << countArea.bottom();
}

TEST_F(SessionSettingsPagesTest, PrinterSetFontOffersAndStoresTheFontColour)
{
    family(kFamily3287);
    struct Case
    {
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
            auto* colours = dialog.findChild<QComboBox*>(u"colour"_s);
            if (!colours || !dialog.findChild<QWidget*>(u"font"_s))
                return int(QDialog::Rejected);
            shown = colours->currentText();
            if (c.chosen)
                colours->setCurrentIndex(colours->findText(QString::fromLatin1(c.chosen)));
            auto& fontDialog = static_cast<PrinterFontDialog&>(dialog);
            QFont font = fontDialog.SelectedFont();
            font.setPointSize(12);
            fontDialog.FontChooser()->setCurrentFont(font);
            return int(QDialog::Accepted);
        });
        click(*page, "1378");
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
    CTermoraSessionProfile again(*store);
    ASSERT_TRUE(again.ReadFile(*store, file));
    EXPECT_EQ(again.PrinterFontColor, 0x123456u);
}

// ---- Keyboard ----

TEST_F(SessionSettingsPagesTest, KeyboardListsTheGroupsMapsAndHidesForPrinters)
{
    family(kFamilyVt220);
    auto page = open<CTermoraKybdDialog>();
    EXPECT_EQ(items(*control<QComboBox>(*page, "1446")), QStringList{u"VT100 Default"_s});
    EXPECT_FALSE(control<QCheckBox>(*page, "1843")->isHidden());
    EXPECT_FALSE(control<QCheckBox>(*page, "1576")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*page, "1533")->isEnabled());
    click(*page, "1843");
    EXPECT_TRUE(profile->KeyboardOptions & kbdopt::AppCursorKeysDisabled);
    type(*page, "1448", u"40000"_s);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(page->OnPageStore());
    type(*page, "1448", u"64"_s);
    EXPECT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->TypeAheadBufferSize, 64);

    family(kFamily3287);
    EXPECT_FALSE(page->OnPageLoad(*profile));
    EXPECT_EQ(items(*control<QComboBox>(*page, "1446")), QStringList{u"3270 Default"_s});
    // Not the page shown: it loads and answers yes.
    owner->current = nullptr;
    EXPECT_TRUE(page->OnPageLoad(*profile));
}

TEST_F(SessionSettingsPagesTest, ConfigureEditsTheMapAndTakesTheNameASaveAsGaveIt)
{
    family(kFamily3278);
    auto page = open<CTermoraKybdDialog>();
    QStringList shown;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        shown.append(dialog.objectName());
        if (auto* mapper = dynamic_cast<CKeyMapperDialog*>(&dialog)) {
            mapper->SaveAs();
            mapper->accept();
        } else if (dialog.objectName() == u"317"_s) {
            dialog.findChild<QLineEdit*>(u"1443"_s)->setText(u"Host keys"_s);
            dialog.accept();
        }
        return dialog.result();
    });
    click(*page, "1445");
    EXPECT_EQ(shown, (QStringList{u"323"_s, u"317"_s}));
    EXPECT_EQ(profile->KeyboardMapName, u"Host keys"_s);
    EXPECT_EQ(control<QComboBox>(*page, "1446")->currentText(), u"Host keys"_s);
    EXPECT_TRUE(owner->modified);
    EXPECT_NE(store->FindKeyboardMap(u"Host keys"_s), nullptr);
    EXPECT_NE(store->FindKeyboardMap(u"3270 Default"_s), nullptr);
}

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
        else if (dialog.objectName() == u"330"_s)
            dialog.accept();   // Print: the list stays open
        return int(QDialog::Rejected);
    });
    click(*page, "1445");
    EXPECT_EQ(printedHeader, u"Termora 3270 Default Keyboard Map"_s);
    EXPECT_TRUE(printedText.contains("Enter")) << printedText.left(200).toStdString();
    EXPECT_FALSE(owner->modified);
}

// ---- Toolbars ----

TEST_F(SessionSettingsPagesTest, ToolbarLayoutIsCommittedInPlaceOnApply)
{
    family(kFamily5250);
    auto page = open<CTermoraToolbarsDialog>();
    EXPECT_EQ(items(*control<QComboBox>(*page, "1500")), QStringList{u"5250 Default"_s});
    EXPECT_EQ(items(*control<QComboBox>(*page, "1633")), QStringList{u"5250 Custom"_s});
    // Whoever holds the toolbar keeps holding the one that changes.
    const std::shared_ptr<CTermoraToolbar> held = store->FindToolbar(u"5250 Default"_s);
    const bool dockable = held->GetDockable() != 0;
    click(*page, "1556");
    EXPECT_TRUE(owner->applyEnabled);
    EXPECT_FALSE(owner->modified);
    type(*page, "1557", u"6"_s);
    ASSERT_TRUE(page->OnPageStore());
    ASSERT_TRUE(page->OnPageApplied());
    EXPECT_EQ(store->FindToolbar(u"5250 Default"_s).get(), held.get());
    EXPECT_EQ(held->GetDockable() != 0, !dockable);
    EXPECT_EQ(held->GetColumns(), 6);
    EXPECT_FALSE(held->IsModified());
    CTermoraToolbar reread;
    ASSERT_TRUE(reread.ReadFile(folder, held->GetFilePath()));
    EXPECT_EQ(reread.GetColumns(), 6);

    type(*page, "1637", u"100"_s);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(page->OnPageStore());
    click(*page, "1508");
    EXPECT_TRUE(profile->DisplayOptions & dispopt::KeypadToolbar);
    // The built-in toolbars cannot be deleted.
    EXPECT_FALSE(control<QPushButton>(*page, "1635")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*page, "1534")->isEnabled());

    family(kFamily3287);
    page->OnPageLoad(*profile);
    EXPECT_TRUE(page->findChild<QWidget*>(u"1558"_s)->isHidden());
    EXPECT_FALSE(page->findChild<QWidget*>(u"1630"_s)->isHidden());
}

// ---- Proxy ----

TEST_F(SessionSettingsPagesTest, ProxyTypesDefaultsAndRefusals)
{
    auto page = open<CTermoraFirewallDialog>();
    EXPECT_FALSE(control<QLineEdit>(*page, "1601")->isEnabled());
    EXPECT_TRUE(page->OnPageStore());
    EXPECT_FALSE(profile->HostOptions & hostopt::UseProxy);
    click(*page, "1671");
    EXPECT_EQ(control<QLineEdit>(*page, "1602")->text(), u"1080"_s);
    EXPECT_EQ(control<QLineEdit>(*page, "1603")->text(), QString());
    click(*page, "1675");
    EXPECT_EQ(control<QLineEdit>(*page, "1602")->text(), u"80"_s);
    click(*page, "1674");
    {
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
        type(*page, "1601", QString::fromLatin1(c.host));
        type(*page, "1677", QString::fromLatin1(c.user));
        type(*page, "1679", u"pass,word"_s);
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_EQ(page->OnPageStore(), c.accepted) << c.host << c.user;
        EXPECT_EQ(boxes.requests().size(), c.accepted ? 0u : 1u);
    }
    type(*page, "1677", u"me"_s);
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->ProxyType, proxytype::Command);
    EXPECT_EQ(profile->ProxyCommand, u"$HOST:$PORT<CR><LF>"_s);
    EXPECT_EQ(profile->ProxyPassword, u"pass,word"_s);
    // The stored Telnet proxy's command comes back after another type.
    type(*page, "1603", u"open $HOST<CR>"_s);
    ASSERT_TRUE(page->OnPageStore());
    click(*page, "1675");
    click(*page, "1674");
    EXPECT_EQ(control<QLineEdit>(*page, "1603")->text(), u"open $HOST<CR>"_s);
    // None keeps the values but drops the bit.
    click(*page, "1670");
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_FALSE(profile->HostOptions & hostopt::UseProxy);
    EXPECT_EQ(profile->ProxyType, proxytype::None);
    EXPECT_EQ(profile->ProxyHostName, u"proxy"_s);
    // A stored SOCKS 5 shows its hidden button.
    profile->HostOptions |= hostopt::UseProxy;
    profile->ProxyType = proxytype::Socks5;
    page->OnPageLoad(*profile);
    EXPECT_TRUE(control<QRadioButton>(*page, "1673")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*page, "1673")->isHidden());
}

// ---- Security ----

TEST_F(SessionSettingsPagesTest, SecurityProtocolCodesBothWays)
{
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
    const Case cases[] = {
        {"TLS 1.2 with display and the system store", 0x425, 0, "TLSv1.2", nullptr, 0x425, 0},
        {"TLS 1.2 to None keeps the acceptance bits", 0x5 | 0x140, 0, "TLSv1.2",
         [](QWidget& p) { choose(p, "1819", u"None"_s); }, 0x140, 0},
        {"SSH with a password", 0, 0, "None",
         [](QWidget& p) {
             choose(p, "1819", u"SSHv2"_s);
             choose(p, "1820", u"Password"_s);
         },
         0, 0x320},
        // Codes the page does not offer are written back unchanged.
        {"an SSH-1 profile stays", 0, 0x10 | 0x300, "", nullptr, 0, 0x10 | 0x300},
        {"an SSH code 0x30 stays", 0, 0x30 | 0x500, "", nullptr, 0, 0x30 | 0x500},
        {"a TLS code 7 stays", 7 | 0x20, 0, "", nullptr, 7 | 0x20, 0},
        {"an unknown code can still be replaced", 9, 0, "",
         [](QWidget& p) { choose(p, "1819", u"TLSv1.3"_s); }, 6, 0},
        {"under the policy the protocol stays", 0x6, 0, "TLSv1.3",
         [](QWidget& p) { EXPECT_FALSE(control<QComboBox>(p, "1819")->isEnabled()); }, 0x6, 0,
         true},
        {"switching TLS to SSH drops TLS", 0x5, 0, "TLSv1.2",
         [](QWidget& p) {
             choose(p, "1819", u"SSHv2"_s);
             choose(p, "1820", u"Keyboard-interactive"_s);
         },
         0, 0x520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->SSLOptions = c.ssl;
        profile->SSHOptions = c.ssh;
        owner->securityLocked = c.locked;
        auto page = open<CSetupSSLDialog>();
        EXPECT_EQ(control<QComboBox>(*page, "1819")->currentText(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(owner->modified);
        if (c.act)
            c.act(*page);
        testsupport::ScriptedMessageBoxes boxes;
        ASSERT_TRUE(page->OnPageStore());
        EXPECT_EQ(profile->SSLOptions, c.storedSsl);
        EXPECT_EQ(profile->SSHOptions, c.storedSsh);
    }
}

TEST_F(SessionSettingsPagesTest, SecurityChecksAndWarnings)
{
    // Nothing is accepted unchecked on a new profile.
    EXPECT_EQ(profile->SSLOptions & sslopt::AcceptAnyInvalid, 0u);
    auto page = open<CSetupSSLDialog>();
    choose(*page, "1819", u"SSHv2"_s);
    choose(*page, "1820", u"Public key"_s);
    EXPECT_TRUE(control<QLineEdit>(*page, "1801")->isEnabled());
    {
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(page->OnPageStore());
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, u"Please type the name of the private key file"_s);
    }
    type(*page, "1801", u"/home/me/.ssh/id_ed25519"_s);
    EXPECT_EQ(profile->SSHPrivateKeyFile, u"/home/me/.ssh/id_ed25519"_s);
    ASSERT_TRUE(page->OnPageStore());
    EXPECT_EQ(profile->SSHOptions, 0x220u);

    // The old TLS versions stay selectable, with the warning that says how.
    for (const QString& old : {u"TLSv1"_s, u"TLSv1.1"_s}) {
        testsupport::ScriptedMessageBoxes boxes;
        choose(*page, "1819", old);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.contains(u"@SECLEVEL=0"_s));
        ASSERT_TRUE(page->OnPageStore());
        EXPECT_EQ(profile->SSLOptions & sslopt::ProtocolMask, old == u"TLSv1"_s ? 3u : 4u);
    }
    // The store box trades the own file for Refresh.
    choose(*page, "1819", u"TLSv1.3"_s);
    EXPECT_FALSE(control<QPushButton>(*page, "1834")->isEnabled());
    click(*page, "1833");
    EXPECT_TRUE(control<QPushButton>(*page, "1834")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(*page, "1801")->isEnabled());
    type(*page, "1773", u"secret"_s);
    EXPECT_EQ(profile->ClientCertificatePassword, u"secret"_s);
    EXPECT_EQ(control<QLineEdit>(*page, "1773")->echoMode(), QLineEdit::Password);
}

} // namespace settings_pages_test

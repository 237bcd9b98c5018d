// Every dialog of the emulator, as it opens: Tab goes through its controls in the order they are
// drawn (top to bottom, left to right, a group's controls together, the closing buttons last), on
// every page of the session settings, for a display, a VT and a printer session.
#include "common/printing/CPageLayoutDialog.h"
#include "common/ui/CAboutDialog.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "common/CTermoraCodePageDialog.h"
#include "common/ControlId.h"
#include "platform/AppBase.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CCheckListDialog.h"
#include "termora/dialogs/CCipherListDialog.h"
#include "termora/dialogs/CDesktopShortcutDialog.h"
#include "termora/dialogs/CDialogCustomCommands.h"
#include "termora/dialogs/CFileTransferProgressDialog.h"
#include "termora/dialogs/CKeyListDialog.h"
#include "termora/dialogs/CKeyMapperDialog.h"
#include "termora/dialogs/CMacroSelectDialog.h"
#include "termora/dialogs/CNewsDialog.h"
#include "termora/dialogs/CProgressDialog.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/dialogs/CTermoraEditMacroDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "termora/dialogs/CTermoraFileTransferDialog.h"
#include "termora/dialogs/CTermoraFullScreenPrompt.h"
#include "termora/dialogs/CTermoraPreferencesDialog.h"
#include "termora/dialogs/CTermoraResponseTimeDialog.h"
#include "termora/dialogs/PreferencesEnvironment.h"
#include "termora/dialogs/PrinterFontDialog.h"
#include "termora/dialogs/ResponseTimeSource.h"
#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/tests/SettingsControls.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/model/TransferProgressSource.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/DrawnTabOrder.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QFont>
#include <QListWidget>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using settings_controls::LoadedStore;

// Stands in for the folders and settings behind the preferences dialog. Questions about the data
// folder are answered with the folder given at construction, and the calls that would write, copy
// or apply something do nothing, so opening the dialog changes nothing outside it.
class NoPreferencesEnvironment : public PreferencesEnvironment
{
public:
    explicit NoPreferencesEnvironment(const QString& folder) : m_folder(folder) {}
    QString CurrentDataFolder() override { return m_folder; }
    QString DataPathSetting() override { return m_folder; }
    void WriteDataPathSetting(const QString&) override {}
    QString InstallFolder() override { return QString(); }
    int CreateFolder(const QString&, QString&) override { return 0; }
    bool CopyConfigurationFiles(const QString&, const QString&) override { return true; }
    void Help(std::uint32_t) override {}
    void ApplySettings() override {}

private:
    QString m_folder;
};

// One open session, number 1, with the same count and the same time text whatever is asked for. It
// keeps no state, so the response time dialog has filled rows without any session running.
class OneSessionTimes : public ResponseTimeSource
{
public:
    std::vector<int> OpenSessionNumbers() const override { return {1}; }
    QString SessionName(int) const override { return u"Host"_s; }
    std::uint32_t Count(int, int, int) const override { return 1; }
    QString Formatted(int, int) const override { return u"00:01.0"_s; }
    void Reset(int) override {}
};

// An upload frozen at 10 of 100 bytes. Running() stays true however often it is asked, and
// Cancel() does not change that, so a window reading it sees a transfer in progress for as long as
// the test needs.
class RunningUpload : public TransferProgressSource
{
public:
    bool Running() const override { return true; }
    bool Downloading() const override { return false; }
    QString PcFileName() const override { return u"/tmp/pc.bin"_s; }
    std::int64_t BytesTransferred() const override { return 10; }
    std::int64_t PcFileSize() const override { return 100; }
    bool KeepProgressOpen() const override { return true; }
    int SessionNumber() const override { return 1; }
    QString SessionName() const override { return u"Host"_s; }
    void Cancel() override {}
    void SendClearKey() override {}
    void ProgressWindowClosed() override {}
};

// Members are built in the order they are declared and destroyed in reverse. The store is
// therefore gone before the application object and the sandbox that holds its data folder. Keep
// that order when adding members.
class DialogTabOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = sandbox.root() + u"/data/"_s;
        store = LoadedStore(folder);
    }
    // The handler is set through a free function, not held by the fixture. Clearing it here keeps
    // a handler that captures a test's locals from being called after that test has ended.
    void TearDown() override { platform::setModalDialogHandler(nullptr); }

    // Adds a session to the store with a fixed host and a 24 by 80 screen; only the name and the
    // terminal family differ between callers. The settings test ignores the returned pointer and
    // finds its sessions by name, so names must differ within a test.
    std::shared_ptr<CTermoraSessionProfile> AddProfile(const QString& name, std::uint32_t family)
    {
        auto profile = std::make_shared<CTermoraSessionProfile>(*store);
        profile->SetName(*store, name);
        profile->Host = u"host:23"_s;
        profile->SetTerminalType(*store, family, 24, 80);
        store->AddSessionProfile(profile, true);
        return profile;
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
};

TEST_F(DialogTabOrderTest, EverySessionSettingsPageTabsInTheOrderItIsDrawn)
{
    // One session for each of the three kinds. The family number is what makes the settings dialog
    // open for a display, a VT or a printer session.
    const struct
    {
        const char* session;
        std::uint32_t family;
    } sessions[] = {{"Display", 17}, {"Vt", 258}, {"Printer", 18}};
    // All three sessions are in the store before the first dialog opens, so each dialog sees the
    // same list of sessions.
    for (const auto& session : sessions)
        AddProfile(QString::fromLatin1(session.session), session.family);
    // The printer page may tell once that no print scheduler answers.
    testsupport::ScriptedMessageBoxes boxes;
    for (const auto& session : sessions) {
        QStringList faults;
        // DoModal() hands the dialog to this handler instead of waiting for a person. The whole
        // walk through the pages happens inside it, while the dialog is set up as it would be
        // shown. It collects into faults by reference, so it must not stay installed once faults
        // is gone.
        const platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&faults](QDialog& dialog) {
                // Each page as the person picks it from the list of setup items.
                auto* pages = dialog.findChild<QListWidget*>(
                    ControlName(CTermoraEditSessionDialog::Control::Pages));
                // The null test comes before count(), so a lookup that finds no list ends the loop
                // without touching the pointer.
                for (int row = 0; pages != nullptr && row < pages->count(); ++row) {
                    pages->setCurrentRow(row);
                    // Faults() gives an empty string when the order is right. Otherwise the text
                    // is stored behind the page's own title, as in "Colors page, ...", because one
                    // dialog can have several failing pages.
                    if (const QString fault = DrawnTabOrder::Faults(dialog); !fault.isEmpty())
                        faults.append(pages->item(row)->text() + u" page, "_s + fault);
                }
                // Ends the dialog as if it had been cancelled, since the test only looks at the
                // controls and has nothing to store.
                return int(QDialog::Rejected);
            });
        // A new dialog for each session. The name must be set before DoModal(), because the
        // handler runs inside that call and looks at the pages of the session chosen by then.
        CTermoraEditSessionDialog dialog(*store);
        dialog.SetSessionName(QString::fromLatin1(session.session));
        dialog.DoModal();
        // Put back in every pass, before faults goes out of scope. The next pass installs a new
        // handler with its own list.
        platform::setModalDialogHandler(previous);
        // Comparing the joined text with an empty string prints all faults of a session in one
        // failure, one a line, instead of stopping at the first page.
        EXPECT_EQ(faults.join(u'\n').toStdString(), "") << session.session;
    }
}

TEST_F(DialogTabOrderTest, EveryDialogTabsInTheOrderItIsDrawn)
{
    const auto profile = AddProfile(u"Display"_s, 17);
    NoPreferencesEnvironment environment(folder);
    OneSessionTimes times;
    RunningUpload upload;
    CTermoraMacro macro{u"Logon"_s, 16};
    // Each row builds its dialog only when it is run, so one dialog is gone before the next is
    // made. The functions capture the locals above by reference, which is why those are declared
    // first and live until the end of the test.
    const struct
    {
        const char* dialog;
        std::function<void()> run;
    } rows[] = {
        {"Connect", [&] { CTermoraConnectDialog(*store).DoModal(); }},
        {"Preferences", [&] { CTermoraPreferencesDialog(*store, environment).DoModal(); }},
        {"File transfer", [&] { CTermoraFileTransferDialog(*profile, *store).DoModal(); }},
        {"Key mapper",
         [&] {
             CKeyMapperDialog(store->FindKeyboardMap(profile->KeyboardMapName), *store).DoModal();
         }},
        {"Key list",
         [&] { CKeyListDialog(*store->FindKeyboardMap(profile->KeyboardMapName)).DoModal(); }},
        {"Macros", [&] { CMacroSelectDialog(*store, 16).DoModal(); }},
        {"Edit macro",
         [&] {
             // This dialog gets its macro and keyboard map as plain pointers, and both must be set
             // before DoModal(). The macro is a local of the test, so it outlives the dialog.
             CTermoraEditMacroDialog dialog;
             dialog.SetMacro(&macro);
             dialog.SetKeyboardMap(store->FindKeyboardMap(profile->KeyboardMapName).get());
             dialog.DoModal();
         }},
        {"Desktop shortcut", [&] { CDesktopShortcutDialog(*store).DoModal(); }},
        {"Custom command", [&] { CDialogCustomCommands(*store).DoModal(); }},
        {"Check list",
         [] {
             CCheckListDialog dialog;
             dialog.SetPrompt(u"Pick"_s);
             dialog.DoModal();
         }},
        {"News", [] { CNewsDialog(u"News"_s, u"Title"_s).DoModal(); }},
        {"Copy progress", [] { CProgressDialog().DoModal(); }},
        {"SSH login", [] { CSSHLoginDialog().DoModal(); }},
        {"Full screen", [&] { CTermoraFullScreenPrompt(*store).DoModal(); }},
        {"Response times", [&] { CTermoraResponseTimeDialog(times).DoModal(); }},
    };
    // EXPECT, not ASSERT: a dialog with a wrong order is reported by its name and the remaining
    // rows still run.
    for (const auto& row : rows)
        EXPECT_EQ(DrawnTabOrder::FaultsWhenRun(row.run).toStdString(), "") << row.dialog;
}

// The key capture dialog takes Tab as the key it asks for, so it has no Tab order to walk.

// Dialogs their callers show without the modal handler in between.
TEST_F(DialogTabOrderTest, EveryOtherWindowTabsInTheOrderItIsDrawn)
{
    // Declared outside the rows so that it outlives the progress window that is built on it.
    RunningUpload upload;
    // Here a row returns the finished dialog instead of running it. No modal handler takes part,
    // so the test can hand the dialog straight to the tab order check.
    const struct
    {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> make;
    } rows[] = {
        {"Ciphers",
         [] {
             return std::make_unique<CCipherListDialog>(QStringList{u"AES128-SHA"_s}, QString());
         }},
        {"Printer font", [] { return std::make_unique<PrinterFontDialog>(QFont(), 0); }},
        {"Transfer progress", [&] { return std::make_unique<CFileTransferProgressDialog>(upload); }},
        {"Code page", [] { return std::make_unique<CTermoraCodePageDialog>(nullptr, true); }},
        {"Page layout", [] { return std::make_unique<CPageLayoutDialog>(); }},
        {"About", [] { return std::make_unique<CAboutDialog>(u"Termora"_s, u"4.0"_s); }},
        {"Save as", [] { return std::make_unique<CTermoraSaveAsDialog>(u"Termora"_s); }},
    };
    for (const auto& row : rows) {
        // Owned by one pass of the loop, so each window is destroyed before the next one is made.
        const std::unique_ptr<QDialog> dialog = row.make();
        EXPECT_EQ(DrawnTabOrder::Faults(*dialog).toStdString(), "") << row.dialog;
    }
}

} // namespace

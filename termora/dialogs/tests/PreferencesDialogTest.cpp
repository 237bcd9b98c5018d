// The Preferences dialog, offscreen: each check box to its bit of the Preferences word (the bits
// without boxes kept), the tabs boxes, and the configuration files folder with its rule, its
// checks, the copy question and the restart note.
#include "termora/dialogs/CTermoraPreferencesDialog.h"
#include "termora/dialogs/PreferencesEnvironment.h"
#include "termora/dialogs/tests/SettingsControls.h"

#include "common/CommonStrings.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/UnprivilegedRun.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace settings_controls;

using PreferencesIds = CTermoraPreferencesDialog::Control;

namespace {

// The application as the dialog sees it; what the dialog did is recorded.
class FakeEnvironment : public PreferencesEnvironment
{
public:
    QString CurrentDataFolder() override { return current; }
    QString DataPathSetting() override { return dataPath; }
    void WriteDataPathSetting(const QString& folder) override
    {
        dataPath = folder;
        ++dataPathWrites;
    }
    QString InstallFolder() override { return QString(); }
    int CreateFolder(const QString& folder, QString& refused) override
    {
        if (!refusal.isEmpty()) {
            refused = refusal;
            return EACCES;
        }
        return QDir().mkdir(folder) || QFileInfo(folder).isDir() ? 0 : 161;
    }
    bool CopyConfigurationFiles(const QString& from, const QString& to) override
    {
        copies.append(from + u" -> "_s + to);
        return copySucceeds;
    }
    void Help(std::uint32_t topic) override { helpTopic = topic; }
    void ApplySettings() override { ++applied; }

    QString current;
    // What CreateFolder refuses every folder with, when set.
    QString refusal;
    QString dataPath;
    int dataPathWrites = 0;
    bool copySucceeds = true;
    QStringList copies;
    std::uint32_t helpTopic = 0;
    int applied = 0;
};

class PreferencesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = sandbox.root() + u"/data/"_s;
        store = LoadedStore(folder);
        environment.current = folder;
    }

    // The dialog shown on the data folder, the folder typed and OK pressed, the question about
    // the copy answered: the texts of the boxes shown, and whether the dialog ended with OK.
    QStringList ConfirmFolder(const QString& typed, int answer, bool& accepted)
    {
        testsupport::ScriptedMessageBoxes boxes;
        if (answer != 0)
            boxes.push(answer);
        CTermoraPreferencesDialog dialog(*store, environment);
        EXPECT_EQ(control<QLineEdit>(dialog, PreferencesIds::Folder)->text(), folder);
        type(dialog, PreferencesIds::Folder, typed);
        dialog.accept();
        accepted = dialog.result() == QDialog::Accepted;
        QStringList texts;
        for (const auto& request : boxes.requests())
            texts.append(request.text);
        return texts;
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
    FakeEnvironment environment;
};

TEST_F(PreferencesDialogTest, EachBoxStoresItsBitAndTheBitsWithoutBoxesStay)
{
    // 0x800, 0x8000 and 0x10000 have no box.
    const std::uint32_t initial = 61u | 0x800u | 0x8000u | 0x10000u;
    const std::pair<int, std::uint32_t> boxes[] = {
        {PreferencesIds::ShowConnectDialogAtStart, 0x1},
        {PreferencesIds::TerminateWithLastSession, 0x2},
        {PreferencesIds::WarnWhenHostCloses, 0x4},
        {PreferencesIds::ConfirmSessionClose, 0x8},
        {PreferencesIds::ConfirmTerminateWhileConnected, 0x10},
        {PreferencesIds::ShowFullScreenInstructions, 0x20},
        {PreferencesIds::FullScreenKeepsSessionBars, 0x40},
        {PreferencesIds::FullScreenMenuBar, 0x80},
        {PreferencesIds::AlwaysOnTop, 0x100},
        {PreferencesIds::SessionInNewWindow, 0x400},
        {PreferencesIds::NoSessionTabs, 0x200},
        {PreferencesIds::SessionTabsAbove, 0x4000},
    };
    ASSERT_EQ(CTermoraPreferencesDialog::Checks().size(), std::size(boxes));
    for (const auto& [id, bit] : boxes) {
        store->configuration.preferences = initial;
        CTermoraPreferencesDialog dialog(*store, environment);
        EXPECT_EQ(dialog.windowTitle(), u"Preferences - Termora"_s);
        QCheckBox* box = control<QCheckBox>(dialog, id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), (initial & bit) != 0) << id;
        box->click();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << id;
        EXPECT_EQ(store->configuration.preferences, initial ^ bit) << id;
        // Saved with the store: a store read afresh has it.
        CTermoraPersistentData again(folder);
        again.Load();
        EXPECT_EQ(again.configuration.preferences, initial ^ bit) << id;
    }
    EXPECT_EQ(environment.dataPathWrites, 0);
    EXPECT_TRUE(environment.copies.isEmpty());
}

TEST_F(PreferencesDialogTest, NoTabsDisablesTheTabsPlaceWhichStillKeepsItsValue)
{
    store->configuration.preferences = 61u | 0x4000u;
    CTermoraPreferencesDialog dialog(*store, environment);
    QCheckBox* above = control<QCheckBox>(dialog, PreferencesIds::SessionTabsAbove);
    EXPECT_TRUE(above->isEnabled());
    click(dialog, PreferencesIds::NoSessionTabs);
    EXPECT_FALSE(above->isEnabled());
    dialog.accept();
    EXPECT_EQ(store->configuration.preferences, 61u | 0x4000u | 0x200u);

    CTermoraPreferencesDialog reopened(*store, environment);
    EXPECT_FALSE(control<QCheckBox>(reopened, PreferencesIds::SessionTabsAbove)->isEnabled());
    EXPECT_TRUE(control<QCheckBox>(reopened, PreferencesIds::SessionTabsAbove)->isChecked());
}

TEST_F(PreferencesDialogTest, TheFolderRuleGivesAFolderEndingInASlash)
{
    QDir().mkpath(folder + u"sub"_s);
    QFile file(folder + u"sub/Termora.ini"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {u"/home/u/termora"_s, u"/home/u/termora/"_s},
        {u"/home/u/termora/"_s, u"/home/u/termora/"_s},
        {u"/home/u/config.v2"_s, u"/home/u/config.v2/"_s},
        {folder + u"sub/Termora.ini"_s, folder + u"sub/"_s},
        // Below the home folder: relative, "~" and "~/...".
        {u"C:\\\\Users\\\\u"_s.replace(u"\\\\"_s, u"\\"_s), QDir::homePath() + u"/C:/Users/u/"_s},
        {u"termora"_s, QDir::homePath() + u"/termora/"_s},
        {u"./termora/"_s, QDir::homePath() + u"/./termora/"_s},
        {u"~"_s, QDir::homePath() + u"/"_s},
        {u"~/termora"_s, QDir::homePath() + u"/termora/"_s},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(CTermoraPreferencesDialog::NormalizeFolder(typed), expected)
            << typed.toStdString();
}

TEST_F(PreferencesDialogTest, AChangedFolderIsCheckedCopiedOnYesAndWrittenUnlessTheCopyFailed)
{
    struct Case
    {
        const char* name;
        QString typed;
        int answer;          // to "move your configuration files?"
        bool copySucceeds;
        bool accepted;
        QStringList texts;   // the boxes shown
        int copies;
        QString dataPath;    // written, or empty
    };
    const QString target = sandbox.root() + u"/moved"_s;
    QFile blocker(sandbox.root() + u"/afile"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString question = u"Do you want to move your configuration files to the new location?"_s;
    const QString note =
        u"Note: You must restart Termora to enable the Configuration Files Folder change."_s;
    const QString invalid = u"Invalid Configuration Files Folder!"_s;
    const Case cases[] = {
        {"unchanged", folder, 0, true, true, {}, 0, QString()},
        {"unchanged without its slash", folder.chopped(1), 0, true, true, {}, 0, QString()},
        {"answered no", target, platform::IDNO, true, true, {question, note}, 0, target + u"/"_s},
        {"copied", target, platform::IDYES, true, true, {question, note}, 1, target + u"/"_s},
        {"copy failed", target, platform::IDYES, false, true, {question}, 1, QString()},
        {"empty", QString(), 0, true, false, {invalid}, 0, QString()},
        {"below a file", sandbox.root() + u"/afile/sub"_s, 0, true, false, {invalid}, 0,
         QString()},
    };
    for (const Case& c : cases) {
        environment = FakeEnvironment();
        environment.current = folder;
        environment.copySucceeds = c.copySucceeds;
        bool accepted = false;
        EXPECT_EQ(ConfirmFolder(c.typed, c.answer, accepted), c.texts) << c.name;
        EXPECT_EQ(accepted, c.accepted) << c.name;
        EXPECT_EQ(environment.copies.size(), c.copies) << c.name;
        if (c.copies == 1) {
            EXPECT_EQ(environment.copies[0], folder + u" -> "_s + target + u"/"_s) << c.name;
        }
        EXPECT_EQ(environment.dataPath, c.dataPath) << c.name;
    }
    // A folder refused as not the user's own, or one others may write: what was refused is said
    // by name, nothing is asked, copied or written, and the dialog stays open.
    environment = FakeEnvironment();
    environment.current = folder;
    environment.refusal = target + u" is not a folder of your own, or other users may write it: it is not used"_s;
    bool accepted = true;
    EXPECT_EQ(ConfirmFolder(target, 0, accepted),
              QStringList{u"The Configuration Files Folder '"_s + target + u"/' cannot be written: "_s
                          + environment.refusal});
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(environment.copies.isEmpty());
    EXPECT_EQ(environment.dataPathWrites, 0);
    // A configured folder is what the dialog shows.
    environment.dataPath = target + u"/"_s;
    CTermoraPreferencesDialog dialog(*store, environment);
    EXPECT_EQ(control<QLineEdit>(dialog, PreferencesIds::Folder)->text(), target + u"/"_s);
}

// A configured folder that was not used at start (refused, or not made) is what the dialog shows;
// OK with the field as it was neither asks about it again nor writes it: it stays set as the user
// set it, to be looked at again at the next start.
TEST_F(PreferencesDialogTest, AConfiguredFolderNotUsedAtStartStaysSetWhenLeftAsShown)
{
    const QString configured = sandbox.root() + u"/shared/"_s;
    environment.dataPath = configured;
    environment.refusal =
        configured.chopped(1) + u" is not a folder of your own, or other users may write it: it is not used"_s;
    testsupport::ScriptedMessageBoxes boxes;
    CTermoraPreferencesDialog dialog(*store, environment);
    EXPECT_EQ(control<QLineEdit>(dialog, PreferencesIds::Folder)->text(), configured);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(environment.dataPathWrites, 0);
    EXPECT_EQ(environment.dataPath, configured);
    EXPECT_TRUE(environment.copies.isEmpty());
}

// As a user who is not root: an existing folder the user cannot write is refused by its name, with
// the cause, before anything is stored or asked; the dialog stays open. A folder that cannot be
// made in it is invalid, as any folder that cannot be made; a folder the user may write is taken.
TEST_F(PreferencesDialogTest, AFolderTheUserCannotWriteIsRefusedByName)
{
    if (testsupport::UnprivilegedRun::RanAsNobody())
        return;
    const QString closed = sandbox.root() + u"/closed"_s;
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
    const QString writable = sandbox.root() + u"/writable"_s;
    struct Case
    {
        const char* name;
        QString typed;
        bool accepted;
        QStringList texts; // the boxes shown
    };
    const Case cases[] = {
        {"a folder the user cannot write", closed, false,
         {u"The Configuration Files Folder '"_s + closed
          + u"/' cannot be written: Permission denied"_s}},
        {"a folder to be made in it", closed + u"/sub"_s, false,
         {u"Invalid Configuration Files Folder!"_s}},
        {"a folder the user may write", writable, true,
         {u"Do you want to move your configuration files to the new location?"_s,
          u"Note: You must restart Termora to enable the Configuration Files Folder change."_s}},
    };
    for (const Case& c : cases) {
        environment = FakeEnvironment();
        environment.current = folder;
        bool accepted = false;
        const QStringList texts = ConfirmFolder(c.typed, c.accepted ? platform::IDNO : 0, accepted);
        EXPECT_EQ(texts.join(u'|').toStdString(), c.texts.join(u'|').toStdString()) << c.name;
        EXPECT_EQ(accepted, c.accepted) << c.name;
        EXPECT_EQ(environment.dataPathWrites, c.accepted ? 1 : 0) << c.name;
    }
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// With TERMORA_SCREENSHOT_DIR set, the dialog's picture is written there (make
// preferences-screenshots).
TEST_F(PreferencesDialogTest, PictureOfTheDialog)
{
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    environment.current = u"/home/user/.local/share/Orvane/Termora/"_s;
    CTermoraPreferencesDialog dialog(*store, environment);
    EXPECT_EQ(control<QLineEdit>(dialog, PreferencesIds::CodePage)->text(), u"Default Code Page"_s);
    click(dialog, PreferencesIds::SessionTabsAbove);
    dialog.adjustSize();
    const QPixmap picture = dialog.grab();
    EXPECT_FALSE(picture.isNull());
    const QString folderOut = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    if (!folderOut.isEmpty()) {
        EXPECT_TRUE(picture.save(folderOut + u"/preferences.png"_s, "PNG", 0));
    }
}

} // namespace

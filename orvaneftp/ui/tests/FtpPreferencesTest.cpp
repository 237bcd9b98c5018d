// The Program Options sheet offscreen: each page's fields to the application's settings, the
// File Types list stored at each button, the folder check that keeps the sheet open, the pickers
// of the "..." buttons and the Standard toolbar acted on at once. With TERMORA_SCREENSHOT_DIR set,
// the sheet's pictures go there (make ftp-dialog-screenshots).

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CFileTypesPage.h"
#include "orvaneftp/ui/CProgramPropertiesSheet.h"
#include "orvaneftp/ui/CPropPageFolders.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {

// Each test builds a CProgramPropertiesSheet on the sandbox's app, and Run puts a callback in the
// place of its modal loop. The callback finds controls by object name, fills them in and clicks
// the sheet's buttons; the test then reads back what reached the settings and the running app.
// Message boxes are answered and recorded through boxes, so an answer has to be pushed before the
// click that asks for it. Settings last for the whole test, so a later sheet sees what an earlier
// one stored.
class FtpPreferencesTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    // Runs the sheet with the user's part done inside its modal run; the sheet's result.
    int Run(CProgramPropertiesSheet& sheet, const std::function<void(CProgramPropertiesSheet&)>& user)
    {
        // The handler holds references to the sheet and the callback. That holds because it is
        // called inside DoModal(), while both are alive.
        const platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&sheet, &user](QDialog& dialog) {
                // -1 is neither Rejected (0) nor Accepted (1). A click that fails to close the
                // sheet therefore leaves -1 as the result, which tells "still open" from Cancel.
                dialog.setResult(-1);
                user(sheet);
                return dialog.result();
            });
        const int result = sheet.DoModal();
        // The previous handler has to come back before Run returns, or the next dialog would call
        // a lambda whose references are gone.
        platform::setModalDialogHandler(previous);
        return result;
    }

    // The search goes through all descendants, and an id is unique only within its page: "1066" is
    // the view application on the General page and the Log folder on the Folders page. Pass the
    // page for its fields, and the sheet itself for its own buttons.
    template <typename T> static T* Control(QWidget& page, const char* id)
    {
        T* control = page.findChild<T*>(QString::fromLatin1(id));
        // ASSERT_NE cannot be used in a function that returns a value, so the id is printed to
        // tell which control was not found.
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // On the sheet, "1" is OK, "2" is Cancel and "12321" is Apply. QPushButton::click() does
    // nothing on a disabled button, so such a click passes without effect.
    static void Click(QWidget& widget, const char* id) { Control<QPushButton>(widget, id)->click(); }

    QString Option(const char* key) { return app.FtpString("Options", QString::fromLatin1(key), "<none>"); }

    // The texts are in row order, so joining them with commas gives a string that can be compared
    // with the stored list, order included.
    QStringList Shown(CFileTypesPage& page)
    {
        QStringList texts;
        auto* list = Control<QListWidget>(page, "1005");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    // A ToolBar with none of its callbacks set stands for a frame that has no toolbar to show or
    // customize.
    CGeneralPropertyPage::ToolBar NoToolBar() { return {}; }
};

TEST_F(FtpPreferencesTest, GeneralFieldsGoToTheOptionsOnOk)
{
    // The rows run one after the other on the same settings. The second must overwrite the first
    // with empty values and a cleared flag, and the third leaves the values that the sheets after
    // the loop start from.
    const struct
    {
        const char* email;
        bool showConnect;
        const char* viewApp;
        int storedFlag;
    } rows[] = {{"me@example.org", true, "gedit --new-window", 1},
                {"", false, "", 0},
                {"a\xc3\xa9@b", true, "\"/opt/my viewer/view\" -r", 1}};
    for (const auto& row : rows) {
        CProgramPropertiesSheet sheet(app, NoToolBar());
        EXPECT_EQ(sheet.windowTitle(), "Program Options");
        const int result = Run(sheet, [&row](CProgramPropertiesSheet& s) {
            Control<QLineEdit>(s.General(), "1030")->setText(QString::fromUtf8(row.email));
            Control<QCheckBox>(s.General(), "1031")->setChecked(row.showConnect);
            Control<QLineEdit>(s.General(), "1066")->setText(QString::fromUtf8(row.viewApp));
            Click(s, "1");
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(Option("Email Address"), QString::fromUtf8(row.email));
        // The default of -1 matches neither stored value, so a flag that was never written cannot
        // pass for the 0 of the second row.
        EXPECT_EQ(app.FtpInt("Options", "Show Connection Dialog", -1), row.storedFlag);
        EXPECT_EQ(Option("ViewApp"), QString::fromUtf8(row.viewApp));
        // The same value is read once from the settings and once through the running app's option,
        // so neither may lag behind the other.
        EXPECT_EQ(app.GetOption(COrvaneftpApp::kViewApp), QString::fromUtf8(row.viewApp));
    }

    // The page shows the options again; Cancel stores nothing, Apply before Cancel does.
    CProgramPropertiesSheet sheet(app, NoToolBar());
    Run(sheet, [](CProgramPropertiesSheet& s) {
        EXPECT_EQ(Control<QLineEdit>(s.General(), "1066")->text(), "\"/opt/my viewer/view\" -r");
        EXPECT_TRUE(Control<QCheckBox>(s.General(), "1031")->isChecked());
        Control<QLineEdit>(s.General(), "1030")->setText("cancelled@example.org");
        Click(s, "2");
    });
    // The address of the third row is still there, so the text typed before Cancel was dropped.
    EXPECT_EQ(Option("Email Address"), "a\xc3\xa9@b");
    CProgramPropertiesSheet applied(app, NoToolBar());
    EXPECT_EQ(Run(applied, [](CProgramPropertiesSheet& s) {
                  auto* email = Control<QLineEdit>(s.General(), "1030");
                  email->setText("applied@example.org");
                  // setText() does not emit textEdited(), and it leaves Apply disabled, as the
                  // picker test checks. The signal is sent by hand to mark the page as changed.
                  emit email->textEdited(email->text()); // as typed
                  EXPECT_TRUE(s.ApplyButton().isEnabled());
                  Click(s, "12321");
                  EXPECT_FALSE(s.ApplyButton().isEnabled());
                  // Cancel after Apply still ends with Rejected, so the result alone does not tell
                  // whether anything was stored.
                  Click(s, "2");
              }),
              QDialog::Rejected);
    EXPECT_EQ(Option("Email Address"), "applied@example.org");
}

TEST_F(FtpPreferencesTest, ViewApplicationPickerReplacesTheField)
{
    CProgramPropertiesSheet sheet(app, NoToolBar());
    QStringList asked;
    // The hook takes the place of the program picker. It records the title and the field's current
    // text, and what it returns becomes the new text.
    sheet.General().chooseProgram = [&asked](QWidget*, const QString& title, const QString& current) {
        asked << title << current;
        return QStringLiteral("/usr/bin/my viewer");
    };
    Run(sheet, [](CProgramPropertiesSheet& s) {
        Control<QLineEdit>(s.General(), "1066")->setText("old");
        EXPECT_FALSE(s.ApplyButton().isEnabled());
        Click(s.General(), "1076");
        EXPECT_EQ(Control<QLineEdit>(s.General(), "1066")->text(), "/usr/bin/my viewer");
        // A picked program counts as a change by the user and enables Apply, though the setText()
        // call before it did not.
        EXPECT_TRUE(s.ApplyButton().isEnabled());
        // With TERMORA_SCREENSHOT_DIR set, the README's picture of the sheet.
        const QString pictures = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
        if (!pictures.isEmpty()) {
            Control<QLineEdit>(s.General(), "1030")->setText("me@example.org");
            Control<QLineEdit>(s.General(), "1066")->setText("gedit --new-window");
            s.adjustSize();
            EXPECT_TRUE(s.grab().save(pictures + "/ftp-preferences.png"));
            s.Tabs().setCurrentIndex(1);
            EXPECT_TRUE(s.grab().save(pictures + "/ftp-preferences-file-types.png"));
            s.Tabs().setCurrentIndex(0);
            // The picture needed another text in this field. The picked path is put back because
            // OK stores it and the last check expects it, with or without pictures.
            Control<QLineEdit>(s.General(), "1066")->setText("/usr/bin/my viewer");
        }
        Click(s, "1");
    });
    // Two entries mean one call of the picker, and "old" shows that it was given the field's text
    // and not the stored option.
    EXPECT_EQ(asked, QStringList({"Select View Application - Orvane FTP", "old"}));
    EXPECT_EQ(Option("ViewApp"), "/usr/bin/my viewer");
}

TEST_F(FtpPreferencesTest, ToolbarActsAtOnceEvenWhenCancelled)
{
    int toggles = 0;
    int customized = 0;
    bool visible = true;
    // The callbacks are, in order: whether the toolbar is visible, toggle it, and customize it.
    // The toggle flips visible, so the query follows it as it would with a real toolbar.
    CGeneralPropertyPage::ToolBar toolBar{[&visible] { return visible; },
                                          [&toggles, &visible] {
                                              ++toggles;
                                              visible = !visible;
                                          },
                                          [&customized] { ++customized; }};
    CProgramPropertiesSheet sheet(app, toolBar);
    Run(sheet, [](CProgramPropertiesSheet& s) {
        EXPECT_TRUE(Control<QCheckBox>(s.General(), "1078")->isChecked());
        // click() takes the user's way and emits clicked(), which setChecked() would not do.
        Control<QCheckBox>(s.General(), "1078")->click();
        Click(s.General(), "1077");
        Click(s, "2");
    });
    // Pending events are run before counting, so a call that was queued rather than made directly
    // is counted too.
    QApplication::processEvents();
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(customized, 1);
    EXPECT_FALSE(visible);

    // A frame without the toolbar: unchecked, and Customize does nothing.
    CProgramPropertiesSheet bare(app, NoToolBar());
    Run(bare, [](CProgramPropertiesSheet& s) {
        EXPECT_FALSE(Control<QCheckBox>(s.General(), "1078")->isChecked());
        Click(s.General(), "1077");
        Control<QCheckBox>(s.General(), "1078")->click();
        Click(s, "2");
    });
    // Anything the clicks queued runs here while the sheet still exists, so a callback that is not
    // set would be noticed.
    QApplication::processEvents();
}

TEST_F(FtpPreferencesTest, FileTypesAreStoredAtEachButton)
{
    const QString defaults = QString::fromLatin1(COrvaneftpApp::kDefaultTextExtensions);
    // The last argument is the index of the page to open on: 1 is File Types and 2 is Folders.
    CProgramPropertiesSheet sheet(app, NoToolBar(), nullptr, 1);
    // The answers are used in the order pushed: the first click on Defaults gets Cancel, the
    // second gets OK.
    boxes.push(platform::IDCANCEL);
    boxes.push(platform::IDOK);
    Run(sheet, [this, &defaults](CProgramPropertiesSheet& s) {
        CFileTypesPage& page = s.FileTypes();
        auto* edit = Control<QLineEdit>(page, "1032");
        auto* add = Control<QPushButton>(page, "1062");
        EXPECT_EQ(Shown(page).join(u','), defaults);
        EXPECT_FALSE(add->isEnabled());
        // A null stored means that the option must stay as it was. The rows build on each other:
        // "Log" keeps its case and is sorted without regard to it, between inc and mak, and ".zzz"
        // loses its dot and goes last. A taken entry empties the field, while a refused one stays
        // there to be corrected.
        const struct
        {
            const char* typed;
            const char* stored;
            const char* left;
        } adds[] = {
            {".TXT", nullptr, ".TXT"}, // a case-insensitive duplicate: nothing changes
            {"Log", "1st,asp,bash,bat,c,cfm,cgi,cpp,css,dhtml,h,hpp,html,inc,Log,mak,php,phtml,pinerc,pl,pm,qmail,screenrc,text,txt,xml", ""},
            {".zzz", "1st,asp,bash,bat,c,cfm,cgi,cpp,css,dhtml,h,hpp,html,inc,Log,mak,php,phtml,pinerc,pl,pm,qmail,screenrc,text,txt,xml,zzz", ""},
        };
        for (const auto& row : adds) {
            const QString before = Option("Automode");
            edit->setText(QString::fromLatin1(row.typed));
            EXPECT_TRUE(add->isEnabled());
            add->click();
            EXPECT_EQ(Option("Automode"), row.stored != nullptr ? QString::fromLatin1(row.stored) : before) << row.typed;
            EXPECT_EQ(edit->text(), QString::fromLatin1(row.left));
        }
        // Remove takes out every entry equal to the selection.
        auto* list = Control<QListWidget>(page, "1005");
        // MatchFixedString ignores case, so "LOG" finds the "Log" entry. value(0) gives a null
        // item instead of reading past the end when nothing matches.
        list->setCurrentItem(list->findItems("LOG", Qt::MatchFixedString).value(0));
        EXPECT_TRUE(Control<QPushButton>(page, "1063")->isEnabled());
        Click(page, "1063");
        EXPECT_FALSE(Option("Automode").contains("Log"));
        EXPECT_FALSE(app.IsTextExtension("log"));
        EXPECT_TRUE(app.IsTextExtension("ZZZ"));
        // Defaults: Cancel keeps the list, OK restores the 25 extensions.
        Click(page, "1064");
        EXPECT_TRUE(Option("Automode").endsWith(",zzz"));
        Click(page, "1064");
        // The list had 26 entries here, the 25 defaults and zzz, and the confirmed restore takes
        // it back to exactly the defaults.
        EXPECT_EQ(Option("Automode"), defaults);
        EXPECT_EQ(app.TextExtensions().size(), 25);
        Click(page, "1063"); // removes nothing without a selection
        // Row 0 is "1st", so this Remove leaves 24 of the 25 extensions. The checks after the run
        // rely on that count.
        list->setCurrentItem(list->item(0));
        Click(page, "1063");
        Click(s, "2");
    });
    // Two boxes for the whole run: only the Defaults clicks asked, while adding, the duplicate and
    // removing said nothing. The check is an ASSERT because the next lines index the list.
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, "Are you sure you want to restore the default settings?");
    EXPECT_EQ(boxes.requests()[0].caption, "Orvane FTP");
    // Cancelling the sheet keeps what the page stored.
    EXPECT_FALSE(Option("Automode").startsWith("1st"));
    EXPECT_EQ(app.TextExtensions().size(), 24);
}

TEST_F(FtpPreferencesTest, FolderFieldsGoToTheFoldersSettings)
{
    QTemporaryDir root;
    // "/logs" is the one row without a final slash. None of these folders exists yet, so OK has to
    // create them as well as store them.
    const struct
    {
        const char* edit;
        const char* key;
        const char* folder;
    } rows[] = {{"1066", "Log", "/logs"},        {"1116", "Queues", "/queues/"},
                {"1121", "Scripts", "/scripts/"}, {"1122", "Sessions", "/sessions/"},
                {"1123", "Temp", "/temp/"}};
    CProgramPropertiesSheet sheet(app, NoToolBar(), nullptr, 2);
    EXPECT_EQ(Run(sheet, [&](CProgramPropertiesSheet& s) {
                  EXPECT_EQ(Control<QLineEdit>(s.Folders(), "1066")->text(), app.LogFolder());
                  for (const auto& row : rows)
                      Control<QLineEdit>(s.Folders(), row.edit)->setText(root.path() + row.folder);
                  Click(s, "1");
              }),
              QDialog::Accepted);
    for (const auto& row : rows) {
        // A folder typed without its slash is stored with it.
        const QString expected = root.path() + row.folder + (QString::fromLatin1(row.folder).endsWith('/') ? "" : "/");
        EXPECT_EQ(app.FtpString("Folders", row.key), expected) << row.key;
        EXPECT_TRUE(QDir(expected).exists()) << row.key;
    }
    // The running app must use the new folders at once, not just find them in the settings at the
    // next start.
    EXPECT_EQ(app.LogFolder(), root.path() + "/logs/");
    EXPECT_EQ(app.TempFolder(), root.path() + "/temp/");
    EXPECT_EQ(app.SessionsFolder(), root.path() + "/sessions/");
    EXPECT_TRUE(boxes.requests().empty());
}

// A folder typed without a leading '/' is taken from the home folder ("~/" included), not from the
// folder the program happened to start in.
TEST_F(FtpPreferencesTest, RelativeFoldersAreTakenFromTheHomeFolder)
{
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    EnvironmentGuard homeVariable("HOME", QFile::encodeName(home.path()));
    const QString startedIn = QDir::currentPath();
    // The current folder is moved away from the home folder, so a path resolved against the wrong
    // one would show up as elsewhere/ftp-logs, which is checked below.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    CProgramPropertiesSheet sheet(app, NoToolBar(), nullptr, 2);
    EXPECT_EQ(Run(sheet, [&](CProgramPropertiesSheet& s) {
                  Control<QLineEdit>(s.Folders(), "1066")->setText("ftp-logs");
                  Control<QLineEdit>(s.Folders(), "1123")->setText("~/ftp-temp/");
                  Click(s, "1");
              }),
              QDialog::Accepted);
    // The current folder belongs to the whole process and has to be put back before the temporary
    // one is deleted at the end of the test.
    QDir::setCurrent(startedIn);
    EXPECT_EQ(app.LogFolder(), home.path() + "/ftp-logs/");
    EXPECT_EQ(app.FtpString("Folders", "Log"), home.path() + "/ftp-logs/");
    EXPECT_EQ(app.TempFolder(), home.path() + "/ftp-temp/");
    EXPECT_TRUE(QDir(home.path() + "/ftp-logs").exists());
    EXPECT_FALSE(QDir(elsewhere.path() + "/ftp-logs").exists());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(FtpPreferencesTest, FolderWithoutParentKeepsTheSheetOpenOnTheField)
{
    QTemporaryDir root;
    const QString logBefore = app.FtpString("Folders", "Log");
    // A missing last folder is created on OK, but here its parent is missing too, so the check
    // fails with ENOENT.
    const QString missing = root.path() + "/NoSuchParent/Temp";
    CProgramPropertiesSheet sheet(app, NoToolBar(), nullptr, 2);
    QWidget* focused = nullptr;
    int resultAfterOk = 0;
    const int result = Run(sheet, [&](CProgramPropertiesSheet& s) {
        // The sheet is moved off the Folders page first, so that finding it on page 2 after OK
        // proves the sheet went back to the failing field.
        s.Tabs().setCurrentIndex(0);
        Control<QLineEdit>(s.Folders(), "1066")->setText(root.path() + "/newlog/");
        Control<QLineEdit>(s.Folders(), "1123")->setText(missing);
        Click(s, "1");
        // Read before Cancel overwrites it: the -1 set by Run is still there when OK did not close
        // the sheet.
        resultAfterOk = s.result();
        // focusWidget() names the page's focus child even when the window is not active, as may be
        // the case offscreen.
        focused = s.Folders().focusWidget();
        EXPECT_EQ(s.Tabs().currentIndex(), 2);
        Click(s, "2");
    });
    EXPECT_EQ(resultAfterOk, -1); // still open
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(focused, Control<QLineEdit>(sheet.Folders(), "1123"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("Invalid folder path: '%1': %2").arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
    // Nothing of the page is stored, though the Log folder passed its check.
    EXPECT_EQ(app.FtpString("Folders", "Log"), logBefore);
    EXPECT_NE(app.LogFolder(), root.path() + "/newlog/");
}

// A run without a data folder has no working folders: the page shows them empty, takes the one
// the user fills in, and leaves the others as they are, with no word (the user was told at start).
TEST_F(FtpPreferencesTest, FoldersTheRunHasNoneOfStayNoneUnlessFilledIn)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(dataHome.path() + "/Orvane").removeRecursively());
    // A plain file with the name of the data folder keeps any folder from being created below it.
    // The real folder has to be removed first to free the name.
    ASSERT_TRUE(testfiles::writeBytes(dataHome.path() + "/Orvane", "not a folder"));
    ASSERT_TRUE(app.InitInstance({}, 0));
    ASSERT_EQ(app.TempFolder(), QString());
    const QString storedTemp = app.FtpString("Folders", "Temp");
    // Start-up may already have shown boxes about the missing folders, so the count is taken now
    // and the sheet must add none to it.
    const std::size_t said = boxes.requests().size();
    CProgramPropertiesSheet sheet(app, NoToolBar(), nullptr, 2);
    EXPECT_EQ(Run(sheet, [&](CProgramPropertiesSheet& s) {
                  EXPECT_EQ(Control<QLineEdit>(s.Folders(), "1123")->text(), QString());
                  Control<QLineEdit>(s.Folders(), "1066")->setText(root.path() + "/logs/");
                  Click(s, "1");
              }),
              QDialog::Accepted);
    EXPECT_EQ(app.LogFolder(), root.path() + "/logs/");
    EXPECT_EQ(app.TempFolder(), QString());
    // An empty field left alone is neither checked nor written: the stored Temp value stays as it
    // was, although the run has no Temp folder.
    EXPECT_EQ(app.FtpString("Folders", "Temp"), storedTemp);
    EXPECT_EQ(boxes.requests().size(), said);
}

// A folder stored in the settings that start-up refused (others may write it) stays stored as the
// user set it: the page shows the folder the run uses instead, and OK with the fields as they were
// writes none of them, checks none and says nothing; a field changed is still taken.
TEST_F(FtpPreferencesTest, AStoredFolderRefusedAtStartStaysStoredWhenTheFieldsAreLeft)
{
    QTemporaryDir root;
    const QString data = dataHome.path() + "/Orvane/Termora/FTP/";
    const QString open = root.path() + "/open/";
    ASSERT_TRUE(QDir().mkpath(open));
    // Qt's permission flags use one hex digit each for owner, user, group and other, so 0x7777 is
    // mode 0777. It is set explicitly because mkpath() is subject to the umask.
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    // Written straight to the settings, past the sheet's own checks, so that start-up is what
    // meets the folder.
    app.WriteFtpString("Folders", "Log", open);
    ASSERT_TRUE(app.InitInstance({}, 0));
    ASSERT_EQ(app.LogFolder(), data + "Log/");
    ASSERT_EQ(app.FtpString("Folders", "Log"), open);
    const std::size_t said = boxes.requests().size();
    CProgramPropertiesSheet sheet(app, NoToolBar(), nullptr, 2);
    EXPECT_EQ(Run(sheet, [&](CProgramPropertiesSheet& s) {
                  EXPECT_EQ(Control<QLineEdit>(s.Folders(), "1066")->text(), data + "Log/");
                  Control<QLineEdit>(s.Folders(), "1123")->setText(root.path() + "/temp/");
                  Click(s, "1");
              }),
              QDialog::Accepted);
    EXPECT_EQ(boxes.requests().size(), said);
    // The Log field showed the folder of the run. Had OK written every field, that path would have
    // replaced the user's setting here.
    EXPECT_EQ(app.FtpString("Folders", "Log"), open);
    EXPECT_EQ(app.LogFolder(), data + "Log/");
    EXPECT_EQ(app.FtpString("Folders", "Temp"), root.path() + "/temp/");
    EXPECT_EQ(testfiles::modeOf(open), 0777u);
}

TEST_F(FtpPreferencesTest, BrowsedFolderFillsTheFieldWithItsSlash)
{
    QTemporaryDir root;
    const QString tempBefore = app.TempFolder();
    CProgramPropertiesSheet sheet(app, NoToolBar(), nullptr, 2);
    QStringList titles;
    sheet.Folders().chooseFolder = [&](QWidget*, const QString& title, const QString&) {
        titles << title;
        // The second word of the title names the folder: "Select Queues Folder:" gives "Queues".
        // The empty string returned for Temp stands for a cancelled picker.
        return title.contains("Temp") ? QString() : root.path() + "/" + title.section(' ', 1, 1) + "/";
    };
    Run(sheet, [](CProgramPropertiesSheet& s) {
        for (const char* button : {"1076", "1117", "1118", "1119", "1120"})
            Click(s.Folders(), button);
        Click(s, "1");
    });
    EXPECT_EQ(titles, QStringList({"Select Log Files Folder:", "Select Queues Folder:",
                                   "Select Scripts Folder:", "Select Sessions Folder:",
                                   "Select Temp. Folder:"}));
    EXPECT_EQ(app.LogFolder(), root.path() + "/Log/");
    EXPECT_EQ(app.FtpString("Folders", "Sessions"), root.path() + "/Sessions/");
    EXPECT_EQ(app.TempFolder(), tempBefore); // the picker was cancelled
}

} // namespace

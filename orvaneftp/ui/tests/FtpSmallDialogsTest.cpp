// The dialogs the FTP client's sessions and panes ask: their texts from what the caller sets,
// and the result of each button.

#include "common/DialogButtons.h"
#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/ui/CChangeFolderDialog.h"
#include "orvaneftp/ui/CDefaultAppDialog.h"
#include "orvaneftp/ui/CDeleteDialog.h"
#include "orvaneftp/ui/CEditLogFile.h"
#include "orvaneftp/ui/CFileOverwriteDialog.h"
#include "orvaneftp/ui/CFilePropertiesDialog.h"
#include "orvaneftp/ui/CPasswordDialog.h"
#include "orvaneftp/ui/CSendCmd.h"
#include "orvaneftp/ui/CShellImageLists.h"
#include "orvaneftp/ui/CSkipFileDialog.h"
#include "orvaneftp/ui/CViewQueuesDialog.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Checks the small dialogs in two ways: their static text functions are called directly, and whole
// dialogs are run with a scripted result, a clicked button or a handler that acts on the controls.
// A handler set by hand is put back after the run, because it is shared by all dialogs, while the
// scripted helpers are locals that end with their scope. Results are then read from the return
// value of DoModal, from the dialog's members or from what the script recorded. The fixture itself
// adds nothing to the sandbox.
class FtpSmallDialogsTest : public ::testing::Test, protected FtpUiSandbox
{
};

TEST_F(FtpSmallDialogsTest, DeleteQuestionNamesOneEntryOrCountsSeveral)
{
    // One entry is asked about by name; with several, only their number appears, here 3.
    EXPECT_EQ(CDeleteDialog::QuestionText({"a.txt"}), "Are you sure you want to delete a.txt?");
    EXPECT_EQ(CDeleteDialog::QuestionText({"a", "b", "c"}),
              "Are you sure you want to delete these 3 files?");
    testsupport::ScriptedDialogs dialogs{QDialog::Accepted};
    CDeleteDialog dialog({"x.bin"});
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Confirm Delete");
    EXPECT_EQ(dialogs.shown()[0].fields.value("1024"), "Are you sure you want to delete x.bin?");
    // The same dialog object is run a second time, now answered by its button "7" instead of the
    // script, so it must be able to open again after an accept.
    ClickButton no("7");
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
}

// A name from a server or a file is shown as it is: one with markup in it is never read as rich
// text by the question that shows it (a remote "data.db<font ...>-backup-copy" would otherwise
// be asked about as "data.db").
TEST_F(FtpSmallDialogsTest, NamesWithMarkupAreShownAsPlainText)
{
    // The tag in the middle is what matters: a QLabel left at its automatic text format would take
    // this name for rich text and hide the tag.
    const QString name = QStringLiteral("data.db<font color=#efefef size=1>-backup-copy");
    // Each entry pairs a label for the failure messages with a function that builds one dialog and
    // runs it. The functions are called later in the loop, under the handler set there.
    const std::vector<std::pair<const char*, std::function<void()>>> questions = {
        {"delete", [&] { CDeleteDialog({name}).DoModal(); }},
        {"replace",
         [&] {
             CFileOverwriteDialog dialog;
             dialog.SetFiles(name, 10, 0, "/tmp/" + name, 20, 0, false);
             dialog.DoModal();
         }},
        {"copy error",
         [&] {
             CSkipFileDialog dialog;
             dialog.SetError(false, "Could not open source file:", name, name);
             dialog.DoModal();
         }},
        {"password",
         [&] {
             CPasswordDialog dialog;
             dialog.m_prompt = "Password for " + name;
             dialog.DoModal();
         }},
        {"properties",
         [&] {
             CFilePropertiesDialog dialog;
             dialog.m_name = name;
             dialog.m_type = name;
             dialog.m_location = "/srv/" + name;
             dialog.DoModal();
         }},
    };
    for (const auto& [what, show] : questions) {
        QStringList shown, rich;
        const platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&](QDialog& dialog) {
                // All labels are searched instead of certain ids, so a label added to one of these
                // dialogs later is covered as well.
                for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                    if (!label->text().contains(u"<font"))
                        continue;
                    shown << label->text();
                    // Only the plain format passes. The automatic one counts as a failure too,
                    // since it chooses by looking at the text.
                    if (label->textFormat() != Qt::PlainText)
                        rich << label->text();
                }
                dialog.reject();
                return dialog.result();
            });
        show();
        platform::setModalDialogHandler(previous);
        // At least one label must have shown the name. Otherwise a dialog that shows it nowhere
        // would pass without anything having been tested.
        EXPECT_FALSE(shown.isEmpty()) << what;
        EXPECT_TRUE(rich.isEmpty()) << what << ": " << rich.join(u'\n').toStdString();
    }
}

TEST_F(FtpSmallDialogsTest, ReplaceQuestionSizesAndDates)
{
    // Below 1024 the size is given in bytes, and from there in KB rounded up: 1025 gives 2KB, and
    // 3000000 / 1024 is about 2929.7, which gives 2930KB.
    const struct
    {
        uint64_t size;
        const char* text;
    } sizes[] = {{0, "0 bytes"}, {812, "812 bytes"}, {1024, "1KB"}, {1025, "2KB"},
                 {3000000, "2930KB"}};
    for (const auto& row : sizes)
        EXPECT_EQ(CFileOverwriteDialog::SizeText(row.size), row.text) << row.size;
    // A time of 0 stands for an unknown date and gives no text at all.
    EXPECT_EQ(CFileOverwriteDialog::DateText(0), "");
    // The time is built from local clock fields, so the expected text is the same in every time
    // zone. tm_year counts from 1900 and tm_mon from 0, which makes month 2 March.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 3;
    local.tm_sec = 22;
    // The value -1 lets mktime find out whether summer time applies. The 0 left by the initializer
    // would claim that it does not, and the hour could be off by one where it does.
    local.tm_isdst = -1;
    EXPECT_EQ(CFileOverwriteDialog::DateText(std::mktime(&local)),
              "modified on March 05 2024, 14:03:22");
}

TEST_F(FtpSmallDialogsTest, ReplaceQuestionAnswersByButton)
{
    // Yes, Yes to all and No have result codes of their own, while button "2" gives the plain
    // QDialog::Rejected, so a caller can tell No from giving up.
    const struct
    {
        const char* button;
        int result;
    } buttons[] = {{"6", CFileOverwriteDialog::kYes},
                   {"1021", CFileOverwriteDialog::kYesToAll},
                   {"7", CFileOverwriteDialog::kNo},
                   {"2", QDialog::Rejected}};
    for (const auto& row : buttons) {
        CFileOverwriteDialog dialog;
        dialog.SetFiles("a.txt", 2048, 0, "/tmp/a.txt", 10, 0, false);
        // The clicker has to exist before DoModal, which returns only once a button has been
        // pressed. It ends with its row, so the next row starts with its own.
        ClickButton click(QString::fromLatin1(row.button));
        EXPECT_EQ(dialog.DoModal(), row.result) << row.button;
    }
    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    CFileOverwriteDialog dialog;
    // The last argument, true here, asks for the reduced form with fewer buttons.
    dialog.SetFiles("a.txt", 2048, 0, "/tmp/a.txt", 10, 0, true);
    dialog.DoModal();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const auto& fields = dialogs.shown()[0].fields;
    EXPECT_EQ(fields.value("1024"), "This folder already contains a file called a.txt");
    // The two sizes differ so that a swap would show: the 10 bytes of "/tmp/a.txt" belong in field
    // 1025 and the 2048 of "a.txt" in 1027. The date in 1026 is empty because its time is 0.
    EXPECT_EQ(fields.value("1025"), "10 bytes");
    EXPECT_EQ(fields.value("1027"), "2KB");
    EXPECT_EQ(fields.value("1026"), "");
    // The reduced form: Yes and No only.
    EXPECT_TRUE(fields.contains("6"));
    EXPECT_TRUE(fields.contains("7"));
    EXPECT_FALSE(fields.contains("1021"));
    EXPECT_FALSE(fields.contains("2"));
}

TEST_F(FtpSmallDialogsTest, ReplaceAndPropertiesShowTheFilesTypePicture)
{
    CShellImageLists& images = CShellImageLists::Instance();
    // QPixmap has no comparison of its own, so the images are compared. The null test keeps two
    // missing pictures from counting as equal.
    const auto same = [](const QPixmap& shown, const QPixmap& wanted) {
        return !shown.isNull() && shown.toImage() == wanted.toImage();
    };
    // Runs the dialog once and brings back the picture of one label. If the label does not exist
    // the picture stays null, and the comparison above then fails.
    const auto shownPicture = [](QDialog& dialog, const char* id) {
        QPixmap picture;
        const platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&](QDialog& shown) {
                if (auto* label = shown.findChild<QLabel*>(QString::fromLatin1(id)))
                    picture = label->pixmap();
                shown.reject();
                return shown.result();
            });
        // DoModal is called through the real type of the dialog. The static_cast in the other
        // branch relies on callers passing only these two kinds, so a third kind would need a
        // branch of its own.
        if (auto* replace = dynamic_cast<CFileOverwriteDialog*>(&dialog))
            replace->DoModal();
        else
            static_cast<CFilePropertiesDialog&>(dialog).DoModal();
        platform::setModalDialogHandler(previous);
        return picture;
    };
    // Two names have an extension and one has none, so the case without a known ending is covered
    // too.
    for (const char* name : {"report.txt", "photo.png", "README"}) {
        const QPixmap wanted = images.DialogPicture(QString::fromLatin1(name), 0);
        CFileOverwriteDialog replace;
        replace.SetFiles(name, 10, 0, QStringLiteral("/tmp/") + name, 20, 0, false);
        // Both sides of the question show the same picture, because the two paths end in the same
        // file name.
        EXPECT_TRUE(same(shownPicture(replace, "1022"), wanted)) << name;
        EXPECT_TRUE(same(shownPicture(replace, "1023"), wanted)) << name;
        CFilePropertiesDialog properties;
        properties.m_name = QString::fromLatin1(name);
        EXPECT_TRUE(same(shownPicture(properties, "1103"), wanted)) << name;
    }
    // A folder shows the folder, not a file.
    CFilePropertiesDialog folder;
    folder.m_name = "pub";
    folder.m_attributes = 0x10; // the directory attribute
    const QPixmap shown = shownPicture(folder, "1103");
    EXPECT_TRUE(same(shown, images.Icon(CShellImageLists::kFolderClosed).pixmap(32, 32)));
    // This gives the check above its weight: if a file named "pub" had the same picture as a
    // folder, the first comparison would hold even with the attribute ignored.
    EXPECT_FALSE(same(shown, images.DialogPicture("pub", 0)));
}

TEST_F(FtpSmallDialogsTest, PasswordHiddenUnderPasswordPromptOnly)
{
    // The prompt text alone decides whether the typing is hidden; the caption is "Enter Password:"
    // in both rows and makes no difference.
    const struct
    {
        const char* prompt;
        QLineEdit::EchoMode echo;
    } rows[] = {{"Password", QLineEdit::Password}, {"Username", QLineEdit::Normal}};
    for (const auto& row : rows) {
        // NoEcho is expected by neither row, so a handler that never ran cannot pass unnoticed.
        QLineEdit::EchoMode seen = QLineEdit::NoEcho;
        platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&seen](QDialog& dialog) {
                auto* edit = dialog.findChild<QLineEdit*>("1004");
                seen = edit->echoMode();
                // The text is entered before accept(), which must carry it into m_value for the
                // caller.
                edit->setText("typed");
                dialog.accept();
                return dialog.result();
            });
        CPasswordDialog dialog;
        dialog.m_prompt = QString::fromLatin1(row.prompt);
        dialog.m_caption = "Enter Password:";
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        platform::setModalDialogHandler(previous);
        EXPECT_EQ(seen, row.echo) << row.prompt;
        EXPECT_EQ(dialog.m_value, "typed");
        EXPECT_EQ(dialog.windowTitle(), "Enter Password:");
    }
    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    // No prompt is set on this dialog, so label 1112 shows what it starts with, "Password".
    CPasswordDialog cancelled;
    EXPECT_EQ(cancelled.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dialogs.shown()[0].fields.value("1112"), "Password");
}

TEST_F(FtpSmallDialogsTest, DefaultClientFlagIsReadAlsoOnNo)
{
    platform::ModalDialogHandler previous = platform::setModalDialogHandler([](QDialog& dialog) {
        // The box is checked before the dialog is rejected, so m_doNotShowAgain can become 1 only
        // if the box is read on that way out as well.
        dialog.findChild<QCheckBox*>("1092")->setChecked(true);
        dialog.reject();
        return dialog.result();
    });
    CDefaultAppDialog dialog;
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(dialog.m_doNotShowAgain, 1);
    EXPECT_EQ(dialog.windowTitle(), "Orvane FTP");
}

TEST_F(FtpSmallDialogsTest, CopyErrorButtonsAndDisabledSkip)
{
    // Button "1" gives the ordinary Accepted and "4" the dialog's own retry code, so the caller
    // can tell the two ways of going on apart.
    const struct
    {
        const char* button;
        int result;
    } rows[] = {{"1", QDialog::Accepted}, {"4", CSkipFileDialog::kRetry}, {"2", QDialog::Rejected}};
    for (const auto& row : rows) {
        CSkipFileDialog dialog;
        dialog.SetError(false, "Could not open source file:", "/tmp/x", "Permission denied");
        ClickButton click(QString::fromLatin1(row.button));
        EXPECT_EQ(dialog.DoModal(), row.result) << row.button;
        // The label is read after the run, which works because closing the dialog does not destroy
        // it; it lives until the end of the row.
        EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "Permission denied");
    }
    CSkipFileDialog disabled;
    // The first argument is true here and false in the loop above, and it is what disables the OK
    // button.
    disabled.SetError(true, "Could not open source file:", "/tmp/x", "gone");
    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    disabled.DoModal();
    EXPECT_FALSE(DialogButtons::Ok(disabled)->isEnabled());
}

TEST_F(FtpSmallDialogsTest, ChangeFolderAndLogViewerTakeTheirTexts)
{
    testsupport::ScriptedDialogs dialogs;
    // Pushed answers are used up in order, one for each dialog run, so every DoModal needs a push
    // before it.
    dialogs.push(QDialog::Accepted, {{"1070", "/pub/incoming"}});
    CChangeFolderDialog folder;
    EXPECT_EQ(folder.DoModal(), QDialog::Accepted);
    EXPECT_EQ(folder.m_folder, "/pub/incoming");
    dialogs.push(QDialog::Rejected);
    CEditLogFile viewer;
    viewer.SetText("00000003.log", "line one\r\nline two");
    viewer.DoModal();
    // Index 1 is the second dialog run in this test, since the folder dialog was recorded at 0.
    // The caption is the first text given to SetText.
    EXPECT_EQ(dialogs.shown()[1].caption, "00000003.log");
    EXPECT_TRUE(viewer.findChild<QPlainTextEdit*>("1064")->isReadOnly());
}

TEST_F(FtpSmallDialogsTest, FilePropertiesDigitsAndBoxesFollowEachOther)
{
    // The mode holds one permission digit in each group of four bits, so the hexadecimal 0x755
    // reads as the usual "755" and no conversion to octal is needed.
    EXPECT_EQ(CFilePropertiesDialog::NumericText(0x755), "755");
    EXPECT_EQ(CFilePropertiesDialog::NumericText(0x750), "750");
    QString kept;
    // The "a" is dropped although it is a hexadecimal digit, leaving "64". The digits fill up from
    // the right, so the owner gets 0, the group 6 and the others 4. The second argument receives
    // the kept digits and may be left out.
    EXPECT_EQ(CFilePropertiesDialog::ModeOfDigits("6a4", &kept), 0x064u);
    EXPECT_EQ(kept, "64");
    EXPECT_EQ(CFilePropertiesDialog::ModeOfDigits("7"), 0x007u);
    EXPECT_EQ(CFilePropertiesDialog::ModeOfDigits(""), 0u);

    // Unchecking owner write of 755 shows 555; typing 6a4 keeps its digits 64 (three digits once
    // the typing ends) and shows their boxes.
    QString afterClick;
    QString afterTyping;
    bool groupWrite = false;
    platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        // Write counts 2 in a permission digit, so taking it from the owner's 7 leaves 5 and the
        // field shows 555.
        dialog.findChild<QCheckBox*>("1080")->click();
        afterClick = dialog.findChild<QLineEdit*>("1108")->text();
        auto* numeric = dialog.findChild<QLineEdit*>("1108");
        numeric->setFocus();
        // With everything selected, insert() replaces the old 555 instead of adding to it.
        numeric->selectAll();
        numeric->insert("6a4");
        afterTyping = numeric->text();
        // Typing must reach the boxes while the dialog is still open: the group digit 6 is 4 + 2,
        // so the group write box is checked.
        groupWrite = dialog.findChild<QCheckBox*>("1083")->isChecked();
        dialog.accept();
        return dialog.result();
    });
    CFilePropertiesDialog dialog;
    dialog.m_name = "run.sh";
    dialog.m_mode = 0x755;
    // Without this the digits are read-only and the boxes disabled, as the next test shows, and
    // the handler's click would change nothing.
    dialog.m_hasPermissions = true;
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(afterClick, "555");
    EXPECT_EQ(afterTyping, "64");
    EXPECT_TRUE(groupWrite);
    EXPECT_EQ(dialog.m_mode, 0x064u);
    // While typing the field showed "64"; the zero in front is added only at the end, so that
    // m_numeric has one digit each for owner, group and others.
    EXPECT_EQ(dialog.m_numeric, "064");
    EXPECT_EQ(dialog.m_name, "run.sh");
}

TEST_F(FtpSmallDialogsTest, FilePropertiesWithoutPermissionsOnlyRenames)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{"1018", "new.txt"}});
    // Only the name is set and m_hasPermissions is left as it starts, which is the case of a file
    // whose permissions are not known.
    CFilePropertiesDialog dialog;
    dialog.m_name = "old.txt";
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_name, "new.txt");
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("1108")->isReadOnly());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("1109")->isEnabled());
}

TEST_F(FtpSmallDialogsTest, SendCommandCompletesCommandWords)
{
    // The completed word follows the case of what was typed, so "S" gives "SITE". An empty result
    // means there is nothing to add: "site" is already whole, and "!" and "xyz" begin no known
    // command.
    const struct
    {
        const char* typed;
        const char* completed;
    } rows[] = {{"s", "site"}, {"S", "SITE"}, {"st", "stat"}, {"ab", "abor"},
                {"!", ""},     {"site", ""},  {"xyz", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(CSendCmd::Completion(QString::fromLatin1(row.typed)), row.completed) << row.typed;

    // Typing into the combo completes and selects the rest.
    QString text;
    QString selected;
    platform::ModalDialogHandler previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        QLineEdit* edit = dialog.findChild<QComboBox*>("1065")->lineEdit();
        edit->setFocus();
        // One typed letter fills in the whole word, with the added "ite" selected. The next key
        // then replaces the guess, so a person who wants another command simply types on.
        edit->insert("s");
        text = edit->text();
        selected = edit->selectedText();
        dialog.reject();
        return dialog.result();
    });
    CSendCmd dialog(app);
    dialog.DoModal();
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(text, "site");
    EXPECT_EQ(selected, "ite");
}

TEST_F(FtpSmallDialogsTest, SendCommandKeepsTenRecentCommandsWithoutDuplicates)
{
    // The command moves to the front and its older copy is taken out, while the others keep their
    // order.
    EXPECT_EQ(CSendCmd::RecentAfter("NOOP", {"SYST", "NOOP", "PWD"}),
              QStringList({"NOOP", "SYST", "PWD"}));
    QStringList ten;
    // The list starts full with SITE 0 to SITE 9, so adding HELP must push out the last one, SITE
    // 9, to stay at ten.
    for (int index = 0; index < 10; ++index)
        ten << QStringLiteral("SITE %1").arg(index);
    const QStringList after = CSendCmd::RecentAfter("HELP", ten);
    EXPECT_EQ(after.size(), 10);
    EXPECT_EQ(after.front(), "HELP");
    EXPECT_FALSE(after.contains("SITE 9"));

    // A typed command is stored; one chosen from the list leaves the list as it is.
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{"1065edit", "SYST"}});
    CSendCmd first(app);
    ASSERT_EQ(first.DoModal(), QDialog::Accepted);
    EXPECT_EQ(first.m_command, "SYST");
    // The command is looked for both in the application's list and in the stored setting, since
    // the first could be right without the second having been written.
    EXPECT_EQ(app.RecentCommands(), QStringList({"SYST"}));
    EXPECT_EQ(app.FtpString("Options", "MRUCommands"), "SYST");
    // The same command a second time must leave a single entry.
    dialogs.push(QDialog::Accepted, {{"1065edit", "SYST"}});
    CSendCmd again(app);
    ASSERT_EQ(again.DoModal(), QDialog::Accepted);
    EXPECT_EQ(app.RecentCommands(), QStringList({"SYST"}));

    // Commands with commas (and backslashes) come back whole, also from the stored setting.
    for (const QString& typed : {QStringLiteral("noop x,y"), QStringLiteral("site a\\,b\\")}) {
        // A comma separates the entries of the stored setting, so one inside a command has to be
        // escaped. The second command is the hard case: it has a backslash directly before its
        // comma and another at the very end, where the separator follows.
        dialogs.push(QDialog::Accepted, {{"1065edit", typed}});
        CSendCmd withComma(app);
        ASSERT_EQ(withComma.DoModal(), QDialog::Accepted);
    }
    // The newest command comes first, so the order is the reverse of the typing, with SYST from
    // above at the end.
    const QStringList expected{"site a\\,b\\", "noop x,y", "SYST"};
    EXPECT_EQ(app.RecentCommands(), expected);
    // Splitting the raw setting again shows that the escapes undo themselves, which the list in
    // memory would not prove.
    EXPECT_EQ(COrvaneftpApp::SplitList(app.FtpString("Options", "MRUCommands")), expected);
    // A list stored before, without escapes, reads as it always did.
    EXPECT_EQ(COrvaneftpApp::SplitList("SITE X,C:\\dir,,NOOP"),
              QStringList({"SITE X", "C:\\dir", "NOOP"}));
}

TEST_F(FtpSmallDialogsTest, QueuesListOnlySessionsWithQueuedFiles)
{
    CFtpDoc doc(app);
    // Two sessions have names but only slot 3 will report files, so a name alone must not bring a
    // session into the list.
    doc.Session(0).Profile().name = "alpha";
    doc.Session(3).Profile().name = "delta";
    testsupport::ScriptedDialogs dialogs{QDialog::Accepted};
    CViewQueuesDialog dialog;
    // The dialog learns the contents of the queues only through this callback, which gets a slot
    // number and fills in the count and the bytes.
    dialog.ShowModal(doc, [](int slot, int& files, uint64_t& bytes) {
        files = slot == 3 ? 2 : 0;
        // 5000000000 is above 4294967295, the largest 32-bit value, so a size cut down on its way
        // to the table would show a different number.
        bytes = slot == 3 ? 5000000000ull : 0;
    });
    // This is an ASSERT because item() returns null for a row that does not exist, and the lines
    // below use its result directly.
    ASSERT_EQ(dialog.List().rowCount(), 1);
    EXPECT_EQ(dialog.List().item(0, 0)->text(), "delta");
    EXPECT_EQ(dialog.List().item(0, 1)->text(), "2");
    EXPECT_EQ(dialog.List().item(0, 2)->text(), "5000000000");
}

} // namespace

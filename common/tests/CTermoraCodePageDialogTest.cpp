#include "common/CTermoraCodePageDialog.h"
#include "common/ShippedCodePages.h"

#include "common/CommonStrings.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/StringTable.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/EnvironmentGuard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using CodePageIds = CTermoraCodePageDialog::Control;

// A dialog whose file dialog answers from the test.
class BrowsingDialog : public CTermoraCodePageDialog
{
public:
    using CTermoraCodePageDialog::CTermoraCodePageDialog;

    // Returned as the chosen path; left empty, it plays a cancelled file dialog.
    QString answer;
    QString askedInitialName;
    QString askedFilter;
    QString askedTitle;

protected:
    // Keeps the arguments of the latest call, so a test can check where browsing would have
    // started without a real file dialog blocking the run.
    QString AskForCodePageFile(const QString& initialName, const QString& filter,
                               const QString& title) override
    {
        askedInitialName = initialName;
        askedFilter = filter;
        askedTitle = title;
        return answer;
    }
};

class CTermoraCodePageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts, such as "Default Code Page" and the error messages, come from this
        // table, so it has to be installed before a dialog is built.
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        // The titles name the program that shows the dialog (Spoolex shows it too).
        platform::setProgramName(u"Termora"_s);
        ASSERT_TRUE(m_folder.isValid());
    }
    // Without the reset, the name would leak into later tests of the same process.
    void TearDown() override { platform::setProgramName(QString()); }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_folder.filePath(name);
        // Names may contain folders, as in "set/one.cpg", and QFile does not create missing
        // parents itself.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes may still be buffered here; the destructor of the local QFile closes and
        // flushes it on return, so callers can load the path at once.
        file.write(content);
        return path;
    }

    // The entries of the list, those of the code pages that come with the program left out
    // (or only those).
    static QStringList comboTexts(const CTermoraCodePageDialog& dialog, bool shipped = false)
    {
        const auto* combo = dialog.findChild<QComboBox*>(ControlName(CodePageIds::CodePages));
        const QStringList folders = ShippedCodePages::Folders();
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) {
            const QString path = combo->itemData(i).toString();
            // The default entry carries no path and so counts as not shipped. The added slash
            // keeps a sibling folder whose name merely begins like a shipped one from matching.
            const bool fromShipped = std::any_of(folders.begin(), folders.end(), [&](const QString& f) {
                return !path.isEmpty() && path.startsWith(f + u'/');
            });
            if (fromShipped == shipped)
                texts.append(combo->itemText(i));
        }
        return texts;
    }

    // The table rows as "code|character|code".
    static QStringList tableRows(const CTermoraCodePageDialog& dialog)
    {
        // Rows come back in display order. For a single-byte page the index equals the host code,
        // which is why tests can write rows[0xC1].
        const auto* table = dialog.findChild<QTreeWidget*>(ControlName(CodePageIds::Table));
        QStringList rows;
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = table->topLevelItem(i);
            rows.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
        }
        return rows;
    }

    static QString editText(const CTermoraCodePageDialog& dialog)
    {
        return dialog.findChild<QLineEdit*>(ControlName(CodePageIds::FileName))->text();
    }

    QTemporaryDir m_folder;
};

// One file per listing rule: the extension matches in any case, the label is the Name value with
// its quotes removed, a double-byte file is passed over silently, a malformed one is reported, and
// a folder ending in .cpg is not taken for a file.
TEST_F(CTermoraCodePageDialogTest, ListsTheCodePageFilesOfTheFolder)
{
    writeFile(u"alpha.cpg"_s, "Name Alpha\nBegin\nC1 B\nC2 A\n");
    writeFile(u"BETA.CPG"_s, "Name \"Beta page\"\n");
    writeFile(u"broken.Cpg"_s, "Name Broken\nBegin\nC1 100\n");
    writeFile(u"wide.cpg"_s, "Name Wide\nBegin DBCS\n4040 8140\n"); // not for this dialog
    writeFile(u"notes.txt"_s, "Name Notes\n");
    writeFile(u"sub.cpg/inner.cpg"_s, "Name Inner\n");

    CTermoraCodePageDialog dialog(nullptr, false);
    dialog.SetDefaultFolder(m_folder.path());
    // Created before show(), since the scan of the folder reports broken.Cpg while the dialog is
    // being shown.
    testsupport::ScriptedMessageBoxes boxes;
    dialog.show();

    EXPECT_EQ(comboTexts(dialog),
              (QStringList{u"Default Code Page"_s, u"Alpha"_s, u"Beta page"_s}));
    // After them, the code pages that come with the program.
    const QStringList shipped = comboTexts(dialog, true);
    EXPECT_EQ(shipped.size(), 21);
    EXPECT_TRUE(shipped.contains(u"Germany, Austria with euro (1141)"_s));
    // Index 3 follows the default entry, Alpha and Beta page, so the shipped pages start right
    // after the folder's own.
    EXPECT_EQ(dialog.findChild<QComboBox*>(ControlName(CodePageIds::CodePages))->itemText(3),
              shipped.value(0));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Error loading Code Page file "_s
                                            + m_folder.filePath(u"broken.Cpg"_s)
                                            + u".\nLine 3: 'C1 100'\nInvalid ASCII value"_s);
    EXPECT_EQ(dialog.windowTitle(), u"Code Page Setup - Termora"_s);
    EXPECT_EQ(dialog.findChild<QComboBox*>(ControlName(CodePageIds::CodePages))->currentIndex(), 0);
    EXPECT_EQ(dialog.findChild<QLabel*>(ControlName(CodePageIds::TextLabel))->text(), u"UNICODE"_s);

    // Choosing an entry shows its table; the default entry brings the built-in table back.
    auto* combo = dialog.findChild<QComboBox*>(ControlName(CodePageIds::CodePages));
    // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
    // signal is sent by hand to run the dialog's handler.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(dialog.GetCodePage().GetFilePath(), m_folder.filePath(u"alpha.cpg"_s));
    EXPECT_EQ(editText(dialog), m_folder.filePath(u"alpha.cpg"_s));
    QStringList rows = tableRows(dialog);
    ASSERT_EQ(rows.size(), 256);
    // The third column is the character's code in hexadecimal: host code C1 was given B, which is
    // 42.
    EXPECT_EQ(rows[0xC1], u"C1|B|42"_s);
    EXPECT_EQ(rows[0xC2], u"C2|A|41"_s);
    // Control codes are shown as a blank in the character column, while the code column keeps
    // their real value.
    EXPECT_EQ(rows[0x00], u"00| |00"_s);
    EXPECT_EQ(rows[0x09], u"09| |09"_s);

    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_TRUE(dialog.GetCodePage().GetFilePath().isEmpty());
    EXPECT_TRUE(editText(dialog).isEmpty());
    rows = tableRows(dialog);
    ASSERT_EQ(rows.size(), 256);
    EXPECT_EQ(rows[0xC1], u"C1|A|41"_s);
    EXPECT_EQ(rows[0xAD], u"AD|[|5B"_s);
    // The character column can hold a value beyond one byte; the code is then written with four
    // digits, here 20AC for the euro sign.
    EXPECT_EQ(rows[0x20], u"20|\u20AC|20AC"_s);
    // Still the one message from the scan: neither choice caused another.
    EXPECT_EQ(boxes.requests().size(), 1u);
}

// The folder is given with a trailing slash here. Although the dialog accepts double-byte pages,
// the default page has none of those codes, so the table stays at 256 rows with two-digit codes.
TEST_F(CTermoraCodePageDialogTest, EmptyFolderOffersTheDefaultOnly)
{
    CTermoraCodePageDialog dialog(nullptr, true);
    dialog.SetDefaultFolder(m_folder.path() + u'/');
    dialog.show();
    EXPECT_EQ(comboTexts(dialog), QStringList{u"Default Code Page"_s});
    const QStringList rows = tableRows(dialog);
    ASSERT_EQ(rows.size(), 256);
    EXPECT_EQ(rows[0xC1], u"C1|A|41"_s);
}

TEST_F(CTermoraCodePageDialogTest, TheFolderSettingWinsOverTheDefaultFolder)
{
    // Has to come before the reset, so that the profile store is opened again below the temporary
    // folder and the user's own settings stay untouched.
    EnvironmentGuard home("XDG_CONFIG_HOME", QFile::encodeName(m_folder.filePath(u"config"_s)));
    platform::ProfileStore::reset();
    {
        // The inner block ends the dialog and the application object before the store is reset for
        // the last time.
        platform::AppBase app;
        const QString setFolder = QFileInfo(writeFile(u"set/one.cpg"_s, "Name One\n")).path();
        // writeString() answers 0 on success. Were the setting not stored, the dialog would fall
        // back to the default folder and list Two instead.
        ASSERT_EQ(platform::ProfileStore::instance().writeString(u"Configuration"_s,
                                                                 u"CodePageFolder"_s, setFolder),
                  0);
        writeFile(u"default/two.cpg"_s, "Name Two\n");

        CTermoraCodePageDialog dialog(nullptr, false);
        dialog.SetDefaultFolder(m_folder.filePath(u"default"_s));
        dialog.show();
        EXPECT_EQ(comboTexts(dialog), (QStringList{u"Default Code Page"_s, u"One"_s}));
    }
    platform::ProfileStore::reset();
}

TEST_F(CTermoraCodePageDialogTest, ShowsTheInitialFile)
{
    writeFile(u"a.cpg"_s, "Name Alpha\n");
    const QString beta = writeFile(u"b.cpg"_s, "Name Beta\nBegin\nC1 \"#\"\n");
    CTermoraCodePageDialog dialog(nullptr, false);
    dialog.SetDefaultFolder(m_folder.path());
    // Set before show(), which then selects the matching list entry instead of the default one.
    // The quoted # in that file is the character itself, code 23.
    dialog.SetInitialPath(beta);
    dialog.show();
    EXPECT_EQ(editText(dialog), beta);
    EXPECT_EQ(dialog.findChild<QComboBox*>(ControlName(CodePageIds::CodePages))->currentText(),
              u"Beta"_s);
    EXPECT_EQ(tableRows(dialog)[0xC1], u"C1|#|23"_s);
    EXPECT_EQ(dialog.GetCodePage().GetDescription(), u"Beta"_s);
}

TEST_F(CTermoraCodePageDialogTest, RefusesAPathThatDoesNotLoad)
{
    CTermoraCodePageDialog dialog(nullptr, false);
    dialog.SetDefaultFolder(m_folder.path());
    dialog.show();
    const QString missing = m_folder.filePath(u"missing.cpg"_s);
    // setText() moves no focus, so accept() itself has to load the typed path.
    dialog.findChild<QLineEdit*>(ControlName(CodePageIds::FileName))->setText(missing);

    testsupport::ScriptedMessageBoxes boxes;
    dialog.accept();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              u"Can't open Code Page file "_s + missing + u", error = 2\n"_s);
    // A failed load must leave the dialog open with its old code page, so the user can correct the
    // name.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.GetCodePage().GetFilePath().isEmpty());

    // A file that loads is taken.
    const QString good = writeFile(u"good.cpg"_s, "Name Good\n");
    dialog.findChild<QLineEdit*>(ControlName(CodePageIds::FileName))->setText(good);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetCodePage().GetFilePath(), good);
    EXPECT_EQ(dialog.GetCodePage().GetDescription(), u"Good"_s);
    EXPECT_EQ(boxes.requests().size(), 1u);
}

TEST_F(CTermoraCodePageDialogTest, LeavingTheFileNameTakesTheTypedFile)
{
    const QString path = writeFile(u"typed.cpg"_s, "Name Typed\nBegin\nC1 Z\n");
    CTermoraCodePageDialog dialog(nullptr, false);
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(ControlName(CodePageIds::FileName));

    // The focus going to a message box or another window takes nothing.
    edit->setText(path);
    // The events are sent directly to the field, so the test does not depend on the window system
    // giving it the focus. The reason carried by the event decides whether the text is taken.
    QFocusEvent toOtherWindow(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(edit, &toOtherWindow);
    EXPECT_TRUE(dialog.GetCodePage().GetFilePath().isEmpty());

    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &tab);
    EXPECT_EQ(dialog.GetCodePage().GetFilePath(), path);
    EXPECT_EQ(tableRows(dialog)[0xC1], u"C1|Z|5A"_s);

    // A bad path shows its error once and keeps the current code page.
    testsupport::ScriptedMessageBoxes boxes;
    edit->setText(m_folder.filePath(u"nothing.cpg"_s));
    // The event lives on the stack and sendEvent() does not take ownership, so the same one can be
    // sent again.
    QCoreApplication::sendEvent(edit, &tab);
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(dialog.GetCodePage().GetFilePath(), path);
}

TEST_F(CTermoraCodePageDialogTest, DoubleByteTableListsEveryMappedCode)
{
    // Values after a host code go to consecutive codes: 4541 gets 889F and 4542 gets 88A0, which
    // code page 932 turns into U+4E9C and U+5516.
    const QString path = writeFile(u"kanji.cpg"_s, "Name Kanji\nWindowsCP 932\nBegin DBCS\n"
                                                   "40 20\nC1 41\n4040 8140\n4541 889F 88A0\n");
    CTermoraCodePageDialog dialog(nullptr, true);
    dialog.SetDefaultFolder(m_folder.path());
    dialog.show();
    EXPECT_EQ(comboTexts(dialog), (QStringList{u"Default Code Page"_s, u"Kanji"_s}));

    auto* combo = dialog.findChild<QComboBox*>(ControlName(CodePageIds::CodePages));
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_EQ(dialog.GetCodePage().GetFilePath(), path);
    const QStringList rows = tableRows(dialog);
    // Every single-byte code, then the three mapped double-byte codes.
    ASSERT_EQ(rows.size(), 256 + 3);
    // Once the page is double-byte, all codes are written with four digits, the single-byte ones
    // included.
    EXPECT_EQ(rows[0xC1], u"00C1|A|0041"_s);
    EXPECT_EQ(rows[0x40], u"0040| |0020"_s);
    EXPECT_EQ(rows.mid(256), (QStringList{u"4040|\u3000|3000"_s, u"4541|\u4E9C|4E9C"_s,
                                          u"4542|\u5516|5516"_s}));
}

TEST_F(CTermoraCodePageDialogTest, BrowseTakesTheChosenFile)
{
    // Lies in a subfolder, so it is not among the listed files and can only be reached by
    // browsing.
    const QString chosen = writeFile(u"elsewhere/picked.cpg"_s, "Name Picked\n");
    BrowsingDialog dialog(nullptr, false);
    dialog.SetDefaultFolder(m_folder.path());
    dialog.show();
    dialog.answer = chosen;
    dialog.findChild<QPushButton*>(ControlName(CodePageIds::Browse))->click();

    // With no file chosen yet, browsing starts at the default folder.
    EXPECT_EQ(dialog.askedInitialName, m_folder.path());
    EXPECT_EQ(dialog.askedFilter, u"Code Page Files (*.cpg);;All Files (*)"_s);
    EXPECT_EQ(dialog.askedTitle, u"Select Code Page File - Termora"_s);
    EXPECT_EQ(dialog.GetCodePage().GetFilePath(), chosen);
    EXPECT_EQ(editText(dialog), chosen);

    // Cancelling the file dialog changes nothing; the next one starts at the current file.
    dialog.answer.clear();
    dialog.findChild<QPushButton*>(ControlName(CodePageIds::Browse))->click();
    EXPECT_EQ(dialog.askedInitialName, chosen);
    EXPECT_EQ(dialog.GetCodePage().GetFilePath(), chosen);
}

} // namespace

// The logging dialog: its settings go to the application and the profile on OK, the location is
// checked, and the log file list drives its buttons and deletions.
#include "common/ResourceText.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexLoggingDialog.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Fills in the logging dialog as a user would, accepts it, and checks what reaches the
// application, the profile and the folder. The controls are found by their numeric object names,
// and scripted message boxes answer and record the dialog's questions. Accepting either stores all
// the settings and closes, or leaves the application's values as they were and the dialog not
// accepted. The list of log files is read when a dialog is made, so files have to be written
// before it.
class LoggingDialogTest : public ::testing::Test
{
protected:
    // Both the object name and the type T must fit a child of the dialog; findChild gives null
    // otherwise, and the callers use the result directly.
    template <typename T> static T* child(CSpoolexLoggingDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }

    SpoolexUiBed bed;
};

TEST_F(LoggingDialogTest, SettingsRoundTripThroughTheProfile)
{
    const QString location = bed.dataFolder() + QStringLiteral("logs/lpd.log");
    // The folder has to exist: a location in a missing folder is refused, as LocationChecks shows.
    QDir().mkpath(bed.dataFolder() + QStringLiteral("logs"));
    {
        CSpoolexLoggingDialog dialog(*bed.app);
        EXPECT_EQ(child<QLineEdit>(dialog, "1749")->text(), bed.app->LogFileName());
        EXPECT_EQ(child<QLineEdit>(dialog, "1750")->text(), QStringLiteral("30"));
        child<QLineEdit>(dialog, "1749")->setText(location);
        child<QLineEdit>(dialog, "1750")->setText(QStringLiteral("7"));
        child<QCheckBox>(dialog, "1751")->setChecked(true);
        child<QCheckBox>(dialog, "1757")->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const CSpoolexApp::LoggingOptions options = bed.app->GetLoggingOptions();
    EXPECT_EQ(options.fileName, location);
    EXPECT_EQ(options.retentionDays, 7);
    EXPECT_TRUE(options.disabled);
    EXPECT_TRUE(options.deleteOld);

    // A fresh start reads what the dialog stored, and the dialog shows it.
    LpdTestApp again;
    // A second application with the same data folder, filled from the profile alone. The folder is
    // set before LoadSettings so that it is in place when the settings are read.
    again.SetDataFolder(bed.dataFolder());
    again.LoadSettings();
    EXPECT_EQ(again.LogFileName(), location);
    EXPECT_EQ(again.LogRetentionDays(), 7);
    // The two lowest bits, 1 and 2, are both set after both boxes were ticked; the mask leaves
    // other preferences out of the comparison.
    EXPECT_EQ(again.Preferences() & 0x3u, 0x3u);
    CSpoolexLoggingDialog shown(again);
    EXPECT_TRUE(child<QCheckBox>(shown, "1751")->isChecked());
    EXPECT_EQ(child<QLineEdit>(shown, "1750")->text(), QStringLiteral("7"));
}

TEST_F(LoggingDialogTest, LocationChecks)
{
    struct Case
    {
        QString typed;
        bool accepted;
        QString stored;
    };
    const QString data = bed.dataFolder();
    // A pipe nobody reads: the check neither waits for a reader nor takes it for a log.
    ASSERT_EQ(::mkfifo(QFile::encodeName(data + QStringLiteral("pipe.log")).constData(), 0600), 0);
    // The data folder's path ends in a slash, so chopped(1) names the folder itself. A refused
    // case expects no stored name and is compared with the name from before.
    const Case cases[] = {
        {data + QStringLiteral("pipe.log"), false, QString()},
        // A bare name is taken in the data folder; a missing file is fine.
        {QStringLiteral("other.log"), true, data + QStringLiteral("other.log")},
        {data + QStringLiteral("new.log"), true, data + QStringLiteral("new.log")},
        {data + QStringLiteral("missing/x.log"), false, QString()},
        // A folder is no log file.
        {data.chopped(1), false, QString()},
        // No location would silently end the logging.
        {QString(), false, QString()},
        {QStringLiteral("  "), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Read anew for each case: the cases share one application, and an accepted one has
        // changed the name that a refused one must keep.
        const QString before = bed.app->LogFileName();
        CSpoolexLoggingDialog dialog(*bed.app);
        child<QLineEdit>(dialog, "1749")->setText(c.typed);
        testsupport::ScriptedMessageBoxes boxes;
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(bed.app->LogFileName(), c.stored);
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            EXPECT_EQ(bed.app->LogFileName(), before);
            ASSERT_EQ(boxes.requests().size(), 1u);
            // The message repeats the text as it was typed, blanks included.
            EXPECT_TRUE(boxes.requests()[0].text.startsWith(
                QStringLiteral("Invalid log file location ") + c.typed));
        }
    }
}

TEST_F(LoggingDialogTest, RetentionOutsideItsRangeKeepsTheDialogOpen)
{
    // The first two values lie just outside 0 to 65535, one at each end, and the third is no
    // number. After each the application still has its 30 days.
    for (const char* days : {"-1", "65536", "many"}) {
        SCOPED_TRACE(days);
        CSpoolexLoggingDialog dialog(*bed.app);
        child<QLineEdit>(dialog, "1750")->setText(QString::fromLatin1(days));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(bed.app->LogRetentionDays(), 30);
    }
}

TEST_F(LoggingDialogTest, FileListDrivesTheButtonsAndDeletions)
{
    const QString data = bed.dataFolder();
    // The list takes its pattern from this name: "Spoolex 2026-01-01.log" in the same folder
    // belongs to it, "Other.log" does not.
    bed.app->SetLogFileName(data + QStringLiteral("Spoolex.log"));
    {
        CSpoolexLoggingDialog empty(*bed.app);
        for (const char* button : {"1755", "1754", "1756"})
            EXPECT_FALSE(child<QPushButton>(empty, button)->isEnabled()) << button;
    }
    for (const char* name : {"Spoolex 2026-01-01.log", "Spoolex 2026-01-02.log", "Other.log"})
        ASSERT_TRUE(SpoolTestBed::write(data + QString::fromLatin1(name), "line\r\n"));

    CSpoolexLoggingDialog dialog(*bed.app);
    auto* list = child<QListWidget>(dialog, "1753");
    EXPECT_EQ(dialog.ListedFiles(),
              (QStringList{data + QStringLiteral("Spoolex 2026-01-01.log"),
                           data + QStringLiteral("Spoolex 2026-01-02.log")}));
    // Enabled with nothing selected, because this button deletes all the listed files. 1754 works
    // on the selected ones, and 1755 is disabled when two are selected.
    EXPECT_TRUE(child<QPushButton>(dialog, "1756")->isEnabled());
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    EXPECT_TRUE(child<QPushButton>(dialog, "1754")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dialog, "1755")->isEnabled());

    // Leaves only the first file selected, so the deletion must spare the second, and the list
    // must show that at once.
    list->item(1)->setSelected(false);
    {
        testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
        child<QPushButton>(dialog, "1754")->click();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  QStringLiteral("Are you sure you want to delete the selected log files?"));
    }
    EXPECT_FALSE(SpoolTestBed::exists(data + QStringLiteral("Spoolex 2026-01-01.log")));
    EXPECT_EQ(dialog.ListedFiles(), QStringList{data + QStringLiteral("Spoolex 2026-01-02.log")});

    {
        testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
        child<QPushButton>(dialog, "1756")->click();
    }
    EXPECT_TRUE(SpoolTestBed::exists(data + QStringLiteral("Spoolex 2026-01-02.log")));
    {
        testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
        // The same button as before, now answered with Yes. It empties the list but touches only
        // listed files, so Other.log stays in the folder.
        child<QPushButton>(dialog, "1756")->click();
    }
    EXPECT_TRUE(dialog.ListedFiles().isEmpty());
    EXPECT_TRUE(SpoolTestBed::exists(data + QStringLiteral("Other.log")));
}

} // namespace

// The Log Files dialog over a Log folder of numbered logs, short and damaged ones among them: what
// it lists in which order, the buttons the selection allows, the log viewer's title and text, and
// deleting, which leaves a log the program still writes. With TERMORA_SCREENSHOT_DIR set, the
// dialog's picture goes there (make ftp-dialog-screenshots).

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CViewLogFiles.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QHeaderView>
#include <QFontMetrics>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class FtpLogFilesDialogTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    void SetUp() override
    {
        const QDateTime base(QDate(2024, 3, 5), QTime(14, 0), Qt::LocalTime);
        const struct
        {
            const char* name;
            QByteArray bytes;
            int minute;
        } files[] = {
            {"00000001.log", "2024/03/05 14:30:00  Session beta\r\n2024/03/05 14:30:01  220 Ready\r\n", 30},
            {"00000002.log", "2024/03/05 14:10:00  Session Alpha\r\n2024/03/05 14:10:01  USER x\r\n", 10},
            {"00000003.log", "2024/03/05 14:20:00  Session alpha\r\n", 20},
            {"00000004.log", "short\r\n", 40},                              // under 30 bytes
            {"00000005.log", QByteArray("\x00\xff garbage without line end, longer than thirty", 47), 50},
            {"00000006.log", "", 5},                                       // nothing to read
            {"notes.log", "2024/03/05 14:00:00  Session hand-made\r\n", 0}, // number 0
            {"readme.txt", "2024/03/05 14:00:00  Session not a log\r\n", 1},
        };
        for (const auto& file : files) {
            const QString path = app.LogFolder() + QString::fromLatin1(file.name);
            ASSERT_TRUE(testfiles::writeBytes(path, file.bytes));
            QFile handle(path);
            ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
            ASSERT_TRUE(handle.setFileTime(base.addSecs(file.minute * 60),
                                           QFileDevice::FileModificationTime));
        }
    }

    static QStringList Column(const CViewLogFiles& dialog, int column)
    {
        QStringList texts;
        for (int row = 0; row < dialog.ListView().topLevelItemCount(); ++row)
            texts << dialog.ListView().topLevelItem(row)->text(column);
        return texts;
    }

    static QList<int> Numbers(const CViewLogFiles& dialog)
    {
        QList<int> numbers;
        for (int row = 0; row < dialog.ListView().topLevelItemCount(); ++row)
            numbers << dialog.ListView().topLevelItem(row)->data(0, Qt::UserRole).toInt();
        return numbers;
    }

    static QPushButton* Button(const CViewLogFiles& dialog, const char* id)
    {
        return dialog.findChild<QPushButton*>(QString::fromLatin1(id));
    }

    static void Select(CViewLogFiles& dialog, std::initializer_list<int> rows)
    {
        dialog.ListView().clearSelection();
        for (int row : rows)
            dialog.ListView().topLevelItem(row)->setSelected(true);
    }
};

TEST_F(FtpLogFilesDialogTest, ListsEveryReadableLogByTimeWithItsSession)
{
    app.WriteFtpString(QStringLiteral("Settings"), QStringLiteral("ViewLogColumns"), QStringLiteral("0120 0200"));
    CViewLogFiles dialog(app, {});
    EXPECT_EQ(dialog.windowTitle(), "Log Files");
    EXPECT_EQ(dialog.ListView().headerItem()->text(0), "Date / Time");
    EXPECT_EQ(dialog.ListView().headerItem()->text(1), "Session");
    EXPECT_EQ(dialog.ListView().columnWidth(0), 120);
    EXPECT_EQ(dialog.ListView().columnWidth(1), 200);
    EXPECT_EQ(Numbers(dialog), QList<int>({0, 2, 3, 1, 4, 5}));
    EXPECT_EQ(Column(dialog, 1), QStringList({"hand-made", "Alpha", "alpha", "beta", "", "longer than thirty"}));
    const QString format = app.GetShortDateFormat();
    EXPECT_EQ(Column(dialog, 0)[1],
              CViewLogFiles::FormatTime(QDateTime(QDate(2024, 3, 5), QTime(14, 10), Qt::LocalTime), format));
    EXPECT_TRUE(Column(dialog, 0)[1].contains("14:10")) << Column(dialog, 0)[1].toStdString();
    EXPECT_TRUE(Button(dialog, "1064")->isEnabled());
    EXPECT_FALSE(Button(dialog, "1065")->isEnabled());
    EXPECT_FALSE(Button(dialog, "1063")->isEnabled());

    Select(dialog, {1});
    EXPECT_TRUE(Button(dialog, "1065")->isEnabled());
    EXPECT_TRUE(Button(dialog, "1063")->isEnabled());
    Select(dialog, {1, 2});
    EXPECT_FALSE(Button(dialog, "1065")->isEnabled());
    EXPECT_TRUE(Button(dialog, "1063")->isEnabled());

    // With TERMORA_SCREENSHOT_DIR set, the README's picture of the dialog.
    const QString pictures = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        Select(dialog, {3});
        EXPECT_TRUE(dialog.grab().save(pictures + "/ftp-log-files.png"));
    }
}

TEST_F(FtpLogFilesDialogTest, WithoutSavedWidthsEveryTextFitsItsColumn)
{
    CViewLogFiles dialog(app, {});
    const QFontMetrics metrics = dialog.ListView().fontMetrics();
    for (int column = 0; column < 2; ++column) {
        for (const QString& text : Column(dialog, column))
            EXPECT_GE(dialog.ListView().columnWidth(column), metrics.horizontalAdvance(text))
                << text.toStdString();
    }
    EXPECT_GE(dialog.width(),
              dialog.ListView().columnWidth(0) + dialog.ListView().columnWidth(1));
}

TEST_F(FtpLogFilesDialogTest, ColumnWidthsValue)
{
    const struct
    {
        const char* value;
        bool read;
        int first;
        int second;
    } rows[] = {{"0120 0200", true, 120, 200}, {"0120", true, 120, 0}, {"", false, 0, 0},
                {"x120 0200", false, 0, 0},    {"99999999 1", true, 100000, 999}};
    for (const auto& row : rows) {
        int first = -7;
        int second = -7;
        ASSERT_EQ(CViewLogFiles::ParseColumnWidths(QString::fromLatin1(row.value), first, second), row.read)
            << row.value;
        if (row.read) {
            EXPECT_EQ(first, row.first) << row.value;
            EXPECT_EQ(second, row.second) << row.value;
        }
    }
    EXPECT_EQ(CViewLogFiles::FormatTime(QDateTime(QDate(1850, 1, 1), QTime(0, 0), Qt::UTC), "%Y"), "");
}

TEST_F(FtpLogFilesDialogTest, HeaderClicksSortBySessionBothWaysThenByTime)
{
    CViewLogFiles dialog(app, {});
    dialog.ListView().header()->sectionClicked(1);
    EXPECT_EQ(Numbers(dialog), QList<int>({4, 2, 3, 1, 0, 5}));
    dialog.ListView().header()->sectionClicked(1);
    EXPECT_EQ(Numbers(dialog), QList<int>({5, 0, 1, 3, 2, 4}));
    dialog.ListView().header()->sectionClicked(0);
    EXPECT_EQ(Numbers(dialog), QList<int>({0, 2, 3, 1, 4, 5}));
    dialog.ListView().header()->sectionClicked(0);
    EXPECT_EQ(Numbers(dialog), QList<int>({5, 4, 1, 3, 2, 0}));
}

TEST_F(FtpLogFilesDialogTest, OpenShowsTheLogInTheViewerButNotAShortOne)
{
    CViewLogFiles dialog(app, {});
    testsupport::ScriptedDialogs dialogs;
    Select(dialog, {3});
    Button(dialog, "1065")->click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].name, "CEditLogFile");
    EXPECT_EQ(dialogs.shown()[0].caption, "beta");
    EXPECT_EQ(dialogs.shown()[0].fields.value("1064").toStdString(), "2024/03/05 14:30:01  220 Ready\n");

    Select(dialog, {4}); // 00000004.log: "short"
    Button(dialog, "1065")->click();
    EXPECT_EQ(dialogs.shown().size(), 1u);
    Select(dialog, {5}); // damaged, no line end: opens with its tail as the title
    emit dialog.ListView().itemDoubleClicked(dialog.ListView().topLevelItem(5), 0);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].caption, "longer than thirty");
}

TEST_F(FtpLogFilesDialogTest, DeleteRemovesTheSelectedFiles)
{
    CViewLogFiles dialog(app, {});
    Select(dialog, {1, 3});
    Button(dialog, "1063")->click();
    EXPECT_EQ(Numbers(dialog), QList<int>({0, 3, 4, 5}));
    EXPECT_FALSE(QFile::exists(app.LogFolder() + "00000002.log"));
    EXPECT_FALSE(QFile::exists(app.LogFolder() + "00000001.log"));
    EXPECT_TRUE(QFile::exists(app.LogFolder() + "00000003.log"));
    EXPECT_EQ(dialog.List().Count(), 4);
    EXPECT_TRUE(Button(dialog, "1064")->isEnabled());
}

TEST_F(FtpLogFilesDialogTest, DeleteAllStopsAtALogStillWritten)
{
    const QString open = app.LogFolder() + "00000001.log";
    CViewLogFiles dialog(app, [open](const QString& path) { return path == open; });
    Button(dialog, "1064")->click();
    EXPECT_EQ(Numbers(dialog), QList<int>({1, 4, 5}));
    EXPECT_TRUE(QFile::exists(open));
    EXPECT_FALSE(QFile::exists(app.LogFolder() + "notes.log"));
    EXPECT_TRUE(QFile::exists(app.LogFolder() + "00000005.log"));
    EXPECT_TRUE(Button(dialog, "1064")->isEnabled());

    CViewLogFiles again(app, {});
    Button(again, "1064")->click();
    EXPECT_EQ(again.ListView().topLevelItemCount(), 0);
    EXPECT_FALSE(Button(again, "1064")->isEnabled());
    EXPECT_TRUE(QFile::exists(app.LogFolder() + "00000006.log")); // never listed
    EXPECT_TRUE(QFile::exists(app.LogFolder() + "readme.txt"));
}

} // namespace

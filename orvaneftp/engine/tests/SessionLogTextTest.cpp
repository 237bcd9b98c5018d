// The session log files as the Log Files list reads them: the session name after the time stamp
// and "Session ", the log number of a file name, the viewer's title and content, and the list's
// order by date or session in both directions.

#include "orvaneftp/engine/app/CLogFilesList.h"
#include "orvaneftp/engine/app/SessionLogText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(SessionLogTextTest, SessionNameIsReadWithinTheFirstLine)
{
    const struct
    {
        QByteArray head;
        const char* name;
    } rows[] = {
        {"2024/03/05 14:03:22  Session host.example\r\nmore", "host.example"},
        {"2024/03/05 14:03:22  Session \xc3\xa9t\xc3\xa9\r\n", "\xc3\xa9t\xc3\xa9"},
        {"2024/03/05 14:03:22  Session no line end", "no line end"},
        {"2024/03/05 14:03:22  Session \r\n", ""},
        {"2024/03/05 14:03:22  Session", ""},       // shorter than the name's position
        {"short\r\n2024/03/05 14:03:22  Session x", ""}, // the first line is too short
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SessionLogText::SessionName(row.head), QString::fromUtf8(row.name)) << row.head.constData();
}

TEST(SessionLogTextTest, LogNumberFromTheFileName)
{
    const struct
    {
        const char* path;
        int number;
    } rows[] = {{"/logs/00000012.log", 12},       {"/logs/7.log", 7},
                {"/logs/notes.log", 0},           {"/logs/99999999999999.log", INT_MAX},
                {"00000012.log", -1},             {"/logs.d/00000003.log", 3}};
    for (const auto& row : rows)
        EXPECT_EQ(SessionLogText::LogNumber(QString::fromLatin1(row.path)), row.number) << row.path;
}

TEST(SessionLogTextTest, ViewerTitleAndContent)
{
    const struct
    {
        QByteArray bytes;
        bool opens;
        const char* title;
        const char* content;
    } rows[] = {
        {"2024/03/05 14:03:22  Session host\r\n2024/03/05 14:03:23  220 Ready\r\n", true, "host",
         "2024/03/05 14:03:23  220 Ready\r\n"},
        {"2024/03/05 14:03:22  Session host\r", true, "host", ""}, // CR is the last byte
        {"2024/03/05 14:03:22  Session host\rtail", true, "host", "tail"},
        {"2024/03/05 14:03:22  Session h", true, "h", ""},
        {"2024/03/05 14:03:22  Session", false, "", ""}, // 29 bytes: too short to open
        {"x\r\n2024/03/05 14:03:22  Session long", true, "", "2024/03/05 14:03:22  Session long"},
    };
    for (const auto& row : rows) {
        QString title = QStringLiteral("unchanged");
        QString content = QStringLiteral("unchanged");
        ASSERT_EQ(SessionLogText::SplitForViewer(row.bytes, title, content), row.opens)
            << row.bytes.constData();
        if (!row.opens) {
            EXPECT_EQ(title, "unchanged");
            continue;
        }
        EXPECT_EQ(title, QString::fromLatin1(row.title));
        EXPECT_EQ(content, QString::fromLatin1(row.content));
    }
}

CLogFilesListItem Log(int number, int minute, const char* session)
{
    CLogFilesListItem item;
    item.number = number;
    item.time = QDateTime(QDate(2024, 3, 5), QTime(14, minute), Qt::UTC);
    item.sessionName = QString::fromLatin1(session);
    return item;
}

QList<int> Numbers(const CLogFilesList& list)
{
    QList<int> numbers;
    for (int index = 0; index < list.Count(); ++index)
        numbers << list.Item(index).number;
    return numbers;
}

TEST(SessionLogTextTest, ListSortsByColumnAndTurnsOnTheSameColumn)
{
    auto list = std::make_unique<CLogFilesList>();
    list->AddItem(Log(1, 30, "beta"));
    list->AddItem(Log(2, 10, "Alpha"));
    list->AddItem(Log(3, 20, "alpha"));
    list->AddItem(Log(4, 10, "gamma"));
    // By time, then session without regard to case.
    EXPECT_EQ(Numbers(*list), QList<int>({2, 4, 3, 1}));

    list = CLogFilesList::Resort(std::move(list), CLogFilesList::kSession);
    EXPECT_TRUE(list->Ascending());
    // Two logs of one session by their times.
    EXPECT_EQ(Numbers(*list), QList<int>({2, 3, 1, 4}));
    list = CLogFilesList::Resort(std::move(list), CLogFilesList::kSession);
    EXPECT_FALSE(list->Ascending());
    EXPECT_EQ(Numbers(*list), QList<int>({4, 1, 3, 2}));
    list = CLogFilesList::Resort(std::move(list), CLogFilesList::kDateTime);
    EXPECT_TRUE(list->Ascending());
    EXPECT_EQ(list->SortColumn(), CLogFilesList::kDateTime);
    EXPECT_EQ(Numbers(*list), QList<int>({2, 4, 3, 1}));

    EXPECT_TRUE(list->RemoveAt(1));
    EXPECT_FALSE(list->RemoveAt(3));
    EXPECT_EQ(Numbers(*list), QList<int>({2, 3, 1}));
}

} // namespace

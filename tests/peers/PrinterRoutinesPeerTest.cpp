// The printer routines against a private CUPS scheduler: the queues listed, a name checked
// without regard to case, a queue's description and its paper bins; and what they give when no
// scheduler answers.
#include "common/printing/Printers.h"
#include "tests/peers/CupsScheduler.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/PeerRequired.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// GoogleTest builds a new fixture object for each test, so each one runs against its own scheduler
// holding just the two queues added in SetUp.
class PrinterRoutinesPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PEER(CupsScheduler::missing());
        ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
        // One name is all lower case and the other has a capital, so the lookup tests can differ
        // from the stored case in both directions: TESTQ for testq, second for Second.
        for (const QString& queue : {QStringLiteral("testq"), QStringLiteral("Second")})
            ASSERT_TRUE(cups.addQueue(queue)) << cups.describe().toStdString();
    }

    CupsScheduler cups;
};

TEST_F(PrinterRoutinesPeerTest, ListsTheQueues)
{
    // The list starts with an entry that is no queue; the exact comparison below fails unless the
    // call replaces the contents instead of appending.
    QStringList names{QStringLiteral("stale entry")};
    ASSERT_EQ(EnumPrinterNames(names), 0) << names.join(u'\n').toStdString();
    // Sorting keeps the test independent of the order in which the queues are reported.
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Second"), QStringLiteral("testq")}));
}

TEST_F(PrinterRoutinesPeerTest, KnowsAQueueByNameWithoutRegardToCase)
{
    // Besides the case variants, a prefix of a queue name (test) and a longer name (testq2) must
    // both fail, so only whole names match.
    const struct
    {
        const char* name;
        bool installed;
    } cases[] = {
        {"testq", true}, {"TESTQ", true}, {"second", true},
        {"test", false}, {"testq2", false}, {"", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(IsInstalledPrinter(QString::fromLatin1(each.name)), each.installed) << each.name;
}

TEST_F(PrinterRoutinesPeerTest, DescribesAQueue)
{
    PrinterInfo info;
    ASSERT_EQ(GetPrinterInfo(QStringLiteral("testq"), info), 0) << cups.describe().toStdString();
    EXPECT_EQ(info.name, QStringLiteral("testq"));
    EXPECT_EQ(info.port, QStringLiteral("file://") + cups.outputFile(QStringLiteral("testq")));
    EXPECT_EQ(info.makeAndModel, QStringLiteral("Passthrough file printer"));
    EXPECT_EQ(info.state, 3); // idle
    EXPECT_TRUE(info.acceptingJobs);

    // An unknown queue gives ENOENT and leaves the caller's structure as it was, which the preset
    // name shows.
    PrinterInfo untouched;
    untouched.name = QStringLiteral("kept");
    EXPECT_EQ(GetPrinterInfo(QStringLiteral("nosuchqueue"), untouched), ENOENT);
    EXPECT_EQ(untouched.name, QStringLiteral("kept"));
}

TEST_F(PrinterRoutinesPeerTest, ListsTheBinsOfAQueueAndTheirSources)
{
    QStringList names;
    QList<std::uint16_t> numbers;
    ASSERT_EQ(GetPrinterBinNames(QStringLiteral("testq"), QString(), names, numbers), 0)
        << cups.describe().toStdString();
    // The PPD's two paper sources, in its order, with the names it gives them; the manual feed
    // has the number a Windows profile stores for it.
    EXPECT_EQ(names, (QStringList{QString::fromLatin1(CupsScheduler::kDefaultBinText),
                                  QString::fromLatin1(CupsScheduler::kOtherBinText)}));
    ASSERT_EQ(numbers.size(), 2);
    // Only the manual feed's number is fixed; the other bin may have any number that differs from
    // it.
    EXPECT_EQ(numbers[1], 4);
    EXPECT_NE(numbers[0], numbers[1]);

    EXPECT_EQ(PaperSourceOfBin(QStringLiteral("testq"), 4), QStringLiteral("manual"));
    EXPECT_FALSE(PaperSourceOfBin(QStringLiteral("testq"), numbers[0]).isEmpty());
    // Numbers that belong to no bin give an empty source. As the first bin's source is not empty,
    // its number can be none of these four.
    for (const int bin : {0, -1, 3, 999})
        EXPECT_TRUE(PaperSourceOfBin(QStringLiteral("testq"), bin).isEmpty()) << bin;

    // Unlike GetPrinterInfo, a failed call here empties both output lists, so old bins cannot be
    // taken for those of the unknown queue.
    names = QStringList{QStringLiteral("stale")};
    numbers = {9};
    EXPECT_EQ(GetPrinterBinNames(QStringLiteral("nosuchqueue"), QString(), names, numbers), ENOENT);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(numbers.isEmpty());
}

// No scheduler at all: the list carries the error for display, nothing counts as installed.
TEST(PrinterRoutinesWithoutSchedulerTest, ReportTheFailure)
{
    const QByteArray previous = qgetenv("CUPS_SERVER");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
    // was set is kept separately for the restore below.
    const bool hadPrevious = qEnvironmentVariableIsSet("CUPS_SERVER");
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0u);
    qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(closed.port()).toUtf8());

    QStringList names;
    const int error = EnumPrinterNames(names);
    EXPECT_EQ(error, ECONNREFUSED);
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("EnumPrinters error: ")))
        << names[0].toStdString();
    EXPECT_GT(names[0].size(), QStringLiteral("EnumPrinters error: ").size());
    EXPECT_FALSE(IsInstalledPrinter(QStringLiteral("EnumPrinters error: ")));
    PrinterInfo info;
    // ECONNREFUSED, not ENOENT: a caller can tell a scheduler that does not answer from a queue
    // that does not exist.
    EXPECT_EQ(GetPrinterInfo(QStringLiteral("testq"), info), ECONNREFUSED);

    if (hadPrevious)
        qputenv("CUPS_SERVER", previous);
    else
        qunsetenv("CUPS_SERVER");
}

} // namespace

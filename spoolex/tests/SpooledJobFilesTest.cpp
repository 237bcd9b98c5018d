// Jobs found in a spool folder at start: a job removed after it was loaded takes the very files
// it was loaded from, whatever the case of the control file's extension, so that it does not come
// back at the next start.
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/tests/SpoolTestBed.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(SpooledJobFiles, RemovedJobTakesAnUpperCaseControlFileAlong)
{
    SpoolTestBed bed;
    const QString folder = bed.dataFolder() + QStringLiteral("up/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(SpoolTestBed::write(folder + QStringLiteral("dfA050host.dfa"), "x"));
    ASSERT_TRUE(SpoolTestBed::write(folder + QStringLiteral("cfA050host.CFA"), "ldfA050host\n"));

    CPrintQueue* queue = bed.queue(QStringLiteral("up"));
    ASSERT_NE(queue->FindJob(50), nullptr) << "the job was loaded from the spool folder";
    QString reply;
    ASSERT_TRUE(bed.app->RemoveJob(QStringLiteral("up"), 50, &reply, false));
    EXPECT_EQ(queue->FindJob(50), nullptr);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList())
        << "a control file left behind would bring the job back at the next start";
}

} // namespace

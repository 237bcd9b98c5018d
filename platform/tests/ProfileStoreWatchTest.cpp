#include "platform/ProfileStoreWatch.h"

#include "platform/MessagePump.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr std::uint32_t kWaitMs = 5000;

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The user's file exists; the machine's folder is not made yet. Each change, one after the other
// as an administrator and the programs make them, is told: also a change of a file that replaced
// the one first watched, and of a file whose folder was made after the watch began.
TEST(ProfileStoreWatch, EveryChangeOfEitherFileIsTold)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString user = root.filePath(QStringLiteral("config/Orvane/Termora.ini"));
    const QString machine = root.filePath(QStringLiteral("xdg/Orvane/Termora.ini"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("config/Orvane"))));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("xdg"))));
    ASSERT_TRUE(testfiles::writeBytes(user, "[Configuration]\nA=1\n"));

    int told = 0;
    platform::ProfileStoreWatch watch({user, machine}, [&] { ++told; });

    struct Step
    {
        const char* what;
        std::function<bool()> change;
    };
    const Step steps[] = {
        {"the user's file edited in place",
         [&] { return testfiles::writeBytes(user, "[Configuration]\nA=2\n"); }},
        {"the user's file replaced", [&] { return replaceFile(user, "[Configuration]\nA=3\n"); }},
        {"the replacing file edited in place",
         [&] { return testfiles::writeBytes(user, "[Configuration]\nA=4\n"); }},
        {"the machine's folder and file made",
         [&] {
             return QDir().mkpath(root.filePath(QStringLiteral("xdg/Orvane")))
                 && testfiles::writeBytes(machine, "[Configuration]\nDisableMenuBar=1\n");
         }},
        {"the machine's file edited in place",
         [&] { return testfiles::writeBytes(machine, "[Configuration]\nDisableMenuBar=0\n"); }},
        {"the machine's file removed", [&] { return QFile::remove(machine); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = told;
        ASSERT_TRUE(step.change());
        // Told once the change's burst has passed.
        EXPECT_TRUE(platform::pumpUntil([&] { return told > before && !watch.Settling(); },
                                        kWaitMs))
            << watch.WatchedPaths().join(u' ').toStdString();
    }
}

} // namespace

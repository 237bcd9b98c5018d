// Other processes: a client killed while it holds the memory lock, and a client of another user
// (both run this test program again in the role the variable PANELBRIDGE_HELPER names); a user
// whose runtime folder another user made first.
#include "panelbridge/tests/PanelbridgeTestBed.h"
#include "panelbridge/tests/SilentWindow.h"

#include "platform/RemoteWindowClient.h"
#include "platform/RobustMutex.h"

#include "testsupport/FallbackFolderOfAnotherUser.h"
#include "testsupport/Patience.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <signal.h>

namespace {

constexpr const char* kHelperVariable = "PANELBRIDGE_HELPER";

QProcess* StartHelper(QProcess& process, const char* role, const QString& runtime)
{
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHelperVariable), QString::fromLatin1(role));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=PanelbridgeHelperProcess.*")});
    return &process;
}

} // namespace

// The helper's roles. Run on its own (without the variable) it has nothing to do.
TEST(PanelbridgeHelperProcess, PlaysTheRoleItIsGiven)
{
    const char* role = std::getenv(kHelperVariable);
    if (!role)
        GTEST_SKIP() << "a helper that other tests run in a process of its own";
    PanelbridgeLibrary library(PANELBRIDGE_LIBRARY);
    ASSERT_TRUE(library.IsLoaded()) << library.error;
    if (std::strcmp(role, "hold") == 0) {
        // Session K's window never answers: the call holds the memory lock until it is killed.
        HllCall connect(1, "K");
        library.winHllapi(&connect.function, connect.data.data(), &connect.length,
                          &connect.returnCode);
        FAIL() << "the silent window answered";
    }
    if (std::strcmp(role, "foreign") == 0) {
        // Another user's library pointed at this user's runtime folder cannot use it (it has no
        // area at all: 9), sees none of this user's sessions and reaches none of its windows.
        HllCall connect(1, "A");
        library.winHllapi(&connect.function, connect.data.data(), &connect.length,
                          &connect.returnCode);
        EXPECT_EQ(connect.returnCode, 9);
        HllCall sessions(10, "", 12 * 26);
        library.winHllapi(&sessions.function, sessions.data.data(), &sessions.length,
                          &sessions.returnCode);
        EXPECT_EQ(sessions.returnCode, 9);
        EXPECT_EQ(sessions.data[0], 0xEE);
        const char* window = std::getenv("PANELBRIDGE_WINDOW");
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(platform::RemoteWindowClient::Send(hllshared::kFrameWindowClass,
                                                        std::strtoul(window, nullptr, 10),
                                                        hllshared::WM_HLLAPI_REQUEST, 'A', 1, 5000));
        // The other user's own objects go with it.
        library.Unload();
        HllEmulatorStandIn::RemoveNamedObjects();
    }
}

TEST_F(PanelbridgeTestBed, AClientKilledWhileHoldingTheLockDoesNotKeepIt)
{
    ASSERT_TRUE(emulator.Start());
    emulator.AddSession('A');
    emulator.AddSession('K');
    emulator.Record('K').FrameWindow = SilentWindow::kHandle;
    SilentWindow silent;
    ASSERT_TRUE(silent.Listen());

    QProcess helper;
    StartHelper(helper, "hold", qEnvironmentVariable("XDG_RUNTIME_DIR"));
    ASSERT_TRUE(helper.waitForStarted());
    ASSERT_TRUE(platform::pumpUntil([&silent] { return silent.CallerHoldsTheLock(); }, kPatience))
        << helper.readAll().toStdString();
    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished());

    // The call that finds the lock abandoned fails; the lock is free for the next at once.
    HllCall first(20);
    ASSERT_TRUE(caller->Call(first, kPatience));
    EXPECT_EQ(first.returnCode, 9);
    EXPECT_EQ(Call(1, "A"), 0);
    EXPECT_FALSE(SilentWindow::LockIsHeld());
}

TEST_F(PanelbridgeTestBed, AClientOfAnotherUserReachesNoSessionOfThisOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_TRUE(emulator.Start());
    emulator.AddSession('A');
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    QProcess helper;
    helper.setChildProcessModifier([uid, gid] {
        ::setgroups(0, nullptr);
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(99);
    });
    helper.setWorkingDirectory(QStringLiteral("/"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PANELBRIDGE_WINDOW"), QString::number(emulator.Handle()));
    environment.remove(QStringLiteral("HOME"));
    helper.setProcessEnvironment(environment);
    // It is pointed at this user's runtime folder, which it must not use.
    StartHelper(helper, "foreign", qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!helper.waitForStarted())
        GTEST_SKIP() << "the test program is out of the other user's reach";
    ASSERT_TRUE(helper.waitForFinished(60000));
    const QByteArray output = helper.readAll();
    if (output.contains("cannot open shared object"))
        GTEST_SKIP() << "the test program is out of the other user's reach: "
                     << output.toStdString();
    EXPECT_EQ(helper.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(emulator.Record('A').OwnerThreadId, 0u);
    EXPECT_TRUE(std::none_of(emulator.requests.begin(), emulator.requests.end(),
                             [](const auto& request) { return request.number == 1; }));
}

// A user without XDG_RUNTIME_DIR whose fallback runtime folder another user (root) made first:
// every call answers 9, and the program is told once, on its standard error, which folder stands
// in the way. Run as nobody.
TEST(PanelbridgeRuntimeFolder, AFolderAnotherUserMadeFirstIsNamedToTheProgram)
{
    testsupport::FallbackFolderOfAnotherUser taken;
    if (taken.RanAsNobody())
        return;
    if (!taken.Made())
        GTEST_SKIP() << "only root can make a folder of another user";
    // The library's standard error goes to a file while it is loaded and called.
    QTemporaryFile said;
    ASSERT_TRUE(said.open());
    taken.Use();
    const int savedError = ::dup(2);
    ASSERT_EQ(::dup2(said.handle(), 2), 2);
    std::vector<std::uint16_t> codes;
    {
        PanelbridgeLibrary library(PANELBRIDGE_LIBRARY);
        if (library.IsLoaded()) {
            const std::pair<std::uint16_t, const char*> calls[] = {{20, ""}, {1, "A"}, {10, ""}};
            for (const auto& [function, text] : calls) {
                HllCall call(function, text, function == 10 ? 12 : -1);
                library.winHllapi(&call.function, call.data.data(), &call.length, &call.returnCode);
                codes.push_back(call.returnCode);
            }
        }
    }
    std::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(savedError);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{9, 9, 9}));
    said.seek(0);
    const QByteArray text = said.readAll();
    const QByteArray line = "Panelbridge: WinHLLAPI is not available: the folder '"
        + taken.Folder() + "' belongs to another user (user id 0). "
        "It needs a folder of yours that only you may open: have that one removed, or set "
        "XDG_RUNTIME_DIR to such a folder.\n";
    EXPECT_EQ(text, line);
}

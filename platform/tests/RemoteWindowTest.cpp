// Remote window messages between processes of one user: a message sent by class and handle runs
// the handler on the GUI thread and its result comes back, with the sender's process; no window, a
// stale socket and a peer of another user id are told apart from a live window of this user; a
// connection that does not send its message in time gives its place back.
#include "platform/LocalListener.h"
#include "platform/MessagePump.h"
#include "platform/RemoteWindowClient.h"
#include "platform/RemoteWindowServer.h"
#include "platform/RuntimeFolder.h"

#include "testsupport/EnvironmentGuard.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

using platform::RemoteWindowClient;
using platform::RemoteWindowServer;

namespace {

class RemoteWindowTest : public ::testing::Test
{
protected:
    RemoteWindowTest() : runtime("XDG_RUNTIME_DIR", folder.path()) {}

    // Sends from a worker thread while this (the GUI) thread runs the events that serve it.
    std::optional<std::int64_t> SendServed(std::uint32_t handle, std::uint32_t msg,
                                           std::uint64_t wParam, std::int64_t lParam)
    {
        std::optional<std::int64_t> result;
        std::atomic<bool> done {false};
        std::thread sender([&] {
            result = RemoteWindowClient::Send("test", handle, msg, wParam, lParam, 10000);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        sender.join();
        return result;
    }

    QTemporaryDir folder;
    EnvironmentGuard runtime;
};

TEST_F(RemoteWindowTest, MessageRunsTheHandlerAndReturnsItsResult)
{
    RemoteWindowServer server;
    std::vector<std::tuple<std::uint32_t, std::uint64_t, std::int64_t, std::uint32_t>> seen;
    ASSERT_TRUE(server.Listen("test", 77, [&](std::uint32_t msg, std::uint64_t w, std::int64_t l,
                                              std::uint32_t sender) {
        seen.emplace_back(msg, w, l, sender);
        return std::int64_t(w * 1000 + std::uint64_t(l));
    }));
    EXPECT_EQ(SendServed(77, 1255, 'B', 8), std::optional<std::int64_t>('B' * 1000 + 8));
    EXPECT_EQ(SendServed(77, 1255, 'a', -3), std::optional<std::int64_t>('a' * 1000 - 3));
    ASSERT_EQ(seen.size(), 2u);
    // The sender is this process (its thread sent).
    EXPECT_EQ(seen[0], std::make_tuple(1255u, std::uint64_t('B'), std::int64_t(8),
                                       std::uint32_t(::getpid())));

    // The folder is the user's own and closed to others.
    struct stat info {};
    ASSERT_EQ(::stat(platform::RuntimeFolder::Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RemoteWindowTest, NoWindowAndStaleSocketsAreTold)
{
    EXPECT_FALSE(RemoteWindowClient::Exists("test", 78));
    EXPECT_FALSE(RemoteWindowClient::Send("test", 78, 1255, 0, 0, 1000));
    EXPECT_FALSE(RemoteWindowClient::Send("test", 0, 1255, 0, 0, 1000));

    // A socket left over by a window that ended: nobody listens, and a new window takes the name.
    const std::string path = RemoteWindowClient::SocketPath("test", 79);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(RemoteWindowClient::Exists("test", 79));
    RemoteWindowServer server;
    ASSERT_TRUE(server.Listen("test", 79, [](std::uint32_t, std::uint64_t, std::int64_t, std::uint32_t) {
        return std::int64_t(5);
    }));
    EXPECT_TRUE(RemoteWindowClient::Exists("test", 79));
    // A live window keeps its name.
    RemoteWindowServer second;
    EXPECT_FALSE(second.Listen("test", 79, [](std::uint32_t, std::uint64_t, std::int64_t, std::uint32_t) {
        return std::int64_t(6);
    }));
    EXPECT_EQ(SendServed(79, 1, 0, 0), std::optional<std::int64_t>(5));
    server.Close();
    EXPECT_FALSE(RemoteWindowClient::Exists("test", 79));
}

// Connections that hold every place of the window, sending nothing or a part of a message, keep
// other programs out only until the message wait has passed: then they go and a message gets
// through again.
TEST_F(RemoteWindowTest, ConnectionsThatDoNotSendTheirMessageGiveTheirPlaceBack)
{
    for (const bool partly : {false, true}) {
        SCOPED_TRACE(partly ? "a part of a message" : "nothing");
        RemoteWindowServer server;
        server.SetMessageWait(1500);
        ASSERT_TRUE(server.Listen("test", 81, [](std::uint32_t, std::uint64_t, std::int64_t,
                                                 std::uint32_t) { return std::int64_t(7); }));
        std::vector<int> held;
        const std::string path = RemoteWindowClient::SocketPath("test", 81);
        while (held.size() < std::size_t(platform::LocalListener::kMaxConnections)) {
            // Not blocking: the window accepts only while this thread runs its events.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.c_str());
            ASSERT_TRUE(platform::pumpUntil(
                [&] {
                    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                },
                5000));
            if (partly) {
                ASSERT_EQ(::send(fd, "RWMR", 4, MSG_NOSIGNAL), 4);
            }
            held.push_back(fd);
        }
        // The window has taken them all: the next one is closed unanswered.
        ASSERT_TRUE(platform::pumpUntil([&] { return !SendServed(81, 1, 0, 0).has_value(); }, 5000));
        // After the wait a message is answered again, the held connections closed.
        EXPECT_TRUE(platform::pumpUntil([&] { return SendServed(81, 1, 0, 0).has_value(); }, 5000));
        char byte = 0;
        EXPECT_TRUE(platform::pumpUntil(
            [&] { return ::recv(held.front(), &byte, 1, MSG_DONTWAIT) == 0; }, 5000));
        for (const int fd : held)
            ::close(fd);
    }
}

TEST_F(RemoteWindowTest, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching the user id needs root";
    RemoteWindowServer server;
    int handled = 0;
    ASSERT_TRUE(server.Listen("test", 80, [&](std::uint32_t, std::uint64_t, std::int64_t, std::uint32_t) {
        ++handled;
        return std::int64_t(1);
    }));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another effective user id that can still reach the folder, as a process of another
        // user with access to it would.
        if (::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0 || ::seteuid(65534) != 0)
            ::_exit(2);
        // The socket is reached (so the refusal below is the window's own check)...
        if (!RemoteWindowClient::Exists("test", 80))
            ::_exit(3);
        const bool refused = !RemoteWindowClient::Send("test", 80, 1255, 'A', 1, 10000);
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) != child)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(handled, 0);
}

} // namespace

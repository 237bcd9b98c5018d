// DDE conversations between a server on the GUI thread and a client on a worker thread, over the
// per-user runtime folder of a temporary XDG_RUNTIME_DIR.
#include "platform/DdeClient.h"
#include "platform/DdeCodes.h"
#include "platform/DdeMessage.h"
#include "platform/DdeServer.h"
#include "platform/MessagePump.h"
#include "platform/RuntimeFolder.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/Patience.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
namespace dde = platform::dde;

namespace {

// The server lives on the thread that runs the test body, and its callback fires while that thread
// pumps messages. Clients run on a worker thread because their calls wait for replies which the
// pumping thread has to produce. A test sets `answer` to decide the replies, lets a client run,
// then compares `seen` with what it expects.
class DdeConversationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The transaction is recorded before `answer` runs, so refused ones are in `seen` too. An
        // empty std::function would throw when called, so with no `answer` set the callback
        // returns a default DdeAnswer.
        server = std::make_unique<DdeServer>([this](const DdeTransaction& t) {
            seen.push_back(t);
            return answer ? answer(t) : DdeAnswer {};
        });
        ASSERT_TRUE(server->Register(QStringLiteral("Termora")));
    }

    // Runs the client's part on a worker thread while the GUI thread serves.
    void RunClient(const std::function<void()>& part)
    {
        std::atomic<bool> done {false};
        std::thread worker([&] {
            // An early return or a failed ASSERT inside `part` leaves just that lambda, so `done`
            // is still set and the pump loop ends at once.
            part();
            done = true;
        });
        // The thread is joined before the result is checked: a failing ASSERT returns from this
        // function, and destroying a thread that is still joinable would terminate the whole test
        // program. That ASSERT ends RunClient but not the test that called it.
        const bool finished = pumpUntil([&] { return done.load(); }, 4 * kPatience);
        worker.join();
        ASSERT_TRUE(finished);
    }

    // Reduces the log to its types, so that a test can check the order and the number of
    // transactions in one comparison.
    std::vector<std::uint32_t> SeenTypes() const
    {
        std::vector<std::uint32_t> types;
        for (const DdeTransaction& t : seen)
            types.push_back(t.type);
        return types;
    }

    // Declaration order matters here. The folder must exist before `m_runtime` reads its path, and
    // both must be in place before SetUp registers the server. Members are destroyed in reverse,
    // so the server goes first, while `seen` and `answer`, which its callback uses, are still
    // there.
    QTemporaryDir m_root;
    EnvironmentGuard m_runtime {"XDG_RUNTIME_DIR", m_root.path()};
    std::function<DdeAnswer(const DdeTransaction&)> answer;
    std::vector<DdeTransaction> seen;
    std::unique_ptr<DdeServer> server;
};

// Accepts a connect whose topic is exactly "A" and whose service is "Termora" in any letter case:
// "termora" with "A" gives 1, "termora" with "B" gives 0. Other transaction types get a default
// answer, which the tests fill in for the type they are about.
DdeAnswer acceptingTopicA(const DdeTransaction& t)
{
    DdeAnswer a;
    if (t.type == dde::XTYP_CONNECT)
        a.value = t.topic == QStringLiteral("A")
            && t.service.compare(QStringLiteral("Termora"), Qt::CaseInsensitive) == 0;
    return a;
}

} // namespace

TEST_F(DdeConversationTest, ConnectReachesOnlyAServerThatAcceptsTheTopic)
{
    answer = acceptingTopicA;
    // The results start at 1, which is neither success nor the expected refusal, so an attempt
    // that never ran cannot pass.
    std::uint32_t refused = 1, accepted = 1, otherService = 1;
    RunClient([&] {
        DdeClient client;
        refused = client.Connect(QStringLiteral("termora"), QStringLiteral("B"));
        otherService = client.Connect(QStringLiteral("Other"), QStringLiteral("A"));
        // The same client object connects after two refusals, so a failed Connect must leave it
        // usable. It is destroyed at the end of the lambda, and that is what ends the
        // conversation.
        accepted = client.Connect(QStringLiteral("termora"), QStringLiteral("A"));
    });
    EXPECT_EQ(refused, dde::DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(otherService, dde::DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(accepted, dde::DMLERR_NO_ERROR);
    // The client's end closes the conversation: the server is told once.
    ASSERT_TRUE(pumpUntil([&] { return server->ConversationCount() == 0; }, kPatience));
    // Three attempts give two XTYP_CONNECT entries: topic "B" is put to the callback and refused,
    // while the unregistered service "Other" never gets that far. The accepted attempt adds the
    // confirm and, later, the disconnect.
    EXPECT_EQ(SeenTypes(), (std::vector<std::uint32_t> {dde::XTYP_CONNECT, dde::XTYP_CONNECT,
                                                        dde::XTYP_CONNECT_CONFIRM,
                                                        dde::XTYP_DISCONNECT}));
    // Entry 2 is the confirm and entry 3 the disconnect. Both must carry the same non-zero
    // conversation handle, since that is how a callback can tell which conversation has ended.
    EXPECT_NE(seen[2].conversation, 0u);
    EXPECT_EQ(seen[3].conversation, seen[2].conversation);
}

TEST_F(DdeConversationTest, NoServerAndAnEmptyTopic)
{
    // An empty topic reaches the callback as XTYP_WILDCONNECT, which is answered with service and
    // topic pairs instead of a yes or no. The client connects to the pair offered and reports its
    // topic, here "SYSTEM".
    answer = [](const DdeTransaction& t) {
        DdeAnswer a;
        if (t.type == dde::XTYP_WILDCONNECT)
            a.pairs = {{QStringLiteral("Termora"), QStringLiteral("SYSTEM")}};
        return a;
    };
    std::uint32_t wild = 1;
    QString topic;
    RunClient([&] {
        DdeClient client;
        wild = client.Connect(QStringLiteral("Termora"), QString());
        topic = client.Topic();
    });
    EXPECT_EQ(wild, 0u);
    EXPECT_EQ(topic, QStringLiteral("SYSTEM"));

    server->Unregister();
    // Starts at 0, the success value, so the check below passes if Connect really reports the
    // failure.
    std::uint32_t none = 0;
    RunClient([&] {
        DdeClient client;
        none = client.Connect(QStringLiteral("Termora"), QStringLiteral("SYSTEM"));
    });
    EXPECT_EQ(none, dde::DMLERR_NO_CONV_ESTABLISHED);
}

// What the callback answers becomes the client's result.
TEST_F(DdeConversationTest, TransactionResults)
{
    // One row: the callback answers transactions of `type` with `value` and `data`, and the client
    // call must then return `expected`.
    struct Case
    {
        const char* name;
        std::uint32_t type;
        std::uint32_t value;
        std::optional<QByteArray> data;
        std::uint32_t expected;
    };
    // For a request the presence of data decides, not `value`: both request rows have value 0, yet
    // the one with data succeeds and the one with nullopt is not processed. The byte array is
    // built with an explicit length of 3 so that its closing NUL is part of the data compared.
    const std::vector<Case> cases {
        {"execute done", dde::XTYP_EXECUTE, dde::DDE_FACK, {}, dde::DMLERR_NO_ERROR},
        {"execute busy", dde::XTYP_EXECUTE, dde::DDE_FBUSY, {}, dde::DMLERR_BUSY},
        {"execute refused", dde::XTYP_EXECUTE, 0, {}, dde::DMLERR_NOTPROCESSED},
        {"poke done", dde::XTYP_POKE, dde::DDE_FACK, {}, dde::DMLERR_NO_ERROR},
        {"poke refused", dde::XTYP_POKE, 0, {}, dde::DMLERR_NOTPROCESSED},
        {"request data", dde::XTYP_REQUEST, 0, QByteArray("24\0", 3), dde::DMLERR_NO_ERROR},
        {"request none", dde::XTYP_REQUEST, 0, std::nullopt, dde::DMLERR_NOTPROCESSED},
        {"advise accepted", dde::XTYP_ADVSTART, 1, {}, dde::DMLERR_NO_ERROR},
        {"advise refused", dde::XTYP_ADVSTART, 0, {}, dde::DMLERR_NOTPROCESSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The conversation of the case before has ended on the server's side too.
        ASSERT_TRUE(pumpUntil([&] { return server->ConversationCount() == 0; }, kPatience));
        // Cleared after the wait above, so that entries left by the previous case do not shift the
        // fixed positions used below: 0 is the connect, 1 the confirm, 2 the transaction under
        // test.
        seen.clear();
        // The connect still goes through acceptingTopicA; the row's values replace the answer for
        // the tested type alone. The lambda refers to the loop's `c`, so it is set anew for each
        // row.
        answer = [&](const DdeTransaction& t) {
            DdeAnswer a = acceptingTopicA(t);
            if (t.type == c.type) {
                a.value = c.value;
                a.data = c.data;
            }
            return a;
        };
        // Stays 0xFFFF if the connect fails, which then shows as a mismatch instead of passing for
        // a result.
        std::uint32_t result = 0xFFFF;
        QByteArray data;
        RunClient([&] {
            DdeClient client;
            if (client.Connect(QStringLiteral("Termora"), QStringLiteral("A")) != 0)
                return;
            // The command is 9 characters plus a NUL, hence the length 10. The server side must
            // see all 10 bytes, so the terminator travels as data and is not cut off.
            if (c.type == dde::XTYP_EXECUTE)
                result = client.Execute(QByteArray("key Enter\0", 10), dde::CF_TEXT);
            else if (c.type == dde::XTYP_POKE)
                result = client.Poke(QStringLiteral("Cursor"), dde::CF_TEXT, "81");
            else if (c.type == dde::XTYP_REQUEST)
                result = client.Request(QStringLiteral("Rows"), dde::CF_TEXT, data);
            else
                result = client.StartAdvise(QStringLiteral("PS"), dde::CF_UNICODETEXT);
        });
        EXPECT_EQ(result, c.expected);
        // Rows without data expect an empty array, so a refused request must not leave anything in
        // the client's buffer.
        EXPECT_EQ(data, c.data.value_or(QByteArray()));
        // Guards the index 2 below. The size is a lower bound because the disconnect may or may
        // not have been logged by now.
        ASSERT_GE(seen.size(), 3u);
        const DdeTransaction& t = seen[2];
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.topic, QStringLiteral("A"));
        EXPECT_EQ(t.conversation, seen[1].conversation);
        if (c.type == dde::XTYP_EXECUTE) {
            EXPECT_EQ(t.data, QByteArray("key Enter\0", 10));
        }
        if (c.type == dde::XTYP_POKE) {
            EXPECT_EQ(t.item, QStringLiteral("Cursor"));
            EXPECT_EQ(t.data, QByteArray("81"));
        }
    }
}

// A callback that takes longer than the client waits: the client reports the time-out of the
// transaction's type, and the late reply does not answer the next transaction.
TEST_F(DdeConversationTest, TimeOutsAndLateReplies)
{
    // Changed on the pumping thread between client runs and read by the callback on that same
    // thread, so it needs no lock.
    std::uint32_t slowType = 0;
    answer = [&](const DdeTransaction& t) {
        DdeAnswer a = acceptingTopicA(t);
        if (t.type == slowType) {
            // Sleeping here blocks the whole server. The client waits 100 ms, so it gives up about
            // 300 ms before this reply is even sent.
            QThread::msleep(400);
            // Value and data are both set so that one branch serves all the slow types: the value
            // acknowledges execute, poke and advise, the data would answer a request. "late" can
            // be told from "quick" if a reply goes to the wrong transaction.
            a.value = dde::DDE_FACK;
            a.data = QByteArray("late");
        } else if (t.type == dde::XTYP_REQUEST) {
            a.data = QByteArray("quick");
        }
        return a;
    };
    struct Case
    {
        std::uint32_t type;
        std::uint32_t expected;
    };
    for (const Case& c : {Case {dde::XTYP_EXECUTE, dde::DMLERR_EXECACKTIMEOUT},
                          Case {dde::XTYP_POKE, dde::DMLERR_POKEACKTIMEOUT},
                          Case {dde::XTYP_ADVSTART, dde::DMLERR_ADVACKTIMEOUT}}) {
        slowType = c.type;
        std::uint32_t result = 0, next = 0xFFFF;
        QByteArray data;
        RunClient([&] {
            DdeClient client;
            ASSERT_EQ(client.Connect(QStringLiteral("Termora"), QStringLiteral("A")), 0u);
            if (c.type == dde::XTYP_EXECUTE)
                result = client.Execute("x", dde::CF_TEXT, 100);
            else if (c.type == dde::XTYP_POKE)
                result = client.Poke(QStringLiteral("i"), dde::CF_TEXT, "x", 100);
            else
                result = client.StartAdvise(QStringLiteral("i"), dde::CF_TEXT, 100);
            // Sent while the server may still be asleep, so the late reply arrives first on the
            // same connection. The client has to pass over it and go on waiting for the answer to
            // this request.
            next = client.Request(QStringLiteral("i"), dde::CF_TEXT, data);
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(next, 0u);
        EXPECT_EQ(data, QByteArray("quick"));
    }
    // Requests are tested apart from the loop, because the follow-up call there is itself a
    // request and would be slow as well.
    slowType = dde::XTYP_REQUEST;
    std::uint32_t request = 0;
    RunClient([&] {
        DdeClient client;
        QByteArray data;
        ASSERT_EQ(client.Connect(QStringLiteral("Termora"), QStringLiteral("A")), 0u);
        request = client.Request(QStringLiteral("i"), dde::CF_TEXT, data, 100);
    });
    EXPECT_EQ(request, dde::DMLERR_DATAACKTIMEOUT);
}

TEST_F(DdeConversationTest, AdviseLoopsSendUpdatesUntilStopped)
{
    // Accepts a loop on item "PS" and no other. The update text carries the requested format, so
    // CF_UNICODETEXT, which is 13, yields "screen 13" and shows that the loop's own format was
    // asked for.
    answer = [](const DdeTransaction& t) {
        DdeAnswer a = acceptingTopicA(t);
        if (t.type == dde::XTYP_ADVSTART)
            a.value = t.item == QStringLiteral("PS");
        if (t.type == dde::XTYP_ADVREQ)
            a.data = QByteArray("screen ") + QByteArray::number(t.format);
        return a;
    };
    // Keeps the two threads in step: 1 means the loop is running, 2 that it has been stopped, 3
    // that the client is done. RunClient does not fit here, since the server has to post between
    // the client's steps.
    std::atomic<int> stage {0};
    QString item;
    QByteArray data;
    bool updated = false, afterStop = true;
    std::uint32_t refusedItem = 0;
    std::thread worker([&] {
        DdeClient client;
        if (client.Connect(QStringLiteral("Termora"), QStringLiteral("A")) == 0
            && client.StartAdvise(QStringLiteral("PS"), dde::CF_UNICODETEXT) == 0) {
            refusedItem = client.StartAdvise(QStringLiteral("Other"), dde::CF_TEXT);
            stage = 1;
            updated = client.WaitForAdvise(kPatience, item, data);
            // The loop was started as "PS" and is stopped as "ps", so item names must match
            // without regard to case.
            client.StopAdvise(QStringLiteral("ps"), dde::CF_UNICODETEXT);
            stage = 2;
            QString more;
            QByteArray moreData;
            afterStop = client.WaitForAdvise(300, more, moreData);
        }
        stage = 3;
    });
    ASSERT_TRUE(pumpUntil([&] { return stage >= 1; }, kPatience));
    // The result is the number of loops the post matched. Topic and item are given in lower case
    // and still match, while the client receives the item as "PS", the spelling it subscribed
    // with.
    EXPECT_EQ(server->PostAdvise(QStringLiteral("a"), QStringLiteral("ps")), 1);
    ASSERT_TRUE(pumpUntil([&] { return stage >= 2; }, kPatience));
    // The condition never holds, so this just pumps for 50 ms and lets the server handle the stop
    // before the next post. That post must find no loop and return 0.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(server->PostAdvise(QStringLiteral("A"), QStringLiteral("PS")), 0);
    pumpUntil([&] { return stage >= 3; }, kPatience);
    worker.join();
    EXPECT_EQ(refusedItem, dde::DMLERR_NOTPROCESSED);
    EXPECT_TRUE(updated);
    EXPECT_EQ(item, QStringLiteral("PS"));
    EXPECT_EQ(data, QByteArray("screen 13"));
    EXPECT_FALSE(afterStop);
}

// A client that starts an advise loop and stops reading: the server keeps a bounded backlog for
// it, and when it reads again the last update it gets is the newest one.
TEST_F(DdeConversationTest, AClientThatDoesNotReadGetsTheNewestUpdateNotEveryOne)
{
    constexpr int kUpdates = 200;
    // Doubles as the loop counter of the posts below, so each answer carries the number of the
    // post it was fetched for. After the loop it is 200, so data fetched later would begin "200x"
    // and fail the final check.
    int serial = 0;
    answer = [&](const DdeTransaction& t) {
        DdeAnswer a = acceptingTopicA(t);
        if (t.type == dde::XTYP_ADVSTART)
            a.value = 1;
        if (t.type == dde::XTYP_ADVREQ)
            a.data = QByteArray::number(serial) + QByteArray(64 * 1024, 'x');
        return a;
    };
    std::atomic<int> stage {0};
    int received = 0;
    QByteArray last;
    std::thread worker([&] {
        DdeClient client;
        if (client.Connect(QStringLiteral("Termora"), QStringLiteral("A")) == 0
            && client.StartAdvise(QStringLiteral("PS"), dde::CF_TEXT) == 0) {
            stage = 1;
            // The client holds an open loop but makes no call that reads, so updates pile up
            // between the two sides until all posts are made.
            while (stage < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            QString item;
            QByteArray data;
            // Ends after one second without an update; `last` then holds the final one delivered.
            while (client.WaitForAdvise(1000, item, data)) {
                ++received;
                last = data;
            }
        }
        stage = 3;
    });
    ASSERT_TRUE(pumpUntil([&] { return stage >= 1; }, kPatience));
    // Each post still reports one matching loop, even when the backlog is full. 200 updates of 64
    // KB come to about 12.5 MB.
    for (serial = 0; serial < kUpdates; ++serial)
        EXPECT_EQ(server->PostAdvise(QStringLiteral("A"), QStringLiteral("PS")), 1);
    stage = 2;
    pumpUntil([&] { return stage >= 3; }, 4 * kPatience);
    worker.join();
    EXPECT_GT(received, 0);
    // Fewer than 100 of the 200 may arrive, which shows that updates were discarded and not all
    // queued. The "x" after the number keeps "19" from being taken for "199".
    EXPECT_LT(received, kUpdates / 2);
    EXPECT_TRUE(last.startsWith(QByteArray::number(kUpdates - 1) + 'x'));
}

TEST_F(DdeConversationTest, ServerDisconnectEndsTheConversationWithoutTellingItself)
{
    answer = acceptingTopicA;
    std::atomic<int> stage {0};
    std::uint32_t afterEnd = 0;
    std::thread worker([&] {
        DdeClient client;
        if (client.Connect(QStringLiteral("Termora"), QStringLiteral("A")) == 0) {
            stage = 1;
            while (stage == 1)
                QThread::msleep(5);
            afterEnd = client.Execute("x", dde::CF_TEXT, 2000);
        }
        stage = 3;
    });
    // Both conditions are needed: the client must know it is connected, and the confirm must be
    // logged, because its entry supplies the handle for Disconnect.
    ASSERT_TRUE(pumpUntil([&] { return stage >= 1 && seen.size() >= 2; }, kPatience));
    server->Disconnect(seen[1].conversation);
    stage = 2;
    pumpUntil([&] { return stage == 3; }, kPatience);
    worker.join();
    EXPECT_EQ(afterEnd, dde::DMLERR_NO_CONV_ESTABLISHED);
    // No XTYP_DISCONNECT follows, because the callback is not told about an end that the server's
    // own side asked for.
    EXPECT_EQ(SeenTypes(), (std::vector<std::uint32_t> {dde::XTYP_CONNECT,
                                                        dde::XTYP_CONNECT_CONFIRM}));
}

// A peer that sends what is no message, or claims a body beyond the limit, is dropped unanswered.
TEST_F(DdeConversationTest, MalformedMessagesDropThePeer)
{
    answer = acceptingTopicA;
    const QByteArray path = QFile::encodeName(server->EndpointPath());
    // The first input claims a body of 0xffffffff bytes. The second claims 2 bytes, which is
    // within the limit but too short to hold a message.
    for (const QByteArray& bytes : {QByteArray::fromHex("ffffffff00"),
                                    QByteArray::fromHex("0000000201020304")}) {
        // Starts at 1 so that a failed connect or write cannot pass. A read of 0 means the server
        // closed the connection without sending anything.
        ssize_t got = 1;
        RunClient([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // The structure is zero-initialised, so the path, copied without its terminator, is
            // still followed by a NUL.
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
                && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()) {
                char buffer[64];
                got = ::read(fd, buffer, sizeof(buffer));
            }
            ::close(fd);
        });
        EXPECT_EQ(got, 0);
    }
    // Neither peer got as far as a conversation, so the callback heard of no connect and no
    // disconnect.
    EXPECT_TRUE(seen.empty());
}

// A client that asks and asks and never reads its replies is dropped once its unread replies pass
// the connection's bound; the server goes on answering another client.
TEST_F(DdeConversationTest, AClientThatNeverReadsItsRepliesIsDroppedAndTheServerGoesOn)
{
    answer = [](const DdeTransaction& t) {
        DdeAnswer a = acceptingTopicA(t);
        if (t.type == dde::XTYP_REQUEST)
            a.data = QByteArray(64 * 1024, 'x');
        return a;
    };
    const QByteArray path = QFile::encodeName(server->EndpointPath());
    int sent = 0;
    bool refused = false;
    RunClient([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return;
        DdeMessage connect;
        connect.kind = DdeMessage::Connect;
        connect.first = DdeMessage::Name(QStringLiteral("Termora"));
        connect.second = DdeMessage::Name(QStringLiteral("A"));
        // The connect message goes out in the same send as the first request, and the buffer is
        // cleared after that. The server must therefore handle several messages arriving together.
        QByteArray bytes = connect.Encode();
        // Far more replies than any bound takes: 64 MB.
        for (sent = 0; sent < 1024 && !refused; ++sent) {
            DdeMessage request;
            request.kind = DdeMessage::Request;
            request.id = std::uint32_t(sent + 1);
            request.format = dde::CF_TEXT;
            request.first = DdeMessage::Name(QStringLiteral("PS"));
            bytes += request.Encode();
            // Once the server has dropped the connection, sending fails. MSG_NOSIGNAL turns that
            // into an error result; without it SIGPIPE would end the whole test program.
            refused = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL)
                      != bytes.size();
            bytes.clear();
        }
        ::close(fd);
    });
    EXPECT_TRUE(refused) << sent << " requests sent";
    // Unlike an end through server->Disconnect, a dropped client is reported to the callback, so
    // the disconnect is the last entry.
    EXPECT_TRUE(pumpUntil([&] { return !seen.empty() && seen.back().type == dde::XTYP_DISCONNECT; },
                          kPatience));

    QByteArray data;
    std::uint32_t result = 1;
    RunClient([&] {
        DdeClient client;
        if (client.Connect(QStringLiteral("Termora"), QStringLiteral("A")) == 0)
            result = client.Request(QStringLiteral("PS"), dde::CF_TEXT, data, 2000);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(data.size(), 64 * 1024);
}

TEST(DdeMessageTest, DecodeChecksEveryLength)
{
    DdeMessage message;
    message.kind = DdeMessage::Poke;
    message.id = 7;
    message.format = dde::CF_TEXT;
    message.first = "Cursor";
    message.data = QByteArray("81\0", 3);
    const QByteArray bytes = message.Encode();

    DdeMessage decoded;
    qsizetype used = 0;
    // The four extra bytes stand for the start of another message. Decode must leave them alone
    // and report in `used` where the next message begins.
    ASSERT_EQ(DdeMessage::Decode(bytes + "next", decoded, used), DdeMessage::State::Complete);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(decoded.kind, DdeMessage::Poke);
    EXPECT_EQ(decoded.id, 7u);
    EXPECT_EQ(decoded.first, QByteArray("Cursor"));
    EXPECT_EQ(decoded.data, QByteArray("81\0", 3));
    // Every proper prefix, the empty one included, is Incomplete and not Invalid, so a reader of a
    // stream knows to wait for more bytes instead of dropping the peer.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(DdeMessage::Decode(bytes.left(cut), decoded, used),
                  DdeMessage::State::Incomplete)
            << cut;

    // A string length that runs past the body.
    QByteArray broken = bytes;
    // Offset 20 lies in the length of the first string, and 0x7F claims far more than the 6 bytes
    // of "Cursor". The offset follows the encoded layout and must change with it.
    broken[4 + 13 + 3] = char(0x7F);
    EXPECT_EQ(DdeMessage::Decode(broken, decoded, used), DdeMessage::State::Invalid);
    // A body beyond the limit is refused before anything of it has come.
    EXPECT_EQ(DdeMessage::Decode(QByteArray::fromHex("7fffffff"), decoded, used),
              DdeMessage::State::Invalid);
}

// Another user reaches no conversation: the folder is closed to it, and when the folder has been
// opened up by mistake the server still drops the peer by its user id.
TEST_F(DdeConversationTest, AnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    answer = acceptingTopicA;
    const QByteArray folder = QByteArray::fromStdString(RuntimeFolder::Name());
    const QByteArray path = QFile::encodeName(server->EndpointPath());
    // QTemporaryDir creates a folder for its owner alone. Opening the outer one lets the other
    // user get as far as the runtime folder, so the first attempt tests that folder's own
    // permissions.
    ASSERT_EQ(::chmod(m_root.path().toLocal8Bit().constData(), 0755), 0);

    // The child: as user 65534, the client's own connect, then a raw connect; exit code
    // 1 = the client connected, 2 = the raw peer got an answer, 3 = the raw connect failed.
    const auto attempt = [&]() -> int {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. Exit code 9 keeps a failed switch apart from the results below. The child
            // leaves through _exit throughout, so it runs none of the destructors or test
            // reporting inherited from the parent.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(9);
            DdeClient client;
            if (client.Connect(QStringLiteral("Termora"), QStringLiteral("A"), 2000) == 0)
                ::_exit(1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                ::_exit(3);
            DdeMessage connect;
            connect.kind = DdeMessage::Connect;
            connect.first = "Termora";
            connect.second = "A";
            const QByteArray bytes = connect.Encode();
            // The server may already have dropped the peer: no SIGPIPE for the child.
            if (::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) < 0)
                ::_exit(0);
            char buffer[64];
            ::_exit(::read(fd, buffer, sizeof(buffer)) > 0 ? 2 : 0);
        }
        int status = -1;
        // WNOHANG lets the parent go on pumping while the child runs. A blocking wait would stop
        // the server, and the child would sit waiting for it.
        pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, kPatience);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // First the closed folder must stop even the raw connect. With folder and socket opened to
    // all, the connect can succeed, but the peer must still get no answer, hence 0.
    EXPECT_EQ(attempt(), 3);
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    EXPECT_EQ(attempt(), 0);
    EXPECT_TRUE(seen.empty());
}

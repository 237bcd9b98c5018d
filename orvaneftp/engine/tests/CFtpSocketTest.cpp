// The FTP connections against a server side the test drives itself on the loopback interface:
// reply lines of the control connection, the trace, passive and active data connections, the
// listener's refusal of strangers, time-outs, and a TLS handshake that does not hold the thread.
#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/tests/FtpLoopbackControl.h"
#include "orvaneftp/engine/tests/FtpSocketOwnerRecorder.h"
#include "platform/AsyncSocket.h"
#include "testsupport/LoopbackFarEnd.h"

#include <gtest/gtest.h>

#include <vector>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The sockets report to owner, which records replies, log lines, trace and listings; control talks
// to server, the far end played by the test. Members are destroyed in reverse order, so owner,
// declared first, outlives the control connection that was given its address.
class FtpSocketLoopbackTest : public ::testing::Test
{
protected:
    // The second argument is false for the control connection and true for the data connections
    // made by MakeData.
    void SetUp() override { control.SetOwner(&owner, false); }

    void ConnectControl() { ConnectLoopbackControl(control, owner, server); }

    // A data connection of the same session.
    std::unique_ptr<CFtpSocket> MakeData()
    {
        // The new connection is given the addresses of owner and control, so it must not outlive
        // the fixture. The tests keep it in a local pointer, which is gone before the fixture's
        // members are.
        auto data = std::make_unique<CFtpSocket>();
        data->SetOwner(&owner, true);
        data->SetControlConnection(&control);
        return data;
    }

    // Connects the data connection to the far end as a PASV reply naming 127.0.0.1 and the far
    // end's port directs it, lets the far end accept, and waits for the connect's report (which
    // is then taken off the replies).
    void ConnectPassive(CFtpSocket& data, LoopbackFarEnd& farEnd)
    {
        // The port goes in as two numbers, high byte first, as a PASV reply carries it: 50000
        // becomes 195 and 80, since 195 * 256 + 80 = 50000.
        ASSERT_EQ(data.ConnectData(127, 0, 0, 1, int(farEnd.port() / 256),
                                   int(farEnd.port() % 256)),
                  200);
        // A failed ASSERT only leaves this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a connection that was
        // never made.
        ASSERT_TRUE(farEnd.accept());
        ASSERT_TRUE(owner.waitForReplies(1));
        ASSERT_EQ(owner.lastCode(), 200);
        owner.replies.clear();
    }

    FtpSocketOwnerRecorder owner;
    CFtpSocket control;
    LoopbackFarEnd server;
};

// Pumps a little so that anything under way arrives.
void settleFtpSocket()
{
    // The condition is never true, so this pumps for the full 50 ms. It is used where a test wants
    // to see that nothing further arrives, which no condition could wait for.
    platform::pumpUntil([] { return false; }, 50);
}

// A blocking client socket on the given local address, connected to 127.0.0.1:port; -1 when the
// local address cannot be used.
int connectFromFtpTest(const char* localAddress, unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, localAddress, &local.sin_addr);
    sockaddr_in remote = LoopbackFarEnd::loopback(port);
    // Binding before connecting fixes the source address, which is what a listener sees as its
    // peer. The local port stays 0, so the system picks a free one. On success the caller owns the
    // descriptor and has to close it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the peer has closed (or reset) the connection, waiting up to the far end's deadline.
bool ftpTestPeerEnded(int fd)
{
    // The listener under test runs on this same thread and can close a connection only while
    // events are pumped; a blocking recv here would wait for something that could never happen.
    return platform::pumpUntil(
        [fd] {
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            // A result of 0 is an orderly close and an error other than "nothing there yet" is a
            // reset; both count as ended. A byte that does arrive is dropped and the wait goes on.
            return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        LoopbackFarEnd::kDeadlineMs);
}

// One row of the table below: what the server writes, which codes must reach the owner, and one
// log line to look for. The number before the logged text is its kind: 5 for a reply line, 6 for
// an error.
struct ReplyCase
{
    const char* what;
    std::vector<QByteArray> pieces; // written one after the other
    std::vector<int> codes;         // replies handed on, in order
    const char* logged;             // a log line that must be there ("kind text")
};

TEST_F(FtpSocketLoopbackTest, ReplyLinesAreHandedOnOncePerCompleteReply)
{
    const std::vector<ReplyCase> cases = {
        {"multi-line reply", {"220-Welcome\r\n220-second line\r\n220 ready\r\n"}, {220},
         "5 220-second line"},
        {"inner lines without a code", {"211-Features:\r\n EPSV\r\n UTF8\r\n211 End\r\n"}, {211},
         "5  EPSV"},
        {"reply split over two reads", {"331 Pass", "word required\r\n"}, {331},
         "5 331 Password required"},
        {"line end split after CR", {"200 ok\r", "\n"}, {200}, "5 200 ok"},
        {"two replies in one read", {"200 ok\r\n226 done\r\n"}, {200, 226}, "5 226 done"},
        {"lone LF keeps the next line whole", {"200 ok\n331 next\n"}, {200, 331}, "5 331 next"},
        {"a lone CR is an ordinary character", {"200 a\rb\r\n"}, {200}, "5 200 a\rb"},
        {"class 5 is logged as an error", {"550 No such file\r\n"}, {550}, "6 550 No such file"},
        {"class 4 is a reply too", {"421 Service closing\r\n"}, {421}, "5 421 Service closing"},
        {"a text line that looks final inside a multi-line reply",
         {"250-Folder notes:\r\n200 this is text\r\n250 CWD done\r\n"}, {250},
         "5 200 this is text"},
        {"a multi-line reply ends only with its own code",
         {"230-Welcome\r\n", "331 not the end\r\n230 Login successful\r\n"}, {230},
         "5 230 Login successful"},
    };
    for (const ReplyCase& replyCase : cases) {
        SCOPED_TRACE(replyCase.what);
        // Each case gets a new connection, so that an unfinished line or reply from one case
        // cannot run into the next.
        control.Close();
        server.close();
        ConnectControl();
        for (std::size_t i = 0; i < replyCase.pieces.size(); ++i) {
            ASSERT_TRUE(server.writeHandedOn(replyCase.pieces[i]));
            settleFtpSocket();
            // No piece but the last may produce a reply. "331 Pass" has no line end, "200 ok\r"
            // still waits for the byte after the CR, and "230-Welcome\r\n" is a whole line that
            // only opens a reply.
            if (i + 1 < replyCase.pieces.size()) {
                EXPECT_TRUE(owner.replies.empty()) << "handed on before the line was complete";
            }
        }
        ASSERT_TRUE(owner.waitForReplies(replyCase.codes.size()));
        // Pumping once more gives a reply that was handed on twice the time to show up in the
        // exact comparison of codes.
        settleFtpSocket();
        EXPECT_EQ(owner.codes(), replyCase.codes);
        EXPECT_TRUE(owner.log.contains(QString::fromLatin1(replyCase.logged)))
            << owner.log.join('|').toStdString();
        for (const auto& reply : owner.replies) {
            // Replies of the control connection carry closeFlag 1; the time-out and the refused
            // listing of a data connection, tested further down, carry 0.
            EXPECT_EQ(reply.closeFlag, 1);
        }
    }
}

// A server that never ends its line or its reply cannot make the connection grow without bound:
// past the cap the request ends with 912 and the session's connection closes.
TEST_F(FtpSocketLoopbackTest, EndlessReplyLinesAndRepliesEndTheRequest)
{
    // Ten bytes over the cap even without the "220 " in front: with 65536 as the cap the whole
    // line is 65550 characters long.
    const QByteArray longLine(CFtpSocket::kLongestReplyLine + 10, 'x');
    QByteArray manyLines = "220-Welcome\r\n";
    // Each added line is 1006 bytes (4 + 1000 + 2), far below the cap for one line, so only the
    // total of the reply can end the request. Starting from 13 bytes it takes 1043 of them to pass
    // 1048576.
    while (manyLines.size() <= CFtpSocket::kLongestReply)
        manyLines += "220-" + QByteArray(1000, 'y') + "\r\n";
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* logged;
    } cases[] = {
        {"a line without an end", "220 " + longLine, "6 Reply line longer than 65536 bytes"},
        {"a whole line over the cap", "220 " + longLine + "\r\n",
         "6 Reply line longer than 65536 bytes"},
        {"a multi-line reply without an end", manyLines, "6 Reply longer than 1048576 bytes"},
    };
    for (const auto& replyCase : cases) {
        SCOPED_TRACE(replyCase.what);
        control.Close();
        server.close();
        owner.replies.clear();
        owner.log.clear();
        ConnectControl();
        ASSERT_TRUE(server.write(replyCase.bytes));
        ASSERT_TRUE(owner.waitForReplies(1));
        // The comparison is exact: one 912 and nothing else, so neither the code 220 at the start
        // of the bytes nor a second report may come through.
        EXPECT_EQ(owner.codes(), std::vector<int>{912});
        EXPECT_EQ(owner.replies[0].closeFlag, 1);
        EXPECT_EQ(owner.replies[0].error, EMSGSIZE);
        EXPECT_TRUE(owner.log.contains(QString::fromLatin1(replyCase.logged)))
            << owner.log.join('|').toStdString();
    }
}

TEST_F(FtpSocketLoopbackTest, ReplyTextAndAnnouncedSizeReachTheSession)
{
    ConnectControl();
    std::vector<QByteArray> texts;
    // The text is fetched inside the reply callback, while that reply is the current one, and
    // copied because the pointer leads into memory this test does not own. Both replies arrive in
    // one write, so fetching after the wait would be too late for the first.
    owner.afterReply = [&](int) {
        int count = 0;
        const char* text = control.GetReceived(count);
        texts.emplace_back(text, count);
    };
    ASSERT_TRUE(server.writeHandedOn("150-Opening\r\n150 BINARY data for big.bin "
                                     "(1234567890123 bytes).\r\n227 Entering Passive Mode "
                                     "(127,0,0,1,4,1)\r\n"));
    ASSERT_TRUE(owner.waitForReplies(2));
    // The number needs more than 32 bits and stands on the last line of the reply, not the first.
    // The 227 reply that follows also has a parenthesis, but its 127 must not replace the size.
    EXPECT_EQ(owner.announcedSize, 1234567890123u);
    ASSERT_EQ(texts.size(), 2u);
    // The text is the whole multi-line reply with its line ends, and it stops exactly before the
    // 227 that came along in the same write.
    EXPECT_EQ(texts[0], QByteArray("150-Opening\r\n150 BINARY data for big.bin "
                                   "(1234567890123 bytes).\r\n"));
    EXPECT_EQ(texts[1], QByteArray("227 Entering Passive Mode (127,0,0,1,4,1)\r\n"));
    EXPECT_EQ(owner.receivedBytes, 0u) << "the counter restarts when the buffer was used up";
}

TEST_F(FtpSocketLoopbackTest, KeepAliveRepliesAreNotLogged)
{
    ConnectControl();
    // In this state of the owner the reply line stays out of the log, while the reply itself is
    // handed on as usual.
    owner.state = 38;
    ASSERT_TRUE(server.writeHandedOn("200 NOOP ok\r\n"));
    ASSERT_TRUE(owner.waitForReplies(1));
    EXPECT_EQ(owner.lastCode(), 200);
    EXPECT_TRUE(owner.log.isEmpty()) << owner.log.join('|').toStdString();
}

TEST_F(FtpSocketLoopbackTest, SecretsAreMaskedInTheTraceButSentWhole)
{
    // The lower-case "pass" is here because the masking must not depend on how the command is
    // spelled.
    const std::vector<QByteArray> commands = {"PASS s3cr3t\r\n", "pass s3cr3t\r\n",
                                              "ACCT s3cr3t\r\n"};
    for (const QByteArray& command : commands) {
        SCOPED_TRACE(command.constData());
        control.Close();
        server.close();
        ConnectControl();
        owner.trace.clear();
        control.SetSendBuffer(command.constData(), int(command.size()));
        // SetSendBuffer names the bytes and OnSend starts the writing, so the order matters. The
        // command stays alive until the far end has read it all.
        control.OnSend(0);
        EXPECT_EQ(server.read(command.size()), command);
        EXPECT_FALSE(owner.trace.contains("s3cr3t")) << owner.trace.constData();
        // The trace still shows that a command was sent: '>' marks the direction and the four
        // letters of the command follow as they were written, for example ">pass".
        EXPECT_TRUE(owner.trace.startsWith('>' + command.left(4))) << owner.trace.constData();
        server.clearReceived();
    }
    owner.trace.clear();
    // The counterpart: a command without a secret is traced in full, line end included, so the
    // masking is not simply applied to whatever is sent.
    const QByteArray user = "USER bob\r\n";
    control.SetSendBuffer(user.constData(), int(user.size()));
    control.OnSend(0);
    EXPECT_EQ(server.read(user.size()), user);
    EXPECT_EQ(owner.trace, '>' + user);
}

TEST_F(FtpSocketLoopbackTest, ServerClosingTheControlConnectionIsReported)
{
    ConnectControl();
    // No reply bytes were sent and no command is waiting, yet the close must still reach the
    // owner, as code 911.
    server.close();
    ASSERT_TRUE(owner.waitForReplies(1));
    EXPECT_EQ(owner.lastCode(), 911);
    EXPECT_EQ(owner.replies.back().closeFlag, 1);
}

TEST_F(FtpSocketLoopbackTest, PassiveDataGoesToTheControlPeerWhateverThePasvReplyNames)
{
    ConnectControl();
    LoopbackFarEnd dataServer;
    auto data = MakeData();
    const unsigned port = dataServer.port();
    // A hostile or misconfigured server names an address of somebody else.
    ASSERT_EQ(data->ConnectData(192, 0, 2, 7, int(port / 256), int(port % 256)), 200);
    ASSERT_TRUE(dataServer.accept());
    ASSERT_TRUE(owner.waitForReplies(1));
    EXPECT_EQ(owner.lastCode(), 200);
    // Of the six numbers given to ConnectData only the port was used; the host was replaced by the
    // peer of the control connection.
    EXPECT_EQ(CFtpSocket::AddressText(data->TargetAddress()), "127.0.0.1");

    // Download: more than one block, then the end of the file.
    QByteArray payload;
    for (int i = 0; i < 20000; ++i)
        payload.append(char(i * 7));
    ASSERT_TRUE(dataServer.write(payload));
    dataServer.close();
    QByteArray received;
    char buffer[CFtpSocket::kBlockSize];
    // Each round is one read request: old reports are cleared, the buffer is set, then OnReceive
    // asks for the bytes. The limit of 20 keeps a download that never reports its end from looping
    // for good.
    for (int reads = 0; reads < 20; ++reads) {
        owner.replies.clear();
        data->SetReceiveBuffer(buffer);
        data->OnReceive(0);
        ASSERT_TRUE(owner.waitForReplies(1));
        ASSERT_EQ(owner.lastCode(), 200);
        // The end of the file is also a 200 reply, told apart only by a count of 0. Starting at -1
        // keeps a count that was never set from being taken for that end.
        int count = -1;
        const char* delivered = data->GetReceived(count);
        if (count == 0)
            break;
        // The bytes are put straight into the caller's buffer, so the buffer has to stay valid
        // until the reply has come.
        EXPECT_EQ(delivered, buffer);
        received.append(buffer, count);
    }
    EXPECT_EQ(received, payload);
    EXPECT_FALSE(data->HasSocket()) << "the end of the file closes the data connection";
}

// A read request takes as much as the connection holds, up to the caller's buffer: a large
// buffer moves a download in few requests, and a small one is never written past its end.
TEST_F(FtpSocketLoopbackTest, ADataReadFillsTheCallersBufferAndNoMore)
{
    ConnectControl();
    // The payload of 100000 bytes is larger than both buffers. With 1000 it takes 100 full reads,
    // with 65536 one full read and one of 34464; a last read with count 0 follows in both cases,
    // well within the 200 rounds allowed.
    for (const int size : {1000, 65536}) {
        SCOPED_TRACE(size);
        LoopbackFarEnd dataServer;
        auto data = MakeData();
        ASSERT_NO_FATAL_FAILURE(ConnectPassive(*data, dataServer));
        QByteArray payload;
        // The i / 256 term shifts the pattern from one 256-byte block to the next, so a lost block
        // or two swapped neighbours show up, which i * 13 alone would hide.
        for (int i = 0; i < 100000; ++i)
            payload.append(char(i * 13 + i / 256));
        ASSERT_TRUE(dataServer.write(payload));
        dataServer.close();
        // A guard byte after the caller's buffer.
        QByteArray buffer(size + 1, '\x5A');
        QByteArray received;
        std::vector<int> counts;
        for (int reads = 0; reads < 200; ++reads) {
            owner.replies.clear();
            data->SetReceiveBuffer(buffer.data(), size);
            data->OnReceive(0);
            ASSERT_TRUE(owner.waitForReplies(1));
            ASSERT_EQ(owner.lastCode(), 200);
            int count = -1;
            data->GetReceived(count);
            ASSERT_LE(count, size);
            // Checked after every read, the empty last one included, because the guard byte sits
            // directly behind the size bytes the connection may use.
            ASSERT_EQ(buffer.at(size), '\x5A') << "written past the caller's buffer";
            if (count == 0)
                break;
            // The empty read at the end has already left the loop, so counts holds only reads that
            // brought data, and just its last entry may be short.
            counts.push_back(count);
            received.append(buffer.constData(), count);
        }
        EXPECT_EQ(received, payload);
        // The bytes were all there: every read but the last filled its buffer.
        ASSERT_FALSE(counts.empty());
        for (std::size_t i = 0; i + 1 < counts.size(); ++i)
            EXPECT_EQ(counts[i], size) << "read " << i;
    }
}

TEST_F(FtpSocketLoopbackTest, PassiveUploadAndListingCollection)
{
    ConnectControl();
    {
        LoopbackFarEnd dataServer;
        auto data = MakeData();
        ASSERT_NO_FATAL_FAILURE(ConnectPassive(*data, dataServer));
        const QByteArray upload(100000, 'u');
        owner.replies.clear();
        data->SetSendBuffer(upload.constData(), int(upload.size()));
        data->OnSend(0);
        // The far end reads before the reply is awaited: the upload may not fit into the sockets'
        // own buffers, and then the write can finish only while somebody takes the bytes.
        EXPECT_EQ(dataServer.read(upload.size()), upload);
        ASSERT_TRUE(owner.waitForReplies(1));
        EXPECT_EQ(owner.lastCode(), 200) << "the write request is done";
    }
    {
        owner.replies.clear();
        LoopbackFarEnd dataServer;
        auto data = MakeData();
        // The mode is set before the connect, so that the first bytes already go to the listing.
        // In this mode the test sets no receive buffer and asks for no reads; the connection
        // collects by itself.
        data->SetMode(CFtpSocket::ModeListing);
        ASSERT_NO_FATAL_FAILURE(ConnectPassive(*data, dataServer));
        const QByteArray listing =
            "-rw-r--r--   1 ftp ftp  10 Jan 01 12:00 a.txt\r\n"
            "drwxr-xr-x   2 ftp ftp 4096 Jan 01 12:00 sub\r\n";
        // The cut after 30 bytes falls inside the first line, and the pumping makes the two parts
        // arrive separately. The listing must still come out in one piece.
        ASSERT_TRUE(dataServer.write(listing.left(30)));
        settleFtpSocket();
        ASSERT_TRUE(dataServer.write(listing.mid(30)));
        dataServer.close();
        ASSERT_TRUE(platform::pumpUntil([&] { return owner.listingDone; }, 10000));
        EXPECT_EQ(owner.listing, listing);
        // Finishing a listing puts the connection back into its ordinary data mode, so a further
        // listing needs SetMode again.
        EXPECT_EQ(data->Mode(), CFtpSocket::ModeData);
        EXPECT_FALSE(data->HasSocket());
    }
}

TEST_F(FtpSocketLoopbackTest, ListingOverTheLimitIsRefused)
{
    ConnectControl();
    owner.settings.listingLimit = 100;
    LoopbackFarEnd dataServer;
    auto data = MakeData();
    data->SetMode(CFtpSocket::ModeListing);
    ASSERT_NO_FATAL_FAILURE(ConnectPassive(*data, dataServer));
    // 60 bytes are within the limit of 100 and must pass without a word; the next 60 bring the
    // total to 120 and end the listing.
    ASSERT_TRUE(dataServer.write(QByteArray(60, 'a')));
    settleFtpSocket();
    EXPECT_TRUE(owner.replies.empty());
    ASSERT_TRUE(dataServer.write(QByteArray(60, 'b')));
    ASSERT_TRUE(owner.waitForReplies(1));
    EXPECT_EQ(owner.lastCode(), 912);
    EXPECT_EQ(owner.replies.back().error, EFBIG);
    // The overlong reply on the control connection gives 912 as well, but with closeFlag 1. Here
    // the flag is 0, and EFBIG in place of EMSGSIZE tells the two causes apart.
    EXPECT_EQ(owner.replies.back().closeFlag, 0);
    // The part collected so far is not passed off as a finished listing.
    EXPECT_FALSE(owner.listingDone);
    EXPECT_FALSE(data->HasSocket());
    EXPECT_TRUE(owner.logHas(QStringLiteral("Listing larger than 100 bytes")))
        << owner.log.join('|').toStdString();
}

// A trickle of bytes does not hold the data time-out off: only enough bytes count as progress.
TEST_F(FtpSocketLoopbackTest, TrickleOfDataStillTimesOut)
{
    ConnectControl();
    LoopbackFarEnd dataServer;
    auto data = MakeData();
    ASSERT_NO_FATAL_FAILURE(ConnectPassive(*data, dataServer));
    char buffer[CFtpSocket::kBlockSize];
    std::uint32_t firstByte = 0;
    for (int i = 0; i < 5; ++i) {
        owner.replies.clear();
        data->SetReceiveBuffer(buffer);
        ASSERT_TRUE(dataServer.write("t"));
        ASSERT_TRUE(owner.waitForReplies(1));
        ASSERT_EQ(owner.lastCode(), 200);
        // Only the first round stores its tick, with 0 standing for "not set yet". The check below
        // uses 30000 ms plus one second of slack from there, so the small delay between arrival
        // and this line does not matter.
        if (firstByte == 0)
            firstByte = platform::tickCount();
    }
    owner.replies.clear();
    data->SetReceiveBuffer(buffer);
    // The next read was just asked for, yet the five bytes made no progress since the first.
    EXPECT_FALSE(data->CheckTimeouts(firstByte + 30000 + 1000));
    ASSERT_EQ(owner.codes(), std::vector<int>{915});

    // Enough bytes are progress: the time-out counts from them.
    owner.replies.clear();
    LoopbackFarEnd fastServer;
    auto fast = MakeData();
    ASSERT_NO_FATAL_FAILURE(ConnectPassive(*fast, fastServer));
    fast->SetReceiveBuffer(buffer);
    ASSERT_TRUE(fastServer.write(QByteArray(4000, 'f')));
    ASSERT_TRUE(owner.waitForReplies(1));
    owner.replies.clear();
    fast->SetReceiveBuffer(buffer);
    // The tick is taken from the connection itself, so 29999 ms later is just inside the 30
    // seconds, however long the steps before took.
    const std::uint32_t asked = fast->ActivityTick();
    EXPECT_TRUE(fast->CheckTimeouts(asked + 29999));
    EXPECT_TRUE(owner.replies.empty());
}

TEST_F(FtpSocketLoopbackTest, ActiveListenerRefusesAStrangerAndTakesTheServer)
{
    ConnectControl();
    auto data = MakeData();
    sockaddr_storage address = control.LocalAddress();
    // Listen changes the address it is given: afterwards it holds the port the listener waits on,
    // which the test needs to connect. The host part stays that of the control connection.
    ASSERT_EQ(data->Listen(address), 200);
    const unsigned port = CFtpSocket::AddressPort(address);
    ASSERT_NE(port, 0u);
    EXPECT_EQ(CFtpSocket::AddressText(address), CFtpSocket::AddressText(control.LocalAddress()));

    // The stranger differs from the server only in its source address; both reach the right port.
    // Where the system does not let this address be bound, the test is skipped instead of failing.
    const int stranger = connectFromFtpTest("127.0.0.2", port);
    if (stranger < 0)
        GTEST_SKIP() << "127.0.0.2 cannot be used as a local address here";
    ASSERT_TRUE(ftpTestPeerEnded(stranger)) << "the stranger's connection was not closed";
    ::close(stranger);
    EXPECT_TRUE(owner.logHas(QStringLiteral("Refused a data connection from 127.0.0.2")))
        << owner.log.join('|').toStdString();
    // The refusal must not use up the listener: it stays open, and the server's own connection
    // just below is still accepted.
    EXPECT_FALSE(data->IsConnected());

    const int serverSide = connectFromFtpTest("127.0.0.1", port);
    ASSERT_GE(serverSide, 0);
    ASSERT_TRUE(platform::pumpUntil([&] { return data->IsConnected(); }, 10000));
    EXPECT_EQ(data->ListenHandle(), platform::kInvalidSocket) << "nobody else gets in";

    const QByteArray bytes = "active mode bytes";
    ASSERT_EQ(::send(serverSide, bytes.constData(), std::size_t(bytes.size()), 0),
              ssize_t(bytes.size()));
    char buffer[CFtpSocket::kBlockSize];
    owner.replies.clear();
    data->SetReceiveBuffer(buffer);
    data->OnReceive(0);
    ASSERT_TRUE(owner.waitForReplies(1));
    int count = 0;
    data->GetReceived(count);
    EXPECT_EQ(QByteArray(buffer, count), bytes);
    ::close(serverSide);
}

// Active mode over TLS: the data handshake starts on the transfer's 150 reply, which may be read
// before or after the server's data connection is accepted; it runs once either way, and never
// before the reply (some servers take early bytes for the end of the connection).
TEST_F(FtpSocketLoopbackTest, ActiveDataHandshakeAskedBeforeTheAcceptStartsOnTheAccept)
{
    ConnectControl();
    SSL_CTX* context = CFtpTlsContexts::Create(CFtpTlsContexts::Any);
    ASSERT_NE(context, nullptr);
    owner.tlsContext = context;
    auto data = MakeData();
    sockaddr_storage address = control.LocalAddress();
    ASSERT_EQ(data->Listen(address), 200);

    // Nobody has connected yet, so 0 means that the request was accepted, not that a handshake
    // began. It is kept until the accept, as the checks on the next lines and after the accept
    // show.
    EXPECT_EQ(data->StartDataTls(context), 0);
    EXPECT_FALSE(data->TlsHandshakeRunning());
    EXPECT_TRUE(owner.replies.empty());

    const int serverSide = connectFromFtpTest("127.0.0.1", CFtpSocket::AddressPort(address));
    ASSERT_GE(serverSide, 0);
    ASSERT_TRUE(platform::pumpUntil([&] { return data->IsConnected(); }, 10000));
    EXPECT_TRUE(data->TlsHandshakeRunning());
    EXPECT_EQ(data->StartDataTls(context), 0) << "a second trigger starts nothing";
    // One client hello arrives at the server's side.
    char hello[5] = {};
    // Five bytes are the header of one TLS record. MSG_PEEK leaves them in the queue, so the check
    // can be repeated until all five are there, even if they come in parts.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return ::recv(serverSide, hello, sizeof hello, MSG_PEEK | MSG_DONTWAIT) == 5; },
        10000));
    EXPECT_EQ(hello[0], 0x16) << "a TLS handshake record";
    int handshakes = 0;
    // Each matching log line adds 1, so the sum shows that neither the accept nor the second
    // trigger started a handshake of its own.
    for (const QString& line : owner.log)
        handshakes += line.contains(QStringLiteral("Starting SSL handshake on data connection"));
    EXPECT_EQ(handshakes, 1);
    EXPECT_TRUE(owner.replies.empty());
    // The same object listens again below, so the first connection has to be closed before that.
    data->Close();
    ::close(serverSide);

    // Accepted first: nothing is sent on the data connection until the reply asks for TLS.
    sockaddr_storage again = control.LocalAddress();
    ASSERT_EQ(data->Listen(again), 200);
    const int early = connectFromFtpTest("127.0.0.1", CFtpSocket::AddressPort(again));
    ASSERT_GE(early, 0);
    ASSERT_TRUE(platform::pumpUntil([&] { return data->IsConnected(); }, 10000));
    settleFtpSocket();
    EXPECT_FALSE(data->TlsHandshakeRunning());
    // The connection has been accepted and events were pumped, yet not one byte may be waiting at
    // the server's side before StartDataTls is called.
    EXPECT_LT(::recv(early, hello, sizeof hello, MSG_PEEK | MSG_DONTWAIT), 1);
    EXPECT_EQ(data->StartDataTls(context), 0);
    EXPECT_TRUE(data->TlsHandshakeRunning());
    data->Close();
    ::close(early);
    // The test created the context and gives it back, after both connections that used it have
    // been closed.
    SSL_CTX_free(context);
}

TEST_F(FtpSocketLoopbackTest, ConnectTimeoutRetriesThenGivesUp)
{
    owner.settings.host = QStringLiteral("127.0.0.1");
    owner.settings.port = std::uint16_t(server.port());
    // The setting is in seconds, while CheckTimeouts works with millisecond ticks: 30 becomes
    // 30000. The present time is passed in, so the test can jump ahead without waiting.
    owner.settings.connectTimeout = 30;
    owner.settings.retries = 1;
    ASSERT_EQ(control.Open(1), 200);
    ASSERT_EQ(control.Connect(), 200);
    // No message is pumped: the connect stays unanswered for the checks.
    const std::uint32_t start = control.ActivityTick();
    ASSERT_NE(start, 0u);
    EXPECT_TRUE(control.CheckTimeouts(start + 29999));
    EXPECT_TRUE(owner.replies.empty());
    // The limit itself counts as passed: 29999 ms did nothing, 30000 ms does. One retry is
    // allowed, so this gives a log line and a new attempt but no reply.
    control.CheckTimeouts(start + 30000);
    EXPECT_TRUE(owner.log.contains(QStringLiteral("1 Timeout connecting to 127.0.0.1 - retry (1)")))
        << owner.log.join('|').toStdString();
    EXPECT_TRUE(owner.replies.empty());
    // The retry starts its own 30 seconds, so the tick has to be read again. When that runs out
    // too, no retry is left and the owner gets 914.
    const std::uint32_t again = control.ActivityTick();
    ASSERT_NE(again, 0u);
    EXPECT_FALSE(control.CheckTimeouts(again + 30000));
    ASSERT_EQ(owner.codes(), std::vector<int>{914});
}

// A server that accepts and never greets: the connect's time-out covers the wait for the welcome,
// with its retries, as it covers the connect itself.
TEST_F(FtpSocketLoopbackTest, AServerThatNeverGreetsTimesOutAsAConnectDoes)
{
    owner.settings.connectTimeout = 30;
    owner.settings.retries = 1;
    ASSERT_NO_FATAL_FAILURE(ConnectControl());
    // The connect has succeeded, but the tick is still not 0: the clock keeps running until the
    // server says something.
    const std::uint32_t connected = control.ActivityTick();
    ASSERT_NE(connected, 0u);
    EXPECT_TRUE(control.CheckTimeouts(connected + 29999));
    control.CheckTimeouts(connected + 30000);
    EXPECT_TRUE(owner.log.contains(QStringLiteral("1 Timeout connecting to 127.0.0.1 - retry (1)")))
        << owner.log.join('|').toStdString();
    EXPECT_TRUE(owner.replies.empty());
    server.close(); // the first connection: the retry's is the next one taken
    ASSERT_TRUE(server.accept());
    // The retry connects in earnest and reports that like the first time. The report is taken off
    // so that the final comparison sees only 914.
    ASSERT_TRUE(owner.waitForReplies(1));
    owner.replies.clear();
    const std::uint32_t again = control.ActivityTick();
    ASSERT_NE(again, 0u);
    EXPECT_FALSE(control.CheckTimeouts(again + 30000));
    ASSERT_EQ(owner.codes(), std::vector<int>{914});

    // A welcome in time ends the wait: the connection then idles without a time-out.
    control.Close();
    server.close();
    owner.replies.clear();
    ASSERT_NO_FATAL_FAILURE(ConnectControl());
    ASSERT_TRUE(server.write("220 welcome\r\n"));
    ASSERT_TRUE(owner.waitForReplies(1));
    EXPECT_EQ(owner.lastCode(), 220);
    // A tick of 0 means that no time-out is running. That is why the check one hour ahead (3600000
    // ms) still returns true.
    EXPECT_EQ(control.ActivityTick(), 0u);
    EXPECT_TRUE(control.CheckTimeouts(platform::tickCount() + 3600000));
}

TEST_F(FtpSocketLoopbackTest, DataTimeoutIsReportedWithoutClosingTheSession)
{
    ConnectControl();
    LoopbackFarEnd dataServer;
    auto data = MakeData();
    ASSERT_NO_FATAL_FAILURE(ConnectPassive(*data, dataServer));
    char buffer[CFtpSocket::kBlockSize];
    // An open read request is what the data time-out watches over; the server connects here but
    // sends nothing.
    data->SetReceiveBuffer(buffer);
    const std::uint32_t start = data->ActivityTick();
    ASSERT_NE(start, 0u);
    EXPECT_TRUE(data->CheckTimeouts(start + 29999));
    EXPECT_FALSE(data->CheckTimeouts(start + 30000));
    ASSERT_EQ(owner.replies.size(), 1u);
    EXPECT_EQ(owner.replies[0].code, 915);
    // With closeFlag 0 only the transfer is reported as failed, whereas the 914 and 919 time-outs
    // concern the control connection itself.
    EXPECT_EQ(owner.replies[0].closeFlag, 0);
}

TEST_F(FtpSocketLoopbackTest, TlsHandshakeDoesNotHoldTheThreadAndTimesOut)
{
    struct VersionCase
    {
        CFtpTlsContexts::Version version;
        bool warned;
    };
    // The two older versions must work like the others and differ only in the warning they leave
    // in the log.
    for (const VersionCase& versionCase :
         {VersionCase{CFtpTlsContexts::Any, false}, VersionCase{CFtpTlsContexts::Tls12, false},
          VersionCase{CFtpTlsContexts::Tls11, true}, VersionCase{CFtpTlsContexts::Tls10, true}}) {
        SCOPED_TRACE(int(versionCase.version));
        control.Close();
        server.close();
        ConnectControl();
        SSL_CTX* context = CFtpTlsContexts::Create(versionCase.version);
        ASSERT_NE(context, nullptr);
        const std::uint32_t before = platform::tickCount();
        // The far end never answers the client's hello.
        control.StartControlTls(context);
        // The far end stays silent throughout, so a handshake that waited for its answer could not
        // return within this second. It has to go on through events instead.
        EXPECT_LT(platform::tickCount() - before, 1000u);
        EXPECT_TRUE(control.TlsHandshakeRunning());
        EXPECT_TRUE(owner.replies.empty());
        EXPECT_EQ(owner.logHas(QStringLiteral("outdated TLS version")), versionCase.warned);
        EXPECT_FALSE(server.read(5).isEmpty()) << "the client hello went out";
        EXPECT_TRUE(control.CheckTimeouts(platform::tickCount()));
        // The handshake has a limit of its own, separate from the connect and data time-outs, and
        // reports 919 when it runs out. The check just before, at the present time, shows that
        // nothing ends early.
        EXPECT_FALSE(control.CheckTimeouts(platform::tickCount() + CFtpSocket::kTlsHandshakeLimitMs));
        ASSERT_EQ(owner.codes(), std::vector<int>{919});
        EXPECT_EQ(owner.replies[0].closeFlag, 1);
        control.Close();
        SSL_CTX_free(context);
    }
}

} // namespace

// Starting a peer that must be told its port, when another program takes that port between the
// choice and the peer's own bind (tests running at the same time do).
#include "tests/peers/PeerNetwork.h"
#include "tests/peers/PeerProcess.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

const char kPython[] = "/usr/bin/python3";

// A peer that listens on the port of its first argument. With "stay" it keeps running when the
// port is taken (as cupsd and Hercules do), else it ends with the bind's error.
const char kPeerScript[] = R"(import socket, sys, time
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(4)
except OSError as e:
    print("bind:", e, file=sys.stderr, flush=True)
    if sys.argv[2] != "stay": sys.exit(1)
time.sleep(60)
)";

struct TakenPortCase
{
    const char* what;
    bool otherListens;     // else the other program's socket is only bound there
    const char* behaviour; // the peer's second argument
    const char* why;       // in the failure
};

void PrintTo(const TakenPortCase& takenPortCase, std::ostream* out)
{
    *out << takenPortCase.what;
}

class PeerNetworkTest : public ::testing::TestWithParam<TakenPortCase>
{
protected:
    // Launches the peer; the first `taken` ports it is given are taken by a socket of this
    // process just before, as another test's peer would. A program of a test running at the
    // same time may have taken one since it was chosen: it is taken then as well, only not in
    // the way of this case (`tookHere` tells).
    std::function<bool(unsigned)> launcher(int taken)
    {
        return [this, taken](unsigned port) {
            ports.push_back(port);
            if (int(ports.size()) <= taken) {
                if (GetParam().otherListens) {
                    auto other = std::make_unique<QTcpServer>();
                    tookHere.push_back(other->listen(QHostAddress::LocalHost, quint16(port)));
                    listeners.push_back(std::move(other));
                } else {
                    auto other = std::make_unique<QTcpSocket>();
                    tookHere.push_back(other->bind(QHostAddress::LocalHost, quint16(port),
                                                   QAbstractSocket::DontShareAddress));
                    bound.push_back(std::move(other));
                }
            }
            return peer.start(kPython, {"-c", kPeerScript, QString::number(port),
                                        QString::fromLatin1(GetParam().behaviour)});
        };
    }

    PeerProcess peer;
    std::vector<unsigned> ports;
    std::vector<std::unique_ptr<QTcpServer>> listeners;
    std::vector<std::unique_ptr<QTcpSocket>> bound;
    std::vector<bool> tookHere;
    QString error;
};

TEST_P(PeerNetworkTest, APortTakenBeforeThePeerBindsItIsLeftForAnother)
{
    unsigned port = 0;
    ASSERT_TRUE(peers::startOnFreePort(peer, port, launcher(2), [this] { return peer.describe(); },
                                       error))
        << error.toStdString();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(port, ports.back());
    EXPECT_NE(port, ports[0]);
    EXPECT_NE(port, ports[1]);
    EXPECT_TRUE(peer.running());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_P(PeerNetworkTest, WhenEveryPortIsTakenTheFailureNamesTheLastAndThePeersError)
{
    unsigned port = 0;
    EXPECT_FALSE(peers::startOnFreePort(peer, port, launcher(peers::kStartAttempts),
                                        [this] { return peer.describe(); }, error));
    ASSERT_EQ(ports.size(), size_t(peers::kStartAttempts));
    EXPECT_EQ(port, ports.back());
    EXPECT_TRUE(error.startsWith(QStringLiteral("port %1 (try %2 of %2): ")
                                     .arg(port)
                                     .arg(peers::kStartAttempts)))
        << error.toStdString();
    // How the last port was taken decides why it failed.
    if (tookHere.back()) {
        EXPECT_TRUE(error.contains(QString::fromLatin1(GetParam().why))) << error.toStdString();
        if (!GetParam().otherListens) {
            EXPECT_TRUE(error.contains(QStringLiteral("Address already in use")))
                << error.toStdString();
        }
    }
    EXPECT_FALSE(peer.running());
}

TEST_P(PeerNetworkTest, AKeptPortIsTriedOnce)
{
    unsigned first = 0;
    {
        PeerProcess holder;
        ASSERT_TRUE(peers::startOnFreePort(
            holder, first,
            [&](unsigned port) {
                return holder.start(kPython, {"-c", kPeerScript, QString::number(port), "exit"});
            },
            [&] { return holder.describe(); }, error))
            << error.toStdString();
        // Still held: a peer started again where its clients know it finds the port taken.
        unsigned port = first;
        EXPECT_FALSE(peers::startOnFreePort(peer, port, launcher(0),
                                            [this] { return peer.describe(); }, error));
        EXPECT_EQ(port, first);
        EXPECT_EQ(ports, std::vector<unsigned>{first});
        EXPECT_TRUE(error.startsWith(QStringLiteral("port %1 (try 1 of 1): ").arg(first)))
            << error.toStdString();
    }
}

const TakenPortCase kCases[] = {
    {"BoundElsewherePeerEnds", false, "exit", "the peer ended before it listened"},
    {"ListenedOnElsewherePeerStays", true, "stay", "another program listens there"},
    // cupsd's and Hercules' way: they run on without the port they could not bind.
    {"BoundElsewherePeerStays", false, "stay", "the peer did not listen in time"},
};

INSTANTIATE_TEST_SUITE_P(Peers, PeerNetworkTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TakenPortCase>& info) {
                             return std::string(info.param.what);
                         });

} // namespace

#pragma once
// RFC 1179 exchanges with the server under test over loopback: the bytes of commands and jobs
// as clients send them, and a fixture with a queue "lp", the server and a client that sends
// pieces and closes.

#include "spoolex/CPrintJob.h"
#include "spoolex/tests/LpdTestClient.h"
#include "spoolex/tests/SpoolTestBed.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace lpdtest {

inline const QByteArray kAck(1, '\0');
inline const QByteArray kNak(1, '\n');

inline QByteArray acks(int count)
{
    return kAck.repeated(count);
}

// A control file that prints one data file.
inline QByteArray controlFor(const QByteArray& dataName, const QByteArray& user = "bob",
                             const QByteArray& source = "report.txt")
{
    return "Hclient\nP" + user + "\nJjob\nl" + dataName + "\nN" + source + "\n";
}

// A receive-file subcommand with the file, its count and its terminating byte.
inline QByteArray fileSubcommand(char subcommand, const QByteArray& name,
                                 const QByteArray& content)
{
    return QByteArray(1, subcommand) + QByteArray::number(content.size()) + ' ' + name + '\n'
           + content + '\0';
}

inline QByteArray wholeJob(const QByteArray& number, const QByteArray& data = "hello\n")
{
    const QByteArray dataName = "dfA" + number + "client";
    return "\x02lp\n" + fileSubcommand('\x02', "cfA" + number + "client", controlFor(dataName))
           + fileSubcommand('\x03', dataName, data);
}

inline QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace lpdtest

class LpdExchangeFixture : public ::testing::Test
{
protected:
    LpdExchangeFixture()
    {
        lp = bed.queue(QStringLiteral("lp"));
        server.start();
    }

    QString spool(const QString& name) const { return lp->SpoolFolder() + name; }
    // A fresh queue for the next case; no request is with a printer thread here.
    void emptyQueue()
    {
        for (const auto& [number, received] : lp->Jobs())
            received->SetRequestPending(false);
        bed.app->submitted.clear();
        while (!lp->Jobs().empty())
            bed.app->RemoveJob(QStringLiteral("lp"), lp->Jobs().begin()->second->JobNumber(),
                               nullptr, false);
        for (const QString& name : spoolFiles())
            QFile::remove(spool(name));
    }
    QStringList spoolFiles() const
    {
        return QDir(lp->SpoolFolder()).entryList(QDir::Files, QDir::Name);
    }

    // Sends the pieces on one connection, closes it, and returns what the server answered.
    QByteArray exchange(const QList<QByteArray>& pieces,
                        LpdTestClient::SourcePort sourcePort = LpdTestClient::SourcePort::Any)
    {
        LpdTestClient client(server, 0, 0, sourcePort);
        EXPECT_TRUE(client.connected());
        EXPECT_TRUE(client.sendPieces(pieces));
        client.readAvailable();
        client.close();
        return client.received();
    }

    SpoolTestBed bed;
    CPrintQueue* lp = nullptr;
    LpdTestServer server{*bed.app};
};

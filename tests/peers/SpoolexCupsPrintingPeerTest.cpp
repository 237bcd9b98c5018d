// A Spoolex queue that prints on a queue of the private CUPS scheduler, fed by a raw LPD sender:
// a job of several data files reaches the scheduler with each file as its own type.
#include "spoolex/tests/LpdTestClient.h"
#include "spoolex/tests/SpoolexPrintBed.h"
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"
#include "testsupport/PeerRequired.h"

#include <gtest/gtest.h>

namespace spoolexcups {

const QString kCupsQueue = QStringLiteral("mixedq");

QByteArray fileSubcommand(char subcommand, const QByteArray& name, const QByteArray& bytes)
{
    return subcommand + QByteArray::number(bytes.size()) + ' ' + name + '\n' + bytes + '\0';
}

// Formatted text (f) and then PostScript (o): the text goes as pages, a document of its own, and
// the PostScript as it is, byte for byte.
TEST(SpoolexCupsPrintingPeerTest, EachDataFileReachesTheSchedulerAsItsOwnType)
{
    REQUIRE_PEER(CupsScheduler::missing());
    CupsScheduler cups;
    ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
    ASSERT_TRUE(cups.addQueue(kCupsQueue)) << cups.describe().toStdString();

    SpoolexPrintBed bed;
    ASSERT_TRUE(bed.printing && bed.listening);
    CPrintQueue* queue = bed.app->GetOrCreateQueue(QStringLiteral("lp"), true);
    queue->SetOptions(CPrintQueue::kDefaultOptions | CPrintQueue::SuppressBanner);
    queue->SetPrinter(kCupsQueue, QByteArray());

    const QByteArray postscript = "%!PS-Adobe-3.0\n/Courier findfont 12 scalefont setfont\n"
                                  "72 720 moveto (raw page) show\nshowpage\n";
    const QByteArray control = "Hclient\nPbob\nfdfA001client\nNreport.txt\nodfB001client\n"
                               "Npage.ps\n";
    {
        LpdTestClient client(*bed.server);
        ASSERT_TRUE(client.send("\x02lp\n" + fileSubcommand('\x02', "cfA001client", control)
                                + fileSubcommand('\x03', "dfA001client", "text of the report\n")
                                + fileSubcommand('\x03', "dfB001client", postscript)));
        client.close();
    }
    ASSERT_TRUE(bed.waitForFinished(1, kWaitMs));
    EXPECT_EQ(bed.status->printed, 1);
    ASSERT_TRUE(cups.waitUntilIdle(kCupsQueue)) << cups.describe().toStdString();

    const std::optional<QByteArray> completed = cups.client(
        QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                   QStringLiteral("-o"), kCupsQueue});
    ASSERT_TRUE(completed) << cups.describe().toStdString();
    EXPECT_EQ(completed->trimmed().split('\n').size(), 2) << completed->toStdString();
    EXPECT_TRUE(cups.output(kCupsQueue).endsWith(postscript))
        << cups.output(kCupsQueue).left(200).toStdString();
}

} // namespace spoolexcups

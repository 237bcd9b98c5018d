// Termora prints a keyboard map's key list (the key list dialog's Print) on the private CUPS
// scheduler: the user chooses the printer in the print set-up dialog first and the list reaches
// that queue; with no queue at all the user is told that the list was not printed.
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"
#include "tests/peers/TermoraSandbox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "testsupport/PeerRequired.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

class KeyListPrintPeerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void SetUp() override
    {
        REQUIRE_PEER(CupsScheduler::missing());
        ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
        ASSERT_NO_FATAL_FAILURE(termora.Prepare());
        ASSERT_NO_FATAL_FAILURE(TermoraSandbox::NoConnectDialogAtStart());
    }

    void TearDown() override { platform::setModalDialogHandler(nullptr); }

    const QString kQueue = QStringLiteral("keysq");
    CupsScheduler cups;
    // Last: the program ends before the scheduler.
    TermoraSandbox termora;
};

TEST_F(KeyListPrintPeerTest, ThePrintSetUpChoosesTheQueueTheListGoesTo)
{
    ASSERT_TRUE(cups.addQueue(kQueue)) << cups.describe().toStdString();
    ASSERT_NO_FATAL_FAILURE(termora.Start({}));
    int asked = 0;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* setUp = qobject_cast<QPrintDialog*>(&dialog);
        EXPECT_NE(setUp, nullptr) << dialog.objectName().toStdString();
        if (!setUp)
            return int(QDialog::Rejected);
        ++asked;
        setUp->printer()->setPrinterName(kQueue);
        return int(QDialog::Accepted);
    });
    testsupport::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(termora.frame->PrintKeyList(QStringLiteral("Keys of Old 3270"),
                                            QByteArray("F1                  Enter\r\n")));
    ASSERT_TRUE(platform::pumpUntil([&] { return !cups.output(kQueue).isEmpty(); }, kWaitMs))
        << "asked " << asked << "\n" << cups.describe().toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(KeyListPrintPeerTest, WithNoQueueTheUserIsToldTheListWasNotPrinted)
{
    ASSERT_NO_FATAL_FAILURE(termora.Start({}));
    platform::setModalDialogHandler([](QDialog&) { return int(QDialog::Accepted); });
    testsupport::ScriptedMessageBoxes boxes;
    termora.frame->PrintKeyList(QStringLiteral("Keys of Old 3270"), QByteArray("F1 Enter\r\n"));
    ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kWaitMs));
    EXPECT_EQ(boxes.requests().front().text, QStringLiteral("Failed to print list"));
}

} // namespace

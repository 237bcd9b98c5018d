#pragma once
// The fixture of the tests that print through the printer thread on a queue of the private CUPS
// scheduler: the scheduler with the test's queue, a folder for the input files, the window the
// jobs report to and the printer thread. Fails when CUPS is not installed.

#include "common/CommonStrings.h"
#include "common/printing/CPrinterThread.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/printing/tests/PrintJobRecorderWindow.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "tests/peers/CupsScheduler.h"
#include "tests/peers/PeerPatience.h"
#include "testsupport/PeerRequired.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

class CupsJobPeerFixture : public ::testing::Test
{
protected:
    explicit CupsJobPeerFixture(QString queue) : m_queue(std::move(queue)) {}

    void SetUp() override
    {
        REQUIRE_PEER(CupsScheduler::missing());
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
        ASSERT_TRUE(cups.addQueue(m_queue)) << cups.describe().toStdString();
    }

    // Submits the job to the printer thread and waits for its final status (0 when none came).
    int print(PrinterThreadJob& job)
    {
        window.Address(job);
        printer.SubmitJob(job);
        platform::pumpUntil([&] { return window.ended(); }, kWaitMs);
        return window.lastStatus();
    }

    // Writes an input file into the folder; its path.
    QString input(const QString& name, const QByteArray& data)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        return path;
    }

    QTemporaryDir folder;
    CupsScheduler cups;
    PrintJobRecorderWindow window;
    CPrinterThread printer;

private:
    QString m_queue;
};

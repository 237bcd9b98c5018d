/*
 * Checks how several running instances of the program find, count, limit and raise each other
 * through a shared folder of per-user files. Some tests join several InstanceSection objects
 * inside this one process. Others start the program through the fixture and run real second
 * processes, whose printed lines and exit codes are compared. Wherever a limit is tested, the
 * setting has to be in place before the instance it applies to starts. The last test needs no
 * folder or process: it feeds raw bytes to the message decoder.
 */
#include "termora/shell/tests/AppStartupFixture.h"

#include "termora/shell/InstanceSection.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDataStream>
#include <QProcess>
#include <QtEndian>

#include <memory>

namespace {

// A second Termora process (the probe): it reports "started <serial>", "opened <session>" or
// "ended" on its output.
class InstanceProbeProcess
{
public:
    // Standard output stays piped for nextLine, while the error channel goes to the test's own, so
    // diagnostics cannot mix with the lines compared. start() returns without waiting, so a probe
    // that failed to start shows up only as an empty line from nextLine.
    explicit InstanceProbeProcess(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(TERMORA_INSTANCE_PROBE));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~InstanceProbeProcess()
    {
        // Probes that stay running, such as those that print "started", are ended here, so none
        // outlives its test, even when an ASSERT returns early.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The next line of output, waiting for it while this process keeps handling its own events
    // (the first instance may be this one); empty after the time-out.
    QString nextLine(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        // canReadLine is true only once a whole line is buffered, so a line that arrives in pieces
        // is never returned half read.
        while (!m_process.canReadLine()) {
            if (timer.elapsed() > timeoutMs)
                return QString();
            // Both waits are kept to about 10 ms so that they alternate. If this process is the
            // instance the probe talks to, one long wait on the probe would keep it from
            // answering, and both would stand still until the time-out.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            m_process.waitForReadyRead(10);
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Returns -1 if the process is still running after the time-out. It handles this process's
    // events while waiting, for the same reason as nextLine.
    int exitCode(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            m_process.waitForFinished(10);
        }
        return m_process.state() == QProcess::NotRunning ? m_process.exitCode() : -1;
    }

    void kill()
    {
        m_process.kill();
        // Waits until the process is really gone, so that the caller's next step meets a dead
        // instance and not a dying one.
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

using InstanceSectionTest = AppStartupFixture;

struct WindowChoiceCase
{
    int own;
    QList<int> others;
    int next;       // Next Window brings up this serial (0: nothing)
    int previous;   // Previous Window brings up this serial
};

// The serials form a ring in numeric order, whatever the order of the list. With own 5 and others
// 9, 3, 7, 1 the ring is 1 3 5 7 9, so next is 7 and previous 3. Own 9 with 3 and 5 wraps round to
// 3. With one other instance both directions give it, and with none the result is 0.
TEST(InstanceWindowChoice, NextAndPreviousPickByTheSerialsGoingRound)
{
    const WindowChoiceCase cases[] = {
        {9, {3, 5}, 3, 5},
        {3, {9, 5}, 5, 9},
        {5, {9, 3}, 9, 3},
        {5, {9, 3, 7, 1}, 7, 3},
        {1, {2}, 2, 2},
        {2, {1}, 1, 1},
        {4, {}, 0, 0},
    };
    for (const WindowChoiceCase& c : cases) {
        SCOPED_TRACE(c.own);
        EXPECT_EQ(InstanceSection::ChooseWindow(c.own, c.others, true), c.next);
        EXPECT_EQ(InstanceSection::ChooseWindow(c.own, c.others, false), c.previous);
    }
}

TEST_F(InstanceSectionTest, CountsLiveInstancesAndTakesSerialsInTurn)
{
    InstanceSection first;
    InstanceSection second;
    ASSERT_TRUE(first.Join(sectionFolder()));
    ASSERT_TRUE(second.Join(sectionFolder()));
    EXPECT_EQ(first.Serial(), 1);
    EXPECT_EQ(second.Serial(), 2);
    EXPECT_EQ(first.Count(), 2);

    // The count drops at once, but serial 2 is not handed out again: the third instance gets 3.
    second.Leave();
    EXPECT_EQ(first.Count(), 1);
    InstanceSection third;
    ASSERT_TRUE(third.Join(sectionFolder()));
    EXPECT_EQ(third.Serial(), 3);
}

TEST_F(InstanceSectionTest, SerialAfterTheLastKeepsItAndTheNextStartsAtOne)
{
    QDir().mkpath(sectionFolder());
    // Join refuses a folder that other users can enter, and mkpath leaves the mode to the
    // process's umask, so owner-only access is set explicitly.
    QFile::setPermissions(sectionFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile serial(sectionFolder() + QStringLiteral("serial"));
    ASSERT_TRUE(serial.open(QIODevice::WriteOnly));
    // The number in the file is the one the next Join receives, so the first section gets the last
    // serial itself and the second wraps to 1.
    serial.write(QByteArray::number(InstanceSection::kLastSerial));
    serial.close();

    InstanceSection high;
    InstanceSection next;
    ASSERT_TRUE(high.Join(sectionFolder()));
    ASSERT_TRUE(next.Join(sectionFolder()));
    EXPECT_EQ(high.Serial(), 0x100000);
    EXPECT_EQ(next.Serial(), 1);
}

TEST_F(InstanceSectionTest, FolderOthersCanEnterIsNotUsedAndSetsNoLimit)
{
    QDir().mkpath(sectionFolder());
    // Owner 7, group 0, others 5 (read and enter): the mode 0705 that the message below quotes.
    QFile::setPermissions(sectionFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadOther | QFile::ExeOther);
    InstanceSection section;
    EXPECT_FALSE(section.Join(sectionFolder()));
    EXPECT_EQ(section.Count(), 0);

    // Start-up goes on without the section, whatever MaxInstances says, and tells the user what
    // will not work.
    setUserNumber(QStringLiteral("MaxInstances"), 0);
    // Has to exist before start(), so that the warning shown during start-up is recorded here.
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(app->GetInstanceSerial(), 0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(
        QStringLiteral("Termora's programs cannot reach each other: the folder '%1' may be opened "
                       "by other users (mode 0705)")
            .arg(runtime() + QStringLiteral("/Orvane-Termora"))))
        << boxes.requests()[0].text.toStdString();
}

TEST_F(InstanceSectionTest, SecondInstanceHandsItsCommandLineToTheFirstAndEnds)
{
    setUserNumber(QStringLiteral("MaxInstances"), 1);
    ASSERT_EQ(start(), 1);
    // Minimized first, so that the checks below can tell that the hand-over brought the window
    // back.
    frame->window.showMinimized();

    InstanceProbeProcess second({QStringLiteral("/Host"), QStringLiteral("mvs.example"), QStringLiteral("992")});
    EXPECT_EQ(second.nextLine(), QStringLiteral("ended"));
    EXPECT_EQ(second.exitCode(), 3);

    ASSERT_EQ(frame->openedCommandLines.size(), 1u);
    EXPECT_EQ(frame->openedCommandLines[0].session, QStringLiteral("mvs.example 992"));
    EXPECT_TRUE(frame->window.isVisible());
    EXPECT_FALSE(frame->window.isMinimized());
    EXPECT_EQ(app->GetInstanceCount(), 1);
}

TEST_F(InstanceSectionTest, MachineWideMaxInstancesAppliesWhenTheUserSetsNone)
{
    QDir().mkpath(machineConfig() + QStringLiteral("/Orvane"));
    QFile machine(machineConfig() + QStringLiteral("/Orvane/Termora.ini"));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    machine.write("[Configuration]\nMaxInstances=dword:00000001\n");
    machine.close();
    // Drops what the profile store has already loaded, so that start() reads the machine-wide file
    // just written.
    platform::ProfileStore::reset();
    ASSERT_EQ(start(), 1);

    InstanceProbeProcess second({});
    EXPECT_EQ(second.nextLine(), QStringLiteral("ended"));
    // Nothing named on its command line: the first only comes forward.
    EXPECT_TRUE(frame->openedCommandLines.empty());
}

TEST_F(InstanceSectionTest, WithoutMaxInstancesAnyNumberRuns)
{
    ASSERT_EQ(start(), 1);
    InstanceProbeProcess second({});
    InstanceProbeProcess third({});
    EXPECT_TRUE(second.nextLine().startsWith(QStringLiteral("started ")));
    EXPECT_TRUE(third.nextLine().startsWith(QStringLiteral("started ")));
    EXPECT_EQ(app->GetInstanceCount(), 3);
}

TEST_F(InstanceSectionTest, NextWindowBringsUpTheChosenOtherInstance)
{
    ASSERT_EQ(start(), 1);
    InstanceProbeProcess second({QStringLiteral("/Hidden")});
    const QString started = second.nextLine();
    ASSERT_TRUE(started.startsWith(QStringLiteral("started "))) << started.toStdString();
    // Takes what follows the first space: "started 2" gives 2.
    const int serial = started.section(QLatin1Char(' '), 1).toInt();

    InstanceSection& section = app->Instances();
    ASSERT_EQ(section.OtherSerials(), QList<int>{serial});
    const int chosen = InstanceSection::ChooseWindow(section.Serial(), section.OtherSerials(), true);
    ASSERT_EQ(chosen, serial);
    EXPECT_TRUE(section.RaiseInstance(chosen));
    // Brought up, and nothing opened: a raise carries no command line.
    EXPECT_EQ(second.nextLine(), QStringLiteral("shown"));
    // An instance does not raise itself: its own serial gives false.
    EXPECT_FALSE(section.RaiseInstance(section.Serial()));
}

TEST_F(InstanceSectionTest, KilledInstanceIsRepairedAndNeverLocksTheUserOut)
{
    setUserNumber(QStringLiteral("MaxInstances"), 1);
    auto first = std::make_unique<InstanceProbeProcess>(QStringList{});
    const QString started = first->nextLine();
    ASSERT_TRUE(started.startsWith(QStringLiteral("started "))) << started.toStdString();
    const QString serial = started.section(QLatin1Char(' '), 1);
    // Checked before the kill, so that the file's absence at the end proves a removal and not that
    // it never existed.
    ASSERT_TRUE(QFile::exists(sectionFolder() + QStringLiteral("instance-") + serial
                              + QStringLiteral(".lock")));

    first->kill();   // no chance to count itself out

    // With a limit of 1, start-up succeeds only if the dead instance is no longer counted.
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(app->GetInstanceCount(), 1);
    EXPECT_FALSE(QFile::exists(sectionFolder() + QStringLiteral("instance-") + serial
                               + QStringLiteral(".lock")));
    EXPECT_FALSE(QFile::exists(sectionFolder() + QStringLiteral("window-") + serial));
}

} // namespace

// The message another instance sends, decoded before anything is allocated for it: lengths that
// claim more than came, odd lengths and too many arguments are refused or waited for.
TEST(InstanceMessage, DecodesOnlyWhatCameAndRefusesWhatCannotBe)
{
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        // A fixed stream version keeps the byte layout the same whichever Qt 6 builds the test.
        out.setVersion(QDataStream::Qt_6_0);
        // 44 bytes in all: 4 for the magic, 4 for the count, then a 4-byte length before each
        // string and two bytes per UTF-16 unit. That is 4+10 for "/Host", 4 for the null string,
        // whose length field is a marker with no data after it, and 4+14 for the last.
        out << quint32(0x544D5231) << QStringList {QStringLiteral("/Host"), QString(),
                                                   QStringLiteral("h\u00f6st:23")};
    }
    // Big-endian is QDataStream's default order, so these hand-made fields line up with a streamed
    // message.
    const auto be = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    // Incomplete means more bytes could still finish the message; Invalid means none could. The
    // huge length is even, so it is refused for its size, while 3 is refused because UTF-16 text
    // takes an even number of bytes.
    struct
    {
        const char* name;
        QByteArray bytes;
        InstanceSection::MessageState state;
    } cases[] = {
        {"whole", written, InstanceSection::MessageState::Complete},
        {"cut short", written.left(written.size() - 1), InstanceSection::MessageState::Incomplete},
        {"magic only", written.left(4), InstanceSection::MessageState::Incomplete},
        {"a huge claimed length", be(1) + be(1) + be(0x7FFFFFF0),
         InstanceSection::MessageState::Invalid},
        {"an odd length", be(1) + be(1) + be(3) + "abc", InstanceSection::MessageState::Invalid},
        {"too many arguments", be(1) + be(5000), InstanceSection::MessageState::Invalid},
        {"bytes after the list", written + "x", InstanceSection::MessageState::Invalid},
    };
    for (const auto& c : cases) {
        quint32 magic = 0;
        QStringList arguments;
        EXPECT_EQ(InstanceSection::DecodeMessage(c.bytes, magic, arguments), c.state) << c.name;
    }
    quint32 magic = 0;
    QStringList arguments;
    ASSERT_EQ(InstanceSection::DecodeMessage(written, magic, arguments),
              InstanceSection::MessageState::Complete);
    EXPECT_EQ(magic, 0x544D5231u);
    EXPECT_EQ(arguments, (QStringList {QStringLiteral("/Host"), QString(),
                                       QStringLiteral("h\u00f6st:23")}));
    // The list comparison above cannot see this, since a null and an empty QString compare equal.
    EXPECT_TRUE(arguments[1].isNull());
}

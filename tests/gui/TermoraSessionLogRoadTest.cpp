// A logged VT session in the real program, as the user starts it ("termora Logged") on the virtual
// X server: the host writes hundreds of lines, each scrolled off the screen into the log, which
// lies seven folders deep. The log's folders are walked to once while logging stays on, not once
// (or twice) for every line: the program runs under strace, which counts the opens of the first
// folder below the sandbox that a walk from the root passes through.
#include "platform/MessagePump.h"
#include "termora/model/SessionProfileOptions.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/StoredVtSession.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/LoopbackFarEnd.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace session_log_road {

constexpr int kLines = 400;

// The lines of the log file, as far as written.
int LoggedLines(const QString& log)
{
    QFile file(log);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("line ")) : 0;
}

TEST(TermoraSessionLogRoadTest, TheLogIsWalkedToOnceWhileLoggingStaysOn)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    const QString strace = PeerProcess::find(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is missing (tools/install-deps installs it)";

    TermoraSandbox::InstallApplication();
    TermoraSandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(sandbox.Prepare({"logs"}));
    const QString folder = sandbox.root("logs") + QStringLiteral("/walked/two/three/four/five/six/seven");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/session.log");
    LoopbackFarEnd host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(StoreVtSession(sandbox.root("work") + u'/', QStringLiteral("Logged"), host.port(),
                                           [&log](CTermoraSessionProfile& profile) {
                                               profile.LogFile = log;
                                               profile.HostOptions |= hostopt::LoggingEnabled;
                                           }));

    const QString trace = sandbox.root("logs") + QStringLiteral("/strace.txt");
    PeerProcess termora;
    ASSERT_TRUE(termora.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                                       QStringLiteral("trace=open,openat,openat2"), QStringLiteral("-o"), trace,
                                       QStringLiteral(TERMORA_PROGRAM), QStringLiteral("Logged")}));
    ASSERT_TRUE(host.accept()) << termora.describe().toStdString();
    // In pieces, as a host's output comes: every line scrolls a row off the screen into the log.
    for (int line = 0; line < kLines; line += 20) {
        QByteArray piece;
        for (int n = line; n < line + 20; ++n)
            piece += "line " + QByteArray::number(n) + " of the session\r\n";
        ASSERT_TRUE(host.write(piece));
    }
    // All but the rows still on the screen.
    ASSERT_TRUE(platform::pumpUntil([&] { return LoggedLines(log) >= kLines - 30; }, 4 * kHostWaitMs))
        << LoggedLines(log) << " lines logged; " << termora.describe().toStdString();
    const int logged = LoggedLines(log);
    termora.stop();

    QFile opens(trace);
    ASSERT_TRUE(opens.open(QIODevice::ReadOnly));
    const QString calls = QString::fromLocal8Bit(opens.readAll());
    // A walk from the root opens each folder on the way by its name; a line written through the
    // folder reached opens only the log's own folder and the file.
    const auto count = [&calls](const char* name) {
        return calls.count(QRegularExpression(QStringLiteral("open(at2?)?\\([^\\n]*\"%1\"").arg(QLatin1String(name))));
    };
    const int walks = count("walked");
    EXPECT_GE(walks, 1) << "no walk seen: the count looks for the wrong calls";
    EXPECT_LE(walks, 2) << logged << " lines logged";
    sandbox.Restore();
}

} // namespace session_log_road

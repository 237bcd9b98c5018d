/*
 * Checks how programs are started and how files and addresses are opened. The fixture writes small
 * scripts that record their folder and arguments in one output file, and the tests read that file
 * or make sure it never appeared. RunShellCommand may start programs, whereas ShellOpen must
 * refuse them. Both return 0 or an errno value. The start does not wait for the program, so
 * results have to be fetched through recorded().
 */
#include "common/ShellCommands.h"

#include "platform/MessageBox.h"
#include "testsupport/EnvironmentGuard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Programs here are small scripts that record how they were started; nothing is opened on the
// desktop.
class ShellCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(binFolder()));
        ASSERT_TRUE(QDir().mkpath(workFolder()));
    }

    QString binFolder() const { return m_dir.filePath(QStringLiteral("bin")); }
    QString workFolder() const { return m_dir.filePath(QStringLiteral("work folder")); }
    QString outputFile() const { return m_dir.filePath(QStringLiteral("arguments.out")); }

    // A script that writes its folder, its argument count and each argument in brackets.
    QString writeRecorder(const QString& name)
    {
        const QString path = binFolder() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray out = QFile::encodeName(outputFile());
        // The script writes to a .tmp file and renames it when complete. Since recorded() only
        // waits for the final name to exist, it would otherwise be able to read half an output.
        file.write("#!/bin/sh\n"
                   "{ pwd; echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '"
                   + out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n");
        file.close();
        // Without the execute permission the script could not be started as a program.
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    }

    // What the started program recorded; the start does not wait for it, so this does.
    QByteArray recorded() const
    {
        // Looks every 20 ms for up to 30 seconds. If nothing was written the result is empty, and
        // the caller's comparison fails rather than hanging.
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(outputFile()) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile file(outputFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The test's bin folder in front of the search path.
    QByteArray pathWithBinFolder() const
    {
        // The old path is kept behind the test's folder because the scripts themselves need mv
        // from it.
        return QFile::encodeName(binFolder()) + ':' + qgetenv("PATH");
    }

    QTemporaryDir m_dir;
};

TEST_F(ShellCommandsTest, ParametersArriveAsSeparateUninterpretedArguments)
{
    const QString program = writeRecorder(QStringLiteral("record"));
    // Blanks, quotes, shell syntax and an empty argument: each must arrive as exactly one
    // argument, so the script counts five, with the null QString recorded as [].
    const QStringList parameters = {
        QStringLiteral("two words"),
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("a; touch injected"),
        QStringLiteral("$(touch expanded) `touch backtick` *"),
        QString(),
    };
    ASSERT_EQ(RunShellCommand(QStringLiteral("open"), program, parameters, 1, false, workFolder()), 0);

    EXPECT_EQ(recorded(), (QFile::encodeName(workFolder()) + "\n5\n"
                           "[two words]\n"
                           "[it's \"quoted\"]\n"
                           "[a; touch injected]\n"
                           "[$(touch expanded) `touch backtick` *]\n"
                           "[]\n"));
    // If a shell had interpreted the parameters, touch would have left files named injected,
    // expanded or backtick in the working folder. The recorder's own output lies outside it and
    // does not disturb the check.
    const QStringList made = QDir(workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(made.isEmpty()) << made.join(u' ').toStdString();
}

TEST_F(ShellCommandsTest, BareProgramNameIsLookedUpOnPath)
{
    writeRecorder(QStringLiteral("orvane-recorder"));
    EnvironmentGuard path("PATH", pathWithBinFolder());
    // The empty verb works like "open", and with an empty folder the program runs in the current
    // folder of this process.
    ASSERT_EQ(RunShellCommand(QString(), QStringLiteral("orvane-recorder"), {QStringLiteral("x")}, 1,
                              false, QString()),
              0);
    EXPECT_EQ(recorded(), QFile::encodeName(QDir::currentPath()) + "\n1\n[x]\n");
}

TEST_F(ShellCommandsTest, FailuresGiveTheSystemErrorCode)
{
    const QString program = writeRecorder(QStringLiteral("record"));
    struct Case
    {
        const char* what;
        QString verb;
        QString file;
        QString folder;
        int error;
    };
    // The folder and verb rows use a program that does exist, so their errors can only come from
    // the folder or the verb. ENOENT covers a missing folder, ENOTDIR one that is really a file.
    const Case cases[] = {
        {"missing program", QStringLiteral("open"), m_dir.filePath(QStringLiteral("nothing")), QString(), ENOENT},
        {"bare name nowhere", QStringLiteral("open"), QStringLiteral("orvane-no-such-program"), QString(), ENOENT},
        {"missing relative file", QStringLiteral("open"), QStringLiteral("missing.txt"), workFolder(), ENOENT},
        {"empty file", QStringLiteral("open"), QString(), QString(), ENOENT},
        {"missing folder", QStringLiteral("open"), program, m_dir.filePath(QStringLiteral("gone")), ENOENT},
        {"folder that is a file", QStringLiteral("open"), program, program, ENOTDIR},
        {"unknown verb", QStringLiteral("print"), program, QString(), EOPNOTSUPP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunShellCommand(c.verb, c.file, {}, 1, false, c.folder), c.error);
    }
    EXPECT_EQ(ShellOpen(m_dir.filePath(QStringLiteral("nothing")), 1), ENOENT);
    EXPECT_FALSE(QFile::exists(outputFile()));
}

// ShellOpen opens what a host or a feed names: a program is never started, however it is named,
// and only a few kinds of address go to the desktop. (The refusals here reach no desktop handler.)
TEST_F(ShellCommandsTest, ShellOpenNeverStartsAProgram)
{
    const QString program = writeRecorder(QStringLiteral("record"));
    const QString launcher = binFolder() + QStringLiteral("/record.desktop");
    // A desktop entry is a program in disguise: its Exec line names the recorder, so launching it
    // would leave the output file behind.
    QFile entry(launcher);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=x\nExec=" + QFile::encodeName(program)
                + "\n");
    entry.close();
    // The recorder can be found on PATH here, so ENOENT for the bare name "record" shows that
    // ShellOpen does not search there.
    EnvironmentGuard path("PATH", pathWithBinFolder());
    struct Case
    {
        QString target;
        int error;
    };
    // EACCES means that the target was recognised and refused, be it a program by path or file
    // URL, a launcher, or an address of a kind not allowed. ENOENT means that nothing of that name
    // was found.
    const Case cases[] = {
        {program, EACCES},
        {QUrl::fromLocalFile(program).toString(), EACCES},
        {QStringLiteral("record"), ENOENT},        // a bare name is not looked up on PATH
        {launcher, EACCES},
        {QStringLiteral("javascript:alert(1)"), EACCES},
        {QStringLiteral("smb://host/share/record"), EACCES},
        {QStringLiteral("x-terminal:run"), EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(ShellOpen(c.target, 1), c.error);
    }
    QThread::msleep(300); // a program started by mistake would have written by now
    EXPECT_FALSE(QFile::exists(outputFile()));

    // RunShellCommand still starts programs.
    ASSERT_EQ(RunShellCommand(QStringLiteral("open"), program, {}, 1, false, QString()), 0);
    // The output file did not exist until now, so this record can only come from the
    // RunShellCommand call above.
    EXPECT_EQ(recorded(), QFile::encodeName(QDir::currentPath()) + "\n0\n");
}

TEST_F(ShellCommandsTest, ErrorDialogOnlyWhenAsked)
{
    QStringList shown;
    // The handler collects the message texts instead of showing a dialog, and answers OK so that
    // the call returns at once.
    const platform::MessageBoxHandler previous =
        platform::setMessageBoxHandler([&shown](const platform::MessageBoxRequest& request) {
            shown.append(request.text);
            return int(platform::IDOK);
        });
    const QString missing = m_dir.filePath(QStringLiteral("nothing"));
    EXPECT_EQ(RunShellCommand(QStringLiteral("open"), missing, {}, 1, false, QString()), ENOENT);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(RunShellCommand(QStringLiteral("open"), missing, {}, 1, true, QString()), ENOENT);
    // The handler holds a reference to the local list, so it must be taken out before the test
    // ends. The ASSERT below comes afterwards because a failing one returns early.
    platform::setMessageBoxHandler(previous);

    ASSERT_EQ(shown.size(), 1);
    // The message has to name the file that could not be opened.
    EXPECT_TRUE(shown.front().contains(missing)) << shown.front().toStdString();
}

} // namespace

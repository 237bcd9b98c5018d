// The view application: a program with its own arguments, started without a shell with the file
// as its last argument.

#include "orvaneftp/ui/ViewApplication.h"
#include "testsupport/ArgumentRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each row pairs a setting with the word list Command must return. A setting that is empty or only
// blanks gives an empty list, and blanks around the words are dropped.
TEST(ViewApplicationTest, SettingGivesProgramAndArguments)
{
    // The program file has to exist on disk before the rows run: the last row passes its path
    // unquoted, with the blank in "My Viewer", and still expects one word rather than two.
    QTemporaryDir folder;
    const QString spaced = folder.path() + QStringLiteral("/My Viewer");
    QFile program(spaced);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    const struct
    {
        QString setting;
        QStringList command;
    } rows[] = {
        {QString(), {}},
        {QStringLiteral("   "), {}},
        {QStringLiteral("gedit"), {QStringLiteral("gedit")}},
        {QStringLiteral(" less -R "), {QStringLiteral("less"), QStringLiteral("-R")}},
        {QStringLiteral("\"/opt/a b/view\" --x=\"1 2\""),
         {QStringLiteral("/opt/a b/view"), QStringLiteral("--x=1 2")}},
        // Shell syntax is only text for the program.
        {QStringLiteral("view ; rm -rf $HOME"),
         {QStringLiteral("view"), QStringLiteral(";"), QStringLiteral("rm"), QStringLiteral("-rf"),
          QStringLiteral("$HOME")}},
        {spaced, {spaced}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ViewApplication::Command(row.setting), row.command) << row.setting.toStdString();
}

// Takes a quoted command line through Command and Start to a real process, then compares what that
// process recorded: its own arguments, the file, and last its working directory.
TEST(ViewApplicationTest, ProgramGetsItsArgumentsThenTheFile)
{
    QTemporaryDir folder;
    const testsupport::ArgumentRecorder fake(folder.path(), QStringLiteral("fake viewer"));
    const QStringList command = ViewApplication::Command(
        QStringLiteral("\"%1\" --mode \"two words\" $HOME;x").arg(fake.Program()));
    // The file name holds a blank, a semicolon and a command substitution. Had a shell read it,
    // touch would have left "pwned" in the working directory, which is this same folder.
    const QString file = folder.path() + QStringLiteral("/a file;$(touch pwned).txt");
    ASSERT_EQ(ViewApplication::Start(command, file, folder.path(), false), 0);
    EXPECT_EQ(fake.WaitForRecord(), QStringList({"--mode", "two words", "$HOME;x", file,
                                                 QDir(folder.path()).canonicalPath()}));
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/pwned")));
}

// Both a program that cannot be found and an empty command must give a nonzero result, since 0
// means started.
TEST(ViewApplicationTest, MissingProgramIsAnError)
{
    EXPECT_NE(ViewApplication::Start({QStringLiteral("no-such-viewer-program")}, QStringLiteral("/tmp/x"),
                                     QString(), false),
              0);
    EXPECT_NE(ViewApplication::Start({}, QStringLiteral("/tmp/x"), QString(), false), 0);
}

} // namespace

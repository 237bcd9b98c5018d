// The view application: a program with its own arguments, started without a shell with the file
// as its last argument.

#include "orvaneftp/engine/ViewApplication.h"
#include "testsupport/Patience.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(ViewApplicationTest, SettingGivesProgramAndArguments)
{
    // The file is created so that the last row can name an existing program whose path holds a
    // space. That row gives the path without quotes and expects it back whole, as one word.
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
    // The setting is streamed into the message, so a failure names the row that caused it.
    for (const auto& row : rows)
        EXPECT_EQ(ViewApplication::Command(row.setting), row.command) << row.setting.toStdString();
}

// Waits for the file the fake program writes when it is done.
QByteArray WaitForFile(const QString& path)
{
    // The wait is bounded: after kPatience milliseconds a file that never came yields "<not
    // written>", which fails the caller's comparison with a readable text instead of hanging the
    // test.
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < kPatience)
        QThread::msleep(5);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not written>");
}

TEST(ViewApplicationTest, ProgramGetsItsArgumentsThenTheFile)
{
    QTemporaryDir folder;
    const QString record = folder.path() + QStringLiteral("/argv");
    const QString program = folder.path() + QStringLiteral("/fake viewer");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument ends in a bar, so its bounds show, and pwd adds the working folder. The text
    // goes to a temporary name first and is then renamed: WaitForFile reads as soon as the name
    // exists and must not meet a half-written record.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > \"$0.tmp\"\npwd >> \"$0.tmp\"\n"
                 "mv \"$0.tmp\" '" + QFile::encodeName(record) + "'\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QStringList command =
        ViewApplication::Command(QStringLiteral("\"%1\" --mode \"two words\" $HOME;x").arg(program));
    // A shell would split this name at the space and the semicolon and run the touch.
    const QString file = folder.path() + QStringLiteral("/a file;$(touch pwned).txt");
    ASSERT_EQ(ViewApplication::Start(command, file, folder.path(), false), 0);
    // The folder is compared in its canonical form, because the temporary path may lead through a
    // link that pwd resolves.
    EXPECT_EQ(WaitForFile(record),
              "--mode|two words|$HOME;x|" + QFile::encodeName(file) + "|"
                  + QFile::encodeName(QDir(folder.path()).canonicalPath()) + "\n");
    // Looked for in the working folder, where touch would have left it, and only after the record
    // shows that the script ran.
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/pwned")));
}

TEST(ViewApplicationTest, MissingProgramIsAnError)
{
    EXPECT_NE(ViewApplication::Start({QStringLiteral("no-such-viewer-program")}, QStringLiteral("/tmp/x"),
                                     QString(), false),
              0);
    // An empty command is what a blank setting gives, and it must fail too.
    EXPECT_NE(ViewApplication::Start({}, QStringLiteral("/tmp/x"), QString(), false), 0);
}

} // namespace

// The copy of the configuration files into a new data folder, offscreen. With
// TERMORA_SCREENSHOT_DIR set, the dialog's picture goes there (make settings-screenshots).
#include "termora/dialogs/CProgressDialog.h"
#include "termora/dialogs/DialogStrings.h"

#include "common/CommonStrings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives each test a fresh pair of folders, old/ to copy from and new/ to copy into, inside one
// temporary folder that goes with the fixture. Both paths end in a slash, so a file's path is the
// folder and its name joined.
class CopyFilesDialogTest : public ::testing::Test
{
protected:
    CopyFilesDialogTest()
        : source(folders.path() + QStringLiteral("/old/")),
          target(folders.path() + QStringLiteral("/new/"))
    {
        // The dialog's captions, status lines and messages are compared word for word below, so
        // both string tables have to be in place before a dialog is made.
        platform::StringTable::install(kDialogStrings, kDialogStringCount);
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        QDir().mkpath(source);
        QDir().mkpath(target);
    }

    // A failed ASSERT leaves just this helper; the test goes on with the failure recorded.
    void Put(const QString& folder, const char* name, const QByteArray& bytes = "text")
    {
        ASSERT_TRUE(testfiles::writeBytes(folder + QString::fromLatin1(name), bytes));
    }

    // Sorted by name, so a result can be compared with a fixed list whatever order the file system
    // gives.
    QStringList Files(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // The dialog on the folders; its OK pressed once.
    void RunCopy(CProgressDialog& dialog)
    {
        // The source goes in without its final slash and the target with it, so a copy that works
        // here has coped with both spellings.
        dialog.SetFolders(source.chopped(1), target);
        dialog.OkButton()->click();
    }

    // Declared before the two paths because members are initialised in this order and both paths
    // are built from folders.path().
    QTemporaryDir folders;
    QString source;
    QString target;
};

TEST_F(CopyFilesDialogTest, CollectsTheSevenKindsInOrderWithExactExtensions)
{
    // Twelve files, made out of order, of which seven qualify. Termora.dat and notes.doc have
    // other extensions, longer.tspx merely starts like .tsp, UPPER.TSP differs in case and
    // x.ini.bak ends in something else.
    for (const char* name : {"b.txt", "a.tsp", "z.ini", "Termora.dat", "m.mac", "notes.doc",
                             "k.tkm", "c.tcs", "t.ttb", "longer.tspx", "UPPER.TSP", "x.ini.bak"})
        Put(source, name);
    // The order is by kind and not by name: z.ini comes first and b.txt last, although b sorts
    // before z.
    EXPECT_EQ(CProgressDialog::CollectFiles(source),
              QStringList({"z.ini", "a.tsp", "k.tkm", "c.tcs", "t.ttb", "m.mac", "b.txt"}));
}

TEST_F(CopyFilesDialogTest, CopiesProfilesAndMacrosAndKeepsTheSource)
{
    Put(source, "Host.tsp", "[Session Profile]\nName=Host\n");
    Put(source, "Logon.mac", "macro");
    // Not a profile by its extension: it stays behind, which is why the source keeps three files
    // while the target gets two and the bar ends at 2.
    Put(source, "Other.tspx");
    ::chmod(QFile::encodeName(source + QStringLiteral("Host.tsp")).constData(), 0600);

    // No answers are scripted, since a copy without name clashes should ask nothing; the empty
    // request list below confirms it.
    testsupport::ScriptedMessageBoxes boxes;
    CProgressDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy Files Progress - Termora"));
    EXPECT_EQ(dialog.Status()->text(), QStringLiteral("Status: Click OK to begin..."));
    RunCopy(dialog);

    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(Files(target), QStringList({"Host.tsp", "Logon.mac"}));
    EXPECT_EQ(Files(source).size(), 3);
    EXPECT_EQ(testfiles::readBytes(target + QStringLiteral("Host.tsp")),
              QByteArray("[Session Profile]\nName=Host\n"));
    // The source was set to 0600 above. A copy made with the usual creation mode could be readable
    // by others, so the bits must be carried over.
    EXPECT_EQ(testfiles::modeOf(target + QStringLiteral("Host.tsp")) & 0777, 0600u);
    EXPECT_EQ(dialog.Bar()->maximum(), 2);
    EXPECT_EQ(dialog.Bar()->value(), 2);
    EXPECT_EQ(dialog.Status()->text(), QStringLiteral("Status: Finished! Click OK to exit..."));
    EXPECT_FALSE(dialog.Failed());
    // After the end OK is the way out, and Cancel has nothing left to stop.
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());

    // With TERMORA_SCREENSHOT_DIR set, the manual's picture of the finished copy.
    const QString pictures = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        dialog.adjustSize();
        EXPECT_TRUE(dialog.grab().save(pictures + QStringLiteral("/copy-files-progress.png")));
    }

    // The same button that started the copy now closes the dialog, so its effect depends on the
    // dialog's state.
    dialog.OkButton()->click();   // after the end, OK closes
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CopyFilesDialogTest, AsksOnceBeforeOverwritingAndStopsOnNo)
{
    for (const char* name : {"a.tsp", "b.tsp", "c.tsp"})
        Put(source, name, "new");
    // Two of the three names clash, so a dialog that asked per file would show two boxes where one
    // is expected.
    Put(target, "a.tsp", "old");
    Put(target, "b.tsp", "old");
    {
        // The inner block ends this script and its dialog before the second run sets up its own
        // answer.
        testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
        CProgressDialog dialog;
        RunCopy(dialog);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(
            QStringLiteral("One or more of the files to be copied already exist")));
        EXPECT_FALSE(dialog.Failed());
        for (const char* name : {"a.tsp", "b.tsp", "c.tsp"})
            EXPECT_EQ(testfiles::readBytes(target + QString::fromLatin1(name)), "new") << name;
    }
    // Sets up a clash in the middle: a.tsp and c.tsp are free and b.tsp exists. Going by name,
    // a.tsp is copied without a question, b.tsp raises it, and No ends the run before c.tsp.
    Put(target, "b.tsp", "old");
    QFile::remove(target + QStringLiteral("a.tsp"));
    QFile::remove(target + QStringLiteral("c.tsp"));
    testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
    CProgressDialog dialog;
    RunCopy(dialog);
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(dialog.Failed());
    EXPECT_EQ(dialog.Status()->text(), QStringLiteral("Status: Copy failed! Click OK to exit..."));
    // What was copied before the question stays; nothing after it is copied.
    EXPECT_EQ(testfiles::readBytes(target + QStringLiteral("a.tsp")), "new");
    // The old bytes show that the question comes before the existing file is opened for writing;
    // asking later would already have emptied it.
    EXPECT_EQ(testfiles::readBytes(target + QStringLiteral("b.tsp")), "old");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("c.tsp")));
}

// The target folder is the source spelt another way: every file is its own target and stays whole,
// the overwrite question answered Yes or not.
TEST_F(CopyFilesDialogTest, AFolderCopiedOntoItselfKeepsEveryFileWhole)
{
    // A second name for the source folder through a symbolic link. Comparing path strings would
    // not reveal that the two are one folder.
    const QString link = folders.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(source, link));
    const char* names[] = {"Termora.ini", "Host.tsp", "Map.tkm", "Blue.tcs", "Bar.ttb",
                           "Logon.mac", "Notes.txt"};
    // Each file holds its own name, so an emptied file and one filled from another both show up in
    // the comparison.
    for (const char* name : names)
        Put(source, name, QByteArray("contents of ") + name);
    // The first spelling adds "./" to the source path and the second goes through the link.
    // Opening such a target for writing before reading the source would truncate the very file
    // being copied.
    for (const QString& spelling : {source + QStringLiteral("./"), link + QStringLiteral("/")}) {
        testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
        CProgressDialog dialog;
        dialog.SetFolders(source, spelling);
        dialog.OkButton()->click();
        // Seven names clash in each run, yet one Yes covers them.
        EXPECT_EQ(boxes.requests().size(), 1u) << spelling.toStdString();
        EXPECT_FALSE(dialog.Failed()) << spelling.toStdString();
        for (const char* name : names)
            EXPECT_EQ(testfiles::readBytes(source + QString::fromLatin1(name)),
                      QByteArray("contents of ") + name)
                << spelling.toStdString() << " " << name;
    }
}

TEST_F(CopyFilesDialogTest, CancelWhileCopyingStopsAfterTheFileInProgress)
{
    // Three files of one kind, so they are taken by name and a.tcs is the one in progress when
    // Cancel arrives.
    for (const char* name : {"a.tcs", "b.tcs", "c.tcs"})
        Put(source, name);
    // Yes confirms the cancellation; the target is empty, so no overwrite question can use up this
    // answer.
    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    CProgressDialog dialog;
    // Clicked while the first file is done and waiting messages are dispatched.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.CancelButton()->click(); });
    RunCopy(dialog);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("Are you sure you want to cancel the copy operation?"));
    // The file finished before the click stays in the target; cancelling does not undo it.
    EXPECT_EQ(Files(target), QStringList({"a.tcs"}));
    EXPECT_TRUE(dialog.Failed());
    EXPECT_EQ(dialog.Status()->text(), QStringLiteral("Status: Copy failed! Click OK to exit..."));
    // A cancelled copy ends in the same state as a completed one, and Failed() tells them apart.
    EXPECT_EQ(dialog.GetState(), CProgressDialog::State::Finished);
}

TEST_F(CopyFilesDialogTest, CancelBeforeTheStartCopiesNothing)
{
    Put(source, "a.tsp");
    testsupport::ScriptedMessageBoxes boxes;
    CProgressDialog dialog;
    dialog.SetFolders(source, target);
    // Nothing has started, so Cancel closes at once without the confirmation asked during a copy,
    // and it does not count as a failure.
    dialog.CancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Failed());
    EXPECT_TRUE(Files(target).isEmpty());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(CopyFilesDialogTest, NothingToCopyAndAFileThatCannotBeCopiedFail)
{
    {
        // The folder is not empty, but this extension is not among the kinds collected, so the
        // list of files to copy is.
        Put(source, "Termora.dat");
        testsupport::ScriptedMessageBoxes boxes;
        CProgressDialog dialog;
        RunCopy(dialog);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("No files to copy!"));
        EXPECT_TRUE(dialog.Failed());
        EXPECT_EQ(dialog.Status()->text(),
                  QStringLiteral("Status: Copy failed! Click OK to exit..."));
    }
    Put(source, "a.tsp");
    // With the target folder gone, the copy of a.tsp cannot be created. The source is now valid,
    // so the failure comes from the copying and not from an empty list.
    QDir(target).removeRecursively();
    testsupport::ScriptedMessageBoxes boxes;
    CProgressDialog dialog;
    RunCopy(dialog);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(
        QStringLiteral("Error copying file a.tsp to folder %1: ").arg(target)))
        << boxes.requests()[0].text.toStdString();
    // The message must be longer than its fixed beginning, meaning that some reason follows the
    // colon; its wording is left open because it may come from the system.
    EXPECT_GT(boxes.requests()[0].text.size(),
              QStringLiteral("Error copying file a.tsp to folder %1: ").arg(target).size());
    EXPECT_TRUE(dialog.Failed());
}

// As a user who is not root, copying into a folder everyone may write where another user put a
// link named like a profile, leading to a file of the user's: the copy stops there with what was
// refused said once, and the user's file keeps its bytes and its mode.
TEST_F(CopyFilesDialogTest, AnotherUsersLinkInTheTargetIsNotWrittenThrough)
{
    // The callback lays out a private file of the user's, a folder with mode 0777 and another
    // user's link in it leading to that file. When RanAsNobody returns true, this process has
    // nothing more to do; otherwise the test goes on with the prepared folder, or skips if there
    // is none.
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/home"), 0700, planted::kNobody));
            ASSERT_TRUE(planted::file(root + QStringLiteral("/home/keys"), "mine\n", 0600,
                                      planted::kNobody));
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home/keys"),
                                      root + QStringLiteral("/shared/Host.tsp"), planted::kOther));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    Put(source, "Host.tsp", "[Session Profile]\nPassword=stored\n");
    // Differs from the 0600 of the file behind the link, so a mode set through the link would show
    // in the last check.
    ASSERT_EQ(::chmod(QFile::encodeName(source + QStringLiteral("Host.tsp")).constData(), 0644), 0);
    // Replaces the fixture's target, which RunCopy reads when it is called.
    target = root + QStringLiteral("/shared/");
    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    CProgressDialog dialog;
    RunCopy(dialog);
    // One box takes the scripted Yes, since the link's name already exists in the target; the
    // second reports the refusal. Agreeing to overwrite must not mean agreeing to follow the link.
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[1].text,
              QStringLiteral("Error copying file Host.tsp to folder %1: %1Host.tsp is another user's "
                             "link in a folder other users may write: it is not followed")
                  .arg(target));
    EXPECT_TRUE(dialog.Failed());
    EXPECT_EQ(testfiles::readBytes(root + QStringLiteral("/home/keys")), QByteArray("mine\n"));
    EXPECT_EQ(testfiles::modeOf(root + QStringLiteral("/home/keys")), 0600u);
}

} // namespace

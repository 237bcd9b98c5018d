// The converter of the older script format: lines converted (a table), "Connect" making profiles
// whose names never replace one, old scripts converted on disk and run, and the failure paths
// leaving the old script in place.
#include "common/CommonStrings.h"
#include "platform/AppBase.h"
#include "platform/StringTable.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/OldTerminalTypeNames.h"
#include "termora/model/StoreStrings.h"
#include "termora/script/CTermoraScriptConverter.h"
#include "termora/script/tests/ScriptCommandBed.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using scripttest::ScriptCommandBed;

// Gives the converted lines, or the single line "<failed>" when the converter refuses, so a
// failure can't pass for an empty result. The early return also keeps profiles of a refused
// conversion out of the store. Each call makes a new converter, so values kept from "Title",
// "Port" or the "Transfer..." lines end with it, and only the store links one call to the next.
QStringList Convert(const QStringList& lines, CTermoraPersistentData* store = nullptr)
{
    CTermoraScriptConverter converter(store, nullptr);
    QStringList output;
    if (!converter.ConvertLines(lines, output))
        return {QStringLiteral("<failed>")};
    // As a completed conversion does.
    if (store)
        converter.StoreNewProfiles();
    return output;
}

TEST(ScriptConverterTest, LinesTable)
{
    // Quotes are dropped around a single word and stay where the text has a blank: "Logon" becomes
    // Logon, while "Log on" keeps its quotes along with the tab before it and the comment after
    // it. "Looklist" splits at its brackets, so Ready[L1]Error[L2] becomes two pairs of text and
    // label. A quote that is never closed is accepted, and lines that are already valid, such as
    // comments and assignments, come back unchanged.
    const struct
    {
        const char* old;
        const char* converted;
    } rows[] = {
        {"Lookfor \"Logon\"", "Waitfor Logon"},
        {"LOOKFOR\t\"Log on\" ; rest", "Waitfor\t\"Log on\" ; rest"},
        {"Label \"start\"", "start:"},
        {"Goto \"start\"", "Goto start:"},
        {"Password \"your id\"", "AskFor \"your id\",password"},
        {"Prompt \"User\"", "AskFor User"},
        {"ConnectName \"MVS\"", "Connect MVS"},
        {"Looklist \"Ready[L1]Error[L2]\"", "Waitfor \"Ready\",L1:,\"Error\",L2:"},
        {"wait \"5\"", "wait 5"},
        {"Key \"say \"\"hi\"\"\"", "Key \"say \"\"hi\"\"\""},
        {"Lookfor \"open", "Waitfor open"},
        {"; a comment \"x\"", "; a comment \"x\""},
        {"$x = \"a\" & \"b\"", "$x = \"a\" & \"b\""},
        {"", ""},
    };
    // An empty line must come back as one empty line, not as an empty list, so the number of lines
    // survives. The old text is streamed out to tell which row failed.
    for (const auto& row : rows)
        EXPECT_EQ(Convert({QString::fromUtf8(row.old)}), QStringList {QString::fromUtf8(row.converted)})
            << row.old;
    // Kept values write nothing; a transfer writes one statement over several lines.
    EXPECT_EQ(Convert({QStringLiteral("TransferPCfilename \"/tmp/f.txt\""),
                       QStringLiteral("TransferHostfilename \"'A.B'\""),
                       QStringLiteral("TransferOpsys \"VM/CMS\""),
                       QStringLiteral("TransferBlksize \"800\""),
                       QStringLiteral("TransferLrecl \"80\""),
                       QStringLiteral("TransferOptions \"ASCII CRLF\""),
                       QStringLiteral("Transfer \"send\"")}),
              (QStringList {QStringLiteral("FileTransfer Operation=send,"),
                            QStringLiteral("\tPCFile=/tmp/f.txt,"),
                            QStringLiteral("\tHostFile='A.B',"), QStringLiteral("\tOpsys=VM/CMS,"),
                            QStringLiteral("\tLrecl=80,"),
                            QStringLiteral("\tOptions=\"ASCII CRLF\"")}));
    // The operating system decides which sizes are written: the block size of 800 is left out for
    // VM/CMS above and written for MVS/TSO here. File names that were not set still get their
    // parameter, with nothing after the equals sign. The PC option is left out of this send, while
    // the receive below ends with it.
    EXPECT_EQ(Convert({QStringLiteral("TransferOpsys \"MVS/TSO\""),
                       QStringLiteral("TransferBlksize \"800\""),
                       QStringLiteral("TransferPCoptions \"x\""),
                       QStringLiteral("Transfer \"send\"")}),
              (QStringList {QStringLiteral("FileTransfer Operation=send,"),
                            QStringLiteral("\tPCFile=,"), QStringLiteral("\tHostFile=,"),
                            QStringLiteral("\tOpsys=MVS/TSO,"), QStringLiteral("\tBlksize=800")}));
    EXPECT_EQ(Convert({QStringLiteral("TransferPCoptions \"x\""),
                       QStringLiteral("Transfer \"receive\"")}).last(),
              QStringLiteral("\tPCOptions=x"));
}

TEST(ScriptConverterTest, OldFormatIsRecognisedByItsOwnWords)
{
    // The words shared by both formats do not mark a script as old, even with a quoted argument as
    // in the "Connect" line. A bare "lookfor" without its quoted text is not enough either.
    EXPECT_FALSE(CTermoraScriptConverter::IsOldFormat(
        {QStringLiteral("Connect \"x\""), QStringLiteral("Goto top:"), QStringLiteral("wait 5"),
         QStringLiteral("lookfor")}));
    // One line is enough, in any letter case.
    EXPECT_TRUE(CTermoraScriptConverter::IsOldFormat({QStringLiteral("LOOKFOR \"x\"")}));
    // The dot in the folder name is not taken for the start of an extension: the script has none,
    // so .203 is appended. In the next check .scr is replaced by it.
    EXPECT_EQ(CTermoraScriptConverter::OldFileName(QStringLiteral("/a.b/script")),
              QStringLiteral("/a.b/script.203"));
    EXPECT_EQ(CTermoraScriptConverter::OldFileName(QStringLiteral("/a/s.scr")),
              QStringLiteral("/a/s.203"));
    // The name is changed in place, so the same variable serves both lookups.
    QString name = QStringLiteral("IBM-3278-2");
    MapOldTerminalTypeName(name);
    EXPECT_EQ(name, QStringLiteral("IBM 3279-2 (24x80)"));
    name = QStringLiteral("DEC-VT100");
    MapOldTerminalTypeName(name);
    EXPECT_EQ(name, QStringLiteral("VT100"));
}

// The order of the members matters. The sandbox comes first because m_data is built from its root,
// and the store is declared before the bed because the bed's frame holds a plain pointer to it:
// members are destroyed in reverse, so the bed goes while the store still exists.
class ScriptConverterFilesTest : public ::testing::Test
{
protected:
    ScriptConverterFilesTest()
    {
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        platform::StringTable::install(kScriptStrings, kScriptStringCount);
        QDir().mkpath(m_data);
        store = std::make_unique<CTermoraPersistentData>(m_data);
        bed.frame.settings = store.get();
    }

    // Replaces a file that is already there. The check is an EXPECT because ASSERT can't be used
    // in a function that returns a value. The file is flushed and closed when it goes out of
    // scope, before the caller uses the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The marker tells a file that can't be opened from an empty one. The file is read without
    // text translation, so line ends are compared byte for byte.
    QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Folders are listed too, since one test puts a folder at the old copy's name. The listing is
    // sorted by name by default, which lets tests compare it with a fixed list.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    ConfigSandbox sandbox;
    // Profiles are written only by a running program.
    platform::AppBase app;
    QString m_data = sandbox.root() + QStringLiteral("/data/");
    // Scripts live apart from the profile folder, so Files() shows only what a test or a
    // conversion put beside the script.
    QTemporaryDir m_dir;
    std::unique_ptr<CTermoraPersistentData> store;
    ScriptCommandBed bed;
};

// The loop needs two passes: $n is "x" after the first, so the Goto goes back to top, and "xx"
// after the second, which leaves for done. The first three lines only set values for a later
// "Connect"; as there is none here, they leave nothing in the converted script.
const QByteArray kOldScript = "Title \"Main\"\r\n"
                              "Port \"992\"\r\n"
                              "Terminal \"DEC-VT100\"\r\n"
                              "$n = \"\"\r\n"
                              "Label \"top\"\r\n"
                              "$n = $n & \"x\"\r\n"
                              "if $n = \"xx\" then goto done:\r\n"
                              "Goto \"top\"\r\n"
                              "Label \"done\"\r\n";

TEST_F(ScriptConverterFilesTest, OldScriptIsConvertedKeptAndRun)
{
    const QString path = Write(QStringLiteral("old.scr"), kOldScript);
    testsupport::ScriptedMessageBoxes boxes {platform::IDYES};
    ASSERT_TRUE(bed.host.Run(&bed.session, path, false));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(m_dir.filePath(QStringLiteral("old.203"))));
    EXPECT_EQ(Read(m_dir.filePath(QStringLiteral("old.203"))), kOldScript);
    // The converted file is UTF-16 with the low byte first, opened by its byte order mark. The
    // length is given so that exactly these two bytes are taken.
    QByteArray expected("\xFF\xFE", 2);
    for (const char16_t c : u"$n = \"\"\r\ntop:\r\n$n = $n & \"x\"\r\nif $n = \"xx\" then goto done:\r\n"
                            u"Goto top:\r\ndone:\r\n") {
        // A range loop over a string literal also visits its closing zero, which must not reach
        // the expected bytes.
        if (c == 0)
            break;
        // Low byte, then a zero high byte: this holds because the text is plain ASCII.
        expected.append(char(c));
        expected.append('\0');
    }
    EXPECT_EQ(Read(path), expected);
    EXPECT_EQ(Files(), (QStringList {QStringLiteral("old.203"), QStringLiteral("old.scr")}));
    // The converted lines run at once.
    std::uint32_t done = 0;
    // Plays the part of the program's event loop, since the fake frame only queues events. Each
    // event is copied and removed before the host handles it, because handling one may queue the
    // next. An end event is only noted and not passed on, and the script is then looked up by its
    // id to read its variables.
    while (!bed.frame.events.empty()) {
        const auto [id, ended] = bed.frame.events.front();
        bed.frame.events.pop_front();
        if (ended)
            done = id;
        else
            bed.host.OnScriptEvent(id, false);
    }
    ASSERT_NE(bed.host.Find(done), nullptr);
    EXPECT_EQ(bed.host.Find(done)->Variables().at(QStringLiteral("$n")), QStringLiteral("xx"));
    // Still only the question about converting: the run itself raised no message.
    EXPECT_EQ(boxes.requests().size(), 1u);
}

TEST_F(ScriptConverterFilesTest, ConnectMakesProfilesThatNeverReplaceOne)
{
    // The port is kept until "Connect" and joined to the host, giving h1:992. The text after the
    // quoted host is dropped.
    const QStringList old = {QStringLiteral("Title \"Main\""), QStringLiteral("Port \"992\""),
                             QStringLiteral("Terminal \"DEC-VT100\""),
                             QStringLiteral("Connect \"h1\" ignored")};
    // The same four lines are converted five times, and each call stores its profile, so the next
    // one finds the name taken. The name grows by host, terminal and port in turn, and once those
    // are used up by a number starting at 2.
    EXPECT_EQ(Convert(old, store.get()), QStringList {QStringLiteral("Connect \"Main\"")});
    const auto profile = store->FindSessionProfile(QStringLiteral("Main"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Host, QStringLiteral("h1:992"));
    EXPECT_EQ(profile->ModelName, QStringLiteral("VT100"));
    EXPECT_EQ(Convert(old, store.get()), QStringList {QStringLiteral("Connect \"Main_h1\"")});
    EXPECT_EQ(Convert(old, store.get()), QStringList {QStringLiteral("Connect \"Main_h1_VT100\"")});
    EXPECT_EQ(Convert(old, store.get()),
              QStringList {QStringLiteral("Connect \"Main_h1_VT100_992\"")});
    EXPECT_EQ(Convert(old, store.get()),
              QStringList {QStringLiteral("Connect \"Main_h1_VT100_992_2\"")});
    // The first profile must still be found under its plain name after the later ones were stored.
    EXPECT_EQ(store->FindSessionProfile(QStringLiteral("Main"))->Host, QStringLiteral("h1:992"));
    // Without a title the name starts with the host.
    EXPECT_EQ(Convert({QStringLiteral("Connect \"h2\"")}, store.get()),
              QStringList {QStringLiteral("Connect \"h2\"")});
    // Two connections of one script get two names.
    EXPECT_EQ(Convert({QStringLiteral("Connect \"h3\""), QStringLiteral("Connect \"h3\"")},
                      store.get()),
              (QStringList {QStringLiteral("Connect \"h3\""),
                            QStringLiteral("Connect \"h3_IBM 3278-2 (24x80)\"")}));
}

TEST_F(ScriptConverterFilesTest, FailuresLeaveTheOldScriptInPlace)
{
    const QString path = Write(QStringLiteral("old.scr"), kOldScript);
    {
        // No to the conversion: nothing changes and the script does not run.
        testsupport::ScriptedMessageBoxes boxes {platform::IDNO};
        EXPECT_FALSE(bed.host.Run(&bed.session, path, false));
        EXPECT_EQ(Read(path), kOldScript);
        EXPECT_EQ(Files(), QStringList {QStringLiteral("old.scr")});
    }
    {
        // An old copy exists and is not to be replaced: the script, the old copy and the
        // settings stay as they were, however often the user tries (the "Connect" line's
        // profile is neither saved nor kept).
        const QString connecting = Write(QStringLiteral("conv.scr"), kOldScript + "Connect \"host\"\r\n");
        // This script differs from kOldScript by its "Connect" line, so its own bytes are kept for
        // the comparison below.
        const QByteArray before = Read(connecting);
        Write(QStringLiteral("old.203"), "older");
        Write(QStringLiteral("conv.203"), "older");
        // The connecting script is tried twice because a profile left behind by the first refusal
        // would show up in the second or in the checks after the loop.
        for (const QString& script : {path, connecting, connecting}) {
            // The first answer accepts the conversion, the second refuses to replace the old copy.
            // The boxes are made anew for each script, so the count of two holds per run.
            testsupport::ScriptedMessageBoxes boxes {platform::IDYES, platform::IDNO};
            EXPECT_FALSE(bed.host.Run(&bed.session, script, false));
            ASSERT_EQ(boxes.requests().size(), 2u);
            EXPECT_TRUE(boxes.requests()[1].text.contains(QStringLiteral("already exists")));
        }
        EXPECT_EQ(Read(path), kOldScript);
        EXPECT_EQ(Read(connecting), before);
        EXPECT_EQ(Read(m_dir.filePath(QStringLiteral("old.203"))), QByteArray("older"));
        // The profile is looked for both as a file on disk and in the store's memory, as either
        // could be left behind alone.
        EXPECT_EQ(QDir(m_data).entryList({QStringLiteral("*.tsp")}), QStringList());
        EXPECT_EQ(store->FindSessionProfile(QStringLiteral("Main")), nullptr);
        // Yes: the script is converted and its profile is stored.
        testsupport::ScriptedMessageBoxes boxes {platform::IDYES, platform::IDYES};
        EXPECT_TRUE(bed.host.Run(&bed.session, connecting, false));
        // The plain name Main also shows that the refused tries did not use it up; otherwise the
        // profile would be called Main_h1 or the like, after its host.
        EXPECT_EQ(QDir(m_data).entryList({QStringLiteral("*.tsp")}),
                  QStringList {QStringLiteral("Main.tsp")});
        ASSERT_NE(store->FindSessionProfile(QStringLiteral("Main")), nullptr);
        // This script was started but is not meant to run here. Its queued events are dropped,
        // which the check for an empty queue at the end of the test relies on, and the script
        // itself is discarded by trying the low ids.
        bed.frame.events.clear();
        for (std::uint32_t id = 1; id < 100; ++id)
            if (bed.host.Find(id))
                bed.host.Discard(id);
        // Both old copies and the second script are removed so that the next block can put a
        // folder at old.203 and expect just two names in the listing.
        QFile::remove(m_dir.filePath(QStringLiteral("old.203")));
        QFile::remove(m_dir.filePath(QStringLiteral("conv.203")));
        QFile::remove(connecting);
    }
    {
        // The old copy's name cannot be taken (a folder holds it): the rename fails.
        QDir().mkpath(m_dir.filePath(QStringLiteral("old.203/x")));
        // Yes to converting, Yes to replacing the old copy, then OK to the error report. The
        // folder has something in it, so a file can't simply be renamed over it.
        testsupport::ScriptedMessageBoxes boxes {platform::IDYES, platform::IDYES, platform::IDOK};
        EXPECT_FALSE(bed.host.Run(&bed.session, path, false));
        ASSERT_EQ(boxes.requests().size(), 3u);
        EXPECT_TRUE(boxes.requests()[2].text.startsWith(QStringLiteral("File '%1' not found").arg(path)));
        EXPECT_EQ(Read(path), kOldScript);
        EXPECT_EQ(Files(), (QStringList {QStringLiteral("old.203"), QStringLiteral("old.scr")}));
        QDir(m_dir.filePath(QStringLiteral("old.203"))).removeRecursively();
    }
    {
        // An unknown terminal: the conversion error, and nothing changes.
        const QString bad = Write(QStringLiteral("bad.scr"), "Terminal \"IBM 9999\"\r\nLookfor \"x\"\r\n");
        // The "Lookfor" line is what surely marks this script as old; the "Terminal" line before
        // it is the one that can't be converted. Lines are counted from 1 in the report.
        testsupport::ScriptedMessageBoxes boxes {platform::IDYES, platform::IDOK};
        EXPECT_FALSE(bed.host.Run(&bed.session, bad, false));
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_TRUE(boxes.requests()[1].text.contains(QStringLiteral("Unknown terminal type:  IBM 9999")));
        EXPECT_TRUE(boxes.requests()[1].text.contains(QStringLiteral("Line:\t1")));
        EXPECT_EQ(Read(bad), QByteArray("Terminal \"IBM 9999\"\r\nLookfor \"x\"\r\n"));
    }
    // Holds for all the blocks above: no refused or failed script left an event that would start
    // it.
    EXPECT_TRUE(bed.frame.events.empty());
}

// As a user who is not root, with the script in a folder everyone may write: another user's link
// at the old copy's name, or at the script's own name, leads to one of the user's files. The
// conversion is refused with what was refused said once; the file the link leads to keeps its
// bytes, nothing is made beside it, and the script does not run.
TEST_F(ScriptConverterFilesTest, AnotherUsersLinksBesideTheScriptLeaveTheUsersFilesAlone)
{
    // Prepares a private home (0700) with two files of the unprivileged user, and a folder of
    // root's that everyone may write (0777). The script there belongs to the user, while both
    // links belong to a third user and lead into the home. A true result ends the test here;
    // otherwise the checks below work in the prepared folder, and an empty name for it skips them.
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            // An ASSERT that fails in here leaves only this function, not the test around it.
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/home"), 0700, planted::kNobody));
            ASSERT_TRUE(planted::file(root + QStringLiteral("/home/private.txt"), "private\n", 0600,
                                      planted::kNobody));
            ASSERT_TRUE(planted::file(root + QStringLiteral("/home/mine.scr"), kOldScript, 0600,
                                      planted::kNobody));
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::file(root + QStringLiteral("/shared/old.scr"), kOldScript, 0644,
                                      planted::kNobody));
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home/private.txt"),
                                      root + QStringLiteral("/shared/old.203"), planted::kOther));
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home/mine.scr"),
                                      root + QStringLiteral("/shared/via.scr"), planted::kOther));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    // The fixture and its bed install only the store's and the script's strings, and this test
    // compares whole messages.
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    const QString shared = root + QStringLiteral("/shared/");
    const QString linkRefused =
        QStringLiteral(" is another user's link in a folder other users may write: it is not followed");
    {
        // Their link at the old copy's name: Yes to the conversion and to replacing the old copy.
        const QString link = shared + QStringLiteral("old.203");
        testsupport::ScriptedMessageBoxes boxes{platform::IDYES, platform::IDYES, platform::IDOK};
        EXPECT_FALSE(bed.host.Run(&bed.session, shared + QStringLiteral("old.scr"), false));
        ASSERT_EQ(boxes.requests().size(), 3u);
        // The whole text is compared, not just a part, so a reason given twice would fail. The
        // path stands in it twice by design: once as the file that failed to open and once at the
        // start of the reason.
        EXPECT_EQ(boxes.requests()[2].text,
                  link + QStringLiteral(" file open failure: ") + link + linkRefused);
    }
    {
        // Their link at the script's name, to a script of the user's.
        const QString link = shared + QStringLiteral("via.scr");
        testsupport::ScriptedMessageBoxes boxes{platform::IDYES, platform::IDOK};
        EXPECT_FALSE(bed.host.Run(&bed.session, link, false));
        // Only two boxes: the refusal comes straight after the Yes to converting, with no question
        // about an old copy.
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_EQ(boxes.requests()[1].text,
                  link + QStringLiteral(" file open failure: ") + link + linkRefused);
    }
    EXPECT_EQ(Read(root + QStringLiteral("/home/private.txt")), QByteArray("private\n"));
    EXPECT_EQ(Read(root + QStringLiteral("/home/mine.scr")), kOldScript);
    EXPECT_EQ(Read(shared + QStringLiteral("old.scr")), kOldScript);
    // Hidden and system entries are listed as well, so a leftover temporary file with a leading
    // dot would be seen. Both links must still be there under their own names.
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("old.203"), QStringLiteral("old.scr"), QStringLiteral("via.scr")}));
    // The home is listed too, because following a link could have made a new file beside its
    // target.
    EXPECT_EQ(QDir(root + QStringLiteral("/home")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("mine.scr"), QStringLiteral("private.txt")}));
    EXPECT_TRUE(bed.frame.events.empty());
}

} // namespace

// The file, environment and program commands: files against a temporary folder byte for byte,
// "$FILEERROR" and the error labels, "filespec" set back at the end, the environments, and
// "command" and "run" against small real programs.
#include "termora/script/ScriptProgramCommands.h"
#include "termora/script/tests/ScriptCommandBed.h"

#include "common/CommonStrings.h"
#include "platform/StringTable.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/FakeUrlHandler.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using scripttest::ScriptCommandBed;

// A fixture gives each test a fresh temporary folder and a ScriptCommandBed, and drives commands
// in two ways. `bed.Run` executes one statement on the bed's own script and hands back its message
// and the value of $r, which suits tables of rows. `RunScript` writes a whole script file, lets
// the host start it and then works through the posted steps, which labels, suspension and
// end-of-script behaviour need. Steps wait in `bed.frame.events` until a test takes them, so an
// empty queue means that the script is waiting for something or has not been asked to go on.
class ScriptFileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The marker keeps a file that cannot be opened apart from one that exists but is empty, so a
    // comparison with an empty array cannot pass by accident.
    QByteArray Bytes(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The assertion leaves only this helper when the open fails; the calling test goes on. The
    // data reaches the disk when `file` goes out of scope, so callers may read the path straight
    // after the call.
    void WriteBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Looks only in the bed's own script. A script started by `RunScript` has its own variables
    // and has to be looked up with `bed.host.Find`. The "<unset>" marker keeps a missing variable
    // apart from one holding an empty string.
    QString Var(const QString& name)
    {
        const auto& variables = bed.Script().Variables();
        const auto found = variables.find(name);
        return found == variables.end() ? QStringLiteral("<unset>") : found->second;
    }

    // Runs a script file to its end; the deletion events are left alone.
    std::uint32_t RunScript(const QString& text)
    {
        // Each call reuses this one name, so the file is truncated and a shorter text cannot leave
        // the tail of an earlier script behind.
        const QString path = Path(QStringLiteral("run.scr"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        // Closed before the host starts the script, because QFile buffers its writes and the host
        // opens the path for itself.
        file.close();
        EXPECT_TRUE(bed.host.Run(&bed.session, path, false));
        return TakeEvents();
    }

    // Runs the steps posted so far (and those they post); the script that ended, else 0.
    std::uint32_t TakeEvents()
    {
        // 0 doubles as "nothing ended", which callers use to tell a waiting script from a finished
        // one. If several scripts end within one call, the last id wins.
        std::uint32_t id = 0;
        while (!bed.frame.events.empty()) {
            // The pair is copied out before the pop, since a reference into the queue would dangle
            // afterwards. Popping before the step runs also keeps the order right when that step
            // posts the next one at the back.
            const auto [script, ended] = bed.frame.events.front();
            bed.frame.events.pop_front();
            // The end event is taken but not passed to the host, so the ended script stays
            // findable and a test can still read its variables.
            if (ended)
                id = script;
            else
                bed.host.OnScriptEvent(script, false);
        }
        return id;
    }

    // Pumps the Qt event loop while it polls, because process endings and pipe readiness arrive as
    // events on this thread and a plain sleep would never see them. Gives up after ten seconds.
    // The condition is called again and again, so one that consumes events must remember what it
    // has found.
    static bool WaitUntil(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // A short pause keeps the loop from spinning when no events are pending.
            QThread::msleep(5);
        }
        return true;
    }

    // Declared before `bed`, so it is destroyed after it: the scripts and any files they hold go
    // first, and only then is the folder removed.
    QTemporaryDir m_dir;
    ScriptCommandBed bed;
};

// Follows the bytes on disk through the encodings. CREATE and APPEND give Windows-1252 here,
// CREATEU gives UTF-16 little-endian with a mark, and APPENDU goes by what the file already holds.
TEST_F(ScriptFileCommandsTest, PutStringWritesEachEncodingByteForByte)
{
    const QString a = Path(QStringLiteral("a.txt"));
    bed.Script().SetVariable(QStringLiteral("$a"), a);
    // A missing file with a lower-case APPEND is created; CR LF inside makes two lines.
    EXPECT_EQ(bed.Run(QStringLiteral("putstring \"x\\r\\ny\",$a,append")).message, QString());
    // Mixes CR LF, a lone LF and a character above ASCII. Both line ends must come out as CR LF,
    // the last line gets one of its own, and U+00E9 becomes the single byte E9.
    bed.Script().SetVariable(QStringLiteral("$t"), QStringLiteral("one\r\ntwo\n\xE9"));
    EXPECT_EQ(bed.Run(QStringLiteral("putstring $t,$a,CREATE")).message, QString());
    // Nothing of the earlier "x" and "y" lines is left, so CREATE replaced the file's content.
    EXPECT_EQ(Bytes(QStringLiteral("a.txt")), QByteArray("one\r\ntwo\r\n\xE9\r\n"));
    bed.Run(QStringLiteral("putstring \"3\",$a,APPEND"));
    EXPECT_EQ(Bytes(QStringLiteral("a.txt")), QByteArray("one\r\ntwo\r\n\xE9\r\n" "3\r\n"));
    // APPENDU keeps the existing file's encoding: Windows-1252 without a mark.
    bed.Run(QStringLiteral("putstring \"\xE9\",$a,appendu"));
    EXPECT_EQ(Bytes(QStringLiteral("a.txt")).right(3), QByteArray("\xE9\r\n"));

    const QString u = Path(QStringLiteral("u.txt"));
    bed.Script().SetVariable(QStringLiteral("$u"), u);
    bed.Run(QStringLiteral("putstring \"h\xE9\",$u,CREATEU"));
    bed.Run(QStringLiteral("putstring \"\u20AC\",$u,APPENDU"));
    // The explicit length of 16 is needed because the zero bytes would otherwise end the literal
    // early. The mark FF FE stands only at the front: the append adds U+20AC as AC 20 and a line
    // end of four bytes, with no second mark.
    EXPECT_EQ(Bytes(QStringLiteral("u.txt")),
              QByteArray("\xFF\xFEh\0\xE9\0\r\0\n\0\xAC\x20\r\0\n\0", 16));

    WriteBytes(QStringLiteral("u8.txt"), QByteArray("\xEF\xBB\xBFz\r\n"));
    bed.Script().SetVariable(QStringLiteral("$u8"), Path(QStringLiteral("u8.txt")));
    bed.Run(QStringLiteral("putstring \"\u20AC\",$u8,APPENDU"));
    // The UTF-8 mark decides the encoding of the added line: U+20AC goes in as E2 82 AC, not as
    // the AC 20 it had in the UTF-16 file.
    EXPECT_EQ(Bytes(QStringLiteral("u8.txt")), QByteArray("\xEF\xBB\xBFz\r\n\xE2\x82\xAC\r\n"));

    WriteBytes(QStringLiteral("empty.txt"), QByteArray());
    bed.Script().SetVariable(QStringLiteral("$e"), Path(QStringLiteral("empty.txt")));
    bed.Run(QStringLiteral("putstring \"k\",$e,APPENDU"));
    // An empty file has no encoding to keep, so APPENDU starts it as UTF-16 with a mark, unlike
    // the unmarked but filled a.txt above.
    EXPECT_EQ(Bytes(QStringLiteral("empty.txt")), QByteArray("\xFF\xFEk\0\r\0\n\0", 8));

    EXPECT_EQ(bed.Run(QStringLiteral("putstring x,$a,REPLACE")).message,
              QStringLiteral("Parameter 3 is invalid"));
    EXPECT_EQ(bed.Run(QStringLiteral("putstring x,$a")).message,
              QStringLiteral("A required parameter is missing"));
    // The two statements refused for their parameters leave no file error behind; the variable
    // still reads 0.
    EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QStringLiteral("0"));
}

// The file's folder is reached once and kept while the script runs: a line is one open in it,
// not a walk of the whole path (a folder above it moved away between two lines does not move the
// lines); the next script walks the path anew.
TEST_F(ScriptFileCommandsTest, PutStringKeepsTheFolderItReachedFromLineToLine)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("a/b")));
    bed.Script().SetVariable(QStringLiteral("$f"), Path(QStringLiteral("a/b/lines.txt")));
    bed.Run(QStringLiteral("putstring \"1\",$f,APPEND"));
    // From here on the path in $f leads nowhere. The second line can arrive only through the
    // folder the script already holds open.
    ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("a"), QStringLiteral("moved")));
    EXPECT_EQ(bed.Run(QStringLiteral("putstring \"2\",$f,APPEND")).message, QString());
    EXPECT_EQ(Bytes(QStringLiteral("moved/b/lines.txt")), QByteArray("1\r\n2\r\n"));
    EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QStringLiteral("0"));

    // One answer is scripted for the one report expected: the new script walks the old path, finds
    // no folder "a" and fails to open the file.
    testsupport::ScriptedMessageBoxes boxes {platform::IDIGNORE};
    RunScript(QStringLiteral("putstring \"3\",\"%1\",APPEND\n").arg(Path(QStringLiteral("a/b/lines.txt"))));
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(Bytes(QStringLiteral("moved/b/lines.txt")), QByteArray("1\r\n2\r\n"));
}

// Covers a missing folder for writing and for reading (2 in both cases), a line that cannot be
// written (13) and a folder given where a file is meant (13).
TEST_F(ScriptFileCommandsTest, FileErrorsCarryTheirNumbers)
{
    bed.Script().SetVariable(QStringLiteral("$m"), Path(QStringLiteral("no/such/x.txt")));
    bed.Script().SetVariable(QStringLiteral("$full"), Path(QStringLiteral("full.txt")));
    // No file may grow: the append finds no room for its line.
    const testsupport::ScopedFileSizeLimit noRoom(0);
    testsupport::ScriptedMessageBoxes boxes {platform::IDIGNORE, platform::IDIGNORE,
                                             platform::IDIGNORE, platform::IDIGNORE};
    // The statements go from the parser straight to `Dispatch`, since under the size limit no
    // script file could be filled for `RunScript`. `Dispatch` also shows the report in a message
    // box, and the boxes are examined below.
    auto statements = ScriptParser(true).BuildStatements(
        {QStringLiteral("putstring x,$m,CREATE"), QStringLiteral("getstring $r,$m,1"),
         QStringLiteral("putstring x,$full,APPEND"),
         QStringLiteral("getstring $r,\"%1\",1").arg(m_dir.path())});
    const char* const expected[] = {"2", "2", "13", "13"};
    for (int i = 0; i < 4; ++i) {
        // Ignoring the box lets the script continue, and $FILEERROR must already hold the number
        // by then.
        EXPECT_EQ(bed.Script().Dispatch(statements[i]), ScriptContinue);
        EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QString::fromUtf8(expected[i])) << i;
    }
    ASSERT_EQ(boxes.requests().size(), 4u);
    // The style is masked first because it can carry other flags, such as an icon, beside the set
    // of buttons.
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_TYPEMASK, platform::MB_ABORTRETRYIGNORE);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("file open failure: No such file")));
    // Box 2 belongs to the third statement. It says "write failure", not "open failure": the file
    // could be opened and only the line did not fit.
    EXPECT_TRUE(boxes.requests()[2].text.contains(Path(QStringLiteral("full.txt")) + QStringLiteral(" file write failure")));
}

TEST_F(ScriptFileCommandsTest, GetStringReadsNumberedLines)
{
    WriteBytes(QStringLiteral("l.txt"), QByteArray("first\r\nsecond\nthird"));
    // UTF-16 little-endian with a mark, so the reader must find the encoding for itself. The
    // expected value in the table is written as UTF-8, where the same U+00E9 is C3 A9.
    WriteBytes(QStringLiteral("w.txt"), QByteArray("\xFF\xFEw\0\xE9\0\r\0\n\0", 10));
    bed.Script().SetVariable(QStringLiteral("$l"), Path(QStringLiteral("l.txt")));
    bed.Script().SetVariable(QStringLiteral("$w"), Path(QStringLiteral("w.txt")));
    // Lines count from 1, so 0 is refused as a parameter. The rows run in order on one script: the
    // 14 of the fourth row must be back at 0 after the fifth, and "<unset>" after a row that
    // filled $r shows that the bed clears $r before each run.
    const struct
    {
        const char* line;
        const char* value;
        const char* fileError;
        const char* message;
    } rows[] = {
        {"getstring $r,$l,1", "first", "0", ""},
        {"getstring $r,$l,2", "second", "0", ""},
        {"getstring $r,$l,3", "third", "0", ""},
        {"getstring $r,$l,4", "", "14", ""},
        {"getstring $r,$w,1", "w\xC3\xA9", "0", ""},
        {"getstring $r,$w,0", "<unset>", "0", "Parameter 3 is invalid"},
        {"getstring r,$w,1", "<unset>", "0", "Parameter 1 is not a valid variable; variables must start with a $ sign"},
        {"$r = getstring($l,2)", "second", "0", ""},
    };
    for (const auto& row : rows) {
        const auto outcome = bed.Run(QString::fromUtf8(row.line));
        EXPECT_EQ(outcome.value, QString::fromUtf8(row.value)) << row.line;
        EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QString::fromUtf8(row.fileError)) << row.line;
        EXPECT_EQ(outcome.message, QString::fromUtf8(row.message)) << row.line;
    }
}

// With a label as the last parameter a file error jumps there instead of showing a box. Each label
// is followed by a copy of $FILEERROR, so the number must survive the jump.
TEST_F(ScriptFileCommandsTest, ErrorLabelsTakeTheJump)
{
    WriteBytes(QStringLiteral("empty.txt"), QByteArray());
    testsupport::ScriptedMessageBoxes boxes;
    const std::uint32_t id = RunScript(QStringLiteral(
        "getstring $r,\"%1\",1,atend:\n"
        "$path = \"not taken\"\n"
        "atend:\n"
        "$eof = $FILEERROR\n"
        "putstring x,\"%2\",CREATE,nofolder:\n"
        "$path = \"not taken\"\n"
        "nofolder:\n"
        "$open = $FILEERROR\n").arg(Path(QStringLiteral("empty.txt")),
                                    Path(QStringLiteral("missing/x.txt"))));
    // Still there after its last step because `RunScript` does not deliver the end event to the
    // host.
    CTermoraScript* script = bed.host.Find(id);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Variables().at(QStringLiteral("$eof")), QStringLiteral("14"));
    EXPECT_EQ(script->Variables().at(QStringLiteral("$open")), QStringLiteral("2"));
    // Both assignments to $path sit between a failing command and its label, so one jump not taken
    // would set it.
    EXPECT_EQ(script->Variables().count(QStringLiteral("$path")), 0u);
    EXPECT_TRUE(boxes.requests().empty());
}

// First the results of "filestat" and the grammar of its mode list, then how "filespec" changes
// the frame's output names while a script runs and what remains afterwards.
TEST_F(ScriptFileCommandsTest, FileStatAndFileSpec)
{
    WriteBytes(QStringLiteral("f.txt"), QByteArray("x"));
    bed.Script().SetVariable(QStringLiteral("$f"), Path(QStringLiteral("f.txt")));
    bed.Script().SetVariable(QStringLiteral("$d"), m_dir.path());
    // 0 means the file can be opened that way, 2 that it does not exist and 5 that access is
    // denied, here for writing to a folder. Mode names ignore case and are joined by "+". One
    // trailing "+" is accepted, but a leading one, a doubled one or an empty list makes the
    // parameter invalid.
    const struct
    {
        const char* line;
        const char* value;
        const char* message;
    } rows[] = {
        {"filestat $r,$f,modeRead", "0", ""},
        {"filestat $r,$f,modeRead+", "0", ""},
        {"filestat $r,$f,MODEREADWRITE+shareExclusive", "0", ""},
        {"filestat $r,\"/no/such/file\",modeRead", "2", ""},
        {"filestat $r,$d,modeWrite", "5", ""},
        {"filestat $r,$f,\"\"", "<unset>", "Parameter 3 is invalid"},
        {"filestat $r,$f,+modeRead", "<unset>", "Parameter 3 is invalid"},
        {"filestat $r,$f,modeRead++modeWrite", "<unset>", "Parameter 3 is invalid"},
        {"filestat $r,$f,modeFly", "<unset>", "Parameter 3 is invalid"},
        {"$r = filestat($f,\"modeRead\")", "0", ""},
    };
    for (const auto& row : rows) {
        const auto outcome = bed.Run(QString::fromUtf8(row.line));
        EXPECT_EQ(outcome.value, QString::fromUtf8(row.value)) << row.line;
        EXPECT_EQ(outcome.message, QString::fromUtf8(row.message)) << row.line;
    }

    // Slot 0 is the log and slot 1 the printer. The log starts with a name and its append flag
    // set, so both have to come back; the printer starts without a name.
    bed.frame.outputs[0] = {QStringLiteral("before.log"), true};
    // Two answers for the two bad statements, an unknown output and an unknown mode. OK goes on
    // with the next statement, so both are reached.
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK, platform::IDOK};
    const std::uint32_t id = RunScript(QStringLiteral(
        "filespec Log,\"first.log\"\n"
        "filespec LOG,\"second.log\",APPEND\n"
        "$seen = \"ok\"\n"
        "filespec printer,\"p1.prn\"\n"
        "filespec Printer,\"p2.prn\"\n"
        "filespec Screen,\"x\"\n"
        "filespec Log,\"x\",always\n"));
    ASSERT_NE(bed.host.Find(id), nullptr);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(QStringLiteral("Parameter 1 is invalid")));
    EXPECT_TRUE(boxes.requests()[1].text.endsWith(QStringLiteral("Parameter 3 is invalid")));
    // Set back at the end: the log to what it was; the printer, which had no file, to the
    // name its first "filespec" set.
    EXPECT_EQ(bed.frame.outputs[0].name, QStringLiteral("before.log"));
    EXPECT_TRUE(bed.frame.outputs[0].append);
    EXPECT_EQ(bed.frame.outputs[1].name, QStringLiteral("p1.prn"));
    EXPECT_EQ(bed.frame.outputs[2].name, QString());

    ScriptCommandBed alone;
    // Gives this second bed a script without an active emulation before `Run` uses it.
    alone.Script(false);
    EXPECT_EQ(alone.Run(QStringLiteral("filespec Log,x")).message,
              QStringLiteral("Terminal Emulation is not active"));
}

// As a user who is not root, among names another user put into a folder everyone may write:
// "putstring" into their link, pipe or file is refused with what was refused said once, in either
// mode, and neither the user's file the link leads to nor theirs changes, nor does their pipe's
// reader get a byte; "filestat" finds them closed to writing without waiting on the pipe. The
// user's own link there is written through.
TEST_F(ScriptFileCommandsTest, AnotherUsersNamesAreNeverWrittenThrough)
{
    // Root builds the folders inside the callback. A true result means the checks have been
    // carried out by the run as the other user, so this process is done. In that run the call
    // gives false and the prepared folder is found below.
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/home"), 0700, planted::kNobody));
            // Owned by the user the test runs as, so the file permissions alone would let a write
            // through the planted link succeed. Only the refusal keeps the content as it is.
            ASSERT_TRUE(planted::file(root + QStringLiteral("/home/private.txt"), "private\n", 0600,
                                      planted::kNobody));
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/shared"), 0777, 0));
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home/private.txt"),
                                      root + QStringLiteral("/shared/theirs-link"), planted::kOther));
            ASSERT_TRUE(planted::fifo(root + QStringLiteral("/shared/theirs-fifo"), planted::kOther));
            // Mode 0666 would let everyone write, so the refusal checked below cannot come from
            // the permission bits.
            ASSERT_TRUE(planted::file(root + QStringLiteral("/shared/theirs-file"), "theirs\n", 0666,
                                      planted::kOther));
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home/private.txt"),
                                      root + QStringLiteral("/shared/my-link"), planted::kNobody));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    const QString shared = root + QStringLiteral("/shared/");
    const QString privateFile = root + QStringLiteral("/home/private.txt");
    // Their pipe has a reader, as it would when they wait for what comes.
    const int reader = ::open(QFile::encodeName(shared + QStringLiteral("theirs-fifo")).constData(),
                              O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const struct
    {
        const char* name;
        const char* refusal;
    } rows[] = {
        {"theirs-link", " is another user's link in a folder other users may write: it is not followed"},
        {"theirs-fifo", " is another user's pipe or device in a folder other users may write: nothing is written into it"},
        {"theirs-file", " is another user's file, or a file with other names, in a folder other users may write: it is not written"},
    };
    for (const auto& row : rows) {
        const QString path = shared + QString::fromLatin1(row.name);
        bed.Script().SetVariable(QStringLiteral("$p"), path);
        for (const char* mode : {"CREATE", "APPENDU"}) {
            SCOPED_TRACE(std::string(row.name) + ' ' + mode);
            // Just one answer is scripted and one request expected, so a refusal reported a second
            // time would show.
            testsupport::ScriptedMessageBoxes boxes{platform::IDIGNORE};
            auto statements = ScriptParser(true).BuildStatements(
                {QStringLiteral("putstring \"typed secret\",$p,%1").arg(QString::fromLatin1(mode))});
            EXPECT_EQ(bed.Script().Dispatch(statements[0]), ScriptContinue);
            EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QStringLiteral("13"));
            ASSERT_EQ(boxes.requests().size(), 1u);
            const QString text = boxes.requests()[0].text;
            // The box begins with details of the statement, and the reason follows the last blank
            // line. The path stands there twice: first as the file the statement named, then as
            // the name that was refused.
            EXPECT_EQ(text.mid(text.lastIndexOf(QStringLiteral("\n\n")) + 2),
                      path + QStringLiteral(" file open failure: ") + path
                          + QString::fromLatin1(row.refusal));
        }
        EXPECT_EQ(bed.Run(QStringLiteral("filestat $r,$p,modeWrite")).value, QStringLiteral("5"))
            << row.name;
        EXPECT_EQ(bed.Run(QStringLiteral("filestat $r,$p,modeReadWrite")).value, QStringLiteral("5"))
            << row.name;
    }
    char got[16];
    // 0 is the end of file on a pipe with no writer and no data. A single byte written by any of
    // the attempts would be returned here instead.
    EXPECT_EQ(::read(reader, got, sizeof got), 0);
    ::close(reader);
    EXPECT_EQ(testfiles::readBytes(privateFile), QByteArray("private\n"));
    EXPECT_EQ(testfiles::readBytes(shared + QStringLiteral("theirs-file")), QByteArray("theirs\n"));

    bed.Script().SetVariable(QStringLiteral("$p"), shared + QStringLiteral("my-link"));
    EXPECT_EQ(bed.Run(QStringLiteral("putstring \"mine\",$p,APPEND")).message, QString());
    EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QStringLiteral("0"));
    EXPECT_EQ(bed.Run(QStringLiteral("filestat $r,$p,modeWrite")).value, QStringLiteral("0"));
    // The old line keeps its plain LF, and the appended one has the CR LF of "putstring".
    EXPECT_EQ(testfiles::readBytes(privateFile), QByteArray("private\nmine\r\n"));
}

// A pipe nobody reads, the user's own: "putstring" fails at once instead of holding the window,
// and "filestat" answers for reading and for writing without waiting.
TEST_F(ScriptFileCommandsTest, APipeWithoutAReaderNeverHoldsTheScript)
{
    const QString pipe = Path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    bed.Script().SetVariable(QStringLiteral("$p"), pipe);
    EXPECT_EQ(bed.Run(QStringLiteral("filestat $r,$p,modeRead")).value, QStringLiteral("0"));
    // "filestat" gives 1 here, while "putstring" reports the same lack of a reader as 6 in
    // $FILEERROR.
    EXPECT_EQ(bed.Run(QStringLiteral("filestat $r,$p,modeWrite")).value, QStringLiteral("1"));
    EXPECT_EQ(bed.Run(QStringLiteral("putstring x,$p,APPEND")).message,
              pipe + QStringLiteral(" file open failure: No such device or address\r\n"));
    EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QStringLiteral("6"));
    // With a reader the line goes through.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(bed.Run(QStringLiteral("putstring x,$p,APPEND")).message, QString());
    char got[8] = {};
    // The line can be read after "putstring" has closed its end, because the open reader keeps the
    // pipe's data alive. Three bytes are the "x" and its CR LF.
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_EQ(QByteArray(got, 3), QByteArray("x\r\n"));
    ::close(reader);
}

// "getstring" of the user's own pipe reads it as its writer writes: the script waits (nothing is
// posted, the window's loop goes on) until the line has come whole, or the writer has gone before
// it (14, and the error label). Inside an expression, which cannot wait, it is reported at once.
// Ending the script while it waits lets go of the pipe.
TEST_F(ScriptFileCommandsTest, GetStringWaitsForAPipesLineWithoutHoldingTheWindow)
{
    const QString pipe = Path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString script = QStringLiteral("getstring $r,\"%1\",2,atend:\n"
                                          "$got = $r\n"
                                          "exit\n"
                                          "atend:\n"
                                          "$eof = $FILEERROR\n").arg(pipe);
    const struct
    {
        QByteArray first;
        QByteArray rest; // then the writer goes, with `closes`
        bool closes;
        const char* variable;
        const char* value;
    } rows[] = {
        {"one\r\n", "two\r\nthree\r\n", false, "$got", "two"},
        {QByteArray("\xFF\xFEo\0n\0e\0\n\0", 10), QByteArray("t\0w\0o\0\n\0", 8), false, "$got", "two"},
        {"one", "\r\n", true, "$eof", "14"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first.toHex().toStdString());
        testsupport::ScriptedMessageBoxes boxes;
        std::uint32_t ended = RunScript(script);
        // 0 says that the steps ran dry without the script ending: it is waiting in "getstring".
        EXPECT_EQ(ended, 0u);
        // A non-blocking open for writing succeeds only if somebody has the pipe open for reading,
        // so a valid descriptor proves that the script is listening.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0) << "the script does not read the pipe";
        ASSERT_EQ(::write(writer, row.first.constData(), row.first.size()), row.first.size());
        // Gives the script a chance to see the first part, so that the check for an empty queue
        // means something.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        EXPECT_TRUE(bed.frame.events.empty()) << "the script went on before the line came";
        ASSERT_EQ(::write(writer, row.rest.constData(), row.rest.size()), row.rest.size());
        if (row.closes)
            ::close(writer);
        ASSERT_TRUE(WaitUntil([&] {
            // `TakeEvents` uses up the end event and would return 0 on the next call, so an id
            // once found is kept.
            ended = ended ? ended : TakeEvents();
            return ended != 0;
        }));
        // Otherwise the writer stays open until the script has ended, which shows that the
        // complete line was enough and no end of file was needed.
        if (!row.closes)
            ::close(writer);
        const CTermoraScript* done = bed.host.Find(ended);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->Variables().at(QString::fromLatin1(row.variable)), QString::fromLatin1(row.value));
        EXPECT_TRUE(boxes.requests().empty());
    }

    // Inside an expression.
    bed.Script().SetVariable(QStringLiteral("$p"), pipe);
    // Nobody is writing here, so a wait would not end. The expression is refused as an invalid
    // parameter and $r is not set.
    const auto inExpression = bed.Run(QStringLiteral("$r = \"x\" & getstring($p,1)"));
    EXPECT_EQ(inExpression.value, QStringLiteral("<unset>"));
    EXPECT_EQ(inExpression.message, QStringLiteral("Parameter getstring($p,1) is invalid"));

    // Ended while it waits: the pipe has no reader left.
    const QString file = Path(QStringLiteral("wait.scr"));
    // Started by hand because `RunScript` returns 0 for a script that is still waiting, while
    // `Cancel` needs its id. The id is read from the first posted event before the steps run.
    ASSERT_TRUE(testfiles::writeBytes(file, script.toUtf8()));
    ASSERT_TRUE(bed.host.Run(&bed.session, file, false));
    ASSERT_FALSE(bed.frame.events.empty());
    const std::uint32_t id = bed.frame.events.front().first;
    EXPECT_EQ(TakeEvents(), 0u);
    CTermoraScript* waiting = bed.host.Find(id);
    ASSERT_NE(waiting, nullptr);
    waiting->Cancel();
    // Delivering the end event makes the host drop the script, and its descriptor has to go with
    // it.
    bed.host.OnScriptEvent(id, true);
    EXPECT_EQ(bed.host.Find(id), nullptr);
    EXPECT_EQ(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), -1);
    // ENXIO is what a non-blocking open for writing gives when no reader is left, so the script's
    // end of the pipe is closed.
    EXPECT_EQ(errno, ENXIO);
}

// As a user who is not root, among names another user put into a folder everyone may write:
// "getstring" does not read through their link (at the name or at a folder of the path) nor from
// their pipe: 13 and the report names what was refused; "filestat" finds them closed to reading.
// Their regular file is read as it holds; the user's own link is followed.
TEST_F(ScriptFileCommandsTest, AsAnOrdinaryUserGetStringReadsNoOtherUsersLinkOrPipe)
{
    if (testsupport::PlantedNames::RanAsNobody())
        return;
    testsupport::PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << testsupport::PlantedNames::kOnlyRoot;
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    const QString link = QStringLiteral(" is another user's link in a folder other users may write: it is not followed");
    // `name` is the path asked for and `refused` the part of it that is turned down. They differ
    // for "shared/sub/secret", where the link is the folder "shared/sub", and the message must
    // name that folder.
    const struct
    {
        const char* name;
        const char* refused;
        QString refusal;
    } rows[] = {
        {"shared/theirs-link", "shared/theirs-link", link},
        {"shared/sub/secret", "shared/sub", link},
        {"shared/theirs-fifo", "shared/theirs-fifo",
         QStringLiteral(" is another user's pipe or device in a folder other users may write: nothing is read from it")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = planted.Path(row.name);
        bed.Script().SetVariable(QStringLiteral("$p"), path);
        const auto outcome = bed.Run(QStringLiteral("getstring $r,$p,1"));
        EXPECT_EQ(outcome.value, QStringLiteral("<unset>"));
        EXPECT_EQ(outcome.message, path + QStringLiteral(" file open failure: ")
                                       + planted.Path(row.refused) + row.refusal);
        EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QStringLiteral("13"));
        // Read permission is answered with 5, the same number "filestat" gives for any denied
        // access, while "getstring" sets 13.
        EXPECT_EQ(bed.Run(QStringLiteral("filestat $r,$p,modeRead")).value, QStringLiteral("5"));
    }
    // A regular file of another user is no link and no pipe, so reading it is allowed.
    bed.Script().SetVariable(QStringLiteral("$p"), planted.Path("shared/theirs-file"));
    EXPECT_EQ(bed.Run(QStringLiteral("getstring $r,$p,1")).value, QStringLiteral("theirs"));
    EXPECT_EQ(Var(QStringLiteral("$FILEERROR")), QStringLiteral("0"));
    ASSERT_TRUE(testfiles::writeBytes(planted.Path("private/mine"), "mine\n"));
    bed.Script().SetVariable(QStringLiteral("$p"), planted.Path("shared/mine-link"));
    EXPECT_EQ(bed.Run(QStringLiteral("getstring $r,$p,1")).value, QStringLiteral("mine"));
    planted.ExpectUntouched();
}

TEST_F(ScriptFileCommandsTest, EnvironmentCommands)
{
    ConfigSandbox sandbox;
    // Points the configuration folder at the sandbox, so what "setuserenv" stores does not land in
    // the real user's settings.
    EnvironmentGuard home("XDG_CONFIG_HOME", sandbox.home());
    // Starts with the variable absent and puts back whatever was there when the test ends.
    EnvironmentGuard variable("SCRIPT_ENV_TEST", std::optional<QByteArray>());
    EXPECT_EQ(bed.Run(QStringLiteral("getenv $r,SCRIPT_ENV_TEST")).value, QString());
    EXPECT_EQ(bed.Run(QStringLiteral("setenv SCRIPT_ENV_TEST,\"a b\"")).message, QString());
    EXPECT_EQ(qgetenv("SCRIPT_ENV_TEST"), QByteArray("a b"));
    EXPECT_EQ(bed.Run(QStringLiteral("$r = getenv(\"SCRIPT_ENV_TEST\")")).value, QStringLiteral("a b"));
    // An empty value removes the variable from the environment instead of setting it to nothing.
    bed.Run(QStringLiteral("setenv SCRIPT_ENV_TEST,\"\""));
    EXPECT_FALSE(qEnvironmentVariableIsSet("SCRIPT_ENV_TEST"));
    // A name cannot hold "=", since that character parts name and value in the environment. The
    // whole command is refused, not one parameter.
    EXPECT_EQ(bed.Run(QStringLiteral("setenv \"A=B\",x")).message, QStringLiteral("Invalid command: setenv"));

    EXPECT_EQ(bed.Run(QStringLiteral("getuserenv $r,SCRIPT_USER_TEST")).value, QString());
    EXPECT_EQ(bed.Run(QStringLiteral("setuserenv SCRIPT_USER_TEST,kept")).message, QString());
    EXPECT_EQ(bed.Run(QStringLiteral("userenv $r,SCRIPT_USER_TEST")).value, QStringLiteral("kept"));
    // "setuserenv" stores the value and also sets it in the running process.
    EXPECT_EQ(qgetenv("SCRIPT_USER_TEST"), QByteArray("kept"));
    EXPECT_EQ(bed.Run(QStringLiteral("setuserenv \"A=B\",x")).message,
              QStringLiteral("Invalid command: setuserenv"));
    // No guard covers this variable, so it is taken out by hand to keep it from later tests in the
    // same process.
    qunsetenv("SCRIPT_USER_TEST");
}

// Turns a position counted inside an area into one counted over the whole screen of 24 rows by 80
// columns, with both counts starting at 1.
TEST_F(ScriptFileCommandsTest, RelToAbs)
{
    // One variable can stand for the whole rest of the parameter list; its commas part the
    // parameters as if they had been typed.
    bed.Script().SetVariable(QStringLiteral("$area"), QStringLiteral("5,11,10,20,rect"));
    // With "rect" the area from row 5, column 11 to row 10, column 20 is 10 columns wide. Position
    // 11 is therefore the first cell of its second line, row 6, column 11: 5 * 80 + 11 = 411.
    // Position 2000 lies beyond the 24 * 80 = 1920 cells and gives -1 without a message. A
    // rectangle whose end column (4) lies before its start column (5) is refused.
    const struct
    {
        const char* line;
        const char* value;
        const char* message;
    } rows[] = {
        {"reltoabs $r,81,1,1,24,80", "81", ""},
        {"reltoabs $r,11,5,11,10,20,rect", "411", ""},
        {"reltoabs $r,11,$area", "411", ""},
        {"reltoabs $r,2,5,3", "7", ""},
        {"reltoabs $r,2,2,3,4", "83", ""},
        {"reltoabs $r,2000,1,1,24,80", "-1", ""},
        {"reltoabs $r,0,1,1", "<unset>", "Parameter 2 is invalid"},
        {"reltoabs $r,1,25,1", "<unset>", "Parameter 3 is invalid"},
        {"reltoabs $r,1,1,81", "<unset>", "Parameter 4 is invalid"},
        {"reltoabs $r,1,1,1,2,2,box", "<unset>", "Parameter 7 is invalid"},
        {"reltoabs $r,1,1,5,2,4,rect", "<unset>", "Parameter 6 is invalid"},
        {"reltoabs $r,1,1", "<unset>", "A required parameter is missing"},
    };
    for (const auto& row : rows) {
        const auto outcome = bed.Run(QString::fromUtf8(row.line));
        EXPECT_EQ(outcome.value, QString::fromUtf8(row.value)) << row.line;
        EXPECT_EQ(outcome.message, QString::fromUtf8(row.message)) << row.line;
    }
}

TEST_F(ScriptFileCommandsTest, CommandWaitsSuspendedForTheProgram)
{
    const QString out = Path(QStringLiteral("c.txt"));
    CTermoraScript& script = bed.Script();
    // The text needs both kinds of quotes, so it goes in through a variable. "$0" is left for the
    // shell to fill in, which shows which shell ran it, and the exit code 3 must not count as an
    // error.
    script.SetVariable(QStringLiteral("$cmd"),
                       QStringLiteral("printf '%s' \"$0 x\" > '%1'; exit 3").arg(out));
    auto statements = ScriptParser(true).BuildStatements({QStringLiteral("command $cmd")});
    testsupport::ScriptedMessageBoxes boxes;
    // Suspended means the script posts no step of its own; the end of the program does that.
    EXPECT_EQ(script.Dispatch(statements[0]), ScriptSuspended);
    EXPECT_TRUE(bed.frame.events.empty());
    // The next step is posted when the program has ended, whatever its exit code.
    ASSERT_TRUE(WaitUntil([&] { return !bed.frame.events.empty(); }));
    EXPECT_EQ(Bytes(QStringLiteral("c.txt")), QByteArray("/bin/sh x"));
    // The process object is released by the time the next step is posted.
    EXPECT_EQ(script.CommandProcess(), nullptr);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(bed.Run(QStringLiteral("command a,b")).message,
              QStringLiteral("Too many parameters specified"));
}

// A shell that cannot be started (its command line is longer than the system takes) is reported
// against the statement; OK goes on with the next one.
TEST_F(ScriptFileCommandsTest, ACommandWhoseShellCannotStartIsReported)
{
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
    // 300000 characters are more than Linux takes for a single argument, so starting the shell
    // fails. The script may end within `RunScript` or later through the event loop, and the wait
    // below allows for both.
    std::uint32_t ended =
        RunScript(QStringLiteral("command \"%1\"\n$after = 1\n").arg(QString(300000, u'x')));
    ASSERT_TRUE(WaitUntil([&] {
        ended = ended ? ended : TakeEvents();
        return ended != 0;
    }));
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString text = boxes.requests()[0].text;
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nCOMMAND parameter is too big")))
        << text.right(200).toStdString();
    // The box names the statement that failed, and only the last paragraph gives the reason.
    EXPECT_TRUE(text.contains(QStringLiteral("Command:\tcommand\n")));
    ASSERT_NE(bed.host.Find(ended), nullptr);
    const auto& variables = bed.host.Find(ended)->Variables();
    // $after exists only if the script went past the failed "command".
    EXPECT_EQ(variables.count(QStringLiteral("$after")), 1u);
}

// Steps through the events by hand, as the script's id is needed while its command is still
// running.
TEST_F(ScriptFileCommandsTest, EndingTheScriptEndsItsCommand)
{
    const QString path = Path(QStringLiteral("wait.scr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("command \"sleep 30\"\n$after = 1\n");
    file.close();
    ASSERT_TRUE(bed.host.Run(&bed.session, path, false));
    const auto [id, ended] = bed.frame.events.front();
    bed.frame.events.pop_front();
    bed.host.OnScriptEvent(id, false);
    CTermoraScript* script = bed.host.Find(id);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->CommandProcess(), nullptr);
    // The child must really exist before the script is cancelled. Otherwise there would be no
    // process id, and the check that it is gone would prove nothing.
    ASSERT_TRUE(script->CommandProcess()->waitForStarted(5000));
    const qint64 pid = script->CommandProcess()->processId();
    EXPECT_TRUE(bed.frame.events.empty());
    script->Cancel();
    ASSERT_FALSE(bed.frame.events.empty());
    // `Cancel` posts the end event, and the host removes the script only once that event is
    // delivered.
    EXPECT_TRUE(bed.frame.events.back().second);
    bed.host.OnScriptEvent(id, true);
    EXPECT_EQ(bed.host.Find(id), nullptr);
    // The child is gone (ended and reaped), and no step came for the ended script.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    // A late notice from the ended process would be delivered now, after its script is gone.
    QCoreApplication::processEvents();
}

// Covers how the command line is taken apart, which folder the program starts in and what is
// reported when it cannot start. Both the program's folder and its name hold a blank, so the
// quotes around the path matter.
TEST_F(ScriptFileCommandsTest, RunStartsTheProgramWithItsArguments)
{
    QDir().mkpath(Path(QStringLiteral("bin dir")));
    QDir().mkpath(Path(QStringLiteral("work")));
    const QString program = Path(QStringLiteral("bin dir/show args"));
    // Writes under a temporary name and then renames it. The rename makes args.txt appear
    // complete, so a test waiting for the file to exist cannot read half of it.
    WriteBytes(QStringLiteral("bin dir/show args"),
               QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > args.tmp\n"
                          "mv args.tmp args.txt\n"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CTermoraScript& script = bed.Script();
    // Three ways of quoting: blanks inside quotes stay, a doubled quote inside quotes gives one
    // quote, and a backslash before a quote outside quotes gives a plain quote. The result must be
    // four arguments, without the program itself.
    script.SetVariable(QStringLiteral("$cmd"),
                       QStringLiteral("\"%1\" plain \"with blank\" \"say \"\"hi\"\"\" back\\\"q")
                           .arg(program));
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_EQ(bed.Run(QStringLiteral("run $cmd,Hidden")).message, QString());
    // Without a run folder the program starts in its own folder.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(Path(QStringLiteral("bin dir/args.txt"))); }));
    EXPECT_EQ(Bytes(QStringLiteral("bin dir/args.txt")),
              QByteArray("[plain][with blank][say \"hi\"][back\"q]"));

    script.SetVariable(QStringLiteral("$work"), Path(QStringLiteral("work")));
    bed.Run(QStringLiteral("rundirectory $work"));
    EXPECT_EQ(script.RunDirectory(), Path(QStringLiteral("work")));
    bed.Run(QStringLiteral("run $cmd"));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(Path(QStringLiteral("work/args.txt"))); }));
    // The folder set by "rundirectory" holds for one "run" and is then cleared.
    EXPECT_EQ(script.RunDirectory(), QString());
    EXPECT_TRUE(boxes.requests().empty());

    EXPECT_EQ(bed.Run(QStringLiteral("run $cmd,tiny")).message, QStringLiteral("Parameter 2 is invalid"));
    EXPECT_TRUE(bed.Run(QStringLiteral("run \"/no/such/program arg\""))
                    .message.startsWith(QStringLiteral("No such file or directory")));
}

TEST_F(ScriptFileCommandsTest, RunOpensWhatIsNoProgramWithTheDesktop)
{
    // Stands in for the desktop's handler of https addresses and records what it is asked to open,
    // so no browser is started.
    FakeUrlHandler handler({QStringLiteral("https")});
    EXPECT_EQ(bed.Run(QStringLiteral("run \"https://example.org/page\"")).message, QString());
    ASSERT_EQ(handler.opened.size(), 1);
    EXPECT_EQ(handler.opened[0], QUrl(QStringLiteral("https://example.org/page")));
}

TEST(ScriptProgramCommandsTest, SplitCommandLine)
{
    // Runs of blanks between arguments and at the start add nothing. A quoted part joins the text
    // touching it, so d"e f"g becomes "de fg", and an empty pair of quotes still counts as an
    // argument.
    EXPECT_EQ(ScriptProgramCommands::SplitCommandLine(QStringLiteral("  a  \"b c\" d\"e f\"g \"\"")),
              (QStringList {QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("de fg"),
                            QString()}));
}

} // namespace

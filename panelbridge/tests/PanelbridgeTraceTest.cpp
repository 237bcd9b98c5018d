// The trace of WinHLLAPI calls: its text for a traced call, the dump layout, and the file's life.
#include "panelbridge/tests/PanelbridgeTestBed.h"

#include "panelbridge/HllTrace.h"

#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A relative name: it resolves against the current folder, which SetUp points at the private
// temporary folder and the test with another user's files changes again.
const QString kTraceFile = QStringLiteral("Panelbridge trace.txt");

// The trace with every time stamp written as "hh:mm:ss.mmm ".
QString MaskedTrace()
{
    QString text = QString::fromLatin1(testfiles::readBytes(kTraceFile));
    // MultilineOption lets ^ match at each line start instead of only at the start of the text.
    // Continuation lines of a dump begin with blanks, so they stay as they are.
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "),
                                          QRegularExpression::MultilineOption);
    return text.replace(stamp, QStringLiteral("hh:mm:ss.mmm "));
}

QString Hex(const void* pointer)
{
    char text[32];
    // The precision is a minimum: 0x1234 gives "00001234", while a longer 64-bit address keeps all
    // its digits.
    std::snprintf(text, sizeof text, "%.8" PRIxPTR, reinterpret_cast<std::uintptr_t>(pointer));
    return QString::fromLatin1(text);
}

} // namespace

TEST_F(PanelbridgeTestBed, ATracedSendKeyWritesItsParametersResultsAndDump)
{
    // Connecting comes before TRON, so the connect call leaves no record and the SENDKEY record is
    // the first text of the file.
    StartWithConnectedSession();
    // The call that sets TRON is not traced.
    ASSERT_EQ(Call(9, "TRON"), 0);
    // Switching the trace on creates no file; the first traced call does.
    EXPECT_FALSE(QFile::exists(kTraceFile));

    // A named object, because the expected text holds the addresses of its own fields.
    HllCall keys(3, "ABC", 3, 0);
    ASSERT_EQ(Call(keys), 0);
    // In the String line "41 42 43 " takes 9 characters and 40 blanks follow, so the characters
    // start at column 49, just as after a full line of 16 bytes (16 x 3 - 1 = 47, and two blanks).
    const QString expected =
        QStringLiteral("hh:mm:ss.mmm WinHLLAPI call parms: %1 %2 %3 %4\n")
            .arg(Hex(&keys.function), Hex(keys.data.data()), Hex(&keys.length),
                 Hex(&keys.returnCode))
        + QStringLiteral("hh:mm:ss.mmm            Thread Id: %1\n")
              .arg(caller->ThreadId(), 8, 16, QLatin1Char('0'))
        + QStringLiteral("hh:mm:ss.mmm             Function: 3 (SENDKEY)\n"
                         "hh:mm:ss.mmm               String: 41 42 43 "
                         "                                        ABC\n"
                         "hh:mm:ss.mmm          Data length: 3\n"
                         "hh:mm:ss.mmm          PS Position: 0\n"
                         "hh:mm:ss.mmm      Returned length: 3\n"
                         "hh:mm:ss.mmm          Return code: 0 (WHLLOK)\n"
                         "\n");
    EXPECT_EQ(MaskedTrace(), expected);
    // The record shows the keys sent, so only the owner may read the file.
    EXPECT_EQ(testfiles::modeOf(kTraceFile), 0600u);

    // Later calls append; the one that sets TROFF is traced to its end, then nothing more.
    ASSERT_EQ(Call(16), 10);
    ASSERT_EQ(Call(9, "TROFF"), 0);
    ASSERT_EQ(Call(20), 0);
    const QString trace = MaskedTrace();
    // The first record must still be there unchanged, which shows that later calls do not empty
    // the file again.
    EXPECT_TRUE(trace.startsWith(expected));
    EXPECT_TRUE(trace.contains(QStringLiteral("Function: 16 (UNKNOWN)\n")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Return code: 10 (WHLLNOTSUPPORTED)\n")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Function: 9 (SETSESSIONPARAMETERS)\n")));
    // Function 20 ran after TROFF, so its name must not appear.
    EXPECT_FALSE(trace.contains(QStringLiteral("QUERYSYSTEM")));
    EXPECT_TRUE(trace.endsWith(QStringLiteral("Return code: 0 (WHLLOK)\n\n")));
}

TEST_F(PanelbridgeTestBed, TheFirstTracedCallOfAProcessEmptiesAnOldTrace)
{
    ASSERT_TRUE(testfiles::writeBytes(kTraceFile, "left by an earlier run\n"));
    ASSERT_EQ(Call(9, "TRON"), 0);
    ASSERT_EQ(Call(20), 0);
    const QString trace = MaskedTrace();
    EXPECT_FALSE(trace.contains(QStringLiteral("earlier run")));
    // Query System's 35 bytes: three dump lines, the third with the offset 0020.
    EXPECT_TRUE(trace.contains(QStringLiteral(
        "hh:mm:ss.mmm      Returned string: 31 30 31 00 00 00 00 00 00 00 00 00 55 45 00 00  "
        "101.........UE..\n")))
        << trace.toStdString();
    // 35 bytes split into 16 + 16 + 3, so the last line starts at offset 32, written 0020. Zero
    // bytes show as dots.
    EXPECT_TRUE(trace.contains(QStringLiteral("                             0020: 00 00 00 "
                                              "                                        ...\n")))
        << trace.toStdString();
}

// The user's own link at the trace's name is the user's choice: the trace goes where it leads.
TEST_F(PanelbridgeTestBed, TheUsersOwnLinkAtTheTraceNameIsFollowed)
{
    ASSERT_TRUE(testfiles::writeBytes(QStringLiteral("kept.txt"), "left by an earlier run\n"));
    ASSERT_TRUE(QFile::link(QStringLiteral("kept.txt"), kTraceFile));
    ASSERT_EQ(Call(9, "TRON"), 0);
    ASSERT_EQ(Call(20), 0);
    // Still a link, so the trace was opened through it and did not replace it with a new file.
    EXPECT_TRUE(QFileInfo(kTraceFile).isSymLink());
    const QByteArray trace = testfiles::readBytes(QStringLiteral("kept.txt"));
    EXPECT_FALSE(trace.contains("earlier run"));
    EXPECT_TRUE(trace.contains("Returned string")) << trace.constData();
}

// A program run in a folder others may write, where another user put a pipe or a file under the
// trace's name: no call waits on the pipe, and nothing of the calls reaches the other user.
TEST_F(PanelbridgeTestBed, AnotherUsersPipeOrFileAtTheTraceNameIsNeitherWaitedOnNorWritten)
{
    // Giving files to another user takes root, so the planting is done in this callback. A true
    // result ends the test here; otherwise the checks below run in the prepared folder, or are
    // skipped when there is none.
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& folder) {
            for (const char* where : {"/pipe", "/file"}) {
                const QByteArray shared = QFile::encodeName(folder) + where;
                ASSERT_EQ(::mkdir(shared.constData(), 0777), 0);
                // mkdir and mkfifo modes are cut by the umask (0777 under 022 becomes 0755); chmod
                // sets the exact bits.
                ASSERT_EQ(::chmod(shared.constData(), 0777), 0);
            }
            const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("/pipe/") + kTraceFile);
            // Opening a pipe for writing normally blocks until someone opens it for reading, and
            // nobody does here. Mode 0666 makes sure that the permission bits are not what refuses
            // the open.
            ASSERT_EQ(::mkfifo(pipe.constData(), 0666), 0);
            ASSERT_EQ(::chmod(pipe.constData(), 0666), 0);
            ASSERT_EQ(::chown(pipe.constData(), 4242, 4242), 0);
            const QString file = folder + QStringLiteral("/file/") + kTraceFile;
            ASSERT_TRUE(testfiles::writeBytes(file, "theirs\n"));
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4242, 4242), 0);
        }))
        return;
    const QString prepared = testsupport::UnprivilegedRun::PreparedFolder();
    if (prepared.isEmpty())
        GTEST_SKIP() << "another user's pipe can be planted only by root";
    for (const char* where : {"/pipe", "/file"}) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(QDir::setCurrent(prepared + QLatin1String(where)));
        // The calls must end and return 0 even though their trace cannot be written: a trace
        // failure does not change a call's result.
        ASSERT_EQ(Call(9, "TRON"), 0);
        ASSERT_EQ(Call(20), 0);
    }
    // Neither emptied, as an old trace of the user's own would be, nor appended to.
    EXPECT_EQ(testfiles::readBytes(prepared + QStringLiteral("/file/") + kTraceFile), QByteArray("theirs\n"));
}

TEST(HllTraceText, DumpsAndNames)
{
    char* text = nullptr;
    std::size_t size = 0;
    // Collects the output in memory. The text and size are dependable only after a flush or
    // fclose, and the buffer is then the caller's to free.
    std::FILE* file = ::open_memstream(&text, &size);
    ASSERT_NE(file, nullptr);
    std::uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<std::uint8_t>('a' + i);
    // Takes the place of 'd': 0x7F is not printable, so the dump shows 7f among the digits and a
    // dot among the characters.
    bytes[3] = 0x7F;
    panelbridge::TraceHexDump(file, bytes, 20, "12:00:00.000               String:");
    // A length of zero writes nothing, not even the label.
    panelbridge::TraceHexDump(file, bytes, 0, "nothing");
    std::fclose(file);
    const std::string dump(text, size);
    std::free(text);
    EXPECT_EQ(dump,
              std::string("12:00:00.000               String: 61 62 63 7f 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70"
              "  abc.efghijklmnop\n")
                  // The characters start at column 49 of the dump text in the short line too.
                  + "                             0010: 71 72 73 74" + std::string(49 - 11, ' ')
                  + "qrst\n");

    EXPECT_STREQ(panelbridge::ReturnCodeName(1), "WHLLNOTCONNECTED");
    EXPECT_STREQ(panelbridge::ReturnCodeName(4), "WHLLPSBUSY");
    // A number without a name gives "UNKNOWN", never null.
    EXPECT_STREQ(panelbridge::ReturnCodeName(6), "UNKNOWN");
    EXPECT_STREQ(panelbridge::ReturnCodeName(9999), "WHLLINVALIDRC");
    EXPECT_STREQ(panelbridge::FunctionNumberName(127), "WRITESTRFLDS");
    EXPECT_STREQ(panelbridge::FunctionNumberName(16), "UNKNOWN");
}

// The IND$FILE transfer on its own: the command per host system and option, the CUT code sets and
// the text table, the DFT records' bounds, and the transfer against a recording display (blocks,
// buffer sizes, CR LF insertion, the empty file, cancel, the CUT block inside the screen).
#include "termora/engine/filetransfer/CutCodec.h"
#include "termora/engine/filetransfer/DftRecords.h"
#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "termora/engine/filetransfer/TransferCommand.h"
#include "termora/engine/filetransfer/TransferTerminal.h"
#include "termora/engine/filetransfer/TransferTextTable.h"
#include "termora/engine/hllapi/HllTransferString.h"

#include "common/CTermoraCodePage.h"
#include "common/CommonStrings.h"
#include "platform/MessageBoxStyle.h"
#include "platform/StringTable.h"
#include "termora/engine/SessionStrings.h"
#include "testsupport/PlantedNames.h"
#include "testsupport/RecordingTransferTerminal.h"
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace {

using transfer::HostSystem;
using transfer::RecordFormat;

// One row of the command table: the request's fields and the complete line expected from them. The
// host file is the same in every row, so it is not a field; its blanks show that Build passes the
// name on unquoted.
struct CommandCase
{
    bool download;
    HostSystem system;
    std::uint8_t flags;
    RecordFormat format;
    int lrecl;
    int blksize;
    // Becomes request.options, the free words that follow those made from the flags and the record
    // attributes.
    const char* extra;
    const char* command;
};

TEST(TransferCommandTest, CommandPerHostSystemAndOption)
{
    using namespace transfer;
    // The rows pin the differences between hosts. With no flags CICS still names BINARY and
    // NOCRLF, while VM/CMS names nothing and so gets no parentheses. The VM/CMS download drops its
    // Fixed and 80, which count for uploads only, and the VM/CMS upload drops block size 3200,
    // which only TSO takes. In "binary X" the first word goes, in any letter case, because the
    // CICS command already holds BINARY.
    const CommandCase cases[] = {
        {true, HostSystem::VmCms, Ascii | Crlf, RecordFormat::Default, 0, 0, "",
         "IND$FILE GET TEST DATA A ( ASCII CRLF )"},
        {true, HostSystem::MvsTso, Ascii | Crlf, RecordFormat::Default, 0, 0, "",
         "IND$FILE GET TEST DATA A ASCII CRLF"},
        {true, HostSystem::Cics, 0, RecordFormat::Default, 0, 0, "",
         "IND$FILE GET TEST DATA A ( BINARY NOCRLF )"},
        {true, HostSystem::Cics, NoTrunc, RecordFormat::Default, 0, 0, "binary X",
         "IND$FILE GET TEST DATA A ( BINARY NOCRLF BLANK X )"},
        {true, HostSystem::VmCms, 0, RecordFormat::Fixed, 80, 0, "", "IND$FILE GET TEST DATA A"},
        {false, HostSystem::MvsTso, Append, RecordFormat::Variable, 255, 6233, "",
         "IND$FILE PUT TEST DATA A APPEND RECFM(V) LRECL(255) BLKSIZE(6233)"},
        {false, HostSystem::VmCms, Ascii | NoTrunc, RecordFormat::Fixed, 80, 3200, "",
         "IND$FILE PUT TEST DATA A ( ASCII NOTRUNC RECFM F LRECL 80 )"},
        {false, HostSystem::Cics, Crlf, RecordFormat::Undefined, 132, 0, " QUEUE ",
         "IND$FILE PUT TEST DATA A ( BINARY CRLF RECFM U LRECL=132 QUEUE )"},
    };
    for (const CommandCase& c : cases) {
        TransferRequest request;
        request.hostFile = QStringLiteral("TEST DATA A");
        // The direction is a bit of the same byte as the options, so it is merged here; the or
        // gives an int, hence the cast back.
        request.flags = std::uint8_t(c.flags | (c.download ? Download : 0));
        request.hostSystem = c.system;
        request.recordFormat = c.format;
        request.lrecl = c.lrecl;
        request.blksize = c.blksize;
        request.options = QString::fromLatin1(c.extra);
        EXPECT_EQ(TransferCommand::Build(request, QStringLiteral("IND$FILE")),
                  QString::fromLatin1(c.command));
    }
}

// Walks all 256 byte values through the codec. A byte travels as a pair of selector and display
// character, so the round trip works only if each byte has a selector, its display code reads back
// in that set, and no two bytes share a pair.
TEST(CutCodecTest, EveryByteHasOneSetAndDecodesBack)
{
    std::set<std::pair<char, int>> used;
    for (int byte = 0; byte < 256; ++byte) {
        const char set = CutCodec::SetOf(std::uint8_t(byte));
        ASSERT_TRUE(CutCodec::IsSelector(set)) << byte;
        const std::uint8_t display = CutCodec::DisplayOf(std::uint8_t(byte));
        // EBCDIC codes below 0x40 are controls, which could not stand as characters in a screen
        // cell.
        EXPECT_GE(display, 0x40) << byte;
        EXPECT_EQ(CutCodec::Decode(set, display), byte) << byte << " in set " << set;
        // The insert reports false when the pair is already there, which would mean two bytes that
        // decode alike.
        EXPECT_TRUE(used.insert({set, display}).second) << "display twice in one set: " << byte;
    }
    // Before any selector has been seen there is no set to read a character in; -1 lies outside 0
    // to 255, so it can't be taken for a byte.
    EXPECT_EQ(CutCodec::Decode(CutCodec::kNoSet, 0xC1), -1);
    // "A" and "B" travel in the "=" set as the display characters that set reads as them.
    EXPECT_EQ(CutCodec::SetOf(0x41), '=');
    EXPECT_EQ(CutCodec::DisplayOf(0x41), 0xC1);
    EXPECT_EQ(CutCodec::DisplayOf(0x42), 0xC2);
    // The checksum alphabet runs from 'a' for 0 to '5' for 63. The value 90 is written as 64 + 26
    // because it must give the character of 26, '&', instead of reading past the 64 characters.
    EXPECT_EQ(CutCodec::ChecksumCharacter(0), 'a');
    EXPECT_EQ(CutCodec::ChecksumCharacter(63), '5');
    EXPECT_EQ(CutCodec::ChecksumCharacter(64 + 26), '&');
}

// Checks both directions over the whole range: each host code must come back from its transfer
// byte, and 256 different bytes must turn up, so no received byte is left without a host code.
TEST(TransferTextTableTest, TheTableIsABijection)
{
    std::set<int> seen;
    for (int code = 0; code < 256; ++code) {
        const std::uint8_t byte = TransferTextTable::HostToTransfer(std::uint8_t(code));
        EXPECT_EQ(TransferTextTable::TransferToHost(byte), code);
        seen.insert(byte);
    }
    EXPECT_EQ(seen.size(), 256u);
    // Any permutation would pass the loop, so two fixed points tie the table to real codes: EBCDIC
    // "A" to ASCII "A", and the EBCDIC line feed 0x25 to 0x0A.
    EXPECT_EQ(TransferTextTable::HostToTransfer(0xC1), 0x41);
    EXPECT_EQ(TransferTextTable::HostToTransfer(0x25), 0x0A);
}

// A view of the array's bytes without a copy, so the array must outlive it. A temporary passed in
// directly lasts until the end of the full expression, which is long enough for a call that only
// reads.
std::span<const std::uint8_t> Span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

TEST(DftRecordsTest, OpenParametersAreBoundedByTheirLengthsAndTheField)
{
    // A parameter is an identifier, a length that counts the whole parameter, and its value. Here
    // 0x0a is 3 bytes plus the 7 of "FT:DATA"; in the next one 06 covers all six bytes, and the
    // last two, 0x0800, are the buffer size 2048.
    const QByteArray name = QByteArray::fromHex("030a00") + "FT:DATA";
    const QByteArray buffer = QByteArray::fromHex("080600000800");
    struct Case
    {
        QByteArray parameters;
        DftRecords::OpenMode mode;
        int bufferSize;
    };
    // The expected size is 0 where no buffer parameter was reached, and the mode is None where no
    // known name was. In the third row the name counts but the buffer behind the zero length does
    // not, so the size stays 0; a scan that stepped on by 0 would never end.
    const Case cases[] = {
        {name + buffer, DftRecords::OpenMode::Data, 2048},
        {QByteArray::fromHex("030a00") + "FT:MSG " , DftRecords::OpenMode::Message, 0},
        // A parameter of length 0 ends the scan; what came before it counts.
        {name + QByteArray::fromHex("0100") + buffer, DftRecords::OpenMode::Data, 0},
        // A length past the field ends it too.
        {QByteArray::fromHex("08ff0000"), DftRecords::OpenMode::None, 0},
        {QByteArray::fromHex("030a00") + "FT:XXXX", DftRecords::OpenMode::None, 0},
        {QByteArray(), DftRecords::OpenMode::None, 0},
    };
    for (const Case& c : cases) {
        // Five bytes come before the parameters: two of field length, left zero here, then d0 00
        // 12 for Open.
        const QByteArray field = QByteArray::fromHex("0000d00012") + c.parameters;
        const DftRecords::OpenParameters open = DftRecords::ParseOpen(Span(field));
        EXPECT_EQ(open.mode, c.mode) << c.parameters.toHex().toStdString();
        EXPECT_EQ(open.bufferSize, c.bufferSize) << c.parameters.toHex().toStdString();
    }
    // The first field breaks off before its type byte, and the second has c0 where d0 belongs;
    // neither has a type.
    EXPECT_EQ(DftRecords::Type(Span(QByteArray::fromHex("0004d0"))), -1);
    EXPECT_EQ(DftRecords::Type(Span(QByteArray::fromHex("0004c046"))), -1);
    // The field announces 10 bytes but holds 9: it ends inside the two-byte data length that
    // follows c0 80 61, so there is no data to hand out.
    EXPECT_TRUE(DftRecords::InsertData(Span(QByteArray::fromHex("000ad04704c0806100"))).empty());
}

// Compares the records the terminal sends byte by byte. Each begins with a two-byte length that
// includes itself, for example 0009 for the nine bytes of the end of file record, so a changed
// part must change that number too.
TEST(DftRecordsTest, TerminalRecordsAsTheHostReadsThem)
{
    EXPECT_EQ(DftRecords::Reply(0x41).toHex(), "0005d04109");
    EXPECT_EQ(DftRecords::DataAcknowledgement(0x01020304).toHex(), "000bd0470563060102030" "4");
    EXPECT_EQ(DftRecords::EndOfFile().toHex(), "0009d0460869042200");
    const QByteArray data("xyz");
    // Block 7 with three bytes of data: 0x13 is 19, the 16 bytes ahead of the data plus 3. The
    // inner length 0008 counts the 3 data bytes and the 5 bytes of c0 80 61 and the length itself.
    EXPECT_EQ(DftRecords::GetData(7, Span(data)).toHex(),
              "0013d046056306" "00000007" "c08061" "0008" "78797a");
    // The dollar sign ends a host message; what follows it is not part of the text.
    EXPECT_EQ(DftRecords::MessageText(Span(QByteArray("DONE$rest"))), QStringLiteral("DONE"));
}

// Gives each test a transfer attached to a recording display and a folder for its PC file. The
// test plays the host: it starts an upload, feeds fields or screen frames in, and reads what the
// display recorded.
class IndFileTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        transfer.Attach(&terminal);
    }
    // The name is fixed, so a second call in one test overwrites the file of the first.
    QString File(const QByteArray& contents)
    {
        const QString path = folder.filePath(QStringLiteral("pc.bin"));
        EXPECT_TRUE(testfiles::writeBytes(path, contents));
        return path;
    }
    // Quiet is added to the caller's flags, and without the Download bit the transfer is an
    // upload. The host system stays at its default, VM/CMS.
    transfer::StartResult Start(const QString& path, std::uint8_t flags, int bufferSize = 4096)
    {
        TransferRequest request;
        request.pcFile = path;
        request.hostFile = QStringLiteral("F");
        request.flags = std::uint8_t(flags | transfer::Quiet);
        request.bufferSize = bufferSize;
        return transfer.Start(request, nullptr);
    }
    // Hands one structured field, given in hex with its length bytes, to the transfer as if the
    // host had sent it.
    void Field(const QByteArray& hex)
    {
        const QByteArray field = QByteArray::fromHex(hex);
        transfer.HandleDftField(Span(field));
    }
    // The Get data records' data.
    QByteArray SentData() const
    {
        // The data starts after 16 bytes: length 2, type 2, the block number part 7, and the data
        // header with its length 5. The end of file record has type d046 as well, but its 9 bytes
        // fail the size check, so it adds nothing.
        QByteArray data;
        for (const QByteArray& record : terminal.records)
            if (record.mid(2, 2) == QByteArray::fromHex("d046") && record.size() > 16)
                data += record.mid(16);
        return data;
    }

    // Members are destroyed in reverse order, so the transfer goes before the display it is
    // attached to. The transfer's name matches the namespace, which is no clash: in front of ::
    // only namespaces and types are looked up.
    QTemporaryDir folder;
    testsupport::RecordingTransferTerminal terminal;
    IndFileTransfer transfer {IndFileTransfer::Hooks {}};
};

TEST_F(IndFileTransferTest, StartTypesTheCommandAndEntersIt)
{
    ASSERT_EQ(Start(File("x"), 0), transfer::StartResult::Started);
    // Flags of 0 on VM/CMS make no option words, so the command ends at the host file. The request
    // names no program, so IND$FILE comes from the transfer itself.
    EXPECT_EQ(terminal.typed, QStringLiteral("IND$FILE PUT F"));
    EXPECT_EQ(terminal.aids, std::vector<std::uint8_t>({0x7D}));
    EXPECT_EQ(transfer.CurrentPhase(), IndFileTransfer::Phase::PutSent);
    EXPECT_TRUE(transfer.WaitingForDft());
    // A second start is turned away while the first one waits for the host, and must not disturb
    // it; the cancel below still finds one to end.
    EXPECT_EQ(Start(File("x"), 0), transfer::StartResult::Busy);
    // A cancel before the host answered ends it at once.
    transfer.Cancel();
    EXPECT_FALSE(transfer.Active());
}

// Each failure must leave the object ready for another start. The three causes come in turn: no PC
// file, a display that refuses the typing, and no display at all.
TEST_F(IndFileTransferTest, StartFailuresLeaveNoTransfer)
{
    EXPECT_EQ(Start(folder.filePath(QStringLiteral("missing")), 0),
              transfer::StartResult::PcFileNotFound);
    terminal.refuseTyping = true;
    EXPECT_EQ(Start(File("x"), 0), transfer::StartResult::CommandRefused);
    EXPECT_FALSE(transfer.Active());
    // Enter must not follow a refused command, or the host would run whatever part of it was on
    // the screen.
    EXPECT_TRUE(terminal.aids.empty());
    transfer.Attach(nullptr);
    EXPECT_EQ(Start(File("x"), 0), transfer::StartResult::NotAvailable);
}

// The transfer's questions and messages go to the session's hook (a box over its frame). A
// download onto an existing PC file in the Prompt mode starts only on Yes; No, and no hook to
// ask, leave the file as it was. A PC file that cannot be opened is told unless the transfer is
// quiet.
TEST(IndFileTransferQuestions, TheHookAnswersTheReplaceQuestionAndHearsTheFailures)
{
    // One row: whether a hook exists and what it answers, the direction and flags, then the
    // expected result and the styles of the boxes shown, in order. An empty list means that nobody
    // was asked or told.
    struct Case
    {
        const char* what;
        bool hooked;
        int answer;
        bool upload;
        std::uint8_t flags;
        transfer::StartResult result;
        std::vector<unsigned> styles;
    };
    using transfer::StartResult;
    const unsigned question = platform::MB_YESNO | platform::MB_ICONQUESTION;
    const unsigned told = platform::MB_OK | platform::MB_ICONEXCLAMATION;
    const Case cases[] = {
        {"replace: Yes", true, platform::IDYES, false, 0, StartResult::Started, {question}},
        {"replace: No", true, platform::IDNO, false, 0, StartResult::ReplaceDeclined, {question}},
        {"replace: nobody to ask", false, 0, false, 0, StartResult::ReplaceDeclined, {}},
        {"missing upload file", true, platform::IDOK, true, 0, StartResult::PcFileNotFound,
         {told}},
        {"missing upload file, quiet", true, platform::IDOK, true, transfer::Quiet,
         StartResult::PcFileNotFound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        // The folder is new for each row, so the old contents are in place whatever the row before
        // did.
        const QString existing = folder.filePath(QStringLiteral("kept.txt"));
        ASSERT_TRUE(testfiles::writeBytes(existing, "old"));
        std::vector<unsigned> styles;
        IndFileTransfer::Hooks hooks;
        // Without this the hook stays empty, which is the "nobody to ask" case. The lambda holds
        // references to the styles and the row, both of which outlive the transfer.
        if (c.hooked)
            hooks.ask = [&](const QString&, unsigned style) {
                styles.push_back(style);
                return c.answer;
            };
        testsupport::RecordingTransferTerminal terminal;
        IndFileTransfer transfer(std::move(hooks));
        transfer.Attach(&terminal);
        TransferRequest request;
        request.pcFile = c.upload ? folder.filePath(QStringLiteral("missing")) : existing;
        request.hostFile = QStringLiteral("F");
        request.flags = std::uint8_t(c.flags | (c.upload ? 0 : transfer::Download));
        // Set for uploads too, where it plays no part: the mode concerns an existing PC file that
        // a download would replace.
        request.pcFileMode = transfer::PcFileMode::Prompt;
        EXPECT_EQ(transfer.Start(request, nullptr), c.result);
        EXPECT_EQ(styles, c.styles);
        transfer.End();
        // This holds for the Yes row as well: the transfer started but ended before the host sent
        // any data, and the old contents must still be there.
        EXPECT_EQ(testfiles::readBytes(existing), QByteArray("old"));
    }
}

TEST_F(IndFileTransferTest, EmptyFileAnswersTheFirstGetWithEndOfFile)
{
    ASSERT_EQ(Start(File(""), 0), transfer::StartResult::Started);
    // The host opens the transfer, which draws the first record, the reply, and locks the
    // keyboard. The Get that follows draws the second, and with nothing to read that is already
    // the end of file.
    Field("0005d00012");
    EXPECT_TRUE(terminal.locked);
    Field("0004d046");
    ASSERT_EQ(terminal.records.size(), 2u);
    EXPECT_EQ(terminal.records[1], DftRecords::EndOfFile());
}

TEST_F(IndFileTransferTest, HostBufferSizeBoundsTheBlocksAndCrIsNeverSplitFromItsLf)
{
    // Every line ends in LF alone: each gets its CR, in the same block as the LF.
    QByteArray text;
    // 300 lines of 10 bytes make 3000 bytes on the PC and 3300 with the added CRs, too much for
    // one block of 2048, so several Gets are needed.
    for (int i = 0; i < 300; ++i)
        text += "abcdefghi\n";
    ASSERT_EQ(Start(File(text), transfer::Ascii | transfer::Crlf), transfer::StartResult::Started);
    // Open FT:DATA with a buffer size of 2048 (the request said 4096).
    Field("0015d00012" "030a00" "46543a44415441" "080600000800");
    // The host asks for block after block until the end of file record. The limit of 40 stops the
    // loop if that record never comes.
    for (int i = 0; i < 40 && transfer.Active(); ++i) {
        Field("0004d046");
        // Progress counts bytes of the PC file, not the inserted CRs, so it may not pass 3000
        // although 3300 bytes are sent.
        ASSERT_LE(std::int64_t(transfer.BytesDone()), std::int64_t(text.size()));
        if (terminal.records.back() == DftRecords::EndOfFile())
            break;
    }
    // The recorded bytes begin after the AID, which the display puts in front; the 1 adds it back,
    // as it takes up room in the host's buffer too.
    for (const QByteArray& record : terminal.records)
        EXPECT_LE(record.size() + 1, 2048);
    QByteArray expected = text;
    expected.replace("\n", "\r\n");
    EXPECT_EQ(SentData(), expected);
    EXPECT_EQ(transfer.BytesDone(), std::uint32_t(text.size()));
}

TEST_F(IndFileTransferTest, CutUploadBlockStartsWithTheSetOfItsFirstByte)
{
    // Without the Ascii bit the two bytes travel untranslated, so they are 0x41 and 0x42, which
    // both belong to the "=" set and need a single selector.
    ASSERT_EQ(Start(File("AB"), transfer::ScreenImage), transfer::StartResult::Started);
    terminal.Frame("Caaa");
    transfer.HostWrite();
    ASSERT_EQ(transfer.CurrentPhase(), IndFileTransfer::Phase::CutUpload);
    terminal.Frame("B");
    terminal.attributes[1] = 0x60;
    transfer.HostWrite();
    // The answer adds bits to the attribute in cell 1 and keeps those already set, so 0x60 becomes
    // 0x6D.
    EXPECT_EQ(terminal.attributes[1], 0x60 | 0x0D);
    // Cells hold host codes, so the expected marks are converted through the default code page;
    // the data cells are compared with the codec's display codes directly.
    const CTermoraCodePage codePage;
    // "=" then A and B as that set shows them; three cells in all.
    EXPECT_EQ(terminal.cells[7], codePage.ToHost(U'='));
    EXPECT_EQ(terminal.cells[8], 0xC1);
    EXPECT_EQ(terminal.cells[9], 0xC2);
    // The count is two digits in the checksum alphabet, base 64: 'a' is 0 and 'd' is 3, for the
    // selector and two data characters.
    EXPECT_EQ(terminal.cells[5], codePage.ToHost(U'a'));
    EXPECT_EQ(terminal.cells[6], codePage.ToHost(U'd'));
    // The next block is the end of file: "*" "z", count 2.
    terminal.Frame("B");
    // The block before changed this attribute, so it is set back for the new frame.
    terminal.attributes[1] = 0x60;
    transfer.HostWrite();
    EXPECT_EQ(terminal.cells[7], codePage.ToHost(U'*'));
    EXPECT_EQ(terminal.cells[8], codePage.ToHost(U'z'));
    EXPECT_EQ(terminal.cells[6], codePage.ToHost(U'c'));
    // The host's message ends it.
    terminal.Frame("CaamTRANS03 done$");
    transfer.HostWrite();
    EXPECT_FALSE(transfer.Active());
    EXPECT_EQ(transfer.LastMessage(), QStringLiteral("TRANS03 done"));
}

TEST_F(IndFileTransferTest, AScreenThatIsNoFrameIsShownAndACancelThenSendsClear)
{
    ASSERT_EQ(Start(File("x"), transfer::ScreenImage), transfer::StartResult::Started);
    terminal.Frame("Caaa");
    transfer.HostWrite();
    terminal.Frame("READY");
    // Taken just before the host write, so that only this screen is counted and not what the start
    // or the first frame showed.
    const int shown = terminal.shown;
    transfer.HostWrite();
    EXPECT_EQ(terminal.shown, shown + 1);
    transfer.Cancel();
    // 0x6D is the AID of the Clear key. The first cancel only sends it and leaves the transfer
    // active, so that the host can still react; the second gives up waiting.
    EXPECT_EQ(terminal.aids.back(), 0x6D);
    EXPECT_TRUE(transfer.Active());
    transfer.Cancel();
    EXPECT_FALSE(transfer.Active());
}

TEST_F(IndFileTransferTest, DetachingEndsTheTransfer)
{
    ASSERT_EQ(Start(File("x"), 0), transfer::StartResult::Started);
    Field("0005d00012");
    transfer.Attach(nullptr);
    EXPECT_FALSE(transfer.Active());
    // A Get that arrives late, after the display has gone, must be reported as not handled.
    EXPECT_FALSE(transfer.HandleDftField(Span(QByteArray::fromHex("0004d046"))));
}

// The PC file of an upload is read by the rule for what is sent out, and only a regular file is
// sent: the start fails at once, says why and types nothing to the host for the user's own pipe
// that no writer holds (it is never waited for) and for a folder; as an ordinary user, for another
// user's link (at the name or at a folder of the path) or pipe where other users may write, the
// refusal names it. Another user's regular file there is sent as it holds.
TEST(IndFileUploadSource, OnlyARegularFileIsSentAndAnotherUsersNamesAreRefused)
{
    if (testsupport::PlantedNames::RanAsNobody())
        return;
    // The refusals are compared word for word below, so the string tables are installed before any
    // start.
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    platform::StringTable::install(kSessionStrings, kSessionStringCount);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    // Opening a pipe for reading normally blocks until a writer comes. None ever does here, so a
    // start that waited would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString notAFile = QStringLiteral("only a file can be sent, not a folder, a pipe or a device");
    struct Case
    {
        QString pcFile;
        transfer::StartResult result;
        QString said; // after "Unable to open PC file <file> - "
    };
    // A vector, because the rows about another user's names are added only if those names could be
    // planted.
    std::vector<Case> cases = {
        {pipe, transfer::StartResult::PcFileError, notAFile},
        {folder.path(), transfer::StartResult::PcFileError, notAFile},
    };
    const testsupport::PlantedNames planted;
    if (planted.Planted()) {
        // The pipe's text holds its full path, while the link's is only the ending: the link at
        // fault may be a folder on the way. For shared/sub/secret the refusal names shared/sub,
        // not the file asked for.
        const QString theirPipe = planted.Path("shared/theirs-fifo")
            + QStringLiteral(" is another user's pipe or device in a folder other users may write: "
                             "nothing is read from it");
        const QString theirLink = QStringLiteral(" is another user's link in a folder other users "
                                                 "may write: it is not followed");
        cases.push_back({planted.Path("shared/theirs-link"), transfer::StartResult::PcFileError,
                         planted.Path("shared/theirs-link") + theirLink});
        cases.push_back({planted.Path("shared/sub/secret"), transfer::StartResult::PcFileError,
                         planted.Path("shared/sub") + theirLink});
        cases.push_back({planted.Path("shared/theirs-fifo"), transfer::StartResult::PcFileError, theirPipe});
        cases.push_back({planted.Path("shared/theirs-file"), transfer::StartResult::Started, QString()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcFile.toStdString());
        QStringList said;
        IndFileTransfer::Hooks hooks;
        hooks.ask = [&](const QString& text, unsigned) {
            said.append(text);
            return platform::IDOK;
        };
        testsupport::RecordingTransferTerminal terminal;
        IndFileTransfer transfer(std::move(hooks));
        transfer.Attach(&terminal);
        // The flags keep their defaults, an upload without the Quiet bit, so a refusal does reach
        // the hook.
        TransferRequest request;
        request.pcFile = c.pcFile;
        request.hostFile = QStringLiteral("F");
        EXPECT_EQ(transfer.Start(request, nullptr), c.result);
        if (c.result == transfer::StartResult::Started) {
            EXPECT_TRUE(said.isEmpty());
            // The size matches the planted contents, which shows that the other user's file itself
            // was opened.
            EXPECT_EQ(transfer.PcFileSize(), std::int64_t(std::strlen(testsupport::PlantedNames::kTheirs)));
            transfer.End();
            continue;
        }
        // Exactly one message is expected: a cause told twice would fail as well as one not told.
        EXPECT_EQ(said, QStringList{QStringLiteral("Unable to open PC file ") + c.pcFile
                                    + QStringLiteral(" - ") + c.said});
        EXPECT_TRUE(terminal.typed.isEmpty());
        EXPECT_FALSE(transfer.Active());
    }
}

TEST(HllTransferStringTest, FilesAndOptionsOfTheParameterString)
{
    struct Case
    {
        const char* text;
        const char* pcFile;
        const char* hostFile;
        std::uint8_t flags;
        const char* options;
    };
    using namespace transfer;
    // ASCII and CRLF turn into flag bits and leave the options, in any letter case; other words
    // stay as text, BINARY and NOCRLF among them. Quotes let the PC path hold a blank, the letter
    // and colon before the host file are dropped, and the closing parenthesis may be missing.
    const Case cases[] = {
        {"c:\\data.txt a:TEST DATA A (ASCII CRLF", "c:\\data.txt", "TEST DATA A", Ascii | Crlf, ""},
        {"\"/tmp/my file\" B:PROFILE EXEC (ascii lrecl 80)", "/tmp/my file", "PROFILE EXEC", Ascii,
         "lrecl 80"},
        {"/tmp/x A:'USER.DATA' (BINARY NOCRLF", "/tmp/x", "'USER.DATA'", 0, "BINARY NOCRLF"},
        {"/tmp/x A:FILE", "/tmp/x", "FILE", 0, ""},
    };
    for (const Case& c : cases) {
        const TransferRequest request = HllTransferString::Parse(QString::fromLatin1(c.text), true);
        EXPECT_EQ(request.pcFile, QString::fromLatin1(c.pcFile)) << c.text;
        EXPECT_EQ(request.hostFile, QString::fromLatin1(c.hostFile)) << c.text;
        // Quiet is set on every parsed request, and Download comes from the true passed to Parse,
        // not from the string.
        EXPECT_EQ(request.flags, std::uint8_t(c.flags | Quiet | Download)) << c.text;
        EXPECT_EQ(request.options, QString::fromLatin1(c.options)) << c.text;
        EXPECT_TRUE(request.hostSettingsFromProfile);
    }
    // Programs that call the interface see these numbers, so each failure keeps its own.
    EXPECT_EQ(HllTransferString::ReturnCode(StartResult::PcFileNotFound), 302);
    EXPECT_EQ(HllTransferString::ReturnCode(StartResult::PcFileError), 305);
    EXPECT_EQ(HllTransferString::ReturnCode(StartResult::Busy), 310);
}

} // namespace

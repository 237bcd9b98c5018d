// Folder synchronisation without a server: the action and colours each result code gets under
// each direction and option, and the rows evaluated again when an option changes.

#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/synchronise/CSynchroniseClipboardItem.h"
#include "orvaneftp/engine/synchronise/CSynchroniser.h"
#include "orvaneftp/engine/tests/FtpScriptedWindows.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"

#include <gtest/gtest.h>

namespace {

using Sync = CSynchroniser;

class FtpSynchroniserTest : public ::testing::Test
{
protected:
    FtpSessionHarness harness{21};
    CHostTypeTable hostTypes;
    FtpScriptedWindows windows;
    // Holds on to the three members above, so it is declared last: they are built before it and
    // destroyed after it.
    Sync sync{harness.session, hostTypes, &windows};

    Sync::Row MakeRow(int code, const char* localSize, const char* localTime, const char* remoteSize,
                      const char* remoteTime)
    {
        Sync::Row row;
        // The code is taken as given and not worked out from the sizes and times, so a test can
        // start with a row whose code contradicts its columns.
        row.code = code;
        row.columns[0] = row.columns[4] = "f.txt";
        row.columns[1] = localSize;
        row.columns[2] = localTime;
        row.columns[5] = remoteSize;
        row.columns[6] = remoteTime;
        row.columns[7] = Sync::ResultText(code);
        return row;
    }
};

TEST_F(FtpSynchroniserTest, ActionsFollowDirectionAndOptions)
{
    // In each case the result has the colour of the side that is not grey. A missing file greys
    // its own side, while a missing local folder greys the remote side. The same code appears
    // under several directions because the direction decides the image: kNoLocalFile gives
    // kImageDownload when downloading but image 3 when uploading.
    const struct
    {
        int direction;
        bool smaller, larger;
        int code;
        int image;
        uint32_t local, remote, result;
    } cases[] = {
        {Sync::kBoth, false, false, Sync::kEqual, 0, Sync::kGreen, Sync::kGreen, Sync::kGreen},
        {Sync::kDownload, false, false, Sync::kNoLocalFile, Sync::kImageDownload, Sync::kGrey, Sync::kMagenta, Sync::kMagenta},
        {Sync::kUpload, false, false, Sync::kNoLocalFile, 3, Sync::kGrey, Sync::kRed, Sync::kRed},
        {Sync::kDownload, false, false, Sync::kNoLocalFolder, Sync::kImageMakeLocal, Sync::kRed, Sync::kGrey, Sync::kRed},
        {Sync::kUpload, false, false, Sync::kNoRemoteFile, Sync::kImageUpload, Sync::kRed, Sync::kGrey, Sync::kRed},
        {Sync::kDownload, false, false, Sync::kNoRemoteFile, 4, Sync::kMagenta, Sync::kGrey, Sync::kMagenta},
        {Sync::kBoth, false, false, Sync::kNoRemoteFolder, Sync::kImageMakeRemote, Sync::kRed, Sync::kGrey, Sync::kRed},
        // Local 10 bytes, remote 20: upload with "smaller", nothing downloading unless "larger".
        {Sync::kUpload, true, false, Sync::kLocalSmaller, Sync::kImageUpload, Sync::kRed, Sync::kRed, Sync::kRed},
        {Sync::kDownload, true, false, Sync::kLocalSmaller, 3, Sync::kMagenta, Sync::kMagenta, Sync::kMagenta},
        {Sync::kDownload, false, true, Sync::kLocalSmaller, Sync::kImageDownload, Sync::kRed, Sync::kRed, Sync::kRed},
        {Sync::kBoth, false, false, Sync::kDone, 9, Sync::kBlue, Sync::kBlue, Sync::kBlue},
        {Sync::kBoth, false, false, Sync::kParentFailed, 10, Sync::kRed, Sync::kRed, Sync::kRed},
    };
    for (const auto& c : cases) {
        // One synchroniser serves all the cases, so the direction and both size options are set
        // each time; otherwise a case would inherit them from the one before.
        sync.direction = c.direction;
        sync.transferSmaller = c.smaller;
        sync.transferLarger = c.larger;
        const Sync::Style style = sync.GetRowStyle(c.code);
        EXPECT_EQ(style.image, c.image) << "direction " << c.direction << " code " << c.code;
        EXPECT_EQ(style.localColour, c.local) << "code " << c.code;
        EXPECT_EQ(style.remoteColour, c.remote) << "code " << c.code;
        EXPECT_EQ(style.resultColour, c.result) << "code " << c.code;
    }
    EXPECT_EQ(Sync::ResultText(Sync::kLocalNewer), "Local file is more recent than remote");
    EXPECT_EQ(Sync::ResultText(Sync::kParentFailed), "Failed to create parent folder");
}

TEST_F(FtpSynchroniserTest, OptionsExcludeEachOtherAndRowsAreEvaluatedAgain)
{
    // The first row is marked equal although its local file is smaller (10 against 20) and an hour
    // newer, so each kind of comparison has something to change. The second has no local file, and
    // the third matches in both size and time.
    sync.rows = {MakeRow(Sync::kEqual, "10", "2024-01-01 10:00:00", "20", "2024-01-01 09:00:00"),
                 MakeRow(Sync::kNoLocalFile, "0", "", "5", "2024-01-01 09:00:00"),
                 MakeRow(Sync::kEqual, "7", "2024-01-01 10:00:00", "7", "2024-01-01 10:00:00")};
    // Evaluates the rows at once: 10 is less than 20, so row 0 changes its code and the text in
    // column 7. Row 1 keeps its code although 0 is less than 5, since a missing file is not a
    // smaller one.
    sync.OnOptionChanged(Sync::kOptionSmaller, true);
    EXPECT_EQ(sync.rows[0].code, Sync::kLocalSmaller);
    EXPECT_EQ(sync.rows[0].columns[7], "Local file is smaller than remote");
    EXPECT_EQ(sync.rows[1].code, Sync::kNoLocalFile);
    EXPECT_EQ(sync.rows[2].code, Sync::kEqual);
    // The two size options exclude each other, so setting this one clears the other.
    sync.OnOptionChanged(Sync::kOptionLarger, true);
    EXPECT_TRUE(sync.transferLarger);
    EXPECT_FALSE(sync.transferSmaller);
    // A time option overrides the sizes' result.
    sync.OnOptionChanged(Sync::kOptionNewer, true);
    EXPECT_EQ(sync.rows[0].code, Sync::kLocalNewer);
    // The time options form a second exclusive pair, independent of the sizes: older clears newer,
    // but larger stays set. The mask limits the comparison to the bits in 0xF0.
    sync.OnOptionChanged(Sync::kOptionOlder, true);
    EXPECT_FALSE(sync.transferNewer);
    EXPECT_EQ(sync.OptionBits() & 0xF0, Sync::kOptionLarger | Sync::kOptionOlder);
}

} // namespace

namespace {

QStringList Names(const std::vector<CSynchroniser::Row>& rows)
{
    QStringList names;
    for (const auto& row : rows)
        names << row.columns[0];
    return names;
}

TEST_F(FtpSynchroniserTest, CutPasteDeleteAndUndoRestoreTheRows)
{
    for (int i = 0; i < 9; ++i)
        sync.rows.push_back(MakeRow(Sync::kEqual, "1", "", "1", ""));
    // MakeRow names every row alike, so each gets its index as its name; a row put back in the
    // wrong place then shows up in the list of names.
    for (int i = 0; i < 9; ++i)
        sync.rows[size_t(i)].columns[0] = QString::number(i);
    const QStringList all = Names(sync.rows);
    EXPECT_FALSE(sync.CanUndo());
    // A copy fills the clipboard but changes no row, so it leaves nothing to undo.
    sync.Copy({1});
    EXPECT_FALSE(sync.CanUndo());
    EXPECT_TRUE(sync.CanPaste());

    // The indices mean positions before the cut. Taken one after another from the shrinking list,
    // 5 would hit row "6" once row 2 had gone. The gaps between them make the undo put rows back
    // in three separate places.
    sync.Cut({2, 5, 7});
    EXPECT_EQ(Names(sync.rows), QStringList({"0", "1", "3", "4", "6", "8"}));
    sync.Undo();
    EXPECT_EQ(Names(sync.rows), all);

    // Another synchroniser's rows pasted at the focused row, then undone.
    Sync other{harness.session, hostTypes, &windows};
    other.rows = {MakeRow(Sync::kNoLocalFile, "0", "", "5", ""), MakeRow(Sync::kDone, "1", "", "1", ""),
                  MakeRow(Sync::kFailed, "2", "", "2", "")};
    for (int i = 0; i < 3; ++i)
        other.rows[size_t(i)].columns[0] = QStringLiteral("p%1").arg(i);
    // The rows come from another object, so this paste works only if the clipboard is shared
    // between synchronisers.
    other.Copy({0, 1, 2});
    sync.Paste(4);
    EXPECT_EQ(Names(sync.rows).mid(4, 3), QStringList({"p0", "p1", "p2"}));
    // Position 5 holds "p1", the second pasted row, which shows that the code travels with the row
    // and not just its name.
    EXPECT_EQ(sync.rows[5].code, Sync::kDone);
    sync.Undo();
    EXPECT_EQ(Names(sync.rows), all);

    // Takes the first and the last row, the two ends where putting a row back can go wrong.
    sync.Delete({0, 8});
    EXPECT_EQ(sync.rows.size(), 7u);
    sync.Undo();
    EXPECT_EQ(Names(sync.rows), all);
    // Every change has been undone once, and undoing does not itself count as a change.
    EXPECT_FALSE(sync.CanUndo());
    // A copy of no row leaves the clipboard as it was.
    EXPECT_FALSE(sync.CopyRows({}, true, false));
}

TEST(FtpSynchroniseClipboard, BlocksFromOtherProgramsAreReadWithinTheirSize)
{
    CSynchroniseClipboardItem item;
    qsizetype size = 0;
    QByteArray block;
    CSynchroniseClipboardItem(1, 1, 3, "a", "b", "c", 0, 5).WriteTo(block);
    // The three one-letter texts take 3 bytes and everything else takes 23, so the block has 26.
    EXPECT_EQ(block.size(), 3 + 23);
    ASSERT_TRUE(item.ReadFrom(block, 0, size));
    // The size handed back is the number of bytes the item took up, here the whole block.
    EXPECT_EQ(size, block.size());
    EXPECT_EQ(item.RemoteName, "b");
    // A single missing byte is enough for the item to be refused.
    EXPECT_FALSE(item.ReadFrom(block.left(block.size() - 1), 0, size));
    QByteArray unterminated = block.left(14);
    unterminated.replace('\0', 'x');
    // The block ends in three letters with no zero after them, so the read must fail instead of
    // running on past the end.
    EXPECT_FALSE(item.ReadFrom(QByteArray(12, '\0') + "abc", 0, size));
}

} // namespace

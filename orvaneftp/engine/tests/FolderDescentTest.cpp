// The walk into sub-folders: bounded in breadth as a whole (folders listed, entries, time), the
// first refusal naming where the walk stopped and which bound it reached, the later ones silent.

#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/listing/FolderDescent.h"

#include <gtest/gtest.h>

namespace {

// A folder listing of its own: two entries no other folder has.
CSortedFileList* Listing(int folder)
{
    auto* listing = new CSortedFileList;
    listing->AddRef();
    for (const char* kind : {"a", "b"}) {
        CFileListItem item;
        item.Name = QStringLiteral("%1%2").arg(kind).arg(folder);
        item.Attributes = 0x10;
        listing->Add(item);
    }
    return listing;
}

TEST(FolderDescent, TheWholeWalkStopsAtItsBoundAndSaysWhere)
{
    struct Case
    {
        const char* name;
        FolderDescent::Limits limits;
        int entered; // folders entered before the bound
        const char* bound;
    };
    FolderDescent::Limits folders;
    folders.folders = 3;
    FolderDescent::Limits entries;
    entries.entries = 5; // two a folder: the third folder passes it
    FolderDescent::Limits time;
    time.time = std::chrono::seconds(0);
    const Case cases[] = {
        {"folders", folders, 3, "bound of 3 folders listed"},
        {"entries", entries, 2, "bound of 5 entries listed"},
        {"time", time, 0, "bound of 0 seconds of listing"},
    };
    for (const Case& c : cases) {
        FolderDescent walk(c.limits);
        int folder = 0;
        // Siblings and children alike: every folder listed counts.
        for (; folder < 10; ++folder) {
            CSortedFileList* listing = Listing(folder);
            const FolderDescent::Verdict verdict = walk.Enter(*listing);
            listing->Release();
            if (verdict != FolderDescent::kEnter) {
                EXPECT_EQ(verdict, FolderDescent::kWalkBound) << c.name;
                const QString text = walk.RefusalText(verdict, QStringLiteral("/f%1/").arg(folder));
                EXPECT_TRUE(text.contains(QStringLiteral("at folder /f%1/").arg(folder))) << text.toStdString();
                EXPECT_TRUE(text.contains(c.bound)) << text.toStdString();
                break;
            }
            if (folder % 2 == 1)
                walk.Leave();
        }
        EXPECT_EQ(folder, c.entered) << c.name;
        EXPECT_TRUE(walk.Ended()) << c.name;
        // After the bound nothing is entered, and nothing more is said.
        CSortedFileList* after = Listing(99);
        const FolderDescent::Verdict verdict = walk.Enter(*after);
        after->Release();
        EXPECT_EQ(verdict, FolderDescent::kWalkEnded) << c.name;
        EXPECT_TRUE(walk.RefusalText(verdict, "/f99/").isEmpty()) << c.name;
    }
}

TEST(FolderDescent, DefaultBoundsLeaveAnOrdinaryWalkAlone)
{
    FolderDescent walk;
    for (int folder = 0; folder < 200; ++folder) {
        CSortedFileList* listing = Listing(folder);
        EXPECT_EQ(walk.Enter(*listing), FolderDescent::kEnter);
        listing->Release();
        walk.Leave();
    }
    EXPECT_FALSE(walk.Ended());
}

} // namespace

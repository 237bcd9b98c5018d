// Folder descriptions: the size column, the index.txt text and the descriptions it attaches, and
// the per-folder listing cache.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/transfer/CIndexControl.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/app/FtpStrings.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds folder listings by hand, attaches descriptions to them from index.txt text through
// CIndexFile, and checks the text written back, then does the same for listings held in a
// CIndexControl cache. RemoteEntry makes the undescribed entries, dated 5 March 2024 14:30 local
// time. A description goes to the entry whose name, size and kind agree with its line, so a test
// that reads text back needs a fresh listing with the same names and sizes. Listings are reference
// counted: a test takes a reference with AddRef after creating one and gives it back with Release.
CFileListItem RemoteEntry(const QString& name, uint64_t size, bool folder = false)
{
    CFileListItem item;
    item.Name = name;
    item.DisplayName = name;
    item.Size = size;
    item.Attributes = folder ? CFileListItem::kFolder : 0;
    item.DateFlags = 0x80000000u;
    item.Modified = CSortedFileList::FileTimeFromMsecs(
        QDateTime(QDate(2024, 3, 5), QTime(14, 30)).toMSecsSinceEpoch());
    return item;
}

// Writes the index.txt text of a described listing of /pub/, reads it into a fresh listing of the
// same folder and returns the text.
QByteArray WriteAndReadBack(CFtpPersistentSession& session, CSortedFileList* described, CSortedFileList* fresh)
{
    CIndexFile writer(session, "/pub/");
    writer.SetListing(described);
    const QByteArray text = writer.IndexText();
    // A second CIndexFile does the reading, so the descriptions can reach the fresh listing
    // through the text alone.
    CIndexFile reader(session, "/pub/");
    reader.SetListing(fresh);
    reader.ApplyDescriptions(text);
    return text;
}

class IndexFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFtpStringTables();
        // The fixture keeps its own reference until TearDown, so the listing outlives whatever a
        // test's cache does with it, including dropping the folder.
        listing->AddRef();
        // The folder of a host whose names are blind to case.
        listing->SetNamesIgnoreCase(true);
        listing->Add(RemoteEntry("a.txt", 10));
        listing->Add(RemoteEntry("B.txt", 5));
        listing->Add(RemoteEntry("c.txt", 7));
        listing->Add(RemoteEntry("sub", 0, true));
        entry.SetListing(listing);
    }
    void TearDown() override { listing->Release(); }

    const CFileListItem* Named(const QString& name)
    {
        QString found = name;
        // A name that is not in the listing gives null here, which the cache test uses to show
        // that an entry was not added.
        return listing->GetAt(listing->Find(found));
    }

    // The session must stay declared before entry, which is constructed with it; members are built
    // in order of declaration and destroyed in reverse.
    CFtpPersistentSession session;
    CSortedFileList* listing = new CSortedFileList;
    CIndexFile entry{session, "/pub/"};
};

TEST(IndexFileSize, RightAlignedWithGroupCommas)
{
    struct Case
    {
        uint64_t size;
        const char* text;
    };
    // The column is 12 characters wide, so 1,000,001 with its 9 characters gets 3 blanks in front.
    // A size that needs more, such as the 15 characters of 123,456,789,012, is written in full and
    // widens the line instead of being cut.
    for (const Case& c : std::vector<Case>{{0, "           0"},
                                           {999, "         999"},
                                           {1000001, "   1,000,001"},
                                           {123456789012ULL, "123,456,789,012"}}) {
        EXPECT_EQ(CIndexFile::FormatSize(c.size), c.text);
    }
}

TEST_F(IndexFileTest, DescriptionsAttachOnlyWhereNameSizeAndKindMatch)
{
    // The first five lines are the header and are skipped, including the blank third one. The
    // a.txt line says 11 bytes while the listing has 10, so it attaches nothing, but reading goes
    // on. The b.txt line reaches B.txt because this listing ignores case. The sub line has no date
    // and time and ends the reading, so c.txt stays without a description although its name and
    // size agree.
    const QByteArray text = "header 1\r\nheader 2\r\n\r\nheader 4\r\nheader 5\r\n"
                            "a.txt                   11  03/05/24  14:30  size differs\r\n"
                            "b.txt                    5  03/06/24  09:15  the B file\r\n"
                            "sub           <DIR>\r\n"
                            "c.txt                    7  03/05/24  14:30  after the end\r\n";
    entry.ApplyDescriptions(text);
    EXPECT_TRUE(Named("a.txt")->AttributeText.isEmpty());
    const CFileListItem* b = Named("B.txt");
    EXPECT_EQ(b->AttributeText, "the B file");
    // The entry's own flag 0x80000000 is already contained in 0xD8000000, so the expected value is
    // simply 0xD8000000.
    EXPECT_EQ(b->DateFlags, 0x80000000u | 0xD8000000u);
    // The time comes from the line, 6 March 09:15, and replaces the entry's 5 March 14:30; a
    // different time does not prevent a match.
    EXPECT_EQ(b->Modified, CSortedFileList::FileTimeFromMsecs(
                               QDateTime(QDate(2024, 3, 6), QTime(9, 15)).toMSecsSinceEpoch()));
    EXPECT_TRUE(Named("c.txt")->AttributeText.isEmpty());
}

TEST_F(IndexFileTest, WrittenTextCarriesTheDescribedEntriesAndReadsBack)
{
    // The line read here has two blanks between its fields, while the written line below is padded
    // to columns, so reading does not depend on column positions.
    entry.ApplyDescriptions("1\r\n2\r\n3\r\n4\r\n5\r\n"
                            "a.txt  10  03/05/24  14:30  first file\r\n");
    const QByteArray text = entry.IndexText();
    const QList<QByteArray> lines = text.split('\n');
    // Splitting at the line feed leaves the carriage return at the end of each piece, hence the \r
    // in the expected lines. The check stops the test before lines[5] could be read out of range.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "Produced by Orvane FTP 4.0.8\r");
    EXPECT_EQ(lines[1], "Directory listing of /pub/\r");
    EXPECT_EQ(lines[5], "a.txt                   10  03/05/24  14:30  first file\r");
    EXPECT_EQ(lines.size(), 7); // one described entry, then the final line end

    CSortedFileList* fresh = new CSortedFileList;
    fresh->AddRef();
    fresh->Add(RemoteEntry("a.txt", 10));
    CIndexFile reader(session, "/pub/");
    reader.SetListing(fresh);
    reader.ApplyDescriptions(text);
    EXPECT_EQ(fresh->GetAt(0)->AttributeText, "first file");
    fresh->Release();
}

TEST(IndexFileRoundTrip, EveryDescribedLineReadsBackWithItsTime)
{
    InstallFtpStringTables();
    const uint64_t march5 = RemoteEntry("x", 0).Modified;
    // The fresh entries get this time, which differs from the described ones, so finding 5 March
    // in them afterwards proves it was read from the text.
    const uint64_t other = CSortedFileList::FileTimeFromMsecs(
        QDateTime(QDate(2020, 1, 2), QTime(3, 4)).toMSecsSinceEpoch());
    struct Case
    {
        const char* name;
        uint64_t size;
        bool folder;
        uint64_t modified; // 0: unknown
        const char* description;
        const char* line;
    };
    // A folder before the files (its line must not end the reading), a name with blanks, a long
    // name with a size wider than its column, and an unknown time.
    const std::vector<Case> cases = {
        {"sub", 0, true, march5, "the sub folder",
         "sub           <DIR>         03/05/24  14:30  the sub folder"},
        {"my notes.txt", 20, false, march5, "with blanks",
         "my notes.txt            20  03/05/24  14:30  with blanks"},
        {"a-very-long-file-name.iso", 123456789012ULL, false, march5, "big one",
         "a-very-long-file-name.iso 123,456,789,012 03/05/24  14:30 big one"},
        {"old.txt", 5, false, 0, "no time", "old.txt                  5  --/--/--  --:--  no time"},
    };
    CFtpPersistentSession session;
    CSortedFileList* described = new CSortedFileList;
    CSortedFileList* fresh = new CSortedFileList;
    described->AddRef();
    fresh->AddRef();
    for (const Case& c : cases) {
        CFileListItem item = RemoteEntry(c.name, c.size, c.folder);
        item.Modified = c.modified;
        item.AttributeText = c.description;
        // These descriptions are set directly and not by ApplyDescriptions, so the flag that marks
        // them as known has to be set here too.
        item.DateFlags |= CIndexFile::kDescriptionKnown;
        described->Add(item);
        item = RemoteEntry(c.name, c.size, c.folder);
        item.Modified = other;
        fresh->Add(item);
    }
    const QByteArray text = WriteAndReadBack(session, described, fresh);
    for (const Case& c : cases) {
        // The line ends on both sides make this match a whole line, so extra text before the name
        // or after the description would fail.
        EXPECT_TRUE(text.contains(QByteArray("\r\n") + c.line + "\r\n")) << c.name << "\n" << text.constData();
        QString name = c.name;
        const CFileListItem* item = fresh->GetAt(fresh->Find(name));
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->AttributeText, c.description) << c.name;
        EXPECT_EQ(item->Modified, c.modified != 0 ? c.modified : other) << c.name;
    }
    fresh->Release();
    described->Release();
}

// Lines that could not read back as written are not written: a name of blanks (its line would
// end the reading), a name that holds a size, date and time of another entry (its description
// would go there). A description after a long line stays apart from the time, whatever white
// space it starts with.
TEST(IndexFileRoundTrip, WhatIsWrittenReadsBackAsWrittenOrIsNotWritten)
{
    InstallFtpStringTables();
    struct Case
    {
        const char* name;
        uint64_t size;
        const char* description;
        const char* readBack; // null: not written, no description read
    };
    // The third name would read as entry "a" with size 5 followed by a date and time, and "a" with
    // 5 bytes is in the listing, so its text "not for a" must not end up there. The empty
    // description of "a" is still a known one and reads back as such. Of the two long lines, the
    // no-break space survives at the start of the description while the form feed is dropped.
    const std::vector<Case> cases = {
        {"   ", 3, "a name of blanks", nullptr},
        {"a", 5, "", ""},
        {"a 5 03/05/24 14:30 x", 9, "not for a", nullptr},
        {"a-very-long-file-name.iso", 123456789012ULL, "\u00A0no-break space first", "\u00A0no-break space first"},
        {"b-very-long-file-name.iso", 123456789013ULL, "\fform feed first", "form feed first"},
        {"zz.txt", 1, "after the others", "after the others"},
    };
    CFtpPersistentSession session;
    CSortedFileList* described = new CSortedFileList;
    CSortedFileList* fresh = new CSortedFileList;
    described->AddRef();
    fresh->AddRef();
    for (const Case& c : cases) {
        CFileListItem item = RemoteEntry(QString::fromUtf8(c.name), c.size);
        // The fresh listing takes the item before the description and its flag are set, so
        // whatever is found there later came from reading the text.
        fresh->Add(item);
        item.AttributeText = QString::fromUtf8(c.description);
        item.DateFlags |= CIndexFile::kDescriptionKnown;
        described->Add(item);
    }
    const QByteArray text = WriteAndReadBack(session, described, fresh);
    for (const Case& c : cases) {
        QString name = QString::fromUtf8(c.name);
        const CFileListItem* item = fresh->GetAt(fresh->Find(name));
        ASSERT_NE(item, nullptr) << c.name;
        // The flag is compared because the text alone cannot tell an empty description that was
        // read, as for "a", from none at all.
        EXPECT_EQ(bool(item->DateFlags & CIndexFile::kDescriptionKnown), c.readBack != nullptr)
            << c.name << "\n" << text.constData();
        if (c.readBack != nullptr) {
            EXPECT_EQ(item->AttributeText, QString::fromUtf8(c.readBack)) << c.name << "\n" << text.constData();
        }
    }
    fresh->Release();
    described->Release();
}

TEST_F(IndexFileTest, CacheStoresFindsDropsAndTakesUploads)
{
    CIndexControl cache(session);
    // Storing the same folder twice gives the same result both times and keeps one cached listing.
    EXPECT_EQ(cache.StoreListing("/pub/", listing), cache.StoreListing("/pub/", listing));
    EXPECT_EQ(cache.Count(), 1);
    // Folder paths are compared exactly, even though the names inside this listing ignore case.
    EXPECT_EQ(cache.FindListing("/PUB/"), nullptr);
    CSortedFileList* found = cache.FindListing("/pub/");
    ASSERT_EQ(found, listing);
    // FindListing hands its caller a reference of its own, which has to be released.
    found->Release();

    // The cache holds the fixture's listing itself and not a copy, so the uploaded file can be
    // looked up through Named. An upload to a folder that is not cached is passed over: it starts
    // no listing, as the count of 0 after dropping /pub/ confirms.
    cache.AddUploadedFile("/pub/", RemoteEntry("new.bin", 3));
    EXPECT_NE(Named("new.bin"), nullptr);
    cache.AddUploadedFile("/other/", RemoteEntry("lost.bin", 3));
    EXPECT_EQ(Named("lost.bin"), nullptr);

    cache.DropFolder("/pub/");
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.FindListing("/pub/"), nullptr);
}

} // namespace

// A described file uploaded again: the cache's entry takes the new size and time, so the index
// line written for it carries them and its description is found again when the text is read.
TEST_F(IndexFileTest, AReuploadedDescribedFileKeepsItsDescriptionWithItsNewSize)
{
    CIndexControl cache(session);
    cache.StoreListing("/pub/", listing);
    // The description is attached while the entry still has 10 bytes; after the upload changes the
    // size to 4200, this line would no longer match.
    entry.ApplyDescriptions("1\r\n2\r\n3\r\n4\r\n5\r\n"
                            "a.txt  10  03/05/24  14:30  first file\r\n");
    CFileListItem uploaded = RemoteEntry("a.txt", 4200);
    uploaded.Modified = CSortedFileList::FileTimeFromMsecs(
        QDateTime(QDate(2024, 4, 1), QTime(8, 0)).toMSecsSinceEpoch());
    // The uploaded item carries no description, so the existing entry must take over its size and
    // time while keeping its own text.
    cache.AddUploadedFile("/pub/", uploaded);
    ASSERT_NE(Named("a.txt"), nullptr);
    EXPECT_EQ(Named("a.txt")->Size, 4200u);

    CSortedFileList* fresh = new CSortedFileList;
    fresh->AddRef();
    // The fresh entry has 4200 bytes, so the description attaches only if the written line carries
    // the new size; a line that still said 10 would leave it empty.
    fresh->Add(uploaded);
    const QByteArray text = WriteAndReadBack(session, listing, fresh);
    EXPECT_TRUE(text.contains(" 4,200  04/01/24  08:00  first file\r\n")) << text.constData();
    EXPECT_EQ(fresh->GetAt(0)->AttributeText, "first file") << text.constData();
    fresh->Release();
}

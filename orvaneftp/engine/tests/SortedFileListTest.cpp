// The file-list model: sort orders, filters, look-up, new folder names and a local folder read.

#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills lists with made-up entries, and in the last test from a real temporary folder, then checks
// what the list makes of them: order, filtering, look-up, and the names it proposes. Entry() sets
// just the fields that sorting and searching look at. ListHolder owns the reference that keeps a
// counted list alive, and Names() turns a list into its names in the current order, so that most
// results are compared as a whole.
CFileListItem Entry(const QString& name, uint64_t size = 0, bool folder = false,
                    uint64_t modified = 0, const QString& attributeText = QString())
{
    CFileListItem item;
    item.Name = name;
    item.DisplayName = name;
    item.Size = size;
    item.Attributes = folder ? CFileListItem::kFolder : 0;
    item.Modified = modified;
    item.AttributeText = attributeText;
    // Files share one type text, so under the type key they tie and fall back to name order.
    item.TypeName = folder ? QStringLiteral("File Folder") : QStringLiteral("File");
    return item;
}

// A list holding one reference, released at the end of the test.
struct ListHolder
{
    // This reference is the one the destructor gives back, so each holder must have a list of its
    // own.
    ListHolder() : list(new CSortedFileList) { list->AddRef(); }
    ~ListHolder() { list->Release(); }
    CSortedFileList* list;
};

QStringList Names(const CSortedFileList& list)
{
    QStringList names;
    int position = 0;
    // GetNext moves the position on by itself and returns null after the last entry.
    while (const CFileListItem* item = list.GetNext(position))
        names << item->Name;
    return names;
}

TEST(SortedFileList, OrdersByEachKeyAndDirection)
{
    struct Case
    {
        const char* label;
        int key;
        bool ascending;
        QStringList expected;
    };
    ListHolder holder;
    // Inserted under the name key, then copied under each order.
    holder.list->Add(Entry("b", 5, false, 300, "rw-"));
    // Shares size 5 with "b" to force a tie under the size key. In the attribute texts a capital
    // sorts before a small letter, which puts "Rw-" ahead of "r--" and "rw-".
    holder.list->Add(Entry("A", 5, false, 100, "r--"));
    holder.list->Add(Entry("c", 1, false, 200, "Rw-"));
    // Last by name but a folder, so it shows whether the folder rule outranks the name.
    holder.list->Add(Entry("z", 0, true, 50));
    const std::vector<Case> cases = {
        {"name ascending: folder first, then without case", 0, true, {"z", "A", "b", "c"}},
        {"name descending: the folder rule turns too", 0, false, {"c", "b", "A", "z"}},
        {"size: equal sizes keep name order", 2, true, {"z", "c", "A", "b"}},
        {"type: folders before files", 3, true, {"z", "A", "b", "c"}},
        {"date", 4, true, {"z", "A", "c", "b"}},
        {"attribute text with case", 5, true, {"z", "c", "A", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CSortedFileList* copy = holder.list->SortedCopy(c.key, c.ascending);
        EXPECT_EQ(Names(*copy), c.expected);
        // Starts as the opposite of the expected value, so a GetSortKey that left it unset would
        // fail the check.
        bool ascending = !c.ascending;
        EXPECT_EQ(copy->GetSortKey(ascending), c.key);
        EXPECT_EQ(ascending, c.ascending);
        // The copy arrives with one reference that belongs to the caller. A result of 0 shows that
        // nobody else holds it, and it must not be used after this.
        EXPECT_EQ(copy->Release(), 0);
    }
}

TEST(SortedFileList, EntriesEqualInEveryKeyKeepTheirInsertionOrder)
{
    ListHolder holder;
    // The two names differ only in case and the sizes match, so no key separates them and Origin
    // alone tells which is which.
    CFileListItem first = Entry("same", 1);
    first.Origin = "/one/same";
    CFileListItem second = Entry("SAME", 1);
    second.Origin = "/two/same";
    holder.list->Add(first);
    holder.list->Add(second);
    ASSERT_EQ(holder.list->Count(), 2);
    EXPECT_EQ(holder.list->GetAt(0)->Origin, "/one/same");
    EXPECT_EQ(holder.list->GetAt(1)->Origin, "/two/same");
    // An index outside the list, above or below, gives null.
    EXPECT_EQ(holder.list->GetAt(2), nullptr);
    EXPECT_EQ(holder.list->GetAt(-1), nullptr);
}

TEST(SortedFileList, FiltersMatchNameAndExtensionAsPrefixes)
{
    struct Case
    {
        QString filter;
        QString name;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"ab*.t?t", "abc.txt", true},  {"ab*.t?t", "ab.tat", true},
        {"ab*.t?t", "xab.txt", false}, {"ab", "abc.doc", true},
        {"", "anything.at.all", true}, {"*.txt", "a.txt", true},
        {"*.txt", "a.TXT", true},      {"*.txt", "a.txt2", true},
        {"*.txt", "a.text", false},    {"*.txt", "noextension", false},
        {"a?", "a", true},             {"a??", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.filter + " / " + c.name).toStdString());
        CSortedFileList list;
        list.SetFilter(c.filter);
        EXPECT_EQ(list.Matches(c.name), c.kept);
    }
}

// A host blind to case finds a name in other letters and gives its stored spelling; on any other
// host names compare exactly, so that of two names that differ only in case each finds its own.
TEST(SortedFileList, FindComparesNamesAsTheHostDoes)
{
    for (const bool ignoreCase : {true, false}) {
        SCOPED_TRACE(ignoreCase ? "blind to case" : "exact");
        ListHolder holder;
        holder.list->SetNamesIgnoreCase(ignoreCase);
        holder.list->Add(Entry("other"));
        holder.list->Add(Entry("ReadMe.txt", 42));
        // Has to be a variable, because Find overwrites it with the stored spelling on a match. On
        // a miss both the name and the found item stay as they were.
        QString name = "README.TXT";
        CFileListItem found;
        // "other" sorts before "ReadMe.txt", hence index 1.
        EXPECT_EQ(holder.list->Find(name, &found), ignoreCase ? 1 : -1);
        EXPECT_EQ(name, ignoreCase ? "ReadMe.txt" : "README.TXT");
        EXPECT_EQ(found.Size, ignoreCase ? 42u : 0u);
        QString missing = "absent";
        EXPECT_EQ(holder.list->Find(missing), -1);
        EXPECT_EQ(missing, "absent");
    }
    // SetNamesIgnoreCase isn't called here, so exact comparison is also what a new list starts
    // with.
    ListHolder twins;
    twins.list->Add(Entry("NOTES.txt", 1));
    twins.list->Add(Entry("notes.txt", 2));
    CFileListItem found;
    QString lower = "notes.txt";
    EXPECT_EQ(twins.list->GetAt(twins.list->Find(lower, &found))->Size, 2u);
}

TEST(SortedFileList, NewFolderNameFollowsTheHighestNumberedFolder)
{
    struct Case
    {
        std::vector<CFileListItem> entries;
        QString expected;
    };
    // The next number is one above the highest, and gaps aren't filled: "Folder" and "Folder5"
    // give "Folder6". In the second case "folder3" counts despite its case, "FolderX" has no
    // number and "Folder9" is a file, so 3 leads to "Folder4". A plain "Folder" counts as 0, and
    // "Folder-1" doesn't count at all.
    const std::vector<Case> cases = {
        {{}, "Folder"},
        {{Entry("Folder", 0, true), Entry("folder3", 0, true), Entry("FolderX", 0, true),
          Entry("Folder9")},
         "Folder4"},
        {{Entry("Folder", 0, true), Entry("Folder5", 0, true)}, "Folder6"},
        {{Entry("Folder", 0, true)}, "Folder1"},
        {{Entry("Fold", 0, true), Entry("Folder-1", 0, true)}, "Folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ListHolder holder;
        for (const CFileListItem& entry : c.entries)
            holder.list->Add(entry);
        EXPECT_EQ(holder.list->NewFolderName(), c.expected);
    }
}

TEST(SortedFileList, TypeNames)
{
    EXPECT_EQ(CSortedFileList::GetTypeName("/d/sub", CFileListItem::kFolder), "File Folder");
    // The dot belongs to the folder "d.x", so the file itself has no extension.
    EXPECT_EQ(CSortedFileList::GetTypeName("/d.x/Makefile", 0), "File");
    EXPECT_EQ(CSortedFileList::GetTypeName("/d/a.zqxv", 0), "ZQXV File");
    EXPECT_EQ(CSortedFileList::GetTypeName("/d/a.", 0), "File");
}

TEST(SortedFileList, ReadsALocalFolderWithFilterFoldersAndHiddenFiles)
{
    QTemporaryDir dir;
    // The closing slash matters: Origin is compared below with this text followed directly by the
    // file name.
    const QString folder = dir.path() + u'/';
    ASSERT_TRUE(QDir().mkpath(folder + "sub.dir"));
    testfiles::writeBytes(folder + "b.txt", "12345");
    testfiles::writeBytes(folder + ".hidden.txt", "1");
    testfiles::writeBytes(folder + "A.TXT", "1");
    testfiles::writeBytes(folder + "c.doc", "1");

    ListHolder holder;
    // The filter applies to files only: "sub.dir" stays although it doesn't match, while "c.doc"
    // is dropped.
    holder.list->ReadLocalFolder(folder, "*.txt", 0, true, false);
    EXPECT_EQ(Names(*holder.list), QStringList({"sub.dir", ".hidden.txt", "A.TXT", "b.txt"}));
    // Index 3 relies on the order checked just above.
    const CFileListItem* b = holder.list->GetAt(3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Size, 5u);
    EXPECT_EQ(b->Origin, folder + "b.txt");
    EXPECT_EQ(b->DateFlags, 0x80000000u);
    // The exact time depends on the run, so it's only required to be later than the value for zero
    // milliseconds.
    EXPECT_GT(b->Modified, CSortedFileList::FileTimeFromMsecs(0));
    EXPECT_EQ(holder.list->GetAt(0)->Size, 0u);
    // Local names are Linux names: the look-up keeps their case.
    QString wrongCase = "B.txt";
    EXPECT_EQ(holder.list->Find(wrongCase), -1);

    ListHolder folders;
    // With the last argument true only folders are listed, even though the empty filter would let
    // every file through.
    folders.list->ReadLocalFolder(folder, "", 0, true, true);
    EXPECT_EQ(Names(*folders.list), QStringList({"sub.dir"}));
}

} // namespace

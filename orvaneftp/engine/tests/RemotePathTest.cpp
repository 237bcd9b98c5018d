// Remote folder texts joined and split in the forms of VMS, MVS and "/"-separated hosts.
#include "orvaneftp/engine/listing/RemotePath.h"

#include "orvaneftp/engine/listing/CHostTypeTable.h"

#include <gtest/gtest.h>

namespace {

// Runs two tables of path texts through the joining and the splitting function. MakeRemotePath
// changes the folder text in place and is told the host type, while GetRemoteFolderPart returns
// its result and works from the text alone.
TEST(RemotePath, JoinsANameToAFolder)
{
    const struct
    {
        const char* folder;
        const char* name;
        // Bracketed VMS folders are recognised by their text even under kNone; the MVS rows pass
        // kMvs, and their name is appended with no slash.
        int hostType;
        const char* joined;
    } cases[] = {
        {"DISK:[USER]", "SUB", CHostTypeTable::kNone, "DISK:[USER.SUB]"},
        {"DISK:[A]", "", CHostTypeTable::kNone, "DISK:[A]"},
        {"DISK:[A", "B", CHostTypeTable::kNone, "DISK:[A.B]"},
        {"'USER.", "DATA", CHostTypeTable::kMvs, "'USER.DATA"},
        {"'USER.", "", CHostTypeTable::kMvs, "'USER."},
        {"/pub", "dir", CHostTypeTable::kNone, "/pub/dir/"},
        {"/", "x", CHostTypeTable::kNone, "/x/"},
        {"/pub/", "dir/", CHostTypeTable::kUnix, "/pub/dir/"},
        {"", "dir", CHostTypeTable::kNone, "dir/"},
        {"/pub", "", CHostTypeTable::kNone, "/pub"},
        {"", "", CHostTypeTable::kNone, ""},
    };
    // An empty name leaves the folder untouched, so "/pub" gains no slash, while "/pub" with "dir"
    // gains one on both sides. "DISK:[A" gets its missing bracket once "B" is added.
    for (const auto& row : cases) {
        QString folder = QString::fromLatin1(row.folder);
        MakeRemotePath(folder, QString::fromLatin1(row.name), row.hostType);
        EXPECT_EQ(folder, QString::fromLatin1(row.joined)) << row.folder << " + " << row.name;
    }
}

TEST(RemotePath, FolderPartOfAPath)
{
    const struct
    {
        const char* path;
        const char* folder;
    } cases[] = {
        {"DISK:[A.B.C]", "DISK:[A.B]"}, {"DISK:[A]", "DISK:[A]"}, {"DISK:[A.B", "DISK:[A]"},
        {"/a/b/c", "/a/b/"},            {"/a/b/", "/a/b/"},       {"file", "file"},
        {"/", "/"},                     {"", ""},
    };
    // "/a/b/" already is a folder and stays whole, as do "file", which has no separator, and
    // "DISK:[A]", which has no level left to cut.
    for (const auto& row : cases)
        EXPECT_EQ(GetRemoteFolderPart(QString::fromLatin1(row.path)), QString::fromLatin1(row.folder))
            << row.path;
}

} // namespace

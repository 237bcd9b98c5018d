// A folder's index.txt as a server sends it, read against a small cached listing: the reader
// only describes entries the listing has, never adds or renames one, keeps each entry's size
// and kind, and each line of the index text written from the result reads back to the same
// description and time.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/app/FtpStrings.h"
#include "orvaneftp/engine/transfer/CIndexFile.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

namespace {

CSortedFileList* Listing()
{
    auto* listing = new CSortedFileList;
    listing->AddRef();
    const struct
    {
        const char* name;
        uint64_t size;
        bool folder;
    } entries[] = {{"a.txt", 10, false},
                   {"notes.txt", 1000001, false},
                   {"my notes.txt", 20, false},
                   {"a-very-long-file-name.iso", 123456789012ULL, false},
                   {"sub", 0, true}};
    for (const auto& entry : entries) {
        CFileListItem item;
        item.Name = QString::fromLatin1(entry.name);
        item.DisplayName = item.Name;
        item.Size = entry.size;
        item.Attributes = entry.folder ? CFileListItem::kFolder : 0;
        item.DateFlags = 0x80000000u;
        listing->Add(item);
    }
    return listing;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool tables = (InstallFtpStringTables(), true);
    (void)tables;
    fuzz::FuzzInput input(data, size);
    CFtpPersistentSession session;
    CSortedFileList* listing = Listing();
    CIndexFile entry(session, QStringLiteral("/pub/"));
    entry.SetListing(listing);
    entry.ApplyDescriptions(input.rest());

    CSortedFileList* fresh = Listing();
    FUZZ_CHECK(listing->Count() == fresh->Count());
    for (int index = 0; index < listing->Count() && index < fresh->Count(); ++index) {
        const CFileListItem* item = listing->GetAt(index);
        const CFileListItem* before = fresh->GetAt(index);
        FUZZ_CHECK(item->Name == before->Name);
        FUZZ_CHECK(item->Size == before->Size);
        FUZZ_CHECK(item->IsFolder() == before->IsFolder());
    }

    // What is written reads back as written, or is not written: every line written describes one
    // entry (folders, names with blanks and long names with large sizes too) as it was, with the
    // same time, and no entry gets a description it did not have.
    CIndexFile again(session, QStringLiteral("/pub/"));
    again.SetListing(fresh);
    const QByteArray text = entry.IndexText();
    again.ApplyDescriptions(text);
    int describedLines = int(text.count("\r\n")) - 5;
    for (int index = 0; index < listing->Count() && index < fresh->Count(); ++index) {
        const CFileListItem* written = listing->GetAt(index);
        const CFileListItem* read = fresh->GetAt(index);
        if (!(read->DateFlags & CIndexFile::kDescriptionKnown))
            continue;
        --describedLines;
        FUZZ_CHECK(written->DateFlags & CIndexFile::kDescriptionKnown);
        FUZZ_CHECK(read->AttributeText == written->AttributeText);
        FUZZ_CHECK(read->Modified == written->Modified);
    }
    FUZZ_CHECK(describedLines == 0);
    fresh->Release();
    listing->Release();
    return 0;
}

// Folder listings as a server sends them. The first byte picks the session's host type (its
// value modulo 12, less one) and, with its high bit, a host-type table read from the next
// bytes (their count in the second byte) instead of the shipped one; the rest is the listing.
// No entry may carry a name that could leave the local folder it is copied into, a name of
// blanks only, or a line break; a name refused is told once at most a line; and a read table must
// read back the same from its written form.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/listing/CFtpListingParser.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const unsigned mode = input.byte();
    const int hostType = int(mode % 12) - 1;

    CHostTypeTable table;
    if (mode & 0x80) {
        table.Read(input.take(input.byte()));
        CHostTypeTable reread;
        reread.Read(table.Text());
        FUZZ_CHECK(reread.RejectedLines().isEmpty());
        FUZZ_CHECK(reread.Count() == table.Count());
        for (int i = 0; i < table.Count() && i < reread.Count(); ++i) {
            FUZZ_CHECK(reread.Entries()[i].name == table.Entries()[i].name);
            FUZZ_CHECK(reread.Entries()[i].options == table.Entries()[i].options);
            FUZZ_CHECK(reread.Entries()[i].templ == table.Entries()[i].templ);
        }
    } else {
        table.Read(CHostTypeTable::ShippedText());
    }

    const QByteArray listing = input.rest();
    QList<QByteArray> refused;
    const QList<FtpListingEntry> entries =
        CFtpListingParser(table, hostType, QDate(2021, 6, 15)).ParseListing(listing, &refused);
    // A name refused is told, once a line: it is never "." or "..", and holds no line break.
    FUZZ_CHECK(entries.size() + refused.size() <= listing.count('\n') + listing.count('\r') + 1);
    for (const QByteArray& name : refused) {
        const QString detail = QString::fromLatin1(name.toHex());
        FUZZ_CHECK_MSG(name != "." && name != ".." && !name.contains('\n') && !name.contains('\0'), detail);
    }
    const bool qualifiedNames =
        hostType == CHostTypeTable::kNameFormat0 || hostType == CHostTypeTable::kNameFormat1;
    for (const FtpListingEntry& entry : entries) {
        const QByteArray& name = entry.name;
        const QString detail = QString::fromLatin1(name.toHex());
        FUZZ_CHECK_MSG(!name.isEmpty() && name != "." && name != ".." && !CFtpListingParser::IsBlankName(name),
                       detail);
        FUZZ_CHECK_MSG(!name.startsWith('/') && !name.contains('\\'), detail);
        // A CR inside a name is part of it; a line feed or NUL never is.
        FUZZ_CHECK_MSG(!name.contains('\n') && !name.contains('\0'), detail);
        FUZZ_CHECK_MSG(qualifiedNames || !name.contains('/'), detail);
        for (const QByteArray& part : name.split('/'))
            FUZZ_CHECK_MSG(!part.isEmpty() && part != "..", detail);
        FUZZ_CHECK(!(entry.dateFlags & FtpListingEntry::kTimeKnown)
                   || (entry.dateFlags & FtpListingEntry::kDateKnown));
        FUZZ_CHECK((entry.modified != 0) == bool(entry.dateFlags & FtpListingEntry::kDateKnown));
        FUZZ_CHECK(entry.size == 0 || (entry.dateFlags & FtpListingEntry::kSizeKnown));
    }
    return 0;
}

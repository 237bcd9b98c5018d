#pragma once

#include <QByteArray>

#include <cstdint>

// One entry of a remote folder listing, as the listing parser reads it from a line the server
// sent. Names and texts stay the server's bytes.
struct FtpListingEntry
{
    // attributes
    static constexpr uint32_t kFolder = 0x10;
    static constexpr uint32_t kLink = 0x80000000;
    // dateFlags
    static constexpr uint32_t kDateKnown = 0x80000000;
    static constexpr uint32_t kTimeKnown = 0x10000000;
    static constexpr uint32_t kSizeKnown = 0x8000000;
    static constexpr uint32_t kMigrated = 0x20000000;

    QByteArray name;
    QByteArray kind; // the parser's kind text; empty when the list's own type name applies
    QByteArray attributeText;
    uint64_t size = 0;
    uint64_t modified = 0; // FILETIME: 100 ns units since 1 January 1601 UTC; 0 when unknown
    uint32_t attributes = 0;
    uint32_t dateFlags = 0;
};

/*
 * Decodes two kinds of raw list block, local paths and remote records, into Qt strings and plain
 * structs. Both readers empty their result first and refuse a block before adding anything to it,
 * so a false return leaves an empty result. Header words and narrow text come through two helpers
 * that check no bounds themselves, so the size checks in the readers must stay ahead of them.
 */
#include "orvaneftp/engine/transfer/FtpDropList.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"

#include <cstring>

namespace FtpDropList {

namespace {

// Puts four bytes together with the lowest first, whatever the machine's own byte order: 14 01 00
// 00 (hex) gives 0x114, which is 276. The caller must know that offset + 4 lies within the block.
uint32_t DropWord(const QByteArray& block, qsizetype offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(block[offset + i])) << (8 * i);
    return value;
}

// The text of a field: up to its first zero, or the field's end.
QString DropFieldText(const QByteArray& block, qsizetype offset, qsizetype size)
{
    const char* start = block.constData() + offset;
    const size_t length = ::strnlen(start, size_t(size));
    return QString::fromUtf8(start, qsizetype(length));
}

} // namespace

bool ReadLocalPaths(const QByteArray& block, QStringList& paths)
{
    paths.clear();
    if (block.size() < CFtpDataSource::kHdropHeader)
        return false;
    const uint32_t offset = DropWord(block, 0);
    const bool wide = DropWord(block, 16) != 0;
    // Compared unsigned, so an offset of 0xFFFFFFFF is refused as past the end. One equal to the
    // size is refused too.
    if (offset < uint32_t(CFtpDataSource::kHdropHeader) || offset >= uint32_t(block.size()))
        return false;
    qsizetype at = qsizetype(offset);
    if (wide) {
        // Both bytes of a unit must be there; an odd last byte is ignored. A last path without its
        // zero is still taken.
        while (at + 1 < block.size()) {
            QString path;
            while (at + 1 < block.size()) {
                const char16_t c = char16_t(uint8_t(block[at]) | (uint8_t(block[at + 1]) << 8));
                at += 2;
                if (c == 0)
                    break;
                path += QChar(c);
            }
            if (path.isEmpty())
                break;
            paths << path;
        }
        return true;
    }
    while (at < block.size()) {
        const QString path = DropFieldText(block, at, block.size() - at);
        if (path.isEmpty())
            break;
        at += path.toUtf8().size() + 1;
        paths << path;
    }
    return true;
}

bool ReadRemoteFiles(const QByteArray& block, RemoteList& list)
{
    list = RemoteList();
    if (block.size() < CFtpDataSource::kListHeader)
        return false;
    const uint64_t count = DropWord(block, 0);
    // Dividing the room, rather than multiplying the count, means a huge count cannot overflow its
    // way past the check.
    const uint64_t room =
        uint64_t(block.size() - CFtpDataSource::kListHeader) / CFtpDataSource::kRecordSize;
    if (count > room)
        return false;
    list.sessionName = DropFieldText(block, 4, CFtpDataSource::kTextField);
    list.host = DropFieldText(block, 4 + CFtpDataSource::kTextField, CFtpDataSource::kTextField);
    for (uint64_t i = 0; i < count; ++i) {
        const qsizetype at = CFtpDataSource::kListHeader + qsizetype(i) * CFtpDataSource::kRecordSize;
        RemoteEntry entry;
        entry.flags = DropWord(block, at);
        entry.attributes = DropWord(block, at + 36);
        entry.modified = uint64_t(DropWord(block, at + 56)) | (uint64_t(DropWord(block, at + 60)) << 32);
        // The size has its high word first, unlike the time above: words 1 and 0 give 4294967296
        // bytes.
        entry.size = (uint64_t(DropWord(block, at + 64)) << 32) | DropWord(block, at + 68);
        entry.path = DropFieldText(block, at + 72, CFtpDataSource::kTextField);
        list.entries.push_back(entry);
    }
    return true;
}

} // namespace FtpDropList

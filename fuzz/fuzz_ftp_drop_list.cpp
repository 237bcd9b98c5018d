// File lists dropped or pasted from other programs (CF_HDROP and "FTP_Dropfiles"). Whatever the
// bytes, the readers stay within the block; a remote list that reads is written again by the data
// source and reads back the same.
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/FtpDropList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList paths;
    if (FtpDropList::ReadLocalPaths(bytes, paths)) {
        for (const QString& path : paths)
            FUZZ_CHECK(!path.isEmpty());
    }
    FtpDropList::RemoteList list;
    if (!FtpDropList::ReadRemoteFiles(bytes, list))
        return 0;
    FUZZ_CHECK(qsizetype(list.entries.size()) * CFtpDataSource::kRecordSize + CFtpDataSource::kListHeader
               <= bytes.size());
    CFtpDataSource source;
    for (const FtpDropList::RemoteEntry& entry : list.entries) {
        if (!source.AddRemoteFile(list.sessionName, list.host, entry.path, uint32_t(entry.size),
                                  uint32_t(entry.size >> 32), entry.attributes, entry.modified,
                                  (entry.flags & CFtpDataSource::kFlagTimeValid) != 0, 1))
            return 0; // a text that no longer fits its field (invalid UTF-8 made longer)
    }
    FtpDropList::RemoteList again;
    if (list.entries.empty())
        return 0;
    FUZZ_CHECK(FtpDropList::ReadRemoteFiles(source.RenderData(CFtpDataSource::kFtpDropFiles), again));
    FUZZ_CHECK(again.entries.size() == list.entries.size() && again.host == list.host);
    for (size_t i = 0; i < list.entries.size(); ++i)
        FUZZ_CHECK(again.entries[i].path == list.entries[i].path
                   && again.entries[i].size == list.entries[i].size
                   && again.entries[i].modified == list.entries[i].modified);
    return 0;
}

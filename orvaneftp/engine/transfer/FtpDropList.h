#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Reads the blocks of CFtpDataSource, which may come from other programs: every count and
// offset is checked against the block's size and every text ends at its field's or the block's
// end. False for a block that is not of the form.
namespace FtpDropList {

struct RemoteEntry
{
    QString path;
    uint32_t flags = 0;
    uint32_t attributes = 0;
    uint64_t size = 0;
    uint64_t modified = 0;
};

struct RemoteList
{
    QString sessionName;
    QString host;
    std::vector<RemoteEntry> entries;
};

bool ReadLocalPaths(const QByteArray& block, QStringList& paths);
bool ReadRemoteFiles(const QByteArray& block, RemoteList& list);

} // namespace FtpDropList

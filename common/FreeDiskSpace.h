#pragma once
// The free space of the disk that holds a folder, as an unprivileged writer may use it: what
// the servers ask before they take data that a peer sends into files there.

#include <QString>

#include <cstdint>
#include <optional>

// The bytes the calling user may still write on the folder's file system; nothing when the
// system cannot tell (the folder does not exist, or the call fails).
std::optional<std::int64_t> FreeDiskBytes(const QString& folder);

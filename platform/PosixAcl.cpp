#include "platform/PosixAcl.h"

#include "platform/OwnGroup.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kAccess = "system.posix_acl_access";
constexpr const char* kDefault = "system.posix_acl_default";

// The kernel's form of a list: a version word, then entries of tag, permissions and id.
constexpr std::uint32_t kVersion = 2;
constexpr std::uint16_t kUser = 0x02;
constexpr std::uint16_t kGroupObj = 0x04;
constexpr std::uint16_t kGroup = 0x08;
constexpr std::uint16_t kMask = 0x10;
constexpr std::uint16_t kOther = 0x20;
constexpr std::uint16_t kWrite = 0x02;

struct Entry
{
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
static_assert(sizeof(Entry) == 8);

// The descriptor's own name, which the attribute calls follow to the file (an O_PATH one too).
std::string through(int fd)
{
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    return name;
}

// The folder's default list: 0 and its entries (none when it has none), or the errno.
int readDefault(int folder, std::vector<Entry>& entries)
{
    entries.clear();
    const std::string path = through(folder);
    for (;;) {
        const ssize_t size = ::getxattr(path.c_str(), kDefault, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
        std::vector<char> bytes(std::size_t(size) + sizeof(Entry));
        const ssize_t got = ::getxattr(path.c_str(), kDefault, bytes.data(), bytes.size());
        if (got < 0 && errno == ERANGE)
            continue;   // it grew meanwhile
        if (got < 0)
            return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
        std::uint32_t version = 0;
        if (std::size_t(got) < sizeof version || (std::size_t(got) - sizeof version) % sizeof(Entry) != 0)
            return EINVAL;
        std::memcpy(&version, bytes.data(), sizeof version);
        if (version != kVersion)
            return EINVAL;
        entries.resize((std::size_t(got) - sizeof version) / sizeof(Entry));
        if (!entries.empty())
            std::memcpy(entries.data(), bytes.data() + sizeof version, entries.size() * sizeof(Entry));
        return 0;
    }
}

// What the entry lets others write into what is made in the folder: another user, a group that
// is not the owner's group of one (the owning group is the folder's when it hands its group on,
// else the maker's own), everybody.
bool letsOthersWrite(const Entry& entry, const struct stat& folder)
{
    if ((entry.permissions & kWrite) == 0)
        return false;
    switch (entry.tag) {
    case kUser:
        return entry.id != folder.st_uid;
    case kGroup:
        return !OwnGroup::IsOnlyMember(entry.id, folder.st_uid);
    case kGroupObj:
        return !OwnGroup::IsOnlyMember((folder.st_mode & S_ISGID) ? folder.st_gid : ::getegid(),
                                       folder.st_uid);
    case kOther:
        return true;
    default:
        return false;   // the owner's, and the mask, which lets nobody in by itself
    }
}

} // namespace

bool PosixAcl::AccessMayLetOthersWrite(const struct stat& status, int fd, const char* name)
{
    if ((status.st_mode & S_IWGRP) == 0)
        return false;
    const std::string at = through(fd);
    // The file through its descriptor (an O_PATH one too); a name in it not followed.
    const ssize_t got = *name == '\0' ? ::getxattr(at.c_str(), kAccess, nullptr, 0)
                                      : ::lgetxattr((at + '/' + name).c_str(), kAccess, nullptr, 0);
    return got >= 0 || (errno != ENODATA && errno != ENOTSUP);
}

bool PosixAcl::DefaultLetsOthersWrite(int folder, const struct stat& status)
{
    std::vector<Entry> entries;
    if (readDefault(folder, entries) != 0)
        return true;
    for (const Entry& entry : entries) {
        if (letsOthersWrite(entry, status))
            return true;
    }
    return false;
}

int PosixAcl::ClearDefaultForOthers(int folder, const struct stat& status)
{
    std::vector<Entry> entries;
    if (const int failed = readDefault(folder, entries); failed != 0 || entries.empty())
        return failed;
    std::vector<Entry> kept;
    bool named = false;
    for (Entry entry : entries) {
        if (letsOthersWrite(entry, status) || entry.tag == kGroupObj) {
            if (entry.tag == kUser || entry.tag == kGroup)
                continue;
            entry.permissions &= std::uint16_t(~kWrite);
        }
        named = named || entry.tag == kUser || entry.tag == kGroup;
        kept.push_back(entry);
    }
    std::vector<char> bytes(sizeof kVersion);
    std::memcpy(bytes.data(), &kVersion, sizeof kVersion);
    for (const Entry& entry : kept) {
        // A mask is there for named entries only.
        if (entry.tag == kMask && !named)
            continue;
        const char* raw = reinterpret_cast<const char*>(&entry);
        bytes.insert(bytes.end(), raw, raw + sizeof entry);
    }
    return ::setxattr(through(folder).c_str(), kDefault, bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
}

} // namespace platform

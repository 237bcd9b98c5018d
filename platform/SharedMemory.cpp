#include "platform/SharedMemory.h"

#include "platform/NamedObjectName.h"
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// An object another user made, or one that others may read or write, is not ours to use.
bool isOwnPrivateObject(int fd, struct stat& info)
{
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

// Where an object lives: a file in the user's private runtime folder, where no other user can
// make a name first; empty when that folder cannot be had.
std::string locate(std::string_view name, std::string_view kind)
{
    const std::string folder = RuntimeFolder::Path();
    return folder.empty() ? std::string() : folder + NamedObjectName::For(name, kind);
}

} // namespace

SharedMemory::~SharedMemory()
{
    Close();
}

bool SharedMemory::CreateOrOpen(std::string_view name, std::size_t size, std::string_view kind)
{
    return open(name, kind, size, true);
}

bool SharedMemory::Open(std::string_view name, std::size_t size, std::string_view kind)
{
    return open(name, kind, size, false);
}

bool SharedMemory::open(std::string_view name, std::string_view kind, std::size_t size,
                        bool create)
{
    Close();
    if (size == 0 && create)
        return false;
    const std::string path = locate(name, kind);
    if (path.empty())
        return false;
    bool existed = true;
    int fd = -1;
    if (create) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            existed = false;
        else if (errno != EEXIST)
            return false;
    }
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat info {};
    // Growing only: a creator still sizing the object, or one made smaller, gets the size asked
    // for; two processes that grow it to the same size do no harm.
    if (size == 0 && isOwnPrivateObject(fd, info))
        size = static_cast<std::size_t>(info.st_size);
    if (size == 0 || !isOwnPrivateObject(fd, info)
        || (static_cast<std::size_t>(info.st_size) < size
            && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        ::close(fd);
        if (!existed)
            ::unlink(path.c_str());
        return false;
    }
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) {
        if (!existed)
            ::unlink(path.c_str());
        return false;
    }
    m_data = data;
    m_size = size;
    m_existed = existed;
    return true;
}

void SharedMemory::Close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
    m_existed = false;
}

bool SharedMemory::Remove(std::string_view name, std::string_view kind)
{
    const std::string path = locate(name, kind);
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

} // namespace platform

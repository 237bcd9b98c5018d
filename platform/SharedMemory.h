#pragma once
// A named shared-memory object of this user (the stand-in of a named file mapping): a file of
// mode 0600 in the user's private runtime folder (RuntimeFolder), named by NamedObjectName, so
// that no other local user can take the name first. Where that folder cannot be had there is no
// object at all (RuntimeFolder::Problem says why): no name is ever made in a namespace that
// other users share. The first process that asks creates it, filled with zeros; the others open
// the same bytes. An existing object of another owner, with access for others, or a link is
// refused. Plain POSIX, no Qt; safe to use from a library other programs load.
//
// Unlike a Windows mapping, the object outlives its last user until Remove() or the next boot.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class SharedMemory
{
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the object with `size` zero bytes, or opens the existing one (grown to `size` when it
    // is smaller, as while its creator is still sizing it), and maps `size` bytes read-write.
    // False when it cannot be made, opened or mapped safely; nothing stays open then.
    // kind: the object kind in the system name (NamedObjectName); RobustMutex and NamedEvent keep
    // their own kinds.
    bool CreateOrOpen(std::string_view name, std::size_t size, std::string_view kind = "shm");
    // Opens only an object that exists already; size 0 maps the whole object, whatever its size.
    bool Open(std::string_view name, std::size_t size, std::string_view kind = "shm");
    // Unmaps and closes (the destructor does it too). The object itself stays.
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    // True when CreateOrOpen found the object already there (the creator writes the header).
    bool AlreadyExisted() const { return m_existed; }
    void* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

    // Deletes the name (tests, clean-up); processes that have it open keep their mapping.
    static bool Remove(std::string_view name, std::string_view kind = "shm");

private:
    bool open(std::string_view name, std::string_view kind, std::size_t size, bool create);

    void* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_existed = false;
};

} // namespace platform

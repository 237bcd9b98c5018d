#include "platform/ReachedFolder.h"

#include <cerrno>
#include <utility>

namespace platform {

namespace {

// The last name of a path (a path without a slash is a name).
std::string lastName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isDots(const std::string& name)
{
    return name == "." || name == "..";
}

} // namespace

int ReachedFolder::Reach(WritePlace& place, const char* path, bool followLast)
{
    const std::string whole = path != nullptr ? path : "";
    if (whole.empty())
        return place.Reach(path, followLast);
    const std::string::size_type slash = whole.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : whole.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    // A relative name is walked from the current folder, wherever that is now; a name in "/", in
    // a folder that ends in dots, or one that is no file's is walked as it is.
    if (whole.front() != '/' || folder.empty() || isDots(lastName(folder)) || name.empty() || isDots(name))
        return place.Reach(path, followLast);
    if ((m_folder.IsReached() && folder == m_path) || Keep(folder) == 0) {
        if (place.ReachIn(m_folder, name.c_str(), followLast) == 0)
            return 0;
    }
    // The kept folder is gone, or no folder by now: the whole path is walked, as the rule walks it.
    Forget();
    return place.Reach(path, followLast);
}

int ReachedFolder::ReachThrough(ReachedFolder* folder, WritePlace& place, const char* path, bool followLast)
{
    return folder != nullptr ? folder->Reach(place, path, followLast) : place.Reach(path, followLast);
}

int ReachedFolder::Keep(const std::string& folder)
{
    WritePlace next;
    int failed = 0;
    const std::string below = m_path + '/';
    if (m_folder.IsReached() && folder.size() > below.size() && folder.compare(0, below.size(), below) == 0)
        failed = next.ReachIn(m_folder, folder.c_str() + below.size(), true);
    else
        failed = next.Reach(folder.c_str(), true);
    if (failed != 0) {
        Forget();
        return failed;
    }
    m_folder = std::move(next);
    m_path = folder;
    return 0;
}

void ReachedFolder::Forget()
{
    m_folder.Close();
    m_path.clear();
}

} // namespace platform

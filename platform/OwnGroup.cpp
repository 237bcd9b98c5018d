#include "platform/OwnGroup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <grp.h>
#include <pwd.h>

namespace platform {

namespace {

// How long what the group database said about a group is taken as it was.
constexpr time_t kKeptSeconds = 30;
// Two members are as good as many: nobody asks for more.
constexpr std::size_t kEnough = 2;
// The largest buffer a database's answer is given.
constexpr std::size_t kLargestBuffer = 1u << 24;

// What a group's entry says, for one owner.
struct Entry
{
    // The group has an entry (false also when the database did not answer).
    bool found = false;
    // A name listed in it that is no user, or that the database did not answer for.
    bool unknown = false;
    // Up to kEnough distinct users listed in it.
    std::vector<uid_t> users;
    // It is the owner's private group: of the owner's user name, the owner's primary group.
    bool ownersPrivate = false;
    time_t asked = 0;
};

// The listing of the users: who has which primary group.
struct Listing
{
    // The listing ended normally; one that failed part way tells nothing of the users it missed.
    bool ended = false;
    // (primary group, user), sorted, up to kEnough distinct users a group.
    std::vector<std::pair<gid_t, uid_t>> primary;
};

std::mutex& entriesLock()
{
    static std::mutex kept;
    return kept;
}

std::map<std::pair<gid_t, uid_t>, Entry>& entries()
{
    static std::map<std::pair<gid_t, uid_t>, Entry> kept;
    return kept;
}

std::mutex& listingLock()
{
    static std::mutex kept;
    return kept;
}

std::shared_ptr<const Listing>& keptListing()
{
    static std::shared_ptr<const Listing> kept;
    return kept;
}

time_t now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
    return time.tv_sec;
}

void add(std::vector<uid_t>& users, uid_t user)
{
    if (users.size() < kEnough && std::find(users.begin(), users.end(), user) == users.end())
        users.push_back(user);
}

// Calls `look(buffer, size)` with a larger buffer while it answers ERANGE; its last answer.
template<typename Look>
int withBuffer(std::vector<char>& buffer, Look look)
{
    int looked = 0;
    while ((looked = look(buffer.data(), buffer.size())) == ERANGE && buffer.size() < kLargestBuffer)
        buffer.resize(buffer.size() * 2);
    return looked;
}

Entry ask(gid_t group, uid_t owner)
{
    Entry entry;
    std::vector<char> buffer(16384);
    struct group found{};
    struct group* named = nullptr;
    if (withBuffer(buffer, [&](char* bytes, std::size_t size) {
            return ::getgrgid_r(group, &found, bytes, size, &named);
        }) != 0
        || named == nullptr)
        return entry;
    entry.found = true;
    std::vector<char> userBuffer(16384);
    for (char** name = found.gr_mem; name != nullptr && *name != nullptr
                                     && !entry.unknown && entry.users.size() < kEnough;
         ++name) {
        struct passwd user{};
        struct passwd* listed = nullptr;
        if (withBuffer(userBuffer, [&](char* bytes, std::size_t size) {
                return ::getpwnam_r(*name, &user, bytes, size, &listed);
            }) != 0
            || listed == nullptr)
            entry.unknown = true;
        else
            add(entry.users, listed->pw_uid);
    }
    struct passwd user{};
    struct passwd* known = nullptr;
    if (withBuffer(userBuffer, [&](char* bytes, std::size_t size) {
            return ::getpwuid_r(owner, &user, bytes, size, &known);
        }) == 0
        && known != nullptr && known->pw_gid == group && found.gr_name != nullptr
        && known->pw_name != nullptr && std::strcmp(known->pw_name, found.gr_name) == 0)
        entry.ownersPrivate = true;
    return entry;
}

// Every user the databases list, with the primary group.
Listing list()
{
    Listing listing;
    std::vector<std::pair<gid_t, uid_t>> all;
    std::vector<char> buffer(16384);
    ::setpwent();
    for (;;) {
        struct passwd user{};
        struct passwd* next = nullptr;
        const int looked = withBuffer(buffer, [&](char* bytes, std::size_t size) {
            return ::getpwent_r(&user, bytes, size, &next);
        });
        if (looked == ENOENT || (looked == 0 && next == nullptr)) {
            listing.ended = true;
            break;
        }
        // Failed part way: the users not yet listed are not known.
        if (looked != 0)
            break;
        all.emplace_back(next->pw_gid, next->pw_uid);
    }
    ::endpwent();
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (std::size_t at = 0; at < all.size(); ++at) {
        if (listing.primary.size() < kEnough
            || listing.primary[listing.primary.size() - kEnough].first != all[at].first)
            listing.primary.push_back(all[at]);
    }
    listing.primary.shrink_to_fit();
    return listing;
}

// The listing, taken when first asked for and kept.
std::shared_ptr<const Listing> users()
{
    const std::lock_guard<std::mutex> guard(listingLock());
    if (!keptListing())
        keptListing() = std::make_shared<const Listing>(list());
    return keptListing();
}

Entry entryOf(gid_t group, uid_t owner)
{
    const std::lock_guard<std::mutex> guard(entriesLock());
    const time_t time = now();
    auto known = entries().find({group, owner});
    if (known == entries().end() || time - known->second.asked >= kKeptSeconds) {
        Entry entry = ask(group, owner);
        entry.asked = time;
        known = entries().insert_or_assign({group, owner}, std::move(entry)).first;
    }
    return known->second;
}

bool anotherThan(const std::vector<uid_t>& users, uid_t owner)
{
    return std::any_of(users.begin(), users.end(), [owner](uid_t user) { return user != owner; });
}

} // namespace

bool OwnGroup::IsOnlyMember(gid_t group, uid_t owner)
{
    const Entry entry = entryOf(group, owner);
    if (!entry.found || entry.unknown)
        return false;
    std::vector<uid_t> members = entry.users;
    if (entry.ownersPrivate)
        add(members, owner);
    // Another member listed: no need to list the users.
    if (anotherThan(members, owner))
        return false;
    const std::shared_ptr<const Listing> listing = users();
    if (!listing->ended)
        return false;
    const auto primary = std::equal_range(listing->primary.begin(), listing->primary.end(),
                                          std::make_pair(group, uid_t(0)),
                                          [](const auto& one, const auto& other) { return one.first < other.first; });
    for (auto user = primary.first; user != primary.second; ++user)
        add(members, user->second);
    return members.size() == 1 && members.front() == owner;
}

void OwnGroup::Forget()
{
    {
        const std::lock_guard<std::mutex> guard(listingLock());
        keptListing().reset();
    }
    const std::lock_guard<std::mutex> guard(entriesLock());
    entries().clear();
}

} // namespace platform

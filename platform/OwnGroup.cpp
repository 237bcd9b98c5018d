#include "platform/OwnGroup.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include <grp.h>
#include <pwd.h>

namespace platform {

namespace {

// How long what the databases said about a group is taken as it was.
constexpr time_t kKeptSeconds = 30;
// Two members are as good as many: nobody asks for more.
constexpr std::size_t kEnough = 2;

struct Members
{
    // Up to kEnough distinct users; an unknown name listed counts as another user.
    std::vector<uid_t> users;
    bool unknown = false;
    time_t asked = 0;
};

std::mutex& lock()
{
    static std::mutex kept;
    return kept;
}

std::map<gid_t, Members>& kept()
{
    static std::map<gid_t, Members> groups;
    return groups;
}

time_t now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
    return time.tv_sec;
}

void add(Members& members, uid_t user)
{
    for (const uid_t known : members.users) {
        if (known == user)
            return;
    }
    if (members.users.size() < kEnough)
        members.users.push_back(user);
}

bool enough(const Members& members)
{
    return members.unknown || members.users.size() >= kEnough;
}

// Whoever lists it, whoever has it as primary group.
Members ask(gid_t group)
{
    Members members;
    std::vector<char> buffer(16384);
    struct group* found = nullptr;
    struct group entry{};
    int failed = 0;
    while ((failed = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    if (failed != 0) {
        // A database that does not answer tells nothing: taken for a group others are in.
        members.unknown = true;
        return members;
    }
    if (found != nullptr && found->gr_mem != nullptr) {
        std::vector<char> userBuffer(16384);
        for (char** name = found->gr_mem; *name != nullptr && !enough(members); ++name) {
            struct passwd user{};
            struct passwd* listed = nullptr;
            int looked = 0;
            while ((looked = ::getpwnam_r(*name, &user, userBuffer.data(), userBuffer.size(),
                                          &listed)) == ERANGE
                   && userBuffer.size() < (1u << 24))
                userBuffer.resize(userBuffer.size() * 2);
            if (looked != 0 || listed == nullptr)
                members.unknown = true;
            else
                add(members, listed->pw_uid);
        }
    }
    // Every user whose primary group it is.
    ::setpwent();
    std::vector<char> userBuffer(16384);
    while (!enough(members)) {
        struct passwd user{};
        struct passwd* next = nullptr;
        const int looked = ::getpwent_r(&user, userBuffer.data(), userBuffer.size(), &next);
        if (looked == ERANGE && userBuffer.size() < (1u << 24)) {
            userBuffer.resize(userBuffer.size() * 2);
            continue;
        }
        if (looked != 0 || next == nullptr)
            break;
        if (next->pw_gid == group)
            add(members, next->pw_uid);
    }
    ::endpwent();
    return members;
}

} // namespace

bool OwnGroup::IsOnlyMember(gid_t group, uid_t owner)
{
    const std::lock_guard<std::mutex> guard(lock());
    const time_t time = now();
    auto known = kept().find(group);
    if (known == kept().end() || time - known->second.asked >= kKeptSeconds) {
        Members members = ask(group);
        members.asked = time;
        known = kept().insert_or_assign(group, std::move(members)).first;
    }
    const Members& members = known->second;
    return !members.unknown && members.users.size() == 1 && members.users.front() == owner;
}

void OwnGroup::Forget()
{
    const std::lock_guard<std::mutex> guard(lock());
    kept().clear();
}

} // namespace platform

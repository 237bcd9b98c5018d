// A preloaded library that stands in front of the listing of the users (setpwent, getpwent_r) for
// the group test, as the user databases of a machine with a directory do: it lists what the
// databases below it list (nss_wrapper's files), less the users a directory with listing off does
// not list, and it can fail part way, as a directory that stops answering does. Looking a user up
// by name or id is left as it is. What it does is read from the environment at every call, so
// that a test changes it between cases:
//   TERMORA_TEST_UNLISTED_USERS  user ids, separated by commas, that the listing leaves out
//   TERMORA_TEST_LISTING_FAILS   a number: the listing fails (EIO) after that many users;
//                                "end": it fails where it would have ended
// termora_test_listings() tells how many listings were begun (setpwent) in the process.

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <pwd.h>

namespace {

std::atomic<int> begun{0};
// Users listed since the listing began.
std::atomic<long> given{0};

bool unlisted(uid_t user)
{
    const char* ids = std::getenv("TERMORA_TEST_UNLISTED_USERS");
    while (ids != nullptr && *ids != '\0') {
        char* end = nullptr;
        const unsigned long id = std::strtoul(ids, &end, 10);
        if (end == ids)
            return false;
        if (id == user)
            return true;
        ids = *end == ',' ? end + 1 : end;
    }
    return false;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int termora_test_listings()
{
    return begun.load();
}

__attribute__((visibility("default"))) void setpwent()
{
    static const auto next = reinterpret_cast<void (*)()>(::dlsym(RTLD_NEXT, "setpwent"));
    ++begun;
    given = 0;
    next();
}

__attribute__((visibility("default"))) int getpwent_r(struct passwd* entry, char* buffer, size_t size,
                                                      struct passwd** result)
{
    static const auto next = reinterpret_cast<int (*)(struct passwd*, char*, size_t, struct passwd**)>(
        ::dlsym(RTLD_NEXT, "getpwent_r"));
    const char* fails = std::getenv("TERMORA_TEST_LISTING_FAILS");
    const bool failsAtEnd = fails != nullptr && std::strcmp(fails, "end") == 0;
    const long failsAfter = fails != nullptr && !failsAtEnd ? std::atol(fails) : -1;
    for (;;) {
        if (failsAfter >= 0 && given >= failsAfter) {
            *result = nullptr;
            return EIO;
        }
        const int looked = next(entry, buffer, size, result);
        if (looked == ENOENT && failsAtEnd) {
            *result = nullptr;
            return EIO;
        }
        if (looked != 0 || *result == nullptr || !unlisted((*result)->pw_uid)) {
            if (looked == 0 && *result != nullptr)
                ++given;
            return looked;
        }
    }
}

} // extern "C"

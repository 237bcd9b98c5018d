// bench_own_group: what the file rule's group test (OwnGroup) costs on a machine of 200,000 users
// (unless a number is given): the first check of a user's 0775 folder of the user's private group,
// which lists every user once, and then a later check of the same group and a first check of
// another group, which do not list them again. Beside them, over the same databases in the same
// run, the databases' own tools: beside the first check, the same two questions (the group's
// entry and every user) asked by `getent group GID` and `getent passwd`, each the first question
// of a program of its own as the first check is the process's; beside the others, `id -G NAME`
// (one user's groups, by a program of its own). The fastest of three runs of each tool counts.
//
// The databases are nss_wrapper files (package libnss-wrapper) of that many users, each with a
// private group of its name; the program runs itself again with them preloaded.
//
// It measures and prints; it asserts nothing about time. Usage: bench_own_group [users]

#include "platform/OwnGroup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Set in the environment of the run with the databases: the folder that holds them.
constexpr char kDatabasesVariable[] = "BENCH_OWN_GROUP_DATABASES";
constexpr uid_t kFirstUser = 100000;
constexpr int kRuns = 3;

double SecondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool WriteDatabases(const std::string& folder, int users)
{
    FILE* passwd = std::fopen((folder + "/passwd").c_str(), "w");
    FILE* group = std::fopen((folder + "/group").c_str(), "w");
    bool written = passwd != nullptr && group != nullptr;
    for (int user = 0; written && user < users; ++user) {
        const unsigned id = kFirstUser + unsigned(user);
        written = std::fprintf(passwd, "u%d:x:%u:%u:User %d:/nonexistent:/bin/sh\n", user, id, id, user) > 0
                  && std::fprintf(group, "u%d:x:%u:\n", user, id) > 0;
    }
    if (passwd != nullptr)
        written = std::fclose(passwd) == 0 && written;
    if (group != nullptr)
        written = std::fclose(group) == 0 && written;
    return written;
}

// Runs `arguments` with its output thrown away and waits for it: its seconds, or -1.
double Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_own_group: %s failed\n", arguments.front().c_str());
        return -1;
    }
    return SecondsOf(start);
}

double Fastest(const std::vector<std::string>& arguments)
{
    double fastest = -1;
    for (int run = 0; run < kRuns; ++run) {
        const double seconds = Run(arguments);
        if (seconds < 0)
            return -1;
        fastest = fastest < 0 ? seconds : std::min(fastest, seconds);
    }
    return fastest;
}

// The run with the databases preloaded.
int Measure(int users)
{
    const int user = users / 2;
    const uid_t id = kFirstUser + uid_t(user);
    const std::string name = "u" + std::to_string(user);

    // The process's first question to the databases, as the tools' is theirs.
    auto start = std::chrono::steady_clock::now();
    bool own = platform::OwnGroup::IsOnlyMember(id, id);
    const double first = SecondsOf(start);

    const double group = Fastest({"getent", "group", std::to_string(id)});
    const double passwd = Fastest({"getent", "passwd"});
    const double groups = Fastest({"id", "-G", name});
    if (group < 0 || passwd < 0 || groups < 0)
        return 1;

    constexpr int kLater = 100000;
    start = std::chrono::steady_clock::now();
    for (int check = 0; check < kLater; ++check)
        own = platform::OwnGroup::IsOnlyMember(id, id) && own;
    const double later = SecondsOf(start) / kLater;
    // Groups not asked yet, with the listing kept.
    constexpr int kOthers = 20;
    start = std::chrono::steady_clock::now();
    for (int other = 1; other <= kOthers; ++other) {
        const uid_t otherId = kFirstUser + uid_t((user + other * 997) % users);
        own = platform::OwnGroup::IsOnlyMember(otherId, otherId) && own;
    }
    const double another = SecondsOf(start) / kOthers;
    if (!own)
        std::printf("a user's private group was not taken for his own: the figures below are wrong\n");

    std::printf("bench_own_group: a user's private group checked, %d users (nss_wrapper files)\n", users);
    std::printf("  first check (every user listed once): %9.1f ms   getent group and passwd: %7.1f ms  ratio %.2f\n",
                first * 1e3, (group + passwd) * 1e3, first / (group + passwd));
    std::printf("  later check of the same group:        %9.4f ms   id -G %s: %7.1f ms  ratio %.6f\n",
                later * 1e3, name.c_str(), groups * 1e3, later / groups);
    std::printf("  first check of another group:         %9.4f ms   id -G %s: %7.1f ms  ratio %.4f\n",
                another * 1e3, name.c_str(), groups * 1e3, another / groups);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const int users = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200000;
    if (std::getenv(kDatabasesVariable) != nullptr)
        return Measure(users);

    const std::string wrapper = BENCH_NSS_WRAPPER;
    if (wrapper.empty() || ::access(wrapper.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "bench_own_group: libnss_wrapper.so (package libnss-wrapper) is not installed\n");
        return 1;
    }
    char folder[] = "/tmp/bench-own-group-XXXXXX";
    if (::mkdtemp(folder) == nullptr || !WriteDatabases(folder, users)) {
        std::fprintf(stderr, "bench_own_group: cannot write the user databases\n");
        return 1;
    }
    ::setenv("LD_PRELOAD", wrapper.c_str(), 1);
    ::setenv("NSS_WRAPPER_PASSWD", (std::string(folder) + "/passwd").c_str(), 1);
    ::setenv("NSS_WRAPPER_GROUP", (std::string(folder) + "/group").c_str(), 1);
    ::setenv(kDatabasesVariable, folder, 1);
    pid_t child = -1;
    int status = 1;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0
        || ::waitpid(child, &status, 0) != child)
        status = 1;
    ::unlink((std::string(folder) + "/passwd").c_str());
    ::unlink((std::string(folder) + "/group").c_str());
    ::rmdir(folder);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

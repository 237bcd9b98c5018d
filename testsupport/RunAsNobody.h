#pragma once
// Work run as an ordinary user, for tests that run as root (as CI does): the work runs in a child
// process as nobody (user and group 65534, no other groups), and what it returns comes back
// through a pipe.

#include <QByteArray>

#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// True when the child ended well, with what the work returned in `answer`. A test run by an
// ordinary user runs the work as that user.
inline bool runAsNobody(const std::function<QByteArray()>& work, QByteArray& answer)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(ends[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const QByteArray said = work();
        ::_exit(::write(ends[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 3);
    }
    ::close(ends[1]);
    answer.clear();
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    ::close(ends[0]);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport

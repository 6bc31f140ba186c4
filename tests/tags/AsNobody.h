#pragma once
// Refusals that root never meets (a read-only folder, a sticky folder, a
// read-only file) are shown by running the call in a child process that has
// given up root. Not root already: the call runs in a child as it is.
// Failed writes are shown the same way, under a file-size limit.
#include "platform/Failure.h"

#include <functional>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrune::test {

constexpr int kNobody = 65534;
constexpr int kNoFailure = 0;
constexpr int kOtherException = 250;
constexpr int kCannotDropRoot = 251;

inline bool runningAsRoot() { return ::geteuid() == 0; }

// Runs fn in a child process after setup; returns the failure number fn
// raised (an errno), kNoFailure if it returned.
inline int runInChild(const std::function<bool()> &setup, const std::function<void()> &fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!setup())
            ::_exit(kCannotDropRoot);
        int code = kNoFailure;
        try {
            fn();
        } catch (const Failure &f) {
            code = f.number() > 0 && f.number() < 250 ? int(f.number()) : kOtherException;
        } catch (...) {
            code = kOtherException;
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return kOtherException;
    return WEXITSTATUS(status);
}

inline int runAsNobody(const std::function<void()> &fn)
{
    return runInChild(
        [] { return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0); },
        fn);
}

// A file-size limit makes writes past it fail (EFBIG), for root too: a disk
// that fills up in the middle of a write.
inline int runWithFileSizeLimit(rlim_t bytes, const std::function<void()> &fn)
{
    return runInChild(
        [bytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{bytes, bytes};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        fn);
}

} // namespace kestrune::test

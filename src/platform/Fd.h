#pragma once
// A file descriptor owned by one scope: closed when the scope ends.
#include "platform/Failure.h"

#include <cerrno>
#include <unistd.h>

namespace kestrune {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Holds another descriptor, closing the one held.
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports the close's failure (a delayed write error shows here).
    void close()
    {
        if (::close(release()) != 0 && errno != EINTR)
            throw Failure::fromErrno(errno);
    }

private:
    int fd_;
};

} // namespace kestrune

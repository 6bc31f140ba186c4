#include "platform/AtomicFile.h"

#include "platform/Failure.h"
#include "platform/Fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void fail(int err) { throw Failure::fromErrno(err); }

void writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        p += n;
        left -= n;
    }
}

// Gives the unnamed file the hidden name. Another writer of the same file may
// hold it for a moment: its link is replaced, and its rename then fails and is
// tried again by it.
void linkUnnamed(int fd, const std::string &temp)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
            fail(errno);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return;
        if (errno == EEXIST)
            continue;
        // Without /proc, the privileged form.
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0)
            return;
        fail(errno);
    }
    fail(EEXIST);
}

void syncFolder(const std::string &folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen())
        fail(errno);
    // Some file systems cannot sync a folder; the rename is then as safe as they make it.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        fail(errno);
}

} // namespace

std::string atomicTempName(const std::string &target)
{
    const auto slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return prefix + "." + name + ".kestrune-new";
}

void replaceFileContents(const std::string &path, const QByteArray &bytes)
{
    std::string target = path;
    // Write through a link, so that a linked file stays linked.
    if (char *real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    const std::string folder = folderOf(target);
    const std::string temp = atomicTempName(target);

    // Keep the old file's permissions; a new file gets the usual ones.
    struct stat st;
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    Fd file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    bool named = false;
    if (!file.isOpen()) {
        const int err = errno;
        if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL)
            fail(err);
        // No unnamed files here: the hidden name from the start.
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
            fail(errno);
        file.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!file.isOpen())
            fail(errno);
        named = true;
    }
    try {
        if (::fchmod(file.get(), mode) != 0)
            fail(errno);
        writeAll(file.get(), bytes);
        if (::fsync(file.get()) != 0)
            fail(errno);
        if (!named)
            linkUnnamed(file.get(), temp);
        named = true;
        for (int attempt = 0;; ++attempt) {
            if (::rename(temp.c_str(), target.c_str()) == 0)
                break;
            // Another writer took the hidden name away: link ours again.
            if (errno != ENOENT || attempt == 8)
                fail(errno);
            linkUnnamed(file.get(), temp);
        }
        named = false;
    } catch (...) {
        if (named)
            ::unlink(temp.c_str());
        throw;
    }
    const int fd = file.release();
    if (::close(fd) != 0)
        fail(errno);
    syncFolder(folder);
}

} // namespace kestrune

// Removing the tag of a 200 MB file and of a 2 GB one (sparse) in one run.
// The removal cuts the file in place and flushes it, so its cost should not
// grow with the size: the goal is under 1 ms on top of the flush. The
// baseline, measured in the same run on the same file, is that flush alone
// (the same cut made by hand, then fsync timed); cp of the 200 MB file is
// printed too, against which the old copying removal was measured.
// Usage: id3delete_bench [FOLDER]   (default: the temporary folder)
#include "Timing.h"
#include "tags/ID3Module.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace kestrune;
using bench::median;
using bench::secondsOf;

namespace {

constexpr int kRounds = 7;
const QByteArray kTag = "TAG" + QByteArray(124, 'x') + char(17);

void run(const char *program, const QByteArray &a, const QByteArray &b)
{
    char *argv[] = {const_cast<char *>(program), const_cast<char *>(a.constData()), const_cast<char *>(b.constData()), nullptr};
    pid_t pid = -1;
    int status = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

int openOrDie(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        std::abort();
    return fd;
}

off_t sizeOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        std::abort();
    return st.st_size;
}

// Puts the tag back at the end and flushes, so every round starts from a clean file.
void retag(const QByteArray &path)
{
    const int fd = openOrDie(path, O_WRONLY);
    if (::pwrite(fd, kTag.constData(), 128, sizeOf(fd)) != 128 || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

struct Result {
    double flush;  // the cut by hand, fsync timed alone
    double remove; // ID3Delete
};

Result measure(const QByteArray &path, off_t audioSize)
{
    std::vector<double> flushTimes, removeTimes;
    for (int r = 0; r < kRounds; ++r) {
        retag(path);
        const int fd = openOrDie(path, O_RDWR);
        if (::ftruncate(fd, audioSize) != 0)
            std::abort();
        flushTimes.push_back(secondsOf([&] {
            if (::fsync(fd) != 0)
                std::abort();
        }));
        ::close(fd);

        retag(path);
        removeTimes.push_back(secondsOf([&] { ID3Delete(QFile::decodeName(path)); }));
        if (QFile(QFile::decodeName(path)).size() != audioSize)
            std::abort();
    }
    return {median(flushTimes), median(removeTimes)};
}

void print(const char *what, const Result &r)
{
    const double extra = (r.remove - r.flush) * 1e3;
    std::printf("%-22s ID3Delete %7.3f ms, fsync alone %7.3f ms, ratio %.2fx; beyond the fsync %.3f ms (goal < 1 ms) %s\n",
                what, r.remove * 1e3, r.flush * 1e3, r.remove / r.flush, extra, extra < 1.0 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    // The folder may be given, to measure on another file system.
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/kestrune-bench-XXXXXX"));
    const QByteArray song = QFile::encodeName(dir.filePath(QStringLiteral("song.mp3")));
    const QByteArray big = QFile::encodeName(dir.filePath(QStringLiteral("big.mp3")));
    const QByteArray copy = QFile::encodeName(dir.filePath(QStringLiteral("copy.mp3")));

    constexpr off_t kSongSize = 200 * 1024 * 1024;
    constexpr off_t kBigSize = off_t(2) * 1024 * 1024 * 1024;
    {
        QByteArray data(kSongSize, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        QFile f(QFile::decodeName(song));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != kSongSize)
            return 1;
    }
    {
        // 2 GB with a few real blocks at its start, the rest a hole.
        const int fd = openOrDie(big, O_WRONLY | O_CREAT | O_TRUNC);
        QByteArray head(1 << 20, 'a');
        if (::pwrite(fd, head.constData(), size_t(head.size()), 0) != head.size() || ::ftruncate(fd, kBigSize) != 0)
            return 1;
        ::close(fd);
    }

    std::vector<double> cpTimes;
    for (int r = 0; r < kRounds; ++r) {
        cpTimes.push_back(secondsOf([&] { run("cp", song, copy); }));
        ::unlink(copy.constData());
    }
    const Result small = measure(song, kSongSize);
    const Result large = measure(big, kBigSize);

    std::printf("in %s, median of %d rounds\n", qPrintable(base), kRounds);
    print("200 MB file:", small);
    print("2 GB file (sparse):", large);
    std::printf("%-22s cp %.1f ms; ID3Delete / cp %.4fx\n", "200 MB file:", median(cpTimes) * 1e3, small.remove / median(cpTimes));
    return 0;
}

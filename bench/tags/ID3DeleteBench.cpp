// Removing the tag of a 200 MB file against `cp` of the same file (goal: at
// most 1.3 times). The removal also flushes its copy to the disk and replaces
// the original, freeing its blocks, which plain cp does not; so the ratios to
// cp followed by a flush, and to cp, flush and a rename over a file of the
// same size (the same work done with the tools) are printed as well.
// Usage: id3delete_bench [FOLDER]   (default: the temporary folder)
#include "Timing.h"
#include "tags/ID3Module.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace kestrune;
using bench::median;
using bench::secondsOf;

namespace {

constexpr qsizetype kSize = 200 * 1024 * 1024;
constexpr int kRounds = 5;

void run(const char *program, const QByteArray &a, const QByteArray &b)
{
    char *argv[] = {const_cast<char *>(program), const_cast<char *>(a.constData()), const_cast<char *>(b.constData()), nullptr};
    pid_t pid = -1;
    int status = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

void flush(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    // The folder may be given, to measure on another file system.
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/kestrune-bench-XXXXXX"));
    const QByteArray song = QFile::encodeName(dir.filePath(QStringLiteral("song.mp3")));
    const QByteArray copy = QFile::encodeName(dir.filePath(QStringLiteral("copy.mp3")));
    const QByteArray victim = QFile::encodeName(dir.filePath(QStringLiteral("victim.mp3")));
    const QByteArray tag = "TAG" + QByteArray(124, 'x') + char(17);
    {
        QByteArray data(kSize, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        QFile f(QFile::decodeName(song));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != kSize || f.write(tag) != 128)
            return 1;
    }
    flush(song);
    run("cp", song, victim);
    flush(victim);
    auto retag = [&] {
        QFile f(QFile::decodeName(song));
        if (!f.open(QIODevice::Append) || f.write(tag) != 128)
            std::abort();
    };

    std::vector<double> cpTimes, cpFlushTimes, replaceTimes, deleteTimes;
    for (int r = 0; r < kRounds; ++r) {
        cpTimes.push_back(secondsOf([&] { run("cp", song, copy); }));
        ::unlink(copy.constData());
        cpFlushTimes.push_back(secondsOf([&] {
            run("cp", song, copy);
            flush(copy);
        }));
        ::unlink(copy.constData());
        replaceTimes.push_back(secondsOf([&] {
            run("cp", song, copy);
            flush(copy);
            if (::rename(copy.constData(), victim.constData()) != 0)
                std::abort();
        }));
        deleteTimes.push_back(secondsOf([&] { ID3Delete(QFile::decodeName(song)); }));
        if (QFile(QFile::decodeName(song)).size() != kSize)
            std::abort();
        retag();
    }
    const double c = median(cpTimes), cf = median(cpFlushTimes), cr = median(replaceTimes), d = median(deleteTimes);
    std::printf("200 MB file in %s, median of %d rounds\n", qPrintable(base), kRounds);
    std::printf("cp:           %.1f ms\n", c * 1e3);
    std::printf("cp + fsync:   %.1f ms\n", cf * 1e3);
    std::printf("cp + fsync + rename over a 200 MB file: %.1f ms\n", cr * 1e3);
    std::printf("ID3Delete:    %.1f ms  ratio to cp %.2fx (goal <= 1.30) %s; to cp + fsync %.2fx; to cp + fsync + rename %.2fx\n",
                d * 1e3, d / c, d / c <= 1.3 ? "met" : "MISSED", d / cf, d / cr);
    return 0;
}

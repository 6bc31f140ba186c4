// The tag editor on a folder of 5,000 tagged files.
//  1. TagListMaking against a bare loop that lists the folder and, for each
//     file, stats it and reads its last 128 bytes (open, pread, close).
//     Goal: at most 1.5 times.
//  2. Apply with 5,000 changed titles (writes and the reload), against a bare
//     loop that opens each file, writes 128 bytes at its end and closes it.
#include "Timing.h"
#include "platform/Reporter.h"
#include "tageditor/TagGridModel.h"
#include "tags/ID3Module.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kestrune;
using bench::median;
using bench::secondsOf;

namespace {

constexpr int kFiles = 5000;
// Odd, so each median is a single middle time, index 4 of 9.
constexpr int kRounds = 9;

// Prints each report to stderr and counts it; main exits with 1 when any report was made.
class CountingReporter : public Reporter {
public:
    void report(const QString &text) override { std::fprintf(stderr, "report: %s\n", qPrintable(text)); ++count; }
    int count = 0;
};

QByteArray tagFile(int i)
{
    // 4,170 zero bytes with a two-byte header, then a 128-byte tag: "TAG" plus fields of 30, 30,
    // 30, 4 and 30 bytes and one genre byte.
    QByteArray bytes(4170, '\0');
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFB);
    bytes += "TAG";
    bytes += FitBytes(QStringLiteral("曲 %1").arg(i), 30);
    bytes += FitBytes(QStringLiteral("アーティスト"), 30);
    bytes += FitBytes(QStringLiteral("Album"), 30);
    bytes += FitBytes(QStringLiteral("2005"), 4);
    bytes += FitBytes(QStringLiteral("comment"), 30);
    bytes += char(17);
    return bytes;
}

// The floor: what any loader must do to show a folder's sizes and tags.
long bareLoop(const std::string &folder)
{
    long sum = 0;
    DIR *d = ::opendir(folder.c_str());
    while (const dirent *e = ::readdir(d)) {
        // Skips every name starting with a dot, "." and ".." among them.
        if (e->d_name[0] == '.')
            continue;
        const std::string path = folder + '/' + e->d_name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char block[128];
        // Reads the last 128 bytes; adding block[3], the first title byte, gives the read a use.
        if (::pread(fd, block, sizeof block, st.st_size - 128) == 128)
            sum += block[3];
        ::close(fd);
    }
    ::closedir(d);
    return sum;
}

void bareWrite(const std::string &folder, const std::vector<std::string> &names)
{
    // "TAG" followed by 125 zero bytes.
    char block[128] = {'T', 'A', 'G'};
    for (const std::string &n : names) {
        const std::string path = folder + '/' + n;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct stat st;
        ::fstat(fd, &st);
        (void)::pwrite(fd, block, sizeof block, st.st_size - 128);
        ::close(fd);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        // Zero-padded to five digits, e.g. "00042 track.mp3", so name order matches i.
        const QString name = QStringLiteral("%1 track.mp3").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(dir.filePath(name));
        // A failed create or write ends the run with 1 before any timing.
        if (!f.open(QIODevice::WriteOnly) || f.write(tagFile(i)) < 0)
            return 1;
        names.push_back(name.toStdString());
    }
    const std::string folder = dir.path().toStdString();
    CountingReporter reporter;
    TagGridModel grid;

    // Warm the caches once.
    bareLoop(folder);
    // One untimed run of each warms the page cache.
    grid.TagListMaking(dir.path(), reporter);

    std::vector<double> bare, load;
    long sink = 0;
    // Alternating the two in each round spreads changes in machine load over both series.
    for (int r = 0; r < kRounds; ++r) {
        bare.push_back(secondsOf([&] { sink += bareLoop(folder); }));
        load.push_back(secondsOf([&] { grid.TagListMaking(dir.path(), reporter); }));
    }
    const double b = median(bare), l = median(load);
    std::printf("TagListMaking, %d tagged files: %.2f ms; bare list+stat+read loop: %.2f ms; ratio %.2f (goal <= 1.5)\n",
                kFiles, l * 1e3, b * 1e3, l / b);

    std::vector<double> apply, write;
    // Each of the 5 rounds sets a new title on every row; the round number in the text makes each
    // value differ from the previous round's.
    for (int r = 0; r < 5; ++r) {
        for (int row = 0; row < grid.rowCount(); ++row)
            grid.editorChanged(row, TagGridModel::Title, TagGridModel::Editor::Text, QStringLiteral("新しい題 %1 %2").arg(row).arg(r));
        apply.push_back(secondsOf([&] { grid.apply(reporter); }));
        // Timed right after apply, over the same files.
        write.push_back(secondsOf([&] { bareWrite(folder, names); }));
    }
    const double a = median(apply), w = median(write);
    std::printf("Apply, %d changed titles (writes and reload): %.2f ms (%.1f us a file); bare open+pwrite+close loop: "
                "%.2f ms; ratio %.2f\n",
                kFiles, a * 1e3, a * 1e6 / kFiles, w * 1e3, a / w);
    // Printing the checksum gives the bare loop's sum a use.
    std::printf("(checksum %ld, reports %d)\n", sink, reporter.count);
    // Success only when no report was made during any load or apply.
    return reporter.count == 0 ? 0 : 1;
}

// Reading the tags of a folder of 5,000 small tagged files: ID3Read against a
// bare open + pread of the last 128 bytes + close over the same files (goal:
// at most 1.3 times), and against TagLib's ID3v1 reader (goal: faster).
#include "Timing.h"
#include "tags/GenreTable.h"
#include "tags/ID3Module.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kestrune;
using bench::median;
using bench::secondsOf;

namespace {

constexpr int kFiles = 5000;
// Odd, so each median is a single middle round.
constexpr int kRounds = 9;

// Ten MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, 417 bytes each) of silence.
QByteArray audio()
{
    // 417 bytes, zero past their four header bytes.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    // 10 × 417 = 4,170 bytes of audio before each tag.
    return frame.repeated(10);
}

// Narrows the width to the std::int16_t that FitBytes takes.
QByteArray field(const QString &text, int width) { return FitBytes(text, std::int16_t(width)); }

} // namespace

int main()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kestrune-bench-XXXXXX"));
    const QByteArray body = audio();
    std::vector<QString> paths;
    std::vector<std::string> nativePaths;
    std::vector<off_t> tagOffsets;
    for (int i = 0; i < kFiles; ++i) {
        // Four-digit zero-padded numbers before a Japanese name, e.g. "0042 曲名.mp3".
        const QString name = QStringLiteral("%1 曲名.mp3").arg(i, 4, 10, QChar(u'0'));
        const QString path = dir.filePath(name);
        // "TAG" plus fields of 30, 30, 30, 4 and 30 bytes and one genre byte make 128; the genre
        // byte runs through 0..147 as i % 148.
        QByteArray tag = "TAG" + field(QStringLiteral("曲 %1").arg(i), 30) + field(QStringLiteral("アーティスト"), 30)
                         + field(QStringLiteral("Album ｱﾙﾊﾞﾑ"), 30) + field(QStringLiteral("2005"), 4)
                         + field(QStringLiteral("comment ～①"), 30) + char(i % 148);
        QFile f(path);
        // The size check requires the tag to be exactly 128 bytes, so a field of the wrong width
        // stops the run with 1.
        if (!f.open(QIODevice::WriteOnly) || f.write(body + tag) != body.size() + 128)
            return 1;
        paths.push_back(path);
        nativePaths.push_back(QFile::encodeName(path).toStdString());
        // Every tag starts at byte 4,170, so the bare loop needs no stat to find it.
        tagOffsets.push_back(off_t(body.size()));
    }

    qsizetype sink = 0;
    // The floor: one open, one 128-byte pread at the known offset and one close per file; any
    // failure aborts.
    auto bare = [&] {
        char block[128];
        for (int i = 0; i < kFiles; ++i) {
            const int fd = ::open(nativePaths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::pread(fd, block, 128, tagOffsets[i]) != 128)
                std::abort();
            ::close(fd);
            sink += block[3];
        }
    };
    // Sums title lengths so every read result is used.
    auto ours = [&] {
        for (int i = 0; i < kFiles; ++i)
            sink += ID3Read(paths[i]).Title.size();
    };
    auto taglib = [&] {
        for (int i = 0; i < kFiles; ++i) {
            // The second argument, false, tells TagLib not to read audio properties, leaving only
            // tag reading.
            TagLib::MPEG::File f(nativePaths[i].c_str(), false);
            if (TagLib::ID3v1::Tag *t = f.ID3v1Tag())
                sink += t->title().size();
        }
    };

    // Warm the caches (page cache, the CP932 tables) before timing.
    bare();
    ours();
    taglib();
    std::vector<double> bareTimes, ourTimes, taglibTimes;
    // Each round times all three loops in turn.
    for (int r = 0; r < kRounds; ++r) {
        bareTimes.push_back(secondsOf(bare));
        ourTimes.push_back(secondsOf(ours));
        taglibTimes.push_back(secondsOf(taglib));
    }
    const double b = median(bareTimes), o = median(ourTimes), t = median(taglibTimes);
    // Scales total seconds to microseconds per file: 0.01 s over 5,000 files is 2 us a file.
    const double us = 1e6 / kFiles;
    std::printf("%d files, median of %d rounds\n", kFiles, kRounds);
    std::printf("open+pread(128)+close: %.2f us/file\n", b * us);
    std::printf("ID3Read:               %.2f us/file  ratio to open+pread+close %.2fx (goal <= 1.30) %s\n", o * us, o / b,
                o / b <= 1.3 ? "met" : "MISSED");
    std::printf("TagLib MPEG::File:     %.2f us/file  ID3Read/TagLib %.2fx (goal < 1.00) %s\n", t * us, o / t,
                o < t ? "met" : "MISSED");
    // The exit code depends on sink, so the summed values have a use.
    return sink == 42 ? 2 : 0;
}

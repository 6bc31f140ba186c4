// From MMCPlay to a filled strip: tagGet on a FLAC file that carries Vorbis
// comments and a 1 MB embedded picture (no ID3v1 tag, so TagLib reads it),
// against ID3Read on an MP3 with an ID3v1 tag, both measured in this run;
// also tagGet on that MP3 and on an MP3 with an ID3v2 tag, for scale.
#include "Timing.h"
#include "folders/PlayList.h"
#include "platform/RandomSource.h"
#include "platform/Reporter.h"
#include "playback/GstMediaDevice.h"
#include "playback/PlaybackView.h"
#include "playback/Player.h"
#include "tags/ID3Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include <cstdio>
#include <vector>

using namespace kestrune;
using bench::median;
using bench::secondsOf;

namespace {

constexpr int kRounds = 201;

// Records what the player writes to the strip. clearStrip resets nine empty cells, addStripRow
// puts the title in cell 0, and column n of setStripCell lands in cell n-1. Position and list
// calls are dropped.
class StripView : public PlaybackView {
public:
    QString text1() const override { return text1_; }
    void setText1(const QString &t) override { text1_ = t; }
    int positionValue() const override { return 0; }
    int positionMaximum() const override { return 0; }
    void setPositionValue(int) override {}
    void setPositionMaximum(int) override {}
    void showPositionText(const QString &) override {}
    void clearStrip() override { cells.assign(9, QString()); }
    void addStripRow(const QString &title) override { cells[0] = title; }
    void setStripCell(int column, const QString &text) override { cells[size_t(column - 1)] = text; }
    void setListTitle(const QString &) override {}
    std::vector<QString> cells = std::vector<QString>(9);
    QString text1_ = QStringLiteral("1");
};

// Prints every report to standard error, so a problem met inside tagGet shows in the benchmark's
// output.
class LoudReporter : public Reporter {
public:
    void report(const QString &text) override { std::fprintf(stderr, "report: %s\n", qPrintable(text)); }
};

// Always returns 0, so whatever the player draws from it is the same in every round.
class NoRandom : public RandomSource {
public:
    double next() override { return 0; }
};

// Ten MPEG-1 layer III frames of silence.
QByteArray mpegAudio()
{
    // Each frame is a four-byte header followed by zeros, and ten copies give 4170 bytes of audio.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    return frame.repeated(10);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kestrune-bench-XXXXXX"));
    const QString flac = dir.filePath(QStringLiteral("1 picture.flac"));
    const QString mp3 = dir.filePath(QStringLiteral("2 id3v1.mp3"));
    const QString mp3v2 = dir.filePath(QStringLiteral("3 id3v2.mp3"));

    // Makes a three-second stereo 16-bit sine with sox. Any nonzero result, including sox failing
    // to start, stops the run.
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                  QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                  QStringLiteral("16"), flac, QStringLiteral("synth"),
                                                  QStringLiteral("3"), QStringLiteral("sine"), QStringLiteral("440")})
        != 0) {
        std::fprintf(stderr, "sox could not make the FLAC file\n");
        return 1;
    }
    {
        // The scope closes the TagLib file after save, before the player opens it.
        // xiphComment(true) creates the comment block when the new file has none.
        TagLib::FLAC::File f(QFile::encodeName(flac).constData());
        f.xiphComment(true)->setTitle(TagLib::String("題名", TagLib::String::UTF8));
        f.xiphComment(true)->setArtist(TagLib::String("歌手", TagLib::String::UTF8));
        f.xiphComment(true)->setAlbum("Album");
        auto *p = new TagLib::FLAC::Picture;
        p->setType(TagLib::FLAC::Picture::FrontCover);
        p->setMimeType("image/jpeg");
        // One MiB of filler that starts with the JPEG start bytes, so code that sniffs a picture's
        // kind by its first bytes takes it as a JPEG.
        QByteArray jpeg(1024 * 1024, 'j');
        jpeg.replace(0, 3, "\xFF\xD8\xFF");
        p->setData(TagLib::ByteVector(jpeg.constData(), unsigned(jpeg.size())));
        f.addPicture(p);
        f.save();
    }
    {
        QFile f(mp3);
        if (!f.open(QIODevice::WriteOnly) || f.write(mpegAudio()) < 0)
            return 1;
        f.close();
        ID3Tag tag;
        tag.Title = QStringLiteral("題名");
        tag.Artist = QStringLiteral("歌手");
        tag.Genre = QStringLiteral("アニメ");
        ID3Write(mp3, tag);
        // The same words as an ID3v2.3 tag with a UTF-16 title.
        QFile g(mp3v2);
        const QByteArray title = QByteArray("\x01\xFF\xFE\x4C\x98\x0D\x54", 7);
        // The frame header gives a size of 7, the length of the title bytes, and no flags.
        QByteArray frames = QByteArray("TIT2") + QByteArray("\0\0\0\x07\0\0", 6) + title;
        // The tenth header byte is the low byte of the tag size: 4 + 6 + 7 = 17 bytes of frames,
        // which fits in that one byte.
        QByteArray tag2 = QByteArray("ID3\x03\0\0\0\0\0", 9) + char(frames.size()) + frames;
        if (!g.open(QIODevice::WriteOnly) || g.write(tag2 + mpegAudio()) < 0)
            return 1;
    }

    LoudReporter loud;
    ModalReporter reporter(loud);
    GstMediaDevice device; // never opened: tagGet comes before the device
    PlayList playList;
    StripView view;
    QTimer timer;
    AppState state;
    NoRandom random;
    Player player(device, playList, view, timer, state, reporter, random);
    // The leading digits of the file names match the file numbers 1, 2 and 3 that tagGetOf sets
    // below.
    playList.FileListMaking(dir.path(), u"1", {});

    // Sets CurrentFileNo when called, not when the returned task runs, so in the loop that step
    // happens before secondsOf starts timing. The task copies the path.
    auto tagGetOf = [&](const QString &path, int number) {
        player.CurrentFileNo = Int16(number);
        return [&, path] { player.tagGet(path); };
    };
    // Each ID3Read adds its title length here, and the exit status depends on the total, so each
    // read's result is used.
    qsizetype sink = 0;
    auto id3Read = [&] { sink += ID3Read(mp3).Title.size(); };

    const auto flacStrip = tagGetOf(flac, 1);
    // One untimed call that also proves the FLAC title reached cell 0 and the whole 1 MiB picture
    // was kept.
    flacStrip();
    if (view.cells[0] != QStringLiteral("題名") || player.shownTag().picture.size() != 1024 * 1024) {
        std::fprintf(stderr, "the FLAC tag did not reach the strip\n");
        return 1;
    }
    std::vector<double> flacTimes, id3Times, mp3Times, v2Times;
    // The four measurements are interleaved in each round, so a slow stretch touches all of them.
    // 201 is odd, so the sorted samples have a single middle value.
    for (int r = 0; r < kRounds; ++r) {
        flacTimes.push_back(secondsOf(tagGetOf(flac, 1)));
        id3Times.push_back(secondsOf(id3Read));
        mp3Times.push_back(secondsOf(tagGetOf(mp3, 2)));
        v2Times.push_back(secondsOf(tagGetOf(mp3v2, 3)));
    }
    // Medians are in seconds and printed in microseconds. The 20 ms goal compares f with 0.020,
    // and met or MISSED does not change the exit status.
    const double f = median(flacTimes), i = median(id3Times), m = median(mp3Times), v = median(v2Times);
    std::printf("median of %d rounds, page cache warm\n", kRounds);
    std::printf("ID3Read on an MP3 (ID3v1):                     %8.1f us\n", i * 1e6);
    std::printf("tagGet, MP3 with ID3v1 (strip filled):         %8.1f us  ratio to ID3Read %.1fx\n", m * 1e6, m / i);
    std::printf("tagGet, MP3 with ID3v2 only (TagLib):          %8.1f us  ratio to ID3Read %.1fx\n", v * 1e6, v / i);
    std::printf("tagGet, FLAC with a 1 MB picture (TagLib):     %8.1f us  ratio to ID3Read %.1fx (goal: strip filled within 20 ms) %s\n",
                f * 1e6, f / i, f < 0.020 ? "met" : "MISSED");
    return sink == 42 ? 2 : 0;
}

// What only the real device can show: sound comes out for every format
// (MIDI too) and not while Silent, engine failures end cleanly, and nothing
// blocks the caller.
#include "TestMedia.h"
#include "support/AudioFiles.h"
#include "playback/GstMediaDevice.h"
#include "support/ByteNames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace kestrune::test {
namespace {

// The largest sample of raw 16-bit output.
int peakOf(const QString &rawFile)
{
    // Reads the whole capture as little-endian signed 16-bit samples. An odd last byte is ignored,
    // an empty file gives 0, and a file that cannot be opened gives -1.
    QFile f(rawFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    int peak = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const int s = qint16(quint16(quint8(bytes[i])) | quint16(quint8(bytes[i + 1])) << 8);
        peak = qMax(peak, qAbs(s));
    }
    return peak;
}

class GstMediaDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestMedia::get();
        // Each test has its own temporary folder, so captures of different tests never meet.
        capture_ = dir_.filePath(QStringLiteral("out.raw"));
        // Decoded sound lands in a file, as fast as it decodes.
        dev_.setAudioSink(QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! filesink sync=false location=")
                          + capture_);
    }
    // Opens and plays one file, polling with qWait so that queued events are delivered, until the
    // device stops or 5 s pass, then closes it and measures the capture. A file that does not open
    // counts as a failure and gives -1, which also fails any peak check.
    int playAndMeasure(const QString &file)
    {
        dev_.setDeviceType(deviceTypeFor(file));
        dev_.setFileName(file);
        dev_.setCommand(QStringLiteral("Open"));
        if (!dev_.CanPlay()) {
            ADD_FAILURE() << dev_.ErrorMessage().toStdString();
            return -1;
        }
        dev_.setCommand(QStringLiteral("Play"));
        QElapsedTimer clock;
        clock.start();
        while (dev_.Mode() != MediaDevice::ModeStopped && clock.elapsed() < 5000)
            QTest::qWait(20);
        EXPECT_EQ(dev_.Mode(), MediaDevice::ModeStopped);
        dev_.setCommand(QStringLiteral("Close"));
        return peakOf(capture_);
    }

    QTemporaryDir dir_;
    QString capture_;
    GstMediaDevice dev_;
};

TEST_F(GstMediaDeviceTest, EveryFormatSoundsAndSilentSilencesThisAndLaterFiles)
{
    const TestMedia &m = TestMedia::get();
    for (const QString &file : {m.wav, m.mp3, m.ogg, m.wma, m.mid}) {
        SCOPED_TRACE(file.toStdString());
        // A peak above 1000 means real sound; a pipeline that ran but produced silence would give
        // 0.
        EXPECT_GT(playAndMeasure(file), 1000);
    }
    // Silent stays set across Open, so the MIDI file opened after the WAV is silent too, and
    // clearing Silent brings the sound back.
    dev_.setSilent(true);
    EXPECT_EQ(playAndMeasure(m.wav), 0);
    EXPECT_EQ(playAndMeasure(m.mid), 0);
    dev_.setSilent(false);
    EXPECT_GT(playAndMeasure(m.wav), 1000);
}

TEST_F(GstMediaDeviceTest, AFileNamedInCp932PlaysItselfNotTheFileShownAlike)
{
    // The MP3 tone is copied under raw byte names, so the file names never go through text
    // decoding on their way to disk.
    const QByteArray tone = readRaw(pathBytes(TestMedia::get().mp3));
    ASSERT_FALSE(tone.isEmpty());
    const QString folder = dir_.path();
    const RawCleanup clean(folder);
    ASSERT_TRUE(writeRaw(rawPath(folder, kCp932Name), tone));
    ASSERT_TRUE(writeRaw(rawPath(folder, kInvalidName), tone));
    // The lookalike file is empty, so opening it by mistake would fail CanPlay instead of
    // sounding.
    ASSERT_TRUE(writeRaw(rawPath(folder, kLookalikeName), QByteArray())); // would fail to open
    // Each name must reach its own file, not one whose name only looks the same once decoded.
    EXPECT_GT(playAndMeasure(named(folder, kCp932Name)), 1000);
    EXPECT_GT(playAndMeasure(named(folder, kInvalidName)), 1000);
}

// The raw mono samples of a capture.
std::vector<qint16> samplesOf(const QString &rawFile)
{
    // If the file cannot be opened, readAll gives nothing and the vector is empty; an odd last
    // byte is dropped by the halving.
    QFile f(rawFile);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<qint16> out(size_t(bytes.size()) / 2);
    std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

// Two tones joined by NextFileName come out as one stream, sample for sample:
// no silence between them, and for MP3 the encoder's delay and padding gone.
TEST(GstMediaDeviceJoins, TonesJoinSampleForSample)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("out.raw"));
    // Each format is joined from the same two tones, 440 Hz for 1.5 s and 660 Hz for 1 s, mono
    // 16-bit at 44100 Hz and half volume.
    for (const char *ext : {"mp3", "wav", "flac", "ogg"}) {
        SCOPED_TRACE(ext);
        QStringList files;
        for (int hz : {440, 660}) {
            const QString seconds = hz == 440 ? QStringLiteral("1.5") : QStringLiteral("1");
            const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(hz));
            const QString file = dir.filePath(QStringLiteral("%1.%2").arg(hz).arg(QLatin1String(ext)));
            ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"),
                                                                QStringLiteral("44100"), QStringLiteral("-b"),
                                                                QStringLiteral("16"), QStringLiteral("-c"),
                                                                QStringLiteral("1"), wav, QStringLiteral("synth"),
                                                                seconds, QStringLiteral("sine"),
                                                                QString::number(hz), QStringLiteral("vol"),
                                                                QStringLiteral("0.5")}),
                      0);
            // MP3 goes through lame, whose encoder delay and padding the join must remove; WAV is
            // played as sox wrote it.
            if (QLatin1String(ext) == QLatin1String("mp3")) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, file}), 0);
            } else if (QLatin1String(ext) != QLatin1String("wav")) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {wav, file}), 0);
            }
            files << file;
        }
        GstMediaDevice dev;
        // The capture is forced to one channel, so sample counts compare directly with the mono
        // sources.
        dev.setAudioSink(QStringLiteral("audioconvert ! audio/x-raw,format=S16LE,channels=1 ! filesink sync=true "
                                        "location=")
                         + raw);
        dev.setUpdateInterval(100);
        dev.setFileName(files[0]);
        dev.setCommand(QStringLiteral("Open"));
        ASSERT_TRUE(dev.CanPlay()) << dev.ErrorMessage().toStdString();
        // The next file is named before Play, and NextStarted below must show that the device
        // moved on to it.
        dev.setNextFileName(files[1]);
        dev.setCommand(QStringLiteral("Play"));
        QElapsedTimer clock;
        clock.start();
        while (dev.Mode() != MediaDevice::ModeStopped && clock.elapsed() < 5000)
            QTest::qWait(10);
        ASSERT_TRUE(dev.NextStarted());
        dev.setCommand(QStringLiteral("Stop"));
        dev.setCommand(QStringLiteral("Close"));
        // Opened on its own, the file that was taken over must report its length, 1000 ms within
        // 5.
        dev.setFileName(files[1]);
        dev.setCommand(QStringLiteral("Open"));
        EXPECT_NEAR(dev.Length(), 1000, 5) << "the length of the file taken over";
        dev.setCommand(QStringLiteral("Play"));
        while (dev.Mode() != MediaDevice::ModeStopped && clock.elapsed() < 8000)
            QTest::qWait(10);
        dev.setCommand(QStringLiteral("Close"));

        const std::vector<qint16> out = samplesOf(raw);
        // Vorbis as sox writes it ends a sample late; the others are exact.
        const double slack = QLatin1String(ext) == QLatin1String("ogg") ? 4 : 0;
        // 1.5 s and 1 s at 44100 Hz are 66150 and 44100 samples; any other count means a file was
        // cut or padded.
        EXPECT_NEAR(double(out.size()), 66150.0 + 44100.0, slack) << "both files whole, nothing more";
        // The longest run of near-silence after the first sound.
        size_t first = 0;
        // Leading samples quieter than 300 are skipped, so silence before the first sound does not
        // count.
        while (first < out.size() && std::abs(out[first]) < 300)
            ++first;
        size_t longest = 0;
        for (size_t i = first, run = 0; i < out.size(); ++i) {
            // At half volume a 440 or 660 Hz sine passes zero so fast that at most one sample
            // falls under 300, so a run of 12 samples, about 0.27 ms, marks a gap at the join.
            run = std::abs(out[i]) < 300 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LT(longest, 12u) << "samples of silence inside the stream";
    }
}

TEST_F(GstMediaDeviceTest, TheNewerFormatsSoundThroughTheSameDevice)
{
    // Every entry remakes tone.<ext> with makeTone before playing it; aif comes more than once,
    // and AIFF tries the upper-case extension.
    for (const char *ext : {"flac", "opus", "oga", "m4a", "wv", "aif", "AIFF", "aif", "mka", "spx", "aif"}) {
        const QString file = dir_.filePath(QStringLiteral("tone.") + QLatin1String(ext));
        ASSERT_TRUE(makeTone(file, 440, 1)) << ext;
        SCOPED_TRACE(ext);
        EXPECT_GT(playAndMeasure(file), 1000);
    }
}

// Files that carry a moving picture beside the sound (a music video saved as
// .m4a, a Matroska file with a video track): the player decodes no pictures,
// and the sound still plays to its end.
TEST_F(GstMediaDeviceTest, AFileWithAPictureStreamStillSounds)
{
    const struct {
        const char *name;
        const char *chain;
    } files[] = {
        {"clip.m4a", "x264enc ! mp4mux name=m audiotestsrc num-buffers=44 samplesperbuffer=1024 freq=440 volume=0.5 "
                     "! avenc_aac ! m."},
        {"clip.mka", "theoraenc ! matroskamux name=m audiotestsrc num-buffers=44 samplesperbuffer=1024 freq=440 "
                     "volume=0.5 ! audioconvert ! vorbisenc ! m."},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir_.filePath(QLatin1String(f.name));
        QProcess gst;
        // The video source gives 25 frames at 25 per second, the chain adds an encoder and a muxer
        // named m that the audio branch also feeds, and the target path goes to sh as $0 and is
        // quoted there, so it never becomes part of the command text.
        gst.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("gst-launch-1.0 -q videotestsrc num-buffers=25 ! "
                                                        "video/x-raw,width=160,height=120,framerate=25/1 ! %1 "
                                                        "m. ! filesink location=\"$0\"")
                                             .arg(QLatin1String(f.chain)),
                   path});
        // Building the file may take up to 60 s, and its error output explains a failed build.
        ASSERT_TRUE(gst.waitForFinished(60000) && gst.exitCode() == 0) << gst.readAllStandardError().toStdString();
        EXPECT_GT(playAndMeasure(path), 1000);
    }
}

// Damaged files of the newer formats: at most a failure the player reports,
// never a hang; whatever opens plays to its end.
TEST(GstMediaDeviceLimits, DamagedFlacAndM4aFailOrEndWithinBoundedTime)
{
    QTemporaryDir dir;
    const QString flac = dir.filePath(QStringLiteral("good.flac"));
    const QString m4a = dir.filePath(QStringLiteral("good.m4a"));
    ASSERT_TRUE(makeTone(flac, 440, 2));
    ASSERT_TRUE(makeTone(m4a, 440, 2));
    auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray flacBytes = bytesOf(flac), m4aBytes = bytesOf(m4a);
    // The loop below starts at the size field 4 bytes before the moov type and overwrites that
    // field and every 97th position after it within the first kilobyte; if moov is missing the
    // start is -5 and nothing changes.
    QByteArray brokenAtoms = m4aBytes;
    // Every box size in the first kilobyte claims far more than the file holds.
    for (qsizetype at = brokenAtoms.indexOf("moov") - 4; at >= 0 && at + 8 < qMin<qsizetype>(brokenAtoms.size(), 1024);
         at += 97)
        brokenAtoms.replace(at, 4, QByteArray("\x7f\xff\xff\xf0", 4));
    QByteArray zeroAtom = m4aBytes;
    // Only the moov box's size is set to zero here.
    zeroAtom.replace(zeroAtom.indexOf("moov") - 4, 4, QByteArray(4, '\0'));
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut-third.flac", flacBytes.left(flacBytes.size() / 3)},
        {"header-only.flac", flacBytes.left(42)},
        {"marker-only.flac", QByteArray("fLaC")},
        {"noise.flac", QByteArray(20000, '\x5a')},
        {"cut.m4a", m4aBytes.left(m4aBytes.size() / 2)},
        {"broken-atoms.m4a", brokenAtoms},
        {"zero-atom.m4a", zeroAtom},
        {"empty.opus", QByteArray()},
    };
    GstMediaDevice dev;
    dev.setAudioSink(QStringLiteral("fakesink sync=false"));
    // Open may wait 3 s, and the check below allows one further second for setup.
    dev.setOpenTimeout(3000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QElapsedTimer clock;
        clock.start();
        dev.setFileName(path);
        dev.setCommand(QStringLiteral("Open"));
        // Open must return within 4 s even for a file the engine cannot finish reading.
        EXPECT_LT(clock.elapsed(), 4000);
        // A refusal is accepted, but only with an error code above 0 and a message.
        if (!dev.CanPlay()) {
            EXPECT_GT(dev.Error(), 0);
            EXPECT_FALSE(dev.ErrorMessage().isEmpty());
        }
        // Play is sent even after a failed Open, and the device must still be stopped within 8 s
        // of the start.
        dev.setCommand(QStringLiteral("Play"));
        while (dev.Mode() == MediaDevice::ModePlaying && clock.elapsed() < 8000)
            QTest::qWait(20);
        EXPECT_EQ(dev.Mode(), MediaDevice::ModeStopped) << "ends, so the player moves on";
        dev.setCommand(QStringLiteral("Close"));
    }
}

TEST(GstMediaDeviceLimits, AMediumThatNeverGetsReadyFailsWithinTheTimeout)
{
    GstMediaDevice dev;
    dev.setOpenTimeout(500);
    // Every buffer dropped before the output: it never gets ready.
    dev.setAudioSink(QStringLiteral("valve drop=true ! fakesink"));
    dev.setFileName(TestMedia::get().wav);
    QElapsedTimer clock;
    clock.start();
    // Open returns on the 500 ms timeout, well inside the 2 s bound, and the message states it as
    // 0.5 seconds.
    dev.setCommand(QStringLiteral("Open"));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(dev.CanPlay());
    EXPECT_EQ(dev.Error(), GstMediaDevice::ErrorOpenTimeout);
    EXPECT_EQ(dev.ErrorMessage(), QStringLiteral("メディアの準備が 0.5 秒以内にできませんでした。"));
    EXPECT_EQ(dev.Mode(), MediaDevice::ModeStopped);
    dev.setCommand(QStringLiteral("Close"));

    // The file name survives the failed Open and the Close, and with a working sink the same
    // device opens the file.
    dev.setAudioSink(QStringLiteral("fakesink"));
    dev.setCommand(QStringLiteral("Open"));
    EXPECT_TRUE(dev.CanPlay()) << dev.ErrorMessage().toStdString();
}

TEST(GstMediaDeviceLimits, AnEngineErrorWhilePlayingEndsInStoppedWithItsMessage)
{
    GstMediaDevice dev;
    // The output fails after a few buffers, as a decoder meeting bad data does.
    dev.setAudioSink(QStringLiteral("identity error-after=20 ! fakesink sync=true"));
    dev.setFileName(TestMedia::get().wav);
    dev.setCommand(QStringLiteral("Open"));
    ASSERT_TRUE(dev.CanPlay()) << dev.ErrorMessage().toStdString();
    // identity raises its error after 20 buffers, and sync=true paces the output in real time, so
    // the error arrives while playing and before the file ends.
    dev.setCommand(QStringLiteral("Play"));
    QElapsedTimer clock;
    clock.start();
    while (dev.Mode() == MediaDevice::ModePlaying && clock.elapsed() < 3000)
        QTest::qWait(20);
    EXPECT_EQ(dev.Mode(), MediaDevice::ModeStopped);
    // After the error the device no longer reports itself playable, which is why the Play below
    // changes nothing.
    EXPECT_FALSE(dev.CanPlay());
    EXPECT_GT(dev.Error(), 0);
    EXPECT_FALSE(dev.ErrorMessage().isEmpty());
    EXPECT_LT(dev.Position(), TestMedia::kLengthMs);
    dev.setCommand(QStringLiteral("Play"));  // stays stopped
    EXPECT_EQ(dev.Mode(), MediaDevice::ModeStopped);
}

TEST(GstMediaDeviceLimits, APipeOrAFolderIsRefusedWithoutBlocking)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("song.mp3"));
    // The FIFO carries an audio name, and opening it for reading would wait for a writer, so the
    // device must refuse it by its type first.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    GstMediaDevice dev;
    dev.setAudioSink(QStringLiteral("fakesink"));
    // One device is reused for the FIFO and the folder, and each is refused with the same code and
    // a message naming the path.
    for (const QString &name : {fifo, dir.path()}) {
        dev.setFileName(name);
        dev.setCommand(QStringLiteral("Open"));
        EXPECT_FALSE(dev.CanPlay());
        EXPECT_EQ(dev.Error(), GstMediaDevice::ErrorNotRegularFile);
        EXPECT_EQ(dev.ErrorMessage(), QStringLiteral("「%1」は通常のファイルではありません。").arg(name));
    }
}

TEST(GstMediaDeviceLimits, ABadSinkDescriptionIsAFailureNotACrash)
{
    GstMediaDevice dev;
    // The sink text cannot be parsed into elements, so Open must fail with a message.
    dev.setAudioSink(QStringLiteral("no-such-element-here"));
    dev.setFileName(TestMedia::get().wav);
    dev.setCommand(QStringLiteral("Open"));
    EXPECT_FALSE(dev.CanPlay());
    EXPECT_FALSE(dev.ErrorMessage().isEmpty());
}

// With the test environment's sound server: the default output is used, and
// Silent mutes what reaches the server without touching the server's volume.
TEST(GstMediaDeviceSoundServer, DefaultOutputSoundsAndSilentMutesIt)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test is skipped unless KESTRUNE_TESTENV is 1.
    if (env.value(QStringLiteral("KESTRUNE_TESTENV")) != QLatin1String("1"))
        GTEST_SKIP() << "needs tools/testenv.sh";
    // The monitor of the test sink carries whatever is played into that sink.
    const QString monitor = env.value(QStringLiteral("KESTRUNE_TEST_SINK")) + QStringLiteral(".monitor");
    QTemporaryDir dir;
    GstMediaDevice dev;
    dev.setUpdateInterval(400);
    auto recordWhilePlaying = [&](bool silent) {
        const QString raw = dir.filePath(silent ? QStringLiteral("silent.raw") : QStringLiteral("loud.raw"));
        QProcess rec;
        rec.setStandardOutputFile(raw);
        // The recording is stereo S16LE at 44100 Hz, so peakOf can read it directly.
        rec.start(QStringLiteral("parec"), {QStringLiteral("--device=") + monitor, QStringLiteral("--format=s16le"),
                                            QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                            QStringLiteral("--raw")});
        EXPECT_TRUE(rec.waitForStarted());
        // The recorder gets 300 ms to start capturing before playback begins, so the start of the
        // tone is not missed.
        QTest::qWait(300);
        dev.setSilent(silent);
        dev.setFileName(TestMedia::get().mp3);
        dev.setCommand(QStringLiteral("Open"));
        EXPECT_TRUE(dev.CanPlay()) << dev.ErrorMessage().toStdString();
        dev.setCommand(QStringLiteral("Play"));
        QElapsedTimer clock;
        clock.start();
        while (dev.Mode() != MediaDevice::ModeStopped && clock.elapsed() < 6000)
            QTest::qWait(20);
        EXPECT_EQ(dev.Mode(), MediaDevice::ModeStopped);
        dev.setCommand(QStringLiteral("Close"));
        rec.terminate();
        rec.waitForFinished();
        return peakOf(raw);
    };
    EXPECT_GT(recordWhilePlaying(false), 1000);
    // An exact 0 means Silent removed every sample before it reached the server.
    EXPECT_EQ(recordWhilePlaying(true), 0);
}

} // namespace
} // namespace kestrune::test

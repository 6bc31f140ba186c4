// What only the real device can show: sound comes out for every format
// (MIDI too) and not while Silent, engine failures end cleanly, and nothing
// blocks the caller.
#include "TestMedia.h"
#include "playback/GstMediaDevice.h"
#include "support/ByteNames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrune::test {
namespace {

// The largest sample of raw 16-bit output.
int peakOf(const QString &rawFile)
{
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
        capture_ = dir_.filePath(QStringLiteral("out.raw"));
        // Decoded sound lands in a file, as fast as it decodes.
        dev_.setAudioSink(QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! filesink sync=false location=")
                          + capture_);
    }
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
        EXPECT_GT(playAndMeasure(file), 1000);
    }
    dev_.setSilent(true);
    EXPECT_EQ(playAndMeasure(m.wav), 0);
    EXPECT_EQ(playAndMeasure(m.mid), 0);
    dev_.setSilent(false);
    EXPECT_GT(playAndMeasure(m.wav), 1000);
}

TEST_F(GstMediaDeviceTest, AFileNamedInCp932PlaysItselfNotTheFileShownAlike)
{
    const QByteArray tone = readRaw(pathBytes(TestMedia::get().mp3));
    ASSERT_FALSE(tone.isEmpty());
    const QString folder = dir_.path();
    const RawCleanup clean(folder);
    ASSERT_TRUE(writeRaw(rawPath(folder, kCp932Name), tone));
    ASSERT_TRUE(writeRaw(rawPath(folder, kInvalidName), tone));
    ASSERT_TRUE(writeRaw(rawPath(folder, kLookalikeName), QByteArray())); // would fail to open
    EXPECT_GT(playAndMeasure(named(folder, kCp932Name)), 1000);
    EXPECT_GT(playAndMeasure(named(folder, kInvalidName)), 1000);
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
    dev.setCommand(QStringLiteral("Open"));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(dev.CanPlay());
    EXPECT_EQ(dev.Error(), GstMediaDevice::ErrorOpenTimeout);
    EXPECT_EQ(dev.Mode(), MediaDevice::ModeStopped);
    dev.setCommand(QStringLiteral("Close"));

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
    dev.setCommand(QStringLiteral("Play"));
    QElapsedTimer clock;
    clock.start();
    while (dev.Mode() == MediaDevice::ModePlaying && clock.elapsed() < 3000)
        QTest::qWait(20);
    EXPECT_EQ(dev.Mode(), MediaDevice::ModeStopped);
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
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    GstMediaDevice dev;
    dev.setAudioSink(QStringLiteral("fakesink"));
    for (const QString &name : {fifo, dir.path()}) {
        dev.setFileName(name);
        dev.setCommand(QStringLiteral("Open"));
        EXPECT_FALSE(dev.CanPlay());
        EXPECT_GT(dev.Error(), 0);
        EXPECT_FALSE(dev.ErrorMessage().isEmpty());
    }
}

TEST(GstMediaDeviceLimits, ABadSinkDescriptionIsAFailureNotACrash)
{
    GstMediaDevice dev;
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
    if (env.value(QStringLiteral("KESTRUNE_TESTENV")) != QLatin1String("1"))
        GTEST_SKIP() << "needs tools/testenv.sh";
    const QString monitor = env.value(QStringLiteral("KESTRUNE_TEST_SINK")) + QStringLiteral(".monitor");
    QTemporaryDir dir;
    GstMediaDevice dev;
    dev.setUpdateInterval(400);
    auto recordWhilePlaying = [&](bool silent) {
        const QString raw = dir.filePath(silent ? QStringLiteral("silent.raw") : QStringLiteral("loud.raw"));
        QProcess rec;
        rec.setStandardOutputFile(raw);
        rec.start(QStringLiteral("parec"), {QStringLiteral("--device=") + monitor, QStringLiteral("--format=s16le"),
                                            QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                            QStringLiteral("--raw")});
        EXPECT_TRUE(rec.waitForStarted());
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
    EXPECT_EQ(recordWhilePlaying(true), 0);
}

} // namespace
} // namespace kestrune::test

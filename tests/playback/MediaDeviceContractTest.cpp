// One set of device tests run against the fake device (its clock driven by the
// test) and against the GStreamer device (real time, a fake sound output).
#include "support/FakeMediaDevice.h"
#include "TestMedia.h"
#include "playback/GstMediaDevice.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrune::test {
namespace {

// Harness hides how time passes. wait either steps the fake device's clock or sleeps with events
// running, so each contract test reads the same for both devices.
class Harness {
public:
    virtual ~Harness() = default;
    virtual MediaDevice &device() = 0;
    // Lets ms of time pass with events running.
    virtual void wait(int ms) = 0;
    // Polls done every 20 ms of harness time until maxMs has passed. For maxMs 500 the loop checks
    // 25 times (at 0 through 480), and the final check after the loop counts a condition that was
    // met during the last wait.
    bool waitFor(const std::function<bool()> &done, int maxMs)
    {
        for (int waited = 0; waited < maxMs; waited += 20) {
            if (done())
                return true;
            wait(20);
        }
        return done();
    }
};

// Registers each test medium with the fake device. The five good files get kLengthMs, two broken
// files fail at open with fixed codes and messages, and truncatedOgg is set up through
// addFileFailingAt with 700 and its own code and message.
class FakeHarness final : public Harness {
public:
    FakeHarness()
    {
        const TestMedia &m = TestMedia::get();
        for (const QString &f : {m.wav, m.mp3, m.ogg, m.wma, m.mid})
            dev_.addFile(f, TestMedia::kLengthMs);
        dev_.addBrokenFile(m.randomMp3, 207, QStringLiteral("Could not determine type of stream."));
        dev_.addBrokenFile(m.emptyMp3, 204, QStringLiteral("Stream contains no data."));
        dev_.addFileFailingAt(m.truncatedOgg, TestMedia::kLengthMs, 700, 206, QStringLiteral("Could not decode stream."));
    }
    MediaDevice &device() override { return dev_; }
    // Time moves only when a test waits, so fake runs are exact and take no wall time.
    void wait(int ms) override { dev_.advance(ms); }

private:
    FakeMediaDevice dev_;
};

class GstHarness final : public Harness {
public:
    // fakesink with sync=true consumes buffers at the clock's rate without any sound output, so
    // positions on this device grow with real time.
    GstHarness() { dev_.setAudioSink(QStringLiteral("fakesink sync=true")); }
    MediaDevice &device() override { return dev_; }
    // qWait keeps the event loop running, so the real device's timers and signals are delivered
    // during the wait.
    void wait(int ms) override { QTest::qWait(ms); }

private:
    GstMediaDevice dev_;
};

// The parameter "fake" picks the fake harness and any other value picks GStreamer. Each test gets
// a fresh harness, and with it a fresh device.
class MediaDeviceContract : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        TestMedia::get();
        if (QLatin1String(GetParam()) == QLatin1String("fake"))
            h_ = std::make_unique<FakeHarness>();
        else
            h_ = std::make_unique<GstHarness>();
        // Each update is counted and records the mode read at that moment. This lets tests check
        // what a player would see in the update itself, not only the device's current mode.
        QObject::connect(&dev(), &MediaDevice::StatusUpdate, [this] {
            ++updates_;
            lastUpdateMode_ = dev().Mode();
        });
        // With 100 ms updates, a 1 s play yields about ten, which the end-of-play check for at
        // least ten relies on.
        dev().setUpdateInterval(100);
    }
    // Closes whatever the test left open. Close on a closed device is expected to change nothing,
    // as CommandsOnAClosedDeviceChangeNothing checks.
    void TearDown() override { dev().setCommand(QStringLiteral("Close")); }

    MediaDevice &dev() { return h_->device(); }
    void open(const QString &path)
    {
        // The device type is set before the file name and Open, so Open sees the type that matches
        // the path.
        dev().setDeviceType(deviceTypeFor(path));
        dev().setFileName(path);
        dev().setCommand(QStringLiteral("Open"));
    }
    // The 4 s default leaves room for a 1 s file to end on the real device.
    bool waitForMode(int mode, int maxMs = 4000)
    {
        return h_->waitFor([&] { return dev().Mode() == mode; }, maxMs);
    }

    std::unique_ptr<Harness> h_;
    int updates_ = 0;
    int lastUpdateMode_ = 0;
};

// For each format, Open must leave the device stopped at 0 with no error, time in milliseconds and
// its length. Play must report playing at once, and the natural end must leave it stopped within
// 150 ms of Length with CanPlay still true.
TEST_P(MediaDeviceContract, EveryFormatOpensWithItsLengthAndPlaysToTheEnd)
{
    const TestMedia &m = TestMedia::get();
    for (const QString &file : {m.wav, m.mp3, m.ogg, m.wma, m.mid}) {
        SCOPED_TRACE(file.toStdString());
        open(file);
        ASSERT_TRUE(dev().CanPlay()) << dev().ErrorMessage().toStdString();
        EXPECT_EQ(dev().Error(), 0);
        EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
        EXPECT_EQ(dev().TimeFormat(), MediaDevice::FormatMilliseconds);
        EXPECT_NEAR(dev().Length(), TestMedia::kLengthMs, 150);
        EXPECT_EQ(dev().Position(), 0);

        updates_ = 0;
        dev().setCommand(QStringLiteral("Play"));
        EXPECT_EQ(dev().Mode(), MediaDevice::ModePlaying);
        ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped));
        EXPECT_NEAR(dev().Position(), dev().Length(), 150);
        EXPECT_TRUE(dev().CanPlay());
        // The player notices the end in the status update.
        ASSERT_TRUE(h_->waitFor([&] { return lastUpdateMode_ == MediaDevice::ModeStopped; }, 500));
        // At 100 ms intervals, a play of about 1 s gives roughly ten updates. Fewer would mean
        // updates were lost while playing.
        EXPECT_GE(updates_, 10);

        // Play at the end without a new start plays nothing.
        dev().setCommand(QStringLiteral("Play"));
        // The position sits at the end, so a second Play with no setFrom has nothing left to play
        // and stays stopped.
        EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
        dev().setCommand(QStringLiteral("Close"));
        EXPECT_EQ(dev().Mode(), MediaDevice::ModeNotOpen);
    }
}

TEST_P(MediaDeviceContract, PauseResumeSeekStopAndClose)
{
    open(TestMedia::get().mp3);
    ASSERT_TRUE(dev().CanPlay()) << dev().ErrorMessage().toStdString();
    dev().setCommand(QStringLiteral("Play"));
    h_->wait(400);
    EXPECT_EQ(dev().Mode(), MediaDevice::ModePlaying);
    // After 400 ms the position must be past 150, which leaves room for a slow pipeline start on
    // the real device.
    EXPECT_GT(dev().Position(), 150);

    dev().setCommand(QStringLiteral("Pause"));
    EXPECT_EQ(dev().Mode(), MediaDevice::ModePaused);
    const qint32 paused = dev().Position();
    h_->wait(300);
    EXPECT_EQ(dev().Mode(), MediaDevice::ModePaused);
    // A paused position may drift by at most 30 ms over 300 ms.
    EXPECT_NEAR(dev().Position(), paused, 30);

    dev().setCommand(QStringLiteral("Play"));  // resumes
    EXPECT_EQ(dev().Mode(), MediaDevice::ModePlaying);
    h_->wait(200);
    // Resuming continues from the paused point, so 200 ms later the position must be more than 80
    // ms past it.
    EXPECT_GT(dev().Position(), paused + 80);

    // The player's seek: stop, a new start, play to the end.
    dev().setCommand(QStringLiteral("Stop"));
    EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
    // setFrom(1200) then Play must start at 1200, so the position reads from 1200 up to 1300 at
    // once and more than 1300 after 300 ms, never past Length.
    dev().setFrom(1200);
    dev().setCommand(QStringLiteral("Play"));
    EXPECT_EQ(dev().Mode(), MediaDevice::ModePlaying);
    EXPECT_GE(dev().Position(), 1200);
    EXPECT_LT(dev().Position(), 1300);
    h_->wait(300);
    EXPECT_GT(dev().Position(), 1300);
    EXPECT_LE(dev().Position(), dev().Length());

    dev().setCommand(QStringLiteral("Stop"));
    const qint32 stopped = dev().Position();
    h_->wait(300);
    EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
    EXPECT_NEAR(dev().Position(), stopped, 30);

    // Pause on a stopped device is ignored. Play then continues from the stopped position, within
    // 30 ms of it, and must reach the end within 1.5 s.
    dev().setCommand(QStringLiteral("Pause"));  // nothing to pause
    EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
    dev().setCommand(QStringLiteral("Play"));  // on from where it stopped
    EXPECT_GE(dev().Position(), stopped - 30);
    ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped, 1500));

    dev().setCommand(QStringLiteral("Close"));
    EXPECT_EQ(dev().Mode(), MediaDevice::ModeNotOpen);
    // Close resets the position to 0 and stops the status updates; the count is compared across a
    // 300 ms wait.
    EXPECT_EQ(dev().Position(), 0);
    const int before = updates_;
    h_->wait(300);
    EXPECT_EQ(updates_, before) << "no status updates while closed";
}

// From and To bound the play. It must stop within 60 ms of 800, and both values must read back
// unchanged after the stop.
TEST_P(MediaDeviceContract, PlayFromToStopsAtTo)
{
    open(TestMedia::get().ogg);
    ASSERT_TRUE(dev().CanPlay()) << dev().ErrorMessage().toStdString();
    dev().setFrom(300);
    dev().setTo(800);
    dev().setCommand(QStringLiteral("Play"));
    ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped, 2000));
    EXPECT_NEAR(dev().Position(), 800, 60);
    EXPECT_EQ(dev().From(), 300);
    EXPECT_EQ(dev().To(), 800);
}

// Each broken or missing file must fail at Open with a positive code, a message, ModeStopped and
// length 0. Play on it must leave it stopped.
TEST_P(MediaDeviceContract, BrokenFilesCannotPlayAndStillReportStopped)
{
    const TestMedia &m = TestMedia::get();
    for (const QString &file : {m.randomMp3, m.emptyMp3, m.missing}) {
        SCOPED_TRACE(file.toStdString());
        open(file);
        EXPECT_FALSE(dev().CanPlay());
        EXPECT_GT(dev().Error(), 0);
        EXPECT_FALSE(dev().ErrorMessage().isEmpty());
        EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
        EXPECT_EQ(dev().Length(), 0);
        dev().setCommand(QStringLiteral("Play"));  // the player plays anyway
        EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
        // Status updates go on, so the player sees 525 and moves on.
        updates_ = 0;
        // Allows up to 1 s of harness time for an update, and the last update must read
        // ModeStopped.
        ASSERT_TRUE(h_->waitFor([&] { return updates_ > 0; }, 1000));
        EXPECT_EQ(lastUpdateMode_, MediaDevice::ModeStopped);
        dev().setCommand(QStringLiteral("Close"));
        EXPECT_EQ(dev().Mode(), MediaDevice::ModeNotOpen);
    }
}

// Accepts either outcome: a failure at Open, or an open that plays and then stops. If the stop
// leaves CanPlay false, it must carry a message; if CanPlay stays true, nothing more is checked.
TEST_P(MediaDeviceContract, TruncatedFileFailsAtOpenOrEndsWhilePlaying)
{
    open(TestMedia::get().truncatedOgg);
    if (dev().CanPlay()) {
        dev().setCommand(QStringLiteral("Play"));
        ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped, 4000));
        if (!dev().CanPlay()) {
            EXPECT_FALSE(dev().ErrorMessage().isEmpty());
        }
    } else {
        EXPECT_GT(dev().Error(), 0);
        EXPECT_FALSE(dev().ErrorMessage().isEmpty());
        EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
    }
    // Whatever happened, a good file opens next.
    open(TestMedia::get().wav);
    // Opening a good file must clear the earlier failure, so Error is 0 and CanPlay is true again.
    EXPECT_TRUE(dev().CanPlay());
    EXPECT_EQ(dev().Error(), 0);
}

TEST_P(MediaDeviceContract, SilentHoldsForLaterFiles)
{
    // Silent is set before any Open and must survive Play, Close and the open of another file;
    // only setSilent(false) turns it off.
    dev().setSilent(true);
    open(TestMedia::get().wav);
    dev().setCommand(QStringLiteral("Play"));
    EXPECT_TRUE(dev().Silent());
    dev().setCommand(QStringLiteral("Close"));
    open(TestMedia::get().mp3);
    EXPECT_TRUE(dev().Silent());
    dev().setSilent(false);
    EXPECT_FALSE(dev().Silent());
}

// A CDAudio open with "/" as its file name and no drive must return within 3 s and fail with a
// code and a message, yet still switch the time format to TMSF. Track 3 then reports length 0,
// Play stays stopped, and updates must keep coming at the 800 ms interval within 2 s.
TEST_P(MediaDeviceContract, CdWithNoDriveFailsCleanly)
{
    dev().setUpdateInterval(800);
    dev().setDeviceType(QStringLiteral("CDAudio"));
    dev().setFileName(QStringLiteral("/"));
    QElapsedTimer clock;
    clock.start();
    dev().setCommand(QStringLiteral("Open"));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(dev().CanPlay());
    EXPECT_GT(dev().Error(), 0);
    EXPECT_FALSE(dev().ErrorMessage().isEmpty());
    EXPECT_EQ(dev().TimeFormat(), MediaDevice::FormatTmsf);
    dev().setTrack(3);
    EXPECT_EQ(dev().TrackLength(), 0);
    dev().setFrom(3);
    dev().setTo(3);
    dev().setCommand(QStringLiteral("Play"));
    EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
    ASSERT_TRUE(h_->waitFor([&] { return updates_ > 0; }, 2000));
}

TEST_P(MediaDeviceContract, CommandsOnAClosedDeviceChangeNothing)
{
    // Stop and Close on a never-opened device must leave Error at 0, while Play there sets
    // ErrorNotOpen.
    dev().setCommand(QStringLiteral("Stop"));
    dev().setCommand(QStringLiteral("Close"));
    EXPECT_EQ(dev().Error(), 0);
    dev().setCommand(QStringLiteral("Play"));
    EXPECT_EQ(dev().Error(), MediaDevice::ErrorNotOpen);
    EXPECT_EQ(dev().Mode(), MediaDevice::ModeNotOpen);
    EXPECT_FALSE(dev().CanPlay());
    dev().setCommand(QStringLiteral("Rewind"));
    EXPECT_EQ(dev().Error(), MediaDevice::ErrorUnknownCommand);
    // setTimeFormat(3) is refused with ErrorTimeFormat, and the format stays in milliseconds.
    dev().setTimeFormat(3);
    EXPECT_EQ(dev().Error(), MediaDevice::ErrorTimeFormat);
    EXPECT_EQ(dev().TimeFormat(), MediaDevice::FormatMilliseconds);
    // Letter case of commands does not matter.
    open(TestMedia::get().wav);
    // Lower-case "play" on an open device must start it just as "Play" does.
    dev().setCommand(QStringLiteral("play"));
    EXPECT_EQ(dev().Mode(), MediaDevice::ModePlaying);
}

// Queues the MP3 behind the WAV with setNextFileName. The end must be reported in an update at
// once and set NextStarted, and the player's usual Stop, Close, Open and Play must then take over
// the next file.
TEST_P(MediaDeviceContract, TheEndIsReportedAtOnceAndTheNextFileJoinsAndIsTakenOverByItsOpen)
{
    const TestMedia &m = TestMedia::get();
    open(m.wav);
    ASSERT_TRUE(dev().CanPlay()) << dev().ErrorMessage().toStdString();
    // With a 10 s interval, a ModeStopped update within 100 ms of the stop can only come from the
    // end itself.
    dev().setUpdateInterval(10000); // only the end raises a status update here
    dev().setNextFileName(m.mp3);
    EXPECT_EQ(dev().NextFileName(), m.mp3);
    dev().setCommand(QStringLiteral("Play"));
    EXPECT_EQ(dev().NextFileName(), m.mp3) << "Play without a new start keeps it";
    ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped));
    EXPECT_TRUE(h_->waitFor([&] { return lastUpdateMode_ == MediaDevice::ModeStopped; }, 100)) << "reported at once";
    EXPECT_TRUE(dev().NextStarted());
    EXPECT_NEAR(dev().Position(), dev().Length(), 150);

    // The player's advance: stop, close, open the next file, play.
    dev().setCommand(QStringLiteral("Stop"));
    dev().setCommand(QStringLiteral("Close"));
    // Close clears NextStarted, so the open that follows takes over a file the device already
    // began.
    EXPECT_FALSE(dev().NextStarted());
    dev().setUpdateInterval(100);
    open(m.mp3);
    EXPECT_TRUE(dev().CanPlay()) << dev().ErrorMessage().toStdString();
    EXPECT_EQ(dev().Mode(), MediaDevice::ModeStopped);
    EXPECT_NEAR(dev().Length(), TestMedia::kLengthMs, 150);
    // Because the MP3 was already started, Open may find it past 0, but it must be under 600.
    EXPECT_LT(dev().Position(), 600);
    dev().setCommand(QStringLiteral("Play"));
    EXPECT_EQ(dev().Mode(), MediaDevice::ModePlaying);
    ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped));
    // The MP3 had no file queued behind it, so its end is an ordinary one.
    EXPECT_FALSE(dev().NextStarted()) << "nothing was queued after it";
    EXPECT_NEAR(dev().Position(), dev().Length(), 150);
}

TEST_P(MediaDeviceContract, ANextFileNotTakenOverIsSilencedAndOpensAfresh)
{
    const TestMedia &m = TestMedia::get();
    open(m.wav);
    dev().setNextFileName(m.ogg);
    dev().setCommand(QStringLiteral("Play"));
    ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped));
    ASSERT_TRUE(dev().NextStarted());
    dev().setCommand(QStringLiteral("Close"));
    h_->wait(300);
    open(m.ogg);
    EXPECT_TRUE(dev().CanPlay());
    EXPECT_EQ(dev().Position(), 0) << "a fresh open, from the start";
}

TEST_P(MediaDeviceContract, StopPauseOrASeekNearTheEndDropTheNextFile)
{
    const TestMedia &m = TestMedia::get();
    // For each of stop, pause and seek, the WAV plays with the MP3 queued until it reaches 1500
    // ms, and then the action must drop the queued file.
    for (const char *how : {"stop", "pause", "seek"}) {
        SCOPED_TRACE(how);
        open(m.wav);
        dev().setNextFileName(m.mp3);
        dev().setCommand(QStringLiteral("Play"));
        // By now the engine has been handed the next file.
        ASSERT_TRUE(h_->waitFor([&] { return dev().Position() >= 1500; }, 3000));
        // The seek is the player's Stop, setFrom(300), Play; it must replay this file from between
        // 300 and 700.
        if (QLatin1String(how) == QLatin1String("seek")) {
            dev().setCommand(QStringLiteral("Stop"));
            dev().setFrom(300);
            dev().setCommand(QStringLiteral("Play"));
            EXPECT_GE(dev().Position(), 300);
            EXPECT_LT(dev().Position(), 700) << "this file again, not the next";
        } else {
            dev().setCommand(QLatin1String(how) == QLatin1String("stop") ? QStringLiteral("Stop")
                                                                         : QStringLiteral("Pause"));
            // Stop or Pause must clear NextFileName at once. The position must then hold within 50
            // ms over 800 ms with no next file started.
            EXPECT_TRUE(dev().NextFileName().isEmpty());
            const qint32 at = dev().Position();
            h_->wait(800);
            EXPECT_NEAR(dev().Position(), at, 50) << "it waits where it stood";
            EXPECT_FALSE(dev().NextStarted());
            dev().setCommand(QStringLiteral("Play"));
        }
        // In every case the file then ends as an ordinary end: no next file started, CanPlay true,
        // and the position at its length.
        ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped, 4000));
        EXPECT_FALSE(dev().NextStarted()) << "an ordinary end";
        EXPECT_TRUE(dev().CanPlay());
        EXPECT_NEAR(dev().Position(), dev().Length(), 150);
        dev().setCommand(QStringLiteral("Close"));
    }
}

TEST_P(MediaDeviceContract, ANextFileThatCannotPlayLeavesAnOrdinaryEnd)
{
    const TestMedia &m = TestMedia::get();
    // A queued file of random bytes or a missing file must not spoil the current one. The OGG ends
    // with Error 0, CanPlay true and NextStarted false.
    for (const QString &next : {m.randomMp3, m.missing}) {
        SCOPED_TRACE(next.toStdString());
        open(m.ogg);
        dev().setNextFileName(next);
        dev().setCommand(QStringLiteral("Play"));
        ASSERT_TRUE(waitForMode(MediaDevice::ModeStopped, 5000));
        EXPECT_FALSE(dev().NextStarted());
        EXPECT_TRUE(dev().CanPlay()) << dev().ErrorMessage().toStdString();
        EXPECT_EQ(dev().Error(), 0);
        EXPECT_NEAR(dev().Position(), dev().Length(), 150);
        dev().setCommand(QStringLiteral("Close"));
    }
}

// Names each instance after its parameter, so results read as
// Devices/MediaDeviceContract.<test>/fake and /gstreamer.
INSTANTIATE_TEST_SUITE_P(Devices, MediaDeviceContract, testing::Values("fake", "gstreamer"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune::test

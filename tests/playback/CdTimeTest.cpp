// Packed CD times, and a CD track played, followed and sought as the player
// does it, on the fake device (there is no drive here).
#include "support/FakeMediaDevice.h"
#include "playback/CdTime.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

using namespace kestrune::cd;

TEST(CdTime, PackingTable)
{
    struct Row {
        int t, m, s, f;
        qint32 tmsf;
    } rows[] = {
        {1, 0, 0, 0, 0x00000001},
        {3, 2, 5, 0, 0x00050203},
        {12, 4, 59, 74, 0x4A3B040C},
        {99, 79, 59, 74, 0x4A3B4F63},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.tmsf);
        // The track is in the lowest byte, then minutes, seconds and frames: 3, 2, 5, 0 packs to
        // 0x00050203.
        EXPECT_EQ(packTmsf(r.t, r.m, r.s, r.f), r.tmsf);
        EXPECT_EQ(tmsfTrack(r.tmsf), r.t);
        EXPECT_EQ(tmsfMinutes(r.tmsf), r.m);
        EXPECT_EQ(tmsfSeconds(r.tmsf), r.s);
        EXPECT_EQ(tmsfFrames(r.tmsf), r.f);
        const qint32 msf = packMsf(r.m, r.s, r.f);
        // An MSF value is the TMSF value without its track byte, shifted down by eight bits.
        EXPECT_EQ(msf, qint32(quint32(r.tmsf) >> 8));
        EXPECT_EQ(msfMinutes(msf), r.m);
        EXPECT_EQ(msfSeconds(msf), r.s);
        EXPECT_EQ(msfFrames(msf), r.f);
    }
}

TEST(CdTime, MillisecondsTable)
{
    struct Row {
        qint64 ms;
        qint32 msf;
        qint64 back;  // the first millisecond of the frame
    } rows[] = {
        {0, packMsf(0, 0, 0), 0},
        {13, packMsf(0, 0, 0), 0},
        {14, packMsf(0, 0, 1), 14},
        {125000, packMsf(2, 5, 0), 125000},
        {250500, packMsf(4, 10, 37), 250494},
        {3599999, packMsf(59, 59, 74), 3599987},
        {-5, packMsf(0, 0, 0), 0},
        {qint64(300) * 60000, packMsf(255, 59, 74), qint64(255 * 60 + 59) * 1000 + 987},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ms);
        // There are 75 frames a second. 250500 ms is 4 min 10 s and 500 ms, which is frame 37
        // (37.5 rounded down). The frame's first millisecond is 250000 + 37 × 1000 / 75 rounded
        // up, 250494. Negative times clamp to zero, and minutes past 255 clamp to 255:59:74.
        EXPECT_EQ(msfFromMs(r.ms), r.msf);
        EXPECT_EQ(msFromMsf(r.msf), r.back);
        EXPECT_EQ(msfFromMs(r.back), r.msf);
    }
    EXPECT_EQ(tmsfFromMs(3, 125000), 0x00050203);
    EXPECT_EQ(msFromTmsf(0x00050203), 125000);
}

TEST(CdTime, PlayerArithmeticTable)
{
    struct Row {
        int track;
        qint32 lengthMsf;
        int seekSeconds;
        qint32 to, from;
        int lengthSeconds;
    } rows[] = {
        {3, packMsf(2, 30, 0), 125, 0x001E0203, 0x00050203, 150},
        {1, packMsf(4, 10, 37), 0, 0x250A0401, 0x00000001, 250},
        {12, packMsf(0, 0, 74), 59, 0x4A00000C, 0x003B000C, 0},
        {99, packMsf(79, 59, 74), 61, 0x4A3B4F63, 0x00010163, 79 * 60 + 59},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.track);
        // To is the track plus the length shifted up one byte: 3 + 0x001E0200 for 2:30:00 gives
        // 0x001E0203.
        const qint32 to = wholeTrackTo(r.track, r.lengthMsf);
        EXPECT_EQ(to, r.to);
        // A seek of 125 seconds starts the track at 2:05, frame 0.
        EXPECT_EQ(seekFrom(r.track, r.seekSeconds), r.from);
        EXPECT_EQ(seekFrom(r.track, r.seekSeconds), packTmsf(r.track, r.seekSeconds / 60, r.seekSeconds % 60, 0));
        // Subtracting the track leaves the packed length, and only its minutes and seconds count:
        // 2:30 gives 150, while a length of just 74 frames gives 0.
        EXPECT_EQ(lengthSeconds(to - r.track), r.lengthSeconds);
    }
}

class FakeCd : public testing::Test {
protected:
    void SetUp() override
    {
        // Three tracks of 180, 250.5 and 150 seconds make a disc of 580.5 s, which is 9:40 and
        // frame 37.
        dev_.setCdTracks({180000, 250500, 150000});
        dev_.setUpdateInterval(800);
        dev_.setDeviceType(QStringLiteral("CDAudio"));
        dev_.setFileName(QStringLiteral("/media/cd/"));
        dev_.setCommand(QStringLiteral("Open"));
        // Each StatusUpdate records the position, so a test sees what the player would read at
        // every tick.
        QObject::connect(&dev_, &MediaDevice::StatusUpdate, [this] { positions_ << dev_.Position(); });
    }
    // The player's whole-track start: From t, To t + TrackLength * 256.
    void playTrack(int t)
    {
        dev_.setTimeFormat(MediaDevice::FormatTmsf);
        dev_.setFrom(t);
        dev_.setTrack(t);
        // TrackLength is read after setTrack(t), and the checks below show that it then gives
        // track t's length.
        dev_.setTo(wholeTrackTo(t, dev_.TrackLength()));
        dev_.setCommand(QStringLiteral("Play"));
    }
    FakeMediaDevice dev_;
    QList<qint32> positions_;
};

TEST_F(FakeCd, AWholeTrackPlaysFromItsStartToItsEnd)
{
    ASSERT_TRUE(dev_.CanPlay());
    EXPECT_EQ(dev_.TimeFormat(), MediaDevice::FormatTmsf);
    EXPECT_EQ(dev_.Length(), packMsf(9, 40, 37));  // the disc
    playTrack(3);
    EXPECT_EQ(dev_.Mode(), MediaDevice::ModePlaying);
    EXPECT_EQ(dev_.TrackLength(), packMsf(2, 30, 0));
    EXPECT_EQ(lengthSeconds(dev_.To() - dev_.From()), 150);
    // 1600 ms at an 800 ms interval is two updates; the second comes at 1.6 s, that is 0:01 and
    // 600 ms, or frame 45.
    dev_.advance(1600);
    ASSERT_EQ(positions_.size(), 2);
    EXPECT_EQ(positions_[1], packTmsf(3, 0, 1, 45));
    dev_.advance(150000);
    EXPECT_EQ(dev_.Mode(), MediaDevice::ModeStopped);
    EXPECT_EQ(dev_.Position(), packTmsf(3, 2, 30, 0));
}

TEST_F(FakeCd, SeekingTo205RestartsInsideTheTrack)
{
    playTrack(3);
    dev_.advance(10000);
    // The player's seek to v = 125 seconds.
    dev_.setCommand(QStringLiteral("Stop"));
    dev_.setTrack(3);
    dev_.setFrom(seekFrom(3, 125));
    dev_.setTo(wholeTrackTo(3, dev_.TrackLength()));
    dev_.setCommand(QStringLiteral("Play"));
    EXPECT_EQ(dev_.Mode(), MediaDevice::ModePlaying);
    EXPECT_EQ(dev_.Position(), packTmsf(3, 2, 5, 0));
    dev_.advance(800);
    // 800 ms after the seek is frame 60, since 800 × 75 / 1000 = 60.
    EXPECT_EQ(dev_.Position(), packTmsf(3, 2, 5, 60));
    EXPECT_EQ(tmsfMinutes(positions_.back()), 2);
    // From 125 s the track has 25 s left, 800 ms of which have already played, so this advance
    // passes the end at 2:30.
    dev_.advance(25000);
    EXPECT_EQ(dev_.Mode(), MediaDevice::ModeStopped);
    EXPECT_EQ(tmsfMinutes(dev_.Position()), 2);
    EXPECT_EQ(tmsfSeconds(dev_.Position()), 30);
}

TEST_F(FakeCd, ATrackWhoseLengthHasFramesEndsAtItsLastWholeFrame)
{
    playTrack(2);
    EXPECT_EQ(dev_.TrackLength(), packMsf(4, 10, 37));
    // The last whole frame of 4:10:37 starts at 250494 ms, so one millisecond short of it the
    // track still plays.
    dev_.advance(250493);
    EXPECT_EQ(dev_.Mode(), MediaDevice::ModePlaying);
    dev_.advance(1);
    EXPECT_EQ(dev_.Mode(), MediaDevice::ModeStopped);
    EXPECT_EQ(dev_.Position(), packTmsf(2, 4, 10, 37));
}

TEST_F(FakeCd, ATrackBeyondTheDiscIsAnErrorNotAPlay)
{
    playTrack(7);
    EXPECT_EQ(dev_.Mode(), MediaDevice::ModeStopped);
    EXPECT_GT(dev_.Error(), 0);
}

} // namespace
} // namespace kestrune::test

// The media controls' reading of the player: status, loop and shuffle both
// ways, the track's metadata, positions and volume.
#include "app/MprisLogic.h"
#include "platform/FileName.h"
#include "platform/MediaDevice.h"
#include "playback/CdTime.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrune;
using namespace kestrune::mpris;

namespace {
// Builds QStrings from UTF-8 so the Japanese titles, paths and mode names below arrive intact.
QString s(const char *t) { return QString::fromUtf8(t); }
} // namespace

TEST(MprisLogic, PlaybackStatusFromDeviceModePauseFlagAndAdvance)
{
    struct Case {
        int mode;
        int paused;
        bool advancing;
        const char *want;
    } cases[] = {
        {MediaDevice::ModePlaying, 0, false, "Playing"},
        {MediaDevice::ModePaused, 1, false, "Paused"},
        {MediaDevice::ModePaused, 0, false, "Paused"},  // paused by the device alone
        {MediaDevice::ModeStopped, 1, false, "Paused"}, // the player's flag wins
        {MediaDevice::ModeStopped, 0, true, "Playing"}, // between two files
        {MediaDevice::ModeNotOpen, 0, true, "Playing"}, // passing played items or empty folders
        {MediaDevice::ModeStopped, 0, false, "Stopped"},
        {MediaDevice::ModeNotOpen, 0, false, "Stopped"},
    };
    // Playing wins whenever the player is advancing, even with the device stopped or not open.
    // Paused comes from either the device mode or the player's flag.
    for (const Case &c : cases)
        EXPECT_EQ(statusText(playbackStatus(c.mode, c.paused, c.advancing)), s(c.want))
            << c.mode << " " << c.paused << " " << c.advancing;
}

TEST(MprisLogic, LoopAndShuffleAreReadFromTheFileModeIgnoringCase)
{
    struct Case {
        const char *mode;
        int loop;
        const char *wantLoop;
        bool wantShuffle;
    } cases[] = {
        {"One", 1, "Track", false}, {"one", 1, "Track", false}, {"One", 0, "None", false},
        {"All", 1, "Playlist", false}, {"Rnd", 1, "Playlist", true}, {"rnd", 0, "None", true},
        {"", 1, "Playlist", false},  // a loop flag in any other mode loops the folder
        {"All", 2, "None", false},   // only 1 loops
        {"All", -1, "None", false},
    };
    // Only a loop value of exactly 1 loops. "One" then gives Track, and any other mode text gives
    // Playlist. Shuffle depends on the mode text alone, matching "Rnd" in any case.
    for (const Case &c : cases) {
        EXPECT_EQ(loopText(loopStatus(s(c.mode), c.loop)), s(c.wantLoop)) << c.mode << " " << c.loop;
        EXPECT_EQ(shuffle(s(c.mode)), c.wantShuffle) << c.mode;
    }
}

TEST(MprisLogic, SettingLoopAndShuffleWritesAModeThatReadsBackTheSame)
{
    struct Case {
        const char *mode;
        int loop;
        const char *set; // "Track", "Playlist", "None", "shuffle on", "shuffle off"
        FileMode want;
    } cases[] = {
        {"All", 0, "Track", {s("One"), 1}},
        {"Rnd", 0, "Track", {s("One"), 1}},
        {"One", 1, "Playlist", {s("All"), 1}},
        {"Rnd", 0, "Playlist", {s("Rnd"), 1}},
        {"all", 0, "Playlist", {s("all"), 1}},
        {"", 0, "Playlist", {s("All"), 1}},
        {"One", 1, "None", {s("One"), 0}},
        {"Rnd", 1, "None", {s("Rnd"), 0}},
        {"All", 1, "shuffle on", {s("Rnd"), 1}},
        {"One", 1, "shuffle on", {s("Rnd"), 1}},
        {"Rnd", 1, "shuffle off", {s("All"), 1}},
        {"RND", 0, "shuffle off", {s("All"), 0}},
        {"One", 0, "shuffle off", {s("One"), 0}},
        {"", 0, "shuffle off", {s(""), 0}},
    };
    for (const Case &c : cases) {
        const FileMode from{s(c.mode), Int16(c.loop)};
        const QString set = s(c.set);
        FileMode got;
        // Shuffle on writes "Rnd" and keeps the loop flag. Shuffle off turns any case of "Rnd"
        // into "All" and leaves every other mode text as it was.
        if (set.startsWith(s("shuffle"))) {
            const bool on = set.endsWith(s("on"));
            got = withShuffle(from, on);
            EXPECT_EQ(shuffle(got.repeatFile), on) << c.mode << " " << c.set;
        } else {
            // Dereferenced directly because each non-shuffle text in the table is an exact loop
            // name. Track writes "One" with 1; Playlist keeps an All or Rnd text in its own case
            // and otherwise writes "All"; None only clears the flag.
            const Loop loop = *loopFromText(set);
            got = withLoop(from, loop);
            EXPECT_EQ(loopStatus(got.repeatFile, got.repeatFileLoop), loop) << c.mode << " " << c.set;
        }
        // The whole mode is compared, so the spelling of the kept text, such as lower-case "all",
        // must survive too.
        EXPECT_EQ(got, c.want) << c.mode << " " << c.loop << " " << c.set;
    }
    EXPECT_FALSE(loopFromText(s("track")));
    EXPECT_FALSE(loopFromText(QString()));
}

TEST(MprisLogic, MetadataFromTheTagWithTheFileNameForAMissingTitle)
{
    ID3Tag tag;
    tag.Version = s("ID3v1");
    tag.Title = s("テスト曲 ～①");
    tag.Artist = s("歌手");
    tag.Album = s("アルバム");
    tag.Genre = s("Anime");
    tag.Year = s("1998");
    tag.Comment = s("メモ");
    // The length arrives in milliseconds and the id is built from the index 3.
    const Track t = trackMetadata(3, s("/music/夏 #1 100%.mp3"), 125'437, tag);
    EXPECT_EQ(t.trackId, s("/org/kestrune/track/3"));
    EXPECT_EQ(t.lengthUs, 125'437'000) << "exact to the millisecond, not cut to whole seconds";
    // The path's UTF-8 bytes are percent-encoded, along with the space, '#' and '%', which would
    // otherwise break the URL.
    EXPECT_EQ(t.url, s("file:///music/%E5%A4%8F%20%231%20100%25.mp3"));
    EXPECT_EQ(t.title, tag.Title);
    EXPECT_EQ(t.artist, tag.Artist);
    EXPECT_EQ(t.album, tag.Album);
    EXPECT_EQ(t.genre, tag.Genre);
    EXPECT_EQ(t.comment, tag.Comment);
    EXPECT_EQ(t.year, s("1998"));
    // Only a plain year like 1998 survives. Two digits, a trailing kanji, fullwidth digits or a
    // letter all leave the year empty.
    for (const char *notAYear : {"98", "1998年", "１９９８", "199x"}) {
        tag.Year = s(notAYear);
        EXPECT_TRUE(trackMetadata(3, s("/a.mp3"), 1, tag).year.isEmpty()) << notAYear;
    }

    // With an empty tag the title falls back to the file's name including its extension, and a
    // different index gives a different track id.
    const Track bare = trackMetadata(4, s("/music/untagged.wav"), 0, ID3Tag{});
    EXPECT_EQ(bare.title, s("untagged.wav"));
    EXPECT_TRUE(bare.artist.isEmpty());
    EXPECT_EQ(bare.lengthUs, 0);
    EXPECT_NE(bare.trackId, t.trackId);
}

TEST(MprisLogic, AFileNamedInCp932HasItsOwnBytesInTheUrlAndItsShownName)
{
    // The escapes show %83 for the high bytes and the letters e, X and g for the others. So the
    // URL carries the file's own bytes rather than UTF-8, while the title shows the decoded name.
    const Track t = trackMetadata(5, s("/music/") + nameText(QByteArray("\x83\x65\x83\x58\x83\x67.mp3")), 1, ID3Tag{});
    EXPECT_EQ(t.url, s("file:///music/%83e%83X%83g.mp3"));
    EXPECT_EQ(t.title, s("テスト.mp3"));
}

TEST(MprisLogic, PositionsSeeksAndVolume)
{
    // File positions are milliseconds times 1000. A CD position is packed track, minute, second
    // and frame, so 1 min 2 s gives 62 s. Neither source gives 0.
    EXPECT_EQ(positionUs(true, false, 61'234), 61'234'000);
    EXPECT_EQ(positionUs(false, true, cd::packTmsf(3, 1, 2, 0)), 62'000'000); // into the track
    EXPECT_EQ(positionUs(false, false, 5'000), 0);

    struct Seek {
        qint64 pos, offset;
        qint32 length;
        int want;
    } seeks[] = {
        {10'000'000, 5'000'000, 60, 15},
        {10'000'000, -4'500'000, 60, 5},
        {3'000'000, -10'000'000, 60, 0},  // not before the start
        {50'000'000, 30'000'000, 60, 60}, // to the end, where the play order takes over
        {0, std::numeric_limits<qint64>::max() / 2, 60, 60},
        {0, 1'000'000, 0, 0},
        // Offsets at the ends of the range clamp instead of overflowing.
        {30'000'000, std::numeric_limits<qint64>::max(), 60, 60},
        {30'000'000, std::numeric_limits<qint64>::min(), 60, 0},
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 60, 60},
    };
    // Positions and offsets are microseconds and the result is whole seconds clamped to 0..length.
    // For example, 10 s − 4.5 s = 5.5 s gives 5, so the fraction is dropped.
    for (const Seek &c : seeks)
        EXPECT_EQ(seekSeconds(c.pos, c.offset, c.length), c.want) << c.pos << " " << c.offset;

    // Unlike seeking, setting a position outside 0..length is refused rather than clamped. Exactly
    // the length is still accepted.
    EXPECT_EQ(setPositionSeconds(30'500'000, 60), 30);
    EXPECT_EQ(setPositionSeconds(60'000'000, 60), 60);
    EXPECT_FALSE(setPositionSeconds(60'000'001, 60));
    EXPECT_FALSE(setPositionSeconds(-1, 60));

    EXPECT_DOUBLE_EQ(volumeOf(37), 0.37);
    struct Vol {
        double v;
        int want;
    } vols[] = {{0.37, 37}, {0.005, 1}, {1.0, 100}, {1.5, 100}, {-0.2, 0},
                {std::numeric_limits<double>::quiet_NaN(), 0}};
    // The level is scaled by 100 and held to 0..100; NaN gives 0 and 0.005 gives 1.
    for (const Vol &c : vols)
        EXPECT_EQ(sliderOf(c.v), c.want) << c.v;
    // Every slider value must survive the trip through the 0–1 volume unchanged.
    for (int v = 0; v <= 100; ++v)
        EXPECT_EQ(sliderOf(volumeOf(v)), v);
}

/*
 * Tests for Player and the playback text helpers, run against a fake media device, a fake view, a
 * recording reporter and a fixed random source. Each test builds a Rig, which writes a folder of
 * dummy files, lists it into a PlayList and wires every fake into one Player. The test then calls
 * PlayFile, pauseCommand, seek or StopFile and reads back the device log and mode, the view
 * fields, the selected item and whether timer1 runs. An active timer1 is how the tests see that
 * playback moved on. Positions and end-of-file only change when a test calls device.advance after
 * PlayFile.
 */
#include "common/ModalReporter.h"
#include "folders/PlayList.h"
#include "playback/PlaybackText.h"
#include "playback/Player.h"
#include "tags/ID3Module.h"

#include "support/CoreApp.h"
#include "support/FakeMediaDevice.h"
#include "support/FakePlaybackView.h"
#include "support/RecordingReporter.h"
#include "support/TagFixtures.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Converts a UTF-8 literal so the Japanese tag text below compares equal to the QString values the
// player produces.
QString s(const char *t) { return QString::fromUtf8(t); }

// A folder of files on disk, listed as the play list, with a fake device.
struct Rig {
    // Members are built in declaration order, so this runs ensureCoreApp before the fakes, the
    // play list and the QTimer are made; the bool itself is never read.
    bool app = (test::ensureCoreApp(), true);
    test::TempDir dir;
    test::RecordingReporter boxes;
    ModalReporter reporter{boxes};
    test::FakeMediaDevice device;
    test::FakePlaybackView view;
    test::FixedRandom random;
    PlayList playList;
    QTimer timer1;
    AppState state;
    // Declared last so every collaborator it takes by reference is already constructed when the
    // Player is built.
    Player player{device, playList, view, timer1, state, reporter, random};

    explicit Rig(const QStringList &names, qint64 lengthMs = 5000)
    {
        // Writing and then removing a placeholder leaves the folder in place even when names is
        // empty, as in the empty-list test.
        dir.write(QStringLiteral("folder/.keep-folder"), {});
        QFile::remove(dir.file(QStringLiteral("folder/.keep-folder")));
        // Each file gets 2000 bytes, which later size expectations build on.
        for (const QString &n : names)
            dir.write(QStringLiteral("folder/") + n, QByteArray(2000, 'x'));
        // Every file the fake device opens gets this length unless a test sets otherwise.
        device.setDefaultLengthMs(lengthMs);
        // Listing happens once here; tests that rewrite files after construction keep this listing
        // and its order.
        list();
    }
    // Passes the view's text1 and a callback that ignores its int argument.
    void list() { playList.FileListMaking(folder(), view.text1(), [](int) {}); }
    QString folder() const { return dir.file(QStringLiteral("folder")); }
    QString path(const QString &name) const { return folder() + u'/' + name; }
    PlayListModel &items() { return playList.model(); }
};

} // namespace

// With nothing listed, PlayFile opens nothing and shows no box, yet still starts timer1 to move
// on.
TEST(Player, EmptyListOpensNothingAndStartsTheAdvanceTimer)
{
    Rig rig({});
    rig.player.PlayFile();
    EXPECT_TRUE(rig.timer1.isActive());
    EXPECT_TRUE(rig.device.log().isEmpty());
    EXPECT_TRUE(rig.boxes.messages.isEmpty());
}

// Extensions are matched regardless of case and only the last one counts, so i.mp3.bak and
// v.flac.part are passed over, and so is a bare name like flac with no dot.
TEST(Player, PlaysTheItemInText1WithTheDeviceTypeOfItsExtension)
{
    struct Case {
        const char *name;
        const char *deviceType; // empty: passed over
    } cases[] = {{"a.mp3", "MPEGVideo"}, {"SONG.MP3", "MPEGVideo"}, {"b.mp2", "MPEGVideo"}, {"c.rmp", "MPEGVideo"},
                 {"d.wav", "waveaudio"}, {"e.WMA", "MPEGVideo2"},  {"f.ogg", "MPEGVideo2"}, {"g.mid", "Sequencer"},
                 {"h.txt", ""},          {"i.mp3.bak", ""},
                 {"j.flac", "MPEGVideo2"}, {"k.FLAC", "MPEGVideo2"}, {"l.opus", "MPEGVideo2"}, {"m.oga", "MPEGVideo2"},
                 {"n.m4a", "MPEGVideo2"},  {"o.aac", "MPEGVideo2"},  {"p.aif", "MPEGVideo2"},  {"q.AIFF", "MPEGVideo2"},
                 {"r.wv", "MPEGVideo2"},   {"s.ape", "MPEGVideo2"},  {"t.mka", "MPEGVideo2"},  {"u.Spx", "MPEGVideo2"},
                 {"v.flac.part", ""},      {"w.m4v", ""},            {"flac", ""}};
    for (const Case &c : cases) {
        Rig rig({s(c.name)});
        rig.player.PlayFile();
        // A playable item is opened and playing, FilePlaying becomes 1, timer1 stays off and item
        // 1 is selected.
        if (*c.deviceType) {
            EXPECT_EQ(rig.device.DeviceType(), s(c.deviceType)) << c.name;
            EXPECT_EQ(rig.device.Mode(), MediaDevice::ModePlaying) << c.name;
            EXPECT_EQ(rig.player.FilePlaying, 1);
            EXPECT_FALSE(rig.timer1.isActive());
            EXPECT_EQ(rig.items().selectedNumber(), 1);
        } else {
            EXPECT_TRUE(rig.timer1.isActive()) << c.name << " is passed over";
            EXPECT_FALSE(rig.device.log().join(u' ').contains(QStringLiteral("Open"))) << c.name;
        }
    }
}

// Any text1 that is not a listed item number, including 0, negatives, too-large values,
// non-numbers and empty, falls back to item 1 and writes "1" back into text1.
TEST(Player, Text1OutOfRangeFallsBackToTheFirstOrARandomUnplayedItem)
{
    for (const char *text : {"0", "-2", "9", "abc", ""}) {
        Rig rig({s("1.mp3"), s("2.mp3"), s("3.mp3")});
        rig.view.text1_ = s(text);
        rig.player.PlayFile();
        EXPECT_EQ(rig.view.text1(), QStringLiteral("1")) << text;
        EXPECT_EQ(rig.player.CurrentFilePath, rig.path(s("1.mp3")));
    }
    Rig rnd({s("1.mp3"), s("2.mp3"), s("3.mp3")});
    // Both this spelling and "Rnd" in the next test are expected to select random mode.
    rnd.state.RepeatFile = QStringLiteral("rnd");
    rnd.random = test::FixedRandom({0.5}); // starts at item 2, which is played: item 3
    rnd.items().setMark(2, PlayedMark::Blue);
    rnd.view.text1_ = QStringLiteral("7");
    rnd.player.PlayFile();
    EXPECT_EQ(rnd.view.text1(), QStringLiteral("3"));
    EXPECT_EQ(rnd.player.CurrentFilePath, rnd.path(s("3.mp3")));
}

// When every item already carries the played mark in random mode, nothing is opened, no box is
// shown and timer1 starts.
TEST(Player, EveryItemPlayedInRandomModeOpensNothingAndMovesOn)
{
    Rig rig({s("1.mp3"), s("2.mp3")});
    rig.state.RepeatFile = QStringLiteral("Rnd");
    rig.items().setMark(1, PlayedMark::Blue);
    rig.items().setMark(2, PlayedMark::Blue);
    rig.view.text1_ = QStringLiteral("0");
    rig.player.PlayFile();
    EXPECT_TRUE(rig.boxes.messages.isEmpty()) << rig.boxes.messages.join(u'\n').toStdString();
    EXPECT_TRUE(rig.timer1.isActive());
    EXPECT_FALSE(rig.device.log().join(u' ').contains(QStringLiteral("Open")));
}

// An item marked played is selected in the list but skipped: timer1 starts instead of the device
// opening it.
TEST(Player, APlayedItemIsHighlightedButNotOpened)
{
    Rig rig({s("1.mp3"), s("2.mp3")});
    rig.items().setMark(2, PlayedMark::Blue);
    rig.view.text1_ = QStringLiteral("2");
    rig.player.PlayFile();
    EXPECT_EQ(rig.items().selectedNumber(), 2);
    EXPECT_TRUE(rig.timer1.isActive());
    EXPECT_FALSE(rig.device.log().join(u' ').contains(QStringLiteral("Open")));
}

TEST(Player, PauseResumeAndSeek)
{
    Rig rig({s("1.mp3")}, 200000);
    rig.player.pauseCommand(); // while stopped: nothing
    EXPECT_EQ(rig.player.Paused, 0);
    rig.player.PlayFile();
    // Three seconds in, so the pause below freezes the position at 3000 ms.
    rig.device.advance(3000);
    rig.player.pauseCommand();
    EXPECT_EQ(rig.player.Paused, 1);
    EXPECT_EQ(rig.device.Mode(), MediaDevice::ModePaused);
    // Neither the seek nor the advance moves a paused device, so the position stays 3000.
    rig.player.seek(100); // while paused: nothing
    rig.device.advance(2000);
    EXPECT_EQ(rig.device.Position(), 3000);
    rig.view.text1_ = QStringLiteral("1");
    rig.player.PlayFile(); // resumes where it stopped
    EXPECT_EQ(rig.player.Paused, 0);
    EXPECT_EQ(rig.device.Mode(), MediaDevice::ModePlaying);
    EXPECT_EQ(rig.device.Position(), 3000);
    // seek takes seconds: 125 becomes a device position of 125000 ms.
    rig.player.seek(125);
    EXPECT_EQ(rig.device.Position(), 125000);
    rig.player.pauseCommand();
    rig.player.pauseCommand(); // twice: pause, then resume
    EXPECT_EQ(rig.device.Mode(), MediaDevice::ModePlaying);

    // Stopping closes the device and resets the view value and the selection to 0.
    rig.player.StopFile();
    EXPECT_EQ(rig.device.Mode(), MediaDevice::ModeNotOpen);
    EXPECT_EQ(rig.view.value, 0);
    EXPECT_EQ(rig.items().selectedNumber(), 0);
    rig.player.seek(10); // stopped: nothing
    EXPECT_EQ(rig.device.Mode(), MediaDevice::ModeNotOpen);
}

TEST(Player, StatusUpdateShowsThePositionAndNoticesTheEnd)
{
    // A 65400 ms file gives a maximum of 65; after 5200 ms the value is 5 and the text reads
    // 0:05/1:05.
    Rig rig({s("1.mp3")}, 65400);
    rig.player.PlayFile();
    EXPECT_EQ(rig.view.maximum, 65);
    rig.device.advance(5200);
    EXPECT_EQ(rig.view.value, 5);
    EXPECT_EQ(rig.view.positionText, QStringLiteral("0:05/1:05"));
    EXPECT_FALSE(rig.timer1.isActive());
    // 5200 + 61000 = 66200 ms passes the 65400 ms length, so the device stops and the end starts
    // timer1.
    rig.device.advance(61000);
    EXPECT_EQ(rig.device.Mode(), MediaDevice::ModeStopped);
    EXPECT_TRUE(rig.timer1.isActive()) << "the end switches the advance timer on";

    // A 400 ms file still gets a maximum of 1 and a shown length of 0:01 rather than zero.
    Rig shortFile({s("1.wav")}, 400);
    shortFile.player.PlayFile();
    EXPECT_EQ(shortFile.view.maximum, 1);
    shortFile.device.advance(400);
    EXPECT_EQ(shortFile.view.positionText, QStringLiteral("0:00/0:01"));
}

TEST(Player, ABrokenFileShowsTheDeviceErrorAndPlaybackMovesOn)
{
    Rig rig({s("bad.mp3")});
    // The box text is the device message followed by the error number in parentheses, as asserted
    // below.
    rig.device.addBrokenFile(rig.path(s("bad.mp3")), 42, QStringLiteral("Could not decode stream."));
    rig.player.PlayFile();
    ASSERT_EQ(rig.boxes.messages, QStringList{QStringLiteral("Could not decode stream.(42)")});
    // The advance timer starts only once a later status update arrives.
    rig.device.advance(400);
    EXPECT_TRUE(rig.timer1.isActive());
}

// A box that waits for the user: the status update must not act behind it.
class BlockingReporter : public Reporter {
public:
    // Called from inside report, standing in for events that are handled while a modal box waits
    // for the user.
    std::function<void()> whileShown;
    QStringList messages;
    void report(const QString &text) override
    {
        messages << text;
        if (whileShown)
            whileShown();
    }
};

// Built by hand rather than with Rig because Rig's reporter is fixed to a RecordingReporter.
TEST(Player, NothingMovesOnWhileABoxIsShown)
{
    test::ensureCoreApp();
    test::TempDir dir;
    dir.write(QStringLiteral("f/bad.mp3"), QByteArray(300, 'x'));
    BlockingReporter boxes;
    ModalReporter reporter(boxes);
    test::FakeMediaDevice device;
    test::FakePlaybackView view;
    test::FixedRandom random;
    PlayList playList;
    playList.FileListMaking(dir.file(QStringLiteral("f")), view.text1(), [](int) {});
    QTimer timer1;
    AppState state;
    Player player(device, playList, view, timer1, state, reporter, random);
    device.addBrokenFile(dir.file(QStringLiteral("f/bad.mp3")), 7, QStringLiteral("broken"));
    // Starts true so the check below also fails if whileShown never runs.
    bool timerDuringBox = true;
    boxes.whileShown = [&] {
        device.advance(2000); // status updates arrive while the box is up
        timerDuringBox = timer1.isActive();
    };
    player.PlayFile();
    EXPECT_EQ(boxes.messages.size(), 1);
    // Status updates that arrived while the box was up must not have started timer1.
    EXPECT_FALSE(timerDuringBox);
    // Once report has returned, the next status update starts timer1.
    device.advance(400);
    EXPECT_TRUE(timer1.isActive());
}

// Tag text is passed through as plain values, markup included, in the order title, artist, album,
// year, comment, genre, file name, size in MB and folder.
TEST(Player, TagGetFillsTheStripAsPlainValues)
{
    Rig rig({s("x.mp3")});
    ID3Tag tag;
    tag.Title = QStringLiteral("<b>タイトル</b>");
    tag.Artist = QStringLiteral("歌手");
    tag.Album = QStringLiteral("アルバム");
    tag.Year = QStringLiteral("1998");
    tag.Comment = QStringLiteral("c");
    tag.Genre = QStringLiteral("アニメ");
    ID3Write(rig.path(s("x.mp3")), tag);
    rig.player.PlayFile();
    // The expected size 0.002128 is the 2000 bytes Rig wrote plus the 128 bytes of an ID3v1 tag.
    EXPECT_EQ(rig.view.strip, (QStringList{tag.Title, tag.Artist, tag.Album, tag.Year, tag.Comment, tag.Genre,
                                            s("x.mp3"), s("0.002128"), rig.folder()}));
    EXPECT_EQ(rig.view.listTitle, tag.Title);
}

TEST(Player, WithoutAnId3v1TagTheFilesOtherTagFillsTheSameCells)
{
    Rig rig({s("a.mp3"), s("b.mp3"), s("c.mp3")});
    const QByteArray png = test::pngOfSize(100);
    // Text frames use encoding byte 3, UTF-8 in ID3v2.4; the date and the numeric genre are
    // expected to come out as a year and a genre name.
    const QByteArray v2 = test::id3v2Tag(4, {{"TIT2", test::textPayload(3, QByteArray("<i>二</i>"))},
                                             {"TPE1", test::textPayload(3, QByteArray("歌手"))},
                                             {"TDRC", test::textPayload(3, QByteArray("2010-01-01"))},
                                             {"TCON", test::textPayload(3, QByteArray("145"))},
                                             {"APIC", test::picturePayload("image/png", png)}});
    // a: ID3v2 only; b: ID3v2 and ID3v1, whose text is shown; c: neither.
    for (const char *name : {"a.mp3", "b.mp3"})
        rig.dir.write(s("folder/") + s(name), v2 + QByteArray(2000, 'x'));
    // b gets an ID3v1 tag on top of its ID3v2 one, and only the ID3v1 values are expected to show.
    ID3Tag v1;
    v1.Title = s("一");
    v1.Genre = s("ブルース");
    ID3Write(rig.path(s("b.mp3")), v1);

    rig.player.PlayFile();
    EXPECT_EQ(rig.view.strip.mid(0, 7), (QStringList{s("<i>二</i>"), s("歌手"), {}, s("2010"), {}, s("アニメ"), s("a.mp3")}));
    EXPECT_EQ(rig.view.listTitle, s("<i>二</i>"));
    // shownTag keeps the full tag of the shown file, including its embedded picture.
    EXPECT_EQ(rig.player.shownTag().path, rig.path(s("a.mp3")));
    EXPECT_EQ(rig.player.shownTag().tag.Artist, s("歌手"));
    EXPECT_EQ(rig.player.shownTag().picture, png);

    rig.view.text1_ = s("2");
    rig.player.PlayFile();
    EXPECT_EQ(rig.view.strip.mid(0, 6), (QStringList{s("一"), {}, {}, {}, {}, s("ブルース")}));
    // For b no picture is kept, since only its ID3v1 tag is used.
    EXPECT_TRUE(rig.player.shownTag().picture.isEmpty()) << "nothing of the other tag is mixed in";

    rig.view.text1_ = s("3");
    rig.player.PlayFile();
    // With no tag at all, the six tag cells are empty, the name is still shown, and no box
    // appears.
    EXPECT_EQ(rig.view.strip.mid(0, 7), (QStringList{{}, {}, {}, {}, {}, {}, s("c.mp3")}));
    EXPECT_TRUE(rig.boxes.messages.isEmpty()) << rig.boxes.messages.join(u'\n').toStdString();
}

// With the file gone, one box is expected for the tag and one for the size, while the folder cell
// is still filled and the size cell is left empty.
TEST(Player, TagGetOfAVanishedFileReportsAndFillsWhatItCan)
{
    Rig rig({s("x.mp3")});
    QFile::remove(rig.path(s("x.mp3")));
    rig.player.tagGet(rig.path(s("x.mp3")));
    ASSERT_EQ(rig.boxes.messages.size(), 2); // the tag and the size
    EXPECT_TRUE(rig.boxes.messages[0].startsWith(QStringLiteral("tagGet(Kestrune;2;")));
    EXPECT_EQ(rig.view.strip.value(8), rig.folder());
    EXPECT_EQ(rig.view.strip.value(7), QString());
}

TEST(Player, CdTrackArithmetic)
{
    Rig rig({s("Track01.cda"), s("Track02.cda"), s("Track03.cda")});
    // Track lengths in ms; track 3 is 270000 ms, that is 4:30.
    rig.device.setCdTracks({60000, 90000, 4 * 60000 + 30000});
    rig.view.text1_ = QStringLiteral("3");
    rig.player.PlayFile();
    EXPECT_EQ(rig.player.CdPlaying, 1);
    EXPECT_EQ(rig.device.TimeFormat(), MediaDevice::FormatTmsf);
    EXPECT_EQ(rig.device.From(), 3);
    // TMSF values pack the track into the low byte, minutes into the next and seconds into the
    // third: 4:30 on track 3 is 3 + (4 << 8) + (30 << 16).
    EXPECT_EQ(rig.device.To(), 3 + (4 << 8) + (30 << 16));
    EXPECT_EQ(rig.player.LengthSeconds, 270);
    EXPECT_EQ(rig.view.maximum, 270);
    EXPECT_EQ(rig.items().selectedNumber(), 3);
    rig.device.advance(800);
    EXPECT_EQ(rig.view.positionText.section(u'/', 1), QStringLiteral("4:30"));
    rig.player.seek(125); // 2:05 into track 3
    // 125 s becomes 2:05, packed with the track number 3.
    EXPECT_EQ(rig.device.From(), (2 << 8) + (5 << 16) + 3);
    EXPECT_EQ(rig.device.Position() & 0xFF, 3);
    EXPECT_EQ((rig.device.Position() >> 8) & 0xFF, 2);
    EXPECT_EQ((rig.device.Position() >> 16) & 0xFF, 5);
}

TEST(PlaybackText, SizesAndPositions)
{
    struct Case {
        qint64 bytes;
        const char *text;
    } sizes[] = {{3528192, "3.528192"}, {5000000, "5"}, {99, "0.000099"}, {0, "0"}, {1500, "0.0015"},
                 {123456789012, "123456.789012"}};
    for (const Case &c : sizes)
        EXPECT_EQ(sizeMbText(c.bytes), s(c.text)) << c.bytes;
    EXPECT_EQ(positionText(65, 270), QStringLiteral("1:05/4:30"));
    // Minutes are not folded into hours: 3605 s reads 60:05.
    EXPECT_EQ(positionText(3605, 7200), QStringLiteral("60:05/120:00"));
    // The length argument carries no track byte; both values read as minutes and seconds.
    EXPECT_EQ(cdPositionText(3 + (2 << 8) + (5 << 16), (4 << 8) + (30 << 16)), QStringLiteral("2:05/4:30"));
}

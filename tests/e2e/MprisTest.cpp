// The real program driven over the session bus as the desktop's media keys and
// sound menu drive it (gdbus, and playerctl where installed): play, pause, next
// with its change signal, the tag's title, loop, shuffle and volume stored at
// quit; a second copy and a program without a bus play on regardless.
#include "Audio.h"
#include "E2e.h"

#include "platform/Cp932.h"
#include "support/AudioFiles.h"
#include "tags/ID3Module.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <iostream>

using namespace kestrune;

namespace {

// Anchored pattern for the main window's title, handed to waitForWindow; the escaped dot matches
// only a literal dot, so "Kestrune 1.20" matches and "Kestrune 1x20" does not.
const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");
// The bus name the running program is expected to own; haveBusName and GetConnectionUnixProcessID
// both ask about this exact name.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kestrune");
// Every call goes to this one object path, whichever interface the method or property belongs to.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
// Default interface for get and set, so root-interface properties such as Identity and CanQuit
// must name org.mpris.MediaPlayer2 explicitly.
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString s(const char *t) { return QString::fromUtf8(t); }

// Pixel offsets inside the main window passed to e2e::App::click; the stop button on the same
// transport row is clicked at x 86 further down.
constexpr int kPlayX = 22, kTransportY = 14;
constexpr int kFirstRowX = 150, kFirstRowY = 82; // the tree's first row

// A call on the player's object; the reply as gdbus prints it.
QString call(const QString &method, const QStringList &args = {})
{
    // Runs "gdbus call --session --dest kService --object-path kPath --method M args..." and
    // returns its text, so callers compare replies in gdbus's printed form, such as
    // "(<'Playing'>,)".
    return e2e::run(s("gdbus"), QStringList{s("call"), s("--session"), s("--dest"), kService, s("--object-path"),
                                            kPath, s("--method"), method} + args);
}
QString get(const QString &property, const QString &interface = kPlayer)
{
    // Properties.Get takes the interface first and the property second; the reply is the variant
    // wrapped in a one-element tuple.
    return call(s("org.freedesktop.DBus.Properties.Get"), {interface, property});
}
void set(const QString &property, const QString &value)
{
    // The value must already be in gdbus's variant syntax, such as "<0.37>" or "<'Playlist'>"; the
    // reply is dropped, so callers read the property back with get to check it took.
    call(s("org.freedesktop.DBus.Properties.Set"), {kPlayer, property, value});
}
qint64 position()
{
    // A reply of "(<int64 15200000>,)" yields 15200000 microseconds; any other text, such as an
    // error from a failed call, yields -1, which fails every lower-bound check below.
    const QRegularExpressionMatch m = QRegularExpression(s("^\\(<int64 (\\d+)>,\\)$")).match(get(s("Position")));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
bool statusBecomes(const char *status)
{
    // Polls until the status text matches exactly, e.g. statusBecomes("Paused") waits for
    // "(<'Paused'>,)"; it returns false if the deadline in waitUntil passes first.
    return e2e::waitUntil([&] { return get(s("PlaybackStatus")) == s("(<'%1'>,)").arg(s(status)); });
}

// A portable folder whose root list names its "music" folder with two tagged tones.
struct Player {
    e2e::App app;
    QString id;

    // repeatFile becomes the RepeatFile value under [再生方法]; the default "All" is used where Next
    // must reach a second file, "One" elsewhere. The whole file is CP932-encoded with CRLF line
    // ends, the same way ini() decodes it.
    explicit Player(const char *repeatFile = "All")
    {
        QDir().mkpath(app.file(s("music")));
        // The root list holds the absolute path of the music folder followed by CRLF.
        app.writeFile(s("RootList.txt"), app.file(s("music")).toUtf8() + "\r\n");
        app.writeFile(s("status.ini"),
                      cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                      "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n"
                                      "[再生方法]\r\nRepeatFile=%1\r\nRepeatFileLoop=0\r\n"
                                      "RepeatFolder=One\r\nRepeatFolderLoop=0\r\n")
                                        .arg(s(repeatFile))));
    }
    // An ASSERT inside this void helper returns only from the helper, so the caller carries on
    // after a failed tone or tag, though the test is already marked failed.
    void addTone(const char *name, int hz, const char *title)
    {
        // The last argument is the length in seconds: 20 here gives the 20000000 µs mpris:length
        // checked below.
        ASSERT_TRUE(test::makeTone(app.file(s("music/") + s(name)), hz, 20));
        ID3Tag tag;
        tag.Title = s(title);
        tag.Artist = s("歌手");
        tag.Album = s("アルバム");
        tag.Genre = s("アニメ");
        ASSERT_TRUE(ID3Write(app.file(s("music/") + s(name)), tag));
    }
    // The window id stored here is what click and closeWindow need, so start must run before
    // either. The 800 ms pause lets the window settle before the first click.
    void start()
    {
        app.start();
        id = app.waitForWindow(kMainTitle);
        ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
        QThread::msleep(800);
    }
    void click(int x, int y) const { e2e::App::click(id, x, y); }
    QString ini() const { return cp932::decode(app.readFile(s("status.ini"))); }
};

// Asks the bus daemon itself whether kService has an owner; only the exact reply "(true,)" counts,
// so a failed call reads as no owner.
bool haveBusName()
{
    return e2e::run(s("gdbus"), {s("call"), s("--session"), s("--dest"), s("org.freedesktop.DBus"),
                                 s("--object-path"), s("/org/freedesktop/DBus"), s("--method"),
                                 s("org.freedesktop.DBus.NameHasOwner"), kService}) == s("(true,)");
}

} // namespace

TEST(Mpris, MediaKeysPlayPauseAndSkipAndTheMenuSeesTheTagsAndSettingsAreStoredAtQuit)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // Two tones at 440 and 660 Hz so toneRuns can tell which file is sounding; the default
    // RepeatFile=All lets Next move on to the second.
    Player p;
    p.addTone("1.mp3", 440, "テスト曲 ～①");
    p.addTone("2.mp3", 660, "次の曲");
    p.start();
    // The name appears only some time after the window, so every bus call waits for it first.
    ASSERT_TRUE(e2e::waitUntil(haveBusName));
    EXPECT_EQ(get(s("Identity"), s("org.mpris.MediaPlayer2")), s("(<'Kestrune'>,)"));
    EXPECT_EQ(get(s("DesktopEntry"), s("org.mpris.MediaPlayer2")), s("(<'kestrune'>,)"));
    EXPECT_EQ(get(s("CanQuit"), s("org.mpris.MediaPlayer2")), s("(<true>,)"));
    // With no folder listed there is nothing to skip to.
    EXPECT_EQ(get(s("CanGoNext")), s("(<false>,)")) << "no play list yet";

    // Clicking the tree's first row lists the music folder, after which CanGoNext turns true.
    p.click(kFirstRowX, kFirstRowY); // list the folder
    EXPECT_TRUE(e2e::waitUntil([] { return get(s("CanGoNext")) == s("(<true>,)"); }));
    EXPECT_EQ(get(s("PlaybackStatus")), s("(<'Stopped'>,)"));

    // The recorder is started before playback so rec.waitFor(true) can hear the first sound and
    // rec.stop() later returns the whole run of tones.
    e2e::Recorder rec;
    rec.start();
    call(s("org.mpris.MediaPlayer2.Player.PlayPause"));
    EXPECT_TRUE(rec.waitFor(true)) << "PlayPause plays the folder's file";
    EXPECT_TRUE(statusBecomes("Playing"));

    // The tag's CP932 title, decoded, with the rest of the strip's fields.
    const QString meta = get(s("Metadata"));
    EXPECT_TRUE(meta.contains(s("'xesam:title': <'テスト曲 ～①'>"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(s("'xesam:artist': <['歌手']>"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(s("'xesam:album': <'アルバム'>"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(s("'xesam:genre': <['アニメ']>"))) << meta.toStdString();
    // 20 s tone × 1000000 = 20000000 µs.
    EXPECT_TRUE(meta.contains(s("'mpris:length': <int64 20000000>"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(s("'xesam:url': <'file://") + p.app.file(s("music/1.mp3")) + s("'>")))
        << meta.toStdString();
    // playerctl checks run only where it is installed; "-p kestrune" picks the player by the part
    // of the bus name after org.mpris.MediaPlayer2.
    if (!QStandardPaths::findExecutable(s("playerctl")).isEmpty()) {
        EXPECT_EQ(e2e::run(s("playerctl"), {s("-p"), s("kestrune"), s("metadata"), s("title")}), s("テスト曲 ～①"));
        EXPECT_EQ(e2e::run(s("playerctl"), {s("-p"), s("kestrune"), s("status")}), s("Playing"));
    }

    call(s("org.mpris.MediaPlayer2.Player.Pause"));
    EXPECT_TRUE(statusBecomes("Paused"));
    EXPECT_TRUE(rec.waitFor(false)) << "paused";
    // A second Pause must not toggle back to playing the way PlayPause would.
    call(s("org.mpris.MediaPlayer2.Player.Pause"));
    EXPECT_EQ(get(s("PlaybackStatus")), s("(<'Paused'>,)")) << "Pause while paused stays paused";
    call(s("org.mpris.MediaPlayer2.Player.PlayPause"));
    EXPECT_TRUE(statusBecomes("Playing"));
    EXPECT_TRUE(rec.waitFor(true)) << "resumed";

    // The position slider's moves: to a place in this track, back by ten seconds; another track's id is ignored.
    const QRegularExpressionMatch trackId =
        QRegularExpression(s("'mpris:trackid': <objectpath '([^']+)'>")).match(meta);
    // SetPosition needs the current track's id, taken from the Metadata read while the first file
    // played.
    ASSERT_TRUE(trackId.hasMatch()) << meta.toStdString();
    // 15 s into the 20 s track; the check allows 15 to 18 s because playback keeps running between
    // the call and each poll.
    call(s("org.mpris.MediaPlayer2.Player.SetPosition"), {trackId.captured(1), s("15000000")});
    EXPECT_TRUE(e2e::waitUntil([] { return position() >= 15'000'000 && position() < 18'000'000; })) << position();
    // "--" stops gdbus from reading "-10000000" as an option. Seek is relative, so about 15 s plus
    // elapsed time minus 10 s lands between 5 and 8 s.
    call(s("org.mpris.MediaPlayer2.Player.Seek"), {s("--"), s("-10000000")});
    EXPECT_TRUE(e2e::waitUntil([] { return position() >= 5'000'000 && position() < 8'000'000; })) << position();
    // An id that is not the current track's must change nothing: after 300 ms the position is
    // still at least 5 s, not 1 s.
    call(s("org.mpris.MediaPlayer2.Player.SetPosition"), {s("/org/kestrune/track/999"), s("1000000")});
    QThread::msleep(300);
    EXPECT_GE(position(), 5'000'000);

    // Next: the second file sounds and the bus hears of its title.
    QProcess monitor;
    // The monitor starts before Next and gets 500 ms to subscribe, so the PropertiesChanged signal
    // is not missed.
    monitor.start(s("gdbus"), {s("monitor"), s("--session"), s("--dest"), kService});
    ASSERT_TRUE(monitor.waitForStarted());
    QThread::msleep(500);
    call(s("org.mpris.MediaPlayer2.Player.Next"));
    QByteArray seen;
    // Output is accumulated across polls because the signal can arrive split over several reads;
    // the 100 ms wait keeps each poll short.
    const bool signalled = e2e::waitUntil([&] {
        monitor.waitForReadyRead(100);
        seen += monitor.readAll();
        const QString text = QString::fromUtf8(seen);
        return text.contains(s("PropertiesChanged")) && text.contains(s("'xesam:title': <'次の曲'>"));
    });
    EXPECT_TRUE(signalled) << seen.toStdString();
    // Killed and then reaped so no gdbus process outlives the test.
    monitor.kill();
    monitor.waitForFinished();
    // A second more of the 660 Hz tone so the recording holds a run of it.
    QThread::msleep(1000);
    // At least two runs are needed: the last must be the second file's 660 Hz, and the one before
    // it the first file's 440 Hz.
    const std::vector<int> runs = e2e::toneRuns(rec.stop(), {440, 660});
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[runs.size() - 2], 440);
    EXPECT_EQ(runs.back(), 660) << "Next plays the next file";

    // Loop, shuffle and volume, as the settings dialog and the slider set them.
    EXPECT_EQ(get(s("Volume")), s("(<1.0>,)"));
    set(s("LoopStatus"), s("<'Playlist'>"));
    set(s("Shuffle"), s("<true>"));
    set(s("Volume"), s("<0.37>"));
    // Each value is read back over the bus after Set, since set ignores the reply.
    EXPECT_EQ(get(s("LoopStatus")), s("(<'Playlist'>,)"));
    EXPECT_EQ(get(s("Shuffle")), s("(<true>,)"));
    EXPECT_EQ(get(s("Volume")), s("(<0.37>,)"));

    // Raise brings the minimised window back.
    auto hidden = [&] { return e2e::run(s("xprop"), {s("-id"), p.id, s("_NET_WM_STATE")}).contains(s("HIDDEN")); };
    // xdotool minimises the window, and hidden() then finds HIDDEN in its _NET_WM_STATE.
    e2e::run(s("xdotool"), {s("windowminimize"), p.id});
    EXPECT_TRUE(e2e::waitUntil(hidden));
    call(s("org.mpris.MediaPlayer2.Raise"));
    EXPECT_TRUE(e2e::waitUntil([&] { return !hidden(); })) << "Raise shows the window";

    // Quit over the bus must end the program through its normal shutdown, which writes status.ini.
    call(s("org.mpris.MediaPlayer2.Quit"));
    ASSERT_TRUE(p.app.waitForExit()) << "Quit ends the program";
    const QString ini = p.ini();
    // Volume 0.37 is stored as the percentage 37.
    EXPECT_TRUE(ini.contains(s("volome=37"))) << ini.toStdString();
    // LoopStatus Playlist with Shuffle true is expected in the file as RepeatFile=Rnd followed
    // directly by RepeatFileLoop=1.
    EXPECT_TRUE(ini.contains(s("RepeatFile=Rnd\r\nRepeatFileLoop=1"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(s("Form1Width="))) << "the whole shutdown sequence ran";
}

// Each file's length, read from Metadata while it plays, must be within 10 ms (10000 µs) of the
// tone's real length.
TEST(Mpris, LengthsAreExactToTheMillisecond)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // RepeatFile=One with two untagged files: a 6.5 s WAV and a 7.5 s MP3.
    Player p("One");
    ASSERT_TRUE(test::makeTone(p.app.file(s("music/1.wav")), 440, 6.5));
    ASSERT_TRUE(test::makeTone(p.app.file(s("music/2.mp3")), 660, 7.5));
    p.start();
    ASSERT_TRUE(e2e::waitUntil(haveBusName));
    p.click(kFirstRowX, kFirstRowY);
    ASSERT_TRUE(e2e::waitUntil([] { return get(s("CanGoNext")) == s("(<true>,)"); }));
    const QRegularExpression length(s("'mpris:length': <int64 (\\d+)>"));
    // The first pass starts the first file with PlayPause; the second moves on with Next. Each
    // pass waits until Metadata mentions its file name before reading the length.
    for (const auto &[file, us] : {std::pair{"1.wav", 6'500'000}, std::pair{"2.mp3", 7'500'000}}) {
        SCOPED_TRACE(file);
        call(s("org.mpris.MediaPlayer2.Player.") + s(file[0] == '1' ? "PlayPause" : "Next"));
        QString meta;
        ASSERT_TRUE(e2e::waitUntil([&] {
            meta = get(s("Metadata"));
            return meta.contains(s(file));
        }));
        const QRegularExpressionMatch m = length.match(meta);
        ASSERT_TRUE(m.hasMatch()) << meta.toStdString();
        // The measured length is printed even when it passes, to show how close it came.
        std::cout << file << ": mpris:length " << m.captured(1).toStdString() << " us\n";
        EXPECT_NEAR(m.captured(1).toDouble(), us, 10'000) << meta.toStdString();
        // The position must lie between 0 and the track's length.
        const qint64 at = position();
        EXPECT_GE(at, 0);
        EXPECT_LE(at, us);
    }
    // Stop, then Quit, so the program exits from the stopped state.
    call(s("org.mpris.MediaPlayer2.Player.Stop"));
    call(s("org.mpris.MediaPlayer2.Quit"));
    EXPECT_TRUE(p.app.waitForExit());
}

TEST(Mpris, ASeekFarPastTheEndEndsTheTrackQuietly)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // One file only, with RepeatFile=One.
    Player p("One");
    p.addTone("1.mp3", 440, "長い曲");
    p.start();
    ASSERT_TRUE(e2e::waitUntil(haveBusName));
    p.click(kFirstRowX, kFirstRowY);
    e2e::Recorder rec;
    rec.start();
    // Play, not PlayPause, starts playback here.
    call(s("org.mpris.MediaPlayer2.Player.Play"));
    ASSERT_TRUE(statusBecomes("Playing"));
    EXPECT_TRUE(rec.waitFor(true));

    // The largest offset a client can send: the sum would overflow; the track ends instead.
    call(s("org.mpris.MediaPlayer2.Player.Seek"), {s("--"), s("9223372036854775807")});
    EXPECT_TRUE(statusBecomes("Stopped")) << "one file only: the end of the track ends playback";
    EXPECT_TRUE(rec.waitFor(false)) << "silent well before the 20 s the track lasts";
    rec.stop();
    // The smallest int64 offset, again after "--"; with playback stopped the program must keep
    // running and report nothing.
    call(s("org.mpris.MediaPlayer2.Player.Seek"), {s("--"), s("-9223372036854775808")}); // stopped: ignored
    EXPECT_TRUE(p.app.running());
    EXPECT_TRUE(p.app.reports().isEmpty()) << p.app.reports().join(u'\n').toStdString();
    // Closing the window rather than Quit ends this run.
    e2e::App::closeWindow(p.id);
    ASSERT_TRUE(p.app.waitForExit());
}

TEST(Mpris, ASecondCopyFindsTheNameTakenAndPlaysOn)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // The first copy starts first and takes the bus name.
    Player first;
    first.addTone("1.mp3", 440, "one");
    first.start();
    ASSERT_TRUE(e2e::waitUntil(haveBusName));
    // The reply has the form "(uint32 PID,)" and is compared as text after the second copy has
    // run.
    const QString owner = e2e::run(s("gdbus"), {s("call"), s("--session"), s("--dest"), s("org.freedesktop.DBus"),
                                                s("--object-path"), s("/org/freedesktop/DBus"), s("--method"),
                                                s("org.freedesktop.DBus.GetConnectionUnixProcessID"), kService});

    // A second portable folder, with its own tone at 660 Hz.
    Player second;
    second.addTone("1.mp3", 660, "two");
    second.start();
    // The second copy lists its folder and is then driven by mouse clicks, not over the bus.
    second.click(kFirstRowX, kFirstRowY);
    QThread::msleep(300);
    e2e::Recorder rec;
    rec.start();
    second.click(kPlayX, kTransportY);
    EXPECT_TRUE(rec.waitFor(true)) << "the second copy plays";
    second.click(86, kTransportY); // stop
    EXPECT_TRUE(rec.waitFor(false));
    rec.stop();
    EXPECT_TRUE(second.app.running());
    EXPECT_EQ(e2e::run(s("gdbus"), {s("call"), s("--session"), s("--dest"), s("org.freedesktop.DBus"),
                                    s("--object-path"), s("/org/freedesktop/DBus"), s("--method"),
                                    s("org.freedesktop.DBus.GetConnectionUnixProcessID"), kService}),
              owner)
        << "the name stays with the first copy";
    // The recorded owner must be the first copy's process.
    EXPECT_EQ(owner, s("(uint32 %1,)").arg(first.app.pid()));
    e2e::App::closeWindow(second.id);
    EXPECT_TRUE(second.app.waitForExit());
    // The second copy's exit must not release a name it never held.
    EXPECT_TRUE(haveBusName()) << "and stays when the second copy ends";
    call(s("org.mpris.MediaPlayer2.Quit"));
    EXPECT_TRUE(first.app.waitForExit());
    // Once the first copy quits, nobody owns the name.
    EXPECT_FALSE(haveBusName());
}

TEST(Mpris, WithoutASessionBusTheProgramStartsAndPlays)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    Player p;
    p.addTone("1.mp3", 440, "one");
    // The program is pointed at a socket path inside its own folder where no bus listens.
    p.app.setEnv(s("DBUS_SESSION_BUS_ADDRESS"), s("unix:path=") + p.app.file(s("no-bus")));
    p.start();
    p.click(kFirstRowX, kFirstRowY);
    QThread::msleep(300);
    e2e::Recorder rec;
    rec.start();
    p.click(kPlayX, kTransportY);
    EXPECT_TRUE(rec.waitFor(true)) << "plays without a bus";
    rec.stop();
    // haveBusName runs with the test's own environment, so this checks the real session bus holds
    // no such name.
    EXPECT_FALSE(haveBusName());
    e2e::App::closeWindow(p.id);
    EXPECT_TRUE(p.app.waitForExit());
    // Even without a bus, closing the window writes status.ini with the volume still at 100.
    EXPECT_TRUE(p.ini().contains(s("volome=100")));
    EXPECT_FALSE(p.app.output().contains(s("Kestrune: "))) << p.app.output().toStdString();
}

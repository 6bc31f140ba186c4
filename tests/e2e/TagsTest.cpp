// The real program showing the tags modern files carry: ID3v2.4 in UTF-8,
// ID3v2.3 in UTF-16 and with CP932 bytes in a frame marked ISO-8859-1, Vorbis
// comments in FLAC and MP4 atoms in M4A, each in the strip (screenshots) and
// in the media controls' metadata (gdbus and playerctl); a file with both an
// ID3v1 and an ID3v2 tag shows its ID3v1 text, and the pictures reach the
// media controls from the file or its folder.
#include "E2e.h"

#include "platform/Cp932.h"
#include "support/AudioFiles.h"
#include "support/TagFixtures.h"
#include "tags/ID3Module.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");
// The MPRIS bus name the program must own; every gdbus call below is sent to it.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kestrune");

// s reads its argument as UTF-8, so the Japanese literals keep their characters; b keeps raw bytes
// as they are.
QString s(const char *t) { return QString::fromUtf8(t); }
QByteArray b(const char *t) { return QByteArray(t); }

// A point inside the first row of the main window's list at the window size set below, clicked to
// select the first file.
constexpr int kFirstRowX = 150, kFirstRowY = 82;

QString call(const QString &method, const QStringList &args = {})
{
    // Calls a method on the program's MPRIS object through gdbus and returns its output; args
    // follow the method name.
    return e2e::run(s("gdbus"), QStringList{s("call"), s("--session"), s("--dest"), kService, s("--object-path"),
                                            s("/org/mpris/MediaPlayer2"), s("--method"), method} + args);
}
QString metadata()
{
    // The Player interface's Metadata property, returned as gdbus's text form, which the loop
    // searches with plain string matches.
    return call(s("org.freedesktop.DBus.Properties.Get"), {s("org.mpris.MediaPlayer2.Player"), s("Metadata")});
}
bool haveBusName()
{
    // True only when the whole output of NameHasOwner equals "(true,)", meaning the service name
    // has an owner.
    return e2e::run(s("gdbus"), {s("call"), s("--session"), s("--dest"), s("org.freedesktop.DBus"),
                                 s("--object-path"), s("/org/freedesktop/DBus"), s("--method"),
                                 s("org.freedesktop.DBus.NameHasOwner"), kService}) == s("(true,)");
}

} // namespace

TEST(Tags, Id3v2VorbisAndMp4TagsShowInTheStripAndTheMediaControls)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    const QString music = app.file(s("music"));
    QDir().mkpath(music);
    // RootList.txt names the music folder, UTF-8 with a CRLF line end.
    app.writeFile(s("RootList.txt"), music.toUtf8() + "\r\n");
    // A fixed window, 12000 x 7500 twips (800 x 500 px) at 900, 600, so kFirstRowX and kFirstRowY
    // fall on the first row.
    app.writeFile(s("status.ini"), cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=12000\r\n"
                                                   "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n"
                                                   "[再生方法]\r\nRepeatFile=All\r\nRepeatFileLoop=0\r\n"
                                                   "RepeatFolder=One\r\nRepeatFolderLoop=0\r\n")));
    const QString cache = app.file(s("cache"));
    // Points the cache into the app's files, so the path of the cached picture can be predicted
    // below.
    app.setEnv(s("XDG_CACHE_HOME"), cache);

    // The bytes embedded in the FLAC file; their SHA-256 names the cached copy checked below.
    const QByteArray picture = test::pngOfSize(1000);
    const struct {
        const char *name;
        const char *title;
        const char *artist;
    } files[] = {
        {"1 v24.mp3", "二・四の題名", "歌手 UTF-8"},
        {"2 v23 utf16.mp3", "ユーティーエフ十六", "Artist ～①"},
        {"3 cp932.mp3", "テスト", "歌手"},
        {"4 vorbis.flac", "フラックの曲", "Artist FLAC"},
        {"5 mp4.m4a", "エムフォーエー", "Artist M4A"},
        {"6 both.mp3", "ID3v1 の題名", "ID3v1 歌手"},
    };
    // The leading digits order the files 1 to 6, the order the loop steps through with Next.
    for (const auto &f : files)
        ASSERT_TRUE(test::makeTone(music + u'/' + s(f.name), 440, 30)) << f.name;
    auto path = [&](int i) { return music + u'/' + s(files[i].name); };
    // textPayload's first argument is the ID3v2 text encoding byte: 3 is UTF-8, 1 UTF-16 with a
    // BOM, 0 ISO-8859-1.
    ASSERT_TRUE(test::prependTo(path(0), test::id3v2Tag(4, {{"TIT2", test::textPayload(3, files[0].title)},
                                                            {"TPE1", test::textPayload(3, files[0].artist)}})));
    ASSERT_TRUE(test::prependTo(path(1),
                                test::id3v2Tag(3, {{"TIT2", test::textPayload(1, test::utf16Bom(s(files[1].title)))},
                                                   {"TPE1", test::textPayload(1, test::utf16Bom(s(files[1].artist)))}})));
    // Encoding byte 0 marks these frames ISO-8859-1 while the bytes are CP932; the loop expects
    // files[2]'s title and artist.
    ASSERT_TRUE(test::prependTo(path(2), test::id3v2Tag(3, {{"TIT2", test::textPayload(0, b("\x83\x65\x83\x58\x83\x67"))},
                                                            {"TPE1", test::textPayload(0, b("\x89\xcc\x8e\xe8"))}})));
    // writeTags fills the FLAC file's Vorbis comments and the M4A's atoms; only the FLAC gets the
    // picture, which the artUrl check depends on.
    ASSERT_TRUE(test::writeTags(path(3), {s(files[3].title), s(files[3].artist), s("アルバム"), s("2020-05-05"), {}, {},
                                          picture}));
    ASSERT_TRUE(test::writeTags(path(4), {s(files[4].title), s(files[4].artist), {}, {}, {}, {}, {}}));
    // The file first gets an ID3v2 tag, then ID3Write adds an ID3v1 one; the loop expects the
    // ID3v1 text.
    ASSERT_TRUE(test::prependTo(path(5), test::id3v2Tag(4, {{"TIT2", test::textPayload(3, "ID3v2 の題名")},
                                                            {"TPE1", test::textPayload(3, "ID3v2 歌手")}})));
    ID3Tag v1;
    v1.Title = s(files[5].title);
    v1.Artist = s(files[5].artist);
    ASSERT_TRUE(ID3Write(path(5), v1));
    // The folder picture for files without an embedded one; its name is expected in the URL as
    // written here.
    app.writeFile(s("music/Cover.JPG"), b("\xFF\xD8\xFF\xE0 a folder picture"));

    app.start();
    const QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    // No gdbus call can reach the program until it owns the bus name.
    ASSERT_TRUE(e2e::waitUntil(haveBusName));
    QThread::msleep(500);
    e2e::App::click(id, kFirstRowX, kFirstRowY);
    QThread::msleep(500);
    call(s("org.mpris.MediaPlayer2.Player.Play"));
    // The playerctl checks run only when it is installed.
    const bool playerctl = !QStandardPaths::findExecutable(s("playerctl")).isEmpty();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(files[i].name);
        // Next moves one file on; the wait below matches on xesam:url, so each check reads the
        // intended file's metadata.
        if (i > 0)
            call(s("org.mpris.MediaPlayer2.Player.Next"));
        // Percent-encoded, so the spaces in the file names appear as %20, as the url match needs.
        const QString url = QString::fromUtf8(QUrl::fromLocalFile(path(i)).toEncoded());
        QString meta;
        ASSERT_TRUE(e2e::waitUntil([&] { return (meta = metadata()).contains(s("'xesam:url': <'%1'>").arg(url)); }))
            << meta.toStdString();
        EXPECT_TRUE(meta.contains(s("'xesam:title': <'%1'>").arg(s(files[i].title)))) << meta.toStdString();
        EXPECT_TRUE(meta.contains(s("'xesam:artist': <['%1']>").arg(s(files[i].artist)))) << meta.toStdString();
        if (playerctl) {
            EXPECT_EQ(e2e::run(s("playerctl"), {s("-p"), s("kestrune"), s("metadata"), s("title")}), s(files[i].title));
            EXPECT_EQ(e2e::run(s("playerctl"), {s("-p"), s("kestrune"), s("metadata"), s("artist")}), s(files[i].artist));
        }
        // The embedded picture, cached under its hash; the folder's cover for the others.
        const QString art = i == 3 ? s("file://") + cache + s("/kestrune/")
                                         + QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex())
                                         + s(".png")
                                   : s("file://") + music + s("/Cover.JPG");
        // Only the FLAC (i == 3) embeds a picture, so its art is the cached PNG named by the
        // SHA-256 hex; the others fall back to the folder's Cover.JPG.
        EXPECT_TRUE(meta.contains(s("'mpris:artUrl': <'%1'>").arg(art))) << meta.toStdString();
        QThread::msleep(300);
        e2e::App::screenshot(id, s("tags-strip-%1.png").arg(i + 1));
    }
    EXPECT_TRUE(app.reports().isEmpty()) << app.reports().join(u'\n').toStdString();
    // Ends the program over MPRIS rather than through the window manager.
    call(s("org.mpris.MediaPlayer2.Quit"));
    EXPECT_TRUE(app.waitForExit());
}

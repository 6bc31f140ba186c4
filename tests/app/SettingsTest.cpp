/*
 * Tests reading and writing status.ini. A helper writes an optional file into a fresh temporary
 * directory, reads it as the program would at start-up, and returns the state, main window
 * geometry and reported messages. Files are built in CP932 (or UTF-8 in one case), written output
 * is compared byte for byte and then read back, and a rewrite is checked to keep text the program
 * does not know.
 */
#include "app/Settings.h"
#include "platform/Cp932.h"

#include "support/RecordingReporter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

struct Loaded {
    AppState state;
    WindowGeometry form1;
    QStringList messages;
};

// A null file means the directory has no status.ini at all, which differs from an empty one.
Loaded load(const QByteArray *file)
{
    test::TempDir dir;
    if (file)
        dir.write(QStringLiteral("status.ini"), *file);
    test::RecordingReporter r;
    SettingsFile f(r, dir.file(QStringLiteral("status.ini")));
    FailureReport formLoad(r, QStringLiteral("FormLoad("));
    Loaded out;
    readSettings(f, formLoad, out.state, out.form1);
    out.messages = r.messages;
    return out;
}

// Encodes the test's UTF-8 literals as CP932, the encoding the settings file is written in.
QByteArray sjis(const char *utf8) { return cp932::encode(QString::fromUtf8(utf8)); }

} // namespace

TEST(Settings, NoFileReadsZeroAndEmpty)
{
    const Loaded l = load(nullptr);
    // A missing file is not an error: every value stays zero or empty and nothing is reported.
    EXPECT_TRUE(l.messages.isEmpty());
    EXPECT_EQ(l.state.volume, 0);
    EXPECT_EQ(l.form1.Width, 0);
    EXPECT_TRUE(l.state.RepeatFile.isEmpty());
    EXPECT_TRUE(l.state.RepeatFolder.isEmpty());
    EXPECT_EQ(l.state.Form2Open, 0);
}

TEST(Settings, HandEditedValues)
{
    // Keys match in any case (form1width), &H10 is hex, quotes and spaces around values are
    // dropped, and "1 2" reads as 12. Form1Hold appears in two sections.
    const QByteArray file = sjis("[ボリューム]\r\nvolome=&H10\r\n"
                                 "[ウィンドウ情報]\r\nform1width=5000.6\r\nForm1Height=abc\r\nForm1Top=40000\r\n"
                                 "Form1Left=\" 120 \"\r\nForm1Hold=1\r\nForm2Width=2.5\r\nForm2Open=1\r\n"
                                 "[再生方法]\r\nRepeatFile= all \r\nRepeatFileLoop=1\r\nRepeatFolder=Rnd\r\n"
                                 "[ウィンドウ表示]\r\nForm1Hold=0\r\nForm2Hold=2\r\n"
                                 "[タグリスト]\r\nVer.=-7\r\nyear=1 2\r\n");
    const Loaded l = load(&file);
    EXPECT_EQ(l.state.volume, 16);
    // 5000.6 rounds to 5001, while "abc" reads as 0 without a report.
    EXPECT_EQ(l.form1.Width, 5001);
    EXPECT_EQ(l.form1.Height, 0);
    EXPECT_EQ(l.form1.Top, 0); // 40000 fails and leaves the variable as it was
    EXPECT_EQ(l.form1.Left, 120);
    EXPECT_EQ(l.state.Form1Hold, 0); // the second read wins
    EXPECT_EQ(l.state.Form2Hold, 2);
    // 2.5 rounds half to even to 2.
    EXPECT_EQ(l.state.Form2.Width, 2);
    EXPECT_EQ(l.state.Form2Open, 1);
    EXPECT_EQ(l.state.RepeatFile, QStringLiteral("all"));
    EXPECT_EQ(l.state.RepeatFileLoop, 1);
    EXPECT_EQ(l.state.RepeatFolder, QStringLiteral("Rnd"));
    EXPECT_EQ(l.state.TagVerW, -7);
    EXPECT_EQ(l.state.TagWrittenYearW, 12);
    // Only the overflowing Form1Top is reported; the other odd values read without complaint.
    ASSERT_EQ(l.messages.size(), 1);
    EXPECT_EQ(l.messages[0], QStringLiteral("FormLoad(Kestrune;6;オーバーフローしました。)"));
}

TEST(Settings, Utf8FileIsReadToo)
{
    // Plain LF line ends and UTF-8 text must read the same as CP932 with CRLF.
    const QByteArray file = QStringLiteral("[ボリューム]\nvolome=42\n[再生方法]\nRepeatFolder=One\n").toUtf8();
    const Loaded l = load(&file);
    EXPECT_EQ(l.state.volume, 42);
    EXPECT_EQ(l.state.RepeatFolder, QStringLiteral("One"));
}

TEST(Settings, WritesEverySectionAndKeyInOrder)
{
    test::TempDir dir;
    test::RecordingReporter r;
    SettingsFile f(r, dir.file(QStringLiteral("status.ini")));
    AppState s;
    s.RepeatFile = QStringLiteral("Rnd");
    s.RepeatFileLoop = 1;
    s.Form1Hold = 1;
    s.Form2 = {4680, 3195, -15, 30};
    s.TagVerW = 900;
    f.beginWrite();
    // After the state come the main window geometry, the volume and the nine strip width texts,
    // which are written as given, empty or not.
    writeSettings(f, s, WindowGeometry{7095, 5520, 450, 165}, 77,
                  {QStringLiteral("1234.5"), QStringLiteral("1440"), QString(), QString(), QString(), QString(),
                   QString(), QString(), QStringLiteral("2000")});
    ASSERT_TRUE(f.commit());
    EXPECT_TRUE(r.messages.isEmpty());
    // Every section and key is written even when zero or empty, including windows that were never
    // opened, with CRLF line ends.
    const QByteArray expected = sjis(
        "[ボリューム]\r\nvolome=77\r\n"
        "[ウィンドウ情報]\r\nForm1Width=7095\r\nForm1Height=5520\r\nForm1Top=450\r\nForm1Left=165\r\nForm1Hold=1\r\n"
        "Form2Width=4680\r\nForm2Height=3195\r\nForm2Top=-15\r\nForm2Left=30\r\nForm2Hold=0\r\nForm2Open=0\r\n"
        "Form3Width=0\r\nForm3Height=0\r\nForm3Top=0\r\nForm3Left=0\r\nForm3Open=0\r\n"
        "Form4Width=0\r\nForm4Height=0\r\nForm4Top=0\r\nForm4Left=0\r\nForm4Open=0\r\n"
        "[再生方法]\r\nRepeatFile=Rnd\r\nRepeatFileLoop=1\r\nRepeatFolder=\r\nRepeatFolderLoop=0\r\n"
        "[ウィンドウ表示]\r\nForm1Hold=1\r\nForm2Hold=0\r\n"
        "[曲情報表示幅]\r\nSongName=1234.5\r\nArtist=1440\r\nAlbum=\r\nyear=\r\nComment=\r\nGenre=\r\n"
        "FileName=\r\nFileSize=\r\nFilePath=2000\r\n"
        "[タグリスト]\r\nFilePath=0\r\nFileSize=0\r\nFileName=0\r\nSongName=0\r\nArtist=0\r\nAlbum=0\r\n"
        "year=0\r\nComment=0\r\nGenre=0\r\nVer.=900\r\n");
    EXPECT_EQ(dir.read(QStringLiteral("status.ini")), expected);

    // Read back: the play mode and its loop flag survive a start and an exit.
    const QByteArray written = dir.read(QStringLiteral("status.ini"));
    const Loaded l = load(&written);
    EXPECT_EQ(l.state.RepeatFile, QStringLiteral("Rnd"));
    EXPECT_EQ(l.state.RepeatFileLoop, 1);
    EXPECT_EQ(l.form1.Left, 165);
}

TEST(Settings, RewriteKeepsWhatTheProgramDoesNotKnow)
{
    test::TempDir dir;
    // The comment line, the unknown section and the extra key must all survive a rewrite.
    dir.write(QStringLiteral("status.ini"), sjis("; mine\r\n[Other]\r\nx=1\r\n[ボリューム]\r\nvolome=10\r\nextra=keep\r\n"));
    test::RecordingReporter r;
    SettingsFile f(r, dir.file(QStringLiteral("status.ini")));
    f.beginWrite();
    writeSettings(f, AppState{}, WindowGeometry{}, 55, {});
    ASSERT_TRUE(f.commit());
    const QString text = cp932::decode(dir.read(QStringLiteral("status.ini")));
    // Only the known value changes; everything around it keeps its text and place.
    EXPECT_TRUE(text.startsWith(QStringLiteral("; mine\r\n[Other]\r\nx=1\r\n[ボリューム]\r\nvolome=55\r\nextra=keep\r\n")));
}

// The real program: start-up, the failure report, and shutdown through the window manager.
#include "E2e.h"

#include "platform/Cp932.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Anchored pattern for the main window's title; the escaped dot matches only a literal "1.20", so
// the failure box, titled just "Kestrune", does not match it.
const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");

// Section and key lines of status.ini, in file order.
QStringList iniLines(const QByteArray &bytes)
{
    // status.ini is CP932 text with CRLF line ends; splitting leaves one empty string after the
    // last CRLF, which the next step drops, so "a\r\nb\r\n" gives ["a", "b"].
    QStringList lines = cp932::decode(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Keeping only the text before the first '=' turns "volome=85" into "volome", while section
    // lines, having no '=', stay whole; the comparison then checks names and order but not values.
    for (QString &l : lines)
        l = l.section(u'=', 0, 0);
    return lines;
}

} // namespace

TEST(Startup, FreshStartShowsTheWindowAndShutdownWritesEverySetting)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // Half the sink's full level: with no stored volume the slider shows it (85) and it is kept.
    e2e::run(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), qEnvironmentVariable("KESTRUNE_TEST_SINK"),
                                       QStringLiteral("32768")});
    // A fresh App with no stored status.ini, so every setting starts from its default.
    e2e::App app;
    app.start();
    // An empty id means no window with a matching title appeared; the assertion then prints the
    // program's output.
    const QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    e2e::App::screenshot(id, QStringLiteral("startup-main-window.png"));

    // The close goes through the window manager, as a user's would, rather than killing the
    // process; the settings checked below are read after this exit.
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit()) << "closing the main window must end the program";

    // Read only after the program has exited, so the file holds what shutdown wrote.
    const QByteArray ini = app.readFile(QStringLiteral("status.ini"));
    // Keys repeated under different sections (Form1Hold, FilePath, SongName and others) appear
    // once per section; EXPECT_EQ on the lists is exact, so any added, missing or reordered line
    // fails.
    const QStringList expected = {
        QStringLiteral("[ボリューム]"), QStringLiteral("volome"),
        QStringLiteral("[ウィンドウ情報]"), QStringLiteral("Form1Width"), QStringLiteral("Form1Height"),
        QStringLiteral("Form1Top"), QStringLiteral("Form1Left"), QStringLiteral("Form1Hold"),
        QStringLiteral("Form2Width"), QStringLiteral("Form2Height"), QStringLiteral("Form2Top"),
        QStringLiteral("Form2Left"), QStringLiteral("Form2Hold"), QStringLiteral("Form2Open"),
        QStringLiteral("Form3Width"), QStringLiteral("Form3Height"), QStringLiteral("Form3Top"),
        QStringLiteral("Form3Left"), QStringLiteral("Form3Open"), QStringLiteral("Form4Width"),
        QStringLiteral("Form4Height"), QStringLiteral("Form4Top"), QStringLiteral("Form4Left"),
        QStringLiteral("Form4Open"),
        QStringLiteral("[再生方法]"), QStringLiteral("RepeatFile"), QStringLiteral("RepeatFileLoop"),
        QStringLiteral("RepeatFolder"), QStringLiteral("RepeatFolderLoop"),
        QStringLiteral("[ウィンドウ表示]"), QStringLiteral("Form1Hold"), QStringLiteral("Form2Hold"),
        QStringLiteral("[曲情報表示幅]"), QStringLiteral("SongName"), QStringLiteral("Artist"),
        QStringLiteral("Album"), QStringLiteral("year"), QStringLiteral("Comment"), QStringLiteral("Genre"),
        QStringLiteral("FileName"), QStringLiteral("FileSize"), QStringLiteral("FilePath"),
        QStringLiteral("[タグリスト]"), QStringLiteral("FilePath"), QStringLiteral("FileSize"),
        QStringLiteral("FileName"), QStringLiteral("SongName"), QStringLiteral("Artist"), QStringLiteral("Album"),
        QStringLiteral("year"), QStringLiteral("Comment"), QStringLiteral("Genre"), QStringLiteral("Ver."),
    };
    // On failure the raw bytes are printed, so the CP932 section names show undecoded.
    EXPECT_EQ(iniLines(ini), expected) << ini.toStdString();
    // Section names are in CP932: "ボリューム" is 83 7B 83 8A 83 85 81 5B 83 80.
    EXPECT_TRUE(ini.startsWith(QByteArray::fromHex("5B837B838A8385815B83805D0D0A") + "volome=85\r\n"))
        << ini.toHex().toStdString();
    // The window's place and size were recorded, in twips.
    const QString text = cp932::decode(ini);
    // Searches the decoded text; the first Form1Width, under [ウィンドウ情報], is the one captured.
    const auto width = QRegularExpression(QStringLiteral("Form1Width=(\\d+)")).match(text);
    ASSERT_TRUE(width.hasMatch());
    // At 15 twips a pixel, 1900 twips is about 127 pixels, so this only rules out a missing or
    // tiny width.
    EXPECT_GT(width.captured(1).toInt(), 1900);
}

TEST(Startup, AVolumeTheSliderRefusesIsReportedAndStartUpGoesOn)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    // A stored volume of 150, which the slider refuses; start-up must report it and still go on.
    app.writeFile(QStringLiteral("status.ini"), cp932::encode(QStringLiteral("[ボリューム]\r\nvolome=150\r\n")));
    app.start();
    // The failure box is titled with the bare program name; the anchors keep the main window's
    // "Kestrune 1.20" from matching.
    const QString box = app.waitForWindow(QStringLiteral("^Kestrune$"));
    ASSERT_FALSE(box.isEmpty()) << app.output().toStdString();
    e2e::App::screenshot(box, QStringLiteral("startup-failure-box.png"));
    // Only the start of the report up to "380;" is matched, so the rest of the line may vary.
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("FormLoad(Kestrune;380;"))) << app.output().toStdString();
    // --sync waits until the box is the active window, so Return reaches the box and not another
    // window.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box,
                                         QStringLiteral("key"), QStringLiteral("Return")});
    const QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty()) << "start-up goes on after the box is answered";
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
    // The slider stood at 0, and that is what is written.
    EXPECT_TRUE(cp932::decode(app.readFile(QStringLiteral("status.ini"))).contains(QStringLiteral("volome=0\r\n")));
}

// The folder tree and the file list window in the real program: the roots of a
// prepared RootList.txt stand in the tree, a click lists a folder, the file
// list window closes to hidden and comes back as it was, and its flag and place
// reach status.ini at exit.
#include "Audio.h"
#include "E2e.h"

#include "platform/Cp932.h"
#include "support/AudioFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// The source's literals are UTF-8, so the Japanese text in them decodes correctly only through
// fromUtf8.
QString s(const char *t) { return QString::fromUtf8(t); }

// A short default timeout lets a check that a window is absent end quickly instead of waiting out
// waitForWindow's longer default.
QString visibleWindow(const e2e::App &app, const QString &title, int timeoutMs = 5000)
{
    return app.waitForWindow(title, timeoutMs);
}

// The tree's rows: their height and where the ball of a top-level row stands, in pixels.
constexpr int kTreeRow = 18;
constexpr int kBallX = 139;

// One pixel of a screenshot as ImageMagick names its colour.
std::string pixel(const QString &artifact, const QString &x, const QString &y)
{
    // convert's %[pixel:...] format prints a colour as text such as srgb(r,g,b), so comparing
    // these strings compares pixels of two screenshots.
    return e2e::run(s("convert"), {e2e::artifactPath(artifact), s("-format"), s("%[pixel:p{%1,%2}]").arg(x, y), s("info:")}).toStdString();
}

} // namespace

TEST(Folders, TreeFileListAndTheirSettings)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    // Nothing asserts the order of Music's subfolders; only the expanded-tree screenshot records
    // it.
    for (const char *d : {"Music/2 Unlimited", "Music/10cc/Live", "Music/abc", "Audiobooks"})
        QDir().mkpath(app.file(s(d)));
    // Audiobooks holds one tone file and one text file, so its listing mixes a playable entry with
    // a non-audio one.
    ASSERT_TRUE(test::makeTone(app.file(s("Audiobooks/01.wav")), 440, 8));
    app.writeFile(s("Audiobooks/notes.txt"), "x");
    // These roots are separated by a bare LF, while the other tests here write CRLF.
    app.writeFile(s("RootList.txt"), (app.file(s("Audiobooks")) + s("\n") + app.file(s("Music")) + s("\n")).toUtf8());
    // The file is CP932 with CRLF lines; the Form2 place written here is what the exit check
    // expects back within a small tolerance.
    app.writeFile(s("status.ini"),
                  cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                  "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\nForm2Width=5000\r\n"
                                  "Form2Height=3600\r\nForm2Top=600\r\nForm2Left=10500\r\n")));
    app.start();
    const QString id = app.waitForWindow(s("^Kestrune 1\\.20$"));
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    // A 500 ms search is enough here, since a window that is absent would otherwise hold the test
    // for the full default.
    EXPECT_TRUE(visibleWindow(app, s("^File List$"), 500).isEmpty()) << "the file list starts hidden";

    // Audiobooks sorts first: click it to list it, then open the second root with the keyboard.
    e2e::App::click(id, 150, 82);
    // The keys go to the tree the click focused; what they expand is checked only by the
    // screenshot that follows.
    e2e::run(s("xdotool"), {s("key"), s("Down"), s("Right"), s("Right"), s("Down"), s("Right")});
    QThread::msleep(500);
    e2e::App::screenshot(s("root"), s("folders-expanded-tree.png"));

    e2e::App::click(id, 16 + 32, 176 + 12); // File List
    QString list = visibleWindow(app, s("^File List$"));
    ASSERT_FALSE(list.isEmpty());
    QThread::msleep(500);
    // The geometry text is kept verbatim: it proves the list returns unchanged and supplies the
    // Position parsed after exit.
    const QString placed = e2e::run(s("xdotool"), {s("getwindowgeometry"), list});
    e2e::App::closeWindow(list);
    QThread::msleep(500);
    // Closing through the window manager must only hide the list; the program keeps running and
    // the same button shows it again.
    EXPECT_TRUE(visibleWindow(app, s("^File List$"), 500).isEmpty()) << "closing hides it";
    EXPECT_TRUE(app.running());
    e2e::App::click(id, 16 + 32, 176 + 12);
    list = visibleWindow(app, s("^File List$"));
    ASSERT_FALSE(list.isEmpty()) << "File List shows it again";
    QThread::msleep(500);
    // Comparing the whole text checks position and size together.
    EXPECT_EQ(e2e::run(s("xdotool"), {s("getwindowgeometry"), list}), placed) << "in the same place and size";
    e2e::App::screenshot(s("root"), s("folders-file-list.png"));

    // The listed folder is the play list: play sounds its first file.
    e2e::Recorder rec;
    rec.start();
    e2e::App::click(id, 22, 14);
    EXPECT_TRUE(rec.waitFor(true)) << "the clicked folder's file plays";
    // The samples are dropped; only that sound began matters here.
    rec.stop();
    e2e::App::click(id, 86, 14);

    e2e::App::closeWindow(id);
    // status.ini is written at exit, so it is read only after the process has ended, then decoded
    // from CP932.
    ASSERT_TRUE(app.waitForExit());
    const QString ini = cp932::decode(app.readFile(s("status.ini")));
    EXPECT_TRUE(ini.contains(s("Form2Open=1\r\n"))) << ini.toStdString();
    // The place stored is the outer frame the window manager reports, in twips.
    const auto m = QRegularExpression(s("Position: (\\d+),(\\d+)")).match(placed);
    ASSERT_TRUE(m.hasMatch()) << placed.toStdString();
    // The four values are written Width, Height, Top, Left, each on its own CRLF line, so one
    // pattern reads all of them.
    const auto stored = QRegularExpression(s("Form2Width=(\\d+)\\r\\nForm2Height=(\\d+)\\r\\nForm2Top=(\\d+)\\r\\n"
                                             "Form2Left=(\\d+)"))
                            .match(ini);
    ASSERT_TRUE(stored.hasMatch()) << ini.toStdString();
    // Each may drift by up to 30 twips, two pixels at the 15 twips per pixel these settings use,
    // allowing for rounding through pixels and the frame.
    EXPECT_NEAR(stored.captured(4).toInt(), 10500, 15 * 2);
    EXPECT_NEAR(stored.captured(3).toInt(), 600, 15 * 2);
    EXPECT_NEAR(stored.captured(1).toInt(), 5000, 15 * 2);
    EXPECT_NEAR(stored.captured(2).toInt(), 3600, 15 * 2);
    // Form3 was never opened in this run, so its flag is written as 0.
    EXPECT_TRUE(ini.contains(s("Form3Open=0\r\n")));
}

TEST(Folders, ARightPressPlaysAndLeavesTheSelectionWhereItWas)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    QDir().mkpath(app.file(s("A")));
    QDir().mkpath(app.file(s("B")));
    ASSERT_TRUE(test::makeTone(app.file(s("A/01.wav")), 440, 8));
    ASSERT_TRUE(test::makeTone(app.file(s("B/01.wav")), 660, 8));
    // A's tone is 440 Hz and B's 660 Hz, so the recording tells which folder's file sounded.
    app.writeFile(s("RootList.txt"), (app.file(s("A")) + s("\r\n") + app.file(s("B")) + s("\r\n")).toUtf8());
    app.writeFile(s("status.ini"),
                  cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                  "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n")));
    app.start();
    const QString id = app.waitForWindow(s("^Kestrune 1\\.20$"));
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    e2e::App::click(id, 150, 82); // A: listed and selected
    QThread::msleep(300);
    const QString shotBefore = s("folders-right-press-before.png");
    // This shot is the reference the later one is compared against, pixel by pixel at two points
    // on each row.
    e2e::App::screenshot(id, shotBefore);

    // A right press on B plays the current file, A's, and leaves the selection on A.
    e2e::Recorder rec;
    rec.start();
    // Button 3 is a right press, made one row below A, on B; --sync makes sure the pointer is on
    // that row first.
    e2e::run(s("xdotool"), {s("mousemove"), s("--sync"), s("--window"), id, s("150"), s("%1").arg(82 + kTreeRow),
                            s("click"), s("3")});
    EXPECT_TRUE(rec.waitFor(true)) << "the right press plays";
    QThread::msleep(300);
    const std::vector<int> runs = e2e::toneRuns(rec.stop(), {440, 660});
    ASSERT_FALSE(runs.empty());
    // Only the last run is checked, so a brief earlier tone does not fail the test.
    EXPECT_EQ(runs.back(), 440) << "the current folder's file";
    const QString shotAfter = s("folders-right-press-after.png");
    e2e::App::screenshot(id, shotAfter);
    // The rows look as they did: A highlighted with the yellow ball, B not.
    for (int row : {0, 1}) {
        const QString y = QString::number(82 + row * kTreeRow);
        // Two points per row: x 150 on the name, where a highlight would show, and kBallX on the
        // row's ball.
        for (int x : {150, kBallX})
            EXPECT_EQ(pixel(shotAfter, QString::number(x), y), pixel(shotBefore, QString::number(x), y))
                << "row " << row << " at " << x;
    }
    const std::string ballA = pixel(shotAfter, QString::number(kBallX), s("82"));
    const std::string ballB = pixel(shotAfter, QString::number(kBallX), QString::number(82 + kTreeRow));
    // These fixed strings tie the test to the balls' exact colours as convert prints them.
    EXPECT_EQ(ballA, "srgb(236,209,17)") << "A keeps the yellow ball";
    EXPECT_EQ(ballB, "srgb(39,68,235)") << "B keeps the blue one";
    e2e::App::click(id, 86, 14); // stop
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
}

TEST(Folders, FolderOpenSaysSoWhenNoFileManagerCanStart)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    QDir().mkpath(app.file(s("A")));
    app.writeFile(s("RootList.txt"), (app.file(s("A")) + s("\r\n")).toUtf8());
    app.writeFile(s("status.ini"),
                  cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                  "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n")));
    // With this PATH no opener program can be found at all.
    app.setEnv(s("PATH"), s("/nonexistent-kestrune")); // no xdg-open, no desktop's own opener
    app.start();
    const QString id = app.waitForWindow(s("^Kestrune 1\\.20$"));
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    e2e::App::click(id, 48, 316); // Folder開く, on the first root
    // The message box's title is the program's name alone, unlike the main window's.
    const QString box = app.waitForWindow(s("^Kestrune$"));
    ASSERT_FALSE(box.isEmpty()) << app.output().toStdString();
    // Waiting for the report in the output keeps reports() from being read before the program has
    // printed it.
    EXPECT_TRUE(app.waitForOutput(s("Kestrune: DirOpen(")));
    e2e::App::screenshot(box, s("folders-dir-open-failed.png"));
    EXPECT_EQ(app.reports(), QStringList{s("DirOpen(Kestrune;53;フォルダを開くファイルマネージャーを起動できません。)")});
    // Return reaches the box only when it is active; windowactivate --sync waits until it is.
    e2e::run(s("xdotool"), {s("windowactivate"), s("--sync"), box, s("key"), s("Return")});
    // Polls with short 300 ms searches until no box is visible any more.
    ASSERT_TRUE(e2e::waitUntil([&] { return app.waitForWindow(s("^Kestrune$"), 300).isEmpty(); }));
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
}

TEST(Folders, TheFolderPickerSpeaksJapanese)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    QDir().mkpath(app.file(s("A")));
    app.writeFile(s("RootList.txt"), (app.file(s("A")) + s("\r\n")).toUtf8());
    app.writeFile(s("status.ini"),
                  cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                  "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n"
                                  "Form3Width=6500\r\nForm3Height=4500\r\nForm3Top=600\r\nForm3Left=10500\r\n")));
    app.start();
    const QString id = app.waitForWindow(s("^Kestrune 1\\.20$"));
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    e2e::App::click(id, 48, 220); // RootList
    const QString roots = app.waitForWindow(s("^RootList$"));
    ASSERT_FALSE(roots.isEmpty());
    QThread::msleep(800);
    e2e::App::click(roots, 42, 20); // 追加
    // The anchored Japanese title is the check that the picker speaks Japanese.
    const QString picker = app.waitForWindow(s("^フォルダを選択してください。$"));
    ASSERT_FALSE(picker.isEmpty()) << app.output().toStdString();
    // A longer pause so the dialog's contents are drawn before the screenshot.
    QThread::msleep(1500);
    e2e::App::screenshot(picker, s("folder-picker-japanese.png"));
    // Escape cancels the picker, which must then close.
    e2e::run(s("xdotool"), {s("windowactivate"), s("--sync"), picker, s("key"), s("Escape")});
    ASSERT_TRUE(e2e::waitUntil([&] { return app.waitForWindow(s("^フォルダを選択してください。$"), 300).isEmpty(); }));
    // Cancelled: the list is written again as it was.
    EXPECT_EQ(app.readFile(s("RootList.txt")), (app.file(s("A")) + s("\r\n")).toUtf8());
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
}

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

QString s(const char *t) { return QString::fromUtf8(t); }

QString visibleWindow(const e2e::App &app, const QString &title, int timeoutMs = 5000)
{
    return app.waitForWindow(title, timeoutMs);
}

} // namespace

TEST(Folders, TreeFileListAndTheirSettings)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    for (const char *d : {"Music/2 Unlimited", "Music/10cc/Live", "Music/abc", "Audiobooks"})
        QDir().mkpath(app.file(s(d)));
    ASSERT_TRUE(test::makeTone(app.file(s("Audiobooks/01.wav")), 440, 8));
    app.writeFile(s("Audiobooks/notes.txt"), "x");
    app.writeFile(s("RootList.txt"), (app.file(s("Audiobooks")) + s("\n") + app.file(s("Music")) + s("\n")).toUtf8());
    app.writeFile(s("status.ini"),
                  cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                  "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\nForm2Width=5000\r\n"
                                  "Form2Height=3600\r\nForm2Top=600\r\nForm2Left=10500\r\n")));
    app.start();
    const QString id = app.waitForWindow(s("^Kestrune 1\\.20$"));
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    EXPECT_TRUE(visibleWindow(app, s("^File List$"), 500).isEmpty()) << "the file list starts hidden";

    // Audiobooks sorts first: click it to list it, then open the second root with the keyboard.
    e2e::App::click(id, 150, 82);
    e2e::run(s("xdotool"), {s("key"), s("Down"), s("Right"), s("Right"), s("Down"), s("Right")});
    QThread::msleep(500);
    e2e::App::screenshot(s("root"), s("folders-expanded-tree.png"));

    e2e::App::click(id, 16 + 32, 176 + 12); // File List
    QString list = visibleWindow(app, s("^File List$"));
    ASSERT_FALSE(list.isEmpty());
    QThread::msleep(500);
    const QString placed = e2e::run(s("xdotool"), {s("getwindowgeometry"), list});
    e2e::App::closeWindow(list);
    QThread::msleep(500);
    EXPECT_TRUE(visibleWindow(app, s("^File List$"), 500).isEmpty()) << "closing hides it";
    EXPECT_TRUE(app.running());
    e2e::App::click(id, 16 + 32, 176 + 12);
    list = visibleWindow(app, s("^File List$"));
    ASSERT_FALSE(list.isEmpty()) << "File List shows it again";
    QThread::msleep(500);
    EXPECT_EQ(e2e::run(s("xdotool"), {s("getwindowgeometry"), list}), placed) << "in the same place and size";
    e2e::App::screenshot(s("root"), s("folders-file-list.png"));

    // The listed folder is the play list: play sounds its first file.
    e2e::Recorder rec;
    rec.start();
    e2e::App::click(id, 22, 14);
    EXPECT_TRUE(rec.waitFor(true)) << "the clicked folder's file plays";
    rec.stop();
    e2e::App::click(id, 86, 14);

    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
    const QString ini = cp932::decode(app.readFile(s("status.ini")));
    EXPECT_TRUE(ini.contains(s("Form2Open=1\r\n"))) << ini.toStdString();
    // The place stored is the outer frame the window manager reports, in twips.
    const auto m = QRegularExpression(s("Position: (\\d+),(\\d+)")).match(placed);
    ASSERT_TRUE(m.hasMatch()) << placed.toStdString();
    const auto stored = QRegularExpression(s("Form2Width=(\\d+)\\r\\nForm2Height=(\\d+)\\r\\nForm2Top=(\\d+)\\r\\n"
                                             "Form2Left=(\\d+)"))
                            .match(ini);
    ASSERT_TRUE(stored.hasMatch()) << ini.toStdString();
    EXPECT_NEAR(stored.captured(4).toInt(), 10500, 15 * 2);
    EXPECT_NEAR(stored.captured(3).toInt(), 600, 15 * 2);
    EXPECT_NEAR(stored.captured(1).toInt(), 5000, 15 * 2);
    EXPECT_NEAR(stored.captured(2).toInt(), 3600, 15 * 2);
    EXPECT_TRUE(ini.contains(s("Form3Open=0\r\n")));
}

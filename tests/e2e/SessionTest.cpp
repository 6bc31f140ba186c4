// The program in the user's session: end signals run the whole shutdown and
// exit 0; a second start brings the first to the front and ends, writing
// nothing; `kestrune FOLDER` plays a folder under a root from its node, one
// outside the roots alone, and names a path that is no folder in a box.
#include "Audio.h"
#include "E2e.h"
#include "SessionManager.h"

#include "platform/Cp932.h"
#include "support/AudioFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace kestrune;

namespace {

// The pattern is anchored, so the main window is found by this title only, and the bare ^Kestrune$
// search for message boxes never matches it.
const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");

// Literals go through UTF-8 because the ini, the box messages and the keys checked hold Japanese
// text.
QString s(const char *t) { return QString::fromUtf8(t); }

// Places in the main window's client area, in pixels at 96 DPI.
constexpr int kPlayX = 22, kTransportY = 14;
constexpr int kFirstRowX = 150, kFirstRowY = 82; // the tree's first row
// The task tray button, which hides the main window behind its tray icon.
constexpr int kTaskTrayX = 16 + 30, kTaskTrayY = 272 + 12;

// Wraps e2e::App with a one-root list and a CP932 status.ini, and keeps the main window's id once
// start() has found it, so clicks go to that window.
struct Player {
    e2e::App app;
    QString id;

    // A portable folder whose one root is "music", in the given play modes.
    explicit Player(const char *repeatFile = "All", const char *repeatFolder = "All")
    {
        QDir().mkpath(app.file(s("music")));
        app.writeFile(s("RootList.txt"), app.file(s("music")).toUtf8() + "\r\n");
        // Window placement is fixed so the pixel places above land on the same controls; both loop
        // counts are zero and the two repeat modes come from the arguments.
        app.writeFile(s("status.ini"),
                      cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                      "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n"
                                      "Form2Width=4680\r\nForm2Height=3195\r\nForm2Top=600\r\nForm2Left=10500\r\n"
                                      "[再生方法]\r\nRepeatFile=%1\r\nRepeatFileLoop=0\r\nRepeatFolder=%2\r\n"
                                      "RepeatFolderLoop=0\r\n")
                                        .arg(s(repeatFile), s(repeatFolder))));
    }
    QString file(const QString &relative) const { return app.file(relative); }
    // Arguments are passed on the program's command line, as OpenFolder does with a folder path;
    // the 800 ms pause lets the window settle before the first click.
    void start(const QStringList &args = {})
    {
        app.start(args);
        id = app.waitForWindow(kMainTitle);
        ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
        QThread::msleep(800);
    }
    void click(int x, int y) const { e2e::App::click(id, x, y); }
    // Searches only visible windows of this process with the main title; any output from xdotool
    // means the main window is shown.
    bool mainVisible() const
    {
        return !e2e::run(s("xdotool"), {s("search"), s("--all"), s("--onlyvisible"), s("--pid"), QString::number(app.pid()),
                                        s("--name"), kMainTitle})
                    .isEmpty();
    }
    QString ini() const { return cp932::decode(app.readFile(s("status.ini"))); }
    // Besides closing and waiting, also expects exit code 0, unlike the playback tests' Player.
    void quit()
    {
        e2e::App::closeWindow(id);
        EXPECT_TRUE(app.waitForExit());
        EXPECT_EQ(app.exitCode(), 0);
    }
};

// Reads KEY=number ending in CRLF, e.g. Form1Left=3150 gives 3150; a missing key gives -99999 so
// that a comparison with a real position fails and shows the ini.
int iniNumber(const QString &ini, const QString &key)
{
    const auto m = QRegularExpression(key + s("=(-?\\d+)\r\n")).match(ini);
    return m.hasMatch() ? m.captured(1).toInt() : -99999;
}

// Every file in the folder with its bytes.
std::map<QString, QByteArray> snapshot(const QString &dir)
{
    // Walks subfolders and includes hidden files; QFile keeps the full path from the iterator, so
    // keys are paths. An unreadable file is stored as a placeholder so it still takes part in the
    // comparison.
    std::map<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        out[f.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    return out;
}

// Processes running this program file.
int processesOf(const QString &program)
{
    // Counts /proc entries whose exe link points at the program; entries that are not processes
    // have no such link and never match.
    int n = 0;
    for (const QString &pid : QDir(s("/proc")).entryList(QDir::Dirs))
        if (QFileInfo(s("/proc/") + pid + s("/exe")).symLinkTarget() == program)
            ++n;
    return n;
}

} // namespace

TEST(Session, EndSignalsRunTheWholeShutdownAndExitZero)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // Each signal moves the window to its own place, so a position left from an earlier case
    // cannot pass the ini check.
    const struct {
        int sig;
        const char *name;
        int x, y;
    } cases[] = {{SIGTERM, "SIGTERM", 210, 130}, {SIGHUP, "SIGHUP", 260, 170}, {SIGINT, "SIGINT", 150, 90}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Player, and so a fresh folder and ini, for each signal.
        Player p("One", "One");
        // A 20 s tone keeps the file playing when the signal arrives.
        ASSERT_TRUE(test::makeTone(p.file(s("music/1.wav")), 440, 20));
        p.start();
        p.click(kFirstRowX, kFirstRowY);
        e2e::Recorder rec;
        rec.start();
        p.click(kPlayX, kTransportY);
        ASSERT_TRUE(rec.waitFor(true)) << "playing";
        // wmctrl -e takes gravity, x, y, width and height; -1 keeps the size, so only the position
        // changes.
        e2e::run(s("wmctrl"), {s("-i"), s("-r"), p.id, s("-e"), s("0,%1,%2,-1,-1").arg(c.x).arg(c.y)});
        QThread::msleep(600);
        // Read after the pause so the window manager has applied the move.
        const e2e::Outer moved = e2e::outerOf(p.id);

        p.app.signal(c.sig);
        ASSERT_TRUE(p.app.waitForExit());
        EXPECT_EQ(p.app.exitCode(), 0) << p.app.output().toStdString();
        EXPECT_TRUE(rec.waitFor(false)) << "playback stopped";
        rec.stop();

        const QString ini = p.ini();
        // Every section and key, the last one included.
        for (const char *key : {"[ボリューム]", "volome=100", "Form4Open=0", "RepeatFolderLoop=0", "[ウィンドウ表示]",
                                "[曲情報表示幅]", "FilePath=", "[タグリスト]", "Ver.="})
            EXPECT_TRUE(ini.contains(s(key))) << key << "\n" << ini.toStdString();
        // A fixed count of 53 lines, together with the keys above, shows the file was written
        // whole and not cut short.
        EXPECT_EQ(ini.count(u'\n'), 53) << ini.toStdString();
        // The test expects the ini to hold each pixel position of the outer frame multiplied by
        // 15.
        EXPECT_EQ(iniNumber(ini, s("Form1Left")), moved.left * 15) << ini.toStdString();
        EXPECT_EQ(iniNumber(ini, s("Form1Top")), moved.top * 15) << ini.toStdString();
        EXPECT_TRUE(p.app.reports().isEmpty()) << p.app.reports().join(u'\n').toStdString();
    }
}

TEST(Session, TheDesktopsEndOfSessionSavesEverythingThenEndsTheProgram)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::SessionManager sm;
    // An empty address means the manager could not listen, and nothing below could connect.
    ASSERT_FALSE(sm.address().isEmpty());
    Player p("One", "One");
    ASSERT_TRUE(test::makeTone(p.file(s("music/1.wav")), 440, 20));
    // The program finds the manager through SESSION_MANAGER, so it must be set before start;
    // registration is then awaited before the window.
    p.app.setEnv(s("SESSION_MANAGER"), sm.address());
    p.app.start();
    ASSERT_TRUE(sm.waitForClient()) << p.app.output().toStdString();
    p.id = p.app.waitForWindow(kMainTitle);
    ASSERT_FALSE(p.id.isEmpty()) << p.app.output().toStdString();
    QThread::msleep(800);
    p.click(kFirstRowX, kFirstRowY);
    e2e::Recorder rec;
    rec.start();
    p.click(kPlayX, kTransportY);
    ASSERT_TRUE(rec.waitFor(true));
    e2e::run(s("wmctrl"), {s("-i"), s("-r"), p.id, s("-e"), s("0,240,160,-1,-1")});
    QThread::msleep(600);
    const e2e::Outer moved = e2e::outerOf(p.id);

    // Asked to save: everything is written, and the music plays on (the same
    // request comes for a checkpoint, which must not end the program).
    ASSERT_TRUE(sm.saveForShutdown());
    QString ini = p.ini();
    EXPECT_EQ(ini.count(u'\n'), 53) << ini.toStdString();
    EXPECT_EQ(iniNumber(ini, s("Form1Left")), moved.left * 15) << ini.toStdString();
    EXPECT_TRUE(p.app.running());
    EXPECT_TRUE(rec.waitFor(true)) << "still playing";

    // Told to die: the shutdown sequence, and exit 0.
    EXPECT_TRUE(sm.die());
    ASSERT_TRUE(p.app.waitForExit());
    EXPECT_EQ(p.app.exitCode(), 0) << p.app.output().toStdString();
    EXPECT_TRUE(rec.waitFor(false));
    rec.stop();
    ini = p.ini();
    EXPECT_EQ(ini.count(u'\n'), 53) << ini.toStdString();
    EXPECT_EQ(iniNumber(ini, s("Form1Left")), moved.left * 15) << ini.toStdString();
    EXPECT_TRUE(p.app.reports().isEmpty()) << p.app.reports().join(u'\n').toStdString();
}

TEST(Session, ASecondStartBringsTheFirstBackFromTheTrayAndEnds)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // A tray host must be ready, or the window could not hide behind a tray icon.
    e2e::TrayHost tray;
    ASSERT_TRUE(tray.ready());
    Player p;
    p.start();
    p.click(kTaskTrayX, kTaskTrayY);
    ASSERT_TRUE(e2e::waitUntil([&] { return !p.mainVisible(); })) << "hidden behind its tray icon";
    // Taken while the first instance is hidden, to compare with the folder after the second start.
    const auto before = snapshot(p.app.dir());

    // The second start must hand over and exit 0 without printing anything.
    const e2e::App::Run second = p.app.runAgain();
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.isEmpty()) << second.output.toStdString();
    EXPECT_TRUE(e2e::waitUntil([&] { return p.mainVisible(); })) << "the first comes back";
    EXPECT_TRUE(p.app.running());
    // Only one process runs this program file, so the second did not keep running on its own.
    EXPECT_EQ(processesOf(p.app.program()), 1);
    EXPECT_TRUE(snapshot(p.app.dir()) == before) << "the second start writes nothing";
    e2e::App::screenshot(s("root"), s("session-second-start.png"));

    // Visible and in front already: asked again, it stays so.
    EXPECT_EQ(p.app.runAgain().exitCode, 0);
    EXPECT_TRUE(p.mainVisible());
    p.quit();
}

TEST(Session, WithoutASessionBusASecondStartRunsOnItsOwn)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    Player p;
    // The address names a socket that does not exist, so neither instance reaches a session bus.
    p.app.setEnv(s("DBUS_SESSION_BUS_ADDRESS"), s("unix:path=") + p.file(s("no-bus")));
    p.start();
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The second process gets the same missing bus; without it, it would inherit the test's real
    // session bus.
    env.insert(s("DBUS_SESSION_BUS_ADDRESS"), s("unix:path=") + p.file(s("no-bus")));
    second.setProcessEnvironment(env);
    // Merged channels put anything the second prints into the readAll below.
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(p.app.program(), {});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            return !e2e::run(s("xdotool"), {s("search"), s("--all"), s("--onlyvisible"), s("--pid"),
                                            QString::number(second.processId()), s("--name"), kMainTitle})
                        .isEmpty();
        },
        15000))
        << "the second shows its own window";
    // Half a second later the second must still be running and not have ended on its own.
    QThread::msleep(500);
    EXPECT_EQ(second.state(), QProcess::Running);
    ::kill(pid_t(second.processId()), SIGTERM);
    EXPECT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_TRUE(p.app.running());
    p.quit();
}

TEST(OpenFolder, UnderARootItsNodeIsSelectedAndPlayedAsAClickAndPlayWould)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // Folder play mode "All" moves on to the node after the selected one: B
    // sounding after A shows that A's node was the one selected.
    Player p("All", "All");
    for (const char *dir : {"music/A", "music/B"})
        QDir().mkpath(p.file(s(dir)));
    ASSERT_TRUE(test::makeTone(p.file(s("music/A/1.wav")), 440, 1.5));
    ASSERT_TRUE(test::makeTone(p.file(s("music/B/1.wav")), 880, 1.5));
    // Recording starts before the program so the folder's first sound is caught.
    e2e::Recorder rec;
    rec.start();
    // The folder is passed on the command line at the first start.
    p.start({p.file(s("music/A"))});
    QThread::msleep(2500);
    e2e::App::screenshot(p.id, s("open-folder-under-root.png"));
    QThread::msleep(1500);
    const std::vector<int> runs = e2e::toneRuns(rec.stop(), {440, 880});
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + 2), (std::vector<int>{440, 880}));

    // Handed to the running program by a second start, relative to its folder.
    rec.start();
    QProcess second;
    // Run from the music folder so the relative argument B names music/B.
    second.setWorkingDirectory(p.file(s("music")));
    second.start(p.app.program(), {s("B")});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    QThread::msleep(1200);
    // The stop button.
    p.click(86, kTransportY); // stop
    const std::vector<int> then = e2e::toneRuns(rec.stop(), {440, 880});
    ASSERT_FALSE(then.empty());
    // Only the first run after the handover is checked: it must be B's tone.
    EXPECT_EQ(then.front(), 880) << "the running one plays B";
    EXPECT_TRUE(p.app.reports().isEmpty()) << p.app.reports().join(u'\n').toStdString();
    p.quit();
}

TEST(OpenFolder, OutsideTheRootsTheFolderPlaysAloneAndAPathThatIsNoFolderIsNamedInABox)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    Player p("All", "All");
    for (const char *dir : {"music/A", "elsewhere"})
        QDir().mkpath(p.file(s(dir)));
    // A 30 s tone keeps A playing through the box checks below.
    ASSERT_TRUE(test::makeTone(p.file(s("music/A/1.wav")), 440, 30));
    ASSERT_TRUE(test::makeTone(p.file(s("elsewhere/1.wav")), 660, 1.2));
    ASSERT_TRUE(test::makeTone(p.file(s("elsewhere/2.wav")), 880, 1.2));
    p.start();
    e2e::Recorder rec;
    rec.start();
    // The folder outside the roots is handed to the running program.
    EXPECT_EQ(p.app.runAgain({p.file(s("elsewhere"))}).exitCode, 0);
    QThread::msleep(4500);
    std::vector<short> sound = rec.stop();
    // Both files in order and nothing from A afterwards, with the last second silent: the folder
    // played alone and playback did not move on to another folder.
    EXPECT_EQ(e2e::toneRuns(sound, {440, 660, 880}), (std::vector<int>{660, 880}))
        << "its files in order, then no folder to move on to";
    EXPECT_LT(e2e::rms(sound, sound.size() - e2e::kRate), e2e::kSilence);

    // Playing A now; a missing path and a file, asked for at once, change
    // nothing of that, and their boxes come one after the other.
    p.app.runAgain({p.file(s("music/A"))});
    const QString missing = p.file(s("no such folder"));
    const QString file = p.file(s("music/A/1.wav"));
    // Both are sent at once, so the second box's message is already waiting while the first box is
    // shown.
    EXPECT_EQ(p.app.runAgain({missing}).exitCode, 0);
    EXPECT_EQ(p.app.runAgain({file}).exitCode, 0);
    const QStringList messages = {s("フォルダが見つかりません: ") + missing, s("フォルダではありません: ") + file};
    // For each box: after 600 ms exactly the first i+1 messages are reported, which shows the
    // boxes come one at a time, and A must still be sounding behind the box.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(messages[i].toStdString());
        const QString box = p.app.waitForWindow(s("^Kestrune$"));
        ASSERT_FALSE(box.isEmpty()) << p.app.output().toStdString();
        QThread::msleep(600);
        EXPECT_EQ(p.app.reports(), messages.mid(0, i + 1)) << "one box at a time";
        rec.start();
        EXPECT_TRUE(rec.waitFor(true)) << "still playing";
        rec.stop();
        e2e::App::screenshot(s("root"), s("open-folder-box.png"));
        e2e::run(s("xdotool"), {s("windowactivate"), s("--sync"), box, s("key"), s("Return")});
        // Waits until xwininfo no longer reports the box as viewable, meaning OK closed it.
        EXPECT_TRUE(e2e::waitUntil([&] {
            return !e2e::run(s("xwininfo"), {s("-id"), box}).contains(s("IsViewable"));
        })) << "the box goes with OK";
    }
    EXPECT_EQ(p.app.reports(), messages);
    p.quit();
}

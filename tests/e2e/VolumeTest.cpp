// The volume slider against the test environment's sound server, the missing
// server, and always-on-top through the settings dialog under the window manager.
#include "E2e.h"

#include "platform/Cp932.h"
#include "volume/VolModule.h"

#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");

// The null sink's level on its first channel.
long sinkLevel()
{
    // Asks pactl for the level of the sink named by KESTRUNE_TEST_SINK, in the server's raw units,
    // where 65536 is 100 %.
    const QString out = e2e::run(QStringLiteral("pactl"), {QStringLiteral("get-sink-volume"),
                                                           qEnvironmentVariable("KESTRUNE_TEST_SINK")});
    const auto m = QRegularExpression(QStringLiteral("front-left: (\\d+)")).match(out);
    // Gives -1 when no front-left level is found, for instance when pactl fails, so no wait below
    // can match it.
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

bool waitForSinkLevel(long level)
{
    // Polls up to 50 times at 100 ms, about five seconds, because the level may change only some
    // time after the action.
    for (int i = 0; i < 50; ++i) {
        if (sinkLevel() == level)
            return true;
        QThread::msleep(100);
    }
    return false;
}

QString netWmState(const QString &id)
{
    // Read to see whether the window manager keeps the window above others.
    return e2e::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
}

QString geometry(const QString &id)
{
    // The text holds position and size together and is compared whole, to tell whether the window
    // moved.
    return e2e::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
}

// A large main window, so that every control is inside it.
QByteArray settings(int volume)
{
    // Writes status.ini in CP932 with the stored volume and a 9000 by 7500 twip main window, which
    // is 600 by 500 pixels at 96 DPI.
    return cp932::encode(QStringLiteral("[ボリューム]\r\nvolome=%1\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                        "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n")
                             .arg(volume));
}

} // namespace

TEST(Volume, StoredVolumeReachesTheSinkAndTheSliderMovesIt)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // The sink starts at 65536, full level, so a later 6554 can only come from the program.
    e2e::run(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), qEnvironmentVariable("KESTRUNE_TEST_SINK"),
                                       QStringLiteral("65536")});
    e2e::App app;
    app.writeFile(QStringLiteral("status.ini"), settings(50));
    app.start();
    const QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    // 10 % of 65536 is 6553.6, rounded to 6554.
    EXPECT_TRUE(waitForSinkLevel(6554)) << "stored 50 is 10 %: " << sinkLevel();

    // Drag the slider's handle from the middle to the right end (Slider1: 15,1200 twips, 1475 wide).
    const int y = 80 + 8;
    // Slider1 sits 1200 twips down, which is 80 pixels, and 8 more reaches the handle's middle. It
    // spans 1475 twips, about 98 pixels from x 1, so x 50 is its middle.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                                         id, QStringLiteral("50"), QString::number(y), QStringLiteral("mousedown"),
                                         QStringLiteral("1")});
    // Moving in 5-pixel steps out to 110, past the right end, drags the slider to its maximum.
    for (int x = 55; x <= 110; x += 5)
        e2e::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                             QStringLiteral("--window"), id, QString::number(x), QString::number(y)});
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitForSinkLevel(65536)) << "the sink follows the slider: " << sinkLevel();

    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
    // Closing saves the slider's last position, 100 at the right end.
    EXPECT_TRUE(cp932::decode(app.readFile(QStringLiteral("status.ini"))).contains(QStringLiteral("volome=100\r\n")));
}

TEST(Volume, AFirstStartLeavesTheDesktopVolumeAsItIsAndTheSliderShowsIt)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    const QString sink = qEnvironmentVariable("KESTRUNE_TEST_SINK");
    // About 79 %: no level the slider itself would send.
    e2e::run(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), sink, QStringLiteral("52000")});
    // Checked first, so that a later failure is not blamed on the server ignoring the set.
    ASSERT_EQ(sinkLevel(), 52000);
    e2e::App app; // no status.ini at all
    app.start();
    const QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    // Gives the program time to touch the sink, if it would, before the level is checked.
    QThread::msleep(1500);
    EXPECT_EQ(sinkLevel(), 52000) << "the sink is left as it was";
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(sinkLevel(), 52000);
    EXPECT_TRUE(app.reports().isEmpty()) << app.reports().join(u'\n').toStdString();
    // The slider stood at the sink's level: 79 % is slider 95.
    const QString ini = cp932::decode(app.readFile(QStringLiteral("status.ini")));
    // 52000 of 65536 is about 79 %, which the slider shows as 95, and closing stores that
    // position.
    EXPECT_TRUE(ini.contains(QStringLiteral("[ボリューム]\r\nvolome=95\r\n"))) << ini.toStdString();

    // From then on the stored value is applied.
    app.writeFile(QStringLiteral("status.ini"), settings(50));
    // Uses the same program folder, so the status.ini just written is read on this start.
    app.start();
    ASSERT_FALSE(app.waitForWindow(kMainTitle).isEmpty());
    EXPECT_TRUE(waitForSinkLevel(6554)) << "stored 50 is 10 %: " << sinkLevel();
    e2e::App::closeWindow(app.waitForWindow(kMainTitle));
    ASSERT_TRUE(app.waitForExit());
}

TEST(Volume, WithoutASoundServerTheMixerMessageShowsAndTheProgramRunsOn)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    // A socket path that does not exist, so connecting to the sound server fails.
    app.setEnv(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/kestrune-no-server"));
    app.writeFile(QStringLiteral("status.ini"), settings(40));
    app.start();
    // The message box's title is the bare program name, unlike the main window's.
    const QString box = app.waitForWindow(QStringLiteral("^Kestrune$"));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("Couldn't open the mixer.")));
    // Return dismisses the box before the test waits for the main window.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box,
                                         QStringLiteral("key"), QStringLiteral("Return")});
    const QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty());
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
    // With no mixer, the stored 40 is written back unchanged.
    EXPECT_TRUE(cp932::decode(app.readFile(QStringLiteral("status.ini"))).contains(QStringLiteral("volome=40\r\n")));
}

TEST(Volume, AlwaysOnTopFollowsTheSettingsDialog)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    app.writeFile(QStringLiteral("status.ini"), settings(20));
    app.start();
    const QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty());
    // The window starts not above, so each toggle below shows as a change.
    EXPECT_FALSE(netWmState(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    QThread::msleep(300);
    const QString before = geometry(id);

    auto toggleMainOnTop = [&] {
        // Points are control positions in pixels plus a few pixels into each; this one is the
        // Environ button.
        e2e::App::click(id, 16 + 30, 336 + 12); // Environ
        const QString dlg = app.waitForWindow(QStringLiteral("^環境設定$"));
        ASSERT_FALSE(dlg.isEmpty());
        QThread::msleep(1500); // let it paint before a click
        // Check4 is the always-on-top box, and each pass flips it.
        e2e::App::click(dlg, 248 + 8, 24 + 8);   // Check4
        QThread::msleep(500);
        e2e::App::screenshot(QStringLiteral("root"), QStringLiteral("settings-dialog.png"));
        e2e::App::click(dlg, 264 + 28, 248 + 12); // OK
    };
    auto waitForAbove = [&](bool above) {
        // Polls up to 30 times at 100 ms, about three seconds, for the state to match.
        for (int i = 0; i < 30; ++i) {
            if (netWmState(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")) == above)
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    toggleMainOnTop();
    EXPECT_TRUE(waitForAbove(true)) << netWmState(id).toStdString();
    // Toggling always-on-top must neither move nor resize the window.
    EXPECT_EQ(geometry(id), before) << "the window has not moved";
    toggleMainOnTop();
    EXPECT_TRUE(waitForAbove(false)) << netWmState(id).toStdString();
    EXPECT_EQ(geometry(id), before);

    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
    const QString ini = cp932::decode(app.readFile(QStringLiteral("status.ini")));
    // Two toggles leave it off, which is stored as Form1Hold=0.
    EXPECT_TRUE(ini.contains(QStringLiteral("[ウィンドウ表示]\r\nForm1Hold=0\r\n")));
}

// Tray mode under a real tray host (trayer): the main window hides behind an
// icon, the icon's right press opens the menu that drives playback while the
// window stays hidden, its left press brings the window back, and "終了" from
// the menu saves and ends. With no tray host the window never hides.
#include "Audio.h"
#include "E2e.h"

#include "platform/Cp932.h"
#include "support/AudioFiles.h"
#include "tags/ID3Module.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

using namespace kestrune;

namespace {

const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");

QString s(const char *t) { return QString::fromUtf8(t); }

// Places in the main window's client area, in pixels at 96 DPI.
constexpr int kFirstRowX = 150, kFirstRowY = 82; // the tree's first row
constexpr int kTaskTrayX = 16 + 30, kTaskTrayY = 272 + 12;
constexpr int kStripX = 107 + 250, kStripY = 30; // the strip's third column, on its row
constexpr int kFileListX = 16 + 32, kFileListY = 176 + 12;
// Items of the popup menu, from its top-left corner.
constexpr int kMenuItemX = 40, kMenuPlayY = 10, kMenuQuitFromBottomY = 12;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

Rect windowRect(const QString &id)
{
    const QString info = e2e::run(s("xwininfo"), {s("-id"), id});
    auto field = [&](const char *name) {
        const auto m = QRegularExpression(s(name) + s(":\\s+(-?\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}


using e2e::TrayHost;

struct Player {
    e2e::App app;
    QString id;

    Player()
    {
        QDir().mkpath(app.file(s("music")));
        app.writeFile(s("RootList.txt"), app.file(s("music")).toUtf8() + "\r\n");
        app.writeFile(s("status.ini"),
                      cp932::encode(s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\n"
                                      "Form1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n"
                                      "Form2Width=4680\r\nForm2Height=3195\r\nForm2Top=600\r\nForm2Left=10500\r\n")));
    }
    void start()
    {
        app.start();
        id = app.waitForWindow(kMainTitle);
        ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
        QThread::msleep(800);
    }
    void click(int x, int y) const { e2e::App::click(id, x, y); }
    bool mainVisible() const
    {
        return !e2e::run(s("xdotool"), {s("search"), s("--all"), s("--onlyvisible"), s("--pid"), QString::number(app.pid()),
                                        s("--name"), kMainTitle})
                    .isEmpty();
    }
    // The program's visible windows other than the main window.
    QStringList otherWindows() const
    {
        QStringList out;
        const QString ids =
            e2e::run(s("xdotool"), {s("search"), s("--onlyvisible"), s("--pid"), QString::number(app.pid())});
        for (const QString &w : ids.split(u'\n', Qt::SkipEmptyParts))
            if (w != id)
                out << w;
        return out;
    }
    // The tray icon: a small window of ours inside the tray host.
    QString trayIcon() const
    {
        for (const QString &w : otherWindows()) {
            const Rect r = windowRect(w);
            if (r.w <= 32 && r.h <= 32 && r.y < 24)
                return w;
        }
        return {};
    }
    // The popup menu: a tall window of ours that was not there before.
    QString menu(const QStringList &before) const
    {
        for (const QString &w : otherWindows()) {
            const Rect r = windowRect(w);
            if (!before.contains(w) && r.h > 150)
                return w;
        }
        return {};
    }
    // A press and release of `button` on the tray icon, coming from elsewhere.
    void pressIcon(const QString &icon, int button) const
    {
        e2e::run(s("xdotool"), {s("mousemove"), s("--sync"), s("--window"), icon, s("11"), s("60")});
        e2e::run(s("xdotool"), {s("mousemove"), s("--sync"), s("--window"), icon, s("11"), s("11"), s("click"),
                                QString::number(button)});
    }
    QString describe() const
    {
        QString out;
        for (const QString &w : otherWindows()) {
            const Rect r = windowRect(w);
            out += QStringLiteral("%1 [%2] %3,%4 %5x%6\n").arg(w, e2e::run(s("xdotool"), {s("getwindowname"), w})).arg(r.x).arg(r.y).arg(r.w).arg(r.h);
        }
        return out;
    }
    QStringList reports() const { return app.reports(); }
};

} // namespace

TEST(Tray, HidesBehindItsIconPlaysFromTheMenuComesBackAndQuits)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    TrayHost host;
    ASSERT_TRUE(host.ready());
    Player p;
    ASSERT_TRUE(test::makeTone(p.app.file(s("music/1.mp3")), 440, 20));
    ID3Tag tag;
    tag.Title = s("曲");
    tag.Album = s("<b>アルバム</b> &amp;");
    ID3Write(p.app.file(s("music/1.mp3")), tag);
    p.start();
    p.click(kFirstRowX, kFirstRowY); // list the folder
    p.click(kFileListX, kFileListY); // the file list window stays up while the main window hides
    ASSERT_TRUE(e2e::waitUntil([&] { return p.otherWindows().size() == 1; })) << p.describe().toStdString();
    const QString fileList = p.otherWindows().first();

    // TaskTray: the window goes, the icon comes.
    p.click(kTaskTrayX, kTaskTrayY);
    EXPECT_TRUE(e2e::waitUntil([&] { return !p.mainVisible(); })) << "the main window is hidden";
    QString icon;
    ASSERT_TRUE(e2e::waitUntil([&] { return !(icon = p.trayIcon()).isEmpty(); })) << "an icon in the tray";
    EXPECT_TRUE(p.otherWindows().contains(fileList)) << "the file list window stays";
    // The tip is the caption.
    e2e::run(s("xdotool"), {s("mousemove"), s("--sync"), s("--window"), icon, s("11"), s("11")});
    QThread::msleep(1500);
    e2e::App::screenshot(s("root"), s("tray-icon-and-tip.png"));

    // Right press: the menu at the pointer; "再生" plays with the window still hidden.
    e2e::Recorder rec;
    rec.start();
    QStringList before = p.otherWindows();
    p.pressIcon(icon, 3);
    QString menu;
    if (!e2e::waitUntil([&] { return !(menu = p.menu(before)).isEmpty(); }))
        e2e::App::screenshot(s("root"), s("tray-menu-missing.png"));
    ASSERT_FALSE(menu.isEmpty()) << "the menu opens\n" << p.describe().toStdString() << p.app.output().toStdString();
    QThread::msleep(500);
    e2e::App::screenshot(s("root"), s("tray-menu.png"));
    e2e::App::click(menu, kMenuItemX, kMenuPlayY);
    EXPECT_TRUE(rec.waitFor(true, 5000)) << "再生 plays";
    EXPECT_FALSE(p.mainVisible());
    EXPECT_FALSE(p.trayIcon().isEmpty());

    // Closing the file list window meanwhile does not end the program.
    e2e::App::closeWindow(fileList);
    QThread::msleep(800);
    EXPECT_TRUE(p.app.running());
    EXPECT_TRUE(rec.waitFor(true)) << "still playing";

    // Left press: the window is back, the icon gone, the music plays on.
    p.pressIcon(icon, 1);
    EXPECT_TRUE(e2e::waitUntil([&] { return p.mainVisible(); })) << "the main window is back";
    EXPECT_TRUE(e2e::waitUntil([&] { return p.trayIcon().isEmpty(); })) << "the icon has gone";
    EXPECT_TRUE(rec.waitFor(true)) << "still playing";

    // The strip's tooltip over its third column shows the album as written.
    QThread::msleep(500);
    e2e::run(s("xdotool"), {s("mousemove"), s("--sync"), s("--window"), p.id, QString::number(kStripX - 20),
                            QString::number(kStripY)});
    e2e::run(s("xdotool"), {s("mousemove"), s("--sync"), s("--window"), p.id, QString::number(kStripX),
                            QString::number(kStripY)});
    QThread::msleep(1500);
    e2e::App::screenshot(s("root"), s("strip-tooltip.png"));

    // Again into the tray, and "終了" from the menu.
    p.app.writeFile(s("status.ini"), QByteArray());
    p.click(kTaskTrayX, kTaskTrayY);
    ASSERT_TRUE(e2e::waitUntil([&] { return !(icon = p.trayIcon()).isEmpty(); }));
    EXPECT_FALSE(p.mainVisible());
    before = p.otherWindows();
    p.pressIcon(icon, 3);
    ASSERT_TRUE(e2e::waitUntil([&] { return !(menu = p.menu(before)).isEmpty(); }));
    QThread::msleep(300);
    const Rect m = windowRect(menu);
    e2e::App::click(menu, kMenuItemX, m.h - kMenuQuitFromBottomY);
    EXPECT_TRUE(p.app.waitForExit());
    EXPECT_TRUE(rec.waitFor(false)) << "silent after the end";
    rec.stop();
    const QString ini = cp932::decode(p.app.readFile(s("status.ini")));
    EXPECT_TRUE(ini.contains(s("[ボリューム]\r\nvolome=100\r\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(s("Form2Open=0"))) << ini.toStdString();
    EXPECT_TRUE(p.reports().isEmpty()) << p.reports().join(u'\n').toStdString();
}

TEST(Tray, WhenTheTrayHostGoesAwayTheWindowComesBack)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    Player p;
    {
        TrayHost host;
        ASSERT_TRUE(host.ready());
        p.start();
        p.click(kTaskTrayX, kTaskTrayY);
        ASSERT_TRUE(e2e::waitUntil([&] { return !p.trayIcon().isEmpty(); }));
        EXPECT_FALSE(p.mainVisible());
    }
    EXPECT_TRUE(e2e::waitUntil([&] { return p.mainVisible(); })) << "the window is back without the tray";
    EXPECT_TRUE(p.reports().isEmpty()) << p.reports().join(u'\n').toStdString();
    e2e::App::closeWindow(p.id);
    EXPECT_TRUE(p.app.waitForExit());
}

TEST(Tray, WithNoTrayHostTheWindowStaysAndTheUserIsTold)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    ASSERT_TRUE(e2e::run(s("xdotool"), {s("search"), s("--class"), s("^trayer$")}).isEmpty()) << "no tray host here";
    Player p;
    p.start();
    p.click(kTaskTrayX, kTaskTrayY);
    EXPECT_TRUE(p.app.waitForOutput(s("Kestrune: TaskTrayClick(Kestrune;5;")));
    const QString box = p.app.waitForWindow(s("^Kestrune$"));
    ASSERT_FALSE(box.isEmpty());
    QThread::msleep(500);
    e2e::App::screenshot(s("root"), s("tray-none.png"));
    EXPECT_TRUE(p.mainVisible());
    EXPECT_TRUE(p.trayIcon().isEmpty());
    EXPECT_EQ(p.reports().size(), 1) << p.reports().join(u'\n').toStdString();
    e2e::run(s("xdotool"), {s("windowactivate"), s("--sync"), box, s("key"), s("Return")});
    EXPECT_TRUE(e2e::waitUntil([&] { return p.otherWindows().isEmpty(); }));
    EXPECT_TRUE(p.mainVisible());
    e2e::App::closeWindow(p.id);
    EXPECT_TRUE(p.app.waitForExit());
}

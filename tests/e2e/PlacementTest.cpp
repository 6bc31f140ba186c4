// Every window comes back where and as large as the user left it: the outer
// frames under the window manager, in twips in status.ini.
#include "E2e.h"

#include "platform/Cp932.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <map>

using namespace kestrune;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

using e2e::Outer;
using e2e::outerOf;

// Returns the first capture group as an int, or -1 when the pattern finds nothing.
int field(const QString &text, const char *pattern)
{
    const auto m = QRegularExpression(s(pattern)).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Formats a frame as "left,top widthxheight" for failure messages.
std::string show(const Outer &o)
{
    return std::to_string(o.left) + "," + std::to_string(o.top) + " " + std::to_string(o.width) + "x" +
           std::to_string(o.height);
}

// Maps each window's key prefix in status.ini to its title pattern; std::map keeps them in order
// Form1 to Form4.
const std::map<QString, QString> kTitles = {{s("Form1"), s("^Kestrune 1\\.20$")},
                                            {s("Form2"), s("^File List$")},
                                            {s("Form3"), s("^RootList$")},
                                            {s("Form4"), s("^タグ情報編集$")}};

} // namespace

TEST(Placement, EveryWindowReturnsWhereTheUserLeftIt)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    QDir().mkpath(app.file(s("music")));
    app.writeFile(s("RootList.txt"), (app.file(s("music")) + s("\r\n")).toUtf8());
    // FormNOpen=1 makes windows 2 to 4 open at start; all sizes and positions are in twips.
    app.writeFile(s("status.ini"),
                  cp932::encode(s("[ウィンドウ情報]\r\nForm1Width=8000\r\nForm1Height=6000\r\nForm1Top=300\r\n"
                                  "Form1Left=300\r\nForm2Width=4680\r\nForm2Height=3195\r\nForm2Top=300\r\n"
                                  "Form2Left=9000\r\nForm2Open=1\r\nForm3Width=6195\r\nForm3Height=3585\r\n"
                                  "Form3Top=7000\r\nForm3Left=300\r\nForm3Open=1\r\nForm4Width=7530\r\n"
                                  "Form4Height=5970\r\nForm4Top=5000\r\nForm4Left=9000\r\nForm4Open=1\r\n")));
    app.start();
    std::map<QString, QString> ids;
    for (const auto &[form, title] : kTitles) {
        ids[form] = app.waitForWindow(title);
        ASSERT_FALSE(ids[form].isEmpty()) << form.toStdString() << " " << app.output().toStdString();
    }
    QThread::msleep(800);
    // The settings dialog beside them, for the picture of every window.
    e2e::App::click(ids[s("Form1")], 16 + 32, 336 + 12);
    EXPECT_FALSE(app.waitForWindow(s("^環境設定$")).isEmpty());
    QThread::msleep(600);
    e2e::App::screenshot(s("root"), s("placement-all-windows.png"));

    // The user moves and resizes each window.
    const std::map<QString, QStringList> moves = {{s("Form1"), {s("0,40,30,520,420")}},
                                                  {s("Form2"), {s("0,620,50,350,260")}},
                                                  {s("Form3"), {s("0,60,520,450,230")}},
                                                  {s("Form4"), {s("0,560,400,600,380")}}};
    // The frames as the window manager reports them after the moves; the saved file and the
    // restart are both checked against these.
    std::map<QString, Outer> left;
    for (const auto &[form, id] : ids) {
        // Each move is gravity 0 followed by x,y,width,height in pixels, with 300 ms between
        // windows.
        e2e::run(s("wmctrl"), {s("-i"), s("-r"), id, s("-e"), moves.at(form).first()});
        QThread::msleep(300);
    }
    QThread::msleep(500);
    for (const auto &[form, id] : ids)
        left[form] = outerOf(id);
    // Closing the main window ends the program and writes status.ini.
    e2e::App::closeWindow(ids[s("Form1")]);
    ASSERT_TRUE(app.waitForExit());

    // status.ini holds the twips of the frames the window manager reported.
    const QString ini = cp932::decode(app.readFile(s("status.ini")));
    for (const auto &[form, o] : left) {
        const auto key = [&](const char *what) {
            return field(ini, (form + s(what) + s("=(-?\\d+)")).toUtf8().constData());
        };
        // A tolerance of 15 twips is one pixel.
        EXPECT_NEAR(key("Width"), o.width * 15, 15) << form.toStdString() << " " << show(o);
        EXPECT_NEAR(key("Height"), o.height * 15, 15) << form.toStdString();
        EXPECT_NEAR(key("Top"), o.top * 15, 15) << form.toStdString();
        EXPECT_NEAR(key("Left"), o.left * 15, 15) << form.toStdString();
    }

    // Started again, each window is back within a pixel.
    app.start();
    for (const auto &[form, title] : kTitles) {
        const QString id = app.waitForWindow(title);
        ASSERT_FALSE(id.isEmpty()) << form.toStdString();
        // Only the first window gets time to settle; the others were opened along with it.
        QThread::msleep(form == s("Form1") ? 800 : 0);
        const Outer now = outerOf(id), was = left[form];
        EXPECT_LE(std::abs(now.left - was.left), 1) << form.toStdString() << " " << show(now) << " was " << show(was);
        EXPECT_LE(std::abs(now.top - was.top), 1) << form.toStdString() << " " << show(now) << " was " << show(was);
        EXPECT_LE(std::abs(now.width - was.width), 1) << form.toStdString() << " " << show(now) << " was " << show(was);
        EXPECT_LE(std::abs(now.height - was.height), 1) << form.toStdString() << " " << show(now) << " was " << show(was);
    }
    e2e::App::screenshot(s("root"), s("placement-restored.png"));
    // The main window is looked up again by title, since its id changed on restart.
    e2e::App::closeWindow(app.waitForWindow(kTitles.at(s("Form1"))));
    EXPECT_TRUE(app.waitForExit());
}

/*
 * Tests the main window Form1, built over a temporary program folder, a recording reporter and
 * fakes for the mixer and the playback device. FormLoad is the start-up: it reads status.ini
 * (CP932 text) and RootList.txt from that folder, sets the controls and opens the mixer. It
 * reports each failure as label(Kestrune;code;text). Later tests cover resizing, the popup menu,
 * hiding in the tray and strip tooltips. They also cover opening folders, the settings written at
 * exit or for the session, the fast start against the start-up in sequence, and the position
 * slider's redraws.
 */
#include "app/ui/Environment.h"
#include "app/ui/Form1.h"
#include "app/ui/PositionSlider.h"
#include "app/ui/TaskTray.h"
#include "folders/FolderTreeModel.h"
#include "platform/Cp932.h"

#include "support/FakeMixer.h"
#include "support/FakePlatform.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

int argc = 1;
char arg0[] = "form1_tests";
char *argv[] = {arg0, nullptr};
// One application per process, as in the other UI tests, returned so tests can reach it.
QApplication &app()
{
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// status.ini is read and written as CP932, so fixtures are written in that encoding.
QByteArray sjis(const char *utf8) { return cp932::encode(QString::fromUtf8(utf8)); }

// A main window in a portable folder of its own, with fakes for what lies outside.
class MainWindow : public ::testing::Test {
protected:
    // The fixture's members hold no widgets, so creating the application here comes before any
    // widget make() builds.
    MainWindow() { app(); }
    // The window, made once the test has prepared the folder and the fakes.
    Form1 &make()
    {
        // The platform gets the reporter and the fake mixer; dir.path() is the folder where
        // status.ini and RootList.txt are looked for.
        form = std::make_unique<Form1>(devices.platform(r, mixer), dir.path());
        return *form;
    }

    test::TempDir dir;
    test::RecordingReporter r;
    test::FakeMixer mixer;
    test::FakeDevices devices;
    // Declared last, so the window is destroyed before the fakes and the folder it uses.
    std::unique_ptr<Form1> form;
};

} // namespace

TEST_F(MainWindow, CaptionKeepsTwoMinorDigits)
{
    EXPECT_EQ(Form1::captionFor(1, 20), QStringLiteral("Kestrune 1.20"));
    // The minor number is padded to two digits: 5 gives "05".
    EXPECT_EQ(Form1::captionFor(1, 5), QStringLiteral("Kestrune 1.05"));
}

TEST_F(MainWindow, StartUpSetsEveryControl)
{
    Form1 &f = make();
    f.FormLoad();
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u'\n').toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Kestrune 1.20"));
    EXPECT_EQ(f.Text1->text(), QStringLiteral("1"));
    // The timer is set to 100 ms but not started by start-up.
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_EQ(f.Timer1->interval(), 100);
    EXPECT_EQ(f.Slider1->maximum(), 100);
    // No stored volume: the slider shows the output's level (80 %) and nothing is sent.
    EXPECT_EQ(f.Slider1->value(), 95);
    // With no stored volume, start-up only reads the level and sends none.
    EXPECT_TRUE(mixer.levels.empty());
    EXPECT_EQ(f.ListView1->columnCount(), 9);
    EXPECT_EQ(f.ListView1->headerItem()->text(7), QStringLiteral("ｻｲｽ(MB)"));
    struct Named {
        const char *name;
        const char *text;
        const char *tip;
    } controls[] = {
        {"ListOpen", "File List", "選択されたフォルダ内のFileを表示"},
        {"RootList", "RootList", "ツリーの「根」を登録"},
        {"tagInfo", "タグ編集", ""},
        {"TaskTray", "TaskTray", ""},
        {"DirOpen", "Folder開く", ""},
        {"Environ", "環境設定", ""},
    };
    // Buttons are found by object name; an empty expected tip means no tooltip is set.
    for (const Named &c : controls) {
        auto *b = f.findChild<QPushButton *>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip));
    }
    for (const char *name : {"play", "pause", "stop1", "back", "foward"})
        EXPECT_NE(f.findChild<QToolButton *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(f.findChild<QToolButton *>(QStringLiteral("foward"))->toolTip(), QStringLiteral("進む"));
    EXPECT_EQ(f.TreeView1->toolTip(), QStringLiteral("右クリックで再生"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("コ目のFile"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("/"));
    EXPECT_EQ(f.back->font().family(), f.TreeView1->font().family());
}

TEST_F(MainWindow, RefusedVolumeIsReportedAndStartUpGoesOn)
{
    // 150 is beyond the slider's 0..100.
    dir.write(QStringLiteral("status.ini"), sjis("[ボリューム]\r\nvolome=150\r\n"));
    Form1 &f = make();
    f.FormLoad();
    ASSERT_EQ(r.messages.size(), 1);
    // The refused volume gives one report with code 380, under start-up's label.
    EXPECT_EQ(r.messages[0], QStringLiteral("FormLoad(Kestrune;380;プロパティの値が不正です。)"));
    EXPECT_EQ(f.Slider1->value(), 0);
    // The caption is still set, so start-up went on past the failure.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Kestrune 1.20"));
}

TEST_F(MainWindow, StripWidthsAreAppliedAndWrittenBackAsRead)
{
    dir.write(QStringLiteral("status.ini"),
              sjis("[曲情報表示幅]\r\nSongName=1234.5\r\nArtist=2000\r\nAlbum=abc\r\n[ボリューム]\r\nvolome=30\r\n"));
    {
        Form1 &f = make();
        f.FormLoad();
        // Twips per pixel: 1440 / 96 = 15 at 96 dpi.
        const double tpp = 1440.0 / f.screen()->logicalDotsPerInch();
        // Artist=2000 twips: 2000 / 15 = 133.3, so 133 pixels.
        EXPECT_EQ(f.ListView1->columnWidth(1), int(std::lround(2000 / tpp)));
        f.Slider1->setValue(64);
        // 50 pixels × 15 = 750 twips, later written back as year=750.
        f.ListView1->setColumnWidth(3, 50);
        // Closing the window writes status.ini.
        f.close();
    }
    // The unreadable Album=abc brings no report.
    EXPECT_TRUE(r.messages.isEmpty());
    const QString text = cp932::decode(dir.read(QStringLiteral("status.ini")));
    // Read values are written back as their text: 133 pixels would give 1995, and 1234.5 keeps its
    // fraction.
    EXPECT_TRUE(text.contains(QStringLiteral("SongName=1234.5\r\nArtist=2000\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("volome=64\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("year=750\r\n")));
}

TEST_F(MainWindow, TreeFollowsTheWindowByItsMargins)
{
    Form1 &f = make();
    f.FormLoad();
    const QSize before = f.TreeView1->size();
    // At 15 twips per pixel, 100 × 80 pixels is within the margins, so the tree keeps its size.
    f.resize(100, 80); // 1500 x 1200 twips: within the margins
    f.FormResize();
    EXPECT_EQ(f.TreeView1->size(), before);
    f.resize(600, 500);
    f.FormResize();
    const double tpp = 1440.0 / f.screen()->logicalDotsPerInch();
    // 600 px = 9000 twips, less the 1900-twip margin, is 7100 twips, or 473 px.
    EXPECT_EQ(f.TreeView1->width(), int(std::lround((600 * tpp - 1900) / tpp)));
}

TEST_F(MainWindow, StartUpPrimesTheDialogAppliesAlwaysOnTopAndSendsTheVolume)
{
    dir.write(QStringLiteral("status.ini"),
              sjis("[ボリューム]\r\nvolome=50\r\n[再生方法]\r\nRepeatFile=all\r\nRepeatFileLoop=7\r\n"
                   "[ウィンドウ表示]\r\nForm1Hold=1\r\n"));
    Form1 &f = make();
    f.FormLoad();
    // 7 is refused once, as start-up's failure: the dialog's own load shows nothing of its own.
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("FormLoad(Kestrune;380;プロパティの値が不正です。)")});
    // Start-up creates and primes the settings dialog without showing it.
    ASSERT_NE(f.environment(), nullptr);
    EXPECT_FALSE(f.environment()->isVisible());
    EXPECT_TRUE(f.environment()->optFileAll->isChecked()) << "priming ignores letter case";
    // Form1Hold=1 puts the window on top.
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // volome=50: 10^(50/50) = 10, and 10/100 × 65536 = 6553.6, which is sent as 6554.
    EXPECT_EQ(mixer.levels, (std::vector<std::uint32_t>{6554}));
    f.Slider1->setValue(100);
    // A slider change sends its level at once: 100 gives 65536.
    EXPECT_EQ(mixer.levels.back(), 65536u);

    // Loaded afresh by 環境設定, the dialog shows what it refuses under its own name.
    f.environment()->Cancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.messages.clear();
    // Clicking the button builds a new dialog, whose own load reports the 7 under its own label.
    f.Environ->click();
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("EnvironmentLoad(Kestrune;380;プロパティの値が不正です。)")});
}

TEST_F(MainWindow, AMixerThatCannotOpenIsReportedAndTheProgramRunsOn)
{
    // The fake mixer refuses to open.
    mixer.opens = false;
    Form1 &f = make();
    f.FormLoad();
    // This message is plain text, not in the label(Kestrune;code;text) form.
    ASSERT_EQ(r.messages, QStringList{QStringLiteral("Couldn't open the mixer.")});
    // With no mixer, slider changes neither send nor report.
    f.Slider1->setValue(30); // sent to nowhere, silently
    EXPECT_TRUE(mixer.levels.empty());
    EXPECT_EQ(r.messages.size(), 1);
}

TEST_F(MainWindow, PopupMenuHoldsItsFourteenItemsInOrder)
{
    Form1 &f = make();
    QStringList items;
    for (QAction *a : f.mnu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(f.mnu->title(), QStringLiteral("メニュー"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("再生"), QStringLiteral("停止"), QStringLiteral("前の曲へ"),
                                  QStringLiteral("次の曲へ"), QStringLiteral("一時停止"), QStringLiteral("-"),
                                  QStringLiteral("前のフォルダ"), QStringLiteral("次のフォルダ"),
                                  QStringLiteral("上のフォルダ"), QStringLiteral("下のフォルダ"), QStringLiteral("-"),
                                  QStringLiteral("ウィンドウを戻す"), QStringLiteral("-"), QStringLiteral("終了")}));
}

TEST_F(MainWindow, DirOpenWithNoSelectedFolderIsReported)
{
    // An empty root list gives a tree with no node to select.
    dir.write(QStringLiteral("RootList.txt"), QByteArray()); // an empty tree
    Form1 &f = make();
    f.FormLoad();
    r.messages.clear();
    f.DirOpen->click();
    ASSERT_EQ(r.messages.size(), 1);
    // Code 91 under the DirOpen label; only the prefix is checked.
    EXPECT_TRUE(r.messages[0].startsWith(QStringLiteral("DirOpen(Kestrune;91;"))) << r.messages[0].toStdString();
}

TEST_F(MainWindow, WithNoTrayTaskTrayKeepsTheWindowAndReports)
{
    Form1 &f = make();
    f.FormLoad();
    f.show();
    r.messages.clear();
    // A precondition: the test relies on there being no tray.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // the offscreen platform has none
    f.TaskTray->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.taskTray().present());
    ASSERT_EQ(r.messages.size(), 1);
    // The window stays shown and no icon is made; one report with code 5.
    EXPECT_EQ(r.messages[0], QStringLiteral("TaskTrayClick(Kestrune;5;通知領域（タスクトレイ）がないため、ウィンドウを隠せません。)"));
}

TEST_F(MainWindow, TrayIconPressesAndRestoreActOnTheWindowAndTheIcon)
{
    Form1 &f = make();
    f.FormLoad();
    // The tray icon gets the window title as its tooltip, then the window hides.
    auto hideInTray = [&] {
        f.taskTray().TrayIconAdd(f.windowIcon(), f.windowTitle());
        f.hide();
    };
    hideInTray();
    EXPECT_EQ(f.taskTray().icon()->toolTip(), QStringLiteral("Kestrune 1.20"));
    // A left press shows the window and removes the icon.
    f.taskTray().leftPress();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.taskTray().present());

    hideInTray();
    // The restore item is found by object name and acts like the left press.
    QAction *restore = f.mnu->findChild<QAction *>(QStringLiteral("mnu_window"));
    ASSERT_NE(restore, nullptr);
    restore->trigger();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.taskTray().present());
    f.taskTray().TrayIconDelete(); // none there: nothing happens
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u'\n').toStdString();
}

TEST_F(MainWindow, StripTooltipFollowsTheColumnAndKeepsItsTextBeyondTheLast)
{
    Form1 &f = make();
    f.FormLoad();
    // Positions are in twips; with no row, the tooltip is not touched.
    f.ListView1_MouseMove(10); // no row yet: nothing changes
    EXPECT_EQ(f.ListView1->toolTip(), QString());
    auto *row = new QTreeWidgetItem(f.ListView1);
    for (int i = 0; i < 9; ++i)
        row->setText(i, QStringLiteral("c%1").arg(i + 1));
    row->setText(2, QStringLiteral("<b>アルバム</b>"));
    for (int i = 0; i < 9; ++i)
        f.ListView1->setColumnWidth(i, 100); // 1500 twips each at 96 dpi
    // Columns are 1500 twips wide, so 3015 falls in the third column (3000..4499). Its HTML is
    // escaped inside a preformatted paragraph.
    f.ListView1_MouseMove(3000 + 15);
    EXPECT_EQ(f.ListView1->toolTip(), QStringLiteral("<p style='white-space:pre'>&lt;b&gt;アルバム&lt;/b&gt;</p>"));
    f.ListView1_MouseMove(0);
    EXPECT_EQ(f.ListView1->toolTip(), QStringLiteral("<p style='white-space:pre'>c1</p>"));
    // Nine columns end at 13499 twips; 13500 is past the last, so the previous text stays.
    f.ListView1_MouseMove(9 * 1500);
    EXPECT_EQ(f.ListView1->toolTip(), QStringLiteral("<p style='white-space:pre'>c1</p>"));
    EXPECT_TRUE(r.messages.isEmpty());
}

// A folder from outside (the command line, a second start): under a root its
// node is selected and played; elsewhere it is played alone with no node
// selected; a path that is no folder is named and changes nothing.
TEST_F(MainWindow, OpenFolderPlaysFromTheNodeOrAloneAndRefusesWhatIsNoFolder)
{
    // Every folder holds one 200-byte file; file.mp3 lies beside the folders.
    for (const char *f : {"music/1.mp3", "music/A/1.mp3", "music/B/1.mp3", "outside/1.mp3", "file.mp3"})
        dir.write(QString::fromUtf8(f), QByteArray(200, 'x'));
    // A link to the root, for a path that reaches a node through it.
    QFile::link(dir.file(QStringLiteral("music")), dir.file(QStringLiteral("link")));
    // The root list names music, one path per CRLF line.
    dir.write(QStringLiteral("RootList.txt"), dir.file(QStringLiteral("music")).toUtf8() + "\r\n");
    // Every file the fake device opens plays for a minute.
    devices.device.setDefaultLengthMs(60000);
    Form1 &f = make();
    f.FormLoad();
    ASSERT_TRUE(r.messages.isEmpty()) << r.messages.join(u'\n').toStdString();

    const struct {
        const char *given;  // below the test's folder
        const char *listed; // the folder that plays
        bool node;          // shown by a node of the tree
    } cases[] = {
        {"music/A", "music/A", true},
        {"music/B/", "music/B", true},     // a trailing separator
        {"music/A/../B", "music/B", true}, // dot-dot
        {"link/A", "music/A", true},       // through a link to the root
        {"music", "music", true},          // the root itself
        {"outside", "outside", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        // Each case checks only its own playback.
        devices.device.clearLog();
        f.openFolder(dir.file(QString::fromUtf8(c.given)));
        // 0 means no node is selected.
        const int node = f.tree().selectedNumber();
        if (c.node) {
            ASSERT_NE(node, 0);
            // Paths are compared after cleanPath, so a trailing separator or ".." does not matter.
            EXPECT_EQ(QDir::cleanPath(f.tree().fullPath(node)), dir.file(QString::fromUtf8(c.listed)));
            EXPECT_EQ(f.TreeView1->currentIndex(), f.tree().indexOf(node)) << "the view shows the node";
        } else {
            EXPECT_EQ(node, 0);
        }
        // The listed folder is the node's path, or the given folder when there is no node.
        EXPECT_EQ(QDir::cleanPath(f.CurrentFolder()), c.node ? QDir::cleanPath(f.tree().fullPath(node))
                                                              : dir.file(QString::fromUtf8(c.listed)));
        const QString played = QDir::cleanPath(f.CurrentFolder()) + QStringLiteral("/1.mp3");
        // The device log must name the folder's one file, and Play must follow.
        EXPECT_TRUE(devices.device.log().join(u'\n').contains(played)) << devices.device.log().join(u'\n').toStdString();
        EXPECT_TRUE(devices.device.log().contains(QStringLiteral("Play")));
        // Playback starts at the first file.
        EXPECT_EQ(f.Text1->text(), QStringLiteral("1"));
    }

    // Playing "outside" now: neither of these changes anything.
    devices.device.clearLog();
    const QString listed = f.CurrentFolder();
    f.openFolder(dir.file(QStringLiteral("no such folder")));
    // A missing path and a file each give one message naming the path.
    f.openFolder(dir.file(QStringLiteral("file.mp3")));
    EXPECT_EQ(r.messages, (QStringList{QStringLiteral("フォルダが見つかりません: ") + dir.file(QStringLiteral("no such folder")),
                                       QStringLiteral("フォルダではありません: ") + dir.file(QStringLiteral("file.mp3"))}));
    // Neither touches the device, the current folder or the selection left by "outside".
    EXPECT_TRUE(devices.device.log().isEmpty()) << devices.device.log().join(u'\n').toStdString();
    EXPECT_EQ(f.CurrentFolder(), listed);
    EXPECT_EQ(f.tree().selectedNumber(), 0);
}

// An installed program: both files in its settings folder, made on the first
// start, the root list starting with the user's music, nothing beside itself.
TEST_F(MainWindow, AnInstalledProgramKeepsItsFilesInItsSettingsFolder)
{
    dir.write(QStringLiteral("Music/1.mp3"), QByteArray(10, 'x'));
    QDir().mkpath(dir.file(QStringLiteral("bin")));
    // The program folder is bin; only the settings location decides where files go.
    form = std::make_unique<Form1>(devices.platform(r, mixer), dir.file(QStringLiteral("bin")));
    Form1 &f = *form;
    const QString settings = dir.file(QStringLiteral("config/kestrune"));
    // Set before FormLoad, so reading and writing both use the settings folder.
    f.setSettingsLocation(settings, dir.file(QStringLiteral("Music")));
    f.FormLoad();
    EXPECT_EQ(f.tree().count(), 1);
    // A first start with no root list makes one node for the given music folder.
    EXPECT_EQ(f.tree().fullPath(1), dir.file(QStringLiteral("Music")));
    // Ending writes both files into the settings folder and leaves bin empty.
    f.endProgram();
    EXPECT_TRUE(f.ended());
    EXPECT_TRUE(QFileInfo(settings + QStringLiteral("/status.ini")).isFile());
    EXPECT_TRUE(QFileInfo(settings + QStringLiteral("/RootList.txt")).isFile());
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("bin"))).isEmpty());
}

// What the session manager asks for before the session ends (and for a mere
// checkpoint): every setting written, while the program plays on.
TEST_F(MainWindow, SavingForTheSessionWritesEverySettingAndPlaysOn)
{
    dir.write(QStringLiteral("music/1.mp3"), QByteArray(200, 'x'));
    dir.write(QStringLiteral("RootList.txt"), dir.file(QStringLiteral("music")).toUtf8() + "\r\n");
    devices.device.setDefaultLengthMs(60000);
    Form1 &f = make();
    f.FormLoad();
    f.openFolder(dir.file(QStringLiteral("music")));
    // A precondition: opening the folder started playback.
    ASSERT_TRUE(devices.device.audible());
    f.Slider1->setValue(37);
    // Writes every setting, with the current slider as volome and a Ver.= entry, without ending.
    f.recordAndWriteSettings();
    const QString ini = cp932::decode(dir.read(QStringLiteral("status.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("volome=37\r\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Ver.="))) << ini.toStdString();
    EXPECT_FALSE(f.ended());
    EXPECT_TRUE(devices.device.audible());
}

// The program's own start-up maps the window first and connects to the sound
// server after the first paint; what ends up on screen, in the mixer and in
// the reports is what the start-up in sequence gives.
TEST(FastStart, EndsWhereTheStartUpInSequenceEnds)
{
    app();
    struct Case {
        const char *name;
        QByteArray status; // status.ini; empty: none
        bool mixerOpens;
        // When the file list window is to open, the fast start does not map the main window early.
        bool mapsEarly = true; // another window showing at start-up maps first, as it always did
        // How many reports the case gives, counted on the start-up in sequence.
        qsizetype reports = 0;
    } cases[] = {
        {"first start", {}, true},
        {"stored settings", sjis("[ボリューム]\r\nvolome=50\r\n[ウィンドウ情報]\r\nForm1Width=8000\r\nForm1Height=6500\r\n"
                                 "[ウィンドウ表示]\r\nForm1Hold=1\r\n"),
         true},
        {"the file list window open at the last exit", sjis("[ウィンドウ情報]\r\nForm2Open=1\r\n"), true, false},
        {"refused values and no sound server",
         sjis("[ボリューム]\r\nvolome=150\r\n[再生方法]\r\nRepeatFileLoop=7\r\n"), false, true, 3},
        // A box before the map (a setting out of range) and one just after it (a refused strip width).
        {"a report while reading the settings", sjis("[ウィンドウ情報]\r\nForm1Top=99999\r\n"), true, true, 1},
        {"a report while the controls are set up", sjis("[曲情報表示幅]\r\nArtist=-300\r\n"), true, true, 1},
    };
    for (const Case &c : cases) {
        // A message box runs an event loop while it waits for the user: the
        // mapped window gets painted behind it.
        struct ModalReporter : test::RecordingReporter {
            void report(const QString &text) override
            {
                messages << text;
                // Painted behind the box: never a window without its controls.
                if (form && form->isVisible() && !(form->play && form->play->isVisible()))
                    bareBehindBox = true;
                QElapsedTimer shown;
                shown.start();
                while (shown.elapsed() < 100)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            Form1 *form = nullptr;
            bool bareBehindBox = false;
        };
        // Two separate programs: one starts in sequence, the other fast, over the same settings.
        struct Run {
            test::TempDir dir;
            ModalReporter r;
            test::FakeMixer mixer;
            test::FakeDevices devices;
            std::unique_ptr<Form1> form;
        };
        Run slow, fast;
        // Both root lists name this folder, so both trees match.
        test::TempDir music; // one tree for both, so that both show the same
        for (Run *run : {&slow, &fast}) {
            run->dir.write(QStringLiteral("RootList.txt"), music.path().toUtf8() + "\r\n");
            if (!c.status.isEmpty())
                run->dir.write(QStringLiteral("status.ini"), c.status);
            run->mixer.opens = c.mixerOpens;
            run->form = std::make_unique<Form1>(run->devices.platform(run->r, run->mixer), run->dir.path(), nullptr,
                                                run == &fast ? Form1::StartUp::Fast : Form1::StartUp::InSequence);
            // Set after construction, so the reporter can look at the window while it reports.
            run->r.form = run->form.get();
        }
        slow.form->FormLoad();
        slow.form->show();

        // Only direct children that are not windows count as controls; before FormLoad the fast
        // window has none.
        int controls = 0;
        for (QWidget *w : fast.form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            controls += w->isWindow() ? 0 : 1;
        EXPECT_EQ(controls, 0) << c.name << ": the controls are built after the map";

        fast.form->FormLoad();
        // FormLoad maps the fast window itself unless the file list window is to open.
        EXPECT_EQ(fast.form->isVisible(), c.mapsEarly) << c.name << ": mapped within the sequence";
        // The mixer opens only after the first paint, which has not happened yet.
        EXPECT_EQ(fast.mixer.openCalls, 0) << c.name << ": the sound server waits for the first paint";
        fast.form->show();
        QElapsedTimer clock;
        clock.start();
        // Waits up to five seconds for the mixer to open.
        while (fast.mixer.openCalls == 0 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // One more pass lets work posted after the open finish before comparing.
        QCoreApplication::processEvents();

        EXPECT_EQ(fast.mixer.openCalls, 1) << c.name;
        // The fast start must send the same levels and give the same reports as the slow one.
        EXPECT_EQ(fast.mixer.levels, slow.mixer.levels) << c.name;
        EXPECT_EQ(fast.r.messages, slow.r.messages) << c.name;
        EXPECT_EQ(slow.r.messages.size(), c.reports) << c.name;
        EXPECT_FALSE(fast.r.bareBehindBox) << c.name;
        EXPECT_EQ(fast.form->tree().count(), slow.form->tree().count()) << c.name;
        EXPECT_EQ(fast.form->geometry(), slow.form->geometry()) << c.name;
        EXPECT_EQ(fast.form->windowFlags(), slow.form->windowFlags()) << c.name;
        EXPECT_EQ(fast.form->windowTitle(), slow.form->windowTitle()) << c.name;
        EXPECT_EQ(fast.form->windowIcon().availableSizes(), slow.form->windowIcon().availableSizes()) << c.name;
        EXPECT_EQ(fast.form->windowIcon().pixmap(32).toImage(), slow.form->windowIcon().pixmap(32).toImage()) << c.name;
        EXPECT_EQ(fast.form->Slider1->value(), slow.form->Slider1->value()) << c.name;
        // The main window's own controls, by their names.
        for (QWidget *w : fast.form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->isWindow() || w->objectName().isEmpty())
                continue;
            auto *same = slow.form->findChild<QWidget *>(w->objectName(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(same, nullptr) << w->objectName().toStdString();
            EXPECT_EQ(w->isVisible(), same->isVisible()) << c.name << " " << w->objectName().toStdString();
            EXPECT_EQ(w->geometry(), same->geometry()) << c.name << " " << w->objectName().toStdString();
            EXPECT_EQ(w->font(), same->font()) << c.name << " " << w->objectName().toStdString();
        }
        // Finally the two windows must paint the same pixels.
        EXPECT_EQ(fast.form->grab().toImage(), slow.form->grab().toImage()) << c.name;
    }
}

// The position slider skips redraws that would not move its handle, and
// always ends up drawn where its value puts it.
TEST(PositionSlider, RedrawsOnlyWhenTheHandleMovesAndShowsTheValue)
{
    app();
    struct PaintCounter : QObject {
        int paints = 0;
        // Counts paint events and still lets each through.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    };
    QWidget window;
    window.resize(200, 60);
    auto *slider = new PositionSlider(Qt::Horizontal, &window);
    // Same geometry and range, as the reference picture.
    auto *plain = new QSlider(Qt::Horizontal, &window); // the picture it must give
    for (QSlider *s : {static_cast<QSlider *>(slider), plain}) {
        s->setGeometry(0, s == plain ? 30 : 0, 98, 17);
        s->setMaximum(300); // five minutes in seconds: about three seconds a pixel
    }
    PaintCounter counter;
    slider->installEventFilter(&counter);
    window.show();
    QCoreApplication::processEvents();
    // The paints of the first show are not counted.
    counter.paints = 0;
    // 150 steps of one second move the handle about 50 pixels.
    for (int second = 1; second <= 150; ++second) {
        slider->setValue(second);
        QCoreApplication::processEvents();
    }
    // Between 11 and 74 paints: more than a few, fewer than one per step.
    EXPECT_GT(counter.paints, 10) << "the handle moved";
    EXPECT_LT(counter.paints, 75) << "not once a second";
    plain->setValue(150);
    // At 150 the skipped redraws leave no difference from a plain slider.
    EXPECT_EQ(slider->grab().toImage(), plain->grab().toImage());
    slider->setMaximum(600); // a new range moves the handle at once
    plain->setMaximum(600);
    // Redraws are processed before the second comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(slider->grab().toImage(), plain->grab().toImage());
}

// What plays next: the end-of-file decision, the next folder in every folder
// mode, the random choosers, back and forward, and the folder commands, on
// folders made on disk and a fake device driven by a fake clock.
#include "common/ModalReporter.h"
#include "playback/FolderCommands.h"
#include "folders/FolderTreeModel.h"
#include "folders/PlayList.h"
#include "folders/TreeMaking.h"
#include "playback/PlayOrder.h"
#include "playback/Player.h"

#include "support/CoreApp.h"
#include "support/FakeMediaDevice.h"
#include "support/FakePlaybackView.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace kestrune;

namespace {

// A short conversion from UTF-8 literals, used for paths and modes throughout.
QString s(const char *t) { return QString::fromUtf8(t); }

// A random source drawing from a seeded generator, for the properties that must hold whatever is drawn.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(unsigned seed) : engine_(seed) {}
    // Draws uniformly from [0, 1) with the seeded mt19937, so the same seed repeats the same
    // draws.
    double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937 engine_;
};

// Files are "folder/name*"; folders end without "*". Every file is 1 s long.
struct Rig {
    // Members are built in declaration order, so the comma expression makes the core application
    // exist before the timer, models and player that follow.
    bool app = (test::ensureCoreApp(), true);
    test::TempDir dir;
    test::RecordingReporter boxes;
    ModalReporter reporter{boxes};
    test::FakeMediaDevice device;
    test::FakePlaybackView view;
    test::FixedRandom fixed;
    SeededRandom seeded{7};
    // Draws start from the fixed source. Tests point random at seeded, or assign fixed a new
    // FixedRandom, after construction.
    RandomSource *random = &fixed;
    // Player and PlayOrder are handed randomSource itself. It reads rig->random at each draw, so
    // switching random later changes what they draw; the constructor sets rig before any draw.
    struct Forward : RandomSource {
        Rig *rig;
        double next() override { return rig->random->next(); }
    } randomSource;
    PlayList playList;
    FolderTreeModel tree;
    QTimer timer1;
    AppState state;
    // Player, PlayOrder and FolderCommands take members declared above them, which is why they are
    // declared last.
    Player player{device, playList, view, timer1, state, reporter, randomSource};
    PlayOrder order{player, playList, tree, view, timer1, state, reporter, randomSource,
                    [this](int node) { playList.FileListMaking(tree.fullPath(node), view.text1(), [](int) {}); }};
    FolderCommands commands{player, tree, view, state, reporter, [this](int node) { nodeClick(node); }};

    // Entries ending in '*' become 500-byte files below music/, and all others become folders.
    // RootList.txt names music with a CRLF line end, TreeMaking builds the tree from it, and the
    // fake device gives every file 1000 ms.
    Rig(const QStringList &entries, const char *repeatFile, int fileLoop, const char *repeatFolder, int folderLoop = 0)
    {
        randomSource.rig = this;
        for (const QString &e : entries) {
            if (e.endsWith(u'*'))
                dir.write(s("music/") + e.chopped(1), QByteArray(500, 'x'));
            else
                QDir().mkpath(dir.file(s("music/") + e));
        }
        dir.write(s("RootList.txt"), (dir.file(s("music")) + s("\r\n")).toUtf8());
        TreeMaking(tree, dir.file(s("RootList.txt")), dir.path(), reporter);
        device.setDefaultLengthMs(1000);
        state.RepeatFile = s(repeatFile);
        state.RepeatFileLoop = Int16(fileLoop);
        state.RepeatFolder = s(repeatFolder);
        state.RepeatFolderLoop = Int16(folderLoop);
    }
    int node(const char *relative) const
    {
        // A linear search over nodes 1 through count. It returns 0 when no node matches, which
        // tests use as "no node".
        for (int n = 1; n <= tree.count(); ++n)
            if (tree.fullPath(n) == dir.file(s("music/") + s(relative)))
                return n;
        return 0;
    }
    void nodeClick(int n)
    {
        // Clears the tree's marks before listing the folder, so every click starts from unmarked
        // folders.
        tree.clearMarks();
        playList.FileListMaking(tree.fullPath(n), view.text1(), [](int) {});
    }
    // A left click on a folder, then play.
    void choose(const char *relative)
    {
        const int n = node(relative);
        commands.TreeView1_MouseDown(1);
        nodeClick(n);
        tree.select(n);
        // PlayFile plays the play-list item whose number is in text1.
        player.PlayFile();
    }
    // Lets time pass; the advance timer ticks every 100 ms while it is on.
    void run(int ms)
    {
        // Each 100 ms step advances the fake clock and then runs one tick if the timer is on,
        // whatever its interval. For example, run(1300) gives 13 steps, so a 1 s file ends and is
        // handled.
        for (int t = 0; t < ms; t += 100) {
            device.advance(100);
            if (timer1.isActive())
                order.Timer1_Timer();
        }
    }
    // The files opened, as paths below music/, in order.
    QStringList played() const
    {
        QStringList out;
        const QString prefix = dir.file(s("music/"));
        for (const QString &line : device.log())
            if (line.startsWith(s("Open ")))
                out << line.section(u' ', 2).mid(prefix.size());
        return out;
    }
};

} // namespace

TEST(PlayOrder, EndOfFileDecisionTable)
{
    // Two folders a and b (node order), a holding 1, 2, 3; the file that ends is item 2
    // with item 1 already played. "left" is whether unplayed items remain.
    struct Case {
        const char *mode;
        bool left;
        int loop;
        const char *next; // the file opened next, or "" when playback ends
    } cases[] = {
        {"One", true, 1, "a/2.mp3"},  {"One", true, 0, "b/x.mp3"},  {"All", true, 1, "a/3.mp3"},
        {"All", true, 0, "a/3.mp3"},  {"All", false, 1, "a/3.mp3"}, {"All", false, 0, "b/x.mp3"},
        {"Rnd", true, 1, "a/3.mp3"},  {"Rnd", true, 0, "a/3.mp3"},  {"Rnd", false, 1, "a/1.mp3"},
        {"Rnd", false, 0, "b/x.mp3"}, {"", true, 1, ""},            {"", true, 0, ""},
        {"xyz", false, 1, ""},        {"", false, 0, "b/x.mp3"},
    };
    // Each case builds a fresh rig. It plays a's item 1, marks item 1 (and item 3 when none should
    // be left), plays item 2, clears the log and runs 1.3 s so item 2's end is decided. For
    // example, All with nothing left and no loop moves on to b/x.mp3, while Rnd with loop 1 starts
    // the pass again at a/1.mp3.
    for (const Case &c : cases) {
        Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("a/3.mp3*"), s("b/x.mp3*")}, c.mode, c.loop, "All");
        rig.choose("a");
        rig.playList.model().setMark(1, PlayedMark::Blue);
        if (!c.left)
            rig.playList.model().setMark(3, PlayedMark::Blue);
        rig.view.setText1(s("2"));
        rig.player.PlayFile();
        rig.device.clearLog();
        rig.run(1300);
        const QStringList next = rig.played();
        const QString label = QStringLiteral("%1 left=%2 loop=%3").arg(s(c.mode)).arg(c.left).arg(c.loop);
        if (*c.next) {
            EXPECT_EQ(next.value(0), s(c.next)) << label.toStdString();
        } else {
            EXPECT_TRUE(next.isEmpty()) << label.toStdString() << " " << next.join(u' ').toStdString();
        }
        // Staying in the folder, the ended item keeps its mark unless a finished pass was looped.
        const bool pass = QString::fromUtf8(c.mode) == s("One") || !c.left;
        // The mark is checked only when playback stayed in folder a.
        if (rig.playList.CurrentFolder().endsWith(s("/a"))) {
            EXPECT_EQ(rig.playList.model().mark(2) == PlayedMark::Blue, !(c.loop == 1 && pass)) << label.toStdString();
        }
        EXPECT_TRUE(rig.boxes.messages.isEmpty()) << rig.boxes.messages.join(u'\n').toStdString();
    }
}

TEST(PlayOrder, AllFoldersInNumberOrderPassingEmptyOnesAndWrapping)
{
    // Node numbers: music 1, a 2, b 3, c 4 — b holds no files.
    Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("b"), s("c/9.mp3*")}, "All", 0, "All");
    rig.choose("a");
    rig.run(8000);
    const QStringList p = rig.played();
    ASSERT_GE(p.size(), 5);
    EXPECT_EQ(p.mid(0, 5), (QStringList{s("a/1.mp3"), s("a/2.mp3"), s("c/9.mp3"), s("a/1.mp3"), s("a/2.mp3")}));
    EXPECT_EQ(rig.tree.mark(rig.node("a")), PlayedMark::Blue);
    EXPECT_EQ(rig.tree.mark(rig.node("c")), PlayedMark::Black) << "a folder of one file never takes the mark";
}

TEST(PlayOrder, OneFileModeWithoutLoopPlaysTheFirstFileOfEveryFolder)
{
    // One mode with no loop plays only the first file of each folder and wraps, so 2.5 s gives
    // three opens.
    Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("b/5.mp3*"), s("b/6.mp3*")}, "One", 0, "All");
    rig.choose("a");
    rig.run(2500);
    EXPECT_EQ(rig.played().mid(0, 3), (QStringList{s("a/1.mp3"), s("b/5.mp3"), s("a/1.mp3")}));
}

TEST(PlayOrder, OneFolderModeEndsOrLoopsTheFolder)
{
    // Loop 0 ends after a's two files, giving exactly two opens. Loops 1 and -1 both replay the
    // folder, so 4.5 s gives four opens.
    for (int loop : {0, 1, -1}) {
        Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("b/5.mp3*")}, "All", 0, "One", loop);
        rig.choose("a");
        rig.run(4500);
        const QStringList expected = loop == 0 ? QStringList{s("a/1.mp3"), s("a/2.mp3")}
                                               : QStringList{s("a/1.mp3"), s("a/2.mp3"), s("a/1.mp3"), s("a/2.mp3")};
        EXPECT_EQ(rig.played().mid(0, expected.size()), expected) << loop;
        if (loop == 0) {
            EXPECT_EQ(rig.played().size(), 2);
        }
    }
}

TEST(PlayOrder, RandomFilesReachEveryItemOnceAPassAndNeverAPlayedOne)
{
    QStringList names;
    for (int i = 1; i <= 9; ++i)
        names << QStringLiteral("a/%1.mp3*").arg(i);
    // Nine 1 s items in One folder mode with no loop: 12 s must yield exactly nine opens, all
    // different, for each seed.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        Rig rig(names, "Rnd", 0, "One");
        // Assigning the seeded source replaces its engine in place, and the Forward source sees
        // the switch of random at its next draw.
        rig.seeded = SeededRandom(seed);
        rig.random = &rig.seeded;
        rig.choose("a");
        rig.run(12000);
        const QStringList p = rig.played();
        EXPECT_EQ(p.size(), 9) << seed;
        EXPECT_EQ(std::set<QString>(p.begin(), p.end()).size(), 9u) << "each item once in a pass, seed " << seed;
    }
}

TEST(PlayOrder, RandomFoldersNeverDrawAMarkedNodeAndEndWhenAllArePlayed)
{
    for (unsigned seed : {11u, 12u, 13u}) {
        Rig rig({s("m1.mp3*"), s("m2.mp3*"), s("a/1.mp3*"), s("a/2.mp3*"), s("b/1.mp3*"), s("b/2.mp3*"),
                 s("c/1.mp3*"), s("c/2.mp3*")},
                "All", 0, "Rnd");
        rig.seeded = SeededRandom(seed);
        rig.random = &rig.seeded;
        rig.choose("a");
        rig.run(20000);
        // Every folder takes the mark with its first file, so each is drawn once, and then none is left.
        std::set<QString> folders;
        for (const QString &f : rig.played())
            folders.insert(f.contains(u'/') ? f.section(u'/', 0, 0) : s("music"));
        EXPECT_EQ(folders, (std::set<QString>{s("music"), s("a"), s("b"), s("c")})) << seed;
        EXPECT_EQ(rig.played().size(), 8) << "nothing is drawn twice, seed " << seed;
        EXPECT_FALSE(rig.timer1.isActive());
        EXPECT_TRUE(rig.boxes.messages.isEmpty());
    }
}

// With item 4 marked, a draw r starts at item floor(4r)+1 and moves on to the next unplayed item,
// wrapping. For example, 0.76 gives 3.04, so item 4, which is marked, so item 1. With all four
// items marked, the result is 0.
TEST(PlayOrder, RandomChooserStartsAtTheDrawAndWraps)
{
    Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("a/3.mp3*"), s("a/4.mp3*")}, "Rnd", 0, "One");
    rig.nodeClick(rig.node("a"));
    rig.playList.model().setMark(4, PlayedMark::Blue);
    struct Case {
        double r;
        int item;
    } cases[] = {{0.0, 1}, {0.3, 2}, {0.74, 3}, {0.76, 1}, {0.999, 1}};
    for (const Case &c : cases) {
        rig.fixed = test::FixedRandom({c.r});
        EXPECT_EQ(rig.player.RandomFile(), c.item) << c.r;
    }
    for (int k = 1; k <= 4; ++k)
        rig.playList.model().setMark(k, PlayedMark::Blue);
    EXPECT_EQ(rig.player.RandomFile(), 0);
}

TEST(PlayOrder, BackAndForwardWrapAndANumberlessText1IsReportedOnce)
{
    Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("a/3.mp3*")}, "All", 0, "All");
    rig.choose("a");
    // Back from item 1 wraps text1 to 3, and forward from 3 wraps it to 1.
    rig.order.back();
    EXPECT_EQ(rig.view.text1(), s("3"));
    rig.order.forward();
    EXPECT_EQ(rig.view.text1(), s("1"));
    rig.order.forward();
    EXPECT_EQ(rig.played().last(), s("a/2.mp3"));
    // A text1 with no number must bring one message naming the forward handler and open nothing.
    rig.view.setText1(s("x"));
    rig.device.clearLog();
    rig.order.forward();
    ASSERT_EQ(rig.boxes.messages.size(), 1);
    EXPECT_TRUE(rig.boxes.messages[0].startsWith(s("foward_Click(")));
    EXPECT_TRUE(rig.device.log().isEmpty()) << "nothing else happens";
    rig.view.setText1(s("3"));
    // Only key code 13 (Enter) plays the item in text1; any other key does nothing.
    rig.order.Text1_KeyDown(65);
    EXPECT_TRUE(rig.device.log().isEmpty());
    rig.order.Text1_KeyDown(13);
    EXPECT_EQ(rig.played().last(), s("a/3.mp3"));
}

// With a listed folder but no selected node, the end of the only file finds no next folder.
// Playback stops with the timer off and no message.
TEST(PlayOrder, NextFolderWithNoSelectionOrAnEmptyTreeEndsQuietly)
{
    Rig rig({s("a/1.mp3*")}, "All", 0, "All");
    rig.nodeClick(rig.node("a")); // listed but no node selected
    rig.player.PlayFile();
    rig.run(1500);
    EXPECT_EQ(rig.played(), QStringList{s("a/1.mp3")});
    EXPECT_FALSE(rig.timer1.isActive());
    EXPECT_TRUE(rig.boxes.messages.isEmpty());
}

TEST(FolderCommands, MoveByDisplayOrderWithWraps)
{
    // Created in this order on disk? No: in name order, so number order differs from display
    // order only among roots. Here the tree is music > {Beta, alpha, Gamma} > ...
    Rig rig({s("Beta/x"), s("alpha/1.mp3*"), s("Gamma/y/2.mp3*")}, "All", 0, "All");
    // Siblings are shown as alpha, Beta, Gamma, ignoring letter case. Previous from alpha wraps to
    // Gamma, and Upper from the root or Lower from a leaf gives 0. Next or Previous on an only
    // child stays on it.
    const int alpha = rig.node("alpha"), beta = rig.node("Beta"), gamma = rig.node("Gamma");
    const int music = 1, y = rig.node("Gamma/y");
    struct Case {
        int from;
        FolderMove move;
        int to;
    } cases[] = {{alpha, FolderMove::Previous, gamma}, {gamma, FolderMove::Next, alpha},
                 {beta, FolderMove::Previous, alpha},  {beta, FolderMove::Next, gamma},
                 {music, FolderMove::Upper, 0},         {y, FolderMove::Upper, gamma},
                 {y, FolderMove::Lower, 0},             {music, FolderMove::Lower, alpha},
                 {music, FolderMove::Next, music},      {y, FolderMove::Previous, y}};
    for (const Case &c : cases)
        EXPECT_EQ(folderTarget(rig.tree, c.from, c.move), c.to) << rig.tree.text(c.from).toStdString();
}

TEST(FolderCommands, TheFileNumberCarriesOverAndNoSelectionOnlyStops)
{
    // The item number carries over between folders. Item 3 in a moves to b's item 3, and c has one
    // item, so it falls back to item 1 with text1 "1".
    Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("a/3.mp3*"), s("b/1.mp3*"), s("b/2.mp3*"), s("b/3.mp3*"), s("c/1.mp3*")},
            "All", 0, "All");
    rig.choose("a");
    rig.view.setText1(s("3"));
    rig.player.PlayFile();
    rig.commands.move(FolderMove::Next);
    EXPECT_EQ(rig.played().last(), s("b/3.mp3"));
    EXPECT_EQ(rig.tree.selectedNumber(), rig.node("b"));
    rig.commands.move(FolderMove::Next);
    EXPECT_EQ(rig.played().last(), s("c/1.mp3")) << "beyond the new list: the first item";
    EXPECT_EQ(rig.view.text1(), s("1"));

    // With no selection, a move must only stop the device, leaving it in ModeNotOpen, open nothing
    // and show no message.
    rig.tree.selection().clear();
    rig.device.clearLog();
    rig.commands.move(FolderMove::Previous);
    EXPECT_EQ(rig.device.Mode(), MediaDevice::ModeNotOpen);
    EXPECT_TRUE(rig.played().isEmpty());
    EXPECT_TRUE(rig.boxes.messages.isEmpty());
}

TEST(FolderCommands, MouseOnTheTree)
{
    // In Rnd mode a left click draws an unplayed item: 0.6 over two items gives 1.2, so item 2.
    // Button 2 plays it. In All mode a left click sets text1 to 1.
    Rig rig({s("a/1.mp3*"), s("a/2.mp3*")}, "Rnd", 0, "All");
    rig.nodeClick(rig.node("a"));
    rig.view.setText1(s("2"));
    rig.fixed = test::FixedRandom({0.6});
    rig.commands.TreeView1_MouseDown(1);
    EXPECT_EQ(rig.view.text1(), s("2")) << "a random unplayed item in Rnd mode";
    rig.commands.TreeView1_MouseDown(2);
    EXPECT_EQ(rig.played(), QStringList{s("a/2.mp3")});
    rig.state.RepeatFile = s("All");
    rig.commands.TreeView1_MouseDown(1);
    EXPECT_EQ(rig.view.text1(), s("1"));
}

TEST(FolderCommands, SiblingsGoByDisplayOrderWhileNumbersGoByTheRootList)
{
    // Roots listed Zeta, alpha, Mid: numbers 1, 2, 3; shown alpha, Mid, Zeta.
    FolderTreeModel tree;
    // Entries are (name, parent number). Numbers follow list order, so Zeta 1, alpha 2, Mid 3, and
    // inner 4 under Mid. Next from Zeta wraps to alpha, because display order is alpha, Mid, Zeta.
    tree.append({{s("Zeta"), 0}, {s("alpha"), 0}, {s("Mid"), 0}, {s("inner"), 3}});
    struct Case {
        int from;
        FolderMove move;
        int to;
    } cases[] = {{1, FolderMove::Next, 2},     {2, FolderMove::Previous, 1}, {2, FolderMove::Next, 3},
                 {3, FolderMove::Previous, 2}, {1, FolderMove::Upper, 0},    {3, FolderMove::Lower, 4},
                 {4, FolderMove::Upper, 3},    {4, FolderMove::Next, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(folderTarget(tree, c.from, c.move), c.to) << c.from << " " << int(c.move);
}

TEST(PlayOrder, TheFileToldAheadIsTheFileTheTickOpens)
{
    // Every mode, a few places in the folder and a few marks: where the play
    // order names the next file ahead, the device joins it and the tick's own
    // decision opens that very file; where it names none, nothing is joined.
    int named = 0;
    // Sweeps 4 × 2 × 2 × 2 × 3 × 3 = 288 combinations of file mode, file loop, folder mode, folder
    // loop, starting item and marks.
    for (const char *file : {"One", "All", "Rnd", ""})
        for (int fileLoop : {0, 1})
            for (const char *folder : {"All", "One"})
                for (int folderLoop : {0, 1})
                    for (int n : {1, 2, 4})
                        for (int marks : {0, 1, 2}) {
                            Rig rig({s("a/1.mp3*"), s("a/2.mp3*"), s("a/3.txt*"), s("a/4.mp3*"), s("b/x.mp3*")},
                                    file, fileLoop, folder, folderLoop);
                            rig.choose("a");
                            rig.view.setText1(QString::number(n));
                            rig.player.PlayFile();
                            // 1: item 1 played before; 2: all the others played before.
                            for (int k = 1; k <= 4; ++k)
                                if (k != n && ((marks == 1 && k == 1) || marks == 2))
                                    rig.playList.model().setMark(k, PlayedMark::Blue);
                            // queueNext asks the player to hand the next file to the device early.
                            // nextFileAhead is the file the play order names for that hand-off,
                            // taken before the log is cleared.
                            rig.player.queueNext();
                            const QString ahead = rig.order.nextFileAhead();
                            rig.device.clearLog();
                            // A 1.1 s run lets the 1 s file end and lets one tick make its own
                            // decision.
                            rig.run(1100);
                            const std::string label = QStringLiteral("%1/%2 %3/%4 item %5 marks %6")
                                                          .arg(s(file))
                                                          .arg(fileLoop)
                                                          .arg(s(folder))
                                                          .arg(folderLoop)
                                                          .arg(n)
                                                          .arg(marks)
                                                          .toStdString();
                            const QStringList log = rig.device.log();
                            if (ahead.isEmpty()) {
                                EXPECT_FALSE(log.join(u' ').contains(s("Next "))) << label;
                                continue;
                            }
                            ++named;
                            // The first logged line must be "Next " plus the named path, the first
                            // Open must be that same file, and the device must still be audible.
                            EXPECT_EQ(log.value(0), s("Next ") + ahead) << label;
                            EXPECT_EQ(rig.dir.file(s("music/")) + rig.played().value(0), ahead) << label;
                            EXPECT_TRUE(rig.device.audible()) << label << ": taken over, not silenced";
                        }
    // More than 20 of the 288 combinations must name a file ahead, so the checks are not made only
    // on the empty case.
    EXPECT_GT(named, 20);
}

TEST(PlayOrder, PassesRunAtOnceForAShortRunThenAtTheTimersPace)
{
    // Node numbers: music 1, a 2, b 3, c 4, d 5; only d holds a file.
    Rig rig({s("a"), s("b"), s("c"), s("d/1.mp3*")}, "All", 0, "All");
    rig.choose("a");
    ASSERT_TRUE(rig.timer1.isActive());
    QList<int> intervals;
    // Records the timer interval before each tick, for at most kQuickPasses + 2 ticks while the
    // timer is on.
    for (int i = 0; i < Player::kQuickPasses + 2 && rig.timer1.isActive(); ++i) {
        intervals << rig.timer1.interval();
        rig.order.Timer1_Timer();
    }
    // Empty folders, one pass each, at once: the whole tree goes by quickly.
    EXPECT_EQ(intervals.value(0), 0);
    EXPECT_EQ(rig.played().value(0), s("d/1.mp3"));
    EXPECT_FALSE(rig.timer1.isActive());

    // A tree of nothing but empty folders slows to the timer's own pace.
    Rig empty({s("a"), s("b")}, "All", 0, "All");
    empty.choose("a");
    intervals.clear();
    // With only empty folders, the first kQuickPasses intervals are 0, then the pace drops to
    // kAdvancePaceMs, and the timer stays on.
    for (int i = 0; i < Player::kQuickPasses + 3; ++i) {
        intervals << empty.timer1.interval();
        empty.order.Timer1_Timer();
    }
    EXPECT_EQ(intervals.first(), 0);
    EXPECT_EQ(intervals.count(0), Player::kQuickPasses);
    EXPECT_EQ(intervals.last(), Player::kAdvancePaceMs) << "no core kept busy";
    EXPECT_TRUE(empty.timer1.isActive());
}

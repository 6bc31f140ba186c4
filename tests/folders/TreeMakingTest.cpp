/*
 * Tests TreeMaking, which reads the root list, walks each root's folders into a FolderTreeModel
 * and sends problems to a reporter; it also tests the model's numbering, marks, pictures and
 * selection. Nodes are numbered from 1 in the order the walk meets them, and each node keeps its
 * parent's number, while the view shows siblings in name order. The Built fixture writes
 * RootList.txt into a temporary folder, runs TreeMaking on it and collects the reported messages,
 * and a model checker watches every change.
 */
#include "platform/Failure.h"
#include "folders/RootListFile.h"
#include "folders/TreeMaking.h"

#include "FolderFixture.h"
#include "support/RecordingReporter.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kestrune;

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

struct Built {
    test::TempDir dir;
    test::RecordingReporter reporter;
    FolderTreeModel tree;
    // Declared after tree, so it is destroyed first. It is reset before very large changes, as the
    // node-limit test does.
    std::unique_ptr<QAbstractItemModelTester> tester = test::checkModel(&tree);

    QString path(const char *rel) const { return dir.file(s(rel)); }
    void make(const QStringList &lines)
    {
        writeRootList(path("RootList.txt"), lines);
        // The exe path is passed as the executable's folder, which is used when the root list is
        // missing, as a later test shows.
        TreeMaking(tree, path("RootList.txt"), path("exe"), reporter);
    }
    QStringList texts(const std::vector<int> &numbers) const
    {
        QStringList out;
        for (int n : numbers)
            out << tree.text(n);
        return out;
    }
};

} // namespace

TEST(TreeMaking, NumbersFollowTheWalkAndTheDisplayIsInNameOrder)
{
    Built b;
    test::makeTree(b.dir, {s("r2/z"), s("r1/b/deep"), s("r1/A"), s("r1/c10"), s("r1/c9"), s("r1/song.mp3*")});
    // A trailing separator, a missing root, an empty line, a duplicate and a nested root.
    b.make({b.path("r2"), b.path("r1") + u'/', b.path("missing"), QString(), b.path("r1"), b.path("r1/b")});
    EXPECT_TRUE(b.reporter.messages.isEmpty()) << b.reporter.messages.join(u'\n').toStdString();

    // Each line naming an existing folder adds a whole subtree. r1 appears twice, and r1/b also
    // appears as its own root, so deep shows up three times. The missing root and the empty line
    // add nothing and report nothing. Roots show their full path without a trailing separator, and
    // children show their own names; the file song.mp3 is not a node.
    const QStringList byNumber = {b.path("r2"), s("z"), b.path("r1"), s("A"), s("b"), s("deep"), s("c9"), s("c10"),
                                  b.path("r1"), s("A"), s("b"), s("deep"), s("c9"), s("c10"), b.path("r1/b"), s("deep")};
    ASSERT_EQ(b.tree.count(), byNumber.size());
    for (int n = 1; n <= b.tree.count(); ++n)
        EXPECT_EQ(b.tree.text(n), byNumber[n - 1]) << n;

    // Top level in name order, equal texts in file order; children in name order.
    EXPECT_EQ(b.tree.children(0), (std::vector<int>{3, 9, 15, 1}));
    // c9 before c10 shows that digit runs compare by value, and A before b shows that letter case
    // is ignored.
    EXPECT_EQ(b.texts(b.tree.children(3)), (QStringList{s("A"), s("b"), s("c9"), s("c10")}));
    // Both copies of deep reach the same path through their own parent chains.
    EXPECT_EQ(b.tree.fullPath(6), b.path("r1/b/deep"));
    EXPECT_EQ(b.tree.fullPath(16), b.path("r1/b/deep"));
    EXPECT_EQ(b.tree.parentOf(6), 5);

    // The view's rows are the display order.
    const QModelIndex top = b.tree.index(0, 0);
    // Row 0 at the top is node 3, the first r1, matching the first entry of children(0).
    EXPECT_EQ(b.tree.numberOf(top), 3);
    EXPECT_EQ(b.tree.index(3, 0, top).data().toString(), s("c10"));
    for (int n = 1; n <= b.tree.count(); ++n) {
        // A freshly built tree shows picture 1 and the default mark on every node.
        EXPECT_EQ(b.tree.indexOf(n).data(PictureRole).toInt(), 1);
        EXPECT_EQ(b.tree.indexOf(n).data(MarkRole).toInt(), int(PlayedMark::Default));
    }
}

TEST(TreeMaking, MissingRootListIsCreatedWithTheExecutablesFolder)
{
    Built b;
    test::makeTree(b.dir, {s("exe/sub")});
    TreeMaking(b.tree, b.path("RootList.txt"), b.path("exe"), b.reporter);
    EXPECT_TRUE(b.reporter.messages.isEmpty());
    EXPECT_EQ(b.dir.read(s("RootList.txt")), (b.path("exe") + s("\r\n")).toUtf8());
    ASSERT_EQ(b.tree.count(), 2);
    EXPECT_EQ(b.tree.text(1), b.path("exe"));
    EXPECT_EQ(b.tree.fullPath(2), b.path("exe/sub"));
}

TEST(TreeMaking, EmptyRootListGivesAnEmptyTree)
{
    Built b;
    b.make({});
    EXPECT_EQ(b.tree.count(), 0);
    EXPECT_EQ(b.tree.rowCount(), 0);
    EXPECT_TRUE(b.reporter.messages.isEmpty());
    EXPECT_EQ(b.dir.read(s("RootList.txt")), QByteArray());
}

TEST(TreeMaking, LinksToFoldersAreFollowedButLoopsAreNotEntered)
{
    Built b;
    test::makeTree(b.dir, {s("r/a"), s("r/x/y")});
    // loop points back at r, so entering it would never end. l points at x, a folder the walk also
    // reaches directly.
    ASSERT_TRUE(QFile::link(b.path("r"), b.path("r/a/loop")));
    ASSERT_TRUE(QFile::link(b.path("r/x"), b.path("r/l")));
    ASSERT_TRUE(QFile::link(b.path("nowhere"), b.path("r/dangling")));
    b.make({b.path("r")});
    EXPECT_TRUE(b.reporter.messages.isEmpty()) << b.reporter.messages.join(u'\n').toStdString();
    // r, a, loop (not entered), l, y (through the link), x, y
    ASSERT_EQ(b.texts({1, 2, 3, 4, 5, 6, 7}), (QStringList{b.path("r"), s("a"), s("loop"), s("l"), s("y"), s("x"), s("y")}));
    EXPECT_EQ(b.tree.count(), 7);
    // loop is listed but gets no children, l is entered, and the dangling link is dropped without
    // a report.
    EXPECT_TRUE(b.tree.children(3).empty());
}

TEST(TreeMaking, UnreadableFolderIsReportedOnceAndGetsNoChildren)
{
    Built b;
    test::makeTree(b.dir, {s("r/bad/hidden"), s("r/good/g")});
    ASSERT_EQ(::chmod(b.path("r/bad").toUtf8().constData(), 0), 0);
    test::WithoutFileRights noRights;
    // If the folder can still be opened, as for a process that ignores file rights, the test
    // restores the rights and skips.
    DIR *probe = ::opendir(b.path("r/bad").toUtf8().constData());
    if (probe) {
        ::closedir(probe);
        ::chmod(b.path("r/bad").toUtf8().constData(), 0755);
        GTEST_SKIP() << "this process reads every folder; an unreadable folder cannot be made here";
    }
    b.make({b.path("r")});
    ::chmod(b.path("r/bad").toUtf8().constData(), 0755);
    ASSERT_EQ(b.reporter.messages.size(), 1) << b.reporter.messages.join(u'\n').toStdString();
    EXPECT_TRUE(b.reporter.messages[0].startsWith(s("SeekFolder(Kestrune;13;"))) << b.reporter.messages[0].toStdString();
    // The single report names the unreadable folder. The folder itself is still listed, but it has
    // no children.
    EXPECT_TRUE(b.reporter.messages[0].contains(b.path("r/bad")));
    EXPECT_EQ(b.texts({1, 2, 3, 4}), (QStringList{b.path("r"), s("bad"), s("good"), s("g")}));
    EXPECT_EQ(b.tree.count(), 4);
}

TEST(TreeMaking, StopsAtTheNodeLimitWithOneReport)
{
    Built b;
    // The prefill leaves room for exactly five more nodes, so the walk of r overflows partway
    // through.
    std::vector<FolderTreeModel::NewNode> filler(FolderTreeModel::kMaxNodes - 5, {s("f"), 0});
    b.tester.reset(); // the checker walks every row on each change
    b.tree.append(std::move(filler));
    test::makeTree(b.dir, {s("r/a/1"), s("r/a/2"), s("r/b/1"), s("r/b/2"), s("r/c")});
    // r is listed twice, yet only one report comes out, so a second root after the limit adds no
    // second report.
    b.make({b.path("r"), b.path("r")});
    ASSERT_EQ(b.reporter.messages.size(), 1);
    EXPECT_TRUE(b.reporter.messages[0].startsWith(s("TreeMaking(Kestrune;6;"))) << b.reporter.messages[0].toStdString();
    EXPECT_EQ(b.tree.count(), FolderTreeModel::kMaxNodes);
    // r, a, 1, 2 and b fit; b/1 would be the sixth.
    EXPECT_EQ(b.tree.fullPath(FolderTreeModel::kMaxNodes), b.path("r/b"));
}

TEST(FolderTree, RootAtTheTopShowsAsSlashAndPathsHaveOneSeparator)
{
    // rootText drops trailing separators but keeps a lone slash, so both / and // show as /.
    EXPECT_EQ(rootText(s("/")), s("/"));
    EXPECT_EQ(rootText(s("//")), s("/"));
    EXPECT_EQ(rootText(s("/music/")), s("/music"));
    FolderTreeModel tree;
    auto tester = test::checkModel(&tree);
    // The second field is the parent number, with 0 for the top level. fullPath joins the parts
    // with one separator, so a / root gives /usr/lib, not //usr/lib.
    tree.append({{s("/"), 0}, {s("usr"), 1}, {s("lib"), 2}});
    EXPECT_EQ(tree.fullPath(1), s("/"));
    EXPECT_EQ(tree.fullPath(3), s("/usr/lib"));
}

TEST(FolderTree, MarksPicturesAndClearing)
{
    FolderTreeModel tree;
    auto tester = test::checkModel(&tree);
    // x and y hang under node 1, b, and a sits beside b at the top.
    tree.append({{s("b"), 0}, {s("a"), 0}, {s("x"), 1}, {s("y"), 1}});
    tree.setMark(3, PlayedMark::Blue);
    tree.setMark(2, PlayedMark::Blue);
    EXPECT_EQ(tree.indexOf(3).data(MarkRole).toInt(), int(PlayedMark::Blue));
    // clearMarks sets every mark to black, not to the default a fresh tree starts with.
    tree.clearMarks();
    for (int n = 1; n <= tree.count(); ++n)
        EXPECT_EQ(tree.mark(n), PlayedMark::Black) << n;
    tree.setPicture(1, kPictureExpanded);
    // kPictureExpanded shows as picture 2, and as 3 when the node is selected.
    EXPECT_EQ(tree.indexOf(1).data(PictureRole).toInt(), 2);
    EXPECT_EQ(tree.indexOf(1).data(SelectedPictureRole).toInt(), 3);
    // Node 9 does not exist, so setting its picture throws.
    EXPECT_THROW(tree.setPicture(9, kPictureExpanded), Failure);
    tree.select(4);
    EXPECT_EQ(tree.selectedNumber(), 4);
    // clear also drops the selection back to 0.
    tree.clear();
    EXPECT_EQ(tree.count(), 0);
    EXPECT_EQ(tree.selectedNumber(), 0);
}

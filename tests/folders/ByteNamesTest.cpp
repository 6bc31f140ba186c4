// Folders and files whose names are not UTF-8: the tree, the play list and
// the root list name exactly the folder or file the system gave, and show it
// as CP932 or with U+FFFD.
#include "folders/PlayList.h"
#include "folders/RootListFile.h"
#include "folders/TreeMaking.h"
#include "platform/Cp932.h"
#include "platform/FileSystem.h"

#include "FolderFixture.h"
#include "support/ByteNames.h"
#include "support/RecordingReporter.h"

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

const QByteArray kMusic = "\x89\xb9\x8a\x79"; // 音楽 in CP932
const QByteArray kTest = "\x83\x65\x83\x58\x83\x67"; // テスト in CP932
const QByteArray kLookalike = QStringLiteral(u"\uFFFDe\uFFFDX\uFFFDg").toUtf8();

QString shown(const QAbstractItemModel &m, const QModelIndex &i) { return m.data(i, Qt::DisplayRole).toString(); }

} // namespace

TEST(ByteNames, TheTreeHoldsARootAndFoldersNamedInCp932)
{
    test::TempDir dir;
    const test::RawCleanup clean(dir.path());
    const std::string root = test::rawPath(dir.path(), kMusic);
    for (const std::string &p : {root, root + '/' + kTest.toStdString(), root + '/' + kLookalike.toStdString(),
                                 root + "/\xff", root + '/' + kTest.toStdString() + "/inner"})
        ASSERT_TRUE(test::makeFolderRaw(p)) << p;
    ASSERT_TRUE(test::writeRaw(pathBytes(dir.file(QStringLiteral("RootList.txt"))), QByteArray::fromStdString(root) + "\r\n"));

    test::RecordingReporter reporter;
    FolderTreeModel tree;
    auto tester = test::checkModel(&tree);
    TreeMaking(tree, dir.file(QStringLiteral("RootList.txt")), dir.path(), reporter);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join(u'\n').toStdString();
    ASSERT_EQ(tree.count(), 5);

    const QModelIndex top = tree.index(0, 0);
    EXPECT_EQ(shown(tree, top), dir.path() + QStringLiteral("/音楽"));
    ASSERT_EQ(tree.rowCount(top), 3);
    const QStringList texts = {QStringLiteral("テスト"), QStringLiteral(u"\uFFFD"), QStringLiteral(u"\uFFFDe\uFFFDX\uFFFDg")};
    const QByteArray bytes[] = {kTest, "\xff", kLookalike};
    for (int r = 0; r < 3; ++r) {
        const QModelIndex i = tree.index(r, 0, top);
        EXPECT_EQ(shown(tree, i), texts[r]);
        // The node's path is the folder's own bytes.
        EXPECT_EQ(pathBytes(tree.fullPath(tree.numberOf(i))), root + '/' + bytes[r].toStdString()) << r;
    }
    EXPECT_EQ(tree.rowCount(tree.index(0, 0, top)), 1) << "the CP932 folder was entered";
}

TEST(ByteNames, ThePlayListNamesEachFileExactly)
{
    test::TempDir dir;
    const test::RawCleanup clean(dir.path());
    const QByteArray names[] = {test::kCp932Name, test::kLookalikeName, test::kInvalidName, "a.mp3"};
    for (const QByteArray &n : names)
        ASSERT_TRUE(test::writeRaw(test::rawPath(dir.path(), n), "content of " + n));

    PlayList list;
    auto tester = test::checkModel(&list.model());
    list.FileListMaking(dir.path(), QStringLiteral("1"), {});
    ASSERT_EQ(list.model().count(), 4);
    const QStringList expected = {QStringLiteral("a.mp3"), QStringLiteral("テスト.mp3"),
                                  QStringLiteral(u"\uFFFDe\uFFFDX\uFFFDg.mp3"), QStringLiteral(u"\uFFFD\uFFFD\uFFFD.mp3")};
    const QByteArray order[] = {"a.mp3", test::kCp932Name, test::kLookalikeName, test::kInvalidName};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(shown(list.model(), list.model().indexOf(n)), expected[n - 1]);
        // The item's own text leads to its own file, never to the one shown alike.
        const QString path = list.CurrentFolder() + u'/' + list.model().text(n);
        EXPECT_EQ(test::readRaw(pathBytes(path)), "content of " + order[n - 1]) << n;
    }
    EXPECT_EQ(filesOf(dir.path()).size(), 4);
}

TEST(ByteNames, ARootListLineNamingAFolderByItsBytesKeepsThem)
{
    test::TempDir dir;
    const test::RawCleanup clean(dir.path());
    const std::string cp932Root = test::rawPath(dir.path(), kMusic);
    ASSERT_TRUE(test::makeFolderRaw(cp932Root));
    const QByteArray exact = QByteArray::fromStdString(cp932Root);

    // The rest of the file in UTF-8, and then in CP932: each is read in its encoding.
    const QString text = QStringLiteral("/home/歌♪");
    QByteArray file = text.toUtf8() + "\r\n" + exact + "\r\n";
    QStringList lines = parseRootList(file);
    EXPECT_EQ(lines, (QStringList{text, nameText(exact)}));
    EXPECT_EQ(rootListBytes(lines), file) << "written back with the same bytes";

    const QString sjis = QStringLiteral("/mnt/c/音楽");
    lines = parseRootList(cp932::encode(sjis) + "\r\n" + exact + "\r\n");
    EXPECT_EQ(lines, (QStringList{sjis, nameText(exact)}));
    EXPECT_EQ(rootListBytes(lines), sjis.toUtf8() + "\r\n" + exact + "\r\n");

    // A line naming no folder by its bytes is text, as before.
    const QByteArray gone = QByteArray::fromStdString(test::rawPath(dir.path(), "\x83\x65"));
    EXPECT_EQ(parseRootList(gone + "\r\n"), QStringList{cp932::decode(gone)});
}

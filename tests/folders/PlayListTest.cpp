/*
 * Tests PlayList::FileListMaking, which fills the list model with the files of one folder and
 * hands the file count to a callback. The Listed fixture owns a temporary folder, the list and a
 * model checker, and records every count the callback receives, in order. The cases pin the name
 * order and black marks of a fresh listing, the selection chosen from text1, an empty folder, and
 * a missing folder, which throws Failure while the earlier listing, its marks and the current
 * folder stay as they were.
 */
#include "platform/Failure.h"
#include "folders/PlayList.h"

#include "FolderFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// tester is declared after list, so it is built after it and destroyed before it, and it watches
// the model through every change the test makes.
struct Listed {
    test::TempDir dir;
    PlayList list;
    std::unique_ptr<QAbstractItemModelTester> tester = test::checkModel(&list.model());
    std::vector<int> shown;
    void make(const QString &folder, const QString &text1)
    {
        // Each call appends the count it was handed, so a test can check both how often the
        // callback ran and with what.
        list.FileListMaking(folder, text1, [this](int n) { shown.push_back(n); });
    }
};
} // namespace

TEST(FileListMaking, ListsEveryFileInNameOrderAllBlack)
{
    Listed l;
    // Names ending in * become files and the rest folders; only the folder's own files are listed,
    // so sub and inner.mp3 are left out while the hidden file and notes.txt are kept.
    test::makeTree(l.dir, {s("f/track10.mp3*"), s("f/b.wav*"), s("f/Track2.mp3*"), s("f/.hidden*"), s("f/notes.txt*"),
                           s("f/sub/inner.mp3*")});
    // The symbolic link to b.wav is listed as a file under its own name.
    ASSERT_TRUE(QFile::link(l.dir.file(s("f/b.wav")), l.dir.file(s("f/link.wav"))));
    // A stale blue item shows that listing replaces the model's items rather than adding to them,
    // and resets every mark to black.
    l.list.model().setItems({s("old")}, PlayedMark::Blue);
    l.make(l.dir.file(s("f")), s("1"));
    const QStringList expected = {s(".hidden"), s("b.wav"), s("link.wav"), s("notes.txt"), s("Track2.mp3"),
                                  s("track10.mp3")};
    ASSERT_EQ(l.list.model().count(), expected.size());
    for (int n = 1; n <= l.list.model().count(); ++n) {
        EXPECT_EQ(l.list.model().text(n), expected[n - 1]);
        EXPECT_EQ(l.list.model().mark(n), PlayedMark::Black);
    }
    // The callback ran once, with 6, the number of listed files.
    EXPECT_EQ(l.shown, std::vector<int>{6});
    EXPECT_EQ(l.list.CurrentFolder(), l.dir.file(s("f")));
    EXPECT_EQ(l.list.model().selectedNumber(), 1);
}

TEST(FileListMaking, Text1SelectsOnlyAnItemThatExists)
{
    // text1 is read as a leading number: trailing text, a fraction and a leading space are cut
    // away, and &H3 selects 3. Anything outside 1..count or not numeric selects nothing.
    struct Case {
        const char *text1;
        int selected;
    } cases[] = {{"2", 2}, {"3", 3}, {"4", 0}, {"0", 0}, {"-1", 0}, {"abc", 0}, {"", 0}, {"2abc", 2}, {" 3", 3},
                 {"2.5", 2}, {"&H3", 3}};
    Listed l;
    test::makeTree(l.dir, {s("f/1*"), s("f/2*"), s("f/3*")});
    // One list is reused for every case, so each call must replace the previous selection.
    for (const Case &c : cases) {
        l.make(l.dir.file(s("f")), s(c.text1));
        EXPECT_EQ(l.list.model().selectedNumber(), c.selected) << c.text1;
    }
}

TEST(FileListMaking, FolderWithoutFiles)
{
    Listed l;
    test::makeTree(l.dir, {s("empty/sub")});
    l.make(l.dir.file(s("empty")), s("1"));
    EXPECT_EQ(l.list.model().count(), 0);
    EXPECT_EQ(l.shown, std::vector<int>{0});
    EXPECT_EQ(l.list.model().selectedNumber(), 0);
    EXPECT_EQ(fileCountText(0), s("このフォルダには 0 個ファイルが存在します"));
    EXPECT_EQ(l.list.CurrentFolder(), l.dir.file(s("empty")));
}

TEST(FileListMaking, MissingFolderChangesNothing)
{
    Listed l;
    test::makeTree(l.dir, {s("f/a*")});
    l.make(l.dir.file(s("f")), s("1"));
    l.list.model().setMark(1, PlayedMark::Blue);
    // The failing call must leave every earlier result in place, including the callback record,
    // which still holds only the first count.
    EXPECT_THROW(l.make(l.dir.file(s("gone")), s("1")), Failure);
    EXPECT_EQ(l.list.model().count(), 1);
    EXPECT_EQ(l.list.model().mark(1), PlayedMark::Blue);
    EXPECT_EQ(l.list.CurrentFolder(), l.dir.file(s("f")));
    EXPECT_EQ(l.shown, std::vector<int>{1});
    // Listing the same folder again clears the marks.
    l.make(l.dir.file(s("f")), s("1"));
    EXPECT_EQ(l.list.model().mark(1), PlayedMark::Black);
}

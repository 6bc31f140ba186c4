// The tag grid on real folders: loading, the editing rules, apply and revert,
// and apply failures that must leave the files as they were.
#include "TagFiles.h"

#include "platform/Failure.h"

#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "tageditor/TagGridModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kestrune;
using namespace kestrune::test;
using C = TagGridModel::Column;
using E = TagGridModel::Editor;

namespace {

class TagGrid : public ::testing::Test {
protected:
    void load()
    {
        // Loading must succeed; a failed load stops the test here.
        ASSERT_TRUE(grid.TagListMaking(dir.path(), reporter));
    }
    QStringList names() const
    {
        QStringList n;
        for (int r = 0; r < grid.rowCount(); ++r)
            n << grid.cell(r, C::FileName);
        return n;
    }
    // Gives -1 for a name not in the grid.
    int rowOf(const QString &name) const { return int(names().indexOf(name)); }
    // Hidden files are included here, although the grid skips them, so any stray file that apply
    // creates would show up.
    QStringList onDisk() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    TempDir dir;
    RecordingReporter reporter;
    TagGridModel grid;
    // Checks every model signal and answer against Qt's model rules for the whole test, and aborts
    // on the first violation.
    std::unique_ptr<QAbstractItemModelTester> tester = checkModel(&grid);
};

TEST_F(TagGrid, AnEmptyFolderGivesTheHeaderRowAlone)
{
    load();
    EXPECT_EQ(grid.rowCount(), 0);
    // With no files the grid still has its 10 columns, Path through Version, whose headers the
    // loop checks.
    ASSERT_EQ(grid.columnCount(), 10);
    const QStringList expected = {QStringLiteral("ﾊﾟｽ"),  QStringLiteral("ｻｲｽﾞ(MB)"), QStringLiteral("ﾌｧｲﾙ名"),
                                  QStringLiteral("ﾀｲﾄﾙ"), QStringLiteral("ｱｰﾃｨｽﾄ"),   QStringLiteral("ｱﾙﾊﾞﾑ"),
                                  QStringLiteral("年"),   QStringLiteral("ｺﾒﾝﾄ"),     QStringLiteral("ｼﾞｬﾝﾙ"),
                                  QStringLiteral("ﾊﾞｰｼﾞｮﾝ")};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(grid.headerData(c, Qt::Horizontal).toString(), expected.at(c));
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(TagGrid, LoadsEveryFileInNameOrderWithSizeAndTag)
{
    dir.write(QStringLiteral("c.txt"), untagged(128));
    dir.write(QStringLiteral("b.mp3"), untagged(1500));
    dir.write(QStringLiteral("A.mp3"),
              tagged(3456789 - 128, QStringLiteral("夏の歌"), QStringLiteral("Artist"), QStringLiteral("Album"),
                                     QStringLiteral("1998"), QStringLiteral("  note  "), 145));
    dir.write(QStringLiteral("track10.mp3"), untagged(5000000));
    dir.write(QStringLiteral("track2.mp3"), untagged(99));
    dir.write(QStringLiteral(".hidden.mp3"), untagged(500));
    dir.write(QStringLiteral("empty.wav"), QByteArray());
    // A folder named like an audio file must not appear as a row.
    QDir(dir.path()).mkdir(QStringLiteral("sub.mp3"));
    load();

    // Every plain file is listed, whatever its extension. The hidden file and the folder are not.
    // The order is by name with digit runs compared as numbers, so track2 comes before track10.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("A.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.txt"),
                                    QStringLiteral("empty.wav"), QStringLiteral("track2.mp3"), QStringLiteral("track10.mp3")}));
    struct Row {
        const char *name, *size, *version;
    };
    // Sizes in plain decimals, never in exponent form.
    for (const Row &r : {Row{"A.mp3", "3.456789", "ID3v1"}, Row{"b.mp3", "0.0015", "None"}, Row{"c.txt", "0.000128", ""},
                         Row{"empty.wav", "0", ""}, Row{"track2.mp3", "0.000099", ""}, Row{"track10.mp3", "5", "None"}}) {
        const int row = rowOf(QString::fromUtf8(r.name));
        SCOPED_TRACE(r.name);
        EXPECT_EQ(grid.cell(row, C::Path), dir.path());
        EXPECT_EQ(grid.cell(row, C::Size), QString::fromUtf8(r.size));
        EXPECT_EQ(grid.cell(row, C::Version), QString::fromUtf8(r.version));
        // The backup holds eight values per row: index 0 is FileName (column 2), and indexes 1 to
        // 7 are Title through Version (columns 3 to 9).
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(grid.backup(row, k), grid.cell(row, k == 0 ? 2 : k + 2));
    }
    const int a = rowOf(QStringLiteral("A.mp3"));
    EXPECT_EQ(grid.cell(a, C::Title), QStringLiteral("夏の歌"));
    EXPECT_EQ(grid.cell(a, C::Year), QStringLiteral("1998"));
    // The comment field is shown with its surrounding spaces trimmed.
    EXPECT_EQ(grid.cell(a, C::Comment), QStringLiteral("note"));
    // Genre 145 is shown as its name from the genre table, not as a number.
    EXPECT_EQ(grid.cell(a, C::Genre), QStringLiteral("アニメ"));
    EXPECT_EQ(grid.cell(rowOf(QStringLiteral("b.mp3")), C::Title), QString());
    // The fixed columns take no clicks and no edits.
    EXPECT_FALSE(grid.flags(grid.index(0, C::Path)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(grid.flags(grid.index(0, C::Size)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(grid.flags(grid.index(0, C::FileName)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(TagGrid, UnreadableFilesShowEmptyTagCellsAndAreReportedOnce)
{
    dir.write(QStringLiteral("a.mp3"), tagged(200, QStringLiteral("A")));
    dir.write(QStringLiteral("z.mp3"), tagged(200, QStringLiteral("Z")));
    // Links to files that are gone: listed, but nothing can be read.
    for (const char *name : {"gone1.mp3", "gone2.mp3"})
        ASSERT_EQ(::symlink("/nonexistent/file.mp3", QFile::encodeName(dir.file(QString::fromUtf8(name))).constData()), 0);
    load();
    ASSERT_EQ(grid.rowCount(), 4);
    for (const char *name : {"gone1.mp3", "gone2.mp3"}) {
        const int row = rowOf(QString::fromUtf8(name));
        for (int c = C::Size; c <= C::Version; ++c)
            EXPECT_EQ(grid.cell(row, c), c == C::FileName ? QString::fromUtf8(name) : QString()) << name << c;
    }
    EXPECT_EQ(grid.cell(rowOf(QStringLiteral("z.mp3")), C::Title), QStringLiteral("Z"));
    // Both unreadable files are named in a single report rather than one report each.
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].startsWith(QStringLiteral("TagListMaking(Kestrune;2;"))) << reporter.messages[0].toStdString();
    EXPECT_TRUE(reporter.messages[0].contains(QStringLiteral("gone1.mp3"))) << reporter.messages[0].toStdString();
    EXPECT_TRUE(reporter.messages[0].contains(QStringLiteral("gone2.mp3")));
}

TEST_F(TagGrid, AFolderThatCannotBeListedIsReportedAndTheGridStays)
{
    dir.write(QStringLiteral("a.mp3"), untagged(300));
    load();
    // A folder that cannot be listed fails the load. The old rows and the old folder are kept.
    EXPECT_FALSE(grid.TagListMaking(dir.file(QStringLiteral("missing")), reporter));
    EXPECT_EQ(names(), QStringList{QStringLiteral("a.mp3")});
    EXPECT_EQ(grid.folder(), dir.path());
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].startsWith(QStringLiteral("TagListMaking(Kestrune;2;")));
}

TEST_F(TagGrid, EditorsMarkTheRowExceptTheVersionList)
{
    dir.write(QStringLiteral("a.mp3"), untagged(300));
    load();
    // The cell's own text is no edit: nothing is marked.
    grid.editorChanged(0, C::Title, E::Text, grid.cell(0, C::Title));
    grid.editorChanged(0, C::Genre, E::Genre, grid.cell(0, C::Genre));
    EXPECT_EQ(grid.cell(0, C::Version), QStringLiteral("None"));
    // The version editor stores any text as it is and never marks the row itself.
    grid.editorChanged(0, C::Version, E::Version, QStringLiteral("whatever"));
    EXPECT_EQ(grid.cell(0, C::Version), QStringLiteral("whatever")) << "typed text of any kind";
    QStringList others;
    for (int c = 0; c < C::Version; ++c)
        others << grid.cell(0, c);
    // Setting "None" through the version editor changes that cell alone; every other cell of the
    // row is compared with its copy.
    grid.editorChanged(0, C::Version, E::Version, QStringLiteral("None"));
    for (int c = 0; c < C::Version; ++c)
        EXPECT_EQ(grid.cell(0, c), others.at(c));
    grid.editorChanged(0, C::Title, E::Text, QStringLiteral("T"));
    EXPECT_EQ(grid.cell(0, C::Title), QStringLiteral("T"));
    // A real change through the text editor marks the row by setting its version to "ID3v1".
    EXPECT_EQ(grid.cell(0, C::Version), QStringLiteral("ID3v1"));
    grid.editorChanged(0, C::Version, E::Version, QStringLiteral("None"));
    // After "None" a later genre choice marks the row again, so the last edit decides the version.
    grid.editorChanged(0, C::Genre, E::Genre, QStringLiteral("ジャズ"));
    EXPECT_EQ(grid.cell(0, C::Version), QStringLiteral("ID3v1"));
    // Text1 on the version cell: the mark wins.
    grid.editorChanged(0, C::Version, E::Text, QStringLiteral("typed"));
    EXPECT_EQ(grid.cell(0, C::Version), QStringLiteral("ID3v1"));
    // No cell outside the grid, none in the fixed columns.
    grid.editorChanged(5, C::Title, E::Text, QStringLiteral("x"));
    grid.editorChanged(0, C::Path, E::Text, QStringLiteral("x"));
    EXPECT_EQ(grid.cell(0, C::Path), dir.path());
}

TEST_F(TagGrid, ApplyWithoutEditsTouchesNothingAndReloads)
{
    const QByteArray a = tagged(400, QStringLiteral("A"), {}, {}, QStringLiteral("98"), {}, 64);
    dir.write(QStringLiteral("a.mp3"), a);
    dir.write(QStringLiteral("b.mp3"), untagged(400));
    load();
    dir.write(QStringLiteral("c.mp3"), untagged(10)); // appears with the reload
    // The spy is set up after the load, so it counts only the reload done by apply.
    QSignalSpy resets(&grid, &QAbstractItemModel::modelReset);
    EXPECT_TRUE(grid.apply(reporter));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(dir.read(QStringLiteral("a.mp3")), a);
    EXPECT_EQ(dir.read(QStringLiteral("b.mp3")), untagged(400));
    // Apply reloads from disk, so c.mp3, written after the load, appears as a third row.
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(TagGrid, ApplyWritesRemovesAndRenamesInRowOrder)
{
    const QByteArray body(300, 'x');
    dir.write(QStringLiteral("1 long.mp3"), tagged(300, QStringLiteral("old")));
    dir.write(QStringLiteral("2 rename only.mp3"), tagged(300, QStringLiteral("keep")));
    dir.write(QStringLiteral("3 untagged.mp3"), untagged(300));
    dir.write(QStringLiteral("4 remove.mp3"), tagged(300, QStringLiteral("gone")));
    dir.write(QStringLiteral("5 typed.mp3"), tagged(300, QStringLiteral("same")));
    load();
    const QByteArray renameOnly = dir.read(QStringLiteral("2 rename only.mp3"));
    const QByteArray typed = dir.read(QStringLiteral("5 typed.mp3"));

    // Row 1: a 31-byte title, the year 98, a genre outside the table.
    grid.editorChanged(0, C::Title, E::Text, QStringLiteral("0123456789012345678901234567890"));
    grid.editorChanged(0, C::Year, E::Text, QStringLiteral("98"));
    grid.editorChanged(0, C::Genre, E::Genre, QStringLiteral("Blues"));
    // Row 2: the name alone; its version stays "ID3v1" like its backup.
    grid.setCell(1, C::FileName, QStringLiteral("2 renamed.mp3"));
    // Row 3: only the name, edited through Text1: marked, so it gets a tag.
    grid.editorChanged(2, C::FileName, E::Text, QStringLiteral("3 named.mp3"));
    // Row 4: "None" after other edits: the tag goes, the edits are not written.
    grid.editorChanged(3, C::Title, E::Text, QStringLiteral("ignored"));
    grid.editorChanged(3, C::Version, E::Version, QStringLiteral("None"));
    // Row 5: a version typed as something else: no tag change, the rename happens.
    grid.editorChanged(4, C::Title, E::Text, QStringLiteral("not written"));
    // "v1" is neither "ID3v1" nor "None", so apply leaves this file's tag alone even though the
    // title edit marked the row, and only renames it.
    grid.editorChanged(4, C::Version, E::Version, QStringLiteral("v1"));
    grid.setCell(4, C::FileName, QStringLiteral("5 moved.mp3"));

    ASSERT_TRUE(grid.apply(reporter)) << reporter.messages.join(u'\n').toStdString();
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_EQ(onDisk(), (QStringList{QStringLiteral("1 long.mp3"), QStringLiteral("2 renamed.mp3"), QStringLiteral("3 named.mp3"),
                                     QStringLiteral("4 remove.mp3"), QStringLiteral("5 moved.mp3")}));
    // The grid shows what the files hold now.
    const int r1 = rowOf(QStringLiteral("1 long.mp3"));
    EXPECT_EQ(grid.cell(r1, C::Title), QStringLiteral("012345678901234567890123456789"));
    EXPECT_EQ(grid.cell(r1, C::Year), QStringLiteral("0098"));
    EXPECT_EQ(grid.cell(r1, C::Genre), QStringLiteral("その他"));
    // The long title rewrites the existing tag in place, so the size stays body plus one tag, 300
    // + 128.
    EXPECT_EQ(dir.read(QStringLiteral("1 long.mp3")).size(), 300 + 128);
    EXPECT_EQ(dir.read(QStringLiteral("2 renamed.mp3")), renameOnly);
    EXPECT_EQ(dir.read(QStringLiteral("3 named.mp3")).size(), 300 + 128);
    EXPECT_EQ(grid.cell(rowOf(QStringLiteral("3 named.mp3")), C::Version), QStringLiteral("ID3v1"));
    // Removing the tag leaves only the 300-byte body.
    EXPECT_EQ(dir.read(QStringLiteral("4 remove.mp3")), body);
    EXPECT_EQ(dir.read(QStringLiteral("5 moved.mp3")), typed);
    // After the reload every backup matches the cells read back from disk.
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(grid.backup(r, k), grid.cell(r, k == 0 ? 2 : k + 2));
}

TEST_F(TagGrid, RevertRestoresNamesAndTagsOnly)
{
    dir.write(QStringLiteral("a.mp3"), tagged(300, QStringLiteral("A")));
    load();
    grid.editorChanged(0, C::FileName, E::Text, QStringLiteral("b.mp3"));
    grid.editorChanged(0, C::Title, E::Text, QStringLiteral("B"));
    grid.editorChanged(0, C::Version, E::Version, QStringLiteral("None"));
    grid.revert();
    EXPECT_EQ(grid.cell(0, C::FileName), QStringLiteral("a.mp3"));
    EXPECT_EQ(grid.cell(0, C::Title), QStringLiteral("A"));
    EXPECT_EQ(grid.cell(0, C::Version), QStringLiteral("ID3v1"));
    EXPECT_EQ(grid.cell(0, C::Path), dir.path());
    // Revert does not touch Path and Size: (300 + 128) bytes / 1,000,000 = "0.000428".
    EXPECT_EQ(grid.cell(0, C::Size), QStringLiteral("0.000428"));
}

// Failures end the apply at their row: the rows before stay done, nothing of
// the failing row or the rows after it is touched, the grid is not reloaded,
// and one report names the file, the action and the error.
class ApplyFailure : public TagGrid {
protected:
    void SetUp() override
    {
        // Each file's title is its own name, so an untouched file can be told apart from a
        // rewritten one.
        for (const char *n : {"a.mp3", "b.mp3", "c.mp3"})
            dir.write(QString::fromUtf8(n), tagged(300, QString::fromUtf8(n)));
        load();
        // Every row is marked, so apply reaches row b only after writing row a.
        for (int r = 0; r < 3; ++r)
            grid.editorChanged(r, C::Title, E::Text, QStringLiteral("new title"));
        // The original bytes of a.mp3, used to reset it before each repeated apply.
        before = dir.read(QStringLiteral("a.mp3"));
        // The spy recorded the load's reset, so it is cleared to count only resets from apply.
        resets.clear();
    }
    void expectStoppedAtB(const QString &action, const QString &error)
    {
        ASSERT_EQ(reporter.messages.size(), 1) << reporter.messages.join(u'\n').toStdString();
        const QString &m = reporter.messages[0];
        // The report's text starts with this prefix and names the action, the full path of b.mp3
        // and the error.
        EXPECT_TRUE(m.startsWith(QStringLiteral("Command2Click(Kestrune;"))) << m.toStdString();
        EXPECT_TRUE(m.contains(action)) << m.toStdString();
        EXPECT_TRUE(m.contains(dir.file(QStringLiteral("b.mp3")))) << m.toStdString();
        EXPECT_TRUE(m.contains(error)) << m.toStdString();
        EXPECT_TRUE(m.endsWith(u')'));
        // Row a was done; the grid still shows the pending edits.
        EXPECT_EQ(dir.read(QStringLiteral("a.mp3")), tagged(300, QStringLiteral("new title")));
        EXPECT_EQ(dir.read(QStringLiteral("c.mp3")), tagged(300, QStringLiteral("c.mp3")));
        EXPECT_EQ(grid.cell(2, C::Title), QStringLiteral("new title"));
        EXPECT_EQ(resets.size(), 0);
    }
    QByteArray before;
    // Constructed before SetUp runs, so it also sees the reset from load, which SetUp clears.
    QSignalSpy resets{&grid, &QAbstractItemModel::modelReset};
};

TEST_F(ApplyFailure, AReadOnlyFile)
{
    // Root writes read-only files: the override rights are dropped for the apply.
    const QString b = dir.file(QStringLiteral("b.mp3"));
    // Mode 0444 makes b.mp3 read-only for everyone, including its owner.
    ASSERT_EQ(::chmod(QFile::encodeName(b).constData(), 0444), 0);
    {
        WithoutOverride noOverride;
        if (::geteuid() == 0) {
            // As root the write would succeed anyway, so the test must stop if dropping the
            // override rights did not take effect.
            ASSERT_TRUE(noOverride.active());
        }
        EXPECT_FALSE(grid.apply(reporter));
    }
    expectStoppedAtB(QStringLiteral("タグの書き込み"), QStringLiteral("Permission denied"));
    EXPECT_EQ(dir.read(QStringLiteral("b.mp3")), tagged(300, QStringLiteral("b.mp3")));
}

TEST_F(ApplyFailure, AFileRemovedAfterLoading)
{
    // Row a is also renamed, to show that changes done before the failing row stay in place.
    grid.setCell(0, C::FileName, QStringLiteral("a renamed.mp3"));
    QFile::remove(dir.file(QStringLiteral("b.mp3")));
    EXPECT_FALSE(grid.apply(reporter));
    // Row a's rename already happened, so its backup holds the new name although the apply failed.
    EXPECT_EQ(grid.backup(0, 0), QStringLiteral("a renamed.mp3")) << "the new name is kept";
    // The file is renamed back so that expectStoppedAtB can read a.mp3 under its old name.
    ASSERT_TRUE(QFile::rename(dir.file(QStringLiteral("a renamed.mp3")), dir.file(QStringLiteral("a.mp3"))));
    expectStoppedAtB(QStringLiteral("タグの書き込み"), QStringLiteral("No such file or directory"));
    EXPECT_EQ(onDisk(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
}

TEST_F(ApplyFailure, ARenameOntoAnExistingName)
{
    // b.mp3 may not replace c.mp3. The whole row fails, so b's new title is not written either.
    grid.setCell(1, C::FileName, QStringLiteral("c.mp3"));
    EXPECT_FALSE(grid.apply(reporter));
    expectStoppedAtB(QStringLiteral("名前の変更"), QStringLiteral("File exists"));
    EXPECT_EQ(dir.read(QStringLiteral("b.mp3")), tagged(300, QStringLiteral("b.mp3")));
    EXPECT_EQ(onDisk(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}));
}

TEST_F(ApplyFailure, NamesThatAreNoPlainFileName)
{
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    for (const QString &name : {QStringLiteral("sub/b.mp3"), QStringLiteral("../b.mp3"), QStringLiteral(""),
                                QStringLiteral("."), QStringLiteral(".."), QStringLiteral("b") + QChar(0) + QStringLiteral("x")}) {
        SCOPED_TRACE(name.toStdString());
        // Each pass starts with no reports and with a.mp3 back to its original bytes, because
        // every failed apply still wrote row a.
        reporter.messages.clear();
        dir.write(QStringLiteral("a.mp3"), before);
        grid.setCell(1, C::FileName, name);
        EXPECT_FALSE(grid.apply(reporter));
        expectStoppedAtB(QStringLiteral("名前の変更"), QStringLiteral("ファイル名が不正です。"));
        EXPECT_TRUE(reporter.messages.value(0).startsWith(QStringLiteral("Command2Click(Kestrune;52;")));
        EXPECT_EQ(dir.read(QStringLiteral("b.mp3")), tagged(300, QStringLiteral("b.mp3")));
        // Nothing may have been moved into the sub-folder or beside the temp folder.
        EXPECT_TRUE(QDir(dir.file(QStringLiteral("sub"))).isEmpty());
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath(QStringLiteral("../b.mp3"))));
    }
}

TEST(RenameNoReplace, RefusesAnExistingTargetAndMovesOtherwise)
{
    TempDir dir;
    const QString a = dir.write(QStringLiteral("a"), "A");
    const QString b = dir.write(QStringLiteral("b"), "B");
    try {
        // The target exists, so the call must throw, and the Failure carries EEXIST as its error
        // number.
        renameNoReplace(a, b);
        FAIL() << "replaced an existing file";
    } catch (const Failure &f) {
        EXPECT_EQ(f.number(), EEXIST);
    }
    // The refused rename leaves both files with their own contents.
    EXPECT_EQ(dir.read(QStringLiteral("a")), "A");
    EXPECT_EQ(dir.read(QStringLiteral("b")), "B");
    // With a free target name the file moves, keeping its bytes under the new name.
    renameNoReplace(a, dir.file(QStringLiteral("c")));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(dir.read(QStringLiteral("c")), "A");
}

} // namespace

// The tag grid on a folder whose file names are not UTF-8, beside a file
// whose name is shown alike: each row writes, removes and renames its own file.
#include "TagFiles.h"

#include "support/ByteNames.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "tageditor/TagGridModel.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;
using C = TagGridModel::Column;
using E = TagGridModel::Editor;

namespace {

class ByteNamedGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        contents = {{kCp932Name, tagged(200, QStringLiteral("CP932の曲"), QStringLiteral("A"))},
                    {kLookalikeName, tagged(300, QStringLiteral("そっくりの曲"), QStringLiteral("B"))},
                    {kInvalidName, untagged(400)}};
        // Each file is created under its exact byte name. The lookalike name is a different byte
        // sequence from the CP932 name, so each row must reach only its own file.
        for (const auto &[name, bytes] : contents)
            ASSERT_TRUE(writeRaw(raw(name), bytes));
        // A failed or noisy load stops the fixture here, so no test runs on a half-loaded grid.
        ASSERT_TRUE(grid.TagListMaking(dir.path(), reporter));
        ASSERT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join(u'\n').toStdString();
    }
    std::string raw(const QByteArray &name) const { return rawPath(dir.path(), name); }
    // Every file but `changed` holds what it held.
    void othersUnchanged(const QByteArray &changed) const
    {
        for (const auto &[name, bytes] : contents) {
            if (name != changed) {
                EXPECT_EQ(readRaw(raw(name)), bytes) << name.toHex().toStdString();
            }
        }
    }
    void apply()
    {
        ASSERT_TRUE(grid.apply(reporter)) << reporter.messages.join(u'\n').toStdString();
        ASSERT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join(u'\n').toStdString();
    }

    TempDir dir;
    // Declared after dir, so it is destroyed before the folder is.
    const RawCleanup clean{dir.path()};
    RecordingReporter reporter;
    TagGridModel grid;
    // Declared after grid, so the checker is destroyed first, while the model it watches still
    // exists.
    std::unique_ptr<QAbstractItemModelTester> tester = checkModel(&grid);
    // Pairs of raw file name and expected bytes, in row order. Tests update an entry after they
    // change that file on purpose.
    std::vector<std::pair<QByteArray, QByteArray>> contents;
};

} // namespace

// The non-UTF-8 names show as U+FFFD replacement characters where bytes don't decode. Two
// different byte names can therefore show alike. Row 2 has no tag, so its version reads "None".
TEST_F(ByteNamedGrid, EachRowShowsItsOwnFileAndTag)
{
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(0, C::FileName), QStringLiteral("テスト.mp3"));
    EXPECT_EQ(grid.cell(0, C::Title), QStringLiteral("CP932の曲"));
    EXPECT_EQ(grid.cell(1, C::FileName), QStringLiteral(u"\uFFFDe\uFFFDX\uFFFDg.mp3"));
    EXPECT_EQ(grid.cell(1, C::Title), QStringLiteral("そっくりの曲"));
    EXPECT_EQ(grid.cell(2, C::FileName), QStringLiteral(u"\uFFFD\uFFFD\uFFFD.mp3"));
    EXPECT_EQ(grid.cell(2, C::Version), QStringLiteral("None"));
    EXPECT_EQ(grid.cell(0, C::Path), dir.path());
}

TEST_F(ByteNamedGrid, ATitleIsWrittenIntoItsOwnFileAlone)
{
    // Rows are edited one at a time, each followed by an apply. Every step also checks that the
    // other two files are untouched.
    for (int row : {0, 1, 2}) {
        const QByteArray name = row == 0 ? kCp932Name : row == 1 ? kLookalikeName : kInvalidName;
        const QString title = QStringLiteral("新しい題 %1").arg(row);
        grid.editorChanged(row, C::Title, E::Text, title);
        apply();
        EXPECT_EQ(ID3Read(named(dir.path(), name)).Title, title) << row;
        EXPECT_EQ(grid.cell(row, C::Title), title) << "reloaded";
        othersUnchanged(name);
        // Records the new bytes, so the next rows' othersUnchanged compares against what this row
        // just wrote.
        contents[size_t(row)].second = readRaw(raw(name));
    }
}

TEST_F(ByteNamedGrid, ATagIsRemovedFromItsOwnFileAlone)
{
    grid.editorChanged(0, C::Title, E::Text, QString());
    // Choosing "None" removes the tag. The file keeps only its 200-byte body, the bytes before
    // "TAG".
    grid.editorChanged(0, C::Version, E::Version, QStringLiteral("None"));
    apply();
    EXPECT_EQ(readRaw(raw(kCp932Name)), contents[0].second.left(200));
    othersUnchanged(kCp932Name);
}

TEST_F(ByteNamedGrid, ARenameMovesItsOwnFileAlone)
{
    grid.editorChanged(0, C::FileName, E::Text, QStringLiteral("テスト 改.mp3"));
    // Row 2 had no tag; renaming it through the text editor marks it, so apply also gives it a
    // tag.
    grid.editorChanged(2, C::FileName, E::Text, QStringLiteral("読めた.mp3"));
    apply();
    EXPECT_FALSE(existsRaw(raw(kCp932Name)));
    EXPECT_FALSE(existsRaw(raw(kInvalidName)));
    EXPECT_EQ(readRaw(raw(QStringLiteral("テスト 改.mp3").toUtf8())), contents[0].second);
    // (An edit through the text box marks the row, so the untagged file gets a tag.)
    EXPECT_EQ(readRaw(raw(QStringLiteral("読めた.mp3").toUtf8())).left(400), contents[2].second);
    // The row whose name only shows like the renamed one keeps its name and bytes.
    EXPECT_EQ(readRaw(raw(kLookalikeName)), contents[1].second);
    // Unchanged names stay as they are on disk, whatever they show.
    EXPECT_EQ(grid.rowCount(), 3);
}

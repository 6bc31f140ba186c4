// The tag editor window on the offscreen platform: its controls, the click
// and change rules of the cell editors, the folder button and the column
// widths kept in the settings.
#include "TagFiles.h"

#include "common/AppState.h"
#include "support/FakeFolderPicker.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "tageditor/ui/Form4.h"
#include "tageditor/TagGridModel.h"
#include "tageditor/ui/TagGridView.h"
#include "tags/GenreTable.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;
using C = TagGridModel::Column;

// Widgets need a QApplication before any test builds a window, so it is created before the tests
// run.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

class TagEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // a.mp3 carries genre 8, which later tests see as "ジャズ". b.mp3 is untagged, so it starts
        // with version "None".
        dir.write(QStringLiteral("a.mp3"), tagged(300, QStringLiteral("Alpha"), QStringLiteral("Art"), {}, {}, {}, 8));
        dir.write(QStringLiteral("b.mp3"), untagged(300));
        open();
    }
    void open()
    {
        // The window uses the fixture's state, reporter and folder picker, so tests can read back
        // settings, reports and picker calls.
        form = new Form4(state, reporter, picker, dir.path());
        // The checker aborts the test on any model contract violation during the window's
        // lifetime.
        tester = checkModel(&form->model());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // form is a QPointer, so if the window already deleted itself at close this deletes null and
    // does nothing.
    void TearDown() override { delete form; }

    QString cell(int row, int column) const { return form->model().cell(row, column); }
    void clickCell(int row, int column)
    {
        // scrollTo first makes sure the cell's visualRect lies inside the viewport, so the click
        // lands on that cell.
        TagGridView *grid = form->MSHFlexGrid1;
        const QModelIndex i = form->model().index(row, column);
        grid->scrollTo(i);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
    }

    TempDir dir;
    AppState state;
    RecordingReporter reporter;
    FakeFolderPicker picker;
    // QPointer becomes null once Qt deletes the window, which the settings test relies on after
    // close.
    QPointer<Form4> form;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TagEditorWindow, HasItsControlsAndLoadsTheStartFolder)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("タグ情報編集"));
    EXPECT_TRUE(form->windowFlags() & Qt::Tool);
    EXPECT_EQ(form->Command1->text(), QStringLiteral("フォルダ"));
    EXPECT_EQ(form->Command1->toolTip(), QStringLiteral("フォルダを指定してリストを読み込み"));
    EXPECT_EQ(form->Command2->text(), QStringLiteral("変更適用"));
    EXPECT_EQ(form->Command2->toolTip(), QStringLiteral("変更をファイルに書き込み"));
    EXPECT_EQ(form->Command3->text(), QStringLiteral("戻す"));
    EXPECT_EQ(form->Command3->toolTip(), QStringLiteral("リストを戻す。変更適用の前には戻りません"));
    EXPECT_EQ(form->font().pointSizeF(), 8.25);
    EXPECT_EQ(form->Text1->font().pointSizeF(), 9.75);
    EXPECT_EQ(form->MSHFlexGrid1->font().pointSizeF(), 9.75);
    EXPECT_EQ(form->Command2->font().pointSizeF(), 9.0);
    EXPECT_EQ(form->Label1->font().pointSizeF(), 11.25);
    EXPECT_EQ(form->Label1->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    // Text1 shown and empty, the lists hidden and empty.
    EXPECT_TRUE(form->Text1->isVisible());
    EXPECT_TRUE(form->Text1->text().isEmpty());
    EXPECT_FALSE(form->Combo1->isVisible());
    EXPECT_FALSE(form->Combo2->isVisible());
    EXPECT_TRUE(form->Combo1->currentText().isEmpty());
    EXPECT_TRUE(form->Label1->text().isEmpty());
    // Combo1 must list exactly the genre table's names in its order. The index of an item is the
    // genre number written to the tag.
    ASSERT_EQ(form->Combo1->count(), 152);
    for (int i = 0; i < 152; ++i)
        EXPECT_EQ(form->Combo1->itemText(i), GenreNames().at(i));
    ASSERT_EQ(form->Combo2->count(), 2);
    EXPECT_EQ(form->Combo2->itemText(0), QStringLiteral("ID3v1"));
    EXPECT_EQ(form->Combo2->itemText(1), QStringLiteral("None"));
    // The folder, and nothing marked by the load.
    ASSERT_EQ(form->model().rowCount(), 2);
    EXPECT_EQ(cell(0, C::Title), QStringLiteral("Alpha"));
    EXPECT_EQ(cell(1, C::Version), QStringLiteral("None"));
    // 400 twips at 15 twips per pixel is 26.7, shown as 27 pixels.
    EXPECT_EQ(form->MSHFlexGrid1->rowHeight(0), 27); // 400 twips
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(TagEditorWindow, EachColumnHasItsEditor)
{
    struct Case {
        int column;
        QWidget *shown;
        const char *header;
    };
    for (const Case &c : {Case{C::Title, form->Text1, "ﾀｲﾄﾙ"}, Case{C::Genre, form->Combo1, "ｼﾞｬﾝﾙ"},
                          Case{C::Version, form->Combo2, "ﾊﾞｰｼﾞｮﾝ"}, Case{C::FileName, form->Text1, "ﾌｧｲﾙ名"}}) {
        SCOPED_TRACE(c.header);
        clickCell(0, c.column);
        for (QWidget *w : std::initializer_list<QWidget *>{form->Text1, form->Combo1, form->Combo2})
            EXPECT_EQ(w->isVisible(), w == c.shown);
        EXPECT_EQ(form->Label1->text(), QString::fromUtf8(c.header));
        // For a combo the editable text sits in its line edit, so that is where text and selection
        // are checked.
        QLineEdit *edit = c.shown == form->Text1 ? form->Text1 : static_cast<QComboBox *>(c.shown)->lineEdit();
        EXPECT_EQ(edit->text(), cell(0, c.column));
        // The whole text is selected on load, so the first keystroke replaces it rather than
        // appending.
        EXPECT_EQ(edit->selectedText(), edit->text()) << "typing replaces the whole text";
        EXPECT_TRUE(edit->hasFocus() || c.shown->hasFocus());
    }
}

TEST_F(TagEditorWindow, OnlyAChangedTextMarksARowAndApplyLeavesUnmarkedFilesAsTheyWere)
{
    // b.mp3 has no tag; the editor still holds "x".
    form->Text1->setText(QStringLiteral("x")); // types into the current cell (row 1, name)
    EXPECT_EQ(cell(0, C::FileName), QStringLiteral("x"));
    // Typing into the file name does not mark the version, since a.mp3 already shows "ID3v1" from
    // its tag.
    EXPECT_EQ(cell(0, C::Version), QStringLiteral("ID3v1")) << "typing before any click edits the current cell";
    form->model().revert();
    // After revert a.mp3 still shows "ID3v1" because that is its loaded value, not a mark.
    EXPECT_EQ(cell(0, C::Version), QStringLiteral("ID3v1")) << "a.mp3 was tagged";
    dir.write(QStringLiteral("readme.txt"), "sixteen bytes...");
    // The reload adds readme.txt as a third row. Files of 128 bytes or less show an empty version.
    form->TagListMaking(dir.path());
    const QByteArray a = dir.read(QStringLiteral("a.mp3")), b = dir.read(QStringLiteral("b.mp3"));

    // Loading each cell into its editor, whatever the editor held, changes no text and marks nothing.
    QSignalSpy changes(&form->model(), &QAbstractItemModel::dataChanged);
    // Every editable cell is clicked forward and then backward, so each editor is loaded over text
    // left by every other cell.
    for (int row = 0; row < 3; ++row)
        for (int column = C::FileName; column <= C::Version; ++column)
            clickCell(row, column);
    for (int row = 2; row >= 0; --row)
        for (int column = C::Version; column >= C::FileName; --column)
            clickCell(row, column);
    // No dataChanged at all: loading a cell into its editor must not write the editor's old text
    // back.
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(cell(1, C::Version), QStringLiteral("None"));
    EXPECT_EQ(cell(2, C::Version), QString()) << "too short to hold a tag";
    // With no row marked, apply leaves every file byte for byte as it was.
    form->Command2->click();
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join(u'\n').toStdString();
    EXPECT_EQ(dir.read(QStringLiteral("a.mp3")), a);
    EXPECT_EQ(dir.read(QStringLiteral("b.mp3")), b);
    EXPECT_EQ(dir.read(QStringLiteral("readme.txt")), QByteArray("sixteen bytes..."));

    // A typed title marks its row alone.
    clickCell(1, C::Title);
    QTest::keyClicks(form->Text1, QStringLiteral("Bee"));
    EXPECT_EQ(cell(1, C::Version), QStringLiteral("ID3v1"));
    EXPECT_EQ(cell(2, C::Version), QString());
    form->Command2->click();
    EXPECT_EQ(dir.read(QStringLiteral("a.mp3")), a);
    // Only row 1 is marked, so only b.mp3 grows, by one 128-byte tag appended after its body.
    EXPECT_EQ(dir.read(QStringLiteral("b.mp3")).size(), b.size() + 128);
    EXPECT_EQ(dir.read(QStringLiteral("readme.txt")), QByteArray("sixteen bytes..."));
}

TEST_F(TagEditorWindow, TheKeyboardMovesTheCellThatTypingEdits)
{
    clickCell(0, C::Title);
    form->MSHFlexGrid1->setFocus();
    // Right arrow moves the current cell from Title to Artist, and typing then edits Artist.
    QTest::keyClick(form->MSHFlexGrid1, Qt::Key_Right);
    EXPECT_EQ(form->MSHFlexGrid1->currentIndex().column(), int(C::Artist));
    QTest::keyClick(form->MSHFlexGrid1, Qt::Key_A); // the grid itself takes no typing
    EXPECT_EQ(form->MSHFlexGrid1->currentIndex().column(), int(C::Artist));
    // Text1 still holds the title text it was loaded with; the keys are appended to it.
    QTest::keyClicks(form->Text1, QStringLiteral("New"));
    // The editor's whole text goes into the cell it now edits.
    EXPECT_TRUE(form->Text1->text().endsWith(QStringLiteral("New")));
    // The whole editor text, old title plus "New", becomes the Artist cell. The edit marks the
    // row, and Title is left as loaded.
    EXPECT_EQ(cell(0, C::Artist), form->Text1->text());
    EXPECT_EQ(cell(0, C::Version), QStringLiteral("ID3v1"));
    EXPECT_EQ(cell(0, C::Title), QStringLiteral("Alpha"));
    EXPECT_TRUE(form->Text1->isVisible());
    // Left from the file name stops there: the fixed columns take no cell.
    clickCell(0, C::FileName);
    form->MSHFlexGrid1->setFocus();
    // Path and Size take no cell, so the current cell cannot move left of FileName.
    QTest::keyClick(form->MSHFlexGrid1, Qt::Key_Left);
    EXPECT_EQ(form->MSHFlexGrid1->currentIndex().column(), int(C::FileName));
}

TEST_F(TagEditorWindow, TheListsTakeChoicesAndTypedText)
{
    clickCell(1, C::Genre);
    form->Combo1->setCurrentIndex(8);
    // setCurrentIndex does not emit activated, which only a user choice does, so the signal is
    // sent by hand as a click would.
    Q_EMIT form->Combo1->activated(8);
    EXPECT_EQ(cell(1, C::Genre), QStringLiteral("ジャズ"));
    // Choosing a genre is an edit, so row 1 is marked "ID3v1".
    EXPECT_EQ(cell(1, C::Version), QStringLiteral("ID3v1"));

    clickCell(0, C::Version);
    form->Combo2->setCurrentIndex(1);
    Q_EMIT form->Combo2->activated(1);
    // Choosing "None" in the version list changes only that cell; the title and genre stay as
    // loaded.
    EXPECT_EQ(cell(0, C::Version), QStringLiteral("None"));
    EXPECT_EQ(cell(0, C::Title), QStringLiteral("Alpha"));
    EXPECT_EQ(cell(0, C::Genre), QStringLiteral("ジャズ"));
    form->Combo2->lineEdit()->selectAll();
    // Text typed into the version list's line edit goes into the cell as it is, even text not in
    // the list.
    QTest::keyClicks(form->Combo2->lineEdit(), QStringLiteral("ID3v1"));
    EXPECT_EQ(cell(0, C::Version), QStringLiteral("ID3v1"));
    form->Combo2->lineEdit()->selectAll();
    QTest::keyClicks(form->Combo2->lineEdit(), QStringLiteral("Other"));
    EXPECT_EQ(cell(0, C::Version), QStringLiteral("Other"));
    EXPECT_EQ(form->Combo2->count(), 2) << "typed text is not added to the list";
}

TEST_F(TagEditorWindow, FolderButtonLoadsTheChosenFolderAndCancelKeepsTheGrid)
{
    TempDir other;
    other.write(QStringLiteral("z.mp3"), untagged(10));
    form->Text1->setText(QStringLiteral("edit"));
    // An empty answer stands for a cancelled dialog: the grid, including its unsaved edit in row
    // 0, stays.
    picker.answers = {QString()};
    form->Command1->click();
    EXPECT_EQ(cell(0, C::FileName), QStringLiteral("edit"));
    picker.answers = {other.path()};
    form->Command1->click();
    // The second answer loads the other folder, replacing the old rows and their edits.
    ASSERT_EQ(form->model().rowCount(), 1);
    EXPECT_EQ(cell(0, C::Path), other.path());
    EXPECT_EQ(form->Text1->text(), QStringLiteral("edit")) << "the editor keeps its text across loads";
    // Both clicks open the picker, including the one that was cancelled.
    EXPECT_EQ(picker.calls, 2);
}

TEST_F(TagEditorWindow, ApplyAndRevertButtons)
{
    clickCell(0, C::Title);
    QTest::keyClicks(form->Text1, QStringLiteral("Beta"));
    // Command3 restores the cells from the backup taken at load; the editor's own text is left as
    // typed.
    form->Command3->click();
    EXPECT_EQ(cell(0, C::Title), QStringLiteral("Alpha"));
    EXPECT_EQ(form->Text1->text(), QStringLiteral("Beta")) << "revert leaves the editor";
    clickCell(0, C::Title);
    QTest::keyClicks(form->Text1, QStringLiteral("Gamma"));
    // Command2 writes the marked row. The file must equal a fresh tag with only the title changed,
    // so the other fields survive the round trip.
    form->Command2->click();
    EXPECT_EQ(dir.read(QStringLiteral("a.mp3")), tagged(300, QStringLiteral("Gamma"), QStringLiteral("Art"), {}, {}, {}, 8));
    // After apply the backup holds the written title. Backup index 1 is the Title column.
    EXPECT_EQ(form->model().backup(0, 1), QStringLiteral("Gamma"));
    EXPECT_EQ(form->MSHFlexGrid1->currentIndex(), form->model().index(0, C::Title)) << "the current cell stays";
}

TEST_F(TagEditorWindow, ColumnWidthsComeFromTheSettingsAndGoBackAtClose)
{
    delete form;
    // Settings store widths in twips: 1500 and 3000 at 15 twips per pixel give 100 and 200 pixels.
    state.TagFilePathW = 1500;
    state.TagVerW = 3000;
    state.Form4Open = 1;
    open();
    EXPECT_EQ(form->MSHFlexGrid1->columnWidth(C::Path), 100);
    EXPECT_EQ(form->MSHFlexGrid1->columnWidth(C::Version), 200);
    EXPECT_GT(form->MSHFlexGrid1->columnWidth(C::Title), 0) << "a width the settings lack is a default, not 0";
    // The fixed columns live in a separate view that uses the same widths as the main grid.
    EXPECT_EQ(form->MSHFlexGrid1->fixedView()->columnWidth(C::Path), 100);
    form->MSHFlexGrid1->setColumnWidth(C::Title, 321);
    // Path and Size are resized through the fixed view's header, and the grid must report the new
    // width.
    form->MSHFlexGrid1->fixedView()->horizontalHeader()->resizeSection(C::Size, 77);
    EXPECT_EQ(form->MSHFlexGrid1->columnWidth(C::Size), 77) << "the fixed columns resize through their header";
    form->close();
    // close schedules the window's deletion; delivering the deferred deletes runs it, so the
    // widths are saved and form becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // Widths go back in twips: 321 pixels × 15 = 4815 and 77 × 15 = 1155.
    EXPECT_EQ(state.TagSongNameW, 321 * 15);
    EXPECT_EQ(state.TagFileSizeW, 77 * 15);
    // The version column was never resized, so its stored 3000 twips stays exactly as set.
    EXPECT_EQ(state.TagVerW, 3000);
    EXPECT_EQ(state.Form4Open, 0);
    EXPECT_GT(state.Form4.Width, 0);
    // A fresh window reads the saved widths back, so the resized columns reopen at 321 and 77
    // pixels.
    open();
    EXPECT_EQ(form->MSHFlexGrid1->columnWidth(C::Title), 321);
    EXPECT_EQ(form->MSHFlexGrid1->columnWidth(C::Size), 77);
}

TEST_F(TagEditorWindow, TheGridFollowsTheWindowByItsMargins)
{
    form->resize(600, 500);
    // processEvents lets the resize event reach the window before the grid's size is read.
    QCoreApplication::processEvents();
    const QRect frame = form->frameGeometry();
    // The grid keeps fixed margins to the window's frame: 20 pixels across and 73 pixels down.
    EXPECT_EQ(form->MSHFlexGrid1->width(), frame.width() - 20);
    EXPECT_EQ(form->MSHFlexGrid1->height(), frame.height() - 73); // 1100 twips is 73.3 pixels
    const QSize before = form->MSHFlexGrid1->size();
    // A width of 15 is below the 20-pixel margin, which would leave the grid a negative width, so
    // the grid keeps its last size.
    form->resize(15, 300); // within the width margin
    QCoreApplication::processEvents();
    EXPECT_EQ(form->MSHFlexGrid1->size(), before);
}

} // namespace

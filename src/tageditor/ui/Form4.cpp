/*
 * Builds the tag editor window around a TagGridView showing a TagGridModel, with three buttons, a
 * label and three editors that share one place above the grid. Clicking a cell shows the editor
 * for its column, loaded with the cell's text. Each editor change then goes through
 * gridTakesText() to the model's editorChanged() for the current cell. Column widths and window
 * geometry are read from AppState at construction and written back in closeEvent(). Each model
 * reset puts the current cell back at the last recorded position, clamped to the new rows.
 */
#include "tageditor/ui/Form4.h"

#include "common/FailureReport.h"
#include "common/Geometry.h"
#include "common/ui/ProgramFont.h"
#include "common/ui/WindowPlacement.h"
#include "common/ui/FolderPicker.h"
#include "tageditor/TagGridModel.h"
#include "tageditor/ui/TagGridView.h"
#include "tags/GenreTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

// In twips: how much of the window's width and height the grid leaves free when FormResize()
// stretches it.
constexpr int kGridMarginWidth = 300;
constexpr int kGridMarginHeight = 1100;
constexpr int kRowHeightTwips = 400;

// The settings hold one width per column, in column order.
constexpr Int16 AppState::*kWidthOf[TagGridModel::ColumnCount] = {
    &AppState::TagFilePathW, &AppState::TagFileSizeW,    &AppState::TagFileNameW, &AppState::TagSongNameW,
    &AppState::TagArtistW,   &AppState::TagAlbumW,       &AppState::TagWrittenYearW, &AppState::TagCommentW,
    &AppState::TagCategoryW, &AppState::TagVerW,
};

// Widths for columns the settings do not give (no settings file yet): a
// column of width 0 could not even be found to be widened.
constexpr int kDefaultWidthTwips[TagGridModel::ColumnCount] = {1800, 1000, 2400, 2400, 1800, 1800, 700, 1800, 1500, 1000};

// Only the family and point size change; the widget's other font settings are kept.
void setProgramFontSize(QWidget *w, double points)
{
    QFont f = w->font();
    f.setFamilies({kProgramFontName});
    f.setPointSizeF(points);
    w->setFont(f);
}

// An editor at its place in the bar, tall enough for its font.
void placeEditor(QWidget *w, int heightTwips)
{
    // All three editors get the same rectangle; MSHFlexGrid1_Click() shows just one of them at a
    // time.
    placeTwips(w, 3240, 350, 7000, heightTwips);
    // The width stays as placed; the height only grows, up to the size hint of the new font.
    w->resize(w->width(), std::max(w->height(), w->sizeHint().height()));
}

} // namespace

// Qt::Tool keeps the window off the task bar.
Form4::Form4(AppState &state, Reporter &reporter, FolderPicker &picker, const QString &startFolder, QWidget *parent)
    : QWidget(parent, Qt::Tool), state_(state), reporter_(reporter), picker_(picker)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("タグ情報編集"));
    // The window is deleted after it closes, so closeEvent() is the last chance to record its
    // state.
    setAttribute(Qt::WA_DeleteOnClose);

    // Every button sits at top 240 twips with size 900 × 375; the left edges are 120, 1200 and
    // 2280, a step of 1080.
    auto button = [this](const char *name, const QString &text, const QString &tip, int left) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        placeTwips(b, left, 240, 900, 375);
        return b;
    };
    Command1 = button("Command1", QStringLiteral("フォルダ"), QStringLiteral("フォルダを指定してリストを読み込み"), 120);
    Command2 = button("Command2", QStringLiteral("変更適用"), QStringLiteral("変更をファイルに書き込み"), 1200);
    Command3 = button("Command3", QStringLiteral("戻す"), QStringLiteral("リストを戻す。変更適用の前には戻りません"), 2280);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Header texts shown here are never read as rich text.
    Label1->setTextFormat(Qt::PlainText);
    placeTwips(Label1, 3240, 0, 3135, 255);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        // Typed text is never added to the list, so the list stays the fixed genre or version
        // choices.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr); // what was typed is what is written
        c->setMaxVisibleItems(20);
        // The combos start hidden, which leaves Text1 as the visible editor.
        c->hide();
        return c;
    };
    Combo1 = combo("Combo1");
    Combo2 = combo("Combo2");

    model_ = new TagGridModel(this);
    // The view draws the first kFixedColumns columns in its overlay, which the model's flags also
    // keep unreachable.
    MSHFlexGrid1 = new TagGridView(TagGridModel::kFixedColumns, this);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    MSHFlexGrid1->setModel(model_);
    placeTwips(MSHFlexGrid1, 0, 720, 7575, 5175);

    // 1. Geometry and fonts.
    applyOuterGeometry(this, state_.Form4, QSize(kDesignWidth, kDesignHeight));
    setProgramFontSize(this, 8.25);
    // The fixed view gets the same font as the grid, so the rows of both views line up.
    for (QWidget *w : std::initializer_list<QWidget *>{Combo1, Combo2, Text1, MSHFlexGrid1, MSHFlexGrid1->fixedView()})
        setProgramFontSize(w, 9.75);
    for (QWidget *w : std::initializer_list<QWidget *>{Command1, Command2, Command3})
        setProgramFontSize(w, 9);
    setProgramFontSize(Label1, 11.25);
    placeEditor(Text1, 285);
    placeEditor(Combo1, 315);
    placeEditor(Combo2, 315);

    // 2. The editors' lists. Filling an editable list would put its first
    // entry in as text: the editors start empty.
    Combo1->addItems(GenreNames());
    Combo2->addItems({QStringLiteral("ID3v1"), QStringLiteral("None")});
    // All of these steps run before the connections are made, so filling the lists and clearing
    // the text never reach Combo1_Change() or Combo2_Change().
    Combo1->setCurrentIndex(-1);
    Combo2->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    Combo2->setEditText(QString());

    // 3, 4. Resizable columns (fixed-height rows) at the stored widths.
    const double tpp = twipsPerPixel(this);
    // For example, at 15 twips per pixel, 400 / 15 = 26.67, which rounds to a row height of 27
    // pixels.
    MSHFlexGrid1->setRowHeight(int(std::lround(kRowHeightTwips / tpp)));
    int width = 0;
    for (int c = 0; c < TagGridModel::ColumnCount; ++c) {
        // A stored width of 0 or less falls back to the default; for example, 1800 twips at 15
        // twips per pixel is 120 pixels.
        const int twips = state_.*kWidthOf[c] > 0 ? state_.*kWidthOf[c] : kDefaultWidthTwips[c];
        MSHFlexGrid1->setColumnWidth(c, int(std::lround(twips / tpp)));
        // 5. The grid as wide as its columns but the first; the window's size then decides.
        if (c >= 1)
            width += MSHFlexGrid1->columnWidth(c);
    }
    MSHFlexGrid1->resize(width, MSHFlexGrid1->height());
    // The grid is stretched to the window only when stretchedControl() gives a size; otherwise the
    // summed width stays.
    FormResize();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(MSHFlexGrid1, &QAbstractItemView::clicked, this, [this] { MSHFlexGrid1_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(Combo1, &QComboBox::editTextChanged, this, [this] { Combo1_Change(); });
    // activated fires on a pick even when the text stays the same; editorChanged() treats equal
    // text as no edit anyway.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Change(); });
    connect(Combo2, &QComboBox::editTextChanged, this, [this] { Combo2_Change(); });
    connect(Combo2, &QComboBox::activated, this, [this] { Combo2_Change(); });
    // The current cell stays where it was across reloads, as far as the new rows reach.
    connect(MSHFlexGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // An invalid current index, as happens during a reset, is not recorded, so the
                // position from before the reload survives it.
                if (current.isValid()) {
                    lastRow_ = current.row();
                    lastColumn_ = current.column();
                }
            });
    // Runs after every reset, the one after apply()'s reload included.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { restoreCurrentCell(lastRow_, lastColumn_); });

    // 6. The working folder.
    TagListMaking(startFolder);
}

Form4::~Form4()
{
    // Clears the model of both views before the children are deleted, so the grid never holds a
    // model already destroyed.
    MSHFlexGrid1->setModel(nullptr);
}

void Form4::TagListMaking(const QString &folder) { model_->TagListMaking(folder, reporter_); }

void Form4::restoreCurrentCell(int row, int column)
{
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    // The column is kept at kFixedColumns or more, so the current cell never lands in a fixed
    // column. For example, row 12 after a reload to 5 rows becomes row 4.
    const QModelIndex i = model_->index(std::clamp(row, 0, rows - 1),
                                        std::clamp(column, int(TagGridModel::kFixedColumns), TagGridModel::ColumnCount - 1));
    // NoUpdate moves the current cell without touching the selection.
    MSHFlexGrid1->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
}

void Form4::Command1_Click()
{
    guarded(reporter_, QStringLiteral("Command1Click("), [&] {
        const QString folder = picker_.pickFolder(this);
        // A cancelled pick gives an empty folder and leaves the grid as it is.
        if (folder.isEmpty())
            return;
        TagListMaking(folder);
    });
}

// The result is not used; apply() reports its own failures.
void Form4::Command2_Click() { model_->apply(reporter_); }

void Form4::Command3_Click() { model_->revert(); }

void Form4::MSHFlexGrid1_Click()
{
    guarded(reporter_, QStringLiteral("MSHFlexGrid1Click("), [&] {
        const QModelIndex current = MSHFlexGrid1->currentIndex();
        if (!current.isValid())
            return;
        const QString text = model_->cell(current.row(), current.column());
        switch (TagGridModel::editorFor(current.column())) {
        case TagGridModel::Editor::Genre:
        case TagGridModel::Editor::Version: {
            // Only the Genre and Version columns reach this case, and the column decides which
            // combo is shown.
            QComboBox *shown = current.column() == TagGridModel::Genre ? Combo1 : Combo2;
            Text1->hide();
            (shown == Combo1 ? Combo2 : Combo1)->hide();
            shown->show();
            shown->setFocus();
            // Putting in the text it holds already is no change.
            if (shown->currentText() != text)
                shown->setEditText(text);
            shown->lineEdit()->selectAll();
            break;
        }
        case TagGridModel::Editor::Text:
            Combo1->hide();
            Combo2->hide();
            Text1->show();
            Text1->setFocus();
            if (Text1->text() != text)
                Text1->setText(text);
            Text1->selectAll();
            break;
        }
        // The label names the column being edited, using the same texts as the horizontal header.
        Label1->setText(TagGridModel::headers().at(current.column()));
    });
}

void Form4::gridTakesText(int editor, const QString &text)
{
    // With no current cell, the editor's text goes nowhere.
    const QModelIndex current = MSHFlexGrid1->currentIndex();
    if (!current.isValid())
        return;
    // Callers pass only the int values of the three Editor values.
    model_->editorChanged(current.row(), current.column(), TagGridModel::Editor(editor), text);
}

void Form4::Text1_Change() { gridTakesText(int(TagGridModel::Editor::Text), Text1->text()); }

void Form4::Combo1_Change() { gridTakesText(int(TagGridModel::Editor::Genre), Combo1->currentText()); }

void Form4::Combo2_Change() { gridTakesText(int(TagGridModel::Editor::Version), Combo2->currentText()); }

void Form4::FormResize()
{
    const OuterTwips outer = outerGeometry(this);
    // An empty result leaves the grid at its present size.
    if (const auto size = stretchedControl(outer.width, outer.height, kGridMarginWidth, kGridMarginHeight)) {
        const double tpp = twipsPerPixel(this);
        // Converts twips to pixels with the same rounding as in the constructor.
        MSHFlexGrid1->resize(int(std::lround(size->width / tpp)), int(std::lround(size->height / tpp)));
    }
}

void Form4::recordGeometry()
{
    const OuterTwips g = outerGeometry(this);
    state_.Form4 = capturedGeometry(g.width, g.height, g.top, g.left, state_.Form4, false);
}

void Form4::recordColumnWidths()
{
    const double tpp = twipsPerPixel(this);
    for (int c = 0; c < TagGridModel::ColumnCount; ++c) {
        // A column wider than the settings can hold is kept as wide as they can.
        const long twips = std::lround(MSHFlexGrid1->columnWidth(c) * tpp);
        state_.*kWidthOf[c] = Int16(std::clamp<long>(twips, 0, std::numeric_limits<Int16>::max()));
    }
}

void Form4::closeEvent(QCloseEvent *event)
{
    // The order is fixed: column widths, then the open flag, then the geometry.
    recordColumnWidths();
    state_.Form4Open = 0;
    recordGeometry();
    event->accept();
}

void Form4::resizeEvent(QResizeEvent *event)
{
    // The base resize runs first, then the grid is fitted to the new window size.
    QWidget::resizeEvent(event);
    FormResize();
}

} // namespace kestrune

/*
 * Adds to a QTableView a second, borderless table view laid over its left edge that shows only the
 * first fixedColumns columns, so they stay in place while the rest scrolls sideways. Both views
 * share one model and one selection model. Their vertical scroll bars follow each other, and the
 * fixed columns' widths are copied between the two headers both ways. Keyboard moves and
 * scrollTo() shift the view so that the current cell is never hidden under the overlay, and a
 * delegate draws a heavy frame on the current cell.
 */
#include "tageditor/ui/TagGridView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace kestrune {
namespace {

// Draws the current cell with a heavy frame, whether or not the grid has the focus.
class HeavyFrameDelegate : public QStyledItemDelegate {
public:
    explicit HeavyFrameDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        // The style's own focus rectangle is suppressed; the heavy frame below replaces it whether
        // or not the view has focus.
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        // Only the scrolling view installs this delegate; the overlay draws its cells the plain
        // way.
        if (index == view_->currentIndex()) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Text), 3));
            painter->setBrush(Qt::NoBrush);
            // The inset keeps the 3-pixel pen inside the cell's rectangle.
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }

private:
    QAbstractItemView *view_;
};

void setUpCommon(QTableView *v)
{
    // Cells are never edited in place; text comes in through the editors outside the grid.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is ever selected; only the current cell matters.
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setWordWrap(false);
    v->setSortingEnabled(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setMinimumSectionSize(1);
    // Fixed sections make every row take the default size that setRowHeight() sets.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    v->horizontalHeader()->setStretchLastSection(false);
    // Clicking a header selects or sorts nothing.
    v->horizontalHeader()->setSectionsClickable(false);
    v->horizontalHeader()->setSectionsMovable(false);
    v->horizontalHeader()->setMinimumSectionSize(4);
}

} // namespace

TagGridView::TagGridView(int fixedColumns, QWidget *parent) : QTableView(parent), fixedColumns_(fixedColumns)
{
    setUpCommon(this);
    setItemDelegate(new HeavyFrameDelegate(this));

    fixed_ = new QTableView(this);
    fixed_->setObjectName(QStringLiteral("FixedColumns"));
    setUpCommon(fixed_);
    // The overlay never takes focus, so the keyboard stays with the scrolling view.
    fixed_->setFocusPolicy(Qt::NoFocus);
    fixed_->setFrameShape(QFrame::NoFrame);
    fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed cells look like the header: grey, with ordinary text.
    QPalette pal = fixed_->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::Text, pal.color(QPalette::Active, QPalette::ButtonText));
    fixed_->setPalette(pal);
    // The overlay is painted over the scrolling view's left columns.
    viewport()->stackUnder(fixed_);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // A width change in either header is copied to the other, but only for the fixed columns.
        if (logical < fixedColumns_) {
            fixed_->setColumnWidth(logical, size);
            updateFixedGeometry();
        }
    });
    connect(fixed_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < fixedColumns_)
            setColumnWidth(logical, size);
    });
    // The two vertical scroll bars follow each other both ways, so the rows of both views stay
    // aligned.
    connect(fixed_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, fixed_->verticalScrollBar(), &QAbstractSlider::setValue);
}

void TagGridView::setModel(QAbstractItemModel *model)
{
    // fixed_->setModel() gives the overlay its own selection model, which is then replaced by the
    // shared one and deleted, since nothing uses it afterwards.
    QTableView::setModel(model);
    fixed_->setModel(model);
    // The shared selection model keeps one current cell for both views.
    QItemSelectionModel *own = fixed_->selectionModel();
    fixed_->setSelectionModel(selectionModel());
    delete own;
    if (model) {
        for (int c = 0; c < model->columnCount(); ++c) {
            // The overlay hides every column from fixedColumns_ on.
            fixed_->setColumnHidden(c, c >= fixedColumns_);
            if (c < fixedColumns_)
                fixed_->setColumnWidth(c, columnWidth(c));
        }
    }
    updateFixedGeometry();
}

void TagGridView::setRowHeight(int pixels)
{
    verticalHeader()->setDefaultSectionSize(pixels);
    fixed_->verticalHeader()->setDefaultSectionSize(pixels);
}

int TagGridView::fixedWidth() const
{
    int w = 0;
    for (int c = 0; c < fixedColumns_; ++c)
        w += columnWidth(c);
    return w;
}

void TagGridView::updateFixedGeometry()
{
    // Equal header heights keep the overlay's rows level with the grid's.
    fixed_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // The overlay sits inside the frame and is never wider than the viewport. Its height includes
    // the header, which it draws itself.
    fixed_->setGeometry(frameWidth(), frameWidth(), std::min(fixedWidth(), viewport()->width()),
                        viewport()->height() + horizontalHeader()->height());
    fixed_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TagGridView::updateGeometries()
{
    QTableView::updateGeometries();
    // The check covers calls made before the constructor has created the overlay.
    if (fixed_)
        updateFixedGeometry();
}

void TagGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateFixedGeometry();
}

void TagGridView::keepClearOfFixed(const QModelIndex &index)
{
    if (!index.isValid() || index.column() < fixedColumns_)
        return;
    // If the cell's left edge lies under the overlay, the view scrolls left by the difference. For
    // example, with a fixed width of 200 and a left edge of 150, the scroll value drops by 50.
    const int left = visualRect(index).left();
    if (left < fixedWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - fixedWidth());
}

QModelIndex TagGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    keepClearOfFixed(next);
    return next;
}

void TagGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Fixed columns are always in view in the overlay, so the view does not scroll for them.
    if (index.column() >= fixedColumns_)
        QTableView::scrollTo(index, hint);
    keepClearOfFixed(index);
}

} // namespace kestrune

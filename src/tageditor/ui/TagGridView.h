#pragma once
// The tag editor's grid view: the first columns stay in place while the rest
// scroll sideways (a view laid over them shows them, grey like the header),
// rows have one fixed height, the current cell wears a heavy frame, and the
// grid never edits cells itself nor jumps to a typed letter.
#include <QTableView>

namespace kestrune {

class TagGridView : public QTableView {
    Q_OBJECT
public:
    TagGridView(int fixedColumns, QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // Every row's height, in pixels; the user cannot change it.
    void setRowHeight(int pixels);
    // The view over the fixed columns (its header resizes them).
    QTableView *fixedView() const { return fixed_; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString &) override {}
    void updateGeometries() override;

private:
    int fixedWidth() const;
    void updateFixedGeometry();
    void keepClearOfFixed(const QModelIndex &index);

    int fixedColumns_;
    QTableView *fixed_ = nullptr;
};

} // namespace kestrune

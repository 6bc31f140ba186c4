#pragma once
// The folder tree: one node per folder, numbered from 1 in creation order (a
// depth-first walk), with its text, parent, children in display (name) order,
// picture and played mark. Nodes are plain records, not objects, so 32,767 of
// them stay small; a whole tree is installed with one model reset.
//
// Top-level nodes stand in the name order of their texts; equal texts keep
// their creation order. Children are created in name order already.
#include "folders/ItemLook.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <vector>

namespace kestrune {

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kMaxNodes = 32767; // node numbers are 16-bit

    struct NewNode {
        QString text;
        int parent = 0; // 0 for a top-level node
    };

    explicit FolderTreeModel(QObject *parent = nullptr);

    // Appends nodes (numbers continue from count() + 1; each parent comes
    // before its children) and shows them with one reset.
    void append(std::vector<NewNode> nodes);
    // Nodes.Clear.
    void clear();

    int count() const { return int(nodes_.size()) - 1; }
    const QString &text(int number) const { return node(number).text; }
    int parentOf(int number) const { return node(number).parent; }
    // Children in display order; 0 gives the top-level nodes.
    std::vector<int> children(int number) const;
    // The texts from the top-level node down, joined by "/" (a root "/" gives "/name").
    QString fullPath(int number) const;

    int picture(int number) const { return node(number).picture; }
    void setPicture(int number, int picture);
    PlayedMark mark(int number) const { return node(number).mark; }
    void setMark(int number, PlayedMark mark);
    // Every node's mark to black, with as few change signals as possible.
    void clearMarks();

    QModelIndex indexOf(int number) const;
    // 0 for an invalid index.
    int numberOf(const QModelIndex &index) const;

    // The tree's selection (SelectedItem); the view shares it.
    QItemSelectionModel &selection() { return selection_; }
    int selectedNumber() const;
    void select(int number);

    void setLook(const ItemLook *look) { look_ = look; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node {
        QString text;
        int parent = 0;
        int row = 0;        // place among its siblings in display order
        int firstKid = 0;   // into kids_
        int kidCount = 0;
        std::uint8_t picture = kPictureCollapsed;
        PlayedMark mark = PlayedMark::Default;
    };
    const Node &node(int number) const;
    void relink();
    void emitChanged(int number, const QList<int> &roles);

    std::vector<Node> nodes_;    // [0] is the invisible root
    std::vector<int> kids_;      // children of every node, each range in display order
    QItemSelectionModel selection_;
    const ItemLook *look_ = nullptr;
};

} // namespace kestrune

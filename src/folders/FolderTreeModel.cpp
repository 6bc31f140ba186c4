/*
 * Keeps the folder tree as a flat vector of node records indexed by node number, with slot 0 as
 * the invisible root. One shared kids_ array gives each node a contiguous range of child numbers
 * in display order. append adds records and relink rebuilds every range and row from the parent
 * links, all under one model reset. The item-model overrides answer views straight from these
 * arrays, with the node number as each index's internal id. Marks and pictures change in place and
 * signal only the rows affected.
 */
#include "folders/FolderTreeModel.h"

#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>

namespace kestrune {

FolderTreeModel::FolderTreeModel(QObject *parent) : QAbstractItemModel(parent), nodes_(1), selection_(this) {}

const FolderTreeModel::Node &FolderTreeModel::node(int number) const
{
    // Only 1 to count() are real nodes; the hidden root 0 is refused here, so methods that accept
    // 0 read nodes_[0] themselves.
    if (number < 1 || number > count())
        throw Failure::outOfRange();
    return nodes_[size_t(number)];
}

void FolderTreeModel::append(std::vector<NewNode> added)
{
    if (added.empty())
        return;
    // A reset rather than row inserts, because relink can sort new top-level nodes in between
    // existing ones and so move their rows.
    beginResetModel();
    nodes_.reserve(nodes_.size() + added.size());
    for (NewNode &n : added) {
        Node node;
        node.text = std::move(n.text);
        node.parent = n.parent;
        nodes_.push_back(std::move(node));
    }
    relink();
    endResetModel();
}

void FolderTreeModel::clear()
{
    beginResetModel();
    // The root slot stays, so count() gives 0 and the next append starts again at number 1.
    nodes_.assign(1, Node());
    kids_.clear();
    endResetModel();
}

void FolderTreeModel::relink()
{
    // A counting sort over the parent links: count each parent's children, turn the counts into
    // start offsets, then drop each node into its parent's next slot in number order.
    const size_t n = nodes_.size();
    for (Node &node : nodes_)
        node.kidCount = 0;
    for (size_t i = 1; i < n; ++i)
        ++nodes_[size_t(nodes_[i].parent)].kidCount;
    int offset = 0;
    for (Node &node : nodes_) {
        // Example: nodes 1 and 2 under 0 and node 3 under 1 give counts 2, 1, 0, 0, offsets 0, 2,
        // 3, 3 and kids_ = [1, 2, 3].
        node.firstKid = offset;
        offset += node.kidCount;
        node.kidCount = 0;
    }
    kids_.assign(size_t(offset), 0);
    for (size_t i = 1; i < n; ++i) {
        Node &p = nodes_[size_t(nodes_[i].parent)];
        kids_[size_t(p.firstKid + p.kidCount++)] = int(i);
    }
    // Creation order within a parent is the name order already, except at the
    // top level, where it is the root list's order.
    auto less = [this](int a, int b) { return compareShownNames(nodes_[size_t(a)].text, nodes_[size_t(b)].text) < 0; };
    for (Node &p : nodes_) {
        auto first = kids_.begin() + p.firstKid, last = first + p.kidCount;
        // Ranges already in order are left alone; stable_sort keeps creation order among equal
        // shown names.
        if (!std::is_sorted(first, last, less))
            std::stable_sort(first, last, less);
        // Rows are set after the sort, so index() and parent() agree with the order in kids_.
        for (int r = 0; r < p.kidCount; ++r)
            nodes_[size_t(kids_[size_t(p.firstKid + r)])].row = r;
    }
}

std::vector<int> FolderTreeModel::children(int number) const
{
    // Number 0 reads the hidden root and gives the top-level nodes.
    const Node &p = number == 0 ? nodes_[0] : node(number);
    return std::vector<int>(kids_.begin() + p.firstKid, kids_.begin() + p.firstKid + p.kidCount);
}

QString FolderTreeModel::fullPath(int number) const
{
    std::vector<int> chain;
    // Collects the numbers from the node up to its top-level node, leaf first; node() throws on a
    // bad number on the way.
    for (int n = number; n != 0; n = node(n).parent)
        chain.push_back(n);
    QString path = nodes_[size_t(chain.back())].text;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        path = joinPath(path, nodes_[size_t(*it)].text);
    return path;
}

void FolderTreeModel::emitChanged(int number, const QList<int> &roles)
{
    const QModelIndex i = indexOf(number);
    Q_EMIT dataChanged(i, i, roles);
}

void FolderTreeModel::setPicture(int number, int picture)
{
    if (picture != kPictureCollapsed && picture != kPictureExpanded)
        throw Failure::invalidValue();
    // Called only so that a bad number throws before anything is written.
    node(number);
    nodes_[size_t(number)].picture = std::uint8_t(picture);
    emitChanged(number, {PictureRole, Qt::DecorationRole});
}

void FolderTreeModel::setMark(int number, PlayedMark mark)
{
    node(number);
    // An unchanged mark sends no signal.
    if (nodes_[size_t(number)].mark == mark)
        return;
    nodes_[size_t(number)].mark = mark;
    emitChanged(number, {MarkRole, Qt::ForegroundRole});
}

void FolderTreeModel::clearMarks()
{
    // One change signal per run of siblings that actually changed.
    for (size_t p = 0; p < nodes_.size(); ++p) {
        const Node &parent = nodes_[p];
        int lo = -1, hi = -1;
        for (int r = 0; r < parent.kidCount; ++r) {
            Node &kid = nodes_[size_t(kids_[size_t(parent.firstKid + r)])];
            if (kid.mark != PlayedMark::Black) {
                kid.mark = PlayedMark::Black;
                // One signal covers the first to the last changed row of each parent: rows 1 and 4
                // changed give one signal for rows 1 to 4, including the unchanged rows between.
                if (lo < 0)
                    lo = r;
                hi = r;
            }
        }
        if (lo >= 0) {
            // Top-level rows take the invalid index as their parent.
            const QModelIndex parentIndex = p == 0 ? QModelIndex() : indexOf(int(p));
            Q_EMIT dataChanged(index(lo, 0, parentIndex), index(hi, 0, parentIndex), {MarkRole, Qt::ForegroundRole});
        }
    }
}

QModelIndex FolderTreeModel::indexOf(int number) const
{
    // The internal id carries the node number, which numberOf reads back.
    return createIndex(node(number).row, 0, quintptr(number));
}

int FolderTreeModel::numberOf(const QModelIndex &index) const
{
    // An index from another model gives 0, the same as no node.
    if (!index.isValid() || index.model() != this)
        return 0;
    return int(index.internalId());
}

// The current index, not the set of selected rows.
int FolderTreeModel::selectedNumber() const { return numberOf(selection_.currentIndex()); }

void FolderTreeModel::select(int number)
{
    selection_.setCurrentIndex(indexOf(number), QItemSelectionModel::ClearAndSelect);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // An invalid parent means the top level, node 0.
    const int p = parent.isValid() ? numberOf(parent) : 0;
    if (p < 0 || p > count())
        return {};
    const Node &pn = nodes_[size_t(p)];
    if (row >= pn.kidCount)
        return {};
    return createIndex(row, 0, quintptr(kids_[size_t(pn.firstKid + row)]));
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    const int n = numberOf(child);
    if (n <= 0 || n > count())
        return {};
    const int p = nodes_[size_t(n)].parent;
    // Top-level nodes answer the invalid index as their parent, as Qt expects.
    if (p == 0)
        return {};
    return createIndex(nodes_[size_t(p)].row, 0, quintptr(p));
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const int p = parent.isValid() ? numberOf(parent) : 0;
    if (p < 0 || p > count())
        return 0;
    return nodes_[size_t(p)].kidCount;
}

int FolderTreeModel::columnCount(const QModelIndex &) const { return 1; }

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    const int n = numberOf(index);
    if (n <= 0 || n > count())
        return {};
    const Node &node = nodes_[size_t(n)];
    switch (role) {
    case Qt::DisplayRole:
        return displayName(node.text);
    case Qt::ForegroundRole:
        // Without a look, no colour or picture is given, and the view uses its defaults.
        return look_ ? look_->foreground(node.mark) : QVariant();
    case Qt::DecorationRole:
        return look_ ? look_->decoration(node.picture) : QVariant();
    case MarkRole:
        return int(node.mark);
    case PictureRole:
        return int(node.picture);
    case SelectedPictureRole:
        // Every node gives the same selected picture, whatever its own picture is.
        return int(kPictureSelected);
    case NumberRole:
        return n;
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kestrune

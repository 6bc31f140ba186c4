/*
 * Holds the play list as a vector of file names with played marks behind a flat list model. Items
 * are numbered from 1, while model rows count from 0. PlayList::FileListMaking reads a folder and
 * keeps only its files, sorts them and installs them with one reset. It then reports the count,
 * records the folder and selects the item chosen by text1. Marks change in place with a signal for
 * that one row; the selection lives in the model's own selection model.
 */
#include "folders/PlayList.h"

#include "platform/Failure.h"
#include "common/NumberText.h"
#include "platform/FileSystem.h"

namespace kestrune {

QString fileCountText(int count)
{
    return QStringLiteral("このフォルダには ") + QString::number(count) + QStringLiteral(" 個ファイルが存在します");
}

PlayListModel::PlayListModel(QObject *parent) : QAbstractListModel(parent), selection_(this) {}

const QString &PlayListModel::text(int number) const
{
    if (number < 1 || number > count())
        throw Failure::outOfRange();
    // Item number n is row n - 1.
    return items_[size_t(number - 1)].text;
}

PlayedMark PlayListModel::mark(int number) const
{
    if (number < 1 || number > count())
        throw Failure::outOfRange();
    return items_[size_t(number - 1)].mark;
}

void PlayListModel::setMark(int number, PlayedMark mark)
{
    if (number < 1 || number > count())
        throw Failure::outOfRange();
    Item &item = items_[size_t(number - 1)];
    // An unchanged mark sends no signal.
    if (item.mark == mark)
        return;
    item.mark = mark;
    const QModelIndex i = index(number - 1);
    Q_EMIT dataChanged(i, i, {MarkRole, Qt::ForegroundRole});
}

void PlayListModel::clear()
{
    beginResetModel();
    items_.clear();
    endResetModel();
}

void PlayListModel::setItems(const QStringList &names, PlayedMark mark)
{
    beginResetModel();
    items_.clear();
    items_.reserve(size_t(names.size()));
    for (const QString &n : names)
        items_.push_back({n, mark});
    endResetModel();
}

QModelIndex PlayListModel::indexOf(int number) const
{
    if (number < 1 || number > count())
        throw Failure::outOfRange();
    return index(number - 1);
}

int PlayListModel::selectedNumber() const
{
    const QModelIndexList rows = selection_.selectedRows();
    // The first selected row plus one, turning a row into an item number.
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void PlayListModel::select(int number)
{
    selection_.setCurrentIndex(indexOf(number), QItemSelectionModel::ClearAndSelect);
}

void PlayListModel::clearSelection() { selection_.clearSelection(); }

// A flat list: only the invalid parent has rows.
int PlayListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant PlayListModel::data(const QModelIndex &index, int role) const
{
    // Indices from another model, rows past the end and any column but 0 give nothing.
    if (!index.isValid() || index.model() != this || index.row() >= count() || index.column() != 0)
        return {};
    const Item &item = items_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return displayName(item.text);
    case Qt::ForegroundRole:
        return look_ ? look_->foreground(item.mark) : QVariant();
    case MarkRole:
        return int(item.mark);
    case NumberRole:
        return index.row() + 1;
    default:
        return {};
    }
}

Qt::ItemFlags PlayListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemNeverHasChildren lets views skip asking for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void PlayList::FileListMaking(const QString &folder, QStringView text1, const std::function<void(int)> &showCount)
{
    // 1. The folder; one that cannot be opened changes nothing.
    FolderReader reader(pathBytes(folder));
    // 2. Remove every item.
    model_.clear();
    // 4. Every file, in name order, marked black.
    QStringList names;
    std::string_view name;
    bool isFolder = false;
    // Entries that are folders are skipped; only files become items.
    while (reader.next(&name, &isFolder)) {
        if (!isFolder)
            names.append(nameText(name));
    }
    // The names are sorted here, so the order of the list does not depend on the order the reader
    // returns entries in.
    sortByName(names);
    model_.setItems(names, PlayedMark::Black);
    // 5, 6. The spinner's bound and Label2.
    if (showCount)
        showCount(model_.count());
    // 7. The current folder.
    currentFolder_ = folder;
    // 8. Item n of Text1, when there is one.
    const double n = roundHalfEven(leadingNumber(text1));
    // Zero, a negative number or one past the last item selects nothing.
    if (n > 0 && n <= model_.count())
        model_.select(int(n));
}

} // namespace kestrune

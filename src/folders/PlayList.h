#pragma once
// The play list: one item per file lying directly in the current folder,
// numbered from 1 in name order, each with its played mark, and the selected
// item. FileListMaking fills it; playback and play order read and mark it.
#include "folders/ItemLook.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <functional>
#include <vector>

namespace kestrune {

// Label2's text for a folder of `count` files.
QString fileCountText(int count);

class PlayListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PlayListModel(QObject *parent = nullptr);

    int count() const { return int(items_.size()); }
    const QString &text(int number) const;
    PlayedMark mark(int number) const;
    void setMark(int number, PlayedMark mark);

    // ListItems.Clear, and the new items in one reset.
    void clear();
    void setItems(const QStringList &names, PlayedMark mark);

    QModelIndex indexOf(int number) const;
    QItemSelectionModel &selection() { return selection_; }
    // The selected item's number, 0 for none.
    int selectedNumber() const;
    void select(int number);
    void clearSelection();

    void setLook(const ItemLook *look) { look_ = look; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Item {
        QString text;
        PlayedMark mark = PlayedMark::Default;
    };
    std::vector<Item> items_;
    QItemSelectionModel selection_;
    const ItemLook *look_ = nullptr;
};

// The play list with the current folder.
class PlayList {
public:
    PlayListModel &model() { return model_; }
    const QString &CurrentFolder() const { return currentFolder_; }

    // Lists the folder's files as the play list, all marked black, and selects
    // item n of `text1` (read as a leading number) when there is one. Between
    // the listing and the current folder, `showCount` gets the number of items
    // (the spinner's bound and Label2). Failures are thrown: a folder that
    // cannot be opened changes nothing; one whose files cannot be read leaves
    // an empty list and the rest as it was.
    void FileListMaking(const QString &folder, QStringView text1, const std::function<void(int)> &showCount);

private:
    PlayListModel model_;
    QString currentFolder_;
};

} // namespace kestrune

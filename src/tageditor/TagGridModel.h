#pragma once
// The tag editor's grid: one row per file of the loaded folder, ten text
// columns (folder, size in MB, file name, title, artist, album, year,
// comment, genre, version), with TagBackup beside it: each row's file name
// and seven tag fields as they were loaded. Model row r is the grid's file
// row r + 1; the header row is the horizontal header. Columns 0 and 1 are
// fixed: not enabled, so neither clicks nor the keyboard reach them.
//
// Pending edits live in the cells until apply() writes them into the files
// (tag writes, removals and renames in row order, then a reload) or revert()
// puts the backup back. Outside text is plain text.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace kestrune {

class Reporter;

class TagGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Path = 0,
        Size,
        FileName,
        Title,
        Artist,
        Album,
        Year,
        Comment,
        Genre,
        Version,
        ColumnCount
    };
    static constexpr int kFixedColumns = 2;
    // The editor that edits a column (Text1, Combo1, Combo2).
    enum class Editor { Text, Genre, Version };
    static Editor editorFor(int column);

    static const QStringList &headers();

    explicit TagGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // Entry 0 the file name, 1 to 7 title to version, as loaded.
    QString backup(int row, int entry) const;
    // The folder of the last load (the file list's folder).
    const QString &folder() const { return folder_; }

    // Loads a folder: its files (no sub-folders, no hidden files) in name
    // order, each with its size and tag. A folder that cannot be listed is
    // reported and leaves the grid as it was (false). A file whose tag cannot
    // be read shows empty tag cells; all such files are reported in one message.
    bool TagListMaking(const QString &folder, Reporter &reporter);

    // An edit through Text1 or Combo1: the cell takes the text, the row is
    // marked "ID3v1". Through Combo2: the cell takes the text, nothing more.
    // A text equal to the cell's is no edit, and a row outside the grid is no
    // cell: nothing happens.
    void editorChanged(int row, int column, Editor editor, const QString &text);

    // Writes, removes and renames in row order, then reloads. A failure ends
    // the apply at its row with one report naming the file, the action and
    // the error; rows before it stay done and the grid is not reloaded.
    // True when every row was done.
    bool apply(Reporter &reporter);
    // Puts the backup back into the name and tag cells.
    void revert();

    // A name that stays in its folder: not empty, ".", "..", and without "/" or NUL.
    static bool isPlainFileName(const QString &name);

private:
    struct Row {
        QString name; // the file's own name (cells show it as text)
        std::array<QString, ColumnCount> cells;
        std::array<QString, 8> backup;
    };
    void applyRow(int row);
    bool isCell(const QModelIndex &index) const;

    std::vector<Row> rows_;
    QString folder_;
};

// Renames within one folder without ever replacing a file: the target must
// not exist (EEXIST otherwise). Throws a Failure carrying errno.
void renameNoReplace(const QString &from, const QString &to);

} // namespace kestrune

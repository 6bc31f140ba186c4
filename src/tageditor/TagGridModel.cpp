/*
 * Builds and edits the tag editor's grid: a load lists a folder, reads each file's size and tag
 * into one Row, and snapshots the name and tag cells into backup. Edits only change cells; apply()
 * then runs applyRow() for each row in order, comparing cells with backup to decide whether to
 * write or delete a tag and whether to rename, and reloads afterwards. revert() copies backup into
 * the cells again. The folder_ of the last load is the base for every path that applyRow() builds,
 * so loads and applies share it.
 */
#include "tageditor/TagGridModel.h"

#include "platform/Failure.h"
#include "common/FailureReport.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Reporter.h"
#include "playback/PlaybackText.h"
#include "tags/ID3Module.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

const QString kProgram = QStringLiteral("Kestrune");
// The version cell's text picks the action in applyRow(): kID3v1 writes the tag and kNone deletes
// it. Any other text writes and deletes nothing.
const QString kID3v1 = QStringLiteral("ID3v1");
const QString kNone = QStringLiteral("None");

// How many unreadable files one load report names before it only counts them.
constexpr int kNamedProblems = 5;

// A failure of one step of the apply: what was done to which file, and why.
[[noreturn]] void failAt(const QString &action, const QString &what, const Failure &cause)
{
    // Keeps the cause's source and number and puts the action and the file before its description,
    // so the one report names all three.
    throw Failure(cause.source(), cause.number(), action + QStringLiteral(": ") + what + QStringLiteral(": ") + cause.description());
}

} // namespace

// Column Genre maps to Combo1 and Version to Combo2. Every other column, the fixed ones included,
// maps to Text1.
TagGridModel::Editor TagGridModel::editorFor(int column)
{
    if (column == Genre)
        return Editor::Genre;
    if (column == Version)
        return Editor::Version;
    return Editor::Text;
}

const QStringList &TagGridModel::headers()
{
    static const QStringList h = {
        QStringLiteral("ﾊﾟｽ"),  QStringLiteral("ｻｲｽﾞ(MB)"), QStringLiteral("ﾌｧｲﾙ名"), QStringLiteral("ﾀｲﾄﾙ"),
        QStringLiteral("ｱｰﾃｨｽﾄ"), QStringLiteral("ｱﾙﾊﾞﾑ"),   QStringLiteral("年"),     QStringLiteral("ｺﾒﾝﾄ"),
        QStringLiteral("ｼﾞｬﾝﾙ"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ"),
    };
    return h;
}

TagGridModel::TagGridModel(QObject *parent) : QAbstractTableModel(parent) {}

bool TagGridModel::isCell(const QModelIndex &index) const
{
    // The model check rejects indexes that belong to another model. isValid() has already excluded
    // negative rows and columns.
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < ColumnCount;
}

// The table is flat: a valid parent has no children.
int TagGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TagGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TagGridModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return rows_[size_t(index.row())].cells[size_t(index.column())];
    return {};
}

QVariant TagGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ColumnCount ? QVariant(headers().at(section)) : QVariant();
    // The vertical header numbers rows from 1, so model row r shows as r + 1.
    return section >= 0 && section < rowCount() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags TagGridModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    // Fixed columns get only ItemNeverHasChildren, so they are neither enabled nor selectable.
    if (index.column() < kFixedColumns)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString TagGridModel::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    return rows_[size_t(row)].cells[size_t(column)];
}

void TagGridModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return;
    QString &c = rows_[size_t(row)].cells[size_t(column)];
    // Equal text emits no dataChanged, so views are not repainted for a write that changes
    // nothing.
    if (c == text)
        return;
    c = text;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

QString TagGridModel::backup(int row, int entry) const
{
    // There are 8 entries: 0 is the file name, and 1..7 are the cells of columns 3..9 (Title
    // through Version).
    if (row < 0 || row >= rowCount() || entry < 0 || entry >= 8)
        return {};
    return rows_[size_t(row)].backup[size_t(entry)];
}

bool TagGridModel::TagListMaking(const QString &folder, Reporter &reporter)
{
    QStringList names;
    // If listing fails, this returns before rows_ or folder_ is touched.
    if (!guarded(reporter, QStringLiteral("TagListMaking("), [&] { names = filesOf(folder); }))
        return false;

    // Sizes are looked up by name within the folder, not by a whole path walk each.
    const int folderFd = ::open(pathBytes(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string nameBytes;
    std::vector<Row> rows;
    rows.reserve(size_t(names.size()));
    QStringList problems;
    // The one load report carries the source and number of the first read failure and the names of
    // the first few files.
    long firstNumber = 0;
    QString firstSource;
    for (const QString &name : std::as_const(names)) {
        // Every dot name is skipped, which includes "." and "..".
        if (name.startsWith(u'.'))
            continue; // hidden
        nameBytes = pathBytes(name);
        struct stat st;
        // If the folder cannot be opened (folderFd is -1), no file is stated: each is still
        // listed, with an empty size cell and no check of its type. Flags of 0 follow symlinks, so
        // a link to a regular file is kept.
        const bool stated = folderFd >= 0 && ::fstatat(folderFd, nameBytes.c_str(), &st, 0) == 0;
        // Sockets, pipes and devices hold no tags (and a pipe would block a read).
        if (stated && !S_ISREG(st.st_mode))
            continue;
        Row &r = rows.emplace_back();
        const QString path = joinPath(folder, name);
        // The cells show the names; the files are found by the names themselves.
        r.name = name;
        r.cells[Path] = displayName(folder);
        r.cells[FileName] = displayName(name);
        if (stated)
            r.cells[Size] = sizeMbText(qint64(st.st_size));
        try {
            const ID3Tag tag = ID3Read(path);
            r.cells[Title] = tag.Title;
            r.cells[Artist] = tag.Artist;
            r.cells[Album] = tag.Album;
            r.cells[Year] = tag.Year;
            r.cells[Comment] = tag.Comment;
            r.cells[Genre] = tag.Genre;
            r.cells[Version] = tag.Version;
        } catch (const Failure &f) {
            // Shown with empty tag cells; the rest of the folder still loads.
            if (problems.isEmpty()) {
                firstNumber = f.number();
                firstSource = f.source();
            }
            // Past kNamedProblems, empty entries keep problems.size() equal to the full count. For
            // example, 8 failures name 5 files and add "ほか3件".
            if (problems.size() < kNamedProblems)
                problems << displayName(name) + QStringLiteral(" (") + f.description() + u')';
            else
                problems << QString();
        }
        // The snapshot is taken after the cells are filled, so a file whose tag could not be read
        // has empty backup tag entries.
        r.backup[0] = r.cells[FileName];
        for (int k = 1; k < 8; ++k)
            r.backup[size_t(k)] = r.cells[size_t(k + 2)];
    }

    if (folderFd >= 0)
        ::close(folderFd);

    // The reset wraps both rows_ and folder_, so views see one change. It also happens when the
    // folder has no files.
    beginResetModel();
    rows_ = std::move(rows);
    folder_ = folder;
    endResetModel();

    if (!problems.isEmpty()) {
        QStringList named = problems.mid(0, kNamedProblems);
        QString text = QStringLiteral("読み込めないファイル: ") + named.join(QStringLiteral(", "));
        if (problems.size() > kNamedProblems)
            text += QStringLiteral(" ほか%1件").arg(problems.size() - kNamedProblems);
        // The report comes after the new rows are in place, and the load still returns true.
        reporter.report(failureText(QStringLiteral("TagListMaking("), Failure(firstSource, firstNumber, text)));
    }
    return true;
}

void TagGridModel::editorChanged(int row, int column, Editor editor, const QString &text)
{
    // Rows outside the grid and the fixed columns are ignored.
    if (row < 0 || row >= rowCount() || column < kFixedColumns || column >= ColumnCount)
        return;
    // Loading a cell into an editor, or moving between cells, changes no text:
    // only a real change marks the row, so Apply never writes a file nobody edited.
    if (cell(row, column) == text)
        return;
    setCell(row, column, text);
    // Every Text1 or Combo1 edit, file name edits included, sets Version to ID3v1. A row that only
    // had a rename therefore also gets its tag written when it was not loaded as ID3v1, because
    // the Version cell then differs from backup.
    if (editor != Editor::Version)
        setCell(row, Version, kID3v1);
}

bool TagGridModel::isPlainFileName(const QString &name)
{
    // A NUL inside the name would cut the path bytes short, so it is refused like "/".
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/')
        && !name.contains(QChar(0));
}

void TagGridModel::applyRow(int row)
{
    Row &r = rows_[size_t(row)];
    const QString &folder = folder_;
    const QString oldPath = joinPath(folder, r.name);
    const QString oldShown = displayName(oldPath);
    const QString newName = r.cells[FileName];
    // Whether to rename is decided by the FileName cell against backup[0], not against name.
    const bool renaming = newName != r.backup[0];
    const QString renameAction = QStringLiteral("名前の変更");

    // A rename that cannot be done stops the row before anything of it is done.
    QString newPath;
    // Both checks run before any tag write, so a refused name leaves the file untouched. lstat()
    // also counts a dangling symlink as taken.
    if (renaming) {
        if (!isPlainFileName(newName))
            failAt(renameAction, oldShown + QStringLiteral(" → ") + newName,
                   Failure(kProgram, 52, QStringLiteral("ファイル名が不正です。")));
        newPath = joinPath(folder, newName);
        struct stat st;
        if (::lstat(pathBytes(newPath).c_str(), &st) == 0)
            failAt(renameAction, oldShown + QStringLiteral(" → ") + displayName(newPath), Failure::fromErrno(EEXIST));
    }

    bool changed = false;
    // The loop stops at the first tag field that differs from backup.
    for (int k = 1; k < 8 && !changed; ++k)
        changed = r.cells[size_t(k + 2)] != r.backup[size_t(k)];
    if (changed) {
        const QString &version = r.cells[Version];
        if (version == kID3v1) {
            ID3Tag tag;
            tag.Version = kID3v1;
            tag.Title = r.cells[Title];
            tag.Artist = r.cells[Artist];
            tag.Album = r.cells[Album];
            tag.Year = r.cells[Year];
            tag.Comment = r.cells[Comment];
            tag.Genre = r.cells[Genre];
            try {
                // The tag is written at the old path because the rename comes after it.
                ID3Write(oldPath, tag);
            } catch (const Failure &f) {
                failAt(QStringLiteral("タグの書き込み"), oldShown, f);
            }
        } else if (version == kNone) {
            try {
                ID3Delete(oldPath);
            } catch (const Failure &f) {
                failAt(QStringLiteral("タグの削除"), oldShown, f);
            }
        }
    }

    if (renaming) {
        try {
            // If the rename fails after a tag write, the tag stays written. name and backup[0]
            // change only on success, so if a later row fails and there is no reload, a second
            // apply finds this file under its new name and does not rename it again.
            renameNoReplace(oldPath, newPath);
        } catch (const Failure &f) {
            failAt(renameAction, oldShown + QStringLiteral(" → ") + displayName(newPath), f);
        }
        r.name = newName;
        r.backup[0] = newName;
    }
}

bool TagGridModel::apply(Reporter &reporter)
{
    // step() returns false on the first failing row. Rows before it stay done, and no reload
    // follows.
    FailureReport report(reporter, QStringLiteral("Command2Click("));
    for (int i = 0; i < rowCount(); ++i) {
        if (!report.step([&] { applyRow(i); }))
            return false;
    }
    if (!rows_.empty()) {
        // TagListMaking() assigns folder_, and a reference to folder_ would alias the value being
        // replaced.
        const QString folder = folder_; // a copy: the load replaces it
        TagListMaking(folder, reporter);
    }
    return true;
}

void TagGridModel::revert()
{
    // With no rows, index(0, …) would be invalid, so no signal is sent.
    if (rows_.empty())
        return;
    for (Row &r : rows_) {
        r.cells[FileName] = r.backup[0];
        for (int k = 1; k < 8; ++k)
            r.cells[size_t(k + 2)] = r.backup[size_t(k)];
    }
    // One signal covers every row from FileName to Version. Path and Size are never changed by
    // revert.
    Q_EMIT dataChanged(index(0, FileName), index(rowCount() - 1, Version), {Qt::DisplayRole, Qt::EditRole});
}

void renameNoReplace(const QString &from, const QString &to)
{
    const std::string a = pathBytes(from);
    const std::string b = pathBytes(to);
    // With RENAME_NOREPLACE, an existing target makes the rename fail with EEXIST instead of being
    // replaced.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0)
        return;
    const int err = errno;
    // Only errors that mean the flag or call is unsupported fall back to link and unlink; every
    // other error is thrown as it is.
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        throw Failure::fromErrno(err);
    // No such rename on this file system: a second name that cannot replace
    // anything, then the old name goes.
    if (::link(a.c_str(), b.c_str()) != 0)
        throw Failure::fromErrno(errno);
    // link() itself fails with EEXIST on an existing target, so the fallback still never replaces
    // a file. If removing the old name fails, the new link is removed so that only the old name
    // remains.
    if (::unlink(a.c_str()) != 0) {
        const int unlinkErr = errno;
        ::unlink(b.c_str());
        throw Failure::fromErrno(unlinkErr);
    }
}

} // namespace kestrune

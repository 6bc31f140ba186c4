#pragma once
// The file system as the folder tree and the play list see it: folder and file
// existence, a folder's sub-folders and files, and the one name order that
// lists them (sub-folders, play list, tag editor).
//
// Name order: letters compared without regard to case, runs of ASCII digits by
// their value (track 2 before track 10), ties broken by the exact name, so the
// order is total. Links are followed: a link to a folder is a folder.
// Failures are thrown as Failure (errno, its text and the path).
#include "platform/Failure.h"
#include "platform/FileName.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// <0, 0 or >0; 0 only for equal names.
int compareNames(QStringView a, QStringView b);

struct NameLess {
    bool operator()(QStringView a, QStringView b) const { return compareNames(a, b) < 0; }
};

// Names from the file system stand in the name order of what the user sees
// (displayName), ties broken by the names themselves.
int compareShownNames(const QString &a, const QString &b);
void sortByName(QStringList &names);

bool folderExists(const QString &path);
bool fileExists(const QString &path);

// A failure of a system call on a path: errno, its text and the path.
Failure pathFailure(int err, const QString &path);

// Identity of an open folder, for loop detection.
struct FolderId {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    friend bool operator==(const FolderId &, const FolderId &) = default;
};

// One folder open for reading its entries ("." and ".." left out).
class FolderReader {
public:
    // Opens the folder at `path` (bytes as the file system holds them).
    explicit FolderReader(std::string path);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    FolderId id() const { return id_; }
    const std::string &path() const { return path_; }

    // The next entry; false at the end. `isFolder` follows links; a dangling
    // link is not a folder. The name is valid until the next call.
    bool next(std::string_view *name, bool *isFolder);

private:
    std::string path_;
    void *dir_ = nullptr; // DIR
    FolderId id_;
};

// File names (not folders) lying directly in the folder, in name order.
QStringList filesOf(const QString &folder);


// Replaces the file's contents atomically (see AtomicFile.h). A link is
// written through to its target. Throws on failure; the old file then stays
// as it was.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// A path as Qt's own file classes and dialogs give it. Qt shows each byte
// that is not UTF-8 as U+FFFD, so a part holding U+FFFD is looked up among
// its folder's entries: the one entry Qt would show so is taken. None or
// several such entries (names that differ only where Qt shows U+FFFD) throw
// a Failure rather than guess.
QString pathFromQt(const QString &path);

// The process's working folder and the folder of its executable, as names
// (empty when the system cannot tell).
QString currentFolder();
QString programFolder();

// The whole file; throws on failure (a missing file gives ENOENT).
QByteArray readWholeFile(const QString &path);

} // namespace kestrune

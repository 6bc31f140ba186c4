/*
 * Implements the name order and the file-system access behind the folder tree and the play list.
 * Every path reaches the system through pathBytes, so escaped bytes survive. compareNames is the
 * base order; compareShownNames and sortByName order by displayed text first, then by the raw
 * name. FolderReader wraps a DIR stream that filesOf and pathFromQt iterate. Failures become
 * pathFailure values carrying errno, its text and the displayed path.
 */
#include "platform/FileSystem.h"

#include "platform/AtomicFile.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline char16_t folded(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    // Letters outside ASCII are folded one UTF-16 unit at a time through Qt's case folding.
    return QChar::toCaseFolded(c);
}

std::string toBytes(const QString &path) { return pathBytes(path); }

} // namespace

int compareNames(QStringView a, QStringView b)
{
    const qsizetype na = a.size(), nb = b.size();
    qsizetype i = 0, j = 0;
    while (i < na && j < nb) {
        const char16_t ca = a[i].unicode(), cb = b[j].unicode();
        // Two digit runs compare by value. Leading zeros are skipped; a longer significant run is
        // larger; runs of equal length compare digit by digit. For "track2" against "track10", "2"
        // has length 1 and "10" length 2, so the result is -1. "007" and "7" compare equal here
        // and are separated later.
        if (isDigit(ca) && isDigit(cb)) {
            qsizetype si = i, sj = j;
            while (si < na && a[si] == u'0')
                ++si;
            while (sj < nb && b[sj] == u'0')
                ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < na && isDigit(a[ei].unicode()))
                ++ei;
            while (ej < nb && isDigit(b[ej].unicode()))
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k) {
                if (a[si + k] != b[sj + k])
                    return a[si + k].unicode() < b[sj + k].unicode() ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        const char16_t fa = folded(ca), fb = folded(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other under this order, the shorter name comes first.
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    // Ties fall to an exact UTF-16 comparison, so 0 means identical strings. "007" against "7"
    // gives -1 ('0' < '7'). "a" against "A" gives 1, because 'A' is 0x41.
    const int exact = a.compare(b, Qt::CaseSensitive);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

int compareShownNames(const QString &a, const QString &b)
{
    // The raw names break ties between distinct names that display alike, such as two names whose
    // different escaped bytes both show as U+FFFD.
    if (const int shown = compareNames(displayName(a), displayName(b)))
        return shown;
    return compareNames(a, b);
}

void sortByName(QStringList &names)
{
    // With no escapes, every displayName equals the name itself, so the plain order gives the same
    // result.
    if (std::none_of(names.cbegin(), names.cend(), [](const QString &n) { return hasEscapedBytes(n); })) {
        std::sort(names.begin(), names.end(), NameLess());
        return;
    }
    // Each display name is computed once per entry rather than in every comparison. The names are
    // moved out and later moved back in sorted order.
    struct Keyed {
        QString shown;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(names.size()));
    for (QString &n : names)
        keyed.push_back({displayName(n), std::move(n)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &x, const Keyed &y) {
        const int shown = compareNames(x.shown, y.shown);
        return shown != 0 ? shown < 0 : compareNames(x.name, y.name) < 0;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[size_t(i)].name);
}

bool folderExists(const QString &path)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder, and a dangling link is neither
    // a folder nor a file.
    return ::stat(toBytes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const QString &path)
{
    struct stat st;
    return ::stat(toBytes(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Failure pathFailure(int err, const QString &path)
{
    return Failure(QStringLiteral("Kestrune"), err, QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(": ") + displayName(path));
}

FolderReader::FolderReader(std::string path) : path_(std::move(path))
{
    // An empty path opens the working folder. O_DIRECTORY makes a path that is not a folder fail,
    // with ENOTDIR.
    const int fd = ::open(path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw pathFailure(errno, nameText(path_));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw pathFailure(err, nameText(path_));
    }
    id_ = FolderId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    // On success the DIR stream owns fd and closedir closes it. On failure the descriptor is still
    // open and is closed here.
    dir_ = ::fdopendir(fd);
    if (!dir_) {
        const int err = errno;
        ::close(fd);
        throw pathFailure(err, nameText(path_));
    }
}

FolderReader::~FolderReader()
{
    if (dir_)
        ::closedir(static_cast<DIR *>(dir_));
}

bool FolderReader::next(std::string_view *name, bool *isFolder)
{
    for (;;) {
        // readdir returns null both at the end and on an error, so errno is cleared beforehand to
        // tell the two apart.
        errno = 0;
        DIR *dir = static_cast<DIR *>(dir_);
        const dirent *e = ::readdir(dir);
        if (!e) {
            if (errno != 0)
                throw pathFailure(errno, nameText(path_));
            return false;
        }
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        *name = std::string_view(n);
        // When d_type is a link or unknown, fstatat on the stream's descriptor, with flags 0,
        // follows the link. A dangling link or a failed fstatat gives false.
        if (e->d_type == DT_DIR) {
            *isFolder = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            *isFolder = ::fstatat(::dirfd(dir), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        } else {
            *isFolder = false;
        }
        return true;
    }
}

QStringList filesOf(const QString &folder)
{
    FolderReader reader(toBytes(folder));
    QStringList names;
    std::string_view name;
    bool isFolder = false;
    while (reader.next(&name, &isFolder)) {
        if (!isFolder)
            names.append(nameText(name));
    }
    sortByName(names);
    return names;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    try {
        replaceFileContents(toBytes(path), bytes);
    } catch (const Failure &f) {
        // The Failure's number is passed on as the errno for pathFailure, and the displayed path
        // is added to it.
        throw pathFailure(int(f.number()), path);
    }
}

QString pathFromQt(const QString &path)
{
    constexpr QChar kReplacement(0xFFFD);
    if (!path.contains(kReplacement))
        return path;
    // For an absolute path the first part is empty, which is why the listing of found uses "/" in
    // that case. Parts without U+FFFD are kept exactly as given.
    const QStringList parts = path.split(u'/');
    QString found = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString name = part;
        if (part.contains(kReplacement)) {
            FolderReader reader(pathBytes(found.isEmpty() ? QStringLiteral("/") : found));
            int matches = 0;
            std::string_view entry;
            bool isFolder = false;
            while (reader.next(&entry, &isFolder)) {
                // Each entry is decoded the way Qt decodes it and compared with the part. A match
                // contributes its exact escaped text, taken from the bytes.
                if (QString::fromUtf8(entry.data(), qsizetype(entry.size())) == part) {
                    name = nameText(entry);
                    ++matches;
                }
            }
            // No match throws ENOENT, and more than one throws EEXIST, rather than picking one of
            // several names.
            if (matches != 1)
                throw Failure(QStringLiteral("Kestrune"), matches == 0 ? ENOENT : EEXIST,
                              QStringLiteral("名前を読み取れないフォルダです: ") + path);
        }
        found += u'/' + name;
    }
    return found;
}

QString currentFolder()
{
    // getcwd with a null buffer allocates the result, which free releases. A null result (failure)
    // gives an empty name.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? nameText(std::string_view(cwd.get())) : QString();
}

QString programFolder()
{
    std::string target(4096, '\0');
    for (;;) {
        // readlink writes no NUL and truncates silently. A result that fills the buffer may be cut
        // short, so the buffer is doubled (4096, then 8192, …) and the read repeated.
        const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
        if (n < 0)
            return {};
        if (size_t(n) < target.size()) {
            target.resize(size_t(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    // The folder is everything before the last "/", so "/prog" gives "/".
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return {};
    return nameText(slash == 0 ? std::string_view("/") : std::string_view(target).substr(0, slash));
}

QByteArray readWholeFile(const QString &path)
{
    const int fd = ::open(toBytes(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw pathFailure(errno, path);
    QByteArray out;
    char buf[65536];
    // Reads in 64 KiB chunks, retrying on EINTR, until read returns 0 at the end of the file.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw pathFailure(err, path);
        }
        if (n == 0)
            break;
        out.append(buf, n);
    }
    ::close(fd);
    return out;
}

} // namespace kestrune

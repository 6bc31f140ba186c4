/*
 * Finds a picture for a playing file and returns it as a file URL. coverArtUrl first tries the
 * embedded bytes: cachedPicture recognises them by their first bytes and stores them under the
 * SHA-256 hex of their content. Failing that, it falls back to folderCover, which looks beside the
 * file for the known cover names. The cache file is written under a temporary name and renamed
 * into place, so the final name appears only once the file is complete, and an existing file of
 * the same size is reused. Paths stay byte strings throughout, and fileUrlOf percent-encodes them.
 */
#include "app/CoverArt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

// The picture's kind by its first bytes, as a file name extension; empty when it is none we know.
const char *pictureExtension(const QByteArray &b)
{
    if (b.startsWith("\xFF\xD8\xFF"))
        return "jpg";
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return "gif";
    // WebP needs twelve bytes: the RIFF marker, a four-byte size, then WEBP at offset 8.
    if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP")
        return "webp";
    if (b.startsWith("BM"))
        return "bmp";
    return nullptr;
}

bool isRegularFile(const std::string &path, off_t *size = nullptr)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    // A partial write continues from where it stopped, an interrupted write is retried, and a zero
    // return counts as failure.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The cached copy of the picture, written once: a temporary file beside it, then a rename.
std::string cachedPicture(const QByteArray &picture, const QString &cacheFolder)
{
    const char *ext = pictureExtension(picture);
    if (!ext || cacheFolder.isEmpty())
        return {};
    const std::string folder = QFile::encodeName(cacheFolder).toStdString();
    const std::string path =
        folder + '/' + QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex().toStdString() + '.' + ext;
    off_t size = 0;
    if (isRegularFile(path, &size) && size == off_t(picture.size()))
        return path;
    // Each missing level, made private to the user.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        ::mkdir(folder.substr(0, at).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    std::string temp = folder + "/.picture-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool written = writeAll(fd, picture.constData(), picture.size());
    const bool closed = ::close(fd) == 0;
    // mkostemp creates the file readable by the user only, hence chmod 0644 before the rename. On
    // any failure the temporary file is removed.
    if (!written || !closed || ::chmod(temp.c_str(), 0644) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return {};
    }
    return path;
}

std::string folderCover(const std::string &filePath)
{
    const size_t slash = filePath.rfind('/');
    // With no slash the folder is ".". With the slash at 0 the folder is empty, so "/" is opened
    // and the paths built below still start with "/".
    const std::string folder = slash == std::string::npos ? std::string(".") : filePath.substr(0, slash);
    DIR *d = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!d)
        return {};
    // found keeps the first entry matching each name in any letter case, and the order of kNames,
    // not the directory's order, decides which one wins.
    static constexpr std::array<const char *, 4> kNames = {"cover.jpg", "cover.png", "folder.jpg", "front.jpg"};
    std::array<std::string, kNames.size()> found;
    while (const dirent *e = ::readdir(d))
        for (size_t i = 0; i < kNames.size(); ++i)
            if (found[i].empty() && ::strcasecmp(e->d_name, kNames[i]) == 0)
                found[i] = e->d_name;
    ::closedir(d);
    for (const std::string &name : found) {
        if (name.empty())
            continue;
        const std::string path = folder + '/' + name;
        if (isRegularFile(path))
            return path;
    }
    return {};
}

} // namespace

QString artCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/kestrune");
}

QString fileUrlOf(const std::string &pathBytes)
{
    const QByteArray raw(pathBytes.data(), qsizetype(pathBytes.size()));
    return QString::fromLatin1("file://" + raw.toPercentEncoding("/"));
}

QString coverArtUrl(const std::string &filePathBytes, const QByteArray &embedded, const QString &cacheFolder)
{
    std::string path;
    if (!embedded.isEmpty())
        path = cachedPicture(embedded, cacheFolder);
    if (path.empty())
        path = folderCover(filePathBytes);
    return path.empty() ? QString() : fileUrlOf(path);
}

} // namespace kestrune

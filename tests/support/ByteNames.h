#pragma once
// Files whose names are not UTF-8, as old archives unpack them, made and read
// with plain system calls (Qt's file classes cannot name them).
#include "platform/FileName.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::test {

// "テスト.mp3" in CP932.
inline const QByteArray kCp932Name = QByteArrayLiteral("\x83\x65\x83\x58\x83\x67.mp3");
// Neither UTF-8 nor CP932.
inline const QByteArray kInvalidName = QByteArrayLiteral("\xff\xfe\x80.mp3");
// The CP932 name as a lossy UTF-8 decoding shows it, written as real UTF-8 text.
inline const QByteArray kLookalikeName = QStringLiteral(u"\uFFFDe\uFFFDX\uFFFDg.mp3").toUtf8();

// The program's text for a name in folder `folder` (itself text).
inline QString named(const QString &folder, const QByteArray &name) { return folder + u'/' + nameText(name); }

inline std::string rawPath(const QString &folder, const QByteArray &name)
{
    return pathBytes(folder) + '/' + name.toStdString();
}

inline bool writeRaw(const std::string &path, const QByteArray &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// The file's bytes; a null array when it cannot be read.
inline QByteArray readRaw(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray out("");
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

inline bool existsRaw(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

inline bool makeFolderRaw(const std::string &path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

// Removes everything below a folder by its bytes when it goes (Qt's own
// removal cannot name these files, and would leave them behind).
class RawCleanup {
public:
    explicit RawCleanup(const QString &folder) : path_(pathBytes(folder)) {}
    ~RawCleanup()
    {
        ::nftw(
            path_.c_str(),
            [](const char *p, const struct stat *, int type, FTW *ftw) {
                if (ftw->level > 0)
                    type == FTW_DP ? ::rmdir(p) : ::unlink(p);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    RawCleanup(const RawCleanup &) = delete;
    RawCleanup &operator=(const RawCleanup &) = delete;

private:
    std::string path_;
};

} // namespace kestrune::test

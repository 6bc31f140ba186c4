#include "tags/ID3Module.h"

#include "platform/Failure.h"
#include "platform/Cp932.h"
#include "platform/Fd.h"
#include "platform/FileName.h"
#include "tags/GenreTable.h"

#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

constexpr int kTagSize = 128;
constexpr int kTextWidth = 30;
constexpr int kYearWidth = 4;

// Field offsets inside the tag.
constexpr int kTitleAt = 3;
constexpr int kArtistAt = 33;
constexpr int kAlbumAt = 63;
constexpr int kYearAt = 93;
constexpr int kCommentAt = 97;
constexpr int kGenreAt = 127;

[[noreturn]] void throwErrno(int err) { throw Failure::fromErrno(err); }

// A path as the file system wants it (its exact bytes, NUL-terminated),
// without a heap allocation for ordinary lengths: reading a folder's tags
// calls this often.
class NativePath {
public:
    explicit NativePath(QStringView path)
    {
        // A NUL would silently shorten the path to another file's.
        if (path.contains(QChar(0)))
            throwErrno(ENOENT);
        const qsizetype need = maxPathBytes(path.size()) + 1;
        char *buf = stack_;
        if (need > qsizetype(sizeof stack_)) {
            heap_ = std::make_unique<char[]>(size_t(need));
            buf = heap_.get();
        }
        size_ = encodePath(path, buf);
        buf[size_] = '\0';
        str_ = buf;
    }
    NativePath(const NativePath &) = delete;
    NativePath &operator=(const NativePath &) = delete;

    const char *c_str() const { return str_; }
    qsizetype size() const { return size_; }

private:
    char stack_[1024];
    std::unique_ptr<char[]> heap_;
    const char *str_ = nullptr;
    qsizetype size_ = 0;
};

int openOrThrow(const char *path, int flags)
{
    const int fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0)
        throwErrno(errno);
    return fd;
}

// The file's length as the tag sees it: only a regular file has one.
off_t tagLength(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throwErrno(errno);
    if (S_ISDIR(st.st_mode))
        throwErrno(EISDIR);
    return S_ISREG(st.st_mode) ? st.st_size : 0;
}

// Reads the last 128 bytes of a file of the given length. Bytes missing
// because the file shrank meanwhile stay NUL.
void readTagBlock(int fd, off_t length, char *block)
{
    std::memset(block, 0, kTagSize);
    off_t at = length - kTagSize;
    size_t done = 0;
    while (done < size_t(kTagSize)) {
        const ssize_t n = ::pread(fd, block + done, kTagSize - done, at + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
}

// The marker, once cut at NUL and trimmed, equals "TAG" only when its three
// bytes are exactly those letters.
bool hasMarker(const char *block) { return std::memcmp(block, "TAG", 3) == 0; }

// Cutting at the first NUL byte and trimming 0x20 bytes before decoding gives
// the same text as doing it after: neither byte is ever the second byte of a
// double-byte character.
QString fieldText(const char *field, int width)
{
    const void *nul = std::memchr(field, 0, size_t(width));
    int end = nul ? int(static_cast<const char *>(nul) - field) : width;
    int begin = 0;
    while (begin < end && field[begin] == ' ')
        ++begin;
    while (end > begin && field[end - 1] == ' ')
        --end;
    if (begin == end)
        return QString();
    return cp932::decode(field + begin, end - begin);
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// A year that is a decimal number is rounded (half away from zero) and given
// at least four digits: 98 becomes 0098. Any other text is kept as it is.
QString formatYear(const QString &year)
{
    QStringView s(year);
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9')
            ++i;
        return i - start;
    };
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && s[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return year;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        if (digits() == 0)
            return year;
    }
    if (i != n)
        return year;
    bool ok = false;
    const double value = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(value))
        return year;
    const double rounded = std::round(value);
    QString text = QString::number(std::fabs(rounded), 'f', 0);
    if (text.size() < kYearWidth)
        text.prepend(QString(kYearWidth - text.size(), u'0'));
    if (rounded < 0)
        text.prepend(u'-');
    return text;
}

void fillBlock(const ID3Tag &tag, char *block)
{
    auto put = [block](int at, const QByteArray &bytes) { std::memcpy(block + at, bytes.constData(), size_t(bytes.size())); };
    std::memcpy(block, "TAG", 3);
    put(kTitleAt, FitBytes(tag.Title, kTextWidth));
    put(kArtistAt, FitBytes(tag.Artist, kTextWidth));
    put(kAlbumAt, FitBytes(tag.Album, kTextWidth));
    put(kYearAt, FitBytes(formatYear(tag.Year), kYearWidth));
    put(kCommentAt, FitBytes(tag.Comment, kTextWidth));
    block[kGenreAt] = char(quint8(GenreNumber(tag.Genre)));
}

bool writeAll(int fd, const char *data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

} // namespace

QString CutAtNull(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QByteArray FitBytes(const QString &text, std::int16_t width)
{
    if (width < 0)
        throw Failure::invalidCall();
    QByteArray out;
    out.reserve(width);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype units = (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QByteArray bytes = cp932::encode(QStringView(text).mid(i, units));
        if (out.size() + bytes.size() > width)
            break; // a double-byte character is never split: the rest is NUL
        out.append(bytes);
        i += units;
    }
    out.append(width - out.size(), '\0');
    return out;
}

ID3Tag ID3Read(const QString &path)
{
    const NativePath native(path);
    Fd fd(openOrThrow(native.c_str(), O_RDONLY | O_NONBLOCK));
    const off_t length = tagLength(fd.get());
    ID3Tag tag;
    if (length <= kTagSize) {
        fd.close();
        return tag;
    }
    char block[kTagSize];
    readTagBlock(fd.get(), length, block);
    fd.close();
    if (!hasMarker(block)) {
        tag.Version = QStringLiteral("None");
        return tag;
    }
    tag.Version = QStringLiteral("ID3v1");
    tag.Title = fieldText(block + kTitleAt, kTextWidth);
    tag.Artist = fieldText(block + kArtistAt, kTextWidth);
    tag.Album = fieldText(block + kAlbumAt, kTextWidth);
    tag.Year = fieldText(block + kYearAt, kYearWidth);
    tag.Comment = fieldText(block + kCommentAt, kTextWidth);
    tag.Genre = GenreName(std::int16_t(quint8(block[kGenreAt])));
    return tag;
}

bool ID3Write(const QString &path, const ID3Tag &tag)
{
    char block[kTagSize];
    fillBlock(tag, block);

    const NativePath native(path);
    Fd fd(openOrThrow(native.c_str(), O_RDWR | O_NONBLOCK));
    const off_t length = tagLength(fd.get());
    off_t at = length;
    char old[kTagSize];
    if (length > kTagSize) {
        readTagBlock(fd.get(), length, old);
        if (hasMarker(old))
            at = length - kTagSize;
    }
    if (!writeAll(fd.get(), block, kTagSize, at)) {
        // Put the file back as it was: no half tag, no stray bytes at the end.
        const int err = errno;
        if (at == length) {
            if (::ftruncate(fd.get(), length) != 0) { /* the write's failure is the one to report */ }
        } else {
            writeAll(fd.get(), old, kTagSize, at);
        }
        throwErrno(err);
    }
    fd.close();
    return true;
}

void ID3Delete(const QString &path)
{
    const NativePath native(path);
    // Cut in place: the file keeps its inode, links, owner, mode, extended
    // attributes and ACLs, needs no room for a copy, and a crash leaves it
    // either at its old length or at the new one.
    int opened = ::open(native.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int openError = opened < 0 ? errno : 0;
    if (opened < 0) {
        // A file we may not write is an error only if it has a tag to remove.
        if (openError != EACCES && openError != EPERM && openError != EROFS && openError != ETXTBSY)
            throwErrno(openError);
        opened = openOrThrow(native.c_str(), O_RDONLY | O_NONBLOCK);
    }
    Fd fd(opened);
    const off_t length = tagLength(fd.get());
    if (length <= kTagSize)
        return;
    char block[kTagSize];
    readTagBlock(fd.get(), length, block);
    if (!hasMarker(block))
        return;
    if (openError != 0)
        throwErrno(openError);
    if (::ftruncate(fd.get(), length - kTagSize) != 0)
        throwErrno(errno);
    if (::fsync(fd.get()) != 0)
        throwErrno(errno);
    fd.close();
}

} // namespace kestrune

// The media controls' picture: an embedded picture is written once into the
// cache under the hash of its bytes; otherwise the folder's cover image is
// found whatever its letter case; paths and URLs keep the file name's bytes.
#include "app/CoverArt.h"

#include "support/TagFixtures.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrune;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

std::string bytesOf(const QString &path) { return QFile::encodeName(path).toStdString(); }

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(CoverArt, AnEmbeddedPictureIsCachedOnceUnderItsHash)
{
    test::TempDir dir;
    const QString cache = dir.file(s("cache/kestrune"));
    const QByteArray png = test::pngOfSize(5000);
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    const QString cached = cache + u'/' + hash + s(".png");
    dir.write(s("music/cover.jpg"), "\xFF\xD8\xFF folder picture");

    const QString url = coverArtUrl(bytesOf(dir.file(s("music/a.flac"))), png, cache);
    EXPECT_EQ(url, s("file://") + cached);
    QFile f(cached);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), png);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(cache).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const ino_t first = inodeOf(cached);
    EXPECT_EQ(coverArtUrl(bytesOf(dir.file(s("music/b.flac"))), png, cache), url);
    EXPECT_EQ(inodeOf(cached), first) << "written once";

    // Bytes that are no picture we know are not written: the folder's cover stands in.
    EXPECT_EQ(coverArtUrl(bytesOf(dir.file(s("music/c.mp3"))), QByteArray("<html>"), cache),
              s("file://") + dir.file(s("music/cover.jpg")));
    // A cache that cannot be written falls back the same way.
    dir.write(s("blocked"), "a file where the cache folder would be");
    EXPECT_EQ(coverArtUrl(bytesOf(dir.file(s("music/a.flac"))), png, dir.file(s("blocked/kestrune"))),
              s("file://") + dir.file(s("music/cover.jpg")));
}

TEST(CoverArt, TheFoldersCoverByNameOrderLetterCaseIgnored)
{
    const struct {
        std::vector<const char *> files;
        const char *want; // empty: none
    } cases[] = {
        {{"front.jpg", "folder.jpg", "Cover.PNG"}, "Cover.PNG"},
        {{"FOLDER.JPG", "front.jpg"}, "FOLDER.JPG"},
        {{"front.jpg"}, "front.jpg"},
        {{"cover.jpeg", "album.jpg", "cover.jpg.bak"}, ""},
        {{}, ""},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        dir.write(s("m/song.mp3"), "x");
        for (const char *f : c.files)
            dir.write(s("m/") + s(f), "\xFF\xD8\xFF");
        const QString url = coverArtUrl(bytesOf(dir.file(s("m/song.mp3"))), {}, dir.file(s("cache")));
        EXPECT_EQ(url, *c.want ? s("file://") + dir.file(s("m/") + s(c.want)) : QString()) << c.want;
    }
    // A folder called cover.jpg is no picture.
    test::TempDir dir;
    dir.write(s("m/cover.jpg/x"), "x");
    EXPECT_TRUE(coverArtUrl(bytesOf(dir.file(s("m/song.mp3"))), {}, dir.file(s("cache"))).isEmpty());
}

TEST(CoverArt, UrlsKeepTheBytesOfTheFileName)
{
    // A folder name in CP932 bytes, not valid UTF-8, with a space and a percent sign.
    test::TempDir dir;
    const std::string folder = bytesOf(dir.path()) + "/\x83\x65\x83\x58 100%";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string cover = folder + "/cover.jpg";
    FILE *out = ::fopen(cover.c_str(), "w");
    ASSERT_NE(out, nullptr);
    ::fputs("\xFF\xD8\xFF", out);
    ::fclose(out);
    EXPECT_EQ(coverArtUrl(folder + "/song.mp3", {}, {}),
              s("file://") + QString::fromLatin1(QByteArray::fromStdString(bytesOf(dir.path())).toPercentEncoding("/"))
                  + s("/%83e%83X%20100%25/cover.jpg"));
    EXPECT_EQ(fileUrlOf("/a b/#1.mp3"), s("file:///a%20b/%231.mp3"));
    // The temporary folder cannot name these bytes to remove them.
    ::unlink(cover.c_str());
    ::rmdir(folder.c_str());
}

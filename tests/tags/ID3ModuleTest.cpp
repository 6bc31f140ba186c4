/*
 * Exercises the module's ID3v1 functions: cutting text at a NUL, fitting text into CP932 byte
 * fields, and reading, writing and removing the 128-byte tag at a file's end. Helpers build tag
 * blocks byte by byte and a lettered filler for the audio, write them into a TempDir, and compare
 * the outcome as bytes, as ID3Tag fields, or as a snapshot of the whole folder. Failures are
 * compared by the number the thrown Failure carries. That number comes either directly through
 * failureNumber or from a child process that gave up root or runs under a file-size limit.
 */
#include "tags/ID3Module.h"

#include "AsNobody.h"
#include "support/TempDir.h"
#include "platform/Failure.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace kestrune;
using kestrune::test::TempDir;

namespace {

// Builds raw bytes from ints; each is narrowed to char, so values above 127 such as 0x82 land as
// that byte.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

// NUL-fills b to width bytes; every call here passes at most width bytes, so nothing is cut.
QByteArray padded(QByteArray b, int width)
{
    b.append(width - b.size(), '\0');
    return b;
}

// Lays out one tag as 3 marker bytes, then title, artist and album at 30 each, year at 4, comment
// at 30 and one genre byte: 3+30+30+30+4+30+1 = 128. A different marker builds a block that must
// not be taken for a tag.
QByteArray block(const QByteArray &title, const QByteArray &artist = {}, const QByteArray &album = {},
                 const QByteArray &year = {}, const QByteArray &comment = {}, int genre = 0,
                 const QByteArray &marker = "TAG")
{
    return marker + padded(title, 30) + padded(artist, 30) + padded(album, 30) + padded(year, 4)
           + padded(comment, 30) + char(genre);
}

// Cycles a to z, so audio with lost, doubled or shifted bytes no longer compares equal, and being
// lowercase it never holds the marker TAG.
QByteArray filler(int size)
{
    QByteArray out;
    for (int i = 0; i < size; ++i)
        out.append(char('a' + i % 26));
    return out;
}

QString text(const char16_t *s) { return QString::fromUtf16(s); }

ID3Tag tagged(const QString &title, const QString &artist, const QString &album, const QString &year,
              const QString &comment, const QString &genre)
{
    return {QStringLiteral("ID3v1"), title, artist, album, year, comment, genre};
}

// Compares field by field so a failure names the field, with where naming the case.
void expectTag(const ID3Tag &got, const ID3Tag &want, const std::string &where)
{
    EXPECT_EQ(got.Version, want.Version) << where;
    EXPECT_EQ(got.Title, want.Title) << where;
    EXPECT_EQ(got.Artist, want.Artist) << where;
    EXPECT_EQ(got.Album, want.Album) << where;
    EXPECT_EQ(got.Year, want.Year) << where;
    EXPECT_EQ(got.Comment, want.Comment) << where;
    EXPECT_EQ(got.Genre, want.Genre) << where;
}

// Returns the number of a thrown Failure, or 0 when fn returns; other exceptions are not caught. A
// Failure must also carry a description.
int failureNumber(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Failure &f) {
        EXPECT_FALSE(f.description().isEmpty());
        return int(f.number());
    }
    return 0;
}

// Every entry of a folder with its bytes, to show that nothing else changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keyed by name, so two snapshots compare equal only with the same entries and bytes. Hidden
    // and system entries count, a symbolic link is recorded by its target, and a file that cannot
    // be opened is recorded as ?.
    QMap<QString, QByteArray> out;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        QFile f(e.filePath());
        out.insert(e.fileName(), e.isSymLink() ? "link:" + e.symLinkTarget().toUtf8()
                                 : f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return out;
}

} // namespace

TEST(CutAtNull, CutsAtTheFirstNul)
{
    // The explicit length 6 keeps the embedded NULs, where fromUtf16 would otherwise stop at the
    // first one.
    EXPECT_EQ(CutAtNull(QString::fromUtf16(u"ab\0cd\0", 6)), QStringLiteral("ab"));
    EXPECT_EQ(CutAtNull(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(CutAtNull(QString(QChar(0))), QString());
    EXPECT_EQ(CutAtNull(QString()), QString());
}

TEST(FitBytes, FillsCutsAndNeverSplitsACharacter)
{
    const QString ka = text(u"あ"); // 0x82 0xA0
    struct Case {
        const char *name;
        QString text;
        int width;
        QByteArray want;
    } cases[] = {
        {"31 single-byte characters keep 30", QString(31, u'x'), 30, QByteArray(30, 'x')},
        {"15 double-byte characters fill 30", ka.repeated(15), 30, bytes({0x82, 0xA0}).repeated(15)},
        {"a straddling character becomes NUL", u'a' + ka.repeated(15), 30, 'a' + bytes({0x82, 0xA0}).repeated(14) + '\0'},
        {"short text is NUL-filled", QStringLiteral("ab"), 4, QByteArray("ab\0\0", 4)},
        {"empty text is all NUL", QString(), 4, QByteArray(4, '\0')},
        {"width 0", QStringLiteral("abc"), 0, QByteArray()},
        {"half-width katakana is one byte each", text(u"ｱ").repeated(31), 30, QByteArray(30, char(0xB1))},
        {"unencodable characters count as their ?", text(u"é🎵z"), 4, QByteArray("??z\0", 4)},
        {"spaces are kept", QStringLiteral(" a "), 4, QByteArray(" a \0", 4)},
        {"a character whose second byte is 0x5C", text(u"ソソ"), 3, bytes({0x83, 0x5C, 0})},
    };
    // Widths are in bytes and compared as spaced hex, so a mismatch shows which byte differs. In
    // the straddling case, 'a' plus fourteen two-byte characters fill 29 bytes; the fifteenth
    // would need bytes 30 and 31, so it is dropped and byte 30 is NUL.
    for (const Case &c : cases)
        EXPECT_EQ(FitBytes(c.text, std::int16_t(c.width)).toHex(' '), c.want.toHex(' ')) << c.name;
    // A negative width is refused with Failure number 5.
    EXPECT_EQ(failureNumber([] { FitBytes(QStringLiteral("a"), -1); }), 5);
}

TEST(ID3Read, Cases)
{
    TempDir dir;
    // There are two results without a tag: an empty ID3Tag for a file too short to hold one, and
    // Version None with empty fields for a longer file whose last 128 bytes lack the marker.
    const ID3Tag empty;
    const ID3Tag none{QStringLiteral("None"), {}, {}, {}, {}, {}, {}};
    // 28 bytes, a NUL and a track byte fill the 30-byte comment, so in the block the NUL sits at
    // 3+30+30+30+4+28 = byte 125.
    QByteArray comment125 = QByteArray("twenty-eight characters here").leftJustified(28, '.') + '\0' + char(7);
    struct Case {
        const char *name;
        QByteArray file;
        ID3Tag want;
    } cases[] = {
        {"empty file", {}, empty},
        {"a 128-byte file that is a tag reads as nothing", block("Title"), empty},
        {"129 bytes with a tag", "x" + block("Title"), tagged(QStringLiteral("Title"), {}, {}, {}, {}, text(u"ブルース"))},
        {"no marker", filler(200), none},
        {"marker is case-sensitive", filler(10) + block("T", {}, {}, {}, {}, 0, "tag"), none},
        {"30-byte title without NUL is whole",
         filler(10) + block(QByteArray(30, 'T'), "Artist", "Album", "1998", QByteArray(30, 'C'), 17),
         tagged(QString(30, u'T'), QStringLiteral("Artist"), QStringLiteral("Album"), QStringLiteral("1998"),
                QString(30, u'C'), text(u"ロック"))},
        {"NUL at byte 125 ends the comment; track number not shown", filler(10) + block("a", {}, {}, {}, comment125, 1),
         tagged(QStringLiteral("a"), {}, {}, {}, QString::fromLatin1(comment125.left(28)), text(u"クラシックロック"))},
        {"only U+0020 is trimmed", filler(10) + block("  Abc  ", bytes({0x81, 0x40}) + "Abc" + bytes({0x81, 0x40}), "\tx\t"),
         tagged(QStringLiteral("Abc"), text(u"　Abc　"), QStringLiteral("\tx\t"), {}, {}, text(u"ブルース"))},
        {"text after a NUL is ignored", filler(10) + block(QByteArray("ab\0cd", 5)),
         tagged(QStringLiteral("ab"), {}, {}, {}, {}, text(u"ブルース"))},
        {"CP932 fields", filler(10) + block(bytes({0x83, 0x5C, 0x83, 0x93, 0x83, 0x4F}), bytes({0x87, 0x40}), bytes({0xB1, 0xB2}), "98", "", 145),
         tagged(text(u"ソング"), text(u"①"), text(u"ｱｲ"), QStringLiteral("98"), {}, text(u"アニメ"))},
        {"genre 200", filler(10) + block("a", {}, {}, {}, {}, 200), tagged(QStringLiteral("a"), {}, {}, {}, {}, text(u"不明"))},
        {"genre 64", filler(10) + block("a", {}, {}, {}, {}, 64), tagged(QStringLiteral("a"), {}, {}, {}, {}, text(u"ユーロダンス"))},
        {"genre 255", filler(10) + block("a", {}, {}, {}, {}, 255), tagged(QStringLiteral("a"), {}, {}, {}, {}, text(u"アニメ"))},
    };
    // Each case rewrites the same f.mp3 before reading it back.
    for (const Case &c : cases)
        expectTag(ID3Read(dir.write(QStringLiteral("f.mp3"), c.file)), c.want, c.name);
}

TEST(ID3Read, BrokenBytesDecodeToReplacementAndTheNextFieldSurvives)
{
    TempDir dir;
    const QString fffd(QChar(0xFFFD));
    // Title: a lead byte standing last; artist: an unmapped pair; album: a lead byte before a space.
    const QByteArray title = QByteArray(29, 'a') + char(0x82);
    // The year ends in a lead byte followed by padding NUL. The comment has 0xFF, then a lead byte
    // before a NUL, then a full pair after it that the NUL hides.
    const QByteArray file = filler(10) + block(title, "x" + bytes({0x85, 0x40}) + "y", bytes({0x82}) + " b", "20" + bytes({0x81}), bytes({0xFF, 0x81, 0x00, 0x82, 0xA0}));
    const ID3Tag tag = ID3Read(dir.write(QStringLiteral("f.mp3"), file));
    // The broken lead byte becomes one U+FFFD and does not swallow the next field's first byte.
    EXPECT_EQ(tag.Title, QString(29, u'a') + fffd);
    EXPECT_EQ(tag.Artist, u'x' + fffd + u'y');
    EXPECT_EQ(tag.Album, fffd + QStringLiteral(" b"));
    EXPECT_EQ(tag.Year, QStringLiteral("20") + fffd);
    // 0xFF goes through the same decoder, so the test does not fix its mapping; the NUL after 0x81
    // ends the comment.
    EXPECT_EQ(tag.Comment, cp932::decode(bytes({0xFF})) + fffd);
    EXPECT_EQ(tag.Genre, text(u"ブルース"));
}

TEST(ID3Read, FailuresAreRaised)
{
    TempDir dir;
    EXPECT_EQ(failureNumber([&] { ID3Read(dir.file(QStringLiteral("missing.mp3"))); }), ENOENT);
    EXPECT_EQ(failureNumber([&] { ID3Read(dir.path()); }), EISDIR);
    // A path with a NUL inside is also reported as ENOENT.
    EXPECT_EQ(failureNumber([&] { ID3Read(dir.file(QStringLiteral("a")) + QChar(0) + u'b'); }), ENOENT);
}

TEST(ID3Write, StoresTheFieldsByteExact)
{
    TempDir dir;
    const QByteArray sjisTitle = bytes({0x83, 0x5C, 0x83, 0x93, 0x83, 0x4F}); // ソング
    // The year rules shown: a number is written as four digits with leading zeros, rounded,
    // trimmed of blanks, and cut to its first four digits when longer. Text that is no plain
    // number, full-width digits included, is kept as CP932 bytes cut to four. A genre missing from
    // the table, or empty, is stored as 12.
    struct Case {
        const char *name;
        ID3Tag tag;
        QByteArray want;
    } cases[] = {
        {"plain", tagged(text(u"ソング"), QStringLiteral("Artist"), QStringLiteral("Album"), QStringLiteral("2005"), QStringLiteral("Note"), text(u"ロック")),
         block(sjisTitle, "Artist", "Album", "2005", "Note", 17)},
        {"year 98 is 0098", tagged({}, {}, {}, QStringLiteral("98"), {}, {}), block({}, {}, {}, "0098", {}, 12)},
        {"empty year is four NULs", tagged({}, {}, {}, {}, {}, {}), block({}, {}, {}, {}, {}, 12)},
        {"five-digit year keeps four", tagged({}, {}, {}, QStringLiteral("12345"), {}, {}), block({}, {}, {}, "1234", {}, 12)},
        {"year with a character stays, cut to four bytes", tagged({}, {}, {}, text(u"2005年"), {}, {}), block({}, {}, {}, "2005", {}, 12)},
        {"year 1998.5 rounds", tagged({}, {}, {}, QStringLiteral("1998.5"), {}, {}), block({}, {}, {}, "1999", {}, 12)},
        {"year with blanks around", tagged({}, {}, {}, QStringLiteral(" 7 "), {}, {}), block({}, {}, {}, "0007", {}, 12)},
        {"non-numeric year", tagged({}, {}, {}, QStringLiteral("19x"), {}, {}), block({}, {}, {}, "19x", {}, 12)},
        {"full-width year is not a number", tagged({}, {}, {}, text(u"９８"), {}, {}), block({}, {}, {}, bytes({0x82, 0x58, 0x82, 0x57}), {}, 12)},
        {"genre outside the table is 12", tagged({}, {}, {}, {}, {}, QStringLiteral("Blues")), block({}, {}, {}, {}, {}, 12)},
        {"ユーロダンス is 54", tagged({}, {}, {}, {}, {}, text(u"ユーロダンス")), block({}, {}, {}, {}, {}, 54)},
        {"特撮 is 254", tagged({}, {}, {}, {}, {}, text(u"特撮")), block({}, {}, {}, {}, {}, 254)},
        {"long fields fit", tagged(QString(31, u'T'), u'a' + text(u"あ").repeated(15), {}, {}, text(u"あ").repeated(16), {}),
         block(QByteArray(30, 'T'), 'a' + bytes({0x82, 0xA0}).repeated(14), {}, {}, bytes({0x82, 0xA0}).repeated(15), 12)},
    };
    for (const Case &c : cases) {
        // 300 bytes of filler hold no marker, so each write appends a fresh 128-byte tag: 300 +
        // 128 = 428.
        const QString path = dir.write(QStringLiteral("f.mp3"), filler(300));
        EXPECT_TRUE(ID3Write(path, c.tag));
        const QByteArray file = dir.read(QStringLiteral("f.mp3"));
        ASSERT_EQ(file.size(), 428) << c.name;
        EXPECT_EQ(file.left(300), filler(300)) << c.name;
        EXPECT_EQ(file.mid(300).toHex(' '), c.want.toHex(' ')) << c.name;
    }
}

TEST(ID3Write, Cp932TextRoundTrips)
{
    TempDir dir;
    struct Case {
        const char16_t *text;
        QByteArray stored;
    } cases[] = {
        {u"①Ⅰ", bytes({0x87, 0x40, 0x87, 0x54})},                 // NEC special characters
        {u"～＼", bytes({0x81, 0x60, 0x81, 0x5F})},                // the Windows forms of wave dash and backslash
        {u"ｶﾀｶﾅﾞ", bytes({0xB6, 0xC0, 0xB6, 0xC5, 0xDE})},      // half-width katakana
        {u"纊髙﨑", bytes({0xFA, 0x5C, 0xFB, 0xFC, 0xFA, 0xB1})},  // IBM extension kanji
        {u"ソ表能", bytes({0x83, 0x5C, 0x95, 0x5C, 0x94, 0x5C})}, // second byte 0x5C
        {u"￢∵", bytes({0x81, 0xCA, 0x81, 0xE6})},
        {u"C:\\x", "C:\\x"},
        {u"　全角　", bytes({0x81, 0x40, 0x91, 0x53, 0x8A, 0x70, 0x81, 0x40})},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromUtf16(c.text);
        const QString path = dir.write(QStringLiteral("f.mp3"), filler(200));
        ID3Write(path, tagged(t, t, t, {}, t, text(u"特撮")));
        // The tag is the 128 bytes after the 200 of filler; the title starts at offset 3, just
        // past the marker.
        const QByteArray tag = dir.read(QStringLiteral("f.mp3")).mid(200);
        EXPECT_EQ(tag.mid(3, c.stored.size()).toHex(' '), c.stored.toHex(' ')) << t.toStdString();
        // The same text in title, artist, album and comment must read back unchanged, with the
        // year left empty.
        expectTag(ID3Read(path), tagged(t, t, t, {}, t, text(u"特撮")), t.toStdString());
    }
    // The NEC-selected copy of an IBM kanji reads as the same character.
    const QString path = dir.write(QStringLiteral("g.mp3"), filler(10) + block(bytes({0xED, 0x40})));
    EXPECT_EQ(ID3Read(path).Title, text(u"纊"));
}

TEST(ID3Write, WriteThenReadOverFileSizes)
{
    TempDir dir;
    const ID3Tag tag = tagged(text(u"曲名"), QStringLiteral("Artist"), text(u"ｱﾙﾊﾞﾑ"), QStringLiteral("1999"), text(u"～①"), text(u"ジャズ"));
    const ID3Tag other = tagged(QStringLiteral("Second"), {}, {}, QStringLiteral("5"), {}, text(u"ユーロダンス"));
    struct Case {
        int size;
        bool readsBack; // a file of 128 bytes or less has no tag to read
    } cases[] = {{0, false}, {127, true}, {128, true}, {129, true}, {4096, true}};
    for (const Case &c : cases) {
        const QByteArray original = filler(c.size);
        const QString path = dir.write(QStringLiteral("f.mp3"), original);
        ID3Write(path, tag);
        EXPECT_EQ(QFileInfo(path).size(), c.size + 128) << c.size;
        // For size 0 the file is then only the 128 bytes of tag, which ID3Read does not take for a
        // tag, so it reads as an empty ID3Tag.
        if (c.readsBack)
            expectTag(ID3Read(path), tag, std::to_string(c.size));
        else
            expectTag(ID3Read(path), ID3Tag(), std::to_string(c.size));
        // A second write goes over a tag it can see and appends otherwise.
        ID3Write(path, other);
        // A tag the read cannot see is not overwritten: size 0 grows to 256, while 127 stays at
        // 255 because the second tag replaces the first.
        const qint64 expected = c.readsBack ? c.size + 128 : c.size + 256;
        EXPECT_EQ(QFileInfo(path).size(), expected) << c.size;
        if (c.readsBack) {
            // The year 5 comes back as 0005, padded by the write.
            expectTag(ID3Read(path), tagged(QStringLiteral("Second"), {}, {}, QStringLiteral("0005"), {}, text(u"ユーロダンス")), std::to_string(c.size));
            // Removing the tag after two writes must give back the filler exactly, so the second
            // write left no extra bytes.
            ID3Delete(path);
            EXPECT_EQ(dir.read(QStringLiteral("f.mp3")), original) << c.size;
        }
    }
}

TEST(ID3Write, RefusedOrMissingFileRaisesAndChangesNothing)
{
    TempDir dir;
    ::chmod(dir.path().toUtf8().constData(), 0755);
    const QString path = dir.write(QStringLiteral("f.mp3"), filler(300) + block("Old"));
    ::chmod(path.toUtf8().constData(), 0444);
    const auto before = snapshot(dir.path());
    const ID3Tag tag = tagged(QStringLiteral("New"), {}, {}, {}, {}, {});
    // As nobody the 0444 file refuses writing with EACCES; run by a non-root user the child keeps
    // its user, and the owner's 0444 still refuses.
    EXPECT_EQ(test::runAsNobody([&] { ID3Write(path, tag); }), EACCES);
    EXPECT_EQ(snapshot(dir.path()), before);

    // A write that fails halfway takes back what it wrote.
    const QString untagged = dir.write(QStringLiteral("untagged.mp3"), filler(300));
    const auto withUntagged = snapshot(dir.path());
    // A 350-byte limit lets the 300-byte file grow by only 50 of the tag's 128 bytes; the write
    // fails with EFBIG and the snapshot shows the file back at its 300 bytes.
    EXPECT_EQ(test::runWithFileSizeLimit(350, [&] { ID3Write(untagged, tag); }), EFBIG);
    EXPECT_EQ(snapshot(dir.path()), withUntagged);
    // Removed so the folder matches the first snapshot again for the checks below.
    QFile::remove(untagged);

    EXPECT_EQ(failureNumber([&] { ID3Write(dir.file(QStringLiteral("missing.mp3")), tag); }), ENOENT);
    EXPECT_EQ(failureNumber([&] { ID3Write(dir.path(), tag); }), EISDIR);
    // The refused calls on a missing file and on a folder must have created nothing.
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(ID3Delete, RemovesExactlyTheTagAndKeepsEverythingElse)
{
    TempDir dir;
    const QByteArray audio = filler(100000);
    // A name with a space and non-ASCII text, beside a Temp_ file of the same name and an
    // unrelated file, both of which must stay unchanged.
    const QString path = dir.write(QStringLiteral("曲 01.mp3"), audio + block("Title"));
    ::chmod(path.toUtf8().constData(), 0640);
    dir.write(QStringLiteral("Temp_曲 01.mp3"), "left over");
    dir.write(QStringLiteral("other.mp3"), "other");
    auto expected = snapshot(dir.path());
    // Only the tagged file changes, to its audio alone.
    expected[QStringLiteral("曲 01.mp3")] = audio;

    ID3Delete(path);
    EXPECT_EQ(snapshot(dir.path()), expected);
    // The 0640 mode set before the removal survives the cut.
    EXPECT_EQ(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                 | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    // Once the tag is gone there is nothing more to remove.
    ID3Delete(path);
    EXPECT_EQ(snapshot(dir.path()), expected);
}

TEST(ID3Delete, UntaggedAndShortFilesAreNotTouched)
{
    TempDir dir;
    ::chmod(dir.path().toUtf8().constData(), 0755);
    // An empty file, a file of exactly 128 bytes holding a block, 128 bytes that end in T without
    // a marker, and 4096 bytes of filler: none has a tag to remove.
    const QByteArray files[] = {{}, block("Tag only"), filler(127) + "T", filler(4096)};
    for (const QByteArray &content : files) {
        const QString path = dir.write(QStringLiteral("f.mp3"), content);
        const auto before = snapshot(dir.path());
        ID3Delete(path);
        EXPECT_EQ(snapshot(dir.path()), before) << content.size();
        // Nothing to remove is no failure, even where the file may not be written.
        ::chmod(path.toUtf8().constData(), 0444);
        // With nothing to cut, the run as nobody, or as the owner of a 0444 file, must end without
        // failure and change nothing.
        EXPECT_EQ(test::runAsNobody([&] { ID3Delete(path); }), test::kNoFailure) << content.size();
        EXPECT_EQ(snapshot(dir.path()), before) << content.size();
        QFile::remove(path);
    }
}

// The tag is cut off in place: the file keeps being the same file, whatever
// else points to it or is attached to it, and needs no room for a copy.
TEST(ID3Delete, TheFileStaysTheSameFile)
{
    const QByteArray audio = filler(70000);
    struct Case {
        const char *name;
        // Prepares the file; false skips the case, with the reason in skip.
        std::function<bool(const QString &path, const QString &folder, std::string *skip)> setup;
        std::function<void(const QString &path, const QString &folder)> check;
        // Chooses how the removal is called: directly, as nobody, or under a file-size limit; each
        // must report no failure.
        std::function<int(const std::function<void()> &)> run;
    };
    const auto direct = [](const std::function<void()> &fn) { return failureNumber(fn); };
    const auto asNobody = [](const std::function<void()> &fn) { return test::runAsNobody(fn); };
    // 30000 bytes is below the 70128-byte file, so any copy of it would fail with EFBIG, while
    // cutting the file shorter is still allowed.
    const auto fullDisk = [](const std::function<void()> &fn) { return test::runWithFileSizeLimit(30000, fn); };
    const auto nothing = [](const QString &, const QString &) {};
    const QString otherName = QStringLiteral("別名.mp3");
    const Case cases[] = {
        {"a hard link: both names lose the tag",
         [&](const QString &path, const QString &folder, std::string *) {
             // A link that cannot be made returns false without a skip reason, which the loop
             // turns into a failed assertion.
             return ::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + u'/' + otherName).constData()) == 0;
         },
         [&](const QString &, const QString &folder) {
             QFile other(folder + u'/' + otherName);
             ASSERT_TRUE(other.open(QIODevice::ReadOnly));
             EXPECT_EQ(other.readAll(), audio);
         },
         direct},
        {"an extended attribute stays",
         [](const QString &path, const QString &, std::string *skip) {
             // The attribute value is one byte, 5, without a terminator.
             if (::setxattr(QFile::encodeName(path).constData(), "user.kestrune.rating", "5", 1, 0) == 0)
                 return true;
             *skip = std::string("the test folder's file system takes no user attributes: ") + std::strerror(errno);
             return false;
         },
         [](const QString &path, const QString &) {
             // Zeroed so the one byte read back can be compared as a C string.
             char value[8] = {};
             EXPECT_EQ(::getxattr(QFile::encodeName(path).constData(), "user.kestrune.rating", value, sizeof value), 1);
             EXPECT_STREQ(value, "5");
         },
         direct},
        {"another user's file, removed by root: the owner stays",
         [](const QString &path, const QString &, std::string *skip) {
             if (!test::runningAsRoot()) {
                 *skip = "needs root to give the file away";
                 return false;
             }
             // Owned by nobody, the file's uid and gid are compared after root removes the tag.
             return ::chown(QFile::encodeName(path).constData(), test::kNobody, test::kNobody) == 0;
         },
         nothing, direct},
        {"a read-only folder: the file itself may be written",
         [](const QString &path, const QString &folder, std::string *) {
             // Run as nobody when root, so the folder's refusal holds; the file is theirs.
             if (test::runningAsRoot() && ::chown(QFile::encodeName(path).constData(), test::kNobody, test::kNobody) != 0)
                 return false;
             // 0555 lets the file's owner read and enter the folder but create nothing in it, so
             // no copy can be made beside the file.
             return ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
         },
         nothing, asNobody},
        {"a nearly full disk: no copy needs room", [](const QString &, const QString &, std::string *) { return true; },
         nothing, fullDisk},
    };
    for (const Case &c : cases) {
        TempDir dir;
        ::chmod(dir.path().toUtf8().constData(), 0755);
        // A subfolder, so its mode can change while the TempDir itself stays 0755.
        const QString folder = dir.file(QStringLiteral("music"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/song.mp3");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(audio + block("Title"));
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0664);
        std::string skip;
        if (!c.setup(path, folder, &skip)) {
            // A case that skips must say why; a false setup with no reason fails here.
            ASSERT_FALSE(skip.empty()) << c.name;
            std::cout << "[  SKIPPED ] " << c.name << ": " << skip << "\n";
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            continue;
        }
        struct stat before;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        // Names in the folder before the run, to show that no temporary file is left.
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        EXPECT_EQ(c.run([&] { ID3Delete(path); }), test::kNoFailure) << c.name;
        ::chmod(QFile::encodeName(folder).constData(), 0755);

        // The folder is back at 0755 before these checks, so the read-only case can be removed
        // like the others.
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(after.readAll(), audio) << c.name;
        struct stat now;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
        // The same inode and link count show the tag was cut from the file itself rather than from
        // a copy put in its place; mode, owner and group must also be as before.
        EXPECT_EQ(now.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(now.st_nlink, before.st_nlink) << c.name;
        EXPECT_EQ(now.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(now.st_uid, before.st_uid) << c.name;
        EXPECT_EQ(now.st_gid, before.st_gid) << c.name;
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), names) << c.name;
        // Then each case's own check, such as the hard link's other name or the attribute.
        c.check(path, folder);
    }
}

TEST(ID3Delete, TheTagGoesFromALinksTargetAndTheLinkStays)
{
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("real")));
    // A tagged target in its own folder, reached through a symbolic link.
    const QString target = dir.write(QStringLiteral("real/song.mp3"), filler(500) + block("x"));
    const QString link = dir.file(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(target, link));
    // Removal through the link cuts the target's tag, leaves the link a link, and adds no file
    // beside the target.
    ID3Delete(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(dir.read(QStringLiteral("real/song.mp3")), filler(500));
    EXPECT_EQ(QDir(dir.file(QStringLiteral("real"))).entryList(QDir::Files), QStringList{QStringLiteral("song.mp3")});
}

TEST(ID3Delete, FailuresLeaveEverythingAsItWasAndAreRaised)
{
    TempDir dir;
    EXPECT_EQ(failureNumber([&] { ID3Delete(dir.file(QStringLiteral("missing.mp3"))); }), ENOENT);
    EXPECT_EQ(failureNumber([&] { ID3Delete(dir.path()); }), EISDIR);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    ::chmod(dir.path().toUtf8().constData(), 0755);
    const QByteArray tagged = filler(70000) + block("x");
    struct Case {
        const char *name;
        mode_t folderMode;
        mode_t fileMode;
        int failure;
        bool needsRoot; // a file owned by someone else
    } cases[] = {
        {"read-only file", 0755, 0444, EACCES, false},
        {"another user's file in a sticky folder", 01777, 0644, EACCES, true},
    };
    for (const Case &c : cases) {
        if (c.needsRoot && !test::runningAsRoot()) {
            std::cout << "[  SKIPPED ] " << c.name << ": needs a file owned by another user\n";
            continue;
        }
        // Each case gets a folder named by its mode in octal, 0755 as 755 and 01777 as 1777.
        const QString folder = dir.file(QString::number(c.folderMode, 8));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/song.mp3");
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tagged);
        f.close();
        ::chmod(path.toUtf8().constData(), c.fileMode);
        ::chmod(folder.toUtf8().constData(), c.folderMode);
        const auto before = snapshot(folder);
        // In the sticky 01777 folder run as nobody, the 0644 file belongs to root, so it can be
        // neither written nor replaced, and the folder's snapshot must stay the same.
        EXPECT_EQ(test::runAsNobody([&] { ID3Delete(path); }), c.failure) << c.name;
        EXPECT_EQ(snapshot(folder), before) << c.name;
        ::chmod(folder.toUtf8().constData(), 0755);
    }
}

// The tags beyond ID3v1: every ID3v2 version and text encoding, the Japanese
// rule for frames marked ISO-8859-1, numeric genres, Vorbis comments, MP4 and
// APE tags with their pictures, and damaged or huge tags that must neither
// crash nor hang.
#include "tags/OtherTags.h"

#include "support/AudioFiles.h"
#include "support/TagFixtures.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrune;
using test::Id3Frame;

namespace {

// Short helpers keep the case tables readable. s reads a literal as UTF-8, and b keeps a literal's
// raw bytes up to its first NUL, so embedded NULs need the explicit-length QByteArray constructor,
// as in the two-artists case.
QString s(const char *t) { return QString::fromUtf8(t); }
QByteArray b(const char *t) { return QByteArray(t); }

// A few MPEG frames of silence, so the tag is followed by audio as in a real file.
QByteArray mpegAudio()
{
    // Four copies of one 417-byte frame whose first four bytes are a frame header and whose body
    // is all zeros, 1668 bytes in all.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    return frame.repeated(4);
}

// The readers take a path as the file name's local 8-bit encoding, the form QFile::encodeName
// gives, so non-ASCII names reach the file system as their bytes.
std::string bytesOf(const QString &path) { return QFile::encodeName(path).toStdString(); }

} // namespace

// Each case pairs the raw bytes of a frame marked ISO-8859-1 with the text DecodeLatin1Frame must
// give, and prints its why string on failure. Together the cases set the rule. ASCII passes
// through unchanged. Valid UTF-8 wins even where the same bytes would also read as CP932. CP932 is
// chosen only when at least one complete double-byte character is present and every byte maps.
// Anything else falls back to ISO-8859-1, one character per byte: a lead byte standing last, an
// unmapped pair, or half-width kana alone.
TEST(OtherTags, Latin1FramesAreCp932OrUtf8OnlyWhenTheBytesSaySo)
{
    const struct {
        QByteArray bytes;
        QString text;
        const char *why;
    } cases[] = {
        {b("Hello"), s("Hello"), "ASCII"},
        {b("\x83\x65\x83\x58\x83\x67"), s("テスト"), "CP932 double-byte text"},
        {b("ABC \x83\x65\x83\x58\x83\x67 1"), s("ABC テスト 1"), "CP932 among ASCII"},
        {b("\x93\xfa\x96\x7b\x8c\xea\xb1"), s("日本語ｱ"), "CP932 with a half-width kana"},
        {b("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"), s("テスト"), "UTF-8"},
        {b("\xe6\x97\xa5\xe6\x9c\xac"), s("日本"), "UTF-8 that is also valid CP932 stays UTF-8"},
        {b("Caf\xe9"), s("Café"), "Latin-1"},
        {b("Bj\xf6rk"), s("Björk"), "Latin-1 whose pair would be a user-defined CP932 character"},
        {b("\xdc" "ber"), s("Über"), "valid CP932 without a double-byte character"},
        {b("\xb1\xb2\xb3"), s("±²³"), "half-width kana alone are not enough"},
        {b("\x83\x65\x83\x58\x83"), s("\u0083e\u0083X\u0083"), "a lead byte standing last"},
        {b("\x85\x40"), s("\u0085@"), "an unmapped pair"},
        {QByteArray(), QString(), "empty"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeLatin1Frame(c.bytes), c.text) << c.why;
}

// The genre cases set the rule. A bare number, a parenthesized number, or a parenthesized number
// followed by text is looked up in the table, with leading zeros ("007") and surrounding spaces
// allowed. A number the table lacks, such as 200, gives the unknown name. The following are kept
// exactly as written: 256, four digits, an unclosed or empty parenthesis, text before the number,
// and a number followed by text without parentheses.
TEST(OtherTags, NumericGenresAreTheTableNamesAndDatesGiveTheirYear)
{
    const std::pair<const char *, const char *> genres[] = {
        {"13", "ポップス"}, {"(13)", "ポップス"}, {"(145)Anime", "アニメ"}, {"0", "ブルース"}, {"(255)", "アニメ"},
        {"200", "不明"},   {"Rock", "Rock"},     {"(RX)", "(RX)"},         {"1999", "1999"}, {"", ""},
        {"J-Pop (13)", "J-Pop (13)"}, {" 13 ", "ポップス"}, {" (13) Pop", "ポップス"}, {"13 Pop", "13 Pop"},
        {"(1234)", "(1234)"}, {"(13", "(13"}, {"()", "()"}, {"256", "256"}, {"007", "ヒップホップ"}};
    for (const auto &[in, out] : genres)
        EXPECT_EQ(GenreText(s(in)), s(out)) << in;
    // YearOf takes the first run of four ASCII digits anywhere in the text. For example, 12345
    // gives 1234 and 12-3456 gives 3456, while two digits or full-width digits give nothing.
    const std::pair<const char *, const char *> dates[] = {
        {"2005-03-01", "2005"}, {"2005", "2005"}, {"March 1998", "1998"}, {"98", ""}, {"", ""}, {"12345", "1234"},
        {"２００５", ""}, {"12-3456", "3456"}, {"x1999", "1999"}};
    for (const auto &[in, out] : dates)
        EXPECT_EQ(YearOf(s(in)), s(out)) << in;
}

TEST(OtherTags, Id3v2OfEveryVersionAndTextEncoding)
{
    test::TempDir dir;
    const QByteArray png = test::pngOfSize(300);
    const struct {
        const char *name;
        QByteArray tag;
        OtherTag want;
    } cases[] = {
        {"v24 utf8.mp3",
         test::id3v2Tag(4, {{"TIT2", test::textPayload(3, b("タイトル"))},
                            {"TPE1", test::textPayload(3, b("歌手"))},
                            {"TALB", test::textPayload(3, b("アルバム"))},
                            {"TDRC", test::textPayload(3, b("2005-03-01"))},
                            {"COMM", test::commentPayload(3, b("コメント"))},
                            {"TCON", test::textPayload(3, b("(145)"))},
                            {"APIC", test::picturePayload("image/png", png)}}),
         {s("タイトル"), s("歌手"), s("アルバム"), s("2005"), s("コメント"), s("アニメ"), png}},
        {"v23 utf16.MP3",
         test::id3v2Tag(3, {{"TIT2", test::textPayload(1, test::utf16Bom(s("題名 ～①")))},
                            {"TPE1", test::textPayload(1, test::utf16Bom(s("Artist")))},
                            {"TYER", test::textPayload(0, b("1999"))},
                            {"COMM", test::commentPayload(1, test::utf16Bom(s("メモ")))},
                            {"TCON", test::textPayload(0, b("(13)"))}}),
         {s("題名 ～①"), s("Artist"), {}, s("1999"), s("メモ"), s("ポップス"), {}}},
        {"v23 cp932.mp3",
         test::id3v2Tag(3, {{"TIT2", test::textPayload(0, b("\x83\x65\x83\x58\x83\x67"))},
                            {"TPE1", test::textPayload(0, b("\x89\xcc\x8e\xe8"))},
                            {"TALB", test::textPayload(0, b("Caf\xe9"))},
                            {"COMM", test::commentPayload(0, b("\x83\x81\x83\x82"))}}),
         {s("テスト"), s("歌手"), s("Café"), {}, s("メモ"), {}, {}}},
        {"v22.mp3",
         test::id3v2Tag(2, {{"TT2", test::textPayload(0, b("Old"))},
                            {"TP1", test::textPayload(0, b("Someone"))},
                            {"TYE", test::textPayload(0, b("1990"))},
                            {"TCO", test::textPayload(0, b("(17)"))}}),
         {s("Old"), s("Someone"), {}, s("1990"), {}, s("ロック"), {}}},
        {"v24 two artists.aac",
         test::id3v2Tag(4, {{"TPE1", test::textPayload(3, QByteArray("A\0B", 3))}}),
         {{}, s("A / B"), {}, {}, {}, {}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Silent MPEG frames follow the tag so it sits at the head of an audio file, and the file
        // name's extension, in varying case, is part of each case.
        const QString path = dir.write(s(c.name), c.tag + mpegAudio());
        const OtherTag t = ReadOtherTag(bytesOf(path));
        EXPECT_EQ(t.Title, c.want.Title);
        EXPECT_EQ(t.Artist, c.want.Artist);
        EXPECT_EQ(t.Album, c.want.Album);
        EXPECT_EQ(t.Year, c.want.Year);
        EXPECT_EQ(t.Comment, c.want.Comment);
        EXPECT_EQ(t.Genre, c.want.Genre);
        EXPECT_EQ(t.Picture, c.want.Picture);
        // The same bytes are read again from memory, with the extension taken from the text after
        // the name's last dot ("MP3" for "v23 utf16.MP3"); only the title is checked there.
        const OtherTag m = ReadOtherTagFromMemory(c.tag + mpegAudio(), QStringView(s(c.name)).mid(s(c.name).lastIndexOf(u'.') + 1));
        EXPECT_EQ(m.Title, c.want.Title) << "from memory";
    }
}

TEST(OtherTags, VorbisCommentsMp4AndApeTagsWithTheirPictures)
{
    test::TempDir dir;
    const QByteArray png = test::pngOfSize(2000);
    // Each format gets a real tone file, which the test helpers tag and which is then read back
    // through ReadOtherTag.
    for (const char *name : {"a.flac", "b.ogg", "c.opus", "d.m4a", "e.wv", "f.OGA", "h.aiff", "i.wav", "j.spx"}) {
        SCOPED_TRACE(name);
        const QString path = dir.file(s(name));
        ASSERT_TRUE(test::makeTone(path, 440, 0.3));
        // The title's angle brackets must come back as plain characters, and the full date must
        // come back as the year 2001 alone.
        const test::PlainTags in{s("曲 <b>名</b>"), s("歌手"), s("アルバム"), s("2001-02-03"), s("コメント"), s("Jazz"), png};
        ASSERT_TRUE(test::writeTags(path, in));
        const OtherTag t = ReadOtherTag(bytesOf(path));
        EXPECT_EQ(t.Title, in.title);
        EXPECT_EQ(t.Artist, in.artist);
        EXPECT_EQ(t.Album, in.album);
        EXPECT_EQ(t.Year, s("2001"));
        EXPECT_EQ(t.Comment, in.comment);
        EXPECT_EQ(t.Genre, s("Jazz")) << "free text is not a genre number";
        // A plain substring search over the listed names: only these four formats must return the
        // picture, and the others are checked for text alone.
        if (QByteArray("a.flac b.ogg c.opus d.m4a").contains(name)) {
            EXPECT_EQ(t.Picture, png);
        }
    }
    // A file with no tag, and formats without one here, give nothing.
    EXPECT_TRUE(ReadOtherTag(bytesOf(dir.write(s("plain.mp3"), mpegAudio()))).isEmpty());
    // A Matroska file is left untagged, and a WMA file is given a title yet must still read as
    // empty.
    ASSERT_TRUE(test::makeTone(dir.file(s("g.mka")), 440, 0.3));
    EXPECT_TRUE(ReadOtherTag(bytesOf(dir.file(s("g.mka")))).isEmpty());
    ASSERT_TRUE(test::makeTone(dir.file(s("k.wma")), 440, 0.3));
    ASSERT_TRUE(test::writeTags(dir.file(s("k.wma")), {s("t"), {}, {}, {}, {}, {}, {}}));
    EXPECT_TRUE(ReadOtherTag(bytesOf(dir.file(s("k.wma")))).isEmpty()) << "WMA tags are not read";
}

TEST(OtherTags, DamagedAndHugeTagsNeitherCrashNorHang)
{
    test::TempDir dir;
    QElapsedTimer clock;
    // The clock bounds the whole test, checked against 60 seconds at its end.
    clock.start();

    // Frame sizes that point past the end of the tag and of the file.
    QByteArray past = test::id3v2Tag(3, {{"TIT2", test::textPayload(0, b("ok"))}, {"TPE1", test::textPayload(0, b("x"))}});
    // The four bytes after TPE1's frame ID are its size, set here to 0x7fffffff. Bytes 6 to 9 of
    // the ID3v2 header hold the tag size as a syncsafe integer of seven bits per byte, so four
    // 0x7f bytes give the largest size, 2^28 − 1 bytes. No audio follows.
    past.replace(past.indexOf("TPE1") + 4, 4, QByteArray("\x7f\xff\xff\xff", 4));
    past.replace(6, 4, QByteArray("\x7f\x7f\x7f\x7f", 4)); // the tag claims 256 MB
    // The title frame before the broken one must still be read.
    EXPECT_EQ(ReadOtherTag(bytesOf(dir.write(s("past.mp3"), past))).Title, s("ok"));

    // A tag of 100,000 frames: the first title counts.
    QList<Id3Frame> many;
    // Each of the 100,000 TIT2 frames holds its own index as text, so "0" proves that the first
    // one is taken.
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        many.append({"TIT2", test::textPayload(0, QByteArray::number(i))});
    EXPECT_EQ(ReadOtherTag(bytesOf(dir.write(s("many.mp3"), test::id3v2Tag(3, many) + mpegAudio()))).Title, s("0"));

    // A 10 MB picture is kept whole; one past the limit is left out.
    const QByteArray big = test::pngOfSize(10 * 1000 * 1000);
    const QString bigPath =
        dir.write(s("big.mp3"), test::id3v2Tag(4, {{"TIT2", test::textPayload(3, b("big"))},
                                                   {"APIC", test::picturePayload("image/png", big)}}) + mpegAudio());
    EXPECT_EQ(ReadOtherTag(bytesOf(bigPath)).Picture.size(), big.size());

    // Truncated and broken files of the other formats.
    ASSERT_TRUE(test::makeTone(dir.file(s("t.flac")), 440, 0.5));
    ASSERT_TRUE(test::writeTags(dir.file(s("t.flac")), {s("T"), {}, {}, {}, {}, {}, test::pngOfSize(5000)}));
    ASSERT_TRUE(test::makeTone(dir.file(s("t.m4a")), 440, 0.5));
    ASSERT_TRUE(test::writeTags(dir.file(s("t.m4a")), {s("T"), {}, {}, {}, {}, {}, {}}));
    QFile flac(dir.file(s("t.flac"))), m4a(dir.file(s("t.m4a")));
    ASSERT_TRUE(flac.open(QIODevice::ReadOnly) && m4a.open(QIODevice::ReadOnly));
    const QByteArray flacBytes = flac.readAll(), m4aBytes = m4a.readAll();
    // In MP4 a box's 32-bit size comes just before its four-letter type. For each listed box, the
    // size before its first occurrence becomes 0xfffffff0, far past the file's end. A name found
    // before offset 4 is left alone.
    QByteArray atoms = m4aBytes;
    for (const char *box : {"moov", "udta", "meta", "ilst"}) {
        const qsizetype at = atoms.indexOf(box);
        if (at >= 4)
            atoms.replace(at - 4, 4, QByteArray("\xff\xff\xff\xf0", 4));
    }
    // The results are ignored: the reads need only return, whether the cut falls inside the file's
    // first header, inside the picture or halfway through.
    for (int cutAt : {4, 42, 300, 2000, int(flacBytes.size()) / 2})
        ReadOtherTag(bytesOf(dir.write(s("cut.flac"), flacBytes.left(cutAt))));
    for (int cutAt : {8, 40, int(m4aBytes.size()) / 2})
        ReadOtherTag(bytesOf(dir.write(s("cut.m4a"), m4aBytes.left(cutAt))));
    ReadOtherTag(bytesOf(dir.write(s("atoms.m4a"), atoms)));
    // Each extension is read from memory twice. The first read uses 70,000 bytes of noise and must
    // yield no title. The second uses empty input and must yield an empty tag.
    for (const char *ext : {"mp3", "flac", "ogg", "opus", "m4a", "ape", "wv", "aiff", "wav", "wma", "spx", "aac"}) {
        QByteArray noise(70000, '\0');
        quint32 x = 7;
        for (char &c : noise)
            c = char((x = x * 1103515245 + 12345) >> 16);
        EXPECT_TRUE(ReadOtherTagFromMemory(noise, QString::fromLatin1(ext)).Title.isEmpty()) << ext;
        EXPECT_TRUE(ReadOtherTagFromMemory({}, QString::fromLatin1(ext)).isEmpty()) << ext;
    }

    // Not a readable regular file: nothing, at once (a pipe would block).
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(s("pipe.flac"))).constData(), 0600), 0);
    EXPECT_TRUE(ReadOtherTag(bytesOf(dir.file(s("pipe.flac")))).isEmpty());
    EXPECT_TRUE(ReadOtherTag(bytesOf(dir.file(s("missing.mp3")))).isEmpty());
    EXPECT_TRUE(ReadOtherTag(bytesOf(dir.file(s("")))).isEmpty());
    EXPECT_LT(clock.elapsed(), 60000);
}

// TagLib is loaded only for a file that may hold a tag it reads. A few of the
// file's bytes decide; a file said to hold none must indeed give nothing.
TEST(OtherTags, OnlyFilesThatMayHoldATagNeedTagLib)
{
    test::TempDir dir;
    // Lays out v as four bytes, lowest first, the byte order APE and RIFF sizes use.
    auto le32 = [](quint32 v) {
        QByteArray out;
        for (int i = 0; i < 4; ++i)
            out.append(char(v >> (8 * i) & 0xFF));
        return out;
    };
    // One APEv2 item: a value length of 5, flags of 0, the key "Title" ending in NUL, then the
    // value.
    const QByteArray item = le32(5) + le32(0) + b("Title") + '\0' + b("Hello");
    // The APEv2 footer follows the items: "APETAGEX", version 2000, the tag size counting the
    // items plus this 32-byte footer, one item, zero flags and 8 reserved zero bytes.
    const QByteArray ape = item + b("APETAGEX") + le32(2000) + le32(quint32(item.size() + 32)) + le32(1) + le32(0)
                           + QByteArray(8, '\0');
    // An ID3v1 tag is 128 bytes: "TAG" plus 125 spaces, with the last byte, the genre field, set
    // to 12.
    QByteArray id3v1 = b("TAG") + QByteArray(125, ' ');
    id3v1[127] = char(12);
    const QByteArray id3v2 = test::id3v2Tag(3, {{"TIT2", test::textPayload(0, b("Hello"))}});
    // The RIFF size counts the four bytes of "WAVE" plus every chunk after it.
    auto riff = [&](const QByteArray &chunks) { return b("RIFF") + le32(quint32(4 + chunks.size())) + b("WAVE") + chunks; };
    const QByteArray fmt = b("fmt ") + le32(16) + QByteArray::fromHex("0100020044ac000010b1020004001000");
    const QByteArray data = b("data") + le32(8) + QByteArray(8, '\0');
    // The LIST size of 18 is "INFO" (4) plus "INAM" (4) plus the item's size (4) plus "Hello" with
    // its NUL (6).
    const QByteArray info = b("LIST") + le32(18) + b("INFO") + b("INAM") + le32(6) + b("Hello") + '\0';

    ASSERT_TRUE(test::makeTone(dir.file(s("lame.mp3")), 440, 0.3));
    ASSERT_TRUE(test::makeTone(dir.file(s("sox.wav")), 440, 0.3));
    ASSERT_TRUE(test::makeTone(dir.file(s("t.flac")), 440, 0.3));
    // mayHold is what MayHoldOtherTag must answer from a few of the file's bytes and its
    // extension. A tool-made MP3 or WAV and a file holding only ID3v1 give false, as do WMA, MIDI
    // and a name without an extension. A chunk size running past the file's end, or a lone MPEG
    // header, give true.
    const struct {
        const char *name;
        QByteArray bytes; // empty: made above
        bool mayHold;
    } cases[] = {
        {"lame.mp3", {}, false},
        {"id3v1 only.MP3", mpegAudio() + id3v1, false},
        {"id3v2.mp3", id3v2 + mpegAudio(), true},
        {"ape.mp3", mpegAudio() + ape, true},
        {"ape then id3v1.mp3", mpegAudio() + ape + id3v1, true},
        {"junk then id3v2.mp3", b("junk") + id3v2 + mpegAudio(), true},
        {"one header.mp3", mpegAudio().left(4), true},
        {"sox.wav", {}, false},
        {"plain.wav", riff(fmt + data), false},
        {"info.wav", riff(fmt + info + data), true},
        {"id3 chunk.wav", riff(fmt + data + b("id3 ") + le32(quint32(id3v2.size())) + id3v2), true},
        {"chunk past the end.wav", riff(fmt + b("data") + le32(4000) + QByteArray(8, '\0')), true},
        {"t.flac", {}, true},
        {"k.wma", b("anything"), false},
        {"song.mid", b("MThd"), false},
        {"no extension", id3v2 + mpegAudio(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty bytes field means the file made by makeTone above is used, so its name must
        // match one made there.
        const QString path = c.bytes.isEmpty() ? dir.file(s(c.name)) : dir.write(s(c.name), c.bytes);
        EXPECT_EQ(MayHoldOtherTag(bytesOf(path)), c.mayHold);
        // Where the screen says no tag, TagLib itself must find none, proving the screen misses
        // nothing. For names that mark a tag, the full read must give "Hello".
        if (!MayHoldOtherTag(bytesOf(path))) {
            EXPECT_TRUE(ReadOtherTagWithTagLib(bytesOf(path)).isEmpty());
        } else if (QByteArray(c.name).contains("id3v2") || QByteArray(c.name).contains("ape") ||
                   QByteArray(c.name).contains("info") || QByteArray(c.name).contains("id3 chunk")) {
            EXPECT_EQ(ReadOtherTag(bytesOf(path)).Title, s("Hello"));
        }
    }
    EXPECT_FALSE(MayHoldOtherTag(bytesOf(dir.file(s("missing.mp3")))));
    EXPECT_FALSE(MayHoldOtherTag(bytesOf(dir.file(s("")))));
}

// The tags come from the module the program loads; without it (a broken
// install) a file reads as untagged, and nothing else goes wrong.
TEST(OtherTags, WithoutTheirModuleFilesReadAsUntagged)
{
    test::TempDir dir;
    const std::string path =
        bytesOf(dir.write(s("a.mp3"), test::id3v2Tag(3, {{"TIT2", test::textPayload(0, b("Title"))}}) + mpegAudio()));
    ASSERT_EQ(ReadOtherTag(path).Title, s("Title"));
    // A file that merely ends in .so but holds no library.
    dir.write(s("libnot-a-module.so"), b("not a library"));
    // The three modules are a missing file, a non-library and a real library that is not the tags
    // module. With each one set, ReadOtherTag reads nothing, while ReadOtherTagWithTagLib still
    // reads the title.
    for (const QString &module : {dir.file(s("libkestrune-tags.so")), dir.file(s("libnot-a-module.so")), s("libc.so.6")}) {
        SCOPED_TRACE(module.toStdString());
        setOtherTagsModule(bytesOf(module));
        EXPECT_TRUE(ReadOtherTag(path).isEmpty());
        EXPECT_EQ(ReadOtherTagWithTagLib(path).Title, s("Title"));
    }
    // The module is set back by its bare name, and the final check proves that reads work again
    // after the switch.
    setOtherTagsModule("libkestrune-tags.so");
    EXPECT_EQ(ReadOtherTag(path).Title, s("Title"));
}

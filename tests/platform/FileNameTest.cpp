#include "platform/FileName.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"

#include "support/ByteNames.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

QString units(std::initializer_list<char16_t> u) { return QString(reinterpret_cast<const QChar *>(std::data(u)), qsizetype(u.size())); }

std::string hex(const QByteArray &b) { return b.toHex(' ').toStdString(); }

} // namespace

TEST(FileName, BytesToTextAndBackAreExact)
{
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"", QString()},
        {"plain.mp3", QStringLiteral("plain.mp3")},
        {QStringLiteral("音楽/♪.mp3").toUtf8(), QStringLiteral("音楽/♪.mp3")},
        {"\xf0\x9f\x8e\xb5", QString::fromUcs4(U"\U0001F3B5")},          // outside the BMP: a surrogate pair
        {test::kCp932Name, units({0xDC83, u'e', 0xDC83, u'X', 0xDC83, u'g', u'.', u'm', u'p', u'3'})},
        {"\xff\xfe\x80", units({0xDCFF, 0xDCFE, 0xDC80})},
        {"a\xe3\x81", units({u'a', 0xDCE3, 0xDC81})},                       // cut off at the end
        {"\xe3\x81/b", units({0xDCE3, 0xDC81, u'/', u'b'})},                // cut off by a separator
        {"\xc0\xaf", units({0xDCC0, 0xDCAF})},                              // overlong "/"
        {"\xed\xb2\x83", units({0xDCED, 0xDCB2, 0xDC83})},                  // U+DC83 itself in UTF-8 is no escape
        {"\xf4\x90\x80\x80", units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},      // above U+10FFFF
        {"\x83\xe3\x81\x82", units({0xDC83, u'あ'})},
    };
    for (const Case &c : cases) {
        const QString text = nameText(c.bytes);
        EXPECT_EQ(text, c.text) << hex(c.bytes);
        EXPECT_EQ(QByteArray::fromStdString(pathBytes(text)), c.bytes) << hex(c.bytes);
    }
    // Any bytes at all come back as they were.
    quint32 x = 2024;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int length = int(x % 12);
        for (int i = 0; i < length; ++i) {
            x = x * 1103515245 + 12345;
            bytes.append(char((x >> 16) & 0xFF));
        }
        x = x * 1103515245 + 12345;
        ASSERT_EQ(QByteArray::fromStdString(pathBytes(nameText(bytes))), bytes) << hex(bytes);
    }
    // Text that no name gave is written as UTF-8, a stray surrogate as U+FFFD.
    EXPECT_EQ(pathBytes(units({0xD800, u'x'})), "\xef\xbf\xbdx");
    EXPECT_NE(nameText(test::kCp932Name), nameText(test::kLookalikeName));
    EXPECT_TRUE(hasEscapedBytes(nameText(test::kCp932Name)));
    EXPECT_FALSE(hasEscapedBytes(nameText(test::kLookalikeName)));
}

TEST(FileName, ShownAsCp932WhereItIsElseWithReplacementCharacters)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {test::kCp932Name, QStringLiteral("テスト.mp3")},
        {test::kLookalikeName, QStringLiteral(u"\uFFFDe\uFFFDX\uFFFDg.mp3")},
        {test::kInvalidName, QStringLiteral(u"\uFFFD\uFFFD\uFFFD.mp3")},
        {"\x83\x65\xff", QStringLiteral(u"\uFFFDe\uFFFD")},                    // not CP932 as a whole
        {QStringLiteral("音楽.mp3").toUtf8(), QStringLiteral("音楽.mp3")},
        // Each part of a path on its own: a CP932 folder in a UTF-8 one, an invalid file in it.
        {QStringLiteral("/ミュージック/").toUtf8() + "\x89\xb9\x8a\x79/\xff.mp3", QStringLiteral(u"/ミュージック/音楽/\uFFFD.mp3")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(displayName(nameText(c.bytes)), c.shown) << hex(c.bytes);
}

TEST(FileName, UrlsCarryTheExactBytes)
{
    EXPECT_EQ(fileUrl(QStringLiteral("/m/") + nameText(test::kCp932Name)), "file:///m/%83e%83X%83g.mp3");
    EXPECT_EQ(fileUrl(QStringLiteral("/m/夏 #1 100%.mp3")), "file:///m/%E5%A4%8F%20%231%20100%25.mp3");
}

TEST(FileName, NamesStandInTheOrderTheyAreShown)
{
    QStringList names = {QStringLiteral("ト.mp3"), nameText(test::kLookalikeName), QStringLiteral("b.mp3"),
                         nameText(test::kCp932Name), nameText(test::kInvalidName), QStringLiteral("a.mp3")};
    sortByName(names);
    // テスト before ト, as they are shown.
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), nameText(test::kCp932Name),
                                  QStringLiteral("ト.mp3"), nameText(test::kLookalikeName), nameText(test::kInvalidName)}));
    EXPECT_LT(compareShownNames(nameText(test::kCp932Name), QStringLiteral("ト.mp3")), 0);
    EXPECT_GT(compareShownNames(QStringLiteral("ト.mp3"), nameText(test::kCp932Name)), 0);
}

TEST(FileName, QtsLossyPathsAreFoundOnlyWhenOneFolderFits)
{
    test::TempDir dir;
    const test::RawCleanup clean(dir.path());
    const QByteArray music = "\x89\xb9\x8a\x79"; // 音楽 in CP932
    ASSERT_TRUE(test::makeFolderRaw(test::rawPath(dir.path(), music)));
    ASSERT_TRUE(test::makeFolderRaw(test::rawPath(dir.path(), music) + "/inner"));
    // As Qt's dialog gives it: the bytes shown as U+FFFD.
    const QString fromQt = dir.path() + u'/' + QString::fromUtf8(music) + QStringLiteral("/inner");
    EXPECT_EQ(pathFromQt(fromQt), test::named(dir.path(), music) + QStringLiteral("/inner"));
    EXPECT_EQ(pathFromQt(dir.path()), dir.path());

    // Two names that Qt shows alike: neither is taken.
    const QByteArray cp932 = "\x83\x65\x83\x58\x83\x67";
    ASSERT_TRUE(test::makeFolderRaw(test::rawPath(dir.path(), cp932)));
    ASSERT_TRUE(test::makeFolderRaw(test::rawPath(dir.path(), QStringLiteral(u"\uFFFDe\uFFFDX\uFFFDg").toUtf8())));
    try {
        pathFromQt(dir.path() + u'/' + QString::fromUtf8(cp932));
        FAIL() << "a folder was guessed";
    } catch (const Failure &f) {
        EXPECT_EQ(f.number(), EEXIST);
    }
    EXPECT_THROW(pathFromQt(dir.path() + QStringLiteral(u"/\uFFFDmissing")), Failure);
}

/*
 * Tests the INI reader and writer against Windows' profile rules. Sections and keys match without
 * regard to case, the first of duplicate sections or keys wins, values are trimmed and lose one
 * matching pair of quotes, and a value stops at 1023 bytes. Files may be CP932 or UTF-8, even
 * mixed line by line. Setting a key rewrites or adds only that line, in CP932, and keeps every
 * other byte. Saving replaces the file whole and reports failure by returning false.
 */
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"

#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kestrune;

TEST(ProfileFile, MatchesAsWindowsDoes)
{
    // half keeps its lone quote because it has no match, the later [alpha] duplicates [Alpha] so
    // late is never found, the [Beta] lines end in a bare LF, and the last line has no line end at
    // all.
    const ProfileFile p(QByteArray("; a comment\r\n"
                                   "[Alpha]\r\n"
                                   "  Key1 =  spaced value  \r\n"
                                   "quoted=\"in quotes\"\r\n"
                                   "single='x'\r\n"
                                   "half=\"open\r\n"
                                   "dup=first\r\n"
                                   "dup=second\r\n"
                                   "[alpha]\r\n"
                                   "late=never\r\n"
                                   "[Beta]\n"
                                   "k=lf line\n"
                                   "last=no line end"));
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"Alpha", "Key1", "spaced value"}, {"ALPHA", "key1", "spaced value"}, {"Alpha", "quoted", "in quotes"},
        {"Alpha", "single", "x"},          {"Alpha", "half", "\"open"},        {"Alpha", "dup", "first"},
        {"Alpha", "late", ""},             {"Beta", "k", "lf line"},           {"beta", "last", "no line end"},
        {"Gamma", "k", ""},                {"Alpha", "missing", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), QString::fromUtf8(c.value))
            << c.section << "/" << c.key;
}

TEST(ProfileFile, CutsValuesAt1023BytesWithoutSplittingACharacter)
{
    // 1500 ASCII bytes are read back as 1023 characters, one per byte.
    const QByteArray ascii(1500, 'a');
    EXPECT_EQ(ProfileFile("[s]\r\nk=" + ascii + "\r\n").value(QStringLiteral("s"), QStringLiteral("k")).size(), 1023);
    // 1022 single bytes then a double-byte character: it would straddle the cut.
    const QByteArray mixed = QByteArray(1022, 'b') + cp932::encode(u"ボボ");
    // The first double-byte character would take bytes 1023 and 1024, so it and everything after
    // it are dropped, leaving the 1022 single bytes.
    const QString v = ProfileFile("[s]\r\nk=" + mixed).value(QStringLiteral("s"), QStringLiteral("k"));
    EXPECT_EQ(v, QString(1022, u'b'));
}

TEST(ProfileFile, ReadsCp932AndUtf8Files)
{
    const QString section = QStringLiteral("ボリューム");
    const ProfileFile sjis(cp932::encode(QStringLiteral("[ボリューム]\r\nvolome=50\r\n")));
    EXPECT_EQ(sjis.value(section, QStringLiteral("volome")), QStringLiteral("50"));
    // This text starts with a byte order mark, which must not become part of the section name.
    const ProfileFile utf8(QStringLiteral("\uFEFF[ボリューム]\nvolome=60\n").toUtf8());
    EXPECT_EQ(utf8.value(section, QStringLiteral("volome")), QStringLiteral("60"));
}

TEST(ProfileFile, AHandEditedUtf8FileKeepsWhatTheProgramDoesNotWrite)
{
    // Comments, a key of the user's and the section lines stay byte for byte;
    // the lines the program writes are CP932, and the mixed file reads back.
    const QByteArray edited = QStringLiteral("; café ✓\r\n[ボリューム]\r\nvolome=60\r\nメモ=音量 ✓\r\n"
                                             "[再生方法]\r\nRepeatFile=Ｏｎｅ\r\n").toUtf8();
    ProfileFile p(edited);
    EXPECT_EQ(p.value(QStringLiteral("ボリューム"), QStringLiteral("メモ")), QStringLiteral("音量 ✓"));
    p.setValue(QStringLiteral("ボリューム"), QStringLiteral("volome"), QStringLiteral("70"));
    p.setValue(QStringLiteral("再生方法"), QStringLiteral("RepeatFile"), QStringLiteral("全部"));
    p.setValue(QStringLiteral("タグリスト"), QStringLiteral("Ver."), QStringLiteral("900"));
    // volome=70 is plain ASCII and the same in both encodings; the rewritten RepeatFile line and
    // the new [タグリスト] section are the only CP932 bytes.
    const QByteArray expected = QStringLiteral("; café ✓\r\n[ボリューム]\r\n").toUtf8() + "volome=70\r\n" +
                                QStringLiteral("メモ=音量 ✓\r\n[再生方法]\r\n").toUtf8() +
                                cp932::encode(QStringLiteral("RepeatFile=全部\r\n[タグリスト]\r\nVer.=900\r\n"));
    EXPECT_EQ(p.bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    // Reading the mixed bytes back gives all four values, from UTF-8 and CP932 lines alike.
    const ProfileFile again(p.bytes());
    EXPECT_EQ(again.value(QStringLiteral("ボリューム"), QStringLiteral("volome")), QStringLiteral("70"));
    EXPECT_EQ(again.value(QStringLiteral("ボリューム"), QStringLiteral("メモ")), QStringLiteral("音量 ✓"));
    EXPECT_EQ(again.value(QStringLiteral("再生方法"), QStringLiteral("RepeatFile")), QStringLiteral("全部"));
    EXPECT_EQ(again.value(QStringLiteral("タグリスト"), QStringLiteral("Ver.")), QStringLiteral("900"));
}

TEST(ProfileFile, SettingAKeyKeepsEveryOtherByte)
{
    const QByteArray original("; keep me\r\n[A]\r\nx = 1 \r\nother=\"q\"\n\r\n[B]\r\ny=2");
    struct Case {
        const char *section, *key, *value;
        QByteArray expected;
    } cases[] = {
        {"a", "X", "9", "; keep me\r\n[A]\r\nX=9\r\nother=\"q\"\n\r\n[B]\r\ny=2"},
        {"A", "new", "n", "; keep me\r\n[A]\r\nx = 1 \r\nother=\"q\"\nnew=n\r\n\r\n[B]\r\ny=2"},
        {"B", "z", "3", "; keep me\r\n[A]\r\nx = 1 \r\nother=\"q\"\n\r\n[B]\r\ny=2\r\nz=3\r\n"},
        {"C", "k", "v", "; keep me\r\n[A]\r\nx = 1 \r\nother=\"q\"\n\r\n[B]\r\ny=2\r\n[C]\r\nk=v\r\n"},
    };
    // Each case starts from the same bytes. The X case replaces the line as X=9 and keeps its
    // CRLF. A new key goes after the last key of its section, before the blank line. A last line
    // with no line end gets a CRLF before the added line.
    for (const Case &c : cases) {
        ProfileFile p(original);
        p.setValue(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(p.bytes(), c.expected) << c.section << "/" << c.key;
    }
    // A profile with no bytes gets the section line and then the key line, both in CP932 and
    // ending in CRLF.
    ProfileFile empty;
    empty.setValue(QStringLiteral("再生方法"), QStringLiteral("RepeatFile"), QStringLiteral("All"));
    EXPECT_EQ(empty.bytes(), cp932::encode(QStringLiteral("[再生方法]\r\nRepeatFile=All\r\n")));
}

TEST(ProfileFile, SaveReplacesAtomicallyAndFailsQuietlyInAReadOnlyFolder)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("status.ini"), "[A]\r\nx=1\r\n");
    ProfileFile p = ProfileFile::load(path);
    p.setValue(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
    ASSERT_TRUE(p.save(path));
    EXPECT_EQ(dir.read(QStringLiteral("status.ini")), QByteArray("[A]\r\nx=2\r\n"));

    // Root ignores the folder's permissions, so the failing save could not be provoked.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    // Without write permission in the folder the replacement cannot be made, so save returns false
    // and the old contents stay.
    chmod(dir.path().toLocal8Bit().constData(), 0555);
    p.setValue(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("3"));
    EXPECT_FALSE(p.save(path));
    // Write permission is given back so that the folder's contents can be removed later.
    chmod(dir.path().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(dir.read(QStringLiteral("status.ini")), QByteArray("[A]\r\nx=2\r\n"));
}

// Random files go through the TagLib tag path in memory: the first byte picks
// the format (as the file's extension would), the rest is the file. The same
// bytes also go through the ISO-8859-1 frame rule and the genre and year
// rules. Any broken rule aborts, so the fuzzer keeps the input that broke it.
#include "tags/OtherTags.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kestrune;

namespace {

void check(bool ok, const char *rule)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

const char *const kExtensions[] = {"mp3", "flac", "ogg", "opus", "oga", "m4a", "ape", "wv",
                                   "aiff", "wav", "wma", "spx", "aac", "mka", "mid"};
constexpr size_t kCount = sizeof kExtensions / sizeof kExtensions[0];

bool plainYear(const QString &y)
{
    if (y.isEmpty())
        return true;
    if (y.size() != 4)
        return false;
    for (QChar c : y)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const OtherTag t = ReadOtherTagFromMemory(file, QString::fromLatin1(kExtensions[data[0] % kCount]));
    for (const QString *f : {&t.Title, &t.Artist, &t.Album, &t.Comment, &t.Genre})
        check(f->size() <= 4096, "a field is cut to one screenful");
    check(plainYear(t.Year), "the year is four ASCII digits or nothing");
    check(t.Picture.size() < qsizetype(size), "a picture comes out of the file's bytes");

    const QString text = DecodeLatin1Frame(file);
    check(text.size() <= file.size(), "at most one character a byte");
    check(file.isEmpty() == text.isEmpty(), "no text is lost");
    check(plainYear(YearOf(text)), "a date gives four digits or nothing");
    const QString genre = GenreText(text);
    check(!genre.isEmpty() || text.isEmpty(), "a genre keeps a name");
    return 0;
}

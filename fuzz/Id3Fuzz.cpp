// Random files of up to 300 bytes go through ID3Read, and random text through
// FitBytes, a tag written and read back, and CP932 encoding and decoding.
// Any broken rule aborts, so the fuzzer keeps the input that broke it.
#include "platform/Failure.h"
#include "platform/Cp932.h"
#include "tags/GenreTable.h"
#include "tags/ID3Module.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace kestrune;

namespace {

// Only the tag read is limited to this many bytes; the CP932 and text checks below use the whole
// input.
constexpr size_t kMaxFile = 300;

void check(bool ok, const char *rule)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

// Both stay empty until scratchFile first runs, and removeScratch deletes them at normal exit.
QByteArray folder;
QByteArray file;

void removeScratch()
{
    ::unlink(file.constData());
    ::rmdir(folder.constData());
}

// One scratch file per process, on a memory file system where there is one.
const QByteArray &scratchFile()
{
    // Made on the first call only. mkdtemp fills in the XXXXXX in place, and a failure aborts
    // because no check can run without the file.
    if (file.isEmpty()) {
        const char *base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        QByteArray templ = QByteArray(base) + "/kestrune-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data()))
            std::abort();
        folder = templ;
        file = folder + "/f.mp3";
        std::atexit(removeScratch);
    }
    return file;
}

void writeFile(const uint8_t *data, size_t size)
{
    // O_TRUNC drops the bytes of a longer earlier input, so the file holds exactly this input.
    const int fd = ::open(scratchFile().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "scratch file opens");
    check(::write(fd, data, size) == ssize_t(size), "scratch file is written");
    ::close(fd);
}

bool trimmedField(const QString &text)
{
    return !text.contains(QChar(0)) && !text.startsWith(u' ') && !text.endsWith(u' ');
}

// An ID3v1 tag is the last 128 bytes, so only a longer file can carry one. With 200 bytes, bytes
// 72 to 74 spelling TAG mean the tag must read as ID3v1 with fields of at most 30 characters.
void readFile(const uint8_t *data, size_t size)
{
    writeFile(data, size);
    const ID3Tag tag = ID3Read(QString::fromUtf8(scratchFile()));
    if (size <= 128) {
        check(tag.Version.isEmpty(), "short file has no version");
    } else if (tag.Version == u"None") {
        check(std::string_view(reinterpret_cast<const char *>(data) + size - 128, 3) != "TAG", "marker seen");
    } else {
        check(tag.Version == u"ID3v1", "version is ID3v1");
        check(!tag.Genre.isEmpty(), "genre has a name");
        for (const QString *f : {&tag.Title, &tag.Artist, &tag.Album, &tag.Year, &tag.Comment})
            check(trimmedField(*f) && f->size() <= 30, "field cut at NUL and trimmed");
        return;
    }
    // Reached only for short and untagged files, whose fields must all be empty.
    for (const QString *f : {&tag.Title, &tag.Artist, &tag.Album, &tag.Year, &tag.Comment, &tag.Genre})
        check(f->isEmpty(), "untagged file has empty fields");
}

// FitBytes keeps the longest run of whole characters that fits and fills with NUL.
void fitText(const QString &text, int width)
{
    const QByteArray fit = FitBytes(text, std::int16_t(width));
    check(fit.size() == width, "fit is exactly width bytes");
    const QByteArray all = cp932::encode(text);
    qsizetype taken = 0;
    // Example: with width 5 and three characters of two CP932 bytes each, taken reaches 4. The
    // third would make 6, so the fit is four bytes and one NUL, and 4 >= width - 1 passes.
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is measured as one character; a lone surrogate counts alone.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const qsizetype n = cp932::encode(QStringView(text).mid(i, units)).size();
        if (taken + n > width)
            break;
        taken += n;
        i += units;
    }
    check(fit.left(taken) == all.left(taken), "fit starts with the text's bytes");
    check(std::all_of(fit.begin() + taken, fit.end(), [](char c) { return c == '\0'; }), "the rest is NUL");
    // Stopping early is allowed only when at most one byte of room is left, the room a straddling
    // character could not use.
    check(taken >= width - 1 || taken == all.size(), "only a straddling character is left out");
}

void roundTrip(const QString &text)
{
    const QByteArray audio(200, 'a');
    writeFile(reinterpret_cast<const uint8_t *>(audio.constData()), size_t(audio.size()));
    const QString path = QString::fromUtf8(scratchFile());
    // The first member stays empty, and the six text members all get the same text.
    const ID3Tag in{{}, text, text, text, text, text, text};
    ID3Write(path, in);
    const ID3Tag out = ID3Read(path);
    check(out.Version == u"ID3v1", "written tag reads as tagged");
    // Only U+0020 is trimmed.
    const QString title = CutAtNull(cp932::decode(FitBytes(text, 30)));
    qsizetype b = 0, e = title.size();
    while (b < e && title.at(b) == u' ')
        ++b;
    while (e > b && title.at(e - 1) == u' ')
        --e;
    check(out.Title == title.mid(b, e - b), "title reads back as fitted");
    check(out.Comment == out.Title, "comment reads back as fitted");
    // The genre is stored as a table number, so only the name that number maps back to can be
    // read.
    check(out.Genre == GenreName(GenreNumber(text)), "genre reads back through the table");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        readFile(data, std::min(size, kMaxFile));

        // The same bytes as CP932 text: decoding never fails nor grows.
        const QString decoded = cp932::decode(reinterpret_cast<const char *>(data), qsizetype(size));
        check(decoded.size() <= qsizetype(size), "one character at most per byte");
        const QByteArray again = cp932::encode(decoded);
        check(cp932::decode(again).size() == decoded.size(), "re-encoded text keeps its characters");

        // The bytes as UTF-16 text, lone surrogates included, and as UTF-8.
        if (size >= 1) {
            // Width is 0 to 39. With data[0] = 41 it is 1, and the odd byte picks the UTF-16 text
            // for the round trip.
            const int width = data[0] % 40;
            // An odd trailing byte is left out of the UTF-16 text, which takes (size - 1) / 2 code
            // units.
            const QString utf16 = QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), qsizetype((size - 1) / 2));
            const QString utf8 = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
            fitText(utf16, width);
            fitText(utf8, width);
            fitText(decoded, width);
            roundTrip(data[0] & 1 ? utf16 : utf8);
        }
    } catch (const Failure &f) {
        std::fprintf(stderr, "failure %ld: %s\n", f.number(), f.what());
        std::abort(); // a scratch file never fails
    }
    return 0;
}

#pragma once
// The tags a file carries besides ID3v1, read with TagLib for showing only:
// ID3v2.2/2.3/2.4, Vorbis comments (FLAC, Ogg Vorbis, Opus, Speex, Ogg FLAC),
// MP4 atoms, APE tags, AIFF/WAV ID3 chunks and WAV INFO lists. The format is
// chosen by the file's extension (letter case ignored), the tag inside it by
// what the file holds. Nothing here throws: a file that cannot be read, or one
// TagLib does not understand, gives an empty tag.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string>

namespace kestrune {

struct OtherTag {
    QString Title;
    QString Artist;
    QString Album;
    QString Year;    // the first four digits of the date
    QString Comment;
    QString Genre;   // numeric ID3 genres as the genre table's names
    QByteArray Picture; // the embedded picture, front cover first; empty when none

    bool isEmpty() const
    {
        return Title.isEmpty() && Artist.isEmpty() && Album.isEmpty() && Year.isEmpty() && Comment.isEmpty()
               && Genre.isEmpty() && Picture.isEmpty();
    }
};

// What follows the last dot of a path's file name; empty when it has none.
inline QString ExtensionOf(const std::string &path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return QString::fromLatin1(path.substr(dot + 1));
}

// The kind of file TagLib is asked about, by extension (letter case ignored).
enum class OtherTagFormat { None, Mpeg, Flac, Ogg, Mp4, Ape, WavPack, Aiff, Wav };
inline OtherTagFormat OtherTagFormatOf(QStringView ext)
{
    auto is = [&](const char *e) { return ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0; };
    if (is("mp3") || is("mp2") || is("rmp") || is("aac"))
        return OtherTagFormat::Mpeg;
    if (is("flac"))
        return OtherTagFormat::Flac;
    if (is("ogg") || is("oga") || is("opus") || is("spx"))
        return OtherTagFormat::Ogg;
    if (is("m4a"))
        return OtherTagFormat::Mp4;
    if (is("ape"))
        return OtherTagFormat::Ape;
    if (is("wv"))
        return OtherTagFormat::WavPack;
    if (is("aif") || is("aiff"))
        return OtherTagFormat::Aiff;
    if (is("wav"))
        return OtherTagFormat::Wav;
    // WMA's tags are left out: TagLib spends a quarter of a second on 5 KB of
    // crafted ASF header (tens of thousands of attribute objects), which would
    // stall the window.
    return OtherTagFormat::None;
}

// False when the file can hold no tag read here, found from a few of its
// bytes: a format not read here, or an MPEG or WAV file that opens straight
// on its sound and carries no tag chunk or APE tag (most files made without
// tags, and every file with ID3v1 only). TagLib is then not even loaded.
bool MayHoldOtherTag(const std::string &pathBytes);

// The tag of the file whose path is these bytes. TagLib lives in a module of
// its own (libkestrune-tags.so, found through the program's run path), loaded
// at the first call, so that it is not loaded before a file plays; a module
// that cannot be loaded gives empty tags, as a file TagLib cannot read does.
OtherTag ReadOtherTag(const std::string &pathBytes);
// Where ReadOtherTag looks for its module, as openModule takes it; tests point it elsewhere.
void setOtherTagsModule(const std::string &module);

// The same, read here with TagLib: what the module runs.
OtherTag ReadOtherTagWithTagLib(const std::string &pathBytes);

// The same from a file's bytes in memory; `extension` (without the dot) picks the format.
OtherTag ReadOtherTagFromMemory(const QByteArray &bytes, QStringView extension);

// An ID3v2 text marked ISO-8859-1: valid UTF-8 holding a non-ASCII character
// is UTF-8; else valid CP932 holding a double-byte character is CP932 (many
// Japanese encoders wrote Shift_JIS there); anything else is Latin-1.
QString DecodeLatin1Frame(const QByteArray &bytes);

// An ID3v2 genre: "13", "(13)" and "(13)Pop" are genre 13 of the genre table;
// any other text stays as it is.
QString GenreText(const QString &genre);

// The year from a date: its first run of four digits, empty when it has none.
QString YearOf(const QString &date);

} // namespace kestrune

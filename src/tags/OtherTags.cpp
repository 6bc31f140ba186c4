/*
 * Reads title, artist, album, year, comment, genre and one cover picture from the richer tag
 * formats through TagLib. The format is chosen from the file extension, not the content. The path
 * and in-memory entry points both build a TagLib stream, hand it to readStream to pick a
 * per-format reader, and pass the result through finished, which caps the text lengths. Each
 * reader maps its container's native keys onto OtherTag, and YearOf, GenreText and
 * DecodeLatin1Frame normalise what they find. No state is kept between calls, and every exception
 * becomes an empty tag.
 */
#include "tags/OtherTags.h"

#include "platform/Cp932.h"
#include "tags/GenreTable.h"

#include <QStringDecoder>
#include <QStringList>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <sys/stat.h>

namespace kestrune {
namespace {

// A cell of the strip is one line: a tag's megabytes of text would only stall the window.
constexpr qsizetype kMaxText = 4096;
// Beyond this an embedded "picture" is not worth keeping for the media controls.
constexpr unsigned kMaxPicture = 32u * 1024 * 1024;

// Separator for fields that hold several values, such as two artists.
const QString kJoin = QStringLiteral(" / ");

// The limit counts UTF-16 code units, not bytes.
QString cut(QString text)
{
    if (text.size() > kMaxText)
        text.truncate(kMaxText);
    return text;
}

// to8Bit(true) yields UTF-8 bytes, which fromStdString decodes as UTF-8.
QString qs(const TagLib::String &s) { return QString::fromStdString(s.to8Bit(true)); }

// Empty values are dropped before joining, so "A", "", "B" gives "A / B". An empty list gives an
// empty string.
QString joined(const TagLib::StringList &list)
{
    QStringList parts;
    for (const TagLib::String &s : list)
        if (!s.isEmpty())
            parts << qs(s);
    return parts.join(kJoin);
}

// An oversized picture comes back empty, which is the same as having no picture at all.
QByteArray bytesOf(const TagLib::ByteVector &v)
{
    if (v.size() > kMaxPicture)
        return {};
    return QByteArray(v.data(), qsizetype(v.size()));
}

// A text that TagLib read as ISO-8859-1: its bytes are exactly the characters' codes.
QString id3Text(const TagLib::String &s, bool latin1)
{
    // Only ISO-8859-1 frames take the guessing path, since other encodings declare their charset.
    if (!latin1)
        return qs(s);
    // Re-encoding to Latin1 recovers the frame's original bytes one for one, so DecodeLatin1Frame
    // can guess what they really were.
    const TagLib::ByteVector raw = s.data(TagLib::String::Latin1);
    return DecodeLatin1Frame(QByteArray(raw.data(), qsizetype(raw.size())));
}

// --- ID3v2 ---

QStringList textFields(const TagLib::ID3v2::Tag &tag, const char *id)
{
    // The lookup returns the fields of the first text frame of this id that has any non-empty
    // field. Later frames are consulted only when earlier ones are blank.
    const TagLib::ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto it = frames.find(id);
    if (it == frames.end())
        return {};
    for (TagLib::ID3v2::Frame *frame : it->second) {
        const auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame);
        if (!text)
            continue;
        const bool latin1 = text->textEncoding() == TagLib::String::Latin1;
        QStringList fields;
        for (const TagLib::String &f : text->fieldList())
            if (!f.isEmpty())
                fields << id3Text(f, latin1);
        if (!fields.isEmpty())
            return fields;
    }
    return {};
}

QString id3Genre(const TagLib::ID3v2::Tag &tag)
{
    const QStringList fields = textFields(tag, "TCON");
    QStringList names;
    // Holds the number from the previous field, or -1, so that only the field directly after a
    // number can be swallowed.
    int lastNumber = -1;
    for (const QString &f : fields) {
        // "(13)Pop" may arrive split as "13" and "Pop": the name is shown once.
        if (lastNumber >= 0 && TagLib::ID3v1::genreIndex(TagLib::String(f.toStdString(), TagLib::String::UTF8))
                                   == lastNumber) {
            // Resetting here means only one name is skipped per number. For "13", "Pop", "Pop",
            // the third field is kept.
            lastNumber = -1;
            continue;
        }
        // The shown name comes from this program's table through GenreText. TagLib's list is used
        // only to recognise the duplicate.
        const QString name = GenreText(f);
        bool numeric = false;
        const int n = f.toInt(&numeric);
        lastNumber = numeric ? n : -1;
        names << name;
    }
    return names.join(kJoin);
}

QString id3Comment(const TagLib::ID3v2::Tag &tag)
{
    // The choice prefers the first comment with an empty description. Failing that, it takes the
    // first whose description does not start with "iTun". When there is neither, the result is an
    // empty string.
    const TagLib::ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto it = frames.find("COMM");
    if (it == frames.end())
        return {};
    const TagLib::ID3v2::CommentsFrame *chosen = nullptr;
    for (TagLib::ID3v2::Frame *frame : it->second) {
        const auto *c = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame);
        if (!c)
            continue;
        // The plain comment has no description; encoders keep their own data in described ones.
        if (c->description().isEmpty()) {
            chosen = c;
            break;
        }
        if (!chosen && !c->description().startsWith("iTun"))
            chosen = c;
    }
    return chosen ? id3Text(chosen->text(), chosen->textEncoding() == TagLib::String::Latin1) : QString();
}

QByteArray id3Picture(const TagLib::ID3v2::Tag &tag)
{
    // A front cover wins as soon as one is seen. Otherwise the first non-empty picture of any type
    // is used.
    const TagLib::ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto it = frames.find("APIC");
    if (it == frames.end())
        return {};
    const TagLib::ID3v2::AttachedPictureFrame *chosen = nullptr;
    for (TagLib::ID3v2::Frame *frame : it->second) {
        const auto *p = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!p || p->picture().isEmpty())
            continue;
        if (p->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            chosen = p;
            break;
        }
        if (!chosen)
            chosen = p;
    }
    return chosen ? bytesOf(chosen->picture()) : QByteArray();
}

OtherTag fromId3v2(const TagLib::ID3v2::Tag *tag)
{
    OtherTag t;
    // A null tag and a tag with no frames both give an all-empty OtherTag.
    if (!tag || tag->isEmpty())
        return t;
    t.Title = textFields(*tag, "TIT2").join(kJoin);
    t.Artist = textFields(*tag, "TPE1").join(kJoin);
    t.Album = textFields(*tag, "TALB").join(kJoin);
    // TDRC is the ID3v2.4 recording time and TYER the ID3v2.3 year, so newer tags are tried first.
    // Only the first value of each is used.
    QString date = textFields(*tag, "TDRC").value(0);
    if (date.isEmpty())
        date = textFields(*tag, "TYER").value(0);
    t.Year = YearOf(date);
    t.Comment = id3Comment(*tag);
    t.Genre = id3Genre(*tag);
    t.Picture = id3Picture(*tag);
    return t;
}

// --- Vorbis comments, APE, MP4, the rest ---

template <class Pictures>
QByteArray flacPicture(const Pictures &pictures)
{
    const TagLib::FLAC::Picture *chosen = nullptr;
    for (const TagLib::FLAC::Picture *p : pictures) {
        if (!p || p->data().isEmpty())
            continue;
        if (p->type() == TagLib::FLAC::Picture::FrontCover) {
            chosen = p;
            break;
        }
        if (!chosen)
            chosen = p;
    }
    return chosen ? bytesOf(chosen->data()) : QByteArray();
}

OtherTag fromXiph(TagLib::Ogg::XiphComment *tag)
{
    OtherTag t;
    if (!tag)
        return t;
    const TagLib::Ogg::FieldListMap &fields = tag->fieldListMap();
    auto field = [&](const char *key) {
        const auto it = fields.find(key);
        return it == fields.end() ? QString() : joined(it->second);
    };
    t.Title = field("TITLE");
    t.Artist = field("ARTIST");
    t.Album = field("ALBUM");
    // YEAR is only a fallback for tags without DATE, and DESCRIPTION likewise stands in for an
    // empty COMMENT.
    QString date = field("DATE");
    if (date.isEmpty())
        date = field("YEAR");
    t.Year = YearOf(date);
    t.Comment = field("COMMENT");
    if (t.Comment.isEmpty())
        t.Comment = field("DESCRIPTION");
    t.Genre = field("GENRE");
    t.Picture = flacPicture(tag->pictureList());
    return t;
}

OtherTag fromApe(const TagLib::APE::Tag *tag)
{
    OtherTag t;
    if (!tag)
        return t;
    const TagLib::APE::ItemListMap &items = tag->itemListMap();
    auto item = [&](const char *key) {
        const auto it = items.find(key);
        // Binary and locator items are treated as absent, so a non-text TITLE gives an empty
        // title.
        return it == items.end() || it->second.type() != TagLib::APE::Item::Text ? QString() : joined(it->second.values());
    };
    t.Title = item("TITLE");
    t.Artist = item("ARTIST");
    t.Album = item("ALBUM");
    t.Year = YearOf(item("YEAR"));
    t.Comment = item("COMMENT");
    t.Genre = item("GENRE");
    // A binary item: a file name, a NUL, then the picture's bytes.
    const auto cover = items.find("COVER ART (FRONT)");
    if (cover != items.end() && cover->second.type() == TagLib::APE::Item::Binary) {
        const TagLib::ByteVector data = cover->second.binaryData();
        // Given "cover.jpg", a NUL and then the image, the NUL sits at index 9 and the picture
        // starts at index 10. With no NUL there is no picture.
        const int nul = data.find(TagLib::ByteVector(1, '\0'));
        if (nul >= 0)
            t.Picture = bytesOf(data.mid(unsigned(nul) + 1));
    }
    return t;
}

OtherTag fromMp4(const TagLib::MP4::Tag *tag)
{
    OtherTag t;
    if (!tag)
        return t;
    auto item = [&](const char *key) {
        return tag->contains(key) ? joined(tag->item(key).toStringList()) : QString();
    };
    t.Title = item("\251nam");
    t.Artist = item("\251ART");
    t.Album = item("\251alb");
    t.Year = YearOf(item("\251day"));
    t.Comment = item("\251cmt");
    t.Genre = item("\251gen");
    // Only the first non-empty cover is taken, whatever its image format.
    if (tag->contains("covr"))
        for (const TagLib::MP4::CoverArt &art : tag->item("covr").toCoverArtList())
            if (!art.data().isEmpty()) {
                t.Picture = bytesOf(art.data());
                break;
            }
    return t;
}

OtherTag fromPlain(const TagLib::Tag *tag)
{
    OtherTag t;
    if (!tag)
        return t;
    t.Title = qs(tag->title());
    t.Artist = qs(tag->artist());
    t.Album = qs(tag->album());
    // TagLib reports a missing year as 0, and that case must give an empty text rather than a
    // bogus year.
    t.Year = tag->year() ? YearOf(QString::number(tag->year())) : QString();
    t.Comment = qs(tag->comment());
    t.Genre = qs(tag->genre());
    return t;
}

OtherTag fromMpeg(TagLib::IOStream *stream)
{
    // The final false asks TagLib not to read audio properties, since only tags are needed.
    TagLib::MPEG::File f(stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (f.hasID3v2Tag()) {
        OtherTag t = fromId3v2(f.ID3v2Tag());
        // The reader falls back to APE only when the ID3v2 tag yields nothing in any field that
        // OtherTag::isEmpty checks.
        if (!t.isEmpty())
            return t;
    }
    return f.hasAPETag() ? fromApe(f.APETag()) : OtherTag();
}

OtherTag fromOgg(TagLib::IOStream *stream)
{
    // Each isSupported probe inspects the stream's content, so the Ogg codecs are tried in turn.
    // An Ogg file of another codec gives an empty tag.
    if (TagLib::Ogg::Vorbis::File::isSupported(stream)) {
        TagLib::Ogg::Vorbis::File f(stream, false);
        return fromXiph(f.tag());
    }
    if (TagLib::Ogg::Opus::File::isSupported(stream)) {
        TagLib::Ogg::Opus::File f(stream, false);
        return fromXiph(f.tag());
    }
    if (TagLib::Ogg::FLAC::File::isSupported(stream)) {
        TagLib::Ogg::FLAC::File f(stream, false);
        return fromXiph(f.tag());
    }
    if (TagLib::Ogg::Speex::File::isSupported(stream)) {
        TagLib::Ogg::Speex::File f(stream, false);
        return fromXiph(f.tag());
    }
    return {};
}

OtherTag fromFlac(TagLib::IOStream *stream)
{
    TagLib::FLAC::File f(stream, TagLib::ID3v2::FrameFactory::instance(), false);
    OtherTag t;
    // A Vorbis comment is preferred over ID3v2, and the two are never merged.
    if (f.hasXiphComment())
        t = fromXiph(f.xiphComment());
    else if (f.hasID3v2Tag())
        t = fromId3v2(f.ID3v2Tag());
    // A Xiph comment may already carry a picture. FLAC picture blocks are read only when it does
    // not.
    if (t.Picture.isEmpty())
        t.Picture = flacPicture(f.pictureList());
    return t;
}

OtherTag readStream(TagLib::IOStream *stream, QStringView ext)
{
    // Each TagLib file object lives only inside its case and borrows the stream from the caller.
    // Extensions mapped to None, or to nothing, give an empty tag.
    switch (OtherTagFormatOf(ext)) {
    case OtherTagFormat::Mpeg:
        return fromMpeg(stream);
    case OtherTagFormat::Flac:
        return fromFlac(stream);
    case OtherTagFormat::Ogg:
        return fromOgg(stream);
    case OtherTagFormat::Mp4: {
        TagLib::MP4::File f(stream, false);
        return fromMp4(f.tag());
    }
    case OtherTagFormat::Ape: {
        TagLib::APE::File f(stream, false);
        return f.hasAPETag() ? fromApe(f.APETag()) : OtherTag();
    }
    case OtherTagFormat::WavPack: {
        TagLib::WavPack::File f(stream, false);
        return f.hasAPETag() ? fromApe(f.APETag()) : OtherTag();
    }
    case OtherTagFormat::Aiff: {
        TagLib::RIFF::AIFF::File f(stream, false);
        return f.hasID3v2Tag() ? fromId3v2(f.tag()) : OtherTag();
    }
    case OtherTagFormat::Wav: {
        TagLib::RIFF::WAV::File f(stream, false);
        if (f.hasID3v2Tag())
            return fromId3v2(f.ID3v2Tag());
        return f.hasInfoTag() ? fromPlain(f.InfoTag()) : OtherTag();
    }
    case OtherTagFormat::None:
        break;
    }
    return {};
}

OtherTag finished(OtherTag t)
{
    // Picture is left out on purpose because bytesOf already limits it.
    for (QString *f : {&t.Title, &t.Artist, &t.Album, &t.Year, &t.Comment, &t.Genre})
        *f = cut(*f);
    return t;
}

} // namespace

OtherTag ReadOtherTagWithTagLib(const std::string &pathBytes)
{
    try {
        // A pipe or a device would block the read.
        struct stat st;
        // Checking with stat before opening keeps non-regular files away from TagLib. A missing
        // file also ends here with an empty tag.
        if (::stat(pathBytes.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return {};
        // The true opens the stream read-only, so files that may not be written can still be read.
        TagLib::FileStream stream(pathBytes.c_str(), true);
        if (!stream.isOpen())
            return {};
        return finished(readStream(&stream, ExtensionOf(pathBytes)));
    } catch (...) {
        return {};
    }
}

OtherTag ReadOtherTagFromMemory(const QByteArray &bytes, QStringView extension)
{
    try {
        // The stream lives only for this call, and TagLib reads from the in-memory vector exactly
        // as it would from a file.
        TagLib::ByteVectorStream stream(TagLib::ByteVector(bytes.constData(), unsigned(bytes.size())));
        return finished(readStream(&stream, extension));
    } catch (...) {
        return {};
    }
}

// The guess runs in a fixed order: pure ASCII is read as Latin1; bytes that are valid UTF-8 are
// read as UTF-8, so C3 A9 gives é; plausible CP932 is read as CP932; anything left over falls back
// to Latin1.
QString DecodeLatin1Frame(const QByteArray &bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes);

    // A stateless decoder judges just these bytes, and hasError reports any invalid or truncated
    // sequence in them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError())
        return asUtf8;

    int doubleBytes = 0;
    bool whole = true;
    // This counts double-byte pairs by skipping each lead byte's partner. A lead byte in the last
    // position means the text cannot be whole CP932.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (cp932::isLeadByte(uchar(bytes[i]))) {
            if (i + 1 >= bytes.size()) {
                whole = false;
                break;
            }
            ++doubleBytes;
            ++i;
        }
    }
    // Text with no pairs at all, only single-byte high codes, stays Latin1.
    if (whole && doubleBytes > 0) {
        const QString asCp932 = cp932::decode(bytes);
        // Unmapped pairs, user-defined characters and C1 controls are no Japanese text.
        const bool clean = std::none_of(asCp932.begin(), asCp932.end(), [](QChar ch) {
            const char16_t u = ch.unicode();
            return u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF) || (u >= 0x80 && u <= 0x9F);
        });
        if (clean)
            return asCp932;
    }
    return QString::fromLatin1(bytes);
}

namespace {

// QChar::isDigit would also accept digits from other scripts, which neither function wants.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

// Read by hand: a regular expression here brought in the whole pattern engine
// and its compiled code for two short patterns.
QString GenreText(const QString &genre)
{
    const qsizetype end = genre.size();
    qsizetype i = 0;
    while (i < end && genre[i].isSpace())
        ++i;
    const bool bracketed = i < end && genre[i] == u'(';
    if (bracketed)
        ++i;
    int number = 0;
    const qsizetype first = i;
    // The loop may read a fourth digit so that "1234" can be rejected rather than read as 123.
    while (i < end && isAsciiDigit(genre[i]) && i - first < 4)
        number = number * 10 + (genre[i++].unicode() - u'0');
    const qsizetype digits = i - first;
    if (digits == 0 || digits > 3)
        return genre;
    if (bracketed) {
        if (i == end || genre[i] != u')')
            return genre; // anything may follow "(13)"
    } else {
        while (i < end && genre[i].isSpace())
            ++i;
        if (i != end)
            return genre;
    }
    // Numbers in the table's gaps, such as 200, still go through GenreName and show its fallback
    // name.
    return number <= 255 ? GenreName(std::int16_t(number)) : genre;
}

// Returns the first run of four consecutive ASCII digits: "2004-05-01" gives "2004", "12345" gives
// "1234", and "98" or "" give an empty string.
QString YearOf(const QString &date)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < date.size(); ++i) {
        run = isAsciiDigit(date[i]) ? run + 1 : 0;
        if (run == 4)
            return date.mid(i - 3, 4);
    }
    return {};
}

} // namespace kestrune

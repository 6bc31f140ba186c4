/*
 * Builds tag bytes for test files. ID3v2 frames and headers are put together by hand from
 * big-endian and syncsafe integers and then prepended to an existing audio file. writeTags passes
 * plain fields through TagLib's property map and adds a cover through each format's own TagLib
 * call. pngOfSize makes a minimal PNG whose chunk checksums are computed here, padded up to a
 * requested size.
 */
#include "TagFixtures.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace kestrune::test {
namespace {

QByteArray be32(quint32 v)
{
    const char out[4] = {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
    return QByteArray(out, 4);
}

QByteArray syncsafe(quint32 v)
{
    // Seven bits per byte with the top bit clear; for example, 200 gives 0x00 0x00 0x01 0x48. Bits
    // above the 28th are lost.
    const char out[4] = {char(v >> 21 & 0x7F), char(v >> 14 & 0x7F), char(v >> 7 & 0x7F), char(v & 0x7F)};
    return QByteArray(out, 4);
}

quint32 crc32(const QByteArray &bytes)
{
    // The bitwise reflected CRC-32, with the usual starting value and final inversion, as PNG
    // chunks carry.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The checksum covers type and data but not the length field.
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

TagLib::String ts(const QString &s) { return TagLib::String(s.toStdString(), TagLib::String::UTF8); }

} // namespace

// The text is neither converted nor terminated here.
QByteArray textPayload(int encoding, const QByteArray &text) { return char(encoding) + text; }

QByteArray utf16Bom(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    // Byte order follows the little-endian BOM. Each UTF-16 unit is written on its own, so a
    // surrogate pair becomes two units.
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

QByteArray commentPayload(int encoding, const QByteArray &text)
{
    // This terminates the empty description: two zero bytes for the UTF-16 encodings, one for the
    // others. For encoding 1 the BOM comes first.
    const QByteArray end = encoding == 1 || encoding == 2 ? QByteArray(2, '\0') : QByteArray(1, '\0');
    const QByteArray bom = encoding == 1 ? QByteArray("\xFF\xFE", 2) : QByteArray();
    return char(encoding) + QByteArray("jpn") + bom + end + text;
}

QByteArray picturePayload(const QByteArray &mime, const QByteArray &picture)
{
    // Encoding byte 0, the MIME type and its terminator, picture type 3, an empty description,
    // then the data.
    return QByteArray(1, '\0') + mime + '\0' + char(3) + QByteArray(1, '\0') + picture;
}

QByteArray id3v2Tag(int version, const QList<Id3Frame> &frames)
{
    QByteArray body;
    for (const Id3Frame &f : frames) {
        const quint32 n = quint32(f.payload.size());
        // Version 2.2 uses a 3-byte id and a 3-byte size. Version 2.3 uses a plain 4-byte size and
        // 2.4 a syncsafe one, each followed by two zero flag bytes.
        if (version == 2)
            body += f.id.left(3) + be32(n).right(3) + f.payload;
        else
            body += f.id.left(4) + (version == 4 ? syncsafe(n) : be32(n)) + QByteArray(2, '\0') + f.payload;
    }
    // The header's syncsafe size counts only the frames, not the 10-byte header itself.
    return QByteArray("ID3") + char(version) + QByteArray(2, '\0') + syncsafe(quint32(body.size())) + body;
}

bool prependTo(const QString &path, const QByteArray &tag)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The whole file is read into memory and then rewritten. The result is true only when every
    // byte was written.
    const QByteArray audio = f.readAll();
    f.close();
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(tag + audio) == tag.size() + audio.size();
}

bool writeTags(const QString &path, const PlainTags &t)
{
    const QByteArray name = QFile::encodeName(path);
    // false: audio properties are not read, since only the tag is needed.
    TagLib::FileRef ref(name.constData(), false);
    if (ref.isNull())
        return false;
    TagLib::PropertyMap map;
    const std::pair<const char *, const QString *> fields[] = {{"TITLE", &t.title},   {"ARTIST", &t.artist},
                                                               {"ALBUM", &t.album},   {"DATE", &t.date},
                                                               {"COMMENT", &t.comment}, {"GENRE", &t.genre}};
    // Empty fields are left out of the map.
    for (const auto &[key, value] : fields)
        if (!value->isEmpty())
            map.insert(key, TagLib::StringList(ts(*value)));
    ref.file()->setProperties(map);
    if (!t.picture.isEmpty()) {
        const TagLib::ByteVector data(t.picture.constData(), unsigned(t.picture.size()));
        // Each call makes a new picture, because addPicture takes ownership of the one it is
        // given.
        auto flacPicture = [&] {
            auto *p = new TagLib::FLAC::Picture;
            p->setType(TagLib::FLAC::Picture::FrontCover);
            p->setMimeType("image/png");
            p->setData(data);
            return p;
        };
        // A cover is added only for FLAC, MP4, Vorbis and Opus files; for other formats the
        // picture is dropped.
        if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(ref.file()))
            flac->addPicture(flacPicture());
        else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(ref.file()))
            mp4->tag()->setItem("covr", TagLib::MP4::CoverArtList().append(
                                             TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, data)));
        else if (auto *ogg = dynamic_cast<TagLib::Ogg::Vorbis::File *>(ref.file()))
            ogg->tag()->addPicture(flacPicture());
        else if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(ref.file()))
            opus->tag()->addPicture(flacPicture());
    }
    return ref.save();
}

QByteArray pngOfSize(int size)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png += pngChunk("IHDR", be32(1) + be32(1) + QByteArray("\x08\x00\x00\x00\x00", 5));
    // One grey pixel, deflate-stored.
    png += pngChunk("IDAT", QByteArray("\x78\x01\x01\x02\x00\xFD\xFF\x00\x80\x00\x82\x00\x81", 13));
    // Subtracts the 12-byte overhead of the padding chunk and of the empty IEND chunk. The first
    // 58 bytes are fixed, so size 1000 gives pad 918 and exactly 1000 bytes. When pad is not
    // positive, no padding chunk is added.
    const int pad = size - png.size() - 12 - 12;
    if (pad > 0)
        png += pngChunk("prVt", QByteArray(pad, 'k'));
    png += pngChunk("IEND", {});
    return png;
}

} // namespace kestrune::test

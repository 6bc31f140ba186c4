#pragma once
// Tags written into test files: ID3v2 tags built byte by byte (each version,
// each text encoding, bytes no encoder would write), and the other formats'
// tags written with TagLib.
#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrune::test {

struct Id3Frame {
    QByteArray id;      // "TIT2"; three letters for version 2.2
    QByteArray payload; // everything after the frame header
};

// A text frame's payload: the encoding byte (0 ISO-8859-1, 1 UTF-16 with BOM,
// 2 UTF-16BE, 3 UTF-8) and the text's bytes as given.
QByteArray textPayload(int encoding, const QByteArray &text);
// The text as UTF-16 with a little-endian BOM (encoding 1).
QByteArray utf16Bom(const QString &text);
// A COMM payload: encoding, language "jpn", empty description, text.
QByteArray commentPayload(int encoding, const QByteArray &text);
// An APIC payload holding a front cover.
QByteArray picturePayload(const QByteArray &mime, const QByteArray &picture);

// A whole ID3v2 tag of version 2, 3 or 4.
QByteArray id3v2Tag(int version, const QList<Id3Frame> &frames);

// Prepends `tag` to the file.
bool prependTo(const QString &path, const QByteArray &tag);

struct PlainTags {
    QString title, artist, album, date, comment, genre;
    QByteArray picture; // a front cover, where the format keeps one
};
// Writes the fields with TagLib into a FLAC, Ogg, Opus, M4A, WavPack or APE file.
bool writeTags(const QString &path, const PlainTags &tags);

// A small but valid PNG picture of `size` bytes or more (padded in a private chunk).
QByteArray pngOfSize(int size);

} // namespace kestrune::test

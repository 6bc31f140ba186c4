#pragma once
// The ID3v1 tag: the 128 bytes at the end of an audio file ("TAG", title 30,
// artist 30, album 30, year 4, comment 30, genre byte), texts in CP932 filled
// up with NUL bytes. No state is kept between calls; every failure is thrown
// as a Failure (system errors carry errno and its text), nothing is caught.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestrune {

struct ID3Tag {
    QString Version; // "ID3v1"; "None" for a file over 128 bytes without a tag; empty for 128 bytes or less
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Comment;
    QString Genre; // a genre name, never a number
};

// Reads the tag of the file at path. Texts are cut at their first NUL and
// stripped of leading and trailing U+0020; other fields are empty unless
// Version is "ID3v1".
ID3Tag ID3Read(const QString &path);

// Writes Title to Genre of tag over the file's tag, or appends one when it has
// none. Version is ignored. A failed write puts the file back as it was.
bool ID3Write(const QString &path, const ID3Tag &tag);

// Removes the tag of a tagged file by cutting its last 128 bytes off in
// place and flushing the file, so it is always either whole or exactly
// without its tag; the file stays the same file (links, owner, mode,
// extended attributes). Untagged files are not touched, even when they may
// not be written.
void ID3Delete(const QString &path);

// The text up to its first NUL character.
QString CutAtNull(const QString &text);

// The CP932 form of text cut or NUL-filled to exactly width bytes; a
// double-byte character that would straddle the end is left out.
QByteArray FitBytes(const QString &text, std::int16_t width);

} // namespace kestrune

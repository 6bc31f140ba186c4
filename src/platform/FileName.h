#pragma once
// File names are bytes, in no particular encoding. Inside the program a name
// or a path is a QString that holds each valid UTF-8 character as itself and
// each byte that is not part of one as a lone surrogate U+DC80..U+DCFF (the
// "surrogateescape" mapping). Bytes -> text -> bytes is exact for every name,
// so two names that differ on disk never become one in the program.
//
// Such a string goes back to the file system only through pathBytes() (or
// encodePath()); Qt's own conversion (QFile::encodeName, QFileInfo, QDir,
// QUrl::fromLocalFile) would lose the escaped bytes, so those classes never
// see a path that may hold one.
//
// What the user sees is displayName(): a name that is not UTF-8 but is valid
// CP932 shows as CP932 (old Japanese archives), anything else undecodable as
// U+FFFD. Display text is never turned back into a path.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace kestrune {

// A name or path from the file system as the program holds it.
QString nameText(std::string_view bytes);
inline QString nameText(const QByteArray &bytes) { return nameText(std::string_view(bytes.constData(), size_t(bytes.size()))); }

// The exact bytes of a name or path that nameText() gave; other text as UTF-8.
std::string pathBytes(QStringView path);
// The same into `out`, which holds at least maxPathBytes(path.size()) bytes;
// returns the number written (no NUL is added).
qsizetype encodePath(QStringView path, char *out);
constexpr qsizetype maxPathBytes(qsizetype units) { return units * 3; }

// True when the text holds a byte that is not valid UTF-8.
bool hasEscapedBytes(QStringView path);

// The text to show for a name or path, decided for each "/"-separated part.
QString displayName(QStringView path);
// The same; a path without escaped bytes comes back shared, without a copy.
QString displayName(const QString &path);

// A "file://" URL naming exactly the file at an absolute path.
QByteArray fileUrl(QStringView path);

} // namespace kestrune

#pragma once
// RootList.txt: the root folders, one path per line, in the user's order,
// duplicates kept. Written in UTF-8 with CR LF after every line (an empty list
// is an empty file) and replaced atomically; read as UTF-8 when the bytes are
// valid UTF-8, else as CP932. A line ends at CR LF, CR or LF; a last line
// without an end is still a line.
//
// A line whose exact bytes name an existing folder names that folder, in any
// encoding (file names are bytes), and is written back with the same bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrune {

inline const QString kRootListName = QStringLiteral("RootList.txt");

QStringList parseRootList(const QByteArray &bytes);
QByteArray rootListBytes(const QStringList &entries);

// Throw Failure (errno, its text and the file's path).
QStringList readRootList(const QString &path);
void writeRootList(const QString &path, const QStringList &entries);

} // namespace kestrune

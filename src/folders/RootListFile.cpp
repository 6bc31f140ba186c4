#include "folders/RootListFile.h"

#include "platform/Cp932.h"
#include "platform/FileSystem.h"

#include <vector>

namespace kestrune {

namespace {

// CR and LF never occur inside a UTF-8 or CP932 character: lines split as bytes.
QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(bytes.mid(start));
    return lines;
}

} // namespace

QStringList parseRootList(const QByteArray &bytes)
{
    const QList<QByteArray> raw = splitLines(bytes);
    QStringList lines;
    lines.reserve(raw.size());
    // A line naming an existing folder by its exact bytes names that folder;
    // the others are text in the encoding of the rest of the file.
    std::vector<bool> exact(size_t(raw.size()), false);
    QByteArray rest;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        exact[size_t(i)] = !raw[i].isEmpty() && folderExists(nameText(raw[i]));
        if (!exact[size_t(i)])
            rest += raw[i] + '\n';
    }
    const bool utf8 = !hasEscapedBytes(nameText(rest));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (exact[size_t(i)])
            lines.append(nameText(raw[i]));
        else
            lines.append(utf8 ? QString::fromUtf8(raw[i]) : cp932::decode(raw[i]));
    }
    return lines;
}

QByteArray rootListBytes(const QStringList &entries)
{
    QByteArray out;
    for (const QString &e : entries) {
        out += QByteArray::fromStdString(pathBytes(e));
        out += "\r\n";
    }
    return out;
}

QStringList readRootList(const QString &path) { return parseRootList(readWholeFile(path)); }

void writeRootList(const QString &path, const QStringList &entries)
{
    writeFileAtomically(path, rootListBytes(entries));
}

} // namespace kestrune

#include "folders/RootListFile.h"

#include "platform/Cp932.h"
#include "platform/FileSystem.h"

namespace kestrune {

QStringList splitRootListLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList parseRootList(const QByteArray &bytes) { return splitRootListLines(cp932::decodeFileText(bytes)); }

QByteArray rootListBytes(const QStringList &entries)
{
    QByteArray out;
    for (const QString &e : entries) {
        out += e.toUtf8();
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

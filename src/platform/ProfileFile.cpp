/*
 * Keeps an .ini file as a list of lines, each holding its raw bytes, its line ending and its
 * decoded text. parse splits the bytes and bytes() joins them back, so a file that is read and
 * written with no edits comes out byte for byte the same. Lookups scan the decoded texts:
 * findSection finds the first matching header, findKey searches from there up to the next header,
 * and value trims, unquotes and cuts the result. setValue rewrites, inserts or appends lines, and
 * load and save turn failures into an empty profile or false.
 */
#include "platform/ProfileFile.h"

#include "platform/Cp932.h"
#include "platform/FileSystem.h"

#include <QStringDecoder>

namespace kestrune {
namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Only spaces and tabs are trimmed; any other whitespace stays part of the name.
QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// "[name]" -> name; anything else -> null view.
QStringView sectionName(QStringView line)
{
    const QStringView t = trimmed(line);
    if (t.isEmpty() || t[0] != u'[')
        return {};
    // Text after the first ']' is ignored, so "[a] ; note" names a.
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return {};
    return trimmed(t.mid(1, close - 1));
}

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

ProfileFile ProfileFile::load(const QString &path)
{
    // Qt's file classes would lose the bytes of a folder name that is not UTF-8.
    try {
        return ProfileFile(readWholeFile(path));
    } catch (const Failure &) {
        return {};
    }
}

void ProfileFile::parse(const QByteArray &bytes)
{
    lines_.clear();
    // Each line keeps its bytes; only the lines the program writes are made
    // anew, in CP932. A line is read as UTF-8 when it is valid UTF-8 (a hand
    // edit), else as CP932, so a file that mixes both still matches.
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype i = start;
        // A line ends at CR or LF, and a CR LF pair counts as one ending. "a\r\nb" gives two
        // lines, while "a\n\rb" gives three, the middle one empty.
        while (i < n && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        Line line;
        line.raw = bytes.mid(start, i - start);
        if (i < n) {
            if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                line.ending = QByteArrayLiteral("\r\n");
            else
                line.ending = bytes.mid(i, 1);
        }
        // A fresh stateless decoder is made for each line, so hasError reflects only this line's
        // bytes.
        auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8(line.raw);
        line.text = utf8.hasError() ? cp932::decode(line.raw) : asUtf8;
        // A byte-order mark is dropped from the first line's text only; its bytes stay in raw and
        // are written back.
        if (lines_.empty() && line.text.startsWith(QChar(0xFEFF)))
            line.text.remove(0, 1);
        start = i + line.ending.size();
        lines_.push_back(std::move(line));
    }
}

QByteArray ProfileFile::bytes() const
{
    QByteArray out;
    for (const Line &l : lines_) {
        out += l.raw;
        out += l.ending;
    }
    return out;
}

int ProfileFile::findSection(const QString &section) const
{
    const QStringView want = trimmed(section);
    for (int i = 0; i < int(lines_.size()); ++i) {
        const QStringView name = sectionName(lines_[i].text);
        if (!name.isNull() && sameName(name, want))
            return i;
    }
    return -1;
}

int ProfileFile::findKey(int sectionLine, const QString &key) const
{
    const QStringView want = trimmed(key);
    // The search stops at the next section header, skips lines without '=', and returns the first
    // match.
    for (int i = sectionLine + 1; i < int(lines_.size()); ++i) {
        const QStringView text = lines_[i].text;
        if (!sectionName(text).isNull())
            break;
        const qsizetype eq = text.indexOf(u'=');
        if (eq < 0)
            continue;
        if (sameName(trimmed(text.left(eq)), want))
            return i;
    }
    return -1;
}

int ProfileFile::sectionEnd(int sectionLine) const
{
    int end = sectionLine + 1;
    for (int i = sectionLine + 1; i < int(lines_.size()); ++i) {
        if (!sectionName(lines_[i].text).isNull())
            break;
        // Trailing blank lines stay after the returned index: for "[s]", "a=1", "" it returns 2,
        // so a new key follows a=1.
        if (!trimmed(lines_[i].text).isEmpty())
            end = i + 1;
    }
    return end;
}

bool ProfileFile::contains(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString ProfileFile::value(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    if (s < 0)
        return {};
    const int k = findKey(s, key);
    if (k < 0)
        return {};
    const QString &text = lines_[k].text;
    QStringView v = trimmed(QStringView(text).mid(text.indexOf(u'=') + 1));
    // Quotes are removed only when both ends hold the same mark: 'x' gives x, while 'x" stays as
    // it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    // Cut to what the read buffer holds, never leaving half a character.
    QByteArray encoded = cp932::encode(v);
    if (encoded.size() <= kValueLimit)
        return v.toString();
    qsizetype keep = 0;
    while (keep < kValueLimit) {
        // A CP932 lead byte starts a two-byte character, which is dropped whole if it would end
        // past the limit: with 1022 bytes kept and a lead byte next, keep stays 1022.
        const qsizetype w = cp932::isLeadByte(uchar(encoded[keep])) ? 2 : 1;
        if (keep + w > kValueLimit)
            break;
        keep += w;
    }
    // Count the characters those bytes came from.
    qsizetype chars = 0, bytesSeen = 0;
    // Maps the kept byte count back to characters by encoding them one at a time.
    while (chars < v.size() && bytesSeen < keep) {
        bytesSeen += cp932::encode(v.mid(chars, 1)).size();
        ++chars;
    }
    return v.left(chars).toString();
}

void ProfileFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QByteArray crlf = QByteArrayLiteral("\r\n");
    auto makeLine = [&](const QString &text) {
        Line l;
        l.raw = cp932::encode(text);
        l.text = text;
        l.ending = crlf;
        return l;
    };
    const QString keyLine = key + u'=' + value;
    int s = findSection(section);
    // A missing section is appended at the end, after the last line is given a CR LF if it had no
    // ending.
    if (s < 0) {
        if (!lines_.empty() && lines_.back().ending.isEmpty())
            lines_.back().ending = crlf;
        lines_.push_back(makeLine(u'[' + section + u']'));
        lines_.push_back(makeLine(keyLine));
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        QByteArray ending = lines_[k].ending;
        lines_[k] = makeLine(keyLine);
        // The rewritten line keeps its old ending; only a last line without one gets CR LF.
        lines_[k].ending = ending.isEmpty() ? crlf : ending;
        return;
    }
    const int at = sectionEnd(s);
    // sectionEnd returns at least s + 1, so at - 1 is the header or the section's last non-blank
    // line.
    if (lines_[at - 1].ending.isEmpty())
        lines_[at - 1].ending = crlf;
    lines_.insert(lines_.begin() + at, makeLine(keyLine));
}

bool ProfileFile::save(const QString &path) const
{
    try {
        writeFileAtomically(path, bytes());
    } catch (const Failure &) {
        return false;
    }
    return true;
}

} // namespace kestrune

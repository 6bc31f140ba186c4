/*
 * Converts between file-name bytes and the program's text form, and derives the text shown to the
 * user. nameText decodes bytes strictly as UTF-8 and escapes each byte outside a valid sequence as
 * one lone surrogate. encodePath and pathBytes reverse that exactly. displayName re-encodes each
 * part that holds an escape and tries it as CP932. fileUrl percent-encodes the exact bytes.
 */
#include "platform/FileName.h"

#include "platform/Cp932.h"

namespace kestrune {
namespace {

// An escaped byte b becomes U+DC00 + b, for example 0x82 becomes U+DC82. Only bytes from 0x80 up
// are ever escaped, because every ASCII byte is a valid sequence of length 1, so escapes stay
// within isEscape's U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

inline bool isEscape(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }
inline bool isTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at p (strict: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
int sequenceLength(const unsigned char *p, size_t left)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF)
        return left >= 2 && isTrail(p[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !isTrail(p[1]) || !isTrail(p[2]))
            return 0;
        // After E0, a second byte below A0 would encode less than U+0800 (overlong). After ED, a
        // second byte above 9F would encode a surrogate, U+D800..U+DFFF.
        if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F))
            return 0;
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !isTrail(p[1]) || !isTrail(p[2]) || !isTrail(p[3]))
            return 0;
        // After F0, a second byte below 90 would be overlong (below U+10000). After F4, a second
        // byte above 8F would exceed U+10FFFF.
        if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// One "/"-separated part that holds escaped bytes, as the user sees it.
QString displayPart(QStringView part)
{
    // Takes the CP932 text only when decoding it yields no U+FFFD. Otherwise the part keeps its
    // valid UTF-8 characters and each escape shows as U+FFFD. A real U+FFFD in the name also leads
    // to this second form.
    const std::string bytes = pathBytes(part);
    QString text = cp932::decode(bytes.data(), qsizetype(bytes.size()));
    if (!text.contains(QChar(kReplacement)))
        return text;
    text = part.toString();
    for (QChar &c : text) {
        if (isEscape(c.unicode()))
            c = QChar(kReplacement);
    }
    return text;
}

} // namespace

QString nameText(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    // ASCII names take the short path, since Latin-1 equals ASCII for those bytes.
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(bytes.data(), qsizetype(n));
    QString out;
    // Sequences of 1, 2 and 3 bytes give one unit, 4 bytes give two units, and an escaped byte
    // gives one, so n units always suffice.
    out.resize(qsizetype(n)); // never more UTF-16 units than bytes
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    qsizetype k = 0;
    for (size_t j = 0; j < i; ++j)
        dst[k++] = p[j];
    while (i < n) {
        const int len = sequenceLength(p + i, n - i);
        char32_t c = 0;
        switch (len) {
        case 0:
            // Only the first byte of a bad sequence is escaped, and decoding resumes at the next
            // byte. For example, E3 81 41 gives U+DCE3, U+DC81, 'A'.
            dst[k++] = char16_t(kEscapeBase + p[i]);
            ++i;
            continue;
        case 1:
            c = p[i];
            break;
        case 2:
            // Worked example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            c = char32_t(p[i] & 0x1F) << 6 | (p[i + 1] & 0x3F);
            break;
        case 3:
            c = char32_t(p[i] & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            break;
        default:
            c = char32_t(p[i] & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 | char32_t(p[i + 2] & 0x3F) << 6
                | (p[i + 3] & 0x3F);
            break;
        }
        i += size_t(len);
        // Code points above the BMP take a UTF-16 surrogate pair.
        if (c >= 0x10000) {
            dst[k++] = QChar::highSurrogate(c);
            dst[k++] = QChar::lowSurrogate(c);
        } else {
            dst[k++] = char16_t(c);
        }
    }
    out.truncate(k);
    return out;
}

// The inverse of nameText. The bound maxPathBytes = 3 per unit holds because a BMP unit writes at
// most 3 bytes, a pair (2 units) writes 4, an escape writes 1, and a lone surrogate writes
// U+FFFD's 3 bytes.
qsizetype encodePath(QStringView path, char *out)
{
    const char16_t *s = path.utf16();
    const qsizetype n = path.size();
    qsizetype k = 0;
    auto put = [&](char32_t c) {
        if (c < 0x80) {
            out[k++] = char(c);
        } else if (c < 0x800) {
            out[k++] = char(0xC0 | (c >> 6));
            out[k++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[k++] = char(0xE0 | (c >> 12));
            out[k++] = char(0x80 | ((c >> 6) & 0x3F));
            out[k++] = char(0x80 | (c & 0x3F));
        } else {
            out[k++] = char(0xF0 | (c >> 18));
            out[k++] = char(0x80 | ((c >> 12) & 0x3F));
            out[k++] = char(0x80 | ((c >> 6) & 0x3F));
            out[k++] = char(0x80 | (c & 0x3F));
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80) {
            out[k++] = char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            put(QChar::surrogateToUcs4(u, s[i + 1]));
            ++i;
        } else if (isEscape(u)) {
            out[k++] = char(u - kEscapeBase);
        } else if (QChar::isSurrogate(u)) {
            put(kReplacement); // a lone surrogate no file name gave
        } else {
            put(u);
        }
    }
    return k;
}

std::string pathBytes(QStringView path)
{
    // The buffer is sized for the worst case, then shrunk to the bytes actually written.
    std::string out(size_t(maxPathBytes(path.size())), '\0');
    out.resize(size_t(encodePath(path, out.data())));
    return out;
}

bool hasEscapedBytes(QStringView path)
{
    for (const QChar c : path) {
        if (isEscape(c.unicode()))
            return true;
    }
    return false;
}

QString displayName(QStringView path)
{
    if (!hasEscapedBytes(path))
        return path.toString();
    QString out;
    out.reserve(path.size());
    qsizetype start = 0;
    // Each "/"-separated part is decided on its own, so one part may show as CP932 while the
    // others keep their UTF-8. A leading "/" yields an empty first part and is kept.
    for (;;) {
        const qsizetype slash = path.indexOf(u'/', start);
        const QStringView part = path.mid(start, slash < 0 ? path.size() - start : slash - start);
        out += hasEscapedBytes(part) ? displayPart(part) : part.toString();
        if (slash < 0)
            break;
        out += u'/';
        start = slash + 1;
    }
    return out;
}

// Without escapes the caller's QString is returned as is, which avoids building a new string.
QString displayName(const QString &path) { return hasEscapedBytes(path) ? displayName(QStringView(path)) : path; }

QByteArray fileUrl(QStringView path)
{
    // The exact bytes are percent-encoded, so an escaped byte 0x82 appears as "%82" and a space as
    // "%20". Only "/", the listed characters and the unreserved ones stay literal.
    const std::string bytes = pathBytes(path);
    // Characters a URL path may hold as they are, as QUrl writes them.
    return QByteArrayLiteral("file://")
        + QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toPercentEncoding("/!$&'()*+,;=:@");
}

} // namespace kestrune

/*
 * Converts between CP932 bytes and UTF-16 through lookup tables that tables() builds once from
 * iconv on first use. Decoding reads the single-byte, lead and pair tables directly. Encoding
 * fills the reverse mapping one 256-code-point page at a time under a mutex, through a kept iconv
 * handle. decodeFileText tries strict UTF-8 first and falls back to decode.
 */
#include "platform/Cp932.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace kestrune::cp932 {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Tables built once from iconv, so every conversion after that is a lookup.
struct Tables {
    std::array<char16_t, 256> single{};        // 0 = not a single-byte character
    std::array<bool, 256> lead{};
    // One entry for each lead and trail pair, at index lead * 256 + trail; lead 0x81 with trail
    // 0x40 uses entry 0x8140.
    std::unique_ptr<char16_t[]> pair;          // [lead * 256 + trail], 0 = unmapped
    // Encoding, filled lazily one 256-code-point page at a time.
    std::array<std::unique_ptr<std::array<quint16, 256>>, 256> encodePages;
    // This stays at iconv's failure value when CP932 cannot be opened, and encodeUnit then maps
    // only ASCII.
    iconv_t toCp932 = reinterpret_cast<iconv_t>(-1);
    std::mutex encodeMutex;
};

char16_t decodeWithIconv(iconv_t cd, const char *in, size_t len, int *err)
{
    char inBuf[2] = {in[0], len > 1 ? in[1] : '\0'};
    char *inPtr = inBuf;
    size_t inLeft = len;
    char16_t out[4];
    char *outPtr = reinterpret_cast<char *>(out);
    size_t outLeft = sizeof out;
    // Resetting the state first keeps bytes left over from an earlier call from joining this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    *err = r == static_cast<size_t>(-1) ? errno : 0;
    if (*err == 0 && sizeof out - outLeft == sizeof(char16_t))
        return out[0];
    return 0;
}

Tables &tables()
{
    static Tables *t = [] {
        auto *tb = new Tables;
        tb->pair.reset(new char16_t[65536]());
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // No CP932 table: treat the text as ASCII so nothing crashes.
            for (int b = 0; b < 0x80; ++b)
                tb->single[b] = char16_t(b);
            return tb;
        }
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            int err = 0;
            const char16_t u = decodeWithIconv(cd, &c, 1, &err);
            // A lone byte reported as incomplete input (EINVAL) starts a pair; one reported as
            // invalid keeps 0 in both tables.
            if (err == EINVAL)
                tb->lead[b] = true;
            else if (err == 0)
                tb->single[b] = b == 0 ? char16_t(0) : u;
        }
        for (int l = 0; l < 256; ++l) {
            if (!tb->lead[l])
                continue;
            // Pairs that iconv rejects keep 0 and decode to U+FFFD.
            for (int tr = 0x40; tr <= 0xFC; ++tr) {
                const char in[2] = {char(l), char(tr)};
                int err = 0;
                const char16_t u = decodeWithIconv(cd, in, 2, &err);
                if (err == 0)
                    tb->pair[l * 256 + tr] = u;
            }
        }
        iconv_close(cd);
        tb->toCp932 = iconv_open("CP932", "UTF-16LE");
        return tb;
    }();
    return *t;
}

bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// 0xFFFF marks a character CP932 cannot hold; a value above 0xFF is a byte pair.
quint16 encodeUnit(Tables &t, char16_t u)
{
    // The high byte picks the page and the low byte the entry: U+3042 uses page 0x30, entry 0x42.
    auto &page = t.encodePages[u >> 8];
    if (!page) {
        std::lock_guard lock(t.encodeMutex);
        // The page is checked again under the lock, so two threads that ask for the same page fill
        // it only once.
        if (!page) {
            auto fresh = std::make_unique<std::array<quint16, 256>>();
            for (int i = 0; i < 256; ++i) {
                const char16_t cu = char16_t((u & 0xFF00) | i);
                quint16 code = 0xFFFF;
                if (t.toCp932 != reinterpret_cast<iconv_t>(-1) && (cu < 0xD800 || cu > 0xDFFF)) {
                    char16_t in[1] = {cu};
                    char *inPtr = reinterpret_cast<char *>(in);
                    size_t inLeft = sizeof in;
                    unsigned char out[8];
                    char *outPtr = reinterpret_cast<char *>(out);
                    size_t outLeft = sizeof out;
                    iconv(t.toCp932, nullptr, nullptr, nullptr, nullptr);
                    if (iconv(t.toCp932, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
                        const size_t n = sizeof out - outLeft;
                        if (n == 1)
                            code = out[0];
                        else if (n == 2)
                            code = quint16(out[0] << 8 | out[1]);
                    }
                } else if (t.toCp932 == reinterpret_cast<iconv_t>(-1) && cu < 0x80) {
                    code = cu;
                }
                (*fresh)[i] = code;
            }
            page = std::move(fresh);
        }
    }
    return (*page)[u & 0xFF];
}

} // namespace

bool isLeadByte(unsigned char byte) { return tables().lead[byte]; }

QString decode(const char *data, qsizetype size)
{
    const Tables &t = tables();
    QString out;
    // Each input byte gives at most one UTF-16 unit, so size units are enough; the string is cut
    // to the count written.
    out.resize(size);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    qsizetype n = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            dst[n++] = b;
            ++i;
        } else if (t.lead[b]) {
            // A lead byte at the end, or before a byte outside 0x40..0xFC or equal to 0x7F,
            // becomes U+FFFD on its own, and the next byte is decoded separately.
            if (i + 1 < size && isTrailByte(p[i + 1])) {
                const char16_t u = t.pair[b * 256 + p[i + 1]];
                dst[n++] = u ? u : kReplacement;
                i += 2;
            } else {
                dst[n++] = kReplacement;
                ++i;
            }
        } else {
            dst[n++] = t.single[b] ? t.single[b] : kReplacement;
            ++i;
        }
    }
    out.truncate(n);
    return out;
}

QByteArray encode(QStringView text)
{
    Tables &t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    const char16_t *s = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = s[i];
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(s[i + 1])) {
            out.append('?'); // one character outside the BMP: CP932 has none
            ++i;
            continue;
        }
        const quint16 code = encodeUnit(t, u);
        if (code == 0xFFFF)
            out.append('?');
        else if (code > 0xFF) {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        } else
            out.append(char(code));
    }
    return out;
}

QString decodeFileText(const QByteArray &bytes)
{
    // Stateless decoding of the whole buffer sets hasError on any invalid UTF-8, and the whole
    // buffer is then decoded as CP932 instead, never a mix of the two.
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(bytes);
    if (!toUtf16.hasError())
        return text;
    return decode(bytes);
}

} // namespace kestrune::cp932

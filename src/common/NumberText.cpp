/*
 * Converts between settings text and numbers. It provides a forgiving leading-number reader with
 * &H and &O literals, half-to-even rounding into 16 bits, the shortest single-precision text, and
 * a strict width parser. Input that is out of range raises Failure::overflow.
 */
#include "common/NumberText.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrune {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

double radixInteger(const std::string &s, size_t i, int radix)
{
    std::uint64_t v = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (d >= radix)
            break;
        v = v * radix + d;
        any = true;
        // The check runs after every digit, so the 64-bit accumulator never wraps; any literal
        // above 32 bits fails.
        if (v > 0xFFFFFFFFull)
            throw Failure::overflow();
    }
    if (!any)
        return 0;
    // Literals up to 16 bits are 16-bit integers, larger ones 32-bit: &HFFFF is -1.
    if (v <= 0xFFFF)
        return double(std::int16_t(std::uint16_t(v)));
    // Between 16 and 32 bits the value is read as signed 32-bit, so &HFFFFFFFF gives -1 and
    // &H10000 gives 65536.
    return double(std::int32_t(std::uint32_t(v)));
}

} // namespace

double leadingNumber(QStringView text)
{
    std::string s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        // Non-ASCII characters become DEL, which no rule accepts, so they end the number where
        // they stand.
        s.push_back(c.unicode() < 0x80 ? char(c.unicode()) : '\x7f');
    }
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            return radixInteger(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o')
            return radixInteger(s, 2, 8);
        // An ampersand without H or O is no number.
        return 0;
    }
    std::string num;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        num.push_back(s[i++]);
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) {
        num.push_back(s[i++]);
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        num.push_back(s[i++]);
        while (i < s.size() && isDigit(s[i])) {
            num.push_back(s[i++]);
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent marker without digits is dropped, so "12E" reads as 12; a D marker is turned
    // into e for strtod.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp.push_back(s[j++]);
        bool expDigits = false;
        while (j < s.size() && isDigit(s[j])) {
            exp.push_back(s[j++]);
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    const double v = std::strtod(num.c_str(), nullptr);
    if (std::isinf(v))
        throw Failure::overflow();
    return v;
}

double roundHalfEven(double value)
{
    // The rounding mode is process-wide. It is set to nearest (ties to even) for nearbyint and
    // restored afterwards, so 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    return r;
}

std::int16_t toInt16(double value)
{
    const double r = roundHalfEven(value);
    // The negated test also rejects NaN.
    if (!(r >= -32768.0 && r <= 32767.0))
        throw Failure::overflow();
    return std::int16_t(r);
}

QString singleText(float value)
{
    char buf[64];
    int precision = 7;
    // Finds the fewest significant digits that read back as the same float; 1234.5f needs five.
    for (int p = 1; p <= 7; ++p) {
        std::snprintf(buf, sizeof buf, "%.*G", p, double(value));
        if (std::strtof(buf, nullptr) == value) {
            precision = p;
            break;
        }
    }
    std::snprintf(buf, sizeof buf, "%.*G", precision, double(value));
    const double rounded = std::strtod(buf, nullptr);
    if (rounded != 0 && (std::fabs(rounded) >= 1e7 || std::fabs(rounded) < 1e-4))
        return QString::fromLatin1(buf); // exponent form, as for any very large or small number
    // Fixed notation then gets exactly `precision` significant digits: 1234.5 has exponent 3, so 5
    // - 1 - 3 = 1 decimal.
    const int exponent = rounded == 0 ? 0 : int(std::floor(std::log10(std::fabs(rounded))));
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, precision - 1 - exponent), rounded);
    QString text = QString::fromLatin1(buf);
    // Zeros are trimmed only after a point, so 1440 keeps its own.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

bool parseWidth(QStringView text, double *value)
{
    const QString t = text.trimmed().toString();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace kestrune

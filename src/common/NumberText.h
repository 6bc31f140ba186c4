#pragma once
// Number conversions of the settings file and of the file-number box.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace kestrune {

// The leading number of a text: every blank, tab and line feed removed, then an
// optional sign, digits, an optional "." and digits and an optional exponent
// ("E" or "D"); "&H" or "&O" at the start reads a hexadecimal or octal integer.
// Reading stops at the first other character; no number gives 0. Throws
// Failure::overflow() for a value no double holds.
double leadingNumber(QStringView text);

// Rounds half to even into a 16-bit signed integer; throws Failure::overflow()
// when the result does not fit.
std::int16_t toInt16(double value);

// leadingNumber then toInt16.
inline std::int16_t readInt16(QStringView text) { return toInt16(leadingNumber(text)); }

// Rounds half to even, as the stored geometry is rounded.
double roundHalfEven(double value);

// The shortest decimal text of a single-precision number: up to seven
// significant digits, a point only when there is a fraction (1440, 1234.5).
QString singleText(float value);

// A strict decimal number for a column width: blanks around it allowed, nothing
// else. False for empty text or text that is not a number.
bool parseWidth(QStringView text, double *value);

} // namespace kestrune

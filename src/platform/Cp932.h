#pragma once
// Code page 932 (Windows Shift_JIS) text conversion, through iconv's CP932 table.
// Decoding never fails: a byte sequence that is not valid CP932 becomes U+FFFD
// for that character and decoding goes on. Encoding writes "?" for a character
// that CP932 cannot hold, as Windows' own conversion does.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace kestrune::cp932 {

QString decode(const char *data, qsizetype size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

QByteArray encode(QStringView text);

// True for a byte that starts a double-byte character.
bool isLeadByte(unsigned char byte);

// Text files the program reads may be hand-edited in UTF-8: valid UTF-8 is
// read as UTF-8, anything else as CP932.
QString decodeFileText(const QByteArray &bytes);

} // namespace kestrune::cp932

#pragma once
// The genre names a tag's genre byte stands for. Number to name and name to
// number are not inverse: two numbers share "ユーロダンス", 255 reads as
// "アニメ", every number outside the table reads as "不明", and a name that is
// no row of the table is written as 12.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kestrune {

// The 152 names in table order (numbers 0 to 147, then 251 to 254), as the
// genre editor offers them.
const QStringList &GenreNames();

QString GenreName(std::int16_t number);

// The first row whose name matches exactly; 12 when none does.
std::int16_t GenreNumber(const QString &name);

} // namespace kestrune

#pragma once
// The program's font name, "ＭＳ Ｐゴシック", mapped to the Japanese Gothic faces Linux has.
#include <QString>

class QWidget;

namespace kestrune {

inline const QString kProgramFontName = QStringLiteral("ＭＳ Ｐゴシック");

// Registers the substitutions and the system font's Japanese fallback once,
// after the application exists and before the first window is built.
void installFontSubstitutions();

// Sets the font name on a widget, keeping its size.
void setProgramFont(QWidget *w);

} // namespace kestrune

#pragma once
// Places and sizes are stored in twips (1440 per inch). The screen's logical DPI
// gives the pixels: 15 twips a pixel at 96 DPI.
#include <cmath>

namespace kestrune {

constexpr double kTwipsPerInch = 1440.0;

inline double twipsPerPixel(double logicalDpi) { return logicalDpi > 0 ? kTwipsPerInch / logicalDpi : 15.0; }
inline int twipsToPixels(double twips, double logicalDpi) { return int(std::lround(twips / twipsPerPixel(logicalDpi))); }
inline double pixelsToTwips(double pixels, double logicalDpi) { return pixels * twipsPerPixel(logicalDpi); }

} // namespace kestrune

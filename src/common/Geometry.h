#pragma once
// Window placement rules in twips, free of any window toolkit.
#include "common/AppState.h"

#include <QString>
#include <optional>

namespace kestrune {

struct SizeTwips {
    double width = 0;
    double height = 0;
};

// A window's large control follows the window by fixed margins; a window not
// larger than its margins (both strictly) leaves the control as it was.
std::optional<SizeTwips> stretchedControl(double windowWidth, double windowHeight, int marginWidth,
                                          int marginHeight);

// The geometry to record for a window: its current place and size rounded
// (half to even). A main window whose Top is 32768 or more, or a value outside
// the 16-bit range (a minimised window), keeps `stored` whole.
WindowGeometry capturedGeometry(double width, double height, double top, double left,
                                const WindowGeometry &stored, bool applyTopRule);

// The text written for a strip column at exit: the stored text as it was read
// while the user has not changed the column's width, else the width in twips.
QString stripWidthText(const QString &storedText, int appliedPixels, int currentPixels, double twipsPerPixel);

} // namespace kestrune

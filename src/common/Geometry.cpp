/*
 * Twip arithmetic for window layout and for the geometry and column widths saved at exit.
 */
#include "common/Geometry.h"

#include "common/NumberText.h"

namespace kestrune {

std::optional<SizeTwips> stretchedControl(double w, double h, int marginW, int marginH)
{
    if (w > marginW && h > marginH)
        return SizeTwips{w - marginW, h - marginH};
    return std::nullopt;
}

WindowGeometry capturedGeometry(double width, double height, double top, double left, const WindowGeometry &stored,
                                bool applyTopRule)
{
    // The negated comparison also sends a NaN top to the stored geometry.
    if (applyTopRule && !(top < 32768.0))
        return stored;
    auto fits = [](double v) {
        const double r = roundHalfEven(v);
        return r >= -32768.0 && r <= 32767.0;
    };
    if (!fits(width) || !fits(height) || !fits(top) || !fits(left))
        return stored;
    return WindowGeometry{toInt16(width), toInt16(height), toInt16(top), toInt16(left)};
}

QString stripWidthText(const QString &storedText, int appliedPixels, int currentPixels, double twipsPerPixel)
{
    double stored = 0;
    // The stored text is kept only while the column still has the width it was given and that text
    // is a valid number. Otherwise the current pixels are converted: 100 pixels at 15 twips each
    // is written as 1500.
    if (currentPixels == appliedPixels && parseWidth(storedText, &stored))
        return storedText.trimmed();
    return singleText(float(currentPixels * twipsPerPixel));
}

} // namespace kestrune

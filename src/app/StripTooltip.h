#pragma once
// Which column of the now-playing strip the pointer stands over, for the
// strip's tooltip: the columns' right edges are summed in whole twips.
#include <QString>
#include <array>

namespace kestrune {

// The column (1 to 9) whose right edge is the first beyond x, or 0 when x lies
// at or beyond the last edge. Widths and x are in twips from the strip's left edge.
int stripColumnAt(const std::array<double, 9> &widthsTwips, double x);

// The tooltip for a cell's text: shown as written, never read as markup, and
// empty when the text is.
QString plainTooltip(const QString &text);

} // namespace kestrune

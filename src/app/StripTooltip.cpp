#include "app/StripTooltip.h"

#include "common/NumberText.h"

namespace kestrune {

int stripColumnAt(const std::array<double, 9> &widthsTwips, double x)
{
    double edge = 0;
    for (int k = 0; k < 9; ++k) {
        edge = roundHalfEven(edge + widthsTwips[size_t(k)]);
        if (edge > x)
            return k + 1;
    }
    return 0;
}

QString plainTooltip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // A tooltip that looks like markup is shown as markup: make it markup of the plain text.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace kestrune

/*
 * Draws the ball pictures and maps a node's played mark or picture number to what a view shows.
 * ball paints one 16 x 16 pixmap, and the constructor builds the two icons from it once.
 */
#include "folders/ui/BallLook.h"

#include <QColor>
#include <QPainter>
#include <QRadialGradient>

namespace kestrune {

QPixmap BallLook::ball(int picture)
{
    QColor base;
    switch (picture) {
    case kPictureExpanded:
        base = QColor(220, 30, 30);
        break;
    case kPictureSelected:
        base = QColor(240, 210, 0);
        break;
    default:
        base = QColor(30, 60, 230);
        break;
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The light centre sits up and left of the ball's middle at (8, 8), so the white shows as a
    // shine, and the rim fades to the base's darker shade.
    QRadialGradient g(QPointF(6, 5.5), 8.5);
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(0.35, base.lighter(115));
    g.setColorAt(1.0, base.darker(170));
    p.setBrush(g);
    p.setPen(QPen(base.darker(220), 0.8));
    p.drawEllipse(QRectF(2.0, 2.0, 12.0, 12.0));
    return pm;
}

BallLook::BallLook()
{
    const QPixmap yellow = ball(kPictureSelected);
    collapsed_.addPixmap(ball(kPictureCollapsed), QIcon::Normal);
    collapsed_.addPixmap(yellow, QIcon::Selected);
    expanded_.addPixmap(ball(kPictureExpanded), QIcon::Normal);
    expanded_.addPixmap(yellow, QIcon::Selected);
}

QVariant BallLook::foreground(PlayedMark mark) const
{
    switch (mark) {
    case PlayedMark::Black:
        return QColor(0, 0, 0);
    case PlayedMark::Blue:
        return QColor(0, 0, 255);
    default:
        return {};
    }
}

QVariant BallLook::decoration(int picture) const
{
    // Any picture other than expanded, selected included, gets the collapsed icon; the yellow
    // comes from the icon's selected mode.
    return picture == kPictureExpanded ? expanded_ : collapsed_;
}

} // namespace kestrune

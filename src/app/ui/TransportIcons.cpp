/*
 * Draws the transport pictures and the program icon with QPainter on transparent square pixmaps,
 * one per size, and gathers them into QIcons so that each use picks the nearest size. All
 * coordinates are fractions of the side, so every size shows the same shape.
 */
#include "app/ui/TransportIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrune {
namespace {

QPixmap canvas(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// s is the side in pixels and every shape is placed in fractions of it; m is the top and bottom
// margin shared by the bars and triangles.
void drawTransport(QPainter &p, TransportPicture picture, double s)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 52));
    const double m = s * 0.22; // margin
    // Draws a triangle between x0 and x1 that spans the margins vertically, its point at
    // mid-height on x1 when it points right and on x0 when it points left. At s = 16, Play runs
    // from x 4.8 to 12.48 with its point at y 8.
    auto triangle = [&](double x0, double x1, bool right) {
        QPainterPath path;
        if (right) {
            path.moveTo(x0, m);
            path.lineTo(x1, s / 2);
            path.lineTo(x0, s - m);
        } else {
            path.moveTo(x1, m);
            path.lineTo(x0, s / 2);
            path.lineTo(x1, s - m);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (picture) {
    case TransportPicture::Play:
        triangle(s * 0.3, s * 0.78, true);
        break;
    case TransportPicture::Pause:
        p.drawRoundedRect(QRectF(s * 0.27, m, s * 0.16, s - 2 * m), 1, 1);
        p.drawRoundedRect(QRectF(s * 0.57, m, s * 0.16, s - 2 * m), 1, 1);
        break;
    case TransportPicture::Stop:
        p.drawRoundedRect(QRectF(s * 0.26, s * 0.26, s * 0.48, s * 0.48), 1.5, 1.5);
        break;
    case TransportPicture::Back:
        p.drawRect(QRectF(s * 0.2, m, s * 0.09, s - 2 * m));
        // The two left-pointing triangles overlap by 0.02 of the side so that no gap shows between
        // them; Forward does the same the other way.
        triangle(s * 0.29, s * 0.55, false);
        triangle(s * 0.53, s * 0.8, false);
        break;
    case TransportPicture::Forward:
        triangle(s * 0.2, s * 0.47, true);
        triangle(s * 0.45, s * 0.71, true);
        p.drawRect(QRectF(s * 0.71, m, s * 0.09, s - 2 * m));
        break;
    }
}

} // namespace

QIcon transportIcon(TransportPicture picture)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm = canvas(size);
        QPainter p(&pm);
        drawTransport(p, picture, size);
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon programIcon(int largest)
{
    QIcon icon;
    // Sizes run in ascending order, so the first size above largest ends the loop; programIcon(64)
    // gives six pixmaps, 16 to 64.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        if (size > largest)
            break;
        QPixmap pm = canvas(size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        // A folder with a note: the folder is what plays.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(232, 176, 60));
        p.drawRoundedRect(QRectF(s * 0.06, s * 0.16, s * 0.4, s * 0.2), s * 0.05, s * 0.05);
        p.setBrush(QColor(247, 201, 92));
        p.drawRoundedRect(QRectF(s * 0.06, s * 0.26, s * 0.88, s * 0.64), s * 0.07, s * 0.07);
        p.setBrush(QColor(30, 60, 140));
        p.drawEllipse(QRectF(s * 0.32, s * 0.62, s * 0.2, s * 0.16));
        p.drawRect(QRectF(s * 0.48, s * 0.34, s * 0.05, s * 0.36));
        QPainterPath flag;
        flag.moveTo(s * 0.53, s * 0.34);
        flag.cubicTo(s * 0.62, s * 0.38, s * 0.72, s * 0.42, s * 0.68, s * 0.54);
        flag.lineTo(s * 0.53, s * 0.44);
        flag.closeSubpath();
        p.drawPath(flag);
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace kestrune

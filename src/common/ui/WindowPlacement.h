#pragma once
// A top-level window's outer frame (caption and borders included) in twips.
// The frame is known only once the window manager has framed the window, so a
// size applied before that is applied again when the frame first shows.
#include "common/AppState.h"

#include <QSize>

class QWidget;

namespace kestrune {

double twipsPerPixel(const QWidget *w);

// Width, Height, Top, Left in this order, as the stored values are applied.
// A zero or negative size gives `designSize` (twips): X11 has no minimum of its own.
void applyOuterGeometry(QWidget *w, const WindowGeometry &g, QSize designSize);

struct OuterTwips {
    double width, height, top, left;
};
OuterTwips outerGeometry(const QWidget *w);

// Moves and sizes a child control by twips.
void placeTwips(QWidget *control, int left, int top, int width, int height);

} // namespace kestrune

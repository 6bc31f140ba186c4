#pragma once
// Always-on-top as the window manager's "above" state. The window keeps its
// place, size and visibility; a hidden window keeps the state for when it shows.
class QWidget;

namespace kestrune {

void setAlwaysOnTop(QWidget *window, bool on);

} // namespace kestrune

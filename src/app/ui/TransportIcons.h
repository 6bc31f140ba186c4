#pragma once
// The five transport pictures and the program's icon, drawn for this program.
#include <QIcon>

namespace kestrune {

enum class TransportPicture { Play, Pause, Stop, Back, Forward };

QIcon transportIcon(TransportPicture picture);
// The program's icon in the sizes from 16 up to the largest given. The window
// needs no more than 64: larger ones come from the installed icon theme, and
// each size is kept in memory and sent to the X server with the window.
inline constexpr int kWindowIconLargest = 64;
QIcon programIcon(int largest = 256);

} // namespace kestrune

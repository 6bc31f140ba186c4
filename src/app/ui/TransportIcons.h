#pragma once
// The five transport pictures and the program's icon, drawn for this program.
#include <QIcon>

namespace kestrune {

enum class TransportPicture { Play, Pause, Stop, Back, Forward };

QIcon transportIcon(TransportPicture picture);
QIcon programIcon();

} // namespace kestrune

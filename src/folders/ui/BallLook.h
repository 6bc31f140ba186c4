#pragma once
// The look of folder nodes and play-list items: the played mark as the text
// colour (black 0, blue RGB 0,0,255; none for the default) and the three ball
// pictures, 16 x 16 on a transparent ground. The selected node shows the
// yellow ball whatever its picture, through the icon's selected mode.
#include "folders/ItemLook.h"

#include <QIcon>
#include <QPixmap>

namespace kestrune {

class BallLook : public ItemLook {
public:
    BallLook();
    QVariant foreground(PlayedMark mark) const override;
    QVariant decoration(int picture) const override;

    // Picture 1 blue, 2 red, 3 yellow.
    static QPixmap ball(int picture);

private:
    QIcon collapsed_;
    QIcon expanded_;
};

} // namespace kestrune

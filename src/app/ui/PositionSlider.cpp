#include "app/ui/PositionSlider.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace kestrune {

QRect PositionSlider::handleRect() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

void PositionSlider::sliderChange(SliderChange change)
{
    // Only a value change can leave the picture as it is; a drag is drawn as it goes.
    if (change == SliderValueChange && !isSliderDown() && !drawnHandle_.isNull() && handleRect() == drawnHandle_)
        return;
    QSlider::sliderChange(change);
}

void PositionSlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    drawnHandle_ = handleRect();
}

} // namespace kestrune

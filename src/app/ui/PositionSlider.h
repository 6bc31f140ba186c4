#pragma once
// The playing position's slider. The position moves every second, but on a
// slider a few hundred pixels wide its handle moves far less often: a value
// that leaves the handle where it was drawn is taken without a redraw.
#include <QRect>
#include <QSlider>

namespace kestrune {

class PositionSlider : public QSlider {
    Q_OBJECT
public:
    using QSlider::QSlider;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect handleRect() const;
    QRect drawnHandle_;
};

} // namespace kestrune

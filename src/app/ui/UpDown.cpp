/*
 * Two auto-repeating arrow buttons, stacked vertically, step a bounded value by one and signal
 * only real changes.
 */
#include "app/ui/UpDown.h"

#include <QToolButton>

namespace kestrune {

UpDown::UpDown(QWidget *parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    up_->setObjectName(QStringLiteral("UpDown1Up"));
    down_->setObjectName(QStringLiteral("UpDown1Down"));
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setMaximum(int max)
{
    max_ = max;
    if (min_ > max_)
        min_ = max_;
}

void UpDown::setMinimum(int min) { min_ = min; }

// When the minimum exceeds the maximum, std::max collapses the range to the minimum, so clamp
// never gets a low bound above its high one.
void UpDown::setValue(int v) { value_ = std::clamp(v, min_, std::max(min_, max_)); }

void UpDown::step(int delta)
{
    const int next = std::clamp(value_ + delta, min_, std::max(min_, max_));
    if (next == value_)
        return;
    value_ = next;
    Q_EMIT valueChanged(value_);
}

void UpDown::resizeEvent(QResizeEvent *)
{
    const int h = height() / 2;
    up_->setGeometry(0, 0, width(), h);
    // The lower button takes the remainder, so a height of 21 gives 10 above and 11 below.
    down_->setGeometry(0, h, width(), height() - h);
}

} // namespace kestrune

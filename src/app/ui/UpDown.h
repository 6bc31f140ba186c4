#pragma once
// A bare up-down spinner: two arrow buttons stepping a bounded value.
#include <QWidget>

class QToolButton;

namespace kestrune {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);
    int value() const { return value_; }
    int maximum() const { return max_; }
    int minimum() const { return min_; }
    void setMaximum(int max);
    void setMinimum(int min);
    void setValue(int v);

Q_SIGNALS:
    void valueChanged(int value);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void step(int delta);
    QToolButton *up_;
    QToolButton *down_;
    int value_ = 0;
    int min_ = 0;
    int max_ = 0;
};

} // namespace kestrune

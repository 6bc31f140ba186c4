#pragma once
// The program's message box: OK only, titled "Kestrune", text shown as plain text.
#include "platform/Reporter.h"

class QWidget;

namespace kestrune {

class MessageBoxReporter : public Reporter {
public:
    explicit MessageBoxReporter(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    void report(const QString &text) override;
    // True while a box is up: periodic work waits until it is answered.
    bool showing() const { return showing_; }

private:
    QWidget *parent_;
    bool showing_ = false;
};

} // namespace kestrune

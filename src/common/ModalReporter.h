#pragma once
// Wraps the program's reporter and knows while a box is up, so that periodic
// work (status updates, the advance timer) waits until the user has answered it
// instead of stacking more boxes.
#include "platform/Reporter.h"

#include <functional>

namespace kestrune {

class ModalReporter : public Reporter {
public:
    explicit ModalReporter(Reporter &inner) : inner_(inner) {}
    void report(const QString &text) override
    {
        if (beforeBox_)
            beforeBox_();
        ++showing_;
        struct Done {
            int &n;
            ~Done() { --n; }
        } done{showing_};
        inner_.report(text);
    }
    bool showing() const { return showing_ > 0; }
    // Runs before every box: a box runs an event loop, so what the windows
    // behind it paint and answer must be there by then.
    void setBeforeBox(std::function<void()> before) { beforeBox_ = std::move(before); }

private:
    std::function<void()> beforeBox_;
    Reporter &inner_;
    int showing_ = 0;
};

} // namespace kestrune

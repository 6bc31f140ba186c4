#pragma once
// Wraps the program's reporter and knows while a box is up, so that periodic
// work (status updates, the advance timer) waits until the user has answered it
// instead of stacking more boxes.
#include "platform/Reporter.h"

namespace kestrune {

class ModalReporter : public Reporter {
public:
    explicit ModalReporter(Reporter &inner) : inner_(inner) {}
    void report(const QString &text) override
    {
        ++showing_;
        struct Done {
            int &n;
            ~Done() { --n; }
        } done{showing_};
        inner_.report(text);
    }
    bool showing() const { return showing_ > 0; }

private:
    Reporter &inner_;
    int showing_ = 0;
};

} // namespace kestrune

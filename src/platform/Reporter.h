#pragma once
// The program's modal message box: only an OK button, titled "Kestrune".
// The program shows a real box; tests hand in a recorder.
#include <QString>

namespace kestrune {

class Reporter {
public:
    virtual ~Reporter() = default;
    // Shows the text and returns when the user has answered the box.
    virtual void report(const QString &text) = 0;
};

} // namespace kestrune

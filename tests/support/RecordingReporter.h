#pragma once
// Collects the message boxes the program would show.
#include "platform/Reporter.h"

#include <QStringList>

namespace kestrune::test {

class RecordingReporter : public Reporter {
public:
    void report(const QString &text) override { messages << text; }
    QStringList messages;
};

} // namespace kestrune::test

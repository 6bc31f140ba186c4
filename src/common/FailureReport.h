#pragma once
// The failure report. A labelled routine runs its steps through a FailureReport:
// a step that fails is reported as "label + source;number;description)" through
// the Reporter, and the routine goes on with its next step. A labelled routine
// called by another catches its own failures; unlabelled callees simply throw.
#include "platform/Failure.h"
#include "platform/Reporter.h"

#include <QString>
#include <utility>

namespace kestrune {

QString failureText(const QString &label, const Failure &failure);

class FailureReport {
public:
    FailureReport(Reporter &reporter, QString label) : reporter_(reporter), label_(std::move(label)) {}

    // Runs one step; true when it finished without a failure.
    template <class F> bool step(F &&f)
    {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const Failure &e) {
            reporter_.report(failureText(label_, e));
        } catch (const std::exception &e) {
            reporter_.report(failureText(label_, Failure(QStringLiteral("Kestrune"), 0, QString::fromUtf8(e.what()))));
        }
        return false;
    }

    const QString &label() const { return label_; }

private:
    Reporter &reporter_;
    QString label_;
};

// A whole handler as one step: no failure ever leaves it (event handlers and slots).
template <class F> bool guarded(Reporter &reporter, const QString &label, F &&f)
{
    return FailureReport(reporter, label).step(std::forward<F>(f));
}

} // namespace kestrune

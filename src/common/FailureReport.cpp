/*
 * Builds the report text from the label, source, number and description, ending with a closing
 * parenthesis.
 */
#include "common/FailureReport.h"

namespace kestrune {

QString failureText(const QString &label, const Failure &failure)
{
    return label + failure.source() + u';' + QString::number(failure.number()) + u';' + failure.description() + u')';
}

} // namespace kestrune

/*
 * Shows each report in a modal plain-text box titled Kestrune, with showing_ true while the box is
 * open.
 */
#include "app/MessageBoxReporter.h"

#include <QMessageBox>

namespace kestrune {

void MessageBoxReporter::report(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kestrune"), text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    showing_ = true;
    box.exec();
    showing_ = false;
}

} // namespace kestrune

#include "app/ui/MessageBoxReporter.h"

#include <QMessageBox>

#include <cstdio>

namespace kestrune {

void MessageBoxReporter::report(const QString &text)
{
    // Also on standard error, for a user who started the program from a terminal.
    std::fprintf(stderr, "Kestrune: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kestrune"), text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    showing_ = true;
    box.exec();
    showing_ = false;
}

} // namespace kestrune

#pragma once
// A failure raised by any routine: the component that raised it, a number and
// a description. System calls give errno and its text; the program's own
// failures carry the source "Kestrune".
#include <QString>
#include <exception>

namespace kestrune {

class Failure : public std::exception {
public:
    Failure(QString source, long number, QString description)
        : source_(std::move(source)), number_(number), description_(std::move(description)),
          what_(description_.toUtf8())
    {
    }

    const QString &source() const { return source_; }
    long number() const { return number_; }
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.constData(); }

    // errno and its text, raised by the program's own code.
    static Failure fromErrno(int err);
    // The program's own failures, numbered as the user has always seen them.
    static Failure overflow();              // 6: a number that does not fit its variable
    static Failure outOfRange();            // 9: an index outside a list
    static Failure invalidValue();          // 380: a value a control refuses
    static Failure fileNotFound();          // 53
    static Failure invalidCall();           // 5: a call that cannot be made in this state
    static Failure objectNotSet();          // 91: no object where one is needed (no selected node)
    static Failure noTray();                // 5: the desktop has no notification area to hide in
    static Failure noFileManager();         // 53: no file manager could be started on a folder

private:
    QString source_;
    long number_;
    QString description_;
    QByteArray what_;
};

} // namespace kestrune

#pragma once
// SIGTERM, SIGINT and SIGHUP ask the program to end. The handler only writes
// the signal's number to a pipe; the event loop reads it and emits requested(),
// so the shutdown runs on the user-interface thread like any other event.
#include <QObject>

class QSocketNotifier;

namespace kestrune {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

Q_SIGNALS:
    void requested(int signal);

private:
    void readPipe();
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace kestrune

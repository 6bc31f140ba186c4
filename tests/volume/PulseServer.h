#pragma once
// A private sound server for one test: a null sink as the default output, reached on a
// socket in a fresh folder. Started by the constructor, stopped by the destructor.
//
// Running as root works (one command line, wrapped here) when the server's home and runtime folders are the fresh folder:
//   HOME=$d XDG_RUNTIME_DIR=$d XDG_CONFIG_HOME=$d/config pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no
//     -L "module-null-sink sink_name=kestrune_null"
//     -L "module-native-protocol-unix socket=$d/native auth-anonymous=1"
//   PULSE_SERVER=unix:$d/native pactl info
// (It warns that it is not meant for root and that D-Bus is absent; both are harmless.)
#include "support/TempDir.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace kestrune::test {

// Runs a program to its end with extra environment entries; returns its exit code (-1 when it
// could not run) and its standard output. Its error output is shown unless `quiet`.
int runProgram(const QStringList &argv, const QStringList &extraEnv, QString *out = nullptr, bool quiet = false);

class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    bool started() const { return started_; }
    QString log() const;
    // The value for PULSE_SERVER.
    QString address() const { return QStringLiteral("unix:") + dir_.file(QStringLiteral("native")); }

    // pactl against this server; returns its exit code.
    int pactl(const QStringList &args, QString *out = nullptr, bool quiet = false) const;
    // Each channel's volume of the default sink, as pactl shows it; empty on failure.
    std::vector<std::uint32_t> sinkVolume() const;

    void freeze();   // stops the server process without ending it
    void thaw();
    void stop();

private:
    TempDir dir_;
    pid_t pid_ = -1;
    bool started_ = false;
    bool frozen_ = false;
};

} // namespace kestrune::test

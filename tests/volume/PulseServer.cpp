/*
 * Runs a private PulseAudio server as a child process, rooted in its own temporary directory with
 * a null sink and a unix socket, and drives it from outside. pactl runs against its address,
 * sinkVolume parses pactl's output, freeze and thaw stop and resume the process with signals, and
 * stop ends it. spawn starts children with stdin from /dev/null and chosen output descriptors.
 * runProgram adds a pipe to collect their output. The constructor marks the server started only
 * once pactl info succeeds, and the destructor calls stop.
 */
#include "PulseServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// The process environment, copied into each child after the extra variables are merged in.
extern char **environ;

namespace kestrune::test {

namespace {

// The current environment with `extra` ("NAME=value") put over it.
std::vector<std::string> mergedEnv(const QStringList &extra)
{
    // Any entry whose name matches an extra's name is dropped, then every extra is appended. An
    // extra "HOME=/x" thus replaces the inherited HOME. An entry without '=' is compared by its
    // whole text.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const QString &x : extra)
            if (x.section(QLatin1Char('='), 0, 0).toStdString() == name)
                replaced = true;
        if (!replaced)
            env.push_back(entry);
    }
    for (const QString &x : extra)
        env.push_back(x.toStdString());
    return env;
}

pid_t spawn(const QStringList &argv, const QStringList &extraEnv, int outFd, int errFd)
{
    // The strings in args and env must outlive the posix_spawnp call, because argp and envp point
    // into them.
    std::vector<std::string> args;
    for (const QString &a : argv)
        args.push_back(a.toStdString());
    std::vector<char *> argp;
    for (auto &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = mergedEnv(extraEnv);
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A negative descriptor leaves the child's stdout or stderr as the parent's.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]; any failure turns into a pid of -1.
    if (posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls every 20 ms without blocking and returns true once the child is reaped; after the limit it
// returns false and leaves the child unreaped.
bool waitExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

int runProgram(const QStringList &argv, const QStringList &extraEnv, QString *out, bool quiet)
{
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, which gets the write end
    // only through dup2. The parent then closes its copy so that read sees end of file once the
    // child exits.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const int errFd = quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    const pid_t pid = spawn(argv, extraEnv, fds[1], errFd);
    ::close(fds[1]);
    if (errFd >= 0)
        ::close(errFd);
    QByteArray bytes;
    char buf[4096];
    ssize_t n;
    // All output is read before waitpid, so a child that fills the pipe cannot stall both sides.
    // If spawn failed, no writer remains and read returns 0 at once.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        bytes.append(buf, n);
    ::close(fds[0]);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = QString::fromUtf8(bytes);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PulseServer::PulseServer()
{
    // The temporary directory serves as home, runtime and config directory, so the server keeps
    // all its state there.
    const QString d = dir_.path();
    QDir(d).mkpath(QStringLiteral("config"));
    const QStringList env{QStringLiteral("HOME=") + d, QStringLiteral("XDG_RUNTIME_DIR=") + d,
                          QStringLiteral("XDG_CONFIG_HOME=") + d + QStringLiteral("/config"),
                          // Off the session bus: another server there already holds the sound server's name.
                          QStringLiteral("DBUS_SESSION_BUS_ADDRESS=disabled:")};
    // -n skips the default startup script, so only the null sink and the socket module load.
    // --exit-idle-time=-1 stops the server from quitting when idle. Anonymous auth lets pactl
    // connect without a cookie.
    const QStringList argv{
        QStringLiteral("pulseaudio"), QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
        QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=kestrune_null"),
        QStringLiteral("-L"),
        QStringLiteral("module-native-protocol-unix socket=") + dir_.file(QStringLiteral("native"))
            + QStringLiteral(" auth-anonymous=1")};
    const int logFd = ::open(dir_.file(QStringLiteral("server.log")).toLocal8Bit().constData(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The server's stdout and stderr both go to server.log, which log reads back.
    pid_ = spawn(argv, env, logFd, logFd);
    if (logFd >= 0)
        ::close(logFd);
    if (pid_ < 0)
        return;
    // Ready when a client gets an answer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        if (pactl({QStringLiteral("info")}, nullptr, true) == 0) {
            started_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PulseServer::~PulseServer()
{
    stop();
}

QString PulseServer::log() const
{
    QFile f(dir_.file(QStringLiteral("server.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int PulseServer::pactl(const QStringList &args, QString *out, bool quiet) const
{
    return runProgram(QStringList{QStringLiteral("pactl")} + args,
                      {QStringLiteral("PULSE_SERVER=") + address()}, out, quiet);
}

std::vector<std::uint32_t> PulseServer::sinkVolume() const
{
    QString out;
    std::vector<std::uint32_t> channels;
    if (pactl({QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")}, &out) != 0)
        return channels;
    // "Volume: front-left: 6554 /  10% / -60.00 dB,   front-right: 6554 /  10% / -60.00 dB"
    static const QRegularExpression channel(QStringLiteral(R"([\w-]+:\s*(\d+)\s*/)"));
    for (auto it = channel.globalMatch(out); it.hasNext();)
        channels.push_back(it.next().captured(1).toUInt());
    return channels;
}

void PulseServer::freeze()
{
    // frozen_ is set only when the signal was delivered, so thaw sends SIGCONT only after a
    // successful freeze.
    if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0)
        frozen_ = true;
}

void PulseServer::thaw()
{
    if (pid_ > 0 && frozen_)
        ::kill(pid_, SIGCONT);
    frozen_ = false;
}

void PulseServer::stop()
{
    if (pid_ <= 0)
        return;
    // A stopped process leaves SIGTERM pending, so it is resumed first. SIGKILL follows only if it
    // has not exited within 5 seconds.
    thaw();
    ::kill(pid_, SIGTERM);
    if (!waitExit(pid_, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        waitExit(pid_, std::chrono::seconds(5));
    }
    pid_ = -1;
    started_ = false;
}

} // namespace kestrune::test

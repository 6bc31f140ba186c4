// Time from exec until the first window is mapped on the X display, for
// Kestrune against a minimal Qt program showing one empty window, and against
// Audacious and Qmmp where they are installed, in interleaved runs of one
// session. For the two Qt programs the first paint is printed too.
// Run inside tools/testenv.sh (it needs a display and a window manager):
//   startup_bench [--runs N] [--roots FOLDER] [--also BINARY]
//   (FOLDER: a root for RootList.txt; BINARY: another build of kestrune, to compare two builds)
#include "Timing.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using Clock = std::chrono::steady_clock;
using kestrune::bench::median;

namespace {

struct Program {
    std::string name;
    QByteArray path;
    QByteArray workDir;
    bool probe = false; // prints "exposed" at its first paint and ends
    std::vector<double> mapped, painted;
};

struct Timing {
    double mappedMs = -1;
    double paintedMs = -1;
};

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

class Display {
public:
    Display()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_)) {
            std::fprintf(stderr, "no X display\n");
            std::exit(2);
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn_);
    }
    ~Display() { xcb_disconnect(conn_); }
    int fd() const { return xcb_get_file_descriptor(conn_); }
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(conn_))
            std::free(e);
    }
    // True when a top-level window (a window manager's frame, or a client's
    // own window) was mapped among the events that have arrived.
    bool sawMap()
    {
        bool mapped = false;
        while (xcb_generic_event_t *e = xcb_poll_for_event(conn_)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !reinterpret_cast<xcb_map_notify_event_t *>(e)->override_redirect)
                mapped = true;
            std::free(e);
        }
        return mapped;
    }

private:
    xcb_connection_t *conn_ = nullptr;
};

Timing runOnce(Display &display, const Program &program, const QByteArray &home)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, program.workDir.constData());

    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            envStore.emplace_back(*e);
    }
    // The other players keep their settings in a home of their own for the run.
    envStore.push_back("HOME=" + home.toStdString());
    envStore.push_back("XDG_CONFIG_HOME=" + home.toStdString() + "/.config");
    if (program.probe)
        envStore.emplace_back("KESTRUNE_STARTUP_PROBE=1");
    std::vector<char *> env;
    for (std::string &s : envStore)
        env.push_back(s.data());
    env.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.path.constData()), nullptr};

    display.drain();
    const auto start = Clock::now();
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.path.constData(), &actions, nullptr, argv, env.data()) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    Timing t;
    bool outOpen = true;
    while (msSince(start) < 30000) {
        if (t.mappedMs >= 0 && (!program.probe || t.paintedMs >= 0))
            break;
        pollfd fds[2] = {{display.fd(), POLLIN, 0}, {out[0], POLLIN, 0}};
        ::poll(fds, outOpen ? 2 : 1, 100);
        if (t.mappedMs < 0 && display.sawMap())
            t.mappedMs = msSince(start);
        if (outOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n > 0 && std::string(buf, size_t(n)).find("exposed") != std::string::npos && t.paintedMs < 0)
                t.paintedMs = msSince(start);
            if (n <= 0)
                outOpen = false;
        }
    }
    ::close(out[0]);
    // The probe ends the Qt programs at their first paint; the others are ended here.
    if (!program.probe || t.paintedMs < 0)
        ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        ::usleep(100000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 7;
    QString roots;
    QString also;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--also") == 0)
            also = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--roots") == 0)
            roots = QString::fromLocal8Bit(argv[i + 1]);
    }
    Display display;
    QTemporaryDir dir;
    const QString app = dir.filePath(QStringLiteral("app"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(app);
    QDir().mkpath(home + QStringLiteral("/.config"));
    const QString kestrune = app + QStringLiteral("/kestrune");
    QFile::copy(QStringLiteral(KESTRUNE_BINARY), kestrune);
    // Without a root list the program makes one naming its own folder: a tree of one node.
    if (!roots.isEmpty()) {
        QFile rootList(app + QStringLiteral("/RootList.txt"));
        if (!rootList.open(QIODevice::WriteOnly))
            return 1;
        rootList.write(QDir(roots).absolutePath().toUtf8() + "\r\n");
    }

    std::vector<Program> programs;
    programs.push_back({"kestrune", QFile::encodeName(kestrune), QFile::encodeName(app), true, {}, {}});
    programs.push_back({"empty Qt window", BASELINE_BINARY, QFile::encodeName(app), true, {}, {}});
    if (!also.isEmpty()) {
        // In a folder of its own, with the same root list.
        const QString otherApp = dir.filePath(QStringLiteral("other"));
        QDir().mkpath(otherApp);
        QFile::copy(also, otherApp + QStringLiteral("/kestrune"));
        QFile::copy(app + QStringLiteral("/RootList.txt"), otherApp + QStringLiteral("/RootList.txt"));
        programs.push_back({"other kestrune", QFile::encodeName(otherApp + QStringLiteral("/kestrune")),
                            QFile::encodeName(otherApp), true, {}, {}});
    }
    for (const char *other : {"audacious", "qmmp"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(other));
        if (!found.isEmpty())
            programs.push_back({other, QFile::encodeName(found), QFile::encodeName(home), false, {}, {}});
        else
            std::printf("%s is not installed: left out (tools/install-deps.sh --bench installs it)\n", other);
    }

    const QByteArray homeBytes = QFile::encodeName(home);
    for (Program &p : programs) // warm the caches; the other players write their first settings
        runOnce(display, p, homeBytes);
    for (int i = 0; i < runs; ++i) {
        for (Program &p : programs) {
            const Timing t = runOnce(display, p, homeBytes);
            if (t.mappedMs < 0) {
                std::fprintf(stderr, "%s showed no window\n", p.name.c_str());
                return 1;
            }
            p.mapped.push_back(t.mappedMs);
            if (p.probe)
                p.painted.push_back(t.paintedMs);
        }
    }

    const double base = median(programs[1].mapped);
    const double basePaint = median(programs[1].painted);
    std::printf("exec to the first mapped window, median of %d interleaved runs%s:\n", runs,
                roots.isEmpty() ? "" : " (kestrune with the tree)");
    for (const Program &p : programs) {
        const double m = median(p.mapped);
        std::printf("  %-16s %7.1f ms  %.2fx the empty Qt window", p.name.c_str(), m, m / base);
        if (p.probe)
            std::printf("   (first paint %.1f ms, %.2fx)", median(p.painted), median(p.painted) / basePaint);
        std::printf("\n");
    }
    const double ratio = median(programs[0].mapped) / base;
    std::printf("kestrune / empty Qt window: %.2fx (goal <= 1.30) %s\n", ratio, ratio <= 1.3 ? "met" : "MISSED");
    return 0;
}

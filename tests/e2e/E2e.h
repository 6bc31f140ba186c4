#pragma once
// Running the real program under the test environment (tools/testenv.sh):
// a portable folder with a copy of the binary, the X tools that a user's
// window manager answers to, screenshots, and the sound server's monitor.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace kestrune::e2e {

// True inside tools/testenv.sh; e2e tests skip elsewhere, so they never touch
// a display or sound server the environment did not start.
bool inTestEnvironment();

// Polls `done` every tenth of a second; false when it is still false after `timeoutMs`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Runs a command and returns its standard output (trimmed); empty on failure.
QString run(const QString &program, const QStringList &args, int timeoutMs = 10000);

// Where screenshots and other artifacts go.
QString artifactPath(const QString &name);

class App {
public:
    App();
    ~App();
    QString dir() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;

    void start(const QStringList &args = {});
    // Environment for the next start().
    void setEnv(const QString &name, const QString &value) { env_.insert(name, value); }
    void unsetEnv(const QString &name) { env_.remove(name); }
    // Runs this program instead of the portable copy (an installed one, say).
    void setProgram(const QString &path) { program_ = path; }
    QString program() const;
    // Runs it as another user (setpriv, which keeps the process id).
    void setUser(unsigned uid, unsigned gid) { uid_ = int(uid); gid_ = int(gid); }
    // Another start of the same program with the same environment, to its end.
    struct Run {
        int exitCode = -1;
        QString output;
    };
    Run runAgain(const QStringList &args = {}, int timeoutMs = 30000) const;
    // Sends a signal to the running program.
    void signal(int sig) const;
    // The exit code of the program that ended, -1 for a crash or none.
    int exitCode() const;
    // Clicks at a place in the window's client area, in pixels.
    static void click(const QString &windowId, int x, int y);
    // Waits for a visible window whose title matches the regular expression; returns its X id or empty.
    QString waitForWindow(const QString &titleRegex, int timeoutMs = 15000) const;
    bool waitForExit(int timeoutMs = 15000);
    bool running() const;
    QString output() const; // standard error and output so far
    bool waitForOutput(const QString &text, int timeoutMs = 10000) const;
    // The messages the program has reported so far, one per box.
    QStringList reports() const;
    qint64 pid() const;

    // Asks the window manager to close the window, as a click on its close box does.
    static void closeWindow(const QString &windowId);
    static void screenshot(const QString &windowId, const QString &artifactName);

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    mutable QByteArray output_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
    QString program_;
    int uid_ = -1, gid_ = -1;
    void launch(QProcess &p, const QStringList &args) const;
};

// The outer frame of a window, as the window manager draws it.
struct Outer {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Outer &) const = default;
};
Outer outerOf(const QString &windowId);

// A tray host at the screen's top right, for as long as it lives.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

} // namespace kestrune::e2e

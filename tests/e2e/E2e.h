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

    void start();
    // Environment for the next start().
    void setEnv(const QString &name, const QString &value) { env_.insert(name, value); }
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
};

} // namespace kestrune::e2e

/*
 * Drives the real program as an end-to-end test subject: each App copies the binary into its own
 * temporary folder, launches it with its own environment (optionally as another user through
 * setpriv), and collects its merged output. Finding, clicking, closing and photographing windows
 * all go through external X tools run by the shared run helper, which returns trimmed standard
 * output or empty. start must come before pid, output, signal or waitForWindow mean anything; with
 * no started process pid is 0. TrayHost keeps a trayer process alive for as long as the object
 * lives.
 */
#include "E2e.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

namespace kestrune::e2e {

// Only the exact value 1 counts; unset, empty or non-numeric values read as 0, and any other
// number also gives false.
bool inTestEnvironment() { return qEnvironmentVariableIntValue("KESTRUNE_TESTENV") == 1; }

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // done is checked before the deadline, so a condition already true returns true even with a
    // zero timeout, and after the deadline passes it is checked once more before giving up.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    // A command that outlives timeoutMs is killed and reaped and its partial output dropped; one
    // that never starts also ends up here, so callers see empty in both cases.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // The exit code is not looked at: a command that ends with an error still returns whatever it
    // printed.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString artifactPath(const QString &name)
{
    // The folder comes from a compile-time definition and is created on every call, so callers
    // never prepare it.
    const QString dir = QStringLiteral(KESTRUNE_ARTIFACT_DIR);
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// QTemporaryDir replaces the XXXXXX template with a unique name and removes the folder with
// everything in it when the App is destroyed.
App::App() : dir_(QDir::tempPath() + QStringLiteral("/kestrune-e2e-XXXXXX"))
{
    // The program keeps its settings beside its binary: give it a folder of its own.
    QFile::copy(QStringLiteral(KESTRUNE_BINARY), file(QStringLiteral("kestrune")));
}

App::~App()
{
    // Only a process still running is killed; the wait reaps it so it does not outlive the App.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

void App::writeFile(const QString &name, const QByteArray &bytes) const
{
    // Truncate makes each call replace the whole file; a file that cannot be opened is left
    // unwritten without notice.
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray App::readFile(const QString &name) const
{
    QFile f(file(name));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString App::program() const { return program_.isEmpty() ? file(QStringLiteral("kestrune")) : program_; }

void App::launch(QProcess &p, const QStringList &args) const
{
    // Standard error and output share one stream, which output and reports then read together.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env_);
    // QDir::tempPath follows TMPDIR at the moment of the call, so a test that sets TMPDIR just
    // around start chooses this working folder.
    p.setWorkingDirectory(QDir::tempPath()); // the current folder must play no part
    // uid_ stays -1 until setUser; once set, setpriv switches the real and effective ids, drops
    // supplementary groups, then runs the program with the same arguments.
    if (uid_ >= 0)
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(uid_), QStringLiteral("--regid=%1").arg(gid_),
                                                      QStringLiteral("--clear-groups"), QStringLiteral("--"), program()} +
                                               args);
    else
        p.start(program(), args);
    // The wait's result is ignored; a failed start leaves the process not running, which later
    // shows as pid 0.
    p.waitForStarted(10000);
}

void App::start(const QStringList &args)
{
    // Each start replaces the previous QProcess, and output_ is cleared so output and reports see
    // only the new run.
    process_ = std::make_unique<QProcess>();
    output_.clear();
    launch(*process_, args);
}

App::Run App::runAgain(const QStringList &args, int timeoutMs) const
{
    // A second, separate process run to its end; process_ is untouched, so the main run's pid and
    // output stay as they were.
    QProcess p;
    launch(p, args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        // A run that outlasts timeoutMs keeps exitCode -1, and its output begins with this marker
        // followed by whatever it printed before the kill.
        r.output = QStringLiteral("(did not end)\n");
    } else if (p.exitStatus() == QProcess::NormalExit) {
        // A crash also leaves exitCode at -1, the same convention exitCode() uses.
        r.exitCode = p.exitCode();
    }
    r.output += QString::fromUtf8(p.readAll());
    return r;
}

void App::signal(int sig) const
{
    // pid is 0 without a started process, and 0 is skipped because kill with pid 0 would signal
    // the whole process group.
    if (const qint64 id = pid())
        ::kill(pid_t(id), sig);
}

int App::exitCode() const
{
    // Answers -1 while the program still runs and when it ended by a signal, so a real code is
    // returned only after a normal exit.
    if (!process_ || process_->state() != QProcess::NotRunning || process_->exitStatus() != QProcess::NormalExit)
        return -1;
    return process_->exitCode();
}

QString App::waitForWindow(const QString &titleRegex, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Polls every 100 ms; --pid limits the search to this program's windows and --onlyvisible
        // skips hidden ones, such as a closed file list.
        const QString ids = run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(pid()), QStringLiteral("--name"), titleRegex});
        // When several windows match, the first id xdotool prints is taken.
        if (!ids.isEmpty())
            return ids.split(u'\n').first();
        QThread::msleep(100);
    }
    return {};
}

bool App::waitForExit(int timeoutMs)
{
    // With no started process there is nothing to wait for, so it counts as ended.
    if (!process_)
        return true;
    return process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
}

bool App::running() const { return process_ && process_->state() != QProcess::NotRunning; }

QString App::output() const
{
    if (process_) {
        // A zero timeout reads only what is already there; readAll consumes the bytes, so they are
        // appended to output_ or later calls would lose them.
        process_->waitForReadyRead(0);
        output_ += process_->readAll();
    }
    return QString::fromUtf8(output_);
}

bool App::waitForOutput(const QString &text, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Each pass matches against the whole accumulated output, so text split across two reads is
    // still found; the 100 ms read wait paces the loop.
    while (!output().contains(text)) {
        if (deadline.hasExpired() || !process_)
            return false;
        process_->waitForReadyRead(100);
    }
    return true;
}

QStringList App::reports() const
{
    QStringList out;
    for (const QString &line : output().split(u'\n'))
        if (line.startsWith(QStringLiteral("Kestrune: ")))
            out << line.mid(10);
    return out;
}

qint64 App::pid() const { return process_ ? process_->processId() : 0; }

void App::closeWindow(const QString &windowId)
{
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), windowId});
}

void App::click(const QString &windowId, int x, int y)
{
    // A click where the pointer already stands can be lost: come from elsewhere.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                                    windowId, QString::number(x + 40), QString::number(y + 40)});
    // --sync waits until the pointer has really arrived before clicking; x and y are relative to
    // the window.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                                    windowId, QString::number(x), QString::number(y), QStringLiteral("click"),
                                    QStringLiteral("1")});
}

void App::screenshot(const QString &windowId, const QString &artifactName)
{
    // A window id of "root" makes import capture the whole screen, which the tests use for shots
    // of several windows.
    run(QStringLiteral("import"), {QStringLiteral("-window"), windowId, artifactPath(artifactName)});
}

Outer outerOf(const QString &id)
{
    // A field that is not found becomes -1 rather than 0.
    auto field = [](const QString &text, const char *pattern) {
        const auto m = QRegularExpression(QString::fromLatin1(pattern)).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const auto m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    // The extents are left, right, top, bottom; if xprop gives none, the captures are empty, toInt
    // yields 0 and the client geometry passes through unchanged.
    const int l = m.captured(1).toInt(), r = m.captured(2).toInt(), t = m.captured(3).toInt(), b = m.captured(4).toInt();
    // Moving the origin out by the left and top borders and adding both borders to each size gives
    // the frame: a client at 100,50 sized 300×200 with extents 2,2,24,2 becomes {98, 26, 304,
    // 226}.
    return Outer{field(info, "Absolute upper-left X:\\s+(-?\\d+)") - l, field(info, "Absolute upper-left Y:\\s+(-?\\d+)") - t,
                 field(info, "Width:\\s+(\\d+)") + l + r, field(info, "Height:\\s+(\\d+)") + t + b};
}

TrayHost::TrayHost()
{
    process_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                              QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                              QStringLiteral("--height"), QStringLiteral("24")});
    process_.waitForStarted(5000);
    // ready_ turns true only once a visible window of class trayer exists, within waitUntil's
    // default five seconds.
    ready_ = waitUntil([] {
        return !run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                QStringLiteral("^trayer$")})
                    .isEmpty();
    });
}

TrayHost::~TrayHost()
{
    // terminate asks trayer to end; kill follows only if it is still running after three seconds.
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

} // namespace kestrune::e2e

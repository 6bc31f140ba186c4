#include "E2e.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace kestrune::e2e {

bool inTestEnvironment() { return qEnvironmentVariableIntValue("KESTRUNE_TESTENV") == 1; }

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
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
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString artifactPath(const QString &name)
{
    const QString dir = QStringLiteral(KESTRUNE_ARTIFACT_DIR);
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

App::App() : dir_(QDir::tempPath() + QStringLiteral("/kestrune-e2e-XXXXXX"))
{
    // The program keeps its settings beside its binary: give it a folder of its own.
    QFile::copy(QStringLiteral(KESTRUNE_BINARY), file(QStringLiteral("kestrune")));
}

App::~App()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

void App::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray App::readFile(const QString &name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void App::start()
{
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setProcessEnvironment(env_);
    process_->setWorkingDirectory(QDir::tempPath()); // the current folder must play no part
    process_->start(file(QStringLiteral("kestrune")), {});
    process_->waitForStarted(10000);
}

QString App::waitForWindow(const QString &titleRegex, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QString ids = run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(pid()), QStringLiteral("--name"), titleRegex});
        if (!ids.isEmpty())
            return ids.split(u'\n').first();
        QThread::msleep(100);
    }
    return {};
}

bool App::waitForExit(int timeoutMs)
{
    if (!process_)
        return true;
    return process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
}

bool App::running() const { return process_ && process_->state() != QProcess::NotRunning; }

QString App::output() const
{
    if (process_) {
        process_->waitForReadyRead(0);
        output_ += process_->readAll();
    }
    return QString::fromUtf8(output_);
}

bool App::waitForOutput(const QString &text, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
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
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                                    windowId, QString::number(x), QString::number(y), QStringLiteral("click"),
                                    QStringLiteral("1")});
}

void App::screenshot(const QString &windowId, const QString &artifactName)
{
    run(QStringLiteral("import"), {QStringLiteral("-window"), windowId, artifactPath(artifactName)});
}

} // namespace kestrune::e2e

// Time from exec until the main window is first painted, against a minimal Qt
// program showing one empty window, alternating runs in the same session.
// Run inside tools/testenv.sh (it needs a display):
//   startup_bench [--runs N] [--roots FOLDER]   (FOLDER: a root for RootList.txt)
#include "Timing.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double timeToExpose(const QString &program, const QString &workDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_STARTUP_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
        p.waitForReadyRead(50);
        if (p.readAllStandardOutput().contains("exposed"))
            break;
        if (t.elapsed() > 60000)
            return -1;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(10000);
    return ms;
}

using kestrune::bench::median;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 15;
    QString roots;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--runs"))
            runs = args[i + 1].toInt();
        if (args[i] == QStringLiteral("--roots"))
            roots = args[i + 1];
    }
    QTemporaryDir dir;
    const QString kestrune = dir.filePath(QStringLiteral("kestrune"));
    QFile::copy(QStringLiteral(KESTRUNE_BINARY), kestrune);
    // Without a root list the program makes one naming its own folder: a tree of one node.
    if (!roots.isEmpty()) {
        QFile rootList(dir.filePath(QStringLiteral("RootList.txt")));
        rootList.open(QIODevice::WriteOnly);
        rootList.write(QDir(roots).absolutePath().toUtf8() + "\r\n");
    }

    std::vector<double> program, baseline;
    timeToExpose(kestrune, dir.path()); // warm the caches for both
    timeToExpose(QStringLiteral(BASELINE_BINARY), dir.path());
    for (int i = 0; i < runs; ++i) {
        program.push_back(timeToExpose(kestrune, dir.path()));
        baseline.push_back(timeToExpose(QStringLiteral(BASELINE_BINARY), dir.path()));
    }
    const double p = median(program), b = median(baseline);
    std::printf("start-up to first paint (median of %d)%s: kestrune %.1f ms, minimal Qt window %.1f ms, ratio %.2fx\n",
                runs, roots.isEmpty() ? "" : " with the tree", p, b, p / b);
    return 0;
}

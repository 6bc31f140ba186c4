// Kestrune: a folder-by-folder music player.
#include "app/CommandLine.h"
#include "app/ui/Form1.h"
#include "app/ui/MessageBoxReporter.h"
#include "app/ui/Mpris.h"
#include "app/ui/QtTranslations.h"
#include "app/ui/SingleInstance.h"
#include "common/SettingsLocation.h"
#include "common/ui/ProgramFont.h"
#include "app/ui/StartupProbe.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/EndSignals.h"
#include "platform/RandomSource.h"
#include "playback/LoadedMediaDevice.h"
#include "volume/LoadedMixer.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

kestrune::CommandLine commandLine(int argc, char *argv[])
{
    std::vector<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    char here[4096];
    const QByteArray cwd = ::getcwd(here, sizeof here) ? QByteArray(here) : QByteArray("/");
    return kestrune::parseCommandLine(args, cwd);
}

// --help and --version answer without a display.
int answerAndEnd(const kestrune::CommandLine &cl, int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    if (cl.action == kestrune::CommandLine::Action::Version) {
        std::printf("Kestrune %d.%02d\n", KESTRUNE_VERSION_MAJOR, KESTRUNE_VERSION_MINOR);
        return 0;
    }
    const auto where = kestrune::settingsLocationFor(QCoreApplication::applicationDirPath());
    std::printf("%s\n%s\n", qPrintable(kestrune::usageText()), kestrune::settingsLocationText(where).toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const auto early = commandLine(argc, argv); early.action == kestrune::CommandLine::Action::Help ||
                                                     early.action == kestrune::CommandLine::Action::Version)
        return answerAndEnd(early, argc, argv);

    // Window placement and always-on-top need X11: on Wayland, go through XWayland.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    QApplication::setDesktopFileName(QStringLiteral("kestrune"));

    // What is left once Qt has taken its own options.
    const kestrune::CommandLine cl = commandLine(argc, argv);
    if (cl.action == kestrune::CommandLine::Action::Error) {
        std::fprintf(stderr, "kestrune: %s\n%s", qPrintable(cl.error), qPrintable(kestrune::usageText()));
        return 2;
    }
    const auto where = kestrune::settingsLocationFor(QCoreApplication::applicationDirPath());
    kestrune::SingleInstance instance(where.folder);
    if (instance.claimOrHandOver(cl.folder) == kestrune::SingleInstance::Outcome::HandedOver)
        return 0;
    kestrune::EndSignals endSignals;

    kestrune::installFontSubstitutions();
    kestrune::installQtTranslations(app);

    kestrune::MessageBoxReporter reporter;
    kestrune::LoadedMixer mixer; // loaded when it opens, after the first paint
    // Made with the main window's player, once the window is mapped: GStreamer is loaded then.
    std::unique_ptr<kestrune::MediaDevice> device;
    kestrune::SystemRandom random;
    // The folder's own name, whatever its encoding: Qt's would lose bytes that are not UTF-8.
    QString exeDir = kestrune::programFolder();
    if (exeDir.isEmpty())
        exeDir = QCoreApplication::applicationDirPath();
    const auto makeDevice = [&device]() -> kestrune::MediaDevice & {
        device = kestrune::loadMediaDevice();
        return *device;
    };
    kestrune::Form1 form1(kestrune::Platform{reporter, mixer, makeDevice, random}, exeDir, nullptr,
                          kestrune::Form1::StartUp::Fast);
    reporter.setParent(&form1);
    form1.setSettingsLocation(where.folder, where.defaultRoot);
    // Every way the session can end runs the shutdown sequence. The session
    // manager first asks for the settings (also for a mere checkpoint, which
    // must not end the program), then ends the program, which quits it.
    QObject::connect(&endSignals, &kestrune::EndSignals::requested, &form1, [&form1] { form1.endProgram(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form1, [&form1] { form1.recordAndWriteSettings(); },
                     Qt::DirectConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form1, [&form1] { form1.endProgram(); });
    form1.FormLoad();
    (new kestrune::Mpris(form1))->start(); // no session bus, or the name taken: runs on without it
    kestrune::StartupProbe::installIfAsked(&form1);
    form1.show();
    // Paths from outside are bytes, held as the program holds every file name.
    instance.setReceiver([&form1] { form1.bringToFront(); },
                         [&form1](const QByteArray &path) {
                             form1.openFolder(kestrune::nameText(path));
                             if (form1.isVisible()) {
                                 form1.raise();
                                 form1.activateWindow();
                             }
                         });
    if (!cl.folder.isEmpty())
        form1.openFolder(kestrune::nameText(cl.folder));
    if (form1.ended())
        return 0; // a signal answered while start-up waited on a box
    return app.exec();
}

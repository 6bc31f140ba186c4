// Kestrune: a folder-by-folder music player.
#include "app/ui/Form1.h"
#include "app/ui/MessageBoxReporter.h"
#include "app/ui/Mpris.h"
#include "common/ui/ProgramFont.h"
#include "app/ui/StartupProbe.h"
#include "platform/FileSystem.h"
#include "platform/RandomSource.h"
#include "playback/GstMediaDevice.h"
#include "volume/PulseMixer.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    // Window placement and always-on-top need X11: on Wayland, go through XWayland.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    QApplication::setDesktopFileName(QStringLiteral("kestrune"));
    kestrune::installFontSubstitutions();

    kestrune::MessageBoxReporter reporter;
    kestrune::PulseMixer mixer;
    kestrune::GstMediaDevice device;
    kestrune::SystemRandom random;
    // The folder's own name, whatever its encoding: Qt's would lose bytes that are not UTF-8.
    QString exeDir = kestrune::programFolder();
    if (exeDir.isEmpty())
        exeDir = QCoreApplication::applicationDirPath();
    kestrune::Form1 form1(kestrune::Platform{reporter, mixer, device, random}, exeDir);
    reporter.setParent(&form1);
    form1.setDeferTree(true);
    form1.FormLoad();
    (new kestrune::Mpris(form1))->start(); // no session bus, or the name taken: runs on without it
    kestrune::StartupProbe::installIfAsked(&form1);
    form1.show();
    return app.exec();
}

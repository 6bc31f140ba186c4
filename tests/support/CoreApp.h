#pragma once
// Timers and queued calls need an application object; tests without windows
// make a core one once, on first use.
#include <QCoreApplication>

namespace kestrune::test {

inline void ensureCoreApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char arg0[] = "kestrune-tests";
    static char *argv[] = {arg0, nullptr};
    new QCoreApplication(argc, argv);
}

} // namespace kestrune::test

#pragma once
// For the start-up benchmark: with KESTRUNE_STARTUP_PROBE set, the first paint of
// the window prints "exposed" and ends the process at once, writing nothing.
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace kestrune {

class StartupProbe : public QObject {
public:
    static void installIfAsked(QWidget *window)
    {
        if (qEnvironmentVariableIsSet("KESTRUNE_STARTUP_PROBE"))
            window->installEventFilter(new StartupProbe(window));
    }

    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            std::fputs("exposed\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace kestrune

// The baseline: a Qt program that shows one empty window.
#include "app/ui/StartupProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(473, 368);
    w.setWindowTitle(QStringLiteral("baseline"));
    kestrune::StartupProbe::installIfAsked(&w);
    w.show();
    return app.exec();
}

// Writes the program's icon, as the window and the tray show it, into an icon
// theme folder: <out>/hicolor/<n>x<n>/apps/kestrune.png for every size drawn.
#include "app/ui/TransportIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QIcon icon = kestrune::programIcon();
    for (const QSize &size : icon.availableSizes()) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%3/apps").arg(out).arg(size.width()).arg(size.height());
        const QPixmap pm = icon.pixmap(size);
        if (!QDir().mkpath(dir) || pm.size() != size || !pm.save(dir + QStringLiteral("/kestrune.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %dx%d icon into %s\n", size.width(), size.height(),
                         dir.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}

#include "app/ui/AlwaysOnTop.h"

#include <QWidget>
#include <QWindow>

namespace kestrune {

void setAlwaysOnTop(QWidget *window, bool on)
{
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // setWindowFlags() would hide and re-create a shown window: tell the widget
    // and its native window separately instead.
    window->overrideWindowFlags(flags);
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(flags);
}

} // namespace kestrune

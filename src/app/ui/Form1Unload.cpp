// The shutdown sequence: stop, the tray icon goes, geometry recorded, every setting written, the other windows closed.
#include "app/ui/Form1.h"

#include "app/ui/Environment.h"
#include "app/ui/TaskTray.h"
#include "common/FailureReport.h"
#include "common/Geometry.h"
#include "common/NumberText.h"
#include "common/ui/WindowPlacement.h"
#include "folders/ui/Form2.h"
#include "folders/ui/Form3.h"
#include "tageditor/ui/Form4.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QSlider>
#include <QTreeWidget>

namespace kestrune {

QStringList Form1::stripWidthTexts() const
{
    QStringList texts;
    const double tpp = twipsPerPixel(this);
    for (int i = 0; i < 9; ++i)
        texts << stripWidthText(stripStoredText_[i], stripAppliedPixels_[i], ListView1->columnWidth(i), tpp);
    return texts;
}

void Form1::shutdown()
{
    // 1. Stop playback.
    StopFile();
    // 2. The tray icon goes.
    taskTray_->TrayIconDelete();
    // 3. to 5.
    recordAndWriteSettings();
    // 6. The other windows close, in this order; nothing they change is stored any more.
    guarded(reporter_, QStringLiteral("Form1Unload("), [&] {
        if (environment_)
            environment_->close();
        if (form2_)
            form2_->close();
        if (form3_)
            form3_->close();
        if (form4_)
            form4_->close();
    });
    mixer_.close();
}

void Form1::recordAndWriteSettings()
{
    // 3. The main window's geometry.
    guarded(reporter_, QStringLiteral("Form1Unload("), [&] {
        const OuterTwips g = outerGeometry(this);
        form1Geometry_ = capturedGeometry(g.width, g.height, g.top, g.left, form1Geometry_, true);
    });
    // 4. The open windows' geometry.
    guarded(reporter_, QStringLiteral("Form1Unload("), [&] {
        if (state_.Form2Open == 1 && form2_)
            form2_->recordGeometry();
        if (state_.Form3Open == 1 && form3_)
            form3_->recordGeometry();
        if (state_.Form4Open == 1 && form4_)
            form4_->recordGeometry();
    });
    // 5. Every setting, in the file's order.
    guarded(reporter_, QStringLiteral("Form1Unload("), [&] {
        settings_.beginWrite();
        writeSettings(settings_, state_, form1Geometry_, Slider1->value(), stripWidthTexts());
        settings_.commit();
    });
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    endProgram();
}

void Form1::endProgram()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    shutdown();
    // 7. End at once: no further handler runs.
    QCoreApplication::exit(0);
}

} // namespace kestrune

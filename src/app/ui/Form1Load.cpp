// The start-up sequence: every setting read, the strip, fonts, geometry, the other windows, the mixer.
#include "app/ui/Form1.h"

#include "app/ui/Environment.h"
#include "common/FailureReport.h"
#include "common/Geometry.h"
#include "common/NumberText.h"
#include "common/ui/ProgramFont.h"
#include "common/ui/WindowPlacement.h"
#include "folders/ui/Form2.h"
#include "platform/Path.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <array>
#include <cmath>

namespace kestrune {

void Form1::addStripColumns(FailureReport &formLoad)
{
    static const std::array<QString, 9> headers = {
        QStringLiteral("ﾀｲﾄﾙ"), QStringLiteral("ｱｰﾃｨｽﾄ"), QStringLiteral("ｱﾙﾊﾞﾑ"), QStringLiteral("年"),
        QStringLiteral("ｺﾒﾝﾄ"), QStringLiteral("ｼﾞｬﾝﾙ"), QStringLiteral("ﾌｧｲﾙ名"), QStringLiteral("ｻｲｽ(MB)"),
        QStringLiteral("ﾊﾟｽ")};
    const double tpp = twipsPerPixel(this);
    QStringList labels;
    for (const QString &h : headers)
        labels << h;
    ListView1->setColumnCount(9);
    ListView1->setHeaderLabels(labels);
    for (int i = 0; i < 9; ++i) {
        formLoad.step([&] {
            stripStoredText_[i] = settings_.IniRead(sections::StripWidths, kStripWidthKeys[i]);
            double twips = 0;
            int pixels = ListView1->header()->defaultSectionSize();
            if (parseWidth(stripStoredText_[i], &twips)) {
                if (twips < 0)
                    throw Failure::invalidValue();
                pixels = int(std::lround(twips / tpp));
            }
            ListView1->setColumnWidth(i, pixels);
            stripAppliedPixels_[i] = pixels;
        });
    }
}

void Form1::FormLoad()
{
    FailureReport formLoad(reporter_, QStringLiteral("FormLoad("));
    // 1. File names.
    state_.WriteFileName = QStringLiteral("status.ini");
    state_.RootsList = QStringLiteral("RootList.txt");
    settings_.setPath(joinPath(state_.settingsDir(), state_.WriteFileName));
    // An installed program's own folder, made on its first start; should that
    // fail, nothing is written, as with any folder that cannot be written.
    if (state_.settingsDir() != state_.ExeDir)
        QDir().mkpath(state_.settingsDir());

    // 2. Settings.
    formLoad.step([&] { readSettings(settings_, formLoad, state_, form1Geometry_); });
    volumeStored_ = settings_.hasKey(sections::Volume, QStringLiteral("volome"));

    // A fast start maps the bare window now, at its place and size and with its
    // caption, and builds the controls while the window system maps it. The
    // first paint still waits for the whole sequence (no event loop runs in
    // between); the caption and geometry steps below then change nothing.
    // Another window opening at start-up maps after this one, as it always
    // did, so this window then waits for the end of the sequence to stay on top.
    const bool mapNow = fastStart_ && state_.Form2Open != 1 && state_.Form3Open != 1 && state_.Form4Open != 1;
    bool placed = false;
    if (mapNow) {
        setWindowTitle(captionFor(kVersionMajor, kVersionMinor));
        applyOuterGeometry(this, form1Geometry_, QSize(kFirstStartWidth, kFirstStartHeight));
        placed = true;
        show();
    }
    buildWindow();

    // 3. The folder tree; its first node is selected without listing it (an
    // empty tree fails here, as a refused value does). Nothing later in the
    // sequence needs the tree, so the program may build it just after the
    // window first shows: a large collection then does not hold the window back.
    if (!deferTree_)
        buildTreeAtStartUp(formLoad);

    // 4. The now-playing strip's columns.
    formLoad.step([&] { addStripColumns(formLoad); });

    // 5. Caption.
    formLoad.step([&] { setWindowTitle(captionFor(kVersionMajor, kVersionMinor)); });

    // 6. File number and the advance timer.
    formLoad.step([&] {
        Text1->setText(QStringLiteral("1"));
        Timer1->stop();
        Timer1->setInterval(100);
    });

    // 7. Fonts.
    formLoad.step([&] { setProgramFonts(); });

    // 8. Geometry.
    formLoad.step([&] {
        if (!placed)
            applyOuterGeometry(this, form1Geometry_, QSize(kFirstStartWidth, kFirstStartHeight));
        FormResize();
    });
    // Sized once, with their fonts.
    showControls();

    // 9. Prime the settings dialog: loaded hidden, then the same controls set again.
    formLoad.step([&] {
        if (!environment_)
            environment_ = new Environment(state_, reporter_, [this] { WindowSet(); }, this, Environment::Load::Primed);
        environment_->prime(formLoad);
    });

    // 10. Always-on-top.
    formLoad.step([&] { WindowSet(); });

    // 11. The file list window, shown only if it was open at the last exit.
    formLoad.step([&] { form2()->setVisible(state_.Form2Open == 1); });
    // 12. The root list window, if it was open.
    formLoad.step([&] {
        if (state_.Form3Open == 1)
            RootList_Click();
    });
    formLoad.step([&] {
        if (state_.Form4Open == 1)
            tagInfo_Click();
    });

    // 13. The volume slider. A stored value it cannot take is a failure, not clamped.
    formLoad.step([&] {
        Slider1->setMaximum(100);
        if (!volumeStored_)
            return;
        if (state_.volume < Slider1->minimum() || state_.volume > Slider1->maximum())
            throw Failure::invalidValue();
        Slider1->setValue(state_.volume);
    });

    // 14. The mixer, and the stored volume's level: a fast start connects to
    // the sound server right after the first paint instead.
    if (!fastStart_)
        openMixerAtStartUp(formLoad);

    loaded_ = true;
    afterFirstPaint();
}

void Form1::openMixerAtStartUp(FailureReport &formLoad)
{
    // With no stored volume the desktop's volume stays as it is and the slider shows it.
    formLoad.step([&] {
        bool opened = false;
        if (volumeStored_) {
            opened = VolModule::OpenMixer(mixer_, VolumeControl, state_.volume);
        } else {
            int shown = Slider1->value();
            opened = VolModule::OpenMixerAsItIs(mixer_, VolumeControl, shown);
            const QSignalBlocker quiet(Slider1); // showing the level must not send it
            Slider1->setValue(shown);
        }
        if (!opened)
            reporter_.report(QStringLiteral("Couldn't open the mixer."));
    });
}

void Form1::setProgramFonts()
{
    setProgramFont(this);
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, Label3, Label4, Label5, Label7, back, Environ, tagInfo,
                                                        ListOpen, RootList, foward, pause, play, stop1, Text1})
        setProgramFont(w);
    TreeView1->setFont(back->font());
    QFont stripFont = ListView1->font();
    stripFont.setFamilies(back->font().families());
    ListView1->setFont(stripFont);
}

} // namespace kestrune

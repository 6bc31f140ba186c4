/*
 * Builds the non-modal settings dialog in twip coordinates: two frames, each with three exclusive
 * radio options and a loop check box, two always-on-top check boxes, and OK and Cancel. During
 * construction the controls are filled from the shared AppState through loadDialogValues; at
 * start-up prime fills them again. values() and setValues() convert between the widgets and a
 * DialogValues. OK stores the values into the record and calls the window-set callback. OK and
 * Cancel both hide the dialog and schedule its deletion.
 */
#include "app/ui/Environment.h"

#include "common/ui/ProgramFont.h"
#include "platform/Reporter.h"
#include "common/ui/WindowPlacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace kestrune {
namespace {

// The dialog's fixed client size in twips; the constructor turns it into pixels with the window's
// twips per pixel.
constexpr int kWidth = 6090;
constexpr int kHeight = 4245;

// A control keeps its design place; its height grows to what its caption needs.
void place(QWidget *w, int left, int top, int width, int height)
{
    placeTwips(w, left, top, width, height);
    // Only the height grows, so the design's top-left stays. A caption that fits the design height
    // leaves the control as placed.
    if (w->height() < w->sizeHint().height())
        w->resize(w->width(), w->sizeHint().height());
}

struct Frame {
    QGroupBox *box;
    QRadioButton *one, *all, *rnd;
    QCheckBox *loop;
};

// The prefix names the controls: "optFile" gives optFileOne, optFileAll, optFileRnd and
// optFileLoop, names that other code can look up.
Frame makeFrame(QWidget *parent, const char *name, const QString &caption, int top, int height, const char *prefix)
{
    Frame f;
    f.box = new QGroupBox(caption, parent);
    f.box->setObjectName(QString::fromLatin1(name));
    placeTwips(f.box, 240, top, 3135, height);
    auto option = [&](const char *suffix, const QString &text, int t) {
        auto *r = new QRadioButton(text, f.box);
        r->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(suffix));
        place(r, 240, t, 2415, 180);
        return r;
    };
    f.one = option("One", QStringLiteral("一つだけ再生"), 360);
    f.all = option("All", QStringLiteral("順番に再生"), 720);
    f.rnd = option("Rnd", QStringLiteral("ランダムに再生"), 1080);
    f.loop = new QCheckBox(QStringLiteral("一通り終わったらループする"), f.box);
    f.loop->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Loop"));
    place(f.loop, 360, 1440, 2655, 255);
    // The three options of a frame exclude one another, and none may be set.
    auto *group = new QButtonGroup(f.box);
    group->setExclusive(true);
    for (QRadioButton *r : {f.one, f.all, f.rnd})
        group->addButton(r);
    return f;
}

// Maps the option to its button; None clears all three instead of checking one.
void setOption(QRadioButton *one, QRadioButton *all, QRadioButton *rnd, PlayOption o)
{
    QRadioButton *target = o == PlayOption::One ? one : o == PlayOption::All ? all : o == PlayOption::Rnd ? rnd : nullptr;
    if (!target) {
        // Clearing an exclusive group needs it non-exclusive for a moment.
        auto *group = one->group();
        if (group)
            group->setExclusive(false);
        for (QRadioButton *r : {one, all, rnd})
            r->setChecked(false);
        if (group)
            group->setExclusive(true);
        return;
    }
    target->setChecked(true);
}

// None comes back when no option is checked; storeDialogValues turns that into keeping the old
// mode text.
PlayOption option(const QRadioButton *one, const QRadioButton *all, const QRadioButton *rnd)
{
    if (one->isChecked())
        return PlayOption::One;
    if (all->isChecked())
        return PlayOption::All;
    if (rnd->isChecked())
        return PlayOption::Rnd;
    return PlayOption::None;
}

} // namespace

// The final 0 is reached only if checkState returns a value outside the three enumerators.
int checkBoxValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    }
    return 0;
}

void setCheckBoxValue(QCheckBox *box, int value)
{
    // A box becomes tristate only when a 2 arrives and stays tristate afterwards, so the user can
    // cycle it back to grey.
    if (value == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Any value other than 1 or 2 unchecks the box. loadDialogValues refuses out-of-range values
    // before they get here, so the box keeps its previous state.
    box->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
}

Environment::Environment(AppState &state, Reporter &reporter, std::function<void()> windowSet, QWidget *parent,
                         Load loadReport)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), reporter_(reporter), windowSet_(std::move(windowSet))
{
    setObjectName(QStringLiteral("Environment"));
    setWindowTitle(QStringLiteral("環境設定"));
    // The close box then destroys the dialog, as unload() does for OK and Cancel.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const double tpp = twipsPerPixel(this);
    // At 15 twips per pixel, the 6090 by 4245 twip client becomes 406 by 283 pixels.
    setFixedSize(int(std::lround(kWidth / tpp)), int(std::lround(kHeight / tpp)));

    const Frame files = makeFrame(this, "Frame1", QStringLiteral("ファイルごと"), 240, 1815, "optFile");
    Frame1 = files.box;
    optFileOne = files.one;
    optFileAll = files.all;
    optFileRnd = files.rnd;
    optFileLoop = files.loop;
    const Frame dirs = makeFrame(this, "Frame2", QStringLiteral("フォルダごと"), 2160, 1935, "optDir");
    Frame2 = dirs.box;
    optDirOne = dirs.one;
    optDirAll = dirs.all;
    optDirRnd = dirs.rnd;
    optDirLoop = dirs.loop;

    Check4 = new QCheckBox(QStringLiteral("メインを常に前面に表示"), this);
    Check4->setObjectName(QStringLiteral("Check4"));
    place(Check4, 3720, 360, 2175, 255);
    Check5 = new QCheckBox(QStringLiteral("リストを常に前面に表示"), this);
    Check5->setObjectName(QStringLiteral("Check5"));
    place(Check5, 3720, 840, 2175, 255);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    placeTwips(OK, 3960, 3720, 855, 375);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    placeTwips(Cancel, 4920, 3720, 855, 375);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

    // The dialog's own load: no report label of its own, so its failures are shown under its name,
    // except while start-up primes it: that shows each refused value once, as "FormLoad(".
    struct Quiet : Reporter {
        // A reporter that drops every message. While priming, it keeps the constructor's load
        // silent so the later prime reports each refusal once.
        void report(const QString &) override {}
    } quiet;
    FailureReport report(loadReport == Load::Primed ? static_cast<Reporter &>(quiet) : reporter_,
                         QStringLiteral("EnvironmentLoad("));
    // The fonts are set in a single step, so a font failure is reported and construction still
    // reaches the load.
    report.step([&] {
        setProgramFont(this);
        for (QWidget *w : std::initializer_list<QWidget *>{optFileOne, optFileAll, optFileRnd, optDirOne, optDirAll,
                                                            optDirRnd, optFileLoop, optDirLoop, Check4, Check5, OK,
                                                            Cancel})
            setProgramFont(w);
    });
    // The constructor's load matches mode text exactly. A text in other letter case leaves the
    // option unset until prime reads it without regard to case.
    load(Qt::CaseSensitive, report);
}

void Environment::load(Qt::CaseSensitivity cs, FailureReport &report)
{
    // Starts from the controls' current values, so a field whose step fails keeps what the dialog
    // already shows rather than a default.
    DialogValues v = values();
    loadDialogValues(state_, cs, v, report);
    setValues(v);
}

void Environment::prime(FailureReport &formLoad) { load(Qt::CaseInsensitive, formLoad); }

DialogValues Environment::values() const
{
    DialogValues v;
    v.file = option(optFileOne, optFileAll, optFileRnd);
    v.fileLoop = checkBoxValue(optFileLoop);
    v.folder = option(optDirOne, optDirAll, optDirRnd);
    v.folderLoop = checkBoxValue(optDirLoop);
    v.check4 = checkBoxValue(Check4);
    v.check5 = checkBoxValue(Check5);
    return v;
}

void Environment::setValues(const DialogValues &v)
{
    setOption(optFileOne, optFileAll, optFileRnd, v.file);
    setCheckBoxValue(optFileLoop, v.fileLoop);
    setOption(optDirOne, optDirAll, optDirRnd, v.folder);
    setCheckBoxValue(optDirLoop, v.folderLoop);
    setCheckBoxValue(Check4, v.check4);
    setCheckBoxValue(Check5, v.check5);
}

void Environment::OK_Click()
{
    // The store and the window-set share one guard, so if storing throws, windowSet_ is skipped.
    // unload still runs afterwards, so the dialog closes either way.
    guarded(reporter_, QStringLiteral("OK_Click("), [&] {
        storeDialogValues(values(), state_);
        if (windowSet_)
            windowSet_();
    });
    unload();
}

void Environment::Cancel_Click() { unload(); }

void Environment::unload()
{
    // hide removes the dialog at once. deleteLater defers destruction to the event loop, so the
    // click handler that called this can still return through the object.
    hide();
    deleteLater();
}

} // namespace kestrune

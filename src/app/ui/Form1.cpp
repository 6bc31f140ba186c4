/*
 * Builds and drives the main player window. It lays out the transport buttons, sliders,
 * now-playing strip, file spinner and folder tree in twip coordinates, then wires them to a folder
 * tree model, a play list, a Player, a PlayOrder and FolderCommands. A normal start builds
 * everything in the constructor. A fast start waits for a later buildWindow call; the reporter
 * makes one before it shows any box. On a deferred start the tree is made after the first paint,
 * and steps queued in afterTree_ run once it is ready. The file list, root list and tag windows
 * are created on first use and kept here.
 */
#include "app/ui/Form1.h"

#include "app/ui/AlwaysOnTop.h"
#include "app/ui/Environment.h"
#include "common/FailureReport.h"
#include "common/Geometry.h"
#include "common/NumberText.h"
#include "common/ui/ProgramFont.h"
#include "app/StripTooltip.h"
#include "app/ui/PositionSlider.h"
#include "app/ui/TaskTray.h"
#include "app/ui/TransportIcons.h"
#include "app/ui/UpDown.h"
#include "common/ui/WindowPlacement.h"
#include "folders/ui/BallLook.h"
#include "common/ui/FolderPicker.h"
#include "folders/FolderTreeModel.h"
#include "folders/ui/Form2.h"
#include "folders/ui/Form3.h"
#include "folders/PlayList.h"
#include "folders/RootListFile.h"
#include "folders/TreeMaking.h"
#include "platform/MediaDevice.h"
#include "playback/PlayOrder.h"
#include "playback/Player.h"
#include "playback/FolderCommands.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "tageditor/ui/Form4.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>
#include <QItemSelectionModel>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

#include <malloc.h>

namespace kestrune {
namespace {

// Passed to stretchedControl with the window's outer size when FormResize sizes the tree.
constexpr int kTreeMarginWidth = 1900;
constexpr int kTreeMarginHeight = 1600;

// Sets the object name from a Latin-1 literal and hands the widget back, so creating and naming
// stay one expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// The minor number is padded to two digits: captionFor(1, 5) gives "Kestrune 1.05" and
// captionFor(1, 15) gives "Kestrune 1.15".
QString Form1::captionFor(int major, int minor)
{
    return QStringLiteral("Kestrune ") + QString::number(major) + u'.' +
           QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0'));
}

// settings_ begins with an empty path, so it has no file to read until a path is given.
Form1::Form1(Platform platform, QString exeDir, QWidget *parent, StartUp startUp)
    : QWidget(parent), makeDevice_(std::move(platform.device)), modalReporter_(platform.reporter), reporter_(modalReporter_),
      mixer_(platform.mixer), random_(platform.random), settings_(modalReporter_, QString())
{
    setObjectName(QStringLiteral("Form1"));
    state_.ExeDir = std::move(exeDir);
    // workingFolder_ records the current folder at construction; the tag editor is given this
    // value later.
    workingFolder_ = currentFolder();
    // Trailing slashes are trimmed but a lone "/" is kept: "/opt/k//" becomes "/opt/k", and "/"
    // stays "/".
    while (state_.ExeDir.size() > 1 && state_.ExeDir.endsWith(u'/'))
        state_.ExeDir.chop(1);
    setWindowTitle(QStringLiteral("Kestrune 1.15")); // the design-time caption; start-up replaces it
    setWindowIcon(programIcon(kWindowIconLargest));
    // Both flags start from the same choice. fastStart_ decides whether the mixer opens after the
    // tree; deferTree_ lets afterFirstPaint build the tree.
    fastStart_ = deferTree_ = startUp == StartUp::Fast;
    // On a fast start nothing is built here: the reporter calls completeBeforeBox before a box, so
    // the window behind the box has its controls. A normal start builds at once.
    if (fastStart_)
        modalReporter_.setBeforeBox([this] { completeBeforeBox(); });
    else
        buildWindow();
}

Form1::~Form1()
{
    // The views go before the models they show.
    delete form4_;
    delete form3_;
    delete form2_;
    // Members such as tree_ are destroyed after this body but before ~QWidget deletes the child
    // views, so the tree view is detached from its model here.
    if (TreeView1)
        TreeView1->setModel(nullptr);
}

void Form1::buildWindow()
{
    // Runs at most once; later calls from the fast-start paths return at once.
    if (controlsBuilt_)
        return;
    controlsBuilt_ = true;
    buildControls();
    setUpFolders();
    setUpPlayback();
    // Children made under a window already shown stay hidden until shown.
    controlsHidden_ = isVisible();
}

void Form1::showControls()
{
    if (!controlsHidden_)
        return;
    controlsHidden_ = false;
    // Shows only plain children that are hidden without an explicit hide. Controls hidden on
    // purpose and separate windows such as the dialog stay as they are.
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
    }
}

// A box during the start-up paints the window behind it and lets the user and
// the session reach it: by then it has every control.
void Form1::completeBeforeBox()
{
    buildWindow();
    showControls();
}

void Form1::buildControls()
{
    // Each transport button is a 420-twip square with a 20-pixel icon and a fixed grey style
    // sheet.
    auto transport = [this](const char *name, TransportPicture pic, const QString &tip, int left, int top) {
        auto *b = named(new QToolButton(this), name);
        b->setIcon(transportIcon(pic));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(tip);
        b->setAutoRaise(false);
        b->setStyleSheet(QStringLiteral("QToolButton{background-color:rgb(200,204,200);border:1px solid #8c908c;"
                                        "border-radius:3px}QToolButton:pressed{background-color:rgb(170,174,170)}"));
        placeTwips(b, left, top, 420, 420);
        return b;
    };
    play = transport("play", TransportPicture::Play, QStringLiteral("再生"), 120, 10);
    pause = transport("pause", TransportPicture::Pause, QStringLiteral("一時停止"), 600, 10);
    stop1 = transport("stop1", TransportPicture::Stop, QStringLiteral("停止"), 1080, 10);
    back = transport("back", TransportPicture::Back, QStringLiteral("戻る"), 360, 490);
    foward = transport("foward", TransportPicture::Forward, QStringLiteral("進む"), 840, 490);

    auto label = [this](const char *name, const QString &text, int l, int t, int w, int h) {
        auto *lb = named(new QLabel(text, this), name);
        lb->setTextFormat(Qt::PlainText);
        placeTwips(lb, l, t, w, h);
        return lb;
    };
    auto button = [this](const char *name, const QString &text, const QString &tip, int l, int t) {
        auto *b = named(new QPushButton(text, this), name);
        if (!tip.isEmpty())
            b->setToolTip(tip);
        placeTwips(b, l, t, 975, 375);
        return b;
    };

    Label7 = label("Label7", QStringLiteral("Volume"), 120, 960, 615, 195);
    Slider1 = named(new QSlider(Qt::Horizontal, this), "Slider1");
    placeTwips(Slider1, 15, 1200, 1475, 255);
    Label4 = label("Label4", QStringLiteral("再生位置"), 120, 1560, 855, 255);
    Slider2 = named(new PositionSlider(Qt::Horizontal, this), "Slider2");
    placeTwips(Slider2, 15, 1800, 1475, 255);
    Label5 = label("Label5", QStringLiteral("/"), 0, 2040, 1455, 255);
    Label5->setAlignment(Qt::AlignCenter);
    mute = named(new QCheckBox(QStringLiteral("mute"), this), "mute");
    placeTwips(mute, 120, 2280, 975, 180 + 60);

    ListOpen = button("ListOpen", QStringLiteral("File List"), QStringLiteral("選択されたフォルダ内のFileを表示"), 240, 2640);
    RootList = button("RootList", QStringLiteral("RootList"), QStringLiteral("ツリーの「根」を登録"), 240, 3120);
    tagInfo = button("tagInfo", QStringLiteral("タグ編集"), QString(), 240, 3600);
    TaskTray = button("TaskTray", QStringLiteral("TaskTray"), QString(), 240, 4080);
    DirOpen = button("DirOpen", QStringLiteral("Folder開く"), QString(), 240, 4560);
    Environ = button("Environ", QStringLiteral("環境設定"), QString(), 240, 5040);

    ListView1 = named(new QTreeWidget(this), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnCount(0);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is placed 65000 twips wide with both scroll bars off; columns past the window's
    // edge are clipped.
    placeTwips(ListView1, 1600, 0, 65000, 615);

    Label2 = label("Label2", QString(), 1680, 720, 3855, 255);
    Text1 = named(new QLineEdit(this), "Text1");
    placeTwips(Text1, 5520, 720, 495, 270);
    UpDown1 = named(new UpDown(this), "UpDown1");
    placeTwips(UpDown1, 6000, 720, 240, 270);
    Label3 = label("Label3", QStringLiteral("コ目のFile"), 6240, 840, 975, 255);

    TreeView1 = named(new QTreeView(this), "TreeView1");
    TreeView1->setToolTip(QStringLiteral("右クリックで再生"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    placeTwips(TreeView1, 1605, 1080, 5505, 4455);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // Every move of the volume slider, also while dragging, sends its level; the mixer never blocks.
    connect(Slider1, &QSlider::valueChanged, this, [this](int v) {
        VolModule::SetVolumeControl(mixer_, VolumeControl, VolModule::volumeLevel(v));
    });
    connect(Environ, &QPushButton::clicked, this, [this] { Environ_Click(); });
}

// Creates the dialog when environment_ is null, giving it the record, the reporter and WindowSet
// as the OK callback. WindowSet calls this too, so the check boxes it reads exist even if Environ
// was never clicked.
Environment *Form1::loadEnvironment()
{
    if (!environment_)
        environment_ = new Environment(state_, reporter_, [this] { WindowSet(); }, this);
    return environment_;
}

void Form1::Environ_Click()
{
    guarded(reporter_, QStringLiteral("Environ_Click("), [&] {
        Environment *dlg = loadEnvironment();
        dlg->show();
        dlg->raise();
        dlg->activateWindow();
    });
}

Environment *Form1::environment() const { return environment_; }

void Form1::WindowSet()
{
    Environment *dlg = loadEnvironment();
    // Reads the dialog's check boxes rather than the record. With Check4 on and Check5 off there
    // are two calls: the file list loses always-on-top, then the main window gains it. form2()
    // creates the file list window if needed, so a hidden list keeps the state for when it shows.
    for (const ZCall &call : windowSetCalls(checkBoxValue(dlg->Check4), checkBoxValue(dlg->Check5))) {
        QWidget *w = call.window == ZWindow::Main ? static_cast<QWidget *>(this) : static_cast<QWidget *>(form2());
        setAlwaysOnTop(w, call.topmost);
    }
}

void Form1::FormResize()
{
    guarded(reporter_, QStringLiteral("FormResize("), [&] {
        const OuterTwips outer = outerGeometry(this);
        // When stretchedControl returns nothing, the tree keeps its size. The size it returns is
        // in twips and is turned into pixels here.
        if (const auto size = stretchedControl(outer.width, outer.height, kTreeMarginWidth, kTreeMarginHeight)) {
            const double tpp = twipsPerPixel(this);
            TreeView1->resize(int(std::lround(size->width / tpp)), int(std::lround(size->height / tpp)));
        }
    });
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (controlsBuilt_) // a fast start maps the window before it has a tree to size
        FormResize();
}

// Folders -------------------------------------------------------------------

void Form1::setUpFolders()
{
    // The model, the play list and the ball look are owned here; the one look object is handed to
    // both the tree model and the play list's model.
    tree_ = std::make_unique<FolderTreeModel>();
    playList_ = std::make_unique<PlayList>();
    look_ = std::make_unique<BallLook>();
    dialogPicker_ = std::make_unique<DialogFolderPicker>();
    // picker_ points at the dialog picker; the root-list and tag windows take it by reference.
    picker_ = dialogPicker_.get();
    tree_->setLook(look_.get());
    playList_->model().setLook(look_.get());

    TreeView1->setUniformRowHeights(true); // 30,000 folders scroll smoothly
    TreeView1->setRootIsDecorated(true);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setModel(tree_.get());
    // The view's own selection model is replaced by the tree's and then deleted. Selections from
    // tree_->select and from the view's clicks are then one state.
    QItemSelectionModel *own = TreeView1->selectionModel();
    TreeView1->setSelectionModel(&tree_->selection());
    delete own;
    connect(TreeView1, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { TreeView1_NodeClick(tree_->numberOf(i)); });
    // A leaf cannot be opened, whatever the view reports for it.
    connect(TreeView1, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (tree_->hasChildren(i))
            TreeView1_Expand(tree_->numberOf(i));
    });
    connect(TreeView1, &QTreeView::collapsed, this,
            [this](const QModelIndex &i) { TreeView1_Collapse(tree_->numberOf(i)); });

    connect(ListOpen, &QPushButton::clicked, this, &Form1::ListOpen_Click);
    connect(RootList, &QPushButton::clicked, this, &Form1::RootList_Click);
    connect(tagInfo, &QPushButton::clicked, this, &Form1::tagInfo_Click);

    // The spinner steps Text1 between 1 and the number of files.
    UpDown1->setMinimum(0);
    // A maximum of 0 means "no files": the handler below ignores spinner moves until
    // FileListMaking sets a count.
    UpDown1->setMaximum(0);
    connect(UpDown1, &UpDown::valueChanged, this, [this](int v) {
        if (UpDown1->maximum() < 1)
            return;
        // Clamps to 1..count: with 10 files, 0 becomes 1 and 12 becomes 10. syncSpinner then reads
        // the text back into the spinner.
        Text1->setText(QString::number(std::clamp(v, 1, UpDown1->maximum())));
        syncSpinner();
    });
    connect(Text1, &QLineEdit::textChanged, this, [this] { syncSpinner(); });
}

// Text1 leads and the spinner follows. Its number is clamped to 1..max(1, count): text that
// leadingNumber throws on counts as 0 and sets 1, and with 5 files a leading 7 sets 5.
void Form1::syncSpinner()
{
    double n = 0;
    try {
        n = leadingNumber(Text1->text());
    } catch (const Failure &) {
    }
    UpDown1->setValue(int(std::clamp(n, 1.0, double(std::max(1, UpDown1->maximum())))));
}

const QString &Form1::CurrentFolder() const { return playList_->CurrentFolder(); }

// The direct path: the tree is made and the waiting steps run at once, without the first-paint
// deferral.
void Form1::buildTreeAtStartUp(FailureReport &formLoad)
{
    makeTreeAtStartUp(formLoad);
    treeIsReady();
}

void Form1::makeTreeAtStartUp(FailureReport &formLoad)
{
    // Two steps, so a failure while making the tree is reported and selecting node 1 is still
    // tried.
    formLoad.step([&] { TreeMaking(); });
    formLoad.step([&] { tree_->select(1); });
}

void Form1::treeIsReady()
{
    treeReady_ = true;
    // treeReady_ is set before the queue runs, so a queued RootList_Click opens its window instead
    // of queuing itself again. Moving the list out first keeps any new entries apart from the ones
    // being run.
    auto waiting = std::move(afterTree_);
    afterTree_.clear();
    for (auto &f : waiting)
        f();
}

bool Form1::event(QEvent *e)
{
    const bool handled = QWidget::event(e);
    // Only the first paint event triggers this, and only after the base handler has run.
    if (e->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        afterFirstPaint();
    }
    return handled;
}

void Form1::afterFirstPaint()
{
    // A window mapped early may be painted behind a report box while the
    // sequence still runs: what follows the paint waits for the sequence's end.
    if (!deferTree_ || treeBuilt_ || !painted_ || !loaded_)
        return;
    // treeBuilt_ is set before the work is queued, so a repeated call cannot queue it twice.
    treeBuilt_ = true;
    // After the first paint, not before it; the mixer after the tree, as in
    // the sequence, and what waits for the tree (a folder from outside) after both.
    QTimer::singleShot(0, this, [this] {
        // The tree and the mixer report under the same "FormLoad(" label as the rest of start-up.
        FailureReport formLoad(reporter_, QStringLiteral("FormLoad("));
        makeTreeAtStartUp(formLoad);
        if (fastStart_)
            openMixerAtStartUp(formLoad);
        treeIsReady();
        // Start-up's passing buffers (font lists, the settings file, the
        // tree's listing) leave free pages inside the heap: give them back.
        ::malloc_trim(0);
    });
}

void Form1::TreeMaking()
{
    // The root list file lives in the settings folder. With no default root set, the program's
    // folder is passed instead.
    kestrune::TreeMaking(*tree_, joinPath(state_.settingsDir(), state_.RootsList),
                         defaultRoot_.isEmpty() ? state_.ExeDir : defaultRoot_, reporter_);
}

void Form1::FileListMaking(int node)
{
    // The count callback sets the spinner's range to the file count, re-syncs the spinner with
    // Text1 and shows the count text in Label2.
    playList_->FileListMaking(tree_->fullPath(node), Text1->text(), [this](int count) {
        UpDown1->setMaximum(count);
        syncSpinner();
        Label2->setText(fileCountText(count));
    });
}

void Form1::TreeView1_NodeClick(int node)
{
    FailureReport report(reporter_, QStringLiteral("TreeView1NodeClick("));
    // Separate steps, so a failure while clearing the marks still lets the file list be made.
    report.step([&] { tree_->clearMarks(); });
    report.step([&] { FileListMaking(node); });
}

void Form1::TreeView1_Expand(int node)
{
    guarded(reporter_, QStringLiteral("TreeView1Expand("), [&] { tree_->setPicture(node, kPictureExpanded); });
}

void Form1::TreeView1_Collapse(int node)
{
    guarded(reporter_, QStringLiteral("TreeView1Collapse("), [&] { tree_->setPicture(node, kPictureCollapsed); });
}

void Form1::File2_MouseDown(int button)
{
    // The right button stops playback, as the stop button does.
    if (button == 2)
        stop1->click();
}

Form3 *Form1::form3() const { return form3_; }

Form2 *Form1::form2()
{
    if (!form2_) {
        // Created on first use with the play list's model. WindowSet and ListOpen both go through
        // here, so either one can create the window.
        form2_ = new Form2(state_, playList_->model(), this);
        connect(form2_, &Form2::File2MouseDown, this, &Form1::File2_MouseDown);
        connect(form2_->File2, &QAbstractItemView::doubleClicked, this, [this] { File2_DblClick(); });
    }
    return form2_;
}

// Playback -------------------------------------------------------------------

void Form1::setUpPlayback()
{
    // makeDevice_ is called here only, and buildWindow runs once, so the device is made once.
    device_ = &makeDevice_();
    player_ = std::make_unique<Player>(*device_, *playList_, playbackView_, *Timer1, state_, modalReporter_, random_);
    connect(play, &QToolButton::clicked, this, [this] { PlayFile(); });
    connect(stop1, &QToolButton::clicked, this, [this] { StopFile(); });
    connect(pause, &QToolButton::clicked, this, [this] { player_->pauseCommand(); });
    // Seeking follows the user's hand only, never the status update's moves of the slider.
    Slider2->setMaximum(0);
    // sliderMoved fires only while the user drags, so each drag position seeks.
    connect(Slider2, &QSlider::sliderMoved, this, [this](int v) { player_->seek(v); });
    connect(Slider2, &QSlider::actionTriggered, this, [this](int action) {
        // Drags are left to sliderMoved and no-action signals are ignored; page and step actions
        // from clicks and keys seek once the value has moved.
        if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
            return;
        // The value changes after this signal: seek once it has.
        QTimer::singleShot(0, this, [this] { player_->seek(Slider2->value()); });
    });
    // Any state other than unchecked, grey included, silences the device.
    connect(mute, &QCheckBox::stateChanged, this,
            [this](int state) { device_->setSilent(state != Qt::Unchecked); });

    // PlayOrder gets FileListMaking as its callback for a node number; FolderCommands gets
    // TreeView1_NodeClick, which also clears the tree's marks.
    playOrder_ = std::make_unique<PlayOrder>(*player_, *playList_, *tree_, playbackView_, *Timer1, state_,
                                             modalReporter_, random_, [this](int node) { FileListMaking(node); });
    folderCommands_ = std::make_unique<FolderCommands>(*player_, *tree_, playbackView_, state_, reporter_,
                                                       [this](int node) { TreeView1_NodeClick(node); });
    connect(Timer1, &QTimer::timeout, this, [this] { playOrder_->Timer1_Timer(); });
    connect(back, &QToolButton::clicked, this, [this] { playOrder_->back(); });
    connect(foward, &QToolButton::clicked, this, [this] { playOrder_->forward(); });
    connect(DirOpen, &QPushButton::clicked, this, [this] { DirOpen_Click(); });
    // Text1's Enter key and the tree's mouse buttons are handled in eventFilter.
    Text1->installEventFilter(this);
    TreeView1->viewport()->installEventFilter(this);
    setUpMenu();
}

void Form1::ListView1_MouseMove(double x)
{
    guarded(reporter_, QStringLiteral("listView1MouseMove("), [&] {
        // Needs a row and all nine columns; otherwise the tooltip stays as it was.
        if (ListView1->topLevelItemCount() < 1 || ListView1->columnCount() < 9)
            return;
        const double tpp = twipsPerPixel(this);
        std::array<double, 9> widths{};
        // Column widths are turned into twips to match x, which the caller converts the same way.
        for (int i = 0; i < 9; ++i)
            widths[size_t(i)] = ListView1->columnWidth(i) * tpp;
        // With widths of 1500 twips each, x = 2000 passes the first edge (1500) and stops at the
        // second (3000), so k = 2 and column 1's text becomes the tooltip. Past the last edge k is
        // 0 and the tooltip is kept.
        if (const int k = stripColumnAt(widths, x))
            ListView1->setToolTip(plainTooltip(ListView1->topLevelItem(0)->text(k - 1)));
    });
}

void Form1::DirOpen_Click()
{
    guarded(reporter_, QStringLiteral("DirOpen("), [&] {
        const int node = tree_->selectedNumber();
        // Node 0 means no folder is selected and is reported as a failure.
        if (node == 0)
            throw Failure::objectNotSet();
        // The folder is handed over as one URL: no shell ever reads the path.
        // Built from the name's bytes, which QUrl keeps percent-encoded.
        if (!QDesktopServices::openUrl(QUrl::fromEncoded(fileUrl(tree_->fullPath(node)))))
            throw Failure::noFileManager();
    });
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and the keypad's Enter both pass on as key code 13.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            playOrder_->Text1_KeyDown(13);
    } else if ((watched == ListView1->viewport() || watched == ListView1->header()) &&
               (event->type() == QEvent::MouseMove || event->type() == QEvent::ToolTip)) {
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = w->mapTo(ListView1, static_cast<QMouseEvent *>(event)->position().toPoint());
            // Positions from the header or the viewport are mapped into the strip's own
            // coordinates, then turned into twips.
            ListView1_MouseMove(at.x() * twipsPerPixel(this));
        } else {
            // The strip's own tooltip, over its header and its row alike.
            auto *help = static_cast<QHelpEvent *>(event);
            if (ListView1->toolTip().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), ListView1->toolTip(), w);
            // Returning true keeps Qt from showing its own tooltip for the item.
            return true;
        }
    } else if (watched == TreeView1->viewport() &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                event->type() == QEvent::MouseButtonDblClick)) {
        const Qt::MouseButton b = static_cast<QMouseEvent *>(event)->button();
        if (event->type() == QEvent::MouseButtonPress)
            folderCommands_->TreeView1_MouseDown(b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 4);
        // Only the left button chooses a folder: the view never sees the others, so
        // the selection and its yellow ball stay on the folder being played.
        if (b != Qt::LeftButton)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::PlayFile() { player_->PlayFile(); }

void Form1::StopFile() { player_->StopFile(); }

void Form1::File2_DblClick()
{
    guarded(reporter_, QStringLiteral("File2_DblClick("), [&] {
        PlayListModel &items = playList_->model();
        const int n = items.selectedNumber();
        // Nothing happens with an empty list or no selection; item numbers start at 1.
        if (items.count() == 0 || n == 0)
            return;
        Text1->setText(QString::number(n));
        items.setMark(n, PlayedMark::Black); // a played item plays again when asked for
        PlayFile();
    });
}

void Form1::ListOpen_Click()
{
    form2()->show();
    form2_->raise();
    // Form2Open records the window as open in the state record.
    state_.Form2Open = 1;
}

void Form1::RootList_Click()
{
    // The root list window shows RootList.txt as the tree made it (the tree
    // writes the file on a first start): a tree built after the first paint
    // opens the window once it is there.
    if (!treeReady_) {
        // Form3Open is recorded at once, and the click is queued to run again from treeIsReady.
        state_.Form3Open = 1;
        afterTree_.push_back([this] { RootList_Click(); });
        return;
    }
    if (!form3_)
        form3_ = new Form3(state_, reporter_, *picker_, [this] { applyRootList(); }, this);
    form3_->show();
    form3_->raise();
    state_.Form3Open = 1;
}

Form4 *Form1::form4() const { return form4_; }

void Form1::tagInfo_Click()
{
    // The tag editor starts from the working folder recorded at construction.
    if (!form4_)
        form4_ = new Form4(state_, reporter_, *picker_, workingFolder_, this);
    form4_->show();
    form4_->raise();
    state_.Form4Open = 1;
}

void Form1::applyRootList()
{
    // Playback stops through the stop button's own click first; then the tree is cleared and
    // rebuilt from the root list.
    stop1->click();
    tree_->clear();
    TreeMaking();
}

} // namespace kestrune

/*
 * Builds the play list window around a QTreeView that shares the play list model and its selection
 * model, places the controls in twips, then applies the stored geometry and the fonts. Each resize
 * stretches the list through FormResize. Closing hides the window and records its geometry into
 * AppState. Mouse presses on the list become File2MouseDown numbers, and right presses are
 * swallowed before the view sees them.
 */
#include "folders/ui/Form2.h"

#include "common/Geometry.h"
#include "common/ui/ProgramFont.h"
#include "common/ui/WindowPlacement.h"
#include "folders/PlayList.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeView>

namespace kestrune {
namespace {
constexpr int kListMarginWidth = 300;
constexpr int kListMarginHeight = 880;
constexpr int kColumnTwips = 5000;
} // namespace

Form2::Form2(AppState &state, PlayListModel &playList, QWidget *parent)
    : QWidget(parent, Qt::Tool), state_(state)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("File List"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    placeTwips(Label1, 240, 120, 4335, 255);
    Label2 = new QLabel(QStringLiteral("/"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignCenter);
    placeTwips(Label2, 240, 360, 735, 255);

    File2 = new QTreeView(this);
    File2->setObjectName(QStringLiteral("File2"));
    File2->setRootIsDecorated(false);
    File2->setItemsExpandable(false);
    File2->setUniformRowHeights(true);
    File2->setHeaderHidden(true);
    File2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    File2->setSelectionMode(QAbstractItemView::SingleSelection);
    File2->setSelectionBehavior(QAbstractItemView::SelectRows);
    File2->setModel(&playList);
    // setModel gave the view a selection model of its own. Putting the play list's shared one in
    // its place does not delete the old one, so it is deleted here, after the swap.
    QItemSelectionModel *own = File2->selectionModel();
    File2->setSelectionModel(&playList.selection());
    delete own;
    File2->header()->setStretchLastSection(false);
    // The width is converted from twips: at 15 twips per pixel, 5000 / 15 = 333.3, rounded to 333
    // pixels.
    File2->setColumnWidth(0, int(std::lround(kColumnTwips / twipsPerPixel(this))));
    File2->viewport()->installEventFilter(this);
    placeTwips(File2, 120, 720, 4455, 2415);

    // Load: geometry, then fonts.
    applyOuterGeometry(this, state_.Form2, QSize(kDesignWidth, kDesignHeight));
    setProgramFont(this);
    setProgramFont(Label1);
    setProgramFont(Label2);
    // The position text outgrows its design width in this font: widen it to
    // the right, where nothing else stands, so that long files' times show whole.
    const int timeWidth = Label2->fontMetrics().horizontalAdvance(QStringLiteral("000:00/000:00")) + 4;
    // The label is only ever widened, so a design width that is already wide enough stays; the 4
    // pixels give slack beyond the measured text.
    if (Label2->width() < timeWidth)
        Label2->resize(timeWidth, Label2->height());
    FormResize();
}

void Form2::FormResize()
{
    const OuterTwips outer = outerGeometry(this);
    // The list is resized only when stretchedControl gives a size; its twips are divided by twips
    // per pixel and rounded.
    if (const auto size = stretchedControl(outer.width, outer.height, kListMarginWidth, kListMarginHeight)) {
        const double tpp = twipsPerPixel(this);
        File2->resize(int(std::lround(size->width / tpp)), int(std::lround(size->height / tpp)));
    }
}

void Form2::recordGeometry()
{
    const OuterTwips g = outerGeometry(this);
    state_.Form2 = capturedGeometry(g.width, g.height, g.top, g.left, state_.Form2, false);
}

void Form2::closeEvent(QCloseEvent *event)
{
    // The play list lives as long as the program: closing only hides.
    event->ignore();
    hide();
    state_.Form2Open = 0;
    recordGeometry();
}

void Form2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on the list's viewport count; every other object and event goes to the base
    // filter.
    if (watched == File2->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Buttons other than left, right and middle stay 0, so no signal is sent and the view
        // handles them as usual.
        int button = 0;
        switch (mouse->button()) {
        case Qt::LeftButton:
            button = 1;
            break;
        case Qt::RightButton:
            button = 2;
            break;
        case Qt::MiddleButton:
            button = 4;
            break;
        default:
            break;
        }
        if (button != 0)
            Q_EMIT File2MouseDown(button);
        // The right button only stops playback: the selection stays.
        if (button == 2)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrune

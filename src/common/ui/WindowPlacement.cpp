/*
 * Converts between stored twips and screen pixels for top-level windows and child controls, using
 * the logical DPI of the widget's screen. applyOuterGeometry turns a stored outer frame into a
 * client size by subtracting the current frame margins. When the window is not framed yet, it
 * leaves a FrameFixer that, after a later show, move or resize, resizes the client so the outer
 * frame matches and then deletes itself. outerGeometry reads the frame back in twips for storing.
 */
#include "common/ui/WindowPlacement.h"

#include "platform/Twips.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace kestrune {
namespace {

// Each margin is the gap between frameGeometry and geometry on that side; until the window manager
// frames the window both rects coincide and every margin is zero.
QMargins frameMargins(const QWidget *w)
{
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Re-applies the wanted outer size once the window manager has framed the window.
class FrameFixer : public QObject {
public:
    // Parented to the window, so it is destroyed with it at the latest.
    FrameFixer(QWidget *w, QSize outer) : QObject(w), window_(w), outer_(outer) { w->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *e) override
    {
        // The fix is queued with a zero-delay timer, so it reads the frame geometry after the
        // event has been handled rather than during it.
        if (e->type() == QEvent::Show || e->type() == QEvent::Move || e->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { fix(); });
        // Returning false lets every event go on to the window unchanged.
        return false;
    }

private:
    void fix()
    {
        if (!window_ || !window_->isVisible())
            return;
        const QMargins m = frameMargins(window_);
        if (m.isNull())
            return; // not framed yet
        // Example: an outer 800x600 with margins 4, 24, 4, 4 (left, top, right, bottom) gives a
        // client of 792x572.
        const QSize client(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
        if (client != window_->size())
            window_->resize(client);
        // One successful pass is enough, so the filter goes away.
        deleteLater();
    }
    QPointer<QWidget> window_;
    QSize outer_;
};

} // namespace

double twipsPerPixel(const QWidget *w)
{
    const QScreen *s = w->screen();
    // A widget with no screen is treated as 96 dpi.
    return kestrune::twipsPerPixel(s ? s->logicalDotsPerInch() : 96.0);
}

void applyOuterGeometry(QWidget *w, const WindowGeometry &g, QSize designSize)
{
    const double tpp = twipsPerPixel(w);
    const int width = int(std::lround((g.Width > 0 ? g.Width : designSize.width()) / tpp));
    const int height = int(std::lround((g.Height > 0 ? g.Height : designSize.height()) / tpp));
    const QMargins m = frameMargins(w);
    // Each side is kept to at least one pixel, so margins wider than the stored size cannot give
    // an empty or negative size.
    w->resize(std::max(1, width - m.left() - m.right()), std::max(1, height - m.top() - m.bottom()));
    w->move(int(std::lround(g.Left / tpp)), int(std::lround(g.Top / tpp)));
    // Unframed, the margins are zero and the resize above made the client the whole outer size;
    // the fixer corrects it once the frame exists.
    if (m.isNull())
        new FrameFixer(w, QSize(width, height));
}

OuterTwips outerGeometry(const QWidget *w)
{
    const double tpp = twipsPerPixel(w);
    const QRect f = w->frameGeometry();
    return OuterTwips{f.width() * tpp, f.height() * tpp, f.top() * tpp, f.left() * tpp};
}

void placeTwips(QWidget *control, int left, int top, int width, int height)
{
    const double tpp = twipsPerPixel(control);
    control->setGeometry(int(std::lround(left / tpp)), int(std::lround(top / tpp)), int(std::lround(width / tpp)),
                         int(std::lround(height / tpp)));
}

} // namespace kestrune

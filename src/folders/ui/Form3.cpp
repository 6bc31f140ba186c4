/*
 * Builds the root list editor. List1 shows each root list line as a display name, and the exact
 * line is kept in the item's UserRole data. Loading fills List1 from the file at path_. Add and
 * delete change List1 first and then write every entry back through WriteRootList, and apply only
 * calls the function the caller gave. Closing records the geometry into AppState and, with
 * delete-on-close, destroys the window.
 */
#include "folders/ui/Form3.h"

#include "common/FailureReport.h"
#include "common/Geometry.h"
#include "common/ui/ProgramFont.h"
#include "common/ui/WindowPlacement.h"
#include "common/ui/FolderPicker.h"
#include "folders/RootListFile.h"
#include "platform/FileName.h"
#include "platform/Path.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cerrno>

namespace kestrune {
namespace {
constexpr int kListMarginWidth = 300;
constexpr int kListMarginHeight = 1000;
} // namespace

Form3::Form3(AppState &state, Reporter &reporter, FolderPicker &picker, std::function<void()> apply, QWidget *parent)
    : QWidget(parent, Qt::Tool), state_(state), reporter_(reporter), picker_(picker), apply_(std::move(apply))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("RootList"));
    // Every accepted close destroys the window, so its List1 and path_ never outlive it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto button = [this](const char *name, const QString &text, int l, int t, int w, int h) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        placeTwips(b, l, t, w, h);
        return b;
    };
    cmd1 = button("cmd1", QStringLiteral("追加"), 240, 120, 800, 375);
    cmd2 = button("cmd2", QStringLiteral("削除"), 1200, 120, 800, 375);
    cmd3 = button("cmd3", QStringLiteral("適用"), 2160, 120, 735, 375);
    Label1 = new QLabel(QStringLiteral("音楽ファイルが収納されているフォルダの「親」を指定してください"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    placeTwips(Label1, 3000, 120, 3135, 375);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setUniformItemSizes(true);
    placeTwips(List1, 120, 600, 6015, 2940);

    connect(cmd1, &QPushButton::clicked, this, &Form3::cmd1_Click);
    connect(cmd2, &QPushButton::clicked, this, &Form3::cmd2_Click);
    connect(cmd3, &QPushButton::clicked, this, &Form3::cmd3_Click);

    // Load.
    applyOuterGeometry(this, state_.Form3, QSize(kDesignWidth, kDesignHeight));
    for (QWidget *w : std::initializer_list<QWidget *>{this, List1, cmd1, cmd2, cmd3, Label1})
        setProgramFont(w);
    FormResize();
    path_ = joinPath(state_.settingsDir(), kRootListName);
    guarded(reporter_, QStringLiteral("Form3Load("), [&] {
        try {
            for (const QString &line : readRootList(path_))
                addLine(line);
        } catch (const Failure &f) {
            // Removed while the program runs: the next change writes it again.
            if (f.number() != ENOENT)
                throw;
        }
    });
}

QStringList Form3::entries() const
{
    QStringList list;
    for (int i = 0; i < List1->count(); ++i)
        list << List1->item(i)->data(Qt::UserRole).toString();
    return list;
}

void Form3::cmd1_Click()
{
    guarded(reporter_, QStringLiteral("cmd1Click("), [&] {
        const QString folder = picker_.pickFolder(this);
        // An empty folder adds nothing, but WriteRootList below still runs.
        if (!folder.isEmpty())
            addLine(folder);
    });
    WriteRootList();
}

void Form3::addLine(const QString &line)
{
    // The line's own text is what is written back; the list shows it as a name.
    auto *item = new QListWidgetItem(displayName(line), List1);
    item->setData(Qt::UserRole, line);
}

void Form3::cmd2_Click()
{
    // List1 allows single selection, so at most one item is selected. With none selected, List1
    // stays as it is, but the file is still written again.
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->isSelected()) {
            // takeItem hands the item over to the caller, so it is deleted here.
            delete List1->takeItem(i);
            break;
        }
    }
    WriteRootList();
}

void Form3::cmd3_Click()
{
    // When no apply function was given, the button does nothing.
    if (apply_)
        apply_();
}

void Form3::WriteRootList()
{
    // The list stays in the window when the file cannot be written.
    guarded(reporter_, QStringLiteral("WriteRootList("), [&] { writeRootList(path_, entries()); });
}

void Form3::FormResize()
{
    const OuterTwips outer = outerGeometry(this);
    if (const auto size = stretchedControl(outer.width, outer.height, kListMarginWidth, kListMarginHeight)) {
        const double tpp = twipsPerPixel(this);
        List1->resize(int(std::lround(size->width / tpp)), int(std::lround(size->height / tpp)));
    }
}

void Form3::recordGeometry()
{
    const OuterTwips g = outerGeometry(this);
    state_.Form3 = capturedGeometry(g.width, g.height, g.top, g.left, state_.Form3, false);
}

void Form3::closeEvent(QCloseEvent *event)
{
    state_.Form3Open = 0;
    recordGeometry();
    event->accept();
}

void Form3::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

} // namespace kestrune

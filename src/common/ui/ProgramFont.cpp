#include "common/ui/ProgramFont.h"

#include <QApplication>
#include <QWidget>

namespace kestrune {

void installFontSubstitutions()
{
    QFont::insertSubstitutions(kProgramFontName, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック"),
                                                  QStringLiteral("Noto Sans CJK JP")});
    // Japanese text in the system font (tooltips, message boxes, the buttons
    // that keep it) falls back to the program's own face rather than another
    // Japanese file: one face for every window keeps a second 6 MB font out of memory.
    QFont app = QApplication::font();
    QStringList families = app.families();
    if (families.isEmpty())
        families.append(app.family());
    families.append(QFont::substitutes(kProgramFontName));
    app.setFamilies(families);
    QApplication::setFont(app);
}

void setProgramFont(QWidget *w)
{
    QFont f = w->font();
    f.setFamilies({kProgramFontName});
    w->setFont(f);
}

} // namespace kestrune

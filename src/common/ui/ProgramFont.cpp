#include "common/ui/ProgramFont.h"

#include <QWidget>

namespace kestrune {

void installFontSubstitutions()
{
    QFont::insertSubstitutions(kProgramFontName, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック"),
                                                  QStringLiteral("Noto Sans CJK JP")});
}

void setProgramFont(QWidget *w)
{
    QFont f = w->font();
    f.setFamilies({kProgramFontName});
    w->setFont(f);
}

} // namespace kestrune

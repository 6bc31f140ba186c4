/*
 * Translates between the settings dialog's controls and the text and small-number fields of the
 * application-state record, and turns the two always-on-top check-box values into an ordered list
 * of window calls. Loading goes field by field through a FailureReport, so one refused value does
 * not stop the rest. Storing writes every field back, keeping the old mode text when no option is
 * set.
 */
#include "app/PlayModeSettings.h"

#include "platform/Failure.h"

namespace kestrune {
namespace {

// Accepts only the three check-box states 0, 1 and 2. Anything else, e.g. 3 or -1, throws before
// the caller's field is assigned, so that field keeps its value.
int checkValue(int v)
{
    if (v < 0 || v > 2)
        throw Failure::invalidValue();
    return v;
}

// For None the caller's current text comes back, so a dialog with no option chosen keeps whatever
// the file held, even text that matches no option.
QString modeText(PlayOption o, const QString &unchanged)
{
    switch (o) {
    case PlayOption::One:
        return QStringLiteral("One");
    case PlayOption::All:
        return QStringLiteral("All");
    case PlayOption::Rnd:
        return QStringLiteral("Rnd");
    case PlayOption::None:
        break;
    }
    return unchanged;
}

} // namespace

PlayOption playOption(const QString &mode, Qt::CaseSensitivity cs)
{
    if (mode.compare(QStringLiteral("One"), cs) == 0)
        return PlayOption::One;
    if (mode.compare(QStringLiteral("All"), cs) == 0)
        return PlayOption::All;
    if (mode.compare(QStringLiteral("Rnd"), cs) == 0)
        return PlayOption::Rnd;
    return PlayOption::None;
}

void loadDialogValues(const AppState &s, Qt::CaseSensitivity cs, DialogValues &v, FailureReport &report)
{
    // Each lambda assigns straight into v, so a throw inside checkValue or playOption comes before
    // the assignment and leaves that field untouched.
    report.step([&] { v.file = playOption(s.RepeatFile, cs); });
    report.step([&] { v.fileLoop = checkValue(s.RepeatFileLoop); });
    report.step([&] { v.folder = playOption(s.RepeatFolder, cs); });
    report.step([&] { v.folderLoop = checkValue(s.RepeatFolderLoop); });
    report.step([&] { v.check4 = checkValue(s.Form1Hold); });
    report.step([&] { v.check5 = checkValue(s.Form2Hold); });
}

void storeDialogValues(const DialogValues &v, AppState &s)
{
    s.RepeatFile = modeText(v.file, s.RepeatFile);
    // From OK_Click these come from checkBoxValue, which gives only 0 to 2, so narrowing to Int16
    // keeps them.
    s.RepeatFileLoop = Int16(v.fileLoop);
    s.RepeatFolder = modeText(v.folder, s.RepeatFolder);
    s.RepeatFolderLoop = Int16(v.folderLoop);
    s.Form1Hold = Int16(v.check4);
    s.Form2Hold = Int16(v.check5);
}

std::vector<ZCall> windowSetCalls(int m, int l)
{
    using enum ZWindow;
    // Each known pair gives two calls. With m=1, l=0 the file list loses the state before the main
    // window gains it; with m=0, l=1 the main window loses it first. A grey value (2) on either
    // side matches no case, gives no calls and leaves both windows as they are.
    if (m == 1 && l == 1)
        return {{Main, true}, {FileList, true}};
    if (m == 1 && l == 0)
        return {{FileList, false}, {Main, true}};
    if (m == 0 && l == 1)
        return {{Main, false}, {FileList, true}};
    if (m == 0 && l == 0)
        return {{Main, false}, {FileList, false}};
    return {};
}

} // namespace kestrune

#pragma once
// The settings dialog's values and their mapping to the application-state
// record, and the always-on-top calls of WindowSet, free of any window.
#include "common/AppState.h"
#include "common/FailureReport.h"

#include <Qt>
#include <vector>

namespace kestrune {

enum class PlayOption { None, One, All, Rnd };

struct DialogValues {
    PlayOption file = PlayOption::None;
    int fileLoop = 0;
    PlayOption folder = PlayOption::None;
    int folderLoop = 0;
    int check4 = 0; // main window always on top
    int check5 = 0; // file list window always on top
};

// "One", "All", "Rnd" in this order; the dialog's own load compares exactly,
// start-up's priming without regard to letter case.
PlayOption playOption(const QString &mode, Qt::CaseSensitivity cs);

// The dialog's controls from the record, one step per control. A check-box
// value other than 0, 1 or 2 is refused (Failure::invalidValue): that control
// stays as it was, the report shows it and the next control is set.
void loadDialogValues(const AppState &state, Qt::CaseSensitivity cs, DialogValues &values, FailureReport &report);

// OK: the controls into the record. No option set leaves the mode text unchanged.
void storeDialogValues(const DialogValues &values, AppState &state);

enum class ZWindow { Main, FileList };
struct ZCall {
    ZWindow window;
    bool topmost;
    bool operator==(const ZCall &) const = default;
};
// WindowSet: the calls, in order, for M = Check4 and L = Check5.
std::vector<ZCall> windowSetCalls(int m, int l);

} // namespace kestrune

#pragma once
// The settings dialog "環境設定": the two play modes with their loop flags and the
// two always-on-top settings. Not modal; stores into the record only on OK.
// Loaded hidden at start-up, shown by Environ, unloaded by OK, Cancel or its close box.
#include "app/PlayModeSettings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kestrune {

class Reporter;

class Environment : public QDialog {
    Q_OBJECT
public:
    // How the dialog's own load shows a value its controls refuse: under its own
    // name, or not at all when start-up primes the dialog, which sets the same
    // controls at once and reports there.
    enum class Load { Reported, Primed };

    // `windowSet` is the main window's WindowSet, called by OK after storing.
    Environment(AppState &state, Reporter &reporter, std::function<void()> windowSet, QWidget *parent,
                Load load = Load::Reported);

    // Start-up's priming: the same controls again, play modes without regard to letter case.
    void prime(FailureReport &formLoad);

    DialogValues values() const;
    void setValues(const DialogValues &v);

    void OK_Click();
    void Cancel_Click();

    QGroupBox *Frame1, *Frame2;
    QRadioButton *optFileOne, *optFileAll, *optFileRnd, *optDirOne, *optDirAll, *optDirRnd;
    QCheckBox *optFileLoop, *optDirLoop, *Check4, *Check5;
    QPushButton *OK, *Cancel;

private:
    void load(Qt::CaseSensitivity cs, FailureReport &report);
    void unload();
    AppState &state_;
    Reporter &reporter_;
    std::function<void()> windowSet_;
};

// A check box's value as the record holds it: 0 off, 1 on, 2 grey.
int checkBoxValue(const QCheckBox *box);
void setCheckBoxValue(QCheckBox *box, int value);

} // namespace kestrune

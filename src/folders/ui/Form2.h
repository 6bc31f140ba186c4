#pragma once
// The file list window "File List": the play list File2 and two labels. It is
// made once and lives until the program ends; closing it only hides it, records
// its place and size and clears Form2Open. No task-bar button.
#include "common/AppState.h"

#include <QWidget>

class QLabel;
class QTreeView;

namespace kestrune {

class PlayListModel;

class Form2 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 4680;
    static constexpr int kDesignHeight = 3195;

    // Loads the window (geometry from the state record, fonts), hidden.
    Form2(AppState &state, PlayListModel &playList, QWidget *parent = nullptr);

    void FormResize();
    // The place and size to record, from the window as it stands.
    void recordGeometry();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QTreeView *File2 = nullptr;

Q_SIGNALS:
    // A mouse button went down over the play list: 1 left, 2 right, 4 middle.
    void File2MouseDown(int button);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState &state_;
};

} // namespace kestrune

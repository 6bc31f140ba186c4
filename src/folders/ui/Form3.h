#pragma once
// The root list window "RootList": the roots of RootList.txt in List1, with
// add (folder picker), delete and apply. Every change is written to the file
// at once; apply rebuilds the tree from the file. The window is made when
// shown and destroyed when closed, recording its place and size and clearing
// Form3Open. No task-bar button.
#include "common/AppState.h"

#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrune {

class FolderPicker;
class Reporter;

class Form3 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 6195;
    static constexpr int kDesignHeight = 3585;

    // Loads the window: geometry, fonts, the file's path and List1 from the
    // file. `apply` presses stop, clears the tree and builds it again.
    Form3(AppState &state, Reporter &reporter, FolderPicker &picker, std::function<void()> apply,
          QWidget *parent = nullptr);

    void cmd1_Click();
    void cmd2_Click();
    void cmd3_Click();
    void WriteRootList();
    void FormResize();
    void recordGeometry();

    const QString &rootListPath() const { return path_; }
    QStringList entries() const;

    QPushButton *cmd1 = nullptr;
    QPushButton *cmd2 = nullptr;
    QPushButton *cmd3 = nullptr;
    QListWidget *List1 = nullptr;
    QLabel *Label1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void addLine(const QString &line);

    AppState &state_;
    Reporter &reporter_;
    FolderPicker &picker_;
    std::function<void()> apply_;
    QString path_;
};

} // namespace kestrune

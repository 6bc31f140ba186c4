#pragma once
// The tag editor window "タグ情報編集": one folder's files and their ID3v1
// tags in a grid, edited cell by cell through the editor bar above it (Text1
// for names and texts, Combo1 for the genre, Combo2 for the version), written
// by Command2, reverted by Command3, another folder chosen by Command1.
// Made when shown and destroyed when closed; closing records the column
// widths, clears Form4Open and records its place and size. No task-bar button.
#include "common/AppState.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrune {

class FolderPicker;
class Reporter;
class TagGridModel;
class TagGridView;

class Form4 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 7530;
    static constexpr int kDesignHeight = 5970;

    // Loads the window: geometry, fonts, editors, column widths, then the
    // folder `startFolder` (the program's working folder).
    Form4(AppState &state, Reporter &reporter, FolderPicker &picker, const QString &startFolder,
          QWidget *parent = nullptr);
    ~Form4() override;

    TagGridModel &model() { return *model_; }
    void TagListMaking(const QString &folder);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void MSHFlexGrid1_Click();
    void Text1_Change();
    void Combo1_Change();
    void Combo2_Change();

    void FormResize();
    void recordGeometry();
    void recordColumnWidths();

    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QComboBox *Combo2 = nullptr;
    TagGridView *MSHFlexGrid1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restoreCurrentCell(int row, int column);
    void gridTakesText(int editor, const QString &text);

    AppState &state_;
    Reporter &reporter_;
    FolderPicker &picker_;
    TagGridModel *model_ = nullptr;
    int lastRow_ = 0;
    int lastColumn_ = 2;
};

} // namespace kestrune

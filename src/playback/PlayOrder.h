#pragma once
// The play order: what plays when a file ends (the advance timer's tick), the
// next folder, the random choosers, back, forward and Enter in Text1. Progress
// is the played marks of the play-list items and of the folder nodes; an item
// or node counts as unplayed only while its mark is black.
#include "common/AppState.h"
#include "common/ModalReporter.h"

#include <QString>
#include <functional>

class QTimer;

namespace kestrune {

class FolderTreeModel;
class PlayList;
class PlaybackView;
class Player;
class RandomSource;

class PlayOrder {
public:
    // `fileListMaking` lists a node's folder as the play list (the main window's routine).
    PlayOrder(Player &player, PlayList &playList, FolderTreeModel &tree, PlaybackView &view, QTimer &advanceTimer,
              AppState &state, ModalReporter &reporter, RandomSource &random,
              std::function<void(int node)> fileListMaking);

    // The advance timer's tick.
    void Timer1_Timer();
    // The file the tick would open if the playing file ended now, when that is
    // known ahead: the next number of this folder, the same file again, or
    // item 1 after the loop; empty for random choices, another folder, a
    // played item or a file the player does not open.
    QString nextFileAhead() const;
    void NextFolder();
    int RandomFolder();
    void back();
    void forward();
    // A key pressed in Text1; 13 (Enter) plays the number typed.
    void Text1_KeyDown(int keyCode);

private:
    // Text1's number, or nullopt after one report under `label` when it holds none.
    bool text1Number(const QString &label, int *n);
    bool isMode(const QString &mode, const char *word) const;
    void playFrom(const QString &text1);

    Player &player_;
    PlayList &playList_;
    FolderTreeModel &tree_;
    PlaybackView &view_;
    QTimer &timer_;
    AppState &state_;
    ModalReporter &reporter_;
    RandomSource &random_;
    std::function<void(int)> fileListMaking_;
};

// True when the text starts with a number that the leading-number reading takes.
bool holdsNumber(QStringView text);

} // namespace kestrune

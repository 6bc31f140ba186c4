#pragma once
// The folder commands: move the tree's selection to the previous or next
// sibling (wrapping), the parent or the first child, list that folder as a
// click does and play; and the mouse on the tree. Siblings go by the display
// order; first, last and top-level are decided by comparing texts without
// regard to letter case.
#include "common/AppState.h"

#include <functional>

namespace kestrune {

class FolderTreeModel;
class PlaybackView;
class Player;
class Reporter;

enum class FolderMove { Previous, Next, Upper, Lower };

// The node a command moves to from `selected`, 0 for none.
int folderTarget(const FolderTreeModel &tree, int selected, FolderMove move);

class FolderCommands {
public:
    // `nodeClick` is the main window's TreeView1_NodeClick.
    FolderCommands(Player &player, FolderTreeModel &tree, PlaybackView &view, AppState &state, Reporter &reporter,
                   std::function<void(int node)> nodeClick);

    // mnu_previous_folder … mnu_lower_folder. With no selected node they only stop.
    void move(FolderMove move);
    // A mouse button went down on the tree: 1 left resets the file number, 2 right plays.
    void TreeView1_MouseDown(int button);

private:
    Player &player_;
    FolderTreeModel &tree_;
    PlaybackView &view_;
    AppState &state_;
    Reporter &reporter_;
    std::function<void(int)> nodeClick_;
};

} // namespace kestrune

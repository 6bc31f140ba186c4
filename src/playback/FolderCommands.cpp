/*
 * Works out which tree node a folder command moves to, and runs that command inside guarded under
 * the handler's label. The player is stopped, the selection moves through the main window's
 * node-click handler, and then playback starts again. Mouse presses on the tree either play or
 * reset the file number shown.
 */
#include "playback/FolderCommands.h"

#include "common/FailureReport.h"
#include "folders/FolderTreeModel.h"
#include "playback/PlaybackView.h"
#include "playback/Player.h"

#include <algorithm>

namespace kestrune {
namespace {

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int rootOf(const FolderTreeModel &tree, int node)
{
    // The loop takes a parent of 0 to mean a top-level node, so the climb stops at one.
    while (tree.parentOf(node) != 0)
        node = tree.parentOf(node);
    return node;
}

} // namespace

int folderTarget(const FolderTreeModel &tree, int s, FolderMove move)
{
    if (s < 1 || s > tree.count())
        return 0;
    const std::vector<int> siblings = tree.children(tree.parentOf(s));
    const auto at = std::find(siblings.begin(), siblings.end(), s);
    switch (move) {
    case FolderMove::Previous:
        // First and last are decided by text: if the selected node's text matches the first
        // sibling's, even when it is another node, the move wraps to the last.
        if (!sameText(tree.text(s), tree.text(siblings.front())))
            return *(at - 1);
        return siblings.back();
    case FolderMove::Next:
        if (!sameText(tree.text(s), tree.text(siblings.back())))
            return *(at + 1);
        return siblings.front();
    case FolderMove::Upper:
        // Upper gives 0 when the selected node's text matches its top-level ancestor's text.
        if (!sameText(tree.text(s), tree.text(rootOf(tree, s))))
            return tree.parentOf(s);
        return 0;
    case FolderMove::Lower: {
        const std::vector<int> kids = tree.children(s);
        return kids.empty() ? 0 : kids.front();
    }
    }
    return 0;
}

FolderCommands::FolderCommands(Player &player, FolderTreeModel &tree, PlaybackView &view, AppState &state,
                               Reporter &reporter, std::function<void(int)> nodeClick)
    : player_(player), tree_(tree), view_(view), state_(state), reporter_(reporter), nodeClick_(std::move(nodeClick))
{
}

void FolderCommands::move(FolderMove move)
{
    // The labels are indexed in FolderMove's order, Previous to Lower.
    static const char *const labels[] = {"mnu_previous_folder_Click(", "mnu_next_folder_Click(",
                                         "mnu_upper_folder_Click(", "mnu_lower_folder_Click("};
    guarded(reporter_, QString::fromLatin1(labels[int(move)]), [&] {
        player_.StopFile();
        const int s = tree_.selectedNumber();
        if (s == 0)
            return; // no folder chosen: nothing to move from
        if (const int t = folderTarget(tree_, s, move)) {
            nodeClick_(t);
            tree_.select(t);
        }
        // Playback starts again even when there is no target, so the current folder restarts.
        player_.PlayFile();
    });
}

void FolderCommands::TreeView1_MouseDown(int button)
{
    guarded(reporter_, QStringLiteral("TreeView1MouseDown("), [&] {
        if (button == 2) {
            player_.PlayFile();
        } else if (button == 1) {
            // "Rnd", in any letter case, picks a random file number; any other value resets it to
            // 1.
            const bool rnd = state_.RepeatFile.compare(QStringLiteral("Rnd"), Qt::CaseInsensitive) == 0;
            view_.setText1(rnd ? QString::number(player_.RandomFile()) : QStringLiteral("1"));
        }
    });
}

} // namespace kestrune

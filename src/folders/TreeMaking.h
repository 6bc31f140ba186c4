#pragma once
// Builds the whole folder tree from RootList.txt: one top-level node per line
// that names a folder (empty lines skipped), each followed at once by its whole
// subtree, sub-folders taken in name order. Links to folders are followed; a
// folder already on the path from its root is shown but not entered again.
// A missing root list is created holding the executable's folder.
//
// Failures are reported and the walk goes on: "TreeMaking(" for the root list
// and the node limit (one report; later folders are left out), "SeekFolder("
// once for a folder whose sub-folders cannot be read (it gets no children).
// The nodes are installed in the model with one reset at the end.
#include "folders/FolderTreeModel.h"
#include "platform/Reporter.h"

#include <QString>

namespace kestrune {

// A root list line as a node text: trailing separators dropped, "/" kept.
QString rootText(const QString &line);

void TreeMaking(FolderTreeModel &tree, const QString &rootListPath, const QString &exeDir, Reporter &reporter);

} // namespace kestrune

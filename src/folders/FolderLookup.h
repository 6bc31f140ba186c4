#pragma once
// Which tree node shows a folder given by its path: the roots are matched as
// written and, failing that, with symbolic links resolved; then the node is
// found by its names below the root. 0 when no node shows it (outside every
// root, or not in the tree).
#include "folders/FolderTreeModel.h"

#include <QString>

namespace kestrune {

int folderNode(const FolderTreeModel &tree, const QString &path);

} // namespace kestrune

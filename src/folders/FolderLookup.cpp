/*
 * Finds the tree node that shows a path. The path is first matched against each root's cleaned
 * path as written, then against canonical paths with links resolved. The names left over are
 * walked down the children by exact text. The first root that yields a node wins, in the tree's
 * top-level order.
 */
#include "folders/FolderLookup.h"

#include <QDir>
#include <QFileInfo>

namespace kestrune {

namespace {

// The names of `path` below `root`, or false when it does not lie there.
bool namesBelow(const QString &root, const QString &path, QStringList *names)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    if (path == root) {
        names->clear();
        return true;
    }
    // The separator is added so that root /a does not claim /ab; a root "/" already ends with one.
    // Example: root /a and path /a/b/c give the names b and c.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    if (!path.startsWith(prefix))
        return false;
    *names = path.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts);
    return true;
}

int descend(const FolderTreeModel &tree, int node, const QStringList &names)
{
    for (const QString &name : names) {
        int next = 0;
        for (int kid : tree.children(node))
            if (tree.text(kid) == name) {
                next = kid;
                break;
            }
        // No child with that text, so this root does not show the path.
        if (next == 0)
            return 0;
        node = next;
    }
    return node;
}

QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, and namesBelow rejects an empty
    // path, so the second pass then finds nothing.
    return c.isEmpty() ? QString() : c;
}

} // namespace

int folderNode(const FolderTreeModel &tree, const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const std::vector<int> roots = tree.children(0);
    QStringList names;
    for (int root : roots)
        if (namesBelow(QDir::cleanPath(tree.fullPath(root)), clean, &names))
            if (const int n = descend(tree, root, names))
                return n;
    const QString real = canonical(clean);
    for (int root : roots)
        if (namesBelow(canonical(tree.fullPath(root)), real, &names))
            if (const int n = descend(tree, root, names))
                return n;
    return 0;
}

} // namespace kestrune

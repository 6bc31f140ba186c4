/*
 * Builds the folder tree from RootList.txt. The file is created holding the program's folder when
 * nothing exists at its path, and then its lines are read. Each line naming an existing folder
 * gets a top-level node, and its subfolders are walked depth-first. Walk collects the new nodes
 * numbered after the tree's existing ones, so the result goes to the tree in one append at the
 * end. Each step runs under a FailureReport that reports its failure with the step's name.
 */
#include "folders/TreeMaking.h"

#include "common/FailureReport.h"
#include "folders/RootListFile.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace kestrune {
namespace {

const QString kTreeMaking = QStringLiteral("TreeMaking(");
const QString kSeekFolder = QStringLiteral("SeekFolder(");

struct SubFolder {
    QString name;
    // Subfolders are sorted by the names as shown; the stored name breaks ties, so the order is
    // fixed even when two names show alike.
    QString shown; // the order is that of the names as shown
    // The name's own bytes, so the child's path names exactly that folder.
    std::string raw;
};

class Walk {
public:
    Walk(int existing, Reporter &reporter) : existing_(existing), reporter_(reporter) {}

    // The new node's number, or 0 once the tree is full.
    int add(QString text, int parent)
    {
        // Example: with 32,760 existing nodes, once 7 have been collected the next would be number
        // 32,768, so it is refused.
        if (existing_ + int(nodes_.size()) >= FolderTreeModel::kMaxNodes) {
            // The limit is reported once, however many nodes are refused.
            if (!full_) {
                full_ = true;
                reporter_.report(failureText(
                    kTreeMaking, Failure(QStringLiteral("Kestrune"), 6,
                                         QStringLiteral("フォルダが多すぎます。ツリーに入るのは %1 個までです。")
                                             .arg(FolderTreeModel::kMaxNodes))));
            }
            return 0;
        }
        nodes_.push_back({std::move(text), parent});
        // Numbers continue after the existing nodes, as append numbers them: the first one
        // collected gets existing + 1.
        return existing_ + int(nodes_.size());
    }

    void seekFolder(const std::string &path, int node)
    {
        std::vector<SubFolder> subs;
        FolderId id;
        bool loop = false;
        const bool ok = FailureReport(reporter_, kSeekFolder).step([&] {
            FolderReader reader(path);
            id = reader.id();
            // ancestors_ holds the ids of the folders on the current descent, so a folder reached
            // again through a link is not walked a second time, which would never end.
            if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
                loop = true;
                return;
            }
            std::string_view name;
            bool isFolder = false;
            while (reader.next(&name, &isFolder)) {
                if (!isFolder)
                    continue;
                QString text = nameText(name);
                QString shown = displayName(text);
                subs.push_back({std::move(text), std::move(shown), std::string(name)});
            }
        });
        // An unreadable folder or a loop leaves the node it was given without children.
        if (!ok || loop)
            return;
        std::sort(subs.begin(), subs.end(),
                  [](const SubFolder &a, const SubFolder &b) {
                      const int shown = compareNames(a.shown, b.shown);
                      return shown != 0 ? shown < 0 : compareNames(a.name, b.name) < 0;
                  });
        // Pushed before the children are walked and popped after, so ancestors_ always matches the
        // current descent.
        ancestors_.push_back(id);
        std::string childPath = path;
        // A root "/" already ends with the separator.
        if (childPath.empty() || childPath.back() != '/')
            childPath += '/';
        const size_t base = childPath.size();
        for (SubFolder &sub : subs) {
            const int child = add(std::move(sub.name), node);
            if (child == 0)
                break;
            // One buffer serves every child: it is cut back to the parent's path plus separator
            // before each name is added.
            childPath.resize(base);
            childPath += sub.raw;
            seekFolder(childPath, child);
            // Once full, no further sibling is walked, and each level of the recursion stops in
            // turn.
            if (full_)
                break;
        }
        ancestors_.pop_back();
    }

    bool full() const { return full_; }
    std::vector<FolderTreeModel::NewNode> take() { return std::move(nodes_); }

private:
    int existing_;
    Reporter &reporter_;
    std::vector<FolderTreeModel::NewNode> nodes_;
    std::vector<FolderId> ancestors_;
    bool full_ = false;
};

} // namespace

QString rootText(const QString &line)
{
    QString text = line;
    // Example: "/home/u/" gives "/home/u", while "/" or "///" gives "/".
    while (text.endsWith(u'/'))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("/") : text;
}

void TreeMaking(FolderTreeModel &tree, const QString &rootListPath, const QString &exeDir, Reporter &reporter)
{
    FailureReport report(reporter, kTreeMaking);
    report.step([&] {
        // Only when nothing at all exists at that path; a folder of that name is left alone.
        if (!fileExists(rootListPath) && !folderExists(rootListPath))
            writeRootList(rootListPath, {exeDir});
    });
    QStringList lines;
    report.step([&] { lines = readRootList(rootListPath); });

    // Started at tree.count(), so new numbers follow the nodes already in the tree.
    Walk walk(tree.count(), reporter);
    for (const QString &line : lines) {
        if (walk.full())
            break;
        report.step([&] {
            // An empty line would name the whole file system.
            if (line.isEmpty() || !folderExists(line))
                return;
            const int root = walk.add(rootText(line), 0);
            if (root != 0)
                walk.seekFolder(pathBytes(line), root);
        });
    }
    // The nodes collected are appended even when the tree filled up, so everything up to the limit
    // is shown.
    report.step([&] { tree.append(walk.take()); });
}

} // namespace kestrune

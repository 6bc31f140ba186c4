// TreeMaking over 30,000 folders against a bare recursive readdir walk of the
// same folders, FileListMaking of 10,000 files against readdir plus sort, and
// the resident memory of a shown tree of 30,000 nodes against an empty one.
// Every figure is a ratio to a baseline measured in the same run.
#include "Timing.h"
#include "folders/FolderTreeModel.h"
#include "folders/PlayList.h"
#include "folders/RootListFile.h"
#include "folders/TreeMaking.h"
#include "platform/FileSystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kestrune;

namespace {

// Despite its name, it prints each report to stderr, keeping stdout for the figures.
class SilentReporter : public Reporter {
public:
    void report(const QString &text) override { std::fprintf(stderr, "report: %s\n", qPrintable(text)); }
};

// Creates an empty file, or leaves an existing one unchanged since there is no O_TRUNC; a failed
// open is ignored.
void touch(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

// Artists with albums, two files in each album: 2,500 + 27,500 = 30,000 folders.
int makeCollection(const std::string &root)
{
    ::mkdir(root.c_str(), 0755);
    int folders = 0;
    char name[256];
    for (int a = 0; a < 2500; ++a) {
        // Case alternates (a divisible by 3 gives "artist") and the numbers count down, so
        // creation order is not name order: a=0 makes "artist 2500", a=1 makes "Artist 2499".
        std::snprintf(name, sizeof name, "%s/%s %d", root.c_str(), (a % 3) ? "Artist" : "artist", 2500 - a);
        const std::string artist = name;
        ::mkdir(artist.c_str(), 0755);
        ++folders;
        for (int b = 0; b < 11; ++b) {
            // Years are 1990 plus (b*7)%30, so they do not rise with b: b=4 gives 2018, b=5 gives
            // 1995.
            std::snprintf(name, sizeof name, "%s/%d - Album Title %d", artist.c_str(), 1990 + (b * 7) % 30, b);
            const std::string album = name;
            ::mkdir(album.c_str(), 0755);
            ++folders;
            touch(album + "/01 Track.mp3");
            touch(album + "/02 Track.mp3");
        }
    }
    return folders;
}

// Returns how many folders lie below path, not counting path itself; a folder that cannot be
// opened counts as empty.
long bareWalk(const std::string &path)
{
    DIR *d = ::opendir(path.c_str());
    if (!d)
        return 0;
    // Names are gathered and the stream is closed before recursing, so only one directory stream
    // is open at a time.
    std::vector<std::string> subs;
    while (const dirent *e = ::readdir(d)) {
        const char *n = e->d_name;
        // Skips "." and ".." only; other names starting with a dot are walked.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        bool dir = e->d_type == DT_DIR;
        // When the file system gives no type, or the entry is a link, fstatat without
        // AT_SYMLINK_NOFOLLOW follows it, so a link to a folder is walked as a folder.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            dir = ::fstatat(::dirfd(d), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (dir)
            subs.emplace_back(n);
    }
    ::closedir(d);
    long count = 0;
    for (const std::string &s : subs)
        count += 1 + bareWalk(path + '/' + s);
    return count;
}

double seconds(const std::function<void()> &f) { return bench::secondsOf(f); }

// Median of `runs` alternating measurements of a and b.
std::pair<double, double> compare(const std::function<void()> &a, const std::function<void()> &b, int runs = 7)
{
    // An untimed run of each warms the page cache before timing starts.
    a();
    b();
    std::vector<double> ta, tb;
    // Alternating a and b spreads any drift in machine load over both series.
    for (int i = 0; i < runs; ++i) {
        ta.push_back(seconds(a));
        tb.push_back(seconds(b));
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    // The middle of the sorted times; for the default 7 runs that is index 3.
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

// Resident size in kB from the VmRSS line of /proc/self/status, or -1 if the file cannot be read
// or lacks that line.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Child: a shown tree view over the tree of the given root list.
int rssChild(int argc, char **argv)
{
    // The parent starts this child with the offscreen platform, so the QApplication and the shown
    // view need no display.
    QApplication app(argc, argv);
    SilentReporter reporter;
    // Made before the view, the model is destroyed after it, so the view never outlives its model.
    FolderTreeModel tree;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.setModel(&tree);
    view.resize(400, 600);
    view.show();
    QCoreApplication::processEvents();
    TreeMaking(tree, QString::fromLocal8Bit(argv[2]), QDir::tempPath(), reporter);
    view.expand(tree.index(0, 0));
    QCoreApplication::processEvents();
    const long kb = residentKb();
    // The first click on a folder turns every node's mark black.
    const double clear = seconds([&] {
        tree.clearMarks();
        QCoreApplication::processEvents();
    });
    // Node count, kB and clear time in ms, space-separated, in the order the parent's child lambda
    // reads them.
    std::printf("%d %ld %.3f\n", tree.count(), kb, clear * 1e3);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before any application object exists, since the child makes its own QApplication and
    // Qt allows only one per process.
    if (argc == 3 && std::strcmp(argv[1], "--rss") == 0)
        return rssChild(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/kestrune-bench-XXXXXX"));
    const std::string base = tmp.path().toStdString();
    SilentReporter reporter;

    // --- TreeMaking against a bare walk.
    const std::string root = base + "/Music";
    std::printf("making 30,000 folders...\n");
    const int made = makeCollection(root);
    const QString rootList = tmp.filePath(QStringLiteral("RootList.txt"));
    writeRootList(rootList, {QString::fromStdString(root)});
    long walked = 0;
    int nodes = 0;
    // Each TreeMaking run fills a new model, so nodes never accumulate across runs.
    const auto [bare, making] = compare([&] { walked = bareWalk(root); },
                                        [&] {
                                            FolderTreeModel tree;
                                            TreeMaking(tree, rootList, tmp.path(), reporter);
                                            nodes = tree.count();
                                        });
    // walked leaves out the root itself, so the printed walk count adds one: 30,001 when all
    // 30,000 folders were made.
    std::printf("TreeMaking: %d nodes (%d folders made, bare walk %ld): %.1f ms; bare readdir walk %.1f ms; ratio %.2fx (goal <= 1.5x)\n",
                nodes, made, walked + 1, making * 1e3, bare * 1e3, making / bare);

    // --- FileListMaking against readdir plus sort.
    const std::string folder = base + "/Many";
    ::mkdir(folder.c_str(), 0755);
    char name[64];
    for (int i = 0; i < 10000; ++i) {
        // 7919 shares no factor with 10,000, so the leading numbers are 0..9999 each once, in
        // scattered order: i=1 gives 7919, i=2 gives 5838.
        std::snprintf(name, sizeof name, "/Track %d - Song %d.mp3", (i * 7919) % 10000, i);
        touch(folder + name);
    }
    const QString folderText = QString::fromStdString(folder);
    PlayList playList;
    // Reads with FolderReader and nameText, keeping only the entries it does not mark as folders.
    auto readdirNames = [&] {
        FolderReader reader(folder);
        QStringList names;
        std::string_view n;
        bool isFolder = false;
        while (reader.next(&n, &isFolder))
            if (!isFolder)
                names.append(nameText(n));
        return names;
    };
    auto [sorted, listing] = compare([&] { QStringList names = readdirNames(); sortByName(names); },
                                     [&] { playList.FileListMaking(folderText, u"1", {}); });
    std::printf("FileListMaking: %d items: %.2f ms; readdir + name sort %.2f ms; ratio %.2fx (goal <= 1.5x)\n",
                playList.model().count(), listing * 1e3, sorted * 1e3, listing / sorted);
    // A lower floor: raw readdir and a byte-wise std::sort, with no conversion to QString.
    auto [plain, listing2] = compare(
        [&] {
            std::vector<std::string> names;
            DIR *d = ::opendir(folder.c_str());
            while (const dirent *e = ::readdir(d))
                if (e->d_type != DT_DIR)
                    names.emplace_back(e->d_name);
            ::closedir(d);
            std::sort(names.begin(), names.end());
        },
        [&] { playList.FileListMaking(folderText, u"1", {}); });
    std::printf("FileListMaking: %.2f ms; bare readdir + byte sort %.2f ms; ratio %.2fx\n", listing2 * 1e3,
                plain * 1e3, listing2 / plain);

    // --- The same over 10,000 files of every playable format and a few others:
    // listing reads no tags, so it costs what a folder of MP3 files costs.
    const std::string mixed = base + "/Mixed";
    ::mkdir(mixed.c_str(), 0755);
    // Taken in turn by i % 16, giving 625 files of each, with upper-case and non-audio extensions
    // among them.
    const char *const kinds[] = {".flac", ".opus", ".m4a", ".mp3", ".wv", ".aiff", ".ogg", ".ape", ".WAV", ".jpg",
                                 ".cue", ".txt", ".mka", ".spx", ".aac", ".MP3"};
    for (int i = 0; i < 10000; ++i) {
        // Prefixes run only from 00 to 99, so many names share one and the rest of the name
        // decides their order: i=0 gives "/00 Track 0.flac", i=1 gives "/19 Track 1.opus".
        std::snprintf(name, sizeof name, "/%02d Track %d%s", (i * 7919) % 100, i, kinds[i % 16]);
        touch(mixed + name);
    }
    const QString mixedText = QString::fromStdString(mixed);
    auto [mixedSorted, mixedListing] = compare(
        [&] {
            FolderReader reader(mixed);
            QStringList names;
            std::string_view n;
            bool isFolder = false;
            while (reader.next(&n, &isFolder))
                if (!isFolder)
                    names.append(nameText(n));
            sortByName(names);
        },
        [&] { playList.FileListMaking(mixedText, u"1", {}); });
    std::printf("FileListMaking, mixed formats: %d items: %.2f ms; readdir + name sort %.2f ms; ratio %.2fx (goal <= 1.2x) %s\n",
                playList.model().count(), mixedListing * 1e3, mixedSorted * 1e3, mixedListing / mixedSorted,
                mixedListing / mixedSorted <= 1.2 ? "met" : "MISSED");

    // --- Resident memory: a shown tree of 30,000 nodes against an empty one.
    const QString emptyList = tmp.filePath(QStringLiteral("Empty.txt"));
    // The baseline child: the same program and shown view, with a root list naming no folders.
    writeRootList(emptyList, {});
    // Runs this executable again with "--rss" and the list under the offscreen platform, and
    // returns the child's node count and kB.
    auto child = [&](const QString &list) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--rss"), list});
        p.waitForFinished(120000);
        // A complete answer has three fields; anything else is printed as a failed child.
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        std::printf("  (%s)\n", f.size() == 3 ? qPrintable(QStringLiteral("%1 nodes: marks cleared with the view shown in %2 ms").arg(QString::fromLatin1(f[0]), QString::fromLatin1(f[2]))) : "child failed");
        // QList::value gives a default for a missing field, so a failed child yields 0 nodes and 0
        // kB.
        return std::pair<int, long>(f.value(0).toInt(), f.value(1).toLong());
    };
    const auto [emptyNodes, emptyKb] = child(emptyList);
    const auto [fullNodes, fullKb] = child(rootList);
    // Dividing kB by 1024 gives MB; the difference is what the full tree adds over the empty one.
    std::printf("Memory: %d nodes %.1f MB resident; empty tree (%d nodes) %.1f MB; %.1f MB more (goal < 30 MB); ratio %.2fx\n",
                fullNodes, fullKb / 1024.0, emptyNodes, emptyKb / 1024.0, (fullKb - emptyKb) / 1024.0,
                double(fullKb) / double(emptyKb));
    return 0;
}

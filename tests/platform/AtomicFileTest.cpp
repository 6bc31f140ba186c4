// Replacing status.ini and RootList.txt: whole contents or none, the file's
// permissions and links kept, and no temporary names left to pile up when the
// writer is killed at any moment.
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrune;

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // Keeps only the permission and special bits; if stat fails, the zero-initialised struct makes
    // the result 0.
    return st.st_mode & 07777;
}

} // namespace

TEST(AtomicFile, ReplacesWholeKeepsModeAndLinksAndLeavesNothingBeside)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("RootList.txt"), "old\r\n");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // The file was set to 0640 before this write, so the mode check shows that the replacement
    // took over the old file's mode rather than a default one.
    writeFileAtomically(path, "new\r\n");
    EXPECT_EQ(dir.read(QStringLiteral("RootList.txt")), QByteArray("new\r\n"));
    EXPECT_EQ(modeOf(path), mode_t(0640));
    // Only the target is listed, so a normal write leaves no temporary name beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("RootList.txt")});

    // A file that is a link stays a link; its target takes the contents.
    dir.write(QStringLiteral("real/status.ini"), "[A]\r\n");
    // The link's target is relative, so it resolves to the real/ folder inside the temporary
    // directory.
    ASSERT_EQ(::symlink("real/status.ini", QFile::encodeName(dir.file(QStringLiteral("status.ini"))).constData()), 0);
    writeFileAtomically(dir.file(QStringLiteral("status.ini")), "[B]\r\n");
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("status.ini"))).isSymLink());
    EXPECT_EQ(dir.read(QStringLiteral("real/status.ini")), QByteArray("[B]\r\n"));

    // A hidden name left by a killed writer goes with the next write.
    dir.write(QString::fromStdString(atomicTempName("RootList.txt")), "half");
    // This write must remove the planted temporary name of RootList.txt, so the listing holds just
    // the three real entries.
    writeFileAtomically(path, "again\r\n");
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("RootList.txt"), QStringLiteral("real"),
                                               QStringLiteral("status.ini")}));

    // A folder that is gone: the error, and nothing written.
    EXPECT_THROW(writeFileAtomically(dir.file(QStringLiteral("missing/RootList.txt")), "x"), Failure);
}

TEST(AtomicFile, KilledWritersLeaveWholeFilesAndNoTemporaryFiles)
{
    test::TempDir dir;
    const QString roots = dir.file(QStringLiteral("RootList.txt"));
    const QString ini = dir.file(QStringLiteral("status.ini"));
    // The two contents differ in size, 2000 and 3000 bytes, so a torn file cannot equal either
    // one.
    const QByteArray rootsA = QByteArray("/music/a\r\n").repeated(200), rootsB = QByteArray("/music/b\r\n").repeated(300);
    writeFileAtomically(roots, rootsA);
    ProfileFile iniA, iniB;
    iniA.setValue(QStringLiteral("ボリューム"), QStringLiteral("volome"), QStringLiteral("10"));
    iniB.setValue(QStringLiteral("ボリューム"), QStringLiteral("volome"), QStringLiteral("90"));
    ASSERT_TRUE(iniA.save(ini));

    // Apart from the two files, only their own temporary names may exist after a kill.
    const QStringList allowed = {QStringLiteral("RootList.txt"), QStringLiteral("status.ini"),
                                 QString::fromStdString(atomicTempName("RootList.txt")),
                                 QString::fromStdString(atomicTempName("status.ini"))};
    // A fixed seed makes the sequence of kill delays the same on every run.
    std::mt19937 random(15);
    int leftBehind = 0;
    constexpr int kKills = 200;
    for (int k = 0; k < kKills; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes both files alternately forever and leaves only through _exit with 3 or
        // 4 on a failed write, so any end that is not by signal means a write failed.
        if (child == 0) {
            for (unsigned i = 0;; ++i) {
                try {
                    writeFileAtomically(roots, i % 2 ? rootsA : rootsB);
                } catch (...) {
                    ::_exit(3);
                }
                if (!(i % 2 ? iniA : iniB).save(ini))
                    ::_exit(4);
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(200, 3000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by SIGKILL reports WIFSIGNALED; any other status carries its exit code, 3
        // or 4.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed: " << WEXITSTATUS(status);

        const QByteArray r = dir.read(QStringLiteral("RootList.txt"));
        // After each kill the file must equal one whole version, the last write or the next one,
        // never a mixture of the two.
        ASSERT_TRUE(r == rootsA || r == rootsB) << "torn after kill " << k << ": " << r.size() << " bytes";
        const QByteArray s = dir.read(QStringLiteral("status.ini"));
        ASSERT_TRUE(s == iniA.bytes() || s == iniB.bytes()) << "torn after kill " << k;
        const QStringList now = entries(dir.path());
        for (const QString &name : now)
            ASSERT_TRUE(allowed.contains(name)) << name.toStdString() << " after kill " << k;
        // Entries beyond the two files are temporary names left by this kill; their sum is printed
        // below.
        leftBehind += int(now.size()) - 2;
    }
    // At most the one hidden name per file, and the next writes take it away.
    std::printf("%d of %d kills fell between the link and the rename\n", leftBehind, kKills);
    // A fresh write of each file must clear any temporary name the last kill left.
    writeFileAtomically(roots, rootsA);
    ASSERT_TRUE(iniA.save(ini));
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("RootList.txt"), QStringLiteral("status.ini")}));
}

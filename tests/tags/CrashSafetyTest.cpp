// A removal killed at any moment leaves the file either whole or exactly
// without its tag, and no other file of the folder changed.
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <thread>

extern char **environ;

using namespace std::chrono;
using kestrune::test::TempDir;

namespace {

constexpr qsizetype kAudioSize = 50 * 1024 * 1024;
const QString kSong = QStringLiteral("song.mp3");
const QString kLeftOver = QStringLiteral("Temp_song.mp3");
const QString kOther = QStringLiteral("other.mp3");

// A run killed at random may be killed inside the leak check a sanitized build
// makes at exit, which then reports the thread it lost: the runs we kill make none.
std::vector<std::string> environmentWithoutLeakCheck()
{
    std::vector<std::string> env;
    bool set = false;
    for (char **e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
            v += ":detect_leaks=0";
            set = true;
        }
        env.push_back(std::move(v));
    }
    if (!set)
        env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
}

pid_t startRemoval(const QString &path, bool toBeKilled = false)
{
    const QByteArray helper = KESTRUNE_DELETE_HELPER;
    const QByteArray arg = QFile::encodeName(path);
    char *argv[] = {const_cast<char *>(helper.constData()), const_cast<char *>(arg.constData()), nullptr};
    static const std::vector<std::string> quiet = environmentWithoutLeakCheck();
    std::vector<char *> envp;
    for (const std::string &v : quiet)
        envp.push_back(const_cast<char *>(v.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, helper.constData(), nullptr, nullptr, argv, toBeKilled ? envp.data() : environ) != 0)
        return -1;
    return pid;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void append(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(ID3DeleteCrash, KilledAnywhereTheFileIsWholeOrWithoutItsTag)
{
    TempDir dir;
    QByteArray audio(kAudioSize, Qt::Uninitialized);
    QRandomGenerator rng(20240611);
    rng.fillRange(reinterpret_cast<quint32 *>(audio.data()), audio.size() / 4);
    QByteArray tag = QByteArray("TAG") + QByteArray("Title").leftJustified(30, '\0') + QByteArray(94, '\0') + char(17);
    ASSERT_EQ(tag.size(), 128);
    const QByteArray whole = audio + tag;
    const QString song = dir.write(kSong, whole);
    dir.write(kLeftOver, "left over from an older removal");
    dir.write(kOther, "another song");

    // One run to the end, to learn how long a removal takes.
    auto start = steady_clock::now();
    pid_t pid = startRemoval(song);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto runTime = duration_cast<microseconds>(steady_clock::now() - start);
    ASSERT_EQ(readFile(song), audio);
    append(song, tag);

    int kills = 0, keptWhole = 0, keptWithoutTag = 0;
    const auto deadline = steady_clock::now() + seconds(20);
    while (kills < 120 && steady_clock::now() < deadline) {
        pid = startRemoval(song, true);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(microseconds(rng.bounded(qint64(runTime.count() * 6 / 5 + 1))));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ++kills;

        const QByteArray now = readFile(song);
        if (now.size() == whole.size()) {
            ASSERT_TRUE(now == whole) << "kill " << kills;
            ++keptWhole;
        } else {
            ASSERT_EQ(now.size(), audio.size()) << "kill " << kills;
            ASSERT_TRUE(now == audio) << "kill " << kills;
            ++keptWithoutTag;
            append(song, tag);
        }
        EXPECT_EQ(dir.read(kLeftOver), QByteArray("left over from an older removal"));
        EXPECT_EQ(dir.read(kOther), QByteArray("another song"));
        // The tag is cut off in place: a killed run leaves no file behind.
        const QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        EXPECT_EQ(names, (QStringList{kLeftOver, kOther, kSong})) << "kill " << kills;
    }
    std::cout << "removal " << runTime.count() / 1000 << " ms; " << kills << " kills: " << keptWhole << " whole, "
              << keptWithoutTag << " without the tag\n";
    EXPECT_GE(kills, 10);
    // The kills landed on both sides of the cut.
    EXPECT_GT(keptWhole, 0);
    EXPECT_GT(keptWithoutTag, 0);
}

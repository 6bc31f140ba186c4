// The Debian package end to end: built by cpack from this build, holding the
// program, desktop file and icons where the desktop looks for them, unpacked
// into a staging root and run by a user who cannot write the program's folder.
// Its settings go to that user's ~/.config/kestrune, and a restart finds the
// window where the user left it.
#include "E2e.h"

#include "platform/Cp932.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace kestrune;

namespace {

// The same anchored main-window title pattern, used for the installed program.
const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");
// The system user created when the test runs as root.
const char *kUser = "kestrune-test";

QString s(const char *t) { return QString::fromUtf8(t); }

// code stays -1 when the process timed out or did not exit normally.
struct Result {
    int code = -1;
    QString out;
};

// Merged channels put stderr into out, so error text shows up in failure messages. On timeout (two
// minutes by default) the process is killed and reaped, and the result is -1 with "did not
// finish".
Result command(const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, s("did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Every file below `dir`, relative to it.
QStringList filesBelow(const QString &dir)
{
    QStringList out;
    // Hidden and System entries are included so that dotfiles and special files written beside the
    // program also show up.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // Sorted so two listings compare equal regardless of the order the directory is walked.
    out.sort();
    return out;
}

// A user of its own when the test runs as root; else the test's own user.
bool testUser(uid_t *uid, gid_t *gid, QString *why)
{
    // Without root the test runs the program as its own user.
    if (::geteuid() != 0) {
        *uid = ::geteuid();
        *gid = ::getegid();
        return true;
    }
    // The user is created only once; later runs reuse it.
    if (!::getpwnam(kUser)) {
        const Result r = command(s("useradd"), {s("--system"), s("--user-group"), s("--no-create-home"), s("--shell"),
                                               s("/usr/sbin/nologin"), s(kUser)});
        // A failed useradd is tolerated if the user exists afterwards anyway.
        if (r.code != 0 && !::getpwnam(kUser)) {
            *why = s("useradd failed: ") + r.out;
            return false;
        }
    }
    // getpwnam is called again because the user may have just been created.
    const passwd *pw = ::getpwnam(kUser);
    *uid = pw->pw_uid;
    *gid = pw->pw_gid;
    return true;
}

} // namespace

TEST(Package, InstalledFromTheDebItKeepsEachUsersSettingsInTheirConfigFolder)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    uid_t uid = 0;
    gid_t gid = 0;
    QString why;
    // Without a user to run as, the test is skipped rather than failed.
    if (!testUser(&uid, &gid, &why))
        GTEST_SKIP() << why.toStdString();

    // Built from this build.
    QTemporaryDir work(QDir::tempPath() + s("/kestrune-pkg-XXXXXX"));
    ASSERT_TRUE(work.isValid());
    // QTemporaryDir creates an owner-only folder; opening it to read and traverse lets the test
    // user reach the unpacked root and its home inside.
    QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // KESTRUNE_CPACK and KESTRUNE_BUILD_DIR are compile definitions pointing at the cpack binary
    // and this build's CPackConfig.cmake; -B sends the package into work/out.
    const Result built = command(s(KESTRUNE_CPACK), {s("-G"), s("DEB"), s("-B"), work.filePath(s("out")), s("--config"),
                                                     s(KESTRUNE_BUILD_DIR) + s("/CPackConfig.cmake")});
    ASSERT_EQ(built.code, 0) << built.out.toStdString();
    const QStringList debs = QDir(work.filePath(s("out"))).entryList({s("kestrune_*.deb")});
    // Exactly one kestrune_*.deb is expected, so a stray second package fails here.
    ASSERT_EQ(debs.size(), 1) << built.out.toStdString();
    const QString deb = work.filePath(s("out/") + debs.first());

    // Each listed path must end a line after a space, so a longer path that merely contains it
    // does not count.
    const Result contents = command(s("dpkg-deb"), {s("--contents"), deb});
    ASSERT_EQ(contents.code, 0);
    QStringList wanted = {s("./usr/bin/kestrune"), s("./usr/lib/kestrune/libkestrune-mixer.so"),
                          s("./usr/lib/kestrune/libkestrune-tags.so"),
                          s("./usr/share/applications/kestrune.desktop"), s("./usr/share/kestrune/installed")};
    // One hicolor icon for each of these sizes.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        wanted << s("./usr/share/icons/hicolor/%1x%1/apps/kestrune.png").arg(size);
    for (const QString &path : wanted)
        EXPECT_TRUE(contents.out.contains(u' ' + path + u'\n')) << path.toStdString() << "\n" << contents.out.toStdString();
    // The Depends field is matched by substring, one package name at a time.
    const Result depends = command(s("dpkg-deb"), {s("--field"), deb, s("Depends")});
    for (const char *pkg : {"libqt6widgets6", "libqt6dbus6", "libgstreamer1.0-0", "libpulse0", "gstreamer1.0-plugins-good",
                            "gstreamer1.0-plugins-bad", "gstreamer1.0-libav", "fluid-soundfont-gm", "fonts-ipafont-gothic",
                            "qt6-translations-l10n"})
        EXPECT_TRUE(depends.out.contains(s(pkg))) << pkg << " in " << depends.out.toStdString();

    // Unpacked into a staging root whose program folder nobody can write.
    const QString root = work.filePath(s("root"));
    // dpkg -x only unpacks; it installs nothing and runs no package scripts.
    ASSERT_EQ(command(s("dpkg"), {s("-x"), deb, root}).code, 0);
    const Result valid = command(s("desktop-file-validate"), {root + s("/usr/share/applications/kestrune.desktop")});
    EXPECT_EQ(valid.code, 0) << valid.out.toStdString();
    // The file list taken before any run; both runs must leave it unchanged.
    const QStringList installed = filesBelow(root);
    ASSERT_EQ(command(s("chmod"), {s("-R"), s("a-w"), root + s("/usr")}).code, 0);

    // The user's home, and a way to the sound server that this user may take.
    const QString home = work.filePath(s("home"));
    QDir().mkpath(home);
    // The home folder must belong to the test user so the program can create .config there.
    ASSERT_EQ(::chown(home.toLocal8Bit().constData(), uid, gid), 0);
    e2e::App app;
    app.setProgram(root + s("/usr/bin/kestrune"));
    app.setUser(uid, gid);
    app.setEnv(s("HOME"), home);
    app.unsetEnv(s("XDG_CONFIG_HOME"));
    app.unsetEnv(s("XDG_RUNTIME_DIR"));
    app.unsetEnv(s("DBUS_SESSION_BUS_ADDRESS")); // the test's bus admits its own user only
    QString module;
    // As root, the test user cannot use root's sound server socket, so a socket with anonymous
    // access is opened in the work folder. pactl prints the module's index, which is unloaded
    // after the runs.
    if (::geteuid() == 0) {
        const QString socket = work.filePath(s("native"));
        module = e2e::run(s("pactl"), {s("load-module"), s("module-native-protocol-unix"), s("auth-anonymous=1"),
                                       s("socket=") + socket});
        app.setEnv(s("PULSE_SERVER"), s("unix:") + socket);
    }

    app.start();
    QString id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    e2e::App::screenshot(id, s("package-installed-window.png"));
    // wmctrl -e takes gravity,x,y,width,height; -1 keeps the current size, so only the position
    // changes to 230,170.
    e2e::run(s("wmctrl"), {s("-i"), s("-r"), id, s("-e"), s("0,230,170,-1,-1")});
    QThread::msleep(600);
    // The frame is read after a pause, once the window manager has applied the move.
    const e2e::Outer moved = e2e::outerOf(id);
    e2e::App::closeWindow(id);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().toStdString();

    const QString config = home + s("/.config/kestrune");
    EXPECT_TRUE(QFileInfo(config + s("/status.ini")).isFile()) << filesBelow(home).join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo(config + s("/RootList.txt")).isFile()) << filesBelow(home).join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(config + s("/status.ini")).ownerId(), uid);
    EXPECT_EQ(filesBelow(root), installed) << "nothing is written beside the program";
    const QString ini = cp932::decode([&] {
        QFile f(config + s("/status.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    // status.ini stores positions in twips, 15 per pixel: a left edge of 230 becomes
    // Form1Left=3450.
    EXPECT_TRUE(ini.contains(s("Form1Left=%1\r\n").arg(moved.left * 15))) << ini.toStdString();

    // Started again, the window is back where the user left it.
    app.start();
    id = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(id.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    const e2e::Outer again = e2e::outerOf(id);
    // Within one pixel of where it was left.
    EXPECT_LE(std::abs(again.left - moved.left), 1) << again.left << " was " << moved.left;
    EXPECT_LE(std::abs(again.top - moved.top), 1) << again.top << " was " << moved.top;
    e2e::App::closeWindow(id);
    EXPECT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(app.reports().isEmpty()) << app.reports().join(u'\n').toStdString();

    if (!module.isEmpty())
        e2e::run(s("pactl"), {s("unload-module"), module});

    // Root may write anywhere, and still nothing goes beside the program.
    if (::geteuid() == 0) {
        e2e::App asRoot;
        asRoot.setProgram(root + s("/usr/bin/kestrune"));
        const QString rootHome = work.filePath(s("root-home"));
        QDir().mkpath(rootHome);
        asRoot.setEnv(s("HOME"), rootHome);
        asRoot.unsetEnv(s("XDG_CONFIG_HOME"));
        asRoot.start();
        const QString rootId = asRoot.waitForWindow(kMainTitle);
        ASSERT_FALSE(rootId.isEmpty()) << asRoot.output().toStdString();
        QThread::msleep(500);
        e2e::App::closeWindow(rootId);
        ASSERT_TRUE(asRoot.waitForExit());
        // Root's settings also land under that HOME's .config/kestrune.
        EXPECT_TRUE(QFileInfo(rootHome + s("/.config/kestrune/status.ini")).isFile());
        EXPECT_EQ(filesBelow(root), installed) << "nothing beside the program, even as root";
    }
    // Write permission is restored so the temporary folder can be removed.
    command(s("chmod"), {s("-R"), s("u+w"), root});
}

// The two install layouts. Portable (`--component portable`) into a folder whose
// name needs quoting: the program, its icon in every size, and a desktop file
// that starts exactly that program. System (plain `cmake --install`): PREFIX/bin,
// the desktop file and icons where the desktop looks for them, and a program
// that keeps its settings in the user's folder, never beside itself.
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Reads a PNG's width and height from its header. After the 8-byte signature comes the IHDR chunk,
// with the width at offset 16 and the height at offset 20, both big-endian 32-bit. A file that
// cannot be opened, is too short or lacks the signature gives an invalid QSize, which never equals
// a real icon size.
QSize pngSize(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    return {int(qFromBigEndian<quint32>(head.constData() + 16)), int(qFromBigEndian<quint32>(head.constData() + 20))};
}

// The desktop file's unquoting of one Exec argument.
QString unquoteExec(QString exec)
{
    // Doubled backslashes from the key-file value are turned back into single ones before the
    // quoted argument itself is undone.
    exec.replace(QStringLiteral("\\\\"), QStringLiteral("\\")); // the value's own escapes
    if (!exec.startsWith(u'"'))
        return exec;
    QString out;
    // Walks between the opening and closing quotes. A backslash is dropped and the next character
    // kept, except just before the closing quote. Example: "My Music \$player" gives My Music
    // $player.
    for (qsizetype i = 1; i + 1 < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 2 < exec.size())
            ++i;
        out += exec[i];
    }
    return out;
}

// Runs cmake --install on the configured build folder into prefix, with any extra arguments.
// Output channels are merged, so a failure returns the whole log. Success returns an empty string,
// and a run longer than a minute returns a fixed message.
QString install(const QStringList &extra, const QString &prefix)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KESTRUNE_CMAKE),
            QStringList{QStringLiteral("--install"), QStringLiteral(KESTRUNE_BUILD_DIR), QStringLiteral("--prefix"), prefix} +
                extra);
    if (!p.waitForFinished(60000))
        return QStringLiteral("cmake --install did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

// The program's --help, with XDG_CONFIG_HOME and HOME set as given.
QString helpOf(const QString &program, const QString &configHome, const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    // An empty configHome removes XDG_CONFIG_HOME, which leaves HOME, always set to the given
    // folder, to decide the settings folder.
    if (configHome.isEmpty())
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    else
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("--help")});
    // A timeout or a nonzero exit gives an empty string, which then fails the caller's contains
    // check.
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool validDesktopFile(const QString &path, QString *message)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("desktop-file-validate"), {path});
    // waitForFinished also returns false when the tool cannot start at all, so this branch covers
    // a missing tool.
    if (!p.waitForFinished(10000)) {
        *message = QStringLiteral("desktop-file-validate did not run (tools/install-deps.sh installs it)");
        return false;
    }
    *message = QString::fromUtf8(p.readAll());
    // The file is valid only if the tool exited normally with code 0. Its output is kept for the
    // failure message either way.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(Install, PutsTheProgramItsIconAndItsDesktopFileIntoOneFolder)
{
    test::TempDir dir;
    // The folder name holds a space and a dollar sign, both of which the Exec line has to quote.
    const QString prefix = dir.file(QStringLiteral("My Music $player"));
    const QString failed = install({QStringLiteral("--component"), QStringLiteral("portable")}, prefix);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    const QFileInfo exe(prefix + QStringLiteral("/kestrune"));
    EXPECT_TRUE(exe.isFile() && exe.isExecutable());
    // The modules the program finds through its run path.
    for (const char *module : {"libkestrune-mixer.so", "libkestrune-tags.so"})
        EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/lib/kestrune/") + QLatin1String(module)).isFile()) << module;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/kestrune.png").arg(prefix).arg(size);
        EXPECT_EQ(pngSize(png), QSize(size, size)) << png.toStdString();
    }

    QFile desktop(prefix + QStringLiteral("/kestrune.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(desktop.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCategories=AudioVideo;Audio;Player;\n")));
    const auto exec = QRegularExpression(QStringLiteral("\nExec=([^\n]*)\n")).match(text);
    ASSERT_TRUE(exec.hasMatch());
    // Exec must end in %f, and the rest, once unquoted, must be exactly the installed program's
    // path.
    ASSERT_TRUE(exec.captured(1).endsWith(QStringLiteral(" %f"))) << "a file manager hands it a folder";
    EXPECT_EQ(unquoteExec(exec.captured(1).chopped(3)), exe.filePath()) << exec.captured(1).toStdString();
    const auto icon = QRegularExpression(QStringLiteral("\nIcon=([^\n]*)\n")).match(text);
    ASSERT_TRUE(icon.hasMatch());
    // Icon points straight at the installed 256-pixel icon file.
    EXPECT_EQ(pngSize(icon.captured(1)), QSize(256, 256)) << icon.captured(1).toStdString();
}

TEST(Install, PortableFolderAndSystemPrefixKeepTheirSettingsApart)
{
    test::TempDir dir;
    const QString portable = dir.file(QStringLiteral("Kestrune"));
    const QString prefix = dir.file(QStringLiteral("prefix"));
    QString failed = install({QStringLiteral("--component"), QStringLiteral("portable")}, portable);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    failed = install({}, prefix);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    // The system layout: nothing but the program in bin, its modules in lib/kestrune, the rest under share.
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/kestrune")).isExecutable());
    for (const char *module : {"libkestrune-mixer.so", "libkestrune-tags.so"})
        EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/lib/kestrune/") + QLatin1String(module)).isFile()) << module;
    // The system layout must not leave the portable program or its desktop file at the top of the
    // prefix.
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/kestrune")));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/kestrune.desktop")));
    // The system install also places the file share/kestrune/installed.
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/share/kestrune/installed")).isFile());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/kestrune.png").arg(prefix).arg(size);
        EXPECT_EQ(pngSize(png), QSize(size, size)) << png.toStdString();
    }
    QFile desktop(prefix + QStringLiteral("/share/applications/kestrune.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(desktop.readAll());
    // Here Exec and Icon use bare names, looked up through PATH and the icon theme, unlike the
    // full paths in the portable file.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=kestrune %f\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=kestrune\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=inode/directory;\n"))) << text.toStdString();
    QString message;
    EXPECT_TRUE(validDesktopFile(desktop.fileName(), &message)) << message.toStdString();
    // The portable desktop file, with its quoted Exec, must pass desktop-file-validate as well.
    EXPECT_TRUE(validDesktopFile(portable + QStringLiteral("/kestrune.desktop"), &message)) << message.toStdString();

    // Where each keeps its settings, as --help says: the table of cases.
    const QString home = dir.file(QStringLiteral("home"));
    // The portable program keeps its settings beside itself whatever XDG_CONFIG_HOME says. The
    // system program uses XDG_CONFIG_HOME/kestrune when that is absolute, and
    // HOME/.config/kestrune otherwise.
    struct Case {
        QString program, configHome, expected;
    } cases[] = {
        {portable + QStringLiteral("/kestrune"), QString(), portable},
        {portable + QStringLiteral("/kestrune"), dir.file(QStringLiteral("xdg")), portable},
        {prefix + QStringLiteral("/bin/kestrune"), QString(), home + QStringLiteral("/.config/kestrune")},
        {prefix + QStringLiteral("/bin/kestrune"), dir.file(QStringLiteral("xdg")), dir.file(QStringLiteral("xdg/kestrune"))},
        // A relative XDG_CONFIG_HOME is no valid one.
        {prefix + QStringLiteral("/bin/kestrune"), QStringLiteral("relative"), home + QStringLiteral("/.config/kestrune")},
    };
    for (const Case &c : cases) {
        const QString help = helpOf(c.program, c.configHome, home);
        // The settings line is matched up to its line end, so a longer path that only starts with
        // the expected one does not pass.
        EXPECT_TRUE(help.contains(QStringLiteral("Settings (status.ini, RootList.txt): ") + c.expected + u'\n'))
            << c.program.toStdString() << " XDG_CONFIG_HOME=" << c.configHome.toStdString() << "\n" << help.toStdString();
    }
    // The binary alone, copied out of bin, is a portable program again.
    const QString copy = dir.file(QStringLiteral("copy/kestrune"));
    QDir().mkpath(dir.file(QStringLiteral("copy")));
    ASSERT_TRUE(QFile::copy(prefix + QStringLiteral("/bin/kestrune"), copy));
    // The copy reports its own folder as the settings folder, as the portable program does.
    EXPECT_TRUE(helpOf(copy, QString(), home).contains(QStringLiteral("): ") + dir.file(QStringLiteral("copy")) + u'\n'));
}

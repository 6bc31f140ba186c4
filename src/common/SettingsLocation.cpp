/*
 * Decides where the settings live. They go in the user's configuration folder when the executable
 * sits in a listed system folder, or in a bin folder whose parent holds the install marker;
 * otherwise they stay beside the executable. It also picks the first music root and builds the
 * text that tells the user where the settings are.
 */
#include "common/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrune {

namespace {

QString withoutTrailingSlash(QString dir)
{
    // Stops at one character, so the root "/" is left whole.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

} // namespace

bool isInstalledLayout(const QString &exeDir)
{
    const QString dir = withoutTrailingSlash(exeDir);
    static const QStringList systemDirs = {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                           QStringLiteral("/bin"), QStringLiteral("/usr/games"),
                                           QStringLiteral("/usr/local/games")};
    if (systemDirs.contains(dir))
        return true;
    // Outside the fixed list, only a folder named bin whose parent holds the kInstalledMarker file
    // counts as installed; any other folder is portable.
    if (QFileInfo(dir).fileName() != QStringLiteral("bin"))
        return false;
    return QFileInfo(dir + QStringLiteral("/../") + QString::fromLatin1(kInstalledMarker)).isFile();
}

QString userSettingsFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    const QString xdg = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    // An unset or empty variable also falls back to ~/.config, since it does not start with a
    // slash.
    const QString base = xdg.startsWith(u'/') ? withoutTrailingSlash(xdg) : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kestrune");
}

SettingsLocation settingsLocationFor(const QString &exeDir)
{
    SettingsLocation loc;
    loc.installed = isInstalledLayout(exeDir);
    if (!loc.installed) {
        loc.folder = withoutTrailingSlash(exeDir);
        loc.defaultRoot = loc.folder;
        return loc;
    }
    loc.folder = userSettingsFolder();
    // The program's own folder is no music folder: start with the user's.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Falls back to the home folder when no music location is known or it does not exist yet.
    loc.defaultRoot = !music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath();
    return loc;
}

QString settingsLocationText(const SettingsLocation &location)
{
    return location.installed
               ? QStringLiteral("Settings (status.ini, RootList.txt): %1\n"
                                "  This program is installed in a system folder, so it keeps them in your own\n"
                                "  configuration folder ($XDG_CONFIG_HOME/kestrune, ~/.config/kestrune when unset).")
                     .arg(location.folder)
               : QStringLiteral("Settings (status.ini, RootList.txt): %1\n"
                                "  This program runs from a folder of its own (a portable folder), so it keeps\n"
                                "  them beside itself.")
                     .arg(location.folder);
}

} // namespace kestrune

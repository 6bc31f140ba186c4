#pragma once
// Where status.ini and RootList.txt live. A portable folder (the binary copied
// anywhere, or installed with the portable component) keeps them beside the
// binary. A program installed into a system prefix never writes beside itself:
// it keeps them in $XDG_CONFIG_HOME/kestrune (~/.config/kestrune when unset).
//
// Installed means: the binary's folder is /usr/bin, /usr/local/bin, /bin,
// /usr/games or /usr/local/games, or it is PREFIX/bin with the marker
// PREFIX/share/kestrune/installed beside it, which only the system install
// rules (and so the package) put there.
#include <QString>

namespace kestrune {

struct SettingsLocation {
    QString folder;      // no trailing separator
    bool installed = false;
    QString defaultRoot; // the root a missing RootList.txt starts with
};

inline constexpr const char *kInstalledMarker = "share/kestrune/installed";

bool isInstalledLayout(const QString &exeDir);

// $XDG_CONFIG_HOME/kestrune when that is an absolute path, else ~/.config/kestrune.
QString userSettingsFolder();

SettingsLocation settingsLocationFor(const QString &exeDir);

// One line for --help: the folder and why it is used.
QString settingsLocationText(const SettingsLocation &location);

} // namespace kestrune

#pragma once
// The command line: `kestrune [FOLDER]`, `--help`, `--version`. The folder is
// kept as the bytes it was given, made absolute against the current folder.
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrune {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QByteArray folder; // absolute, or empty for none
    QString error;     // for Action::Error
};

// `args` are argv[1..] (Qt's own options already taken out).
CommandLine parseCommandLine(const std::vector<QByteArray> &args, const QByteArray &currentFolder);

QString usageText();

} // namespace kestrune

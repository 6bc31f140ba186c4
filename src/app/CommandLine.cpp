/*
 * Parses the arguments in one pass. Help or version returns at once. Unknown options and empty
 * names set Error, but scanning goes on. Each folder replaces the one before it, and an error
 * clears the folder. After "--", every argument is a folder except an empty one, which is still an
 * error.
 */
#include "app/CommandLine.h"

namespace kestrune {

CommandLine parseCommandLine(const std::vector<QByteArray> &args, const QByteArray &currentFolder)
{
    CommandLine cl;
    bool optionsEnd = false;
    int folders = 0;
    for (const QByteArray &arg : args) {
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            return CommandLine{CommandLine::Action::Help, {}, {}};
        } else if (!optionsEnd && (arg == "--version" || arg == "-v")) {
            return CommandLine{CommandLine::Action::Version, {}, {}};
        } else if (!optionsEnd && arg.startsWith('-') && arg.size() > 1) {
            cl.action = CommandLine::Action::Error;
            cl.error = QStringLiteral("unknown option ") + QString::fromLocal8Bit(arg);
        } else if (arg.isEmpty()) {
            cl.action = CommandLine::Action::Error;
            cl.error = QStringLiteral("an empty folder name");
        } else {
            ++folders;
            // A relative name is joined to the current folder with one slash: "Music" in "/home/a"
            // gives "/home/a/Music", and in "/" gives "/Music".
            cl.folder = arg.startsWith('/') ? arg : currentFolder + (currentFolder.endsWith('/') ? "" : "/") + arg;
        }
    }
    // Two folders are an error only when no other error was found, so an earlier message stays.
    if (folders > 1 && cl.action == CommandLine::Action::Run) {
        cl.action = CommandLine::Action::Error;
        cl.error = QStringLiteral("one folder at a time");
    }
    if (cl.action == CommandLine::Action::Error)
        cl.folder.clear();
    return cl;
}

QString usageText()
{
    return QStringLiteral("Usage: kestrune [FOLDER]\n"
                          "A music player that plays your music folder by folder.\n"
                          "\n"
                          "  FOLDER         play this folder: its node in the tree when it lies under a root,\n"
                          "                 else the folder alone. A running Kestrune is asked to do it.\n"
                          "  -h, --help     print this help and exit\n"
                          "  -v, --version  print the version and exit\n"
                          "\n"
                          "Starting Kestrune while it runs brings its window to the front instead.\n");
}

} // namespace kestrune

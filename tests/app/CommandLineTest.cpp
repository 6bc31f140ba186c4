// The command line: a folder as bytes made absolute, --help and --version, and
// what is refused.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace kestrune;
using Action = CommandLine::Action;

// Checks parseCommandLine over a table of argument lists with /home/u as the working folder.
// Relative folders are joined to it byte for byte, and "--" makes every later argument a folder.
// Help and version win over a folder given before them and leave the folder empty. A second
// folder, an unknown option or an empty argument gives Error.
TEST(CommandLine, ReadsOneFolderAsBytesAndTheTwoOptions)
{
    const struct {
        std::vector<QByteArray> args;
        Action action;
        QByteArray folder;
    } cases[] = {
        {{}, Action::Run, {}},
        {{"/music/jazz"}, Action::Run, "/music/jazz"},
        {{"jazz/old"}, Action::Run, "/home/u/jazz/old"},
        {{"\x83\x5c\xff"}, Action::Run, "/home/u/\x83\x5c\xff"}, // not UTF-8: kept byte for byte
        {{"--", "-dash"}, Action::Run, "/home/u/-dash"},
        {{"-"}, Action::Run, "/home/u/-"},
        {{"--help"}, Action::Help, {}},
        {{"-h"}, Action::Help, {}},
        {{"/music", "--version"}, Action::Version, {}},
        {{"-v"}, Action::Version, {}},
        {{"--", "--help"}, Action::Run, "/home/u/--help"},
        {{"--bogus"}, Action::Error, {}},
        {{"/a", "/b"}, Action::Error, {}},
        {{""}, Action::Error, {}},
    };
    // Each case runs on its own, so one failing case does not hide the others.
    for (const auto &c : cases) {
        QByteArray shown;
        for (const QByteArray &a : c.args)
            shown += a + ' ';
        // The arguments joined by spaces name the case in any failure message.
        SCOPED_TRACE(shown.toStdString());
        const CommandLine cl = parseCommandLine(c.args, "/home/u");
        EXPECT_EQ(cl.action, c.action);
        EXPECT_EQ(cl.folder, c.folder);
        // An error text is expected exactly when the action is Error, and for no other result.
        EXPECT_EQ(cl.error.isEmpty(), c.action != Action::Error);
    }
    // A working folder of "/" gives "/a", not "//a": the separator is added only when the folder
    // lacks one.
    EXPECT_EQ(parseCommandLine({"a"}, "/").folder, QByteArray("/a"));
}

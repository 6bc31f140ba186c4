// Removes the tag of one file, for the crash-safety test that kills it midway.
#include "platform/Failure.h"
#include "tags/ID3Module.h"

#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    try {
        kestrune::ID3Delete(QString::fromLocal8Bit(argv[1]));
    } catch (const kestrune::Failure &f) {
        std::fprintf(stderr, "%s;%ld;%s\n", qPrintable(f.source()), f.number(), qPrintable(f.description()));
        return 1;
    }
    return 0;
}

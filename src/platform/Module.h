#pragma once
// Opens one of the program's own modules (dlopen). A bare file name is looked
// for along the program's own library search path, its run path included, as
// a dlopen made by the program itself would: a tool that wraps dlopen (a heap
// profiler, a sanitizer) would otherwise search the wrapper's path instead,
// and the program would run without its engine, mixer or tags.
#include <string>

namespace kestrune {

// The module's handle, or null with the loader's message in *why.
void *openModule(const std::string &module, std::string *why = nullptr);

} // namespace kestrune

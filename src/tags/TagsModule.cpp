// The entry of libkestrune-tags.so.
#include "tags/TagsModule.h"

// Exported unmangled so the loader's dlsym finds it by kReadOtherTagSymbol; it must match
// ReadOtherTagFunction.
extern "C" __attribute__((visibility("default"))) void kestrune_read_other_tag(const std::string &pathBytes,
                                                                                kestrune::OtherTag &tag)
{
    tag = kestrune::ReadOtherTagWithTagLib(pathBytes);
}

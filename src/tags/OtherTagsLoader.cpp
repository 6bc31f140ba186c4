// ReadOtherTag through the tag module, loaded at the first call.
#include "tags/OtherTags.h"
#include "platform/Module.h"
#include "tags/TagsModule.h"

#include <dlfcn.h>

namespace kestrune {
namespace {

struct Loaded {
    std::string module = kOtherTagsModule;
    bool tried = false;
    ReadOtherTagFunction read = nullptr;
};

Loaded &loaded()
{
    static Loaded l;
    return l;
}

} // namespace

void setOtherTagsModule(const std::string &module)
{
    loaded() = Loaded{module};
}

OtherTag ReadOtherTag(const std::string &pathBytes)
{
    if (!MayHoldOtherTag(pathBytes))
        return {};
    Loaded &l = loaded();
    if (!l.tried) {
        l.tried = true;
        // Kept loaded to the end: TagLib's tables live as long as the program.
        if (void *handle = openModule(l.module))
            l.read = reinterpret_cast<ReadOtherTagFunction>(::dlsym(handle, kReadOtherTagSymbol));
    }
    OtherTag tag;
    if (l.read)
        l.read(pathBytes, tag);
    return tag;
}

} // namespace kestrune

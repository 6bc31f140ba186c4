/*
 * Opens a module by path, first resolving a bare file name against the running program's own
 * library search list. dlopen(nullptr) gives the program's handle, dlinfo lists its search
 * folders, and the first folder where the file exists wins. A name with a slash, or one found in
 * no folder, goes to dlopen unchanged.
 */
#include "platform/Module.h"

#include <cstddef>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace kestrune {
namespace {

// dir/module for the first folder of the program's search path that holds it.
std::string foundAlongProgramPath(const std::string &module)
{
    void *program = ::dlopen(nullptr, RTLD_LAZY);
    if (!program)
        return {};
    std::string found;
    Dl_serinfo size{};
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        // dlinfo is called twice: once for the needed size and count, then to fill a buffer of
        // that size. std::max_align_t elements keep the buffer aligned for Dl_serinfo; 100 bytes
        // with a 16-byte max_align_t round up to 7 elements.
        std::vector<std::max_align_t> buffer((size.dls_size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
        auto *info = reinterpret_cast<Dl_serinfo *>(buffer.data());
        info->dls_size = size.dls_size;
        info->dls_cnt = size.dls_cnt;
        if (::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt && found.empty(); ++i) {
                const std::string candidate = std::string(info->dls_serpath[i].dls_name) + '/' + module;
                if (::access(candidate.c_str(), F_OK) == 0)
                    found = candidate;
            }
        }
    }
    ::dlclose(program);
    return found;
}

} // namespace

void *openModule(const std::string &module, std::string *why)
{
    std::string path = module;
    if (module.find('/') == std::string::npos) {
        if (std::string found = foundAlongProgramPath(module); !found.empty())
            path = std::move(found);
    }
    void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && why) {
        // Without a loader message, the reason given is the module name itself.
        const char *error = ::dlerror();
        *why = error ? error : module;
    }
    return handle;
}

} // namespace kestrune

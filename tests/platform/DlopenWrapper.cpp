// Stands for a tool that wraps dlopen, as heap profilers and sanitizers do:
// every dlopen of the process is made from here, so the loader searches this
// library's own path, which has none of the program's folders.
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) void *dlopen(const char *file, int mode)
{
    using Real = void *(*)(const char *, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "dlopen"));
    void *handle = real(file, mode);
    // Not a tail call: the loader must see this library as the caller.
    asm volatile("" ::: "memory");
    return handle;
}

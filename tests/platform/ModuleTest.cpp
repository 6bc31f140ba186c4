// The program's modules are found by their bare names along the program's own
// run path, also when something else in the process wraps dlopen (the test runs
// with such a wrapper preloaded, as a heap profiler or a sanitizer would be).
// (The engine's module goes through the same call; it needs classes of the
// program that this test does not hold.)
#include "platform/Module.h"
#include "tags/TagsModule.h"
#include "volume/LoadedMixer.h"
#include "volume/MixerModule.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <dlfcn.h>

namespace kestrune::test {
namespace {

TEST(Module, EachModuleIsFoundByItsBareNameAndOffersItsEntry)
{
    ASSERT_NE(std::getenv("LD_PRELOAD"), nullptr) << "run through ctest, with the dlopen wrapper preloaded";
    const struct {
        const char *module, *entry;
    } modules[] = {
        {LoadedMixer::kModule, kMakeMixerSymbol},
        {kOtherTagsModule, kReadOtherTagSymbol},
    };
    for (const auto &m : modules) {
        SCOPED_TRACE(m.module);
        std::string why;
        void *handle = openModule(m.module, &why);
        ASSERT_NE(handle, nullptr) << why;
        EXPECT_NE(::dlsym(handle, m.entry), nullptr);
        EXPECT_TRUE(why.empty());
    }
}

TEST(Module, ANameFoundNowhereFailsWithTheLoadersMessage)
{
    for (const char *module : {"libkestrune-nothing.so", "/nonexistent/libkestrune-engine.so"}) {
        SCOPED_TRACE(module);
        std::string why;
        EXPECT_EQ(openModule(module, &why), nullptr);
        EXPECT_NE(why.find(module), std::string::npos) << why;
    }
}

} // namespace
} // namespace kestrune::test

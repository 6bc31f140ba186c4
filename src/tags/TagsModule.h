#pragma once
// What libkestrune-tags.so offers the program: the tag of a file, read with TagLib.
#include "tags/OtherTags.h"

namespace kestrune {

using ReadOtherTagFunction = void (*)(const std::string &pathBytes, OtherTag &tag);
inline constexpr const char *kReadOtherTagSymbol = "kestrune_read_other_tag";
inline constexpr const char *kOtherTagsModule = "libkestrune-tags.so";

} // namespace kestrune

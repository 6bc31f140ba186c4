// Whether a file can hold a tag beyond ID3v1, from a few of its bytes, so that
// TagLib is loaded only for files that may have one.
#include "tags/OtherTags.h"

#include "platform/Fd.h"

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

bool readAt(int fd, off_t at, void *to, size_t n) { return at >= 0 && ::pread(fd, to, n, at) == ssize_t(n); }

std::uint32_t bigEndian(const unsigned char *b) { return std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }
std::uint32_t littleEndian(const unsigned char *b) { return std::uint32_t(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0]; }

// The length of the MPEG audio frame whose header this is, 0 when it is none;
// worked out as TagLib does, so that a file TagLib would search for a tag
// hidden behind other bytes is never passed over.
unsigned frameLength(std::uint32_t h)
{
    if ((h & 0xFFE00000u) != 0xFFE00000u || (h >> 16 & 0xFF) == 0xFF) // TagLib takes no 0xFFFF for a header
        return 0;
    const unsigned version = h >> 19 & 3; // 0: 2.5, 2: 2, 3: 1
    const unsigned layer = h >> 17 & 3;   // 1: III, 2: II, 3: I
    const unsigned bitrateIndex = h >> 12 & 15, rateIndex = h >> 10 & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const unsigned bitrates[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
    static const unsigned rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const unsigned v = version == 3 ? 0 : version == 2 ? 1 : 2; // MPEG 1, 2, 2.5
    const unsigned l = 3 - layer;                                // layer I, II, III
    const unsigned bitrate = bitrates[v == 0 ? 0 : 1][l][bitrateIndex];
    const unsigned rate = rates[v][rateIndex];
    static const unsigned samples[3][2] = {{384, 384}, {1152, 1152}, {1152, 576}};
    static const unsigned padding[3] = {4, 1, 1};
    unsigned length = samples[l][v == 0 ? 0 : 1] * bitrate * 125 / rate;
    if (h >> 9 & 1)
        length += padding[l];
    return length;
}

bool mpegMayHoldTag(int fd, off_t size)
{
    unsigned char head[4];
    if (size < 4 || !readAt(fd, 0, head, 4) || std::memcmp(head, "ID3", 3) == 0)
        return true;
    // Sound from the first byte, its second frame where the first says: TagLib
    // then looks for no ID3v2 tag. Anything else it searches, and so do we.
    const std::uint32_t first = bigEndian(head);
    const unsigned length = frameLength(first);
    unsigned char next[4];
    if (length == 0 || !readAt(fd, length, next, 4) || (bigEndian(next) & 0xFFFE0C00u) != (first & 0xFFFE0C00u)
        || next[1] == 0xFF)
        return true;
    // An APE tag ends the file, or stands just before its ID3v1 tag.
    char footer[8];
    for (off_t end : {size, size - 128}) {
        if (end >= 32 && readAt(fd, end - 32, footer, 8) && std::memcmp(footer, "APETAGEX", 8) == 0)
            return true;
    }
    return false;
}

bool wavMayHoldTag(int fd, off_t size)
{
    unsigned char head[12];
    if (!readAt(fd, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return true;
    off_t at = 12;
    for (int chunks = 0; at + 8 <= size; ++chunks) {
        unsigned char chunk[8];
        if (chunks > 1000 || !readAt(fd, at, chunk, 8))
            return true;
        if (std::memcmp(chunk, "LIST", 4) == 0 || std::memcmp(chunk, "id3 ", 4) == 0
            || std::memcmp(chunk, "ID3 ", 4) == 0)
            return true;
        at += 8 + off_t(littleEndian(chunk + 4)) + (littleEndian(chunk + 4) & 1);
    }
    return at != size; // a chunk running past the end is left to TagLib
}

} // namespace

bool MayHoldOtherTag(const std::string &pathBytes)
{
    const OtherTagFormat format = OtherTagFormatOf(ExtensionOf(pathBytes));
    if (format == OtherTagFormat::None)
        return false;
    if (format != OtherTagFormat::Mpeg && format != OtherTagFormat::Wav)
        return true;
    const Fd fd(::open(pathBytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false; // nothing is read from a pipe or a device
    return format == OtherTagFormat::Mpeg ? mpegMayHoldTag(fd.get(), st.st_size) : wavMayHoldTag(fd.get(), st.st_size);
}

} // namespace kestrune

/*
 * Serves every file operation from three file-scope variables: the constructor fills the bytes and
 * the claimed size, Open rewinds the position, and Seek and Read move it. Seeking from the end
 * counts from the claimed size while reading stops at the end of the held bytes, so a caller that
 * measures by seeking expects more than it gets. The handle is ignored, so files open together
 * share one position, and objects must not overlap.
 */
#include "HvTestShortSource.h"

#include "HvFile.h"

#include <cstring>

using namespace Harvo;

namespace HarvoTest {

namespace {

std::string Yielded;
int64_t Claimed = 0;
int64_t Position = 0;

uintptr_t Open(const char*, int, int, int)
{
    Position = 0;
    return 1;
}
int Close(uintptr_t) { return 0; }
int64_t Tell(uintptr_t) { return Position; }
int Seek(uintptr_t, int64_t offset, int origin)
{
    Position = origin == 2 ? Claimed + offset : origin == 1 ? Position + offset : offset;
    return 0;
}
size_t Read(void* buffer, size_t size, size_t count, uintptr_t)
{
    // With 10 bytes held and the position at 8, one 4-byte item copies 2 bytes, returns 0 whole
    // items and still moves the position to 10.
    int64_t left = Position < int64_t(Yielded.size()) ? int64_t(Yielded.size()) - Position : 0;
    size_t bytes = size * count;
    if (bytes > size_t(left)) bytes = size_t(left);
    memcpy(buffer, Yielded.data() + Position, bytes);
    Position += int64_t(bytes);
    return size == 0 ? 0 : bytes / size;
}
int Eof(uintptr_t) { return 0; }
int Idle(uintptr_t) { return 1; }
int SetDir(const char*) { return 0; }
int GetDir(char* buffer)
{
    buffer[0] = 0;
    return 0;
}
uintptr_t FindFirst(const char*, FILE_FIND_INFO*) { return uintptr_t(-1); }
int FindNext(uintptr_t, FILE_FIND_INFO*) { return -1; }
int FindClose(uintptr_t) { return 0; }

const FILE_SOURCE_USER_OPS OPS = {Open, Close,  Tell,    Seek,      Read,     Eof,      Idle,
                                  SetDir, GetDir, nullptr, FindFirst, FindNext, FindClose};

} // namespace

ShortSource::ShortSource(const std::string& yielded, int64_t claimed)
{
    Yielded = yielded;
    Claimed = claimed;
    File_SetUserSourceOps(&OPS);
}

ShortSource::~ShortSource()
{
    File_SetUserSourceOps(nullptr);
    Yielded.clear();
    Yielded.shrink_to_fit();
}

} // namespace HarvoTest

// Fuzz targets of the tag readers: ID3 version 1 and 2.2-2.4 tags of a
// memory stream (pictures decoded by the image reader, no graph made), the
// comments of an Ogg Vorbis stream, and the side-car loop file's text.
#include "HvFile.h"
#include "HvSound.h"
#include "HvSoundConvert.h"

#include <cstdint>
#include <cstdio>

using namespace Harvo;

namespace {

constexpr int FUZZ_COMMENTS = 64;

DATA_STREAM OpenStream(const uint8_t* data, size_t size, MEMORY_STREAM** memory)
{
    *memory = File_OpenMemoryStream(data, size);
    return DATA_STREAM{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(*memory)};
}

void FuzzId3(const DATA_STREAM* stream)
{
    // Small fields, so that texts longer than their buffer are cut; zeroed, as
    // the reader writes only the fields the tag holds.
    char fields[TAG_FIELD_COUNT][7] = {};
    ID3_OUT out{};
    for (int i = 0; i < TAG_FIELD_COUNT; i++) out.Fields[i] = ID3_FIELD{fields[i], sizeof(fields[i])};
    int picture = -1;
    out.Picture = &picture;
    Sound_ReadID3Tags(stream, &out);
    for (int i = 0; i < TAG_FIELD_COUNT; i++) {
        bool ended = false;
        for (char c : fields[i]) ended = ended || c == '\0';
        if (!ended) __builtin_trap();
    }
}

// Each reader call opens the stream from its start, as the file forms do.
void FuzzOggComments(DATA_STREAM* stream)
{
    int count = GetOggCommentNum(stream);
    for (int i = 0; i < count && i < FUZZ_COMMENTS; i++) {
        stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
        char name[9], value[17];
        if (GetOggComment(stream, i, name, sizeof(name), value, sizeof(value)) < 0) continue;
        bool ended = false;
        for (char c : name) ended = ended || c == '\0';
        if (!ended) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if HV_FUZZ_TAG == 2
    int start = 0, end = 0;
    if (Sound_ParseLoopText(data, size, &start, &end) == 0 && (start < 0 || end < 0)) __builtin_trap();
    return 0;
#else
    MEMORY_STREAM* memory = nullptr;
    DATA_STREAM stream = OpenStream(data, size, &memory);
    if (memory == nullptr) return 0;
#if HV_FUZZ_TAG == 0
    FuzzId3(&stream);
#else
    FuzzOggComments(&stream);
#endif
    File_CloseMemoryStream(stream.Stream);
    return 0;
#endif
}

// Fuzz targets of the movie readers. aviheader: the checks of a movie file's
// head (an AVI's RIFF header, an MP4's top-level boxes); the input is the
// file's start, and its first four bytes (least significant first) also give
// a file size, so that lists and boxes reaching past the file's end are tried
// as well as those inside it. theora: the Ogg Theora decoder's open
// (headers, the scan and its tables, the first frame), then seeks, advances
// and frame conversions that the input's last bytes choose; the decoding
// thread's passes run on the caller's thread, one at each wait of the caller.
#include "HvFile.h"
#include "HvMovieHead.h"
#include "HvUseCLibOgg.h"

#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>

using namespace Harvo;

#if HV_FUZZ_MOVIE == 1

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Movie_IsBrokenHead(data, size, size);
    if (size < 4) return 0;
    uint64_t claimed = static_cast<uint64_t>(data[0]) | static_cast<uint64_t>(data[1]) << 8 |
                       static_cast<uint64_t>(data[2]) << 16 | static_cast<uint64_t>(data[3]) << 24;
    Movie_IsBrokenHead(data + 4, size - 4, claimed);
    return 0;
}

#elif HV_FUZZ_MOVIE == 2

// Called by the stand-in platform's Thread_SleepFor.
extern void (*HvFuzzSleepHook)();

namespace {

// Frames the decoder takes but that are larger than this are skipped, so that
// the target tests the reader and not the machine's memory; frames past the
// decoder's own bound still run, to be refused.
constexpr uint64_t FUZZ_FRAME_PIXELS = 512 * 512;
constexpr int FUZZ_STOCK = 4;
constexpr int FUZZ_STEPS = 6;

THEORA_DECODER* Running = nullptr;
int InPass = 0;

void RunOnePass()
{
    if (Running == nullptr || InPass) return;
    InPass = 1;
    Theora_DecodeStep(Running);
    InPass = 0;
}

// 1 when some stream's first packet is a Theora identification header whose
// frame the decoder would take but is larger than the fuzz bound.
int ClaimsLargeFrame(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
    memcpy(buffer, data, size);
    ogg_sync_wrote(&sync, static_cast<long>(size));
    ogg_page page;
    int large = 0;
    for (int got; !large && (got = ogg_sync_pageout(&sync, &page)) != 0;) {
        // A negative answer skipped bytes that begin no page.
        if (got < 0 || !ogg_page_bos(&page)) continue;
        ogg_stream_state stream;
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        if (ogg_stream_packetout(&stream, &packet) == 1 && packet.bytes >= 14 && packet.packet[0] == 0x80 &&
            memcmp(packet.packet + 1, "theora", 6) == 0) {
            const uint8_t* p = packet.packet;
            uint64_t pixels = static_cast<uint64_t>(p[10] << 8 | p[11]) * (p[12] << 8 | p[13]) * 256;
            large = pixels > FUZZ_FRAME_PIXELS && pixels * 4 <= INT_MAX;
        }
        ogg_stream_clear(&stream);
    }
    ogg_sync_clear(&sync);
    return large;
}

void Steer(THEORA_DECODER* d, const uint8_t* data, size_t size)
{
    for (int step = 0; step < FUZZ_STEPS && static_cast<size_t>(step) < size; step++) {
        uint8_t choice = data[size - 1 - step];
        if (choice & 0x80) Theora_SeekToFrame(d, choice & 0x3F);
        else if (choice & 0x40) Theora_SeekToTimeUs(d, static_cast<int64_t>(choice & 0x3F) * 40000);
        else Theora_AdvanceFrames(d, choice & 0x3F);
        Theora_GetFrameBaseImage(d);
    }
}

} // namespace

// The stand-in of the platform's thread start: the passes run at the caller's waits.
int Harvo::Theora_Platform_StartDecodeThread(THEORA_DECODER* decoder)
{
    decoder->HoldRequest = 1;
    decoder->DecodeState = THEORA_DECODE_IDLE;
    Running = decoder;
    return 0;
}

void Harvo::Theora_Platform_DecodeThreadProc(THREAD_RECORD*, void*) {}
int Harvo::Theora_Platform_ResetSurfaceState(THEORA_DECODER* decoder)
{
    decoder->SurfaceUsable = 0;
    decoder->SurfaceFormat = 0;
    return 0;
}
void* Harvo::Theora_Platform_GetSurface(THEORA_DECODER*) { return nullptr; }
void Harvo::Theora_Platform_ReleaseSurface(THEORA_DECODER*) {}
int Harvo::Theora_Platform_UploadFrame(THEORA_DECODER*, THEORA_FRAME_STOCK_ENTRY*, int) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ClaimsLargeFrame(data, size)) return 0;
    HvFuzzSleepHook = RunOnePass;
    MEMORY_STREAM* memory = File_OpenMemoryStream(data, size);
    if (memory == nullptr) return 0;
    uintptr_t stream = reinterpret_cast<uintptr_t>(memory);
    int64_t width = 0, height = 0;
    Theora_ReadFrameSize(File_GetMemoryStreamOps(), stream, &width, &height);
    File_GetMemoryStreamOps()->Seek(stream, 0, SEEK_SET);
    THEORA_DECODER* d = Theora_OpenStream(File_GetMemoryStreamOps(), stream, FUZZ_STOCK, 0, 0, 0);
    if (d != nullptr) {
        THEORA_MOVIE_INFO info;
        Theora_GetInfo(d, &info);
        Steer(d, data, size);
        Theora_StopDecodeThread(d);
    }
    Running = nullptr;
    File_CloseMemoryStream(stream);
    return 0;
}

#endif

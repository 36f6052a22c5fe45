// Theora decoding thread: one pass of the thread that keeps the frame stock
// filled from the current data frame on (wrapping to the start), the runs of
// packets it decodes, the seeks and advances that steer it, and the release of
// the whole decoder. Works on the THEORA_DECODER of the open; the stream and
// the Theora decoder belong to the thread while the decoder is open.
// Calls: HvASyncLoad, HvBaseImage, HvGraphicsGraph, HvUseCLibOggTheora,
// Windows/HvMovieWin, Windows/HvThreadWin, libogg, libtheora.
#include "HvUseCLibOgg.h"

#include "HvASyncLoad.h"
#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"
#include "HvMemory.h"

#include <climits>

namespace Harvo {

namespace {

void PauseAfterPass(const THEORA_DECODER* d)
{
    Thread_SleepFor(d->DecodeState == THEORA_DECODE_IDLE ? 1 : 0);
}

void RewindStream(THEORA_DECODER* d, int64_t offset)
{
    ogg_sync_reset(&d->SyncState);
    ogg_stream_reset(&d->StreamState);
    d->StreamOps.Seek(d->Stream, offset, SEEK_SET);
}

// The next packet of the Theora stream, reading pages as needed; 1, or 0 when
// the stream has ended.
int NextPacket(THEORA_DECODER* d)
{
    for (;;) {
        int got = ogg_stream_packetout(&d->StreamState, &d->Packet);
        if (got == 1) return 1;
        if (got < 0) continue;
        if (Theora_TakePage(d) == 1) {
            ogg_stream_pagein(&d->StreamState, &d->Page);
            continue;
        }
        if (d->StreamOps.Eof(d->Stream)) return 0;
        if (Theora_FeedSyncBuffer(d, THEORA_READ_BYTES) == 0) return 0;
    }
}

int FindEntry(const THEORA_DECODER* d, int dataFrame)
{
    for (int i = 0; i < d->FrameStockCount; i++) {
        if (d->FrameStock[i].Valid && d->FrameStock[i].DataFrame == dataFrame) return i;
    }
    return -1;
}

int FindFreeEntry(const THEORA_DECODER* d)
{
    for (int i = 0; i < d->FrameStockCount; i++) {
        if (!d->FrameStock[i].Valid) return i;
    }
    return -1;
}

void InvalidateStock(THEORA_DECODER* d)
{
    for (int i = 0; i < d->FrameStockCount; i++) d->FrameStock[i].Valid = 0;
}

// Drops the stocked frames that left the window of the current data frame.
void DiscardOutsideWindow(THEORA_DECODER* d)
{
    int64_t windowEnd = static_cast<int64_t>(d->CurrentDataFrame) + d->FrameStockCount;
    for (int i = 0; i < d->FrameStockCount; i++) {
        THEORA_FRAME_STOCK_ENTRY& entry = d->FrameStock[i];
        if (!entry.Valid) continue;
        if (entry.DataFrame < d->CurrentDataFrame) {
            bool wrapped = windowEnd >= d->DataFrameCount && entry.DataFrame <= windowEnd - d->DataFrameCount;
            if (!wrapped) entry.Valid = 0;
        } else if (entry.DataFrame > d->DecodePosition && entry.DataFrame > windowEnd) {
            entry.Valid = 0;
        }
    }
}

// (Re)allocates a plane for the given size; 0, or -1 with the plane freed.
int FitPlane(uint8_t** plane, int* width, int* height, int* pitch, int newWidth, int newHeight, int newPitch)
{
    if (*plane != nullptr && *width == newWidth && *height == newHeight && *pitch == newPitch) return 0;
    Memory_Free(*plane);
    *plane = nullptr;
    *width = newWidth;
    *height = newHeight;
    *pitch = newPitch;
    *plane = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(newHeight) * static_cast<size_t>(newPitch), HV_HERE));
    return *plane != nullptr ? 0 : -1;
}

// Copies the decoder's picture into an invalid entry, row by row with the
// decoder's strides (negative for its bottom-up buffers); 0 or -1.
int CopyPicture(THEORA_DECODER* d, THEORA_FRAME_STOCK_ENTRY* entry)
{
    yuv_buffer yuv = {};
    if (theora_decode_YUVout(&d->DecoderState, &yuv) < 0 || yuv.y_width <= 0 || yuv.y_height <= 0 ||
        yuv.uv_width <= 0 || yuv.uv_height <= 0) {
        return -1;
    }
    int lumaPitch = yuv.y_stride < 0 ? -yuv.y_stride : yuv.y_stride;
    int chromaPitch = 2 * (yuv.uv_stride < 0 ? -yuv.uv_stride : yuv.uv_stride);
    if (lumaPitch < yuv.y_width || chromaPitch < 2 * yuv.uv_width) return -1;
    if (FitPlane(&entry->LuminancePlane, &entry->LuminanceWidth, &entry->LuminanceHeight, &entry->LuminancePitch,
                 yuv.y_width, yuv.y_height, lumaPitch) != 0 ||
        FitPlane(&entry->ChromaPlane, &entry->ChromaWidth, &entry->ChromaHeight, &entry->ChromaPitch, yuv.uv_width,
                 yuv.uv_height, chromaPitch) != 0) {
        return -1;
    }
    for (int row = 0; row < yuv.y_height; row++) {
        memcpy(entry->LuminancePlane + static_cast<ptrdiff_t>(row) * lumaPitch,
               yuv.y + static_cast<ptrdiff_t>(row) * yuv.y_stride, static_cast<size_t>(yuv.y_width));
    }
    for (int row = 0; row < yuv.uv_height; row++) {
        const uint8_t* u = yuv.u + static_cast<ptrdiff_t>(row) * yuv.uv_stride;
        const uint8_t* v = yuv.v + static_cast<ptrdiff_t>(row) * yuv.uv_stride;
        uint8_t* out = entry->ChromaPlane + static_cast<ptrdiff_t>(row) * chromaPitch;
        for (int x = 0; x < yuv.uv_width; x++) {
            out[2 * x] = u[x];
            out[2 * x + 1] = v[x];
        }
    }
    return 0;
}

// Carries out a pending reposition without the lock; 0, or -1 when the target
// lies in no page.
int Reposition(THEORA_DECODER* d)
{
    int target = d->RepositionTarget;
    int page = 0;
    while (page < d->PageCount &&
           static_cast<int64_t>(d->PageTable[page].FirstDataFrame) + d->PageTable[page].Packets <= target) {
        page++;
    }
    if (page == d->PageCount) return -1;
    if (page > 0) page--;
    while (page > 0 && d->PageTable[page].RestartFlag == 0) page--;
    if (page > 0) page--;
    RewindStream(d, d->PageTable[page].Offset);
    int start = d->PageTable[page].FirstDataFrame;
    if (page > 0) {
        while (Theora_TakePage(d) != 1) {
            if (Theora_FeedSyncBuffer(d, THEORA_READ_BYTES) == 0) break;
        }
        // A packet begun on the page before cannot be completed.
        if (ogg_page_continued(&d->Page)) start++;
        ogg_stream_pagein(&d->StreamState, &d->Page);
    }
    Theora_DecodePacketRun(d, start, target);
    THEORA_LOCK(d);
    InvalidateStock(d);
    d->DecodePosition = target;
    d->RepositionRequest = 0;
    d->EndOfData = 0;
    Thread_LeaveLock(&d->Lock);
    return 0;
}

// Fills a free entry, entered under the lock; 0 with the lock still held, or
// -1 after leaving it when the stream ended before the next frame.
int FillFreeEntry(THEORA_DECODER* d, int free)
{
    d->DecodeState = THEORA_DECODE_DECODING;
    int held = FindEntry(d, d->DecodePosition);
    int current = FindEntry(d, d->CurrentDataFrame);
    if (held >= 0 || d->CurrentDataFrame > d->DecodePosition) {
        int step = 1;
        if (current < 0 && d->CurrentDataFrame > d->DecodePosition) step = d->CurrentDataFrame - d->DecodePosition;
        int64_t next = static_cast<int64_t>(d->DecodePosition) + step;
        if (next >= d->DataFrameCount) {
            Thread_LeaveLock(&d->Lock);
            RewindStream(d, d->PageTable[0].Offset);
            Theora_DecodePacketRun(d, 0, static_cast<int>(next - d->DataFrameCount));
            THEORA_LOCK(d);
        } else {
            Thread_LeaveLock(&d->Lock);
            int run = Theora_DecodePacketRun(d, d->DecodePosition + 1, static_cast<int>(next));
            THEORA_LOCK(d);
            if (run < 0) {
                d->EndOfData = 1;
                Thread_LeaveLock(&d->Lock);
                Thread_SleepFor(1);
                return -1;
            }
        }
    }
    THEORA_FRAME_STOCK_ENTRY* entry = &d->FrameStock[free];
    Thread_LeaveLock(&d->Lock);
    int copied = CopyPicture(d, entry);
    THEORA_LOCK(d);
    if (copied != 0) {
        // Without planes the frame cannot be stocked; the conversion gives up
        // on it as on a stream that ended.
        d->EndOfData = 1;
        return 0;
    }
    entry->Valid = 1;
    entry->DataFrame = d->DecodePosition;
    return 0;
}

} // namespace

int Theora_DecodePacketRun(THEORA_DECODER* decoder, int from, int to)
{
    int last = -1;
    int before = -1;
    for (int frame = from; frame <= to && frame < decoder->DataFrameCount; frame++) {
        if (frame < 0 || !decoder->KeyframeTable[frame]) continue;
        before = last;
        last = frame;
    }
    int keyframe = 0;
    for (int frame = from; frame <= to; frame++) {
        int kind;
        do {
            if (!NextPacket(decoder)) return -1;
            kind = th_packet_iskeyframe(&decoder->Packet);
        } while (kind < 0);
        if (before < 0 || frame >= before) theora_decode_packetin(&decoder->DecoderState, &decoder->Packet);
        if (decoder->Packet.granulepos >= 0) {
            ogg_int64_t granule = decoder->Packet.granulepos;
            theora_control(&decoder->DecoderState, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
        }
        decoder->DecodePosition = frame;
        keyframe = kind;
    }
    return keyframe == 1 ? 1 : 0;
}

int Theora_DecodeStep(THEORA_DECODER* decoder)
{
    THEORA_DECODER* d = decoder;
    THEORA_LOCK(d);
    if (d->StopRequest) {
        d->DecodeState = THEORA_DECODE_STOPPED;
        Thread_LeaveLock(&d->Lock);
        return THEORA_STEP_STOPPED;
    }
    if (d->HoldRequest) {
        d->DecodeState = THEORA_DECODE_HELD;
        Thread_LeaveLock(&d->Lock);
        Thread_SleepFor(1);
        return 0;
    }
    if (d->RepositionRequest) {
        d->DecodeState = THEORA_DECODE_REPOSITIONING;
        Thread_LeaveLock(&d->Lock);
        return Reposition(d);
    }
    if (!d->DecodingEnabled) {
        Thread_LeaveLock(&d->Lock);
        PauseAfterPass(d);
        return 0;
    }
    if (!d->EndOfData) DiscardOutsideWindow(d);
    int free = FindFreeEntry(d);
    if (free < 0) {
        if (FindEntry(d, d->CurrentDataFrame) < 0) {
            InvalidateStock(d);
        } else {
            d->DecodeState = THEORA_DECODE_IDLE;
        }
    } else if (FillFreeEntry(d, free) < 0) {
        return 0;
    }
    Thread_LeaveLock(&d->Lock);
    PauseAfterPass(d);
    return 0;
}

int Theora_SeekToFrame(THEORA_DECODER* decoder, int frame)
{
    THEORA_DECODER* d = decoder;
    THEORA_LOCK(d);
    if (frame >= d->FrameCount) frame = d->FrameCount - 1;
    if (frame < 0) frame = 0;
    int target = d->TimeToDataTable[frame];
    if (target == d->CurrentDataFrame) {
        Thread_LeaveLock(&d->Lock);
        return 0;
    }
    d->ImageHoldsFrame = 0;
    d->SurfaceHoldsFrame = 0;
    d->PlanesHoldFrame = 0;
    d->HoldRequest = 1;
    Thread_LeaveLock(&d->Lock);
    // A stopped thread never parks: the frame is taken without a reposition.
    for (;;) {
        THEORA_LOCK(d);
        int state = d->DecodeState;
        Thread_LeaveLock(&d->Lock);
        if (state == THEORA_DECODE_HELD || state == THEORA_DECODE_STOPPED) break;
        Thread_SleepFor(0);
    }
    THEORA_LOCK(d);
    d->CurrentDataFrame = target;
    d->CurrentFrame = frame;
    d->RepositionTarget = target;
    d->RepositionRequest = d->DecodeState == THEORA_DECODE_STOPPED ? 0 : 1;
    d->HoldRequest = 0;
    Thread_LeaveLock(&d->Lock);
    return 0;
}

// Whole arithmetic: a time at the very start of a frame takes that frame, which
// the division by a rounded frame duration would miss.
int Theora_SeekToTimeUs(THEORA_DECODER* decoder, int64_t microseconds)
{
    if (microseconds < 0) microseconds = 0;
    unsigned __int128 frames = static_cast<unsigned __int128>(microseconds) * decoder->Info.fps_numerator /
                               (static_cast<unsigned __int128>(decoder->Info.fps_denominator) * 1000000u);
    return Theora_SeekToFrame(decoder, frames > INT_MAX ? INT_MAX : static_cast<int>(frames));
}

int Theora_AdvanceFrames(THEORA_DECODER* decoder, int frames)
{
    if (frames <= 0) return 0;
    THEORA_DECODER* d = decoder;
    THEORA_LOCK(d);
    d->CurrentFrame = static_cast<int>((static_cast<int64_t>(d->CurrentFrame) + frames) % d->FrameCount);
    d->CurrentDataFrame = d->TimeToDataTable[d->CurrentFrame];
    d->ImageHoldsFrame = 0;
    d->SurfaceHoldsFrame = 0;
    d->PlanesHoldFrame = 0;
    Thread_LeaveLock(&d->Lock);
    return 0;
}

int Theora_StopDecodeThread(THEORA_DECODER* decoder)
{
    THEORA_DECODER* d = decoder;
    if (Thread_IsValid(&d->DecodeThread)) {
        THEORA_LOCK(d);
        d->StopRequest = 1;
        Thread_LeaveLock(&d->Lock);
        for (;;) {
            THEORA_LOCK(d);
            int state = d->DecodeState;
            Thread_LeaveLock(&d->Lock);
            if (state == THEORA_DECODE_STOPPED) break;
            Thread_SleepFor(1);
        }
        // The thread may still be leaving the lock: the block goes only after it ended.
        Thread_WaitEnd(&d->DecodeThread);
        Thread_Close(&d->DecodeThread);
    }
    for (int i = 0; i < d->FrameStockCount; i++) {
        Memory_Free(d->FrameStock[i].LuminancePlane);
        Memory_Free(d->FrameStock[i].ChromaPlane);
    }
    Memory_Free(d->FrameStock);
    Theora_ReleaseSurface(d, 0);
    Memory_Free(d->PageTable);
    Memory_Free(d->KeyframeTable);
    Memory_Free(d->TimeToDataTable);
    if (d->FrameImage.GraphData != nullptr) BaseImage_Free(&d->FrameImage);
    if (d->LuminanceGraph != -1) DisposeGraph(d->LuminanceGraph, 0);
    d->LuminanceGraph = -1;
    if (d->ChromaGraph != -1) DisposeGraph(d->ChromaGraph, 0);
    d->ChromaGraph = -1;
    ogg_stream_clear(&d->StreamState);
    if (d->DecoderStarted) theora_clear(&d->DecoderState);
    th_comment_clear(reinterpret_cast<th_comment*>(&d->Comment));
    theora_info_clear(&d->Info);
    ogg_sync_clear(&d->SyncState);
    Thread_DeleteLock(&d->Lock);
    Memory_Free(d);
    return 0;
}

namespace {

int CloseOnMainThread(ASYNC_MAIN_THREAD_CALL* call)
{
    Theora_Close(reinterpret_cast<THEORA_DECODER*>(call->Data[0]), 0);
    return 0;
}

int ReleaseSurfaceOnMainThread(ASYNC_MAIN_THREAD_CALL* call)
{
    Theora_ReleaseSurface(reinterpret_cast<THEORA_DECODER*>(call->Data[0]), 0);
    return 0;
}

void RunOnMainThread(ASYNC_MAIN_THREAD_CALLBACK callback, THEORA_DECODER* decoder)
{
    ASYNC_MAIN_THREAD_CALL call = {};
    call.Callback = callback;
    call.Data[0] = reinterpret_cast<intptr_t>(decoder);
    AsyncLoad_RunOnMainThread(&call);
}

} // namespace

void Theora_Close(THEORA_DECODER* decoder, int onWorker)
{
    if (onWorker) {
        RunOnMainThread(CloseOnMainThread, decoder);
        return;
    }
    Theora_ReleaseSurface(decoder, 0);
    Theora_Platform_ResetSurfaceState(decoder);
}

void Theora_ReleaseSurface(THEORA_DECODER* decoder, int onWorker)
{
    if (onWorker) {
        RunOnMainThread(ReleaseSurfaceOnMainThread, decoder);
        return;
    }
    Theora_Platform_ReleaseSurface(decoder);
}

int Theora_RequestSurfaceRefresh(THEORA_DECODER* decoder)
{
    decoder->SurfaceLost = 1;
    return 0;
}

} // namespace Harvo

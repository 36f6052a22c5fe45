// Theora stream opening: checks the stream, reads the three Theora headers,
// scans every video packet once into the page, keyframe and time-to-data
// tables, makes the frame image and the stock, starts the decoding thread and
// converts the first frame. Also the small queries of the movie code.
// Owns nothing beyond the THEORA_DECODER it returns.
// Calls: HvBaseImage, HvUseCLibOggTheoraConvert, HvUseCLibOggTheoraThread,
// Windows/HvMovieWin, Windows/HvThreadWin, libogg, libtheora.
#include "HvUseCLibOgg.h"

#include "HvBaseImage.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <climits>

namespace Harvo {

namespace {

// Grows a table by whole steps until it holds entry used; 0, or -1 with the old table kept.
template <typename T>
int GrowTable(T** table, int* capacity, int64_t used)
{
    if (used < *capacity) return 0;
    if (used > INT_MAX / 4 - THEORA_TABLE_STEP) return -1;
    int wanted = static_cast<int>((used / THEORA_TABLE_STEP + 1) * THEORA_TABLE_STEP);
    void* grown = Memory_Realloc(*table, sizeof(T) * static_cast<size_t>(wanted), HV_HERE);
    if (grown == nullptr) return -1;
    *table = static_cast<T*>(grown);
    *capacity = wanted;
    return 0;
}

template <typename T>
int AllocTable(T** table, int* capacity, const wchar_t* failure)
{
    *table = static_cast<T*>(Memory_Alloc(sizeof(T) * THEORA_TABLE_STEP, HV_HERE));
    if (*table == nullptr) {
        Log_AddTextW(failure);
        return -1;
    }
    *capacity = THEORA_TABLE_STEP;
    return 0;
}

// Looks for the first logical stream whose first packet is a Theora
// identification header; 1 when found.
int FindTheoraStream(THEORA_DECODER* d)
{
    for (;;) {
        if (Theora_FeedSyncBuffer(d, THEORA_READ_BYTES) == 0) return 0;
        while (Theora_TakePage(d) == 1) {
            if (!ogg_page_bos(&d->Page)) {
                ogg_stream_pagein(&d->StreamState, &d->Page);
                return d->HeaderCount != 0;
            }
            ogg_stream_state scratch;
            ogg_stream_init(&scratch, ogg_page_serialno(&d->Page));
            ogg_stream_pagein(&scratch, &d->Page);
            if (ogg_stream_packetout(&scratch, &d->Packet) == 1 &&
                theora_decode_header(&d->Info, &d->Comment, &d->Packet) >= 0) {
                d->StreamState = scratch;
                d->HeaderCount = 1;
                return 1;
            }
            ogg_stream_clear(&scratch);
        }
    }
}

// One scanned video packet: appends its page entry, keyframe flag and time
// frames; 0, or -1 when a table cannot grow or its time frame is implausible.
// lateStart is how many time frames the stream's granules start late by.
int AddScannedPacket(THEORA_DECODER* d, int newPage, int64_t pageOffset, int64_t timeFrame, int keyframe,
                     int64_t lateStart)
{
    int64_t dataFrame = d->DataFrameCount;
    // A granule position may say any time. Past a late start, no packet may
    // stand further after its own number than the stream has packets before
    // it (frames dropped, one in two at most), which bounds the time-to-data
    // table by the data frames.
    if (timeFrame > lateStart + 2 * dataFrame + 1) return -1;
    if (newPage) {
        if (GrowTable(&d->PageTable, &d->PageCapacity, d->PageCount) != 0) return -1;
        THEORA_PAGE_ENTRY& page = d->PageTable[d->PageCount++];
        page.Offset = pageOffset;
        page.FirstDataFrame = static_cast<int>(dataFrame);
        page.RestartFlag = 0;
        page.Packets = 0;
    }
    if (GrowTable(&d->KeyframeTable, &d->DataFrameCapacity, dataFrame) != 0) return -1;
    d->KeyframeTable[dataFrame] = keyframe == 1 ? 1 : 0;
    if (timeFrame >= d->FrameCount && GrowTable(&d->TimeToDataTable, &d->TimeFrameCapacity, timeFrame) != 0)
        return -1;
    while (timeFrame >= d->FrameCount) d->TimeToDataTable[d->FrameCount++] = static_cast<int>(dataFrame);
    d->DataFrameCount++;
    d->PageTable[d->PageCount - 1].Packets++;
    return 0;
}

// Reads the whole stream once; 0, or -1 when a table cannot grow or a granule
// position is implausible. The first granule position tells how late the
// stream's time starts: the time frames before it show the picture of the
// packet that carries it, as every time frame no packet reached shows the next.
int ScanStream(THEORA_DECODER* d)
{
    int newPage = 0;
    int64_t pageOffset = 0;
    int64_t offset = 0;
    int64_t timeFrame = 0;
    int64_t lateStart = -1;
    for (;;) {
        int got = ogg_stream_packetout(&d->StreamState, &d->Packet);
        if (got < 0) continue;
        if (got == 0) {
            long seek = ogg_sync_pageseek(&d->SyncState, &d->Page);
            if (seek < 0) {
                offset -= seek;
            } else if (seek > 0) {
                newPage = 1;
                pageOffset = offset;
                offset += seek;
                ogg_stream_pagein(&d->StreamState, &d->Page);
            } else if (Theora_FeedSyncBuffer(d, THEORA_READ_BYTES) == 0) {
                return 0;
            }
            continue;
        }
        int keyframe = th_packet_iskeyframe(&d->Packet);
        if (keyframe < 0) continue;
        if (d->Packet.granulepos >= 0) timeFrame = theora_granule_frame(&d->DecoderState, d->Packet.granulepos);
        if (lateStart < 0 && d->Packet.granulepos >= 0) {
            lateStart = timeFrame > d->DataFrameCount ? timeFrame - d->DataFrameCount : 0;
            if (lateStart > THEORA_MAX_LATE_START) return -1;
        }
        if (AddScannedPacket(d, newPage, pageOffset, timeFrame, keyframe, lateStart < 0 ? 0 : lateStart) != 0)
            return -1;
        newPage = 0;
        timeFrame++;
    }
}

// Allocates the three tables and scans the stream into them; 0 or -1.
int BuildTables(THEORA_DECODER* d)
{
    if (AllocTable(&d->PageTable, &d->PageCapacity, L"Theora ページ情報格納用メモリの確保に失敗しました\n") != 0 ||
        AllocTable(&d->KeyframeTable, &d->DataFrameCapacity,
                   L"Theora キーフレーム情報格納用メモリの確保に失敗しました\n") != 0 ||
        AllocTable(&d->TimeToDataTable, &d->TimeFrameCapacity,
                   L"Theora タイムフレームとデータフレーム対応情報格納用メモリの確保に失敗しました\n") != 0) {
        return -1;
    }
    d->PageCount = 0;
    d->DataFrameCount = 0;
    d->FrameCount = 0;
    if (ScanStream(d) != 0) return -1;
    // A stream without pictures has nothing to show or to seek to.
    if (d->DataFrameCount == 0 || d->FrameCount == 0) return -1;
    d->PageTable[0].Offset = 0;
    return 0;
}

int BeginsWithOggPage(const STREAM_OPS* ops, uintptr_t stream)
{
    char magic[4] = {};
    return ops->Read(magic, 1, 4, stream) == 4 && memcmp(magic, "OggS", 4) == 0;
}

THEORA_DECODER* CreateDecoder(const STREAM_OPS* ops, uintptr_t stream, int noPlaneGraphs)
{
    auto* d = static_cast<THEORA_DECODER*>(Memory_Alloc(sizeof(THEORA_DECODER), HV_HERE));
    if (d == nullptr) {
        Log_AddTextW(L"Theora ムービーデコード処理用のメモリ確保に失敗しました\n");
        return nullptr;
    }
    memset(d, 0, sizeof(*d));
    d->SurfaceSlotPointer = &d->SurfaceSlot;
    Thread_InitLock(&d->Lock);
    d->HeaderCount = 0;
    d->CurrentDataFrame = -1;
    d->CurrentFrame = -1;
    d->NoPlaneGraphs = noPlaneGraphs;
    d->LuminanceGraph = -1;
    d->ChromaGraph = -1;
    ogg_sync_init(&d->SyncState);
    theora_info_init(&d->Info);
    th_comment_init(reinterpret_cast<th_comment*>(&d->Comment));
    d->StreamOps = *ops;
    d->Stream = stream;
    return d;
}

// 1 when the encoded frame fits the frame image, the largest block sized from
// it; libtheora leaves bounding its own allocations for frames of up to
// 1048560 x 1048560 to its caller.
int FrameSizeHoldable(const theora_info& info)
{
    if (info.width == 0 || info.height == 0) return 0;
    return static_cast<uint64_t>(info.width) * info.height * 4 <= INT_MAX;
}

// Everything of the open up to the running thread, under the lock; 0 or -1.
int PrepareDecoder(THEORA_DECODER* d, int frameStockCount, int onWorker)
{
    THEORA_LOCK(d);
    // libtheora refuses these rates itself; the frame duration divides by them.
    if (d->Info.fps_numerator == 0 || d->Info.fps_denominator == 0 || !FrameSizeHoldable(d->Info) ||
        theora_decode_init(&d->DecoderState, &d->Info) < 0) {
        Thread_LeaveLock(&d->Lock);
        return -1;
    }
    d->DecoderStarted = 1;
    ogg_sync_reset(&d->SyncState);
    ogg_stream_reset(&d->StreamState);
    d->StreamOps.Seek(d->Stream, 0, SEEK_SET);
    int built = BuildTables(d);
    Thread_LeaveLock(&d->Lock);
    if (built != 0) return -1;

    Theora_Close(d, onWorker);

    THEORA_LOCK(d);
    if (BaseImage_CreateXRGB8(static_cast<int>(d->Info.width), static_cast<int>(d->Info.height),
                              &d->FrameImage) != 0) {
        Log_AddTextW(L"Theora ムービーデコードフレームストック用画像バッファの確保に失敗しました\n");
        Thread_LeaveLock(&d->Lock);
        return -1;
    }
    d->LuminanceGraph = -1;
    d->ChromaGraph = -1;
    d->FrameStockCount = frameStockCount;
    size_t stockBytes = sizeof(THEORA_FRAME_STOCK_ENTRY) * static_cast<size_t>(frameStockCount);
    d->FrameStock = static_cast<THEORA_FRAME_STOCK_ENTRY*>(Memory_Alloc(stockBytes, HV_HERE));
    if (d->FrameStock == nullptr) {
        Log_AddTextW(L"Theora ムービーデコードフレームストック用のメモリ確保に失敗しました\n");
        d->FrameStockCount = 0;
        Thread_LeaveLock(&d->Lock);
        return -1;
    }
    memset(d->FrameStock, 0, stockBytes);
    int started = Theora_Platform_StartDecodeThread(d);
    Thread_LeaveLock(&d->Lock);
    return started;
}

} // namespace

int Theora_FeedSyncBuffer(THEORA_DECODER* decoder, int count)
{
    char* buffer = ogg_sync_buffer(&decoder->SyncState, count);
    if (buffer == nullptr) return 0;
    size_t got = decoder->StreamOps.Read(buffer, 1, static_cast<size_t>(count), decoder->Stream);
    if (got > static_cast<size_t>(count)) got = 0;
    ogg_sync_wrote(&decoder->SyncState, static_cast<long>(got));
    return static_cast<int>(got);
}

int Theora_TakePage(THEORA_DECODER* decoder)
{
    int result;
    while ((result = ogg_sync_pageout(&decoder->SyncState, &decoder->Page)) < 0) {
    }
    return result;
}

int Theora_ReadHeaders(THEORA_DECODER* decoder)
{
    if (!FindTheoraStream(decoder)) return -1;
    while (decoder->HeaderCount < 3) {
        int got;
        while (decoder->HeaderCount < 3 && (got = ogg_stream_packetout(&decoder->StreamState, &decoder->Packet)) != 0) {
            if (got < 0) return -1;
            if (theora_decode_header(&decoder->Info, &decoder->Comment, &decoder->Packet) < 0) return -1;
            decoder->HeaderCount++;
        }
        if (decoder->HeaderCount >= 3) break;
        if (Theora_TakePage(decoder) == 1) {
            ogg_stream_pagein(&decoder->StreamState, &decoder->Page);
        } else if (Theora_FeedSyncBuffer(decoder, THEORA_READ_BYTES) == 0) {
            return -1;
        }
    }
    return decoder->HeaderCount != 0 ? 1 : -1;
}

THEORA_DECODER* Theora_OpenStream(const STREAM_OPS* ops, uintptr_t stream, int frameStockCount, int /*ignored*/,
                                  int noPlaneGraphs, int onWorker)
{
    if (ops == nullptr || frameStockCount <= 0 || !BeginsWithOggPage(ops, stream)) return nullptr;
    ops->Seek(stream, 0, SEEK_SET);
    THEORA_DECODER* d = CreateDecoder(ops, stream, noPlaneGraphs);
    if (d == nullptr) return nullptr;
    if (Theora_ReadHeaders(d) != 1 || PrepareDecoder(d, frameStockCount, onWorker) != 0) {
        Theora_StopDecodeThread(d);
        return nullptr;
    }
    Theora_SeekToFrame(d, 0);
    THEORA_LOCK(d);
    d->DecodingEnabled = 1;
    Thread_LeaveLock(&d->Lock);
    Theora_ConvertFrame(d, 1, 1, 1, onWorker);
    return d;
}

int Theora_ReadFrameSize(const STREAM_OPS* ops, uintptr_t stream, int64_t* width, int64_t* height)
{
    if (ops == nullptr) return 0;
    ops->Seek(stream, 0, SEEK_SET);
    if (!BeginsWithOggPage(ops, stream)) return 0;
    ops->Seek(stream, 0, SEEK_SET);
    THEORA_DECODER* d = CreateDecoder(ops, stream, 1);
    if (d == nullptr) return 0;
    int read = Theora_ReadHeaders(d) == 1 ? 1 : 0;
    *width = d->Info.width;
    *height = d->Info.height;
    Theora_StopDecodeThread(d);
    return read;
}

int Theora_GetInfo(THEORA_DECODER* decoder, THEORA_MOVIE_INFO* info)
{
    info->FramesPerSecond = static_cast<double>(decoder->Info.fps_numerator) / decoder->Info.fps_denominator;
    info->FrameCount = decoder->FrameCount;
    info->Width = static_cast<int>(decoder->Info.frame_width);
    info->Height = static_cast<int>(decoder->Info.frame_height);
    return 0;
}

int Theora_GetCurrentFrame(THEORA_DECODER* decoder)
{
    return decoder->CurrentFrame;
}

int Theora_GetYPlaneGraph(THEORA_DECODER* decoder)
{
    return decoder->LuminanceGraph;
}

int Theora_GetUVPlaneGraph(THEORA_DECODER* decoder)
{
    return decoder->ChromaGraph;
}

void* Theora_GetFrameSurface(THEORA_DECODER* decoder)
{
    return Theora_Platform_GetSurface(decoder);
}

void Theora_GetPictureOffset(const THEORA_DECODER* decoder, int* x, int* y)
{
    *x = static_cast<int>(decoder->Info.offset_x);
    *y = static_cast<int>(decoder->Info.offset_y);
}

int Theora_IsDecodeIdle(THEORA_DECODER* decoder)
{
    THEORA_LOCK(decoder);
    int idle = decoder->DecodeState == THEORA_DECODE_IDLE ? 1 : 0;
    Thread_LeaveLock(&decoder->Lock);
    return idle;
}

} // namespace Harvo

// Ogg Theora movie decoder: opens a Theora stream, scans it once into page,
// keyframe and time-to-data tables, keeps a stock of decoded frames filled
// ahead of the shown frame by a thread of its own, and turns the current frame
// into an XRGB8 image, two plane graphs or the platform's surface.
// Each THEORA_DECODER is owned by the movie handle that opened it.
#pragma once

#include "HvFile.h"
#include "HvThread.h"
#include "Public/HarvoImage.h"

#include <ogg/ogg.h>
#include <theora/codec.h>
#include <theora/theora.h>

namespace Harvo {

#define THEORA_LOCK(decoder) Thread_EnterLock(&(decoder)->Lock, HV_HERE)

// Values of THEORA_DECODER::DecodeState.
enum {
    THEORA_DECODE_IDLE = 0,
    THEORA_DECODE_DECODING = 1,
    THEORA_DECODE_REPOSITIONING = 2,
    THEORA_DECODE_STOPPED = 3,
    THEORA_DECODE_HELD = 4,
};

// Result of Theora_DecodeStep that ends the decoding thread.
constexpr int THEORA_STEP_STOPPED = 2;
// Bytes asked of the stream per read.
constexpr int THEORA_READ_BYTES = 4096;
// The tables start with this many entries and grow by as many.
constexpr int THEORA_TABLE_STEP = 1000;
// Time frames a stream's granules may start late by (a stream cut from a
// longer one): 38 hours at 30 frames a second, a time-to-data table of 16 MiB.
constexpr int64_t THEORA_MAX_LATE_START = int64_t(1) << 22;

// One page after which video packets came out, in stream order.
struct THEORA_PAGE_ENTRY {
    int64_t Offset;
    int FirstDataFrame;
    // Pages from which decoding may restart; none is marked, so every
    // reposition reads from the first page.
    int RestartFlag;
    int Packets;
};

// One decoded frame; its planes are written only while Valid is 0.
struct THEORA_FRAME_STOCK_ENTRY {
    int Valid;
    int DataFrame;
    uint8_t* LuminancePlane;
    // U and V interleaved, U first.
    uint8_t* ChromaPlane;
    int LuminanceWidth;
    int LuminanceHeight;
    int LuminancePitch;
    int ChromaWidth;
    int ChromaHeight;
    int ChromaPitch;
};

struct THEORA_MOVIE_INFO {
    double FramesPerSecond;
    int FrameCount;
    // The picture size (the frame image has the encoded size).
    int Width;
    int Height;
};

struct THEORA_DECODER {
    LOCK_RECORD Lock;
    int DecodeState;
    int HoldRequest;
    int StopRequest;
    int RepositionRequest;
    int DecodingEnabled;
    int RepositionTarget;
    int EndOfData;
    THREAD_RECORD DecodeThread;
    STREAM_OPS StreamOps;
    uintptr_t Stream;
    ogg_sync_state SyncState;
    ogg_page Page;
    ogg_stream_state StreamState;
    ogg_packet Packet;
    theora_info Info;
    theora_comment Comment;
    theora_state DecoderState;
    THEORA_PAGE_ENTRY* PageTable;
    int PageCount;
    int* TimeToDataTable;
    uint8_t* KeyframeTable;
    int64_t DataFrameCount;
    int FrameCount;
    // The time frame shown; -1 until the first seek.
    int CurrentFrame;
    int CurrentDataFrame;
    // The data frame whose picture the Theora decoder holds.
    int DecodePosition;
    int HeaderCount;
    THEORA_FRAME_STOCK_ENTRY* FrameStock;
    int FrameStockCount;
    BASEIMAGE FrameImage;
    int ImageHoldsFrame;
    int SurfaceUsable;
    int SurfaceLost;
    // A four-character code as a little-endian int32: YV12, YUY2 or UYVY.
    int SurfaceFormat;
    int SurfaceHoldsFrame;
    int NoPlaneGraphs;
    int LuminanceGraph;
    int ChromaGraph;
    int PlanesHoldFrame;
    void** SurfaceSlotPointer;
    void* SurfaceSlot;
    // Millisecond clock reading when the decoding thread was started.
    int StartTime;
    // Room in the three tables while the open builds them.
    int PageCapacity;
    int DataFrameCapacity;
    int TimeFrameCapacity;
    // 1 once the Theora decoder has been initialised from the headers.
    int DecoderStarted;
};

// ---- Opening and queries
// A new decoder that has converted its first frame, or null. The fourth
// argument is ignored; onWorker 1 hands main-thread calls to the main thread.
THEORA_DECODER* Theora_OpenStream(const STREAM_OPS* ops, uintptr_t stream, int frameStockCount, int ignored,
                                  int noPlaneGraphs, int onWorker);
int Theora_GetInfo(THEORA_DECODER* decoder, THEORA_MOVIE_INFO* info);
// The encoded frame size that the Theora headers of an Ogg stream claim, read
// from the stream's start: 1, or 0 when it holds no Theora headers.
int Theora_ReadFrameSize(const STREAM_OPS* ops, uintptr_t stream, int64_t* width, int64_t* height);
int Theora_GetCurrentFrame(THEORA_DECODER* decoder);
int Theora_GetYPlaneGraph(THEORA_DECODER* decoder);
int Theora_GetUVPlaneGraph(THEORA_DECODER* decoder);
void* Theora_GetFrameSurface(THEORA_DECODER* decoder);
int Theora_IsDecodeIdle(THEORA_DECODER* decoder);
// Where the picture lies inside the encoded frame (and the frame image), from its top-left.
void Theora_GetPictureOffset(const THEORA_DECODER* decoder, int* x, int* y);
// Reads up to count bytes into the sync state; the bytes that arrived.
int Theora_FeedSyncBuffer(THEORA_DECODER* decoder, int count);
// The next complete page of the sync state, past skipped garbage: 1, or 0 when
// more data is needed.
int Theora_TakePage(THEORA_DECODER* decoder);
// 1 when the three headers were read, -1 otherwise.
int Theora_ReadHeaders(THEORA_DECODER* decoder);

// ---- The decoding thread, seeking and release
// One pass of the thread: 2 after a stop request, -1 while a reposition target
// lies in no page, else 0.
int Theora_DecodeStep(THEORA_DECODER* decoder);
int Theora_SeekToFrame(THEORA_DECODER* decoder, int frame);
int Theora_SeekToTimeUs(THEORA_DECODER* decoder, int64_t microseconds);
int Theora_AdvanceFrames(THEORA_DECODER* decoder, int frames);
// Stops the thread and frees the whole decoder; 0.
int Theora_StopDecodeThread(THEORA_DECODER* decoder);
void Theora_Close(THEORA_DECODER* decoder, int onWorker);
void Theora_ReleaseSurface(THEORA_DECODER* decoder, int onWorker);
int Theora_RequestSurfaceRefresh(THEORA_DECODER* decoder);
// Decodes the packets of data frames from to to; -1 when the stream ended
// first, else 1 when the last packet read was a keyframe, 0 when not.
int Theora_DecodePacketRun(THEORA_DECODER* decoder, int from, int to);

// ---- Frame conversion
// Brings the requested forms up to the current data frame: 1 when it did the
// work, 0 when nothing was to be done or the frame cannot come any more.
int Theora_ConvertFrame(THEORA_DECODER* decoder, int image, int planes, int surface, int onWorker);
BASEIMAGE* Theora_GetFrameBaseImage(THEORA_DECODER* decoder);
// One pixel of the per-pixel path: bytes B, G, R, 255.
void Theora_ConvertPixelFloat(int y, int u, int v, uint8_t* out);
// One pixel through the integer tables of the 4:2:0 path.
void Theora_ConvertPixelTable(int y, int u, int v, uint8_t* out);

// ---- Platform half (movie module's Windows file)
int Theora_Platform_StartDecodeThread(THEORA_DECODER* decoder);
void Theora_Platform_DecodeThreadProc(THREAD_RECORD* thread, void* decoder);
int Theora_Platform_ResetSurfaceState(THEORA_DECODER* decoder);
void* Theora_Platform_GetSurface(THEORA_DECODER* decoder);
void Theora_Platform_ReleaseSurface(THEORA_DECODER* decoder);
int Theora_Platform_UploadFrame(THEORA_DECODER* decoder, THEORA_FRAME_STOCK_ENTRY* entry, int onWorker);

} // namespace Harvo

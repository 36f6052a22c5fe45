// Movies, Windows back-end: what its files share. The entry points
// (HvMovieWin.cpp) choose Media Foundation (HvMovieMF.cpp) or DirectShow
// (HvMovieDirectShow.cpp), whose graph ends in the renderer filter
// K_CMovieRender (HvMovieRender.cpp). Include this header last (DirectShow).
#pragma once

#include "../HvMovie.h"
#include "HvUseCStrmBaseFilter.h"

namespace Harvo {

// Frame formats of the renderer filter.
enum RENDERER_FORMAT {
    RENDERER_FORMAT_RGB24,
    RENDERER_FORMAT_RGB32,
    RENDERER_FORMAT_YV12,
    RENDERER_FORMAT_NV12,
    RENDERER_FORMAT_YUY2,
    RENDERER_FORMAT_UYVY,
    RENDERER_FORMAT_YVYU,
    RENDERER_FORMAT_NV11,
    RENDERER_FORMAT_RGB565,
    RENDERER_FORMAT_RGB555,
    RENDERER_FORMAT_RGB8,
    RENDERER_FORMAT_COUNT,
};

// The largest frame side the renderer takes.
constexpr int RENDERER_MAX_SIDE = 16384;

// Stores each video sample for the main thread: a top-down frame buffer in
// the sample's RGB format, or XRGB8 for the YUV formats, and for YUV on a
// shader-capable device a luma plane followed by an interleaved chroma plane.
// FrameLock guards the buffers: the streaming thread's store, the main
// thread's pick-up and a new media type's re-made buffers.
class K_CMovieRender : public K_CBaseVideoRenderer {
public:
    K_CMovieRender(IUnknown* outer, HRESULT* hr);
    ~K_CMovieRender() override;
    HRESULT SetMediaType(const K_CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT CheckMediaType(const K_CMediaType* type) override;
    void AllocateBuffers();

    int MediaTypeSet;
    int NoPlaneBuffers;
    int FirstFrameCopied;
    volatile LONG RgbFramesWanted;
    int ConvertToRgb;
    int RendererFormat;
    uint32_t Palette[256];
    uint8_t* FrameBuffer;
    uint8_t* PlaneBuffer;
    uint8_t* ChromaPart;
    int NewFrame;
    int BottomUp;
    int FrameWidth, FrameHeight, FramePitch;
    int PlaneLumaWidth, PlaneLumaHeight, PlaneLumaPitch;
    int PlaneChromaWidth, PlaneChromaHeight, PlaneChromaPitch;
    // The connected type's frame duration in 100-ns units; 0 when it gives none.
    REFERENCE_TIME AvgTimePerFrame;
    K_CCritSec FrameLock;

private:
    void FreeBuffers();
    void StoreRgb(const BYTE* data, long length);
    void StorePlanes(const BYTE* data, long length);
};

// The new filter with one reference, or null when memory runs out.
K_CMovieRender* K_CMovieRender_Create(IUnknown* outer, HRESULT* hr);
// The format code of a subtype; -1 for one the renderer does not take.
int MovieRender_FormatOf(const GUID& subtype);

// ---- The back-end's shared steps (HvMovieWin.cpp)
// Loads the table, clears the frame pixels and takes the path with back slashes.
void Movie_Win_BeginOpen(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName);
// Copies an open stream (closed here) into a new temporary file named in
// PlatformPath; 0, or -1 (a partial copy deleted again).
int Movie_Win_MakeTempCopy(MOVIE_HANDLE_RECORD* record, uintptr_t stream, const wchar_t* extension);
void Movie_Win_DeleteTempCopy(MOVIE_HANDLE_RECORD* record);
// Uploads a luma and an interleaved chroma buffer into the record's two plane graphs, limited-range
// buffers (16-235, 16-240) stretched to the full range the YUV filters read.
void Movie_Win_UploadPlanes(MOVIE_HANDLE_RECORD* record, const uint8_t* luma, int lumaWidth, int lumaHeight,
                            int lumaPitch, const uint8_t* chroma, int chromaWidth, int chromaHeight, int chromaPitch,
                            int limitedRange, int async);

// ---- DirectShow (HvMovieDirectShow.cpp)
// The graph build runs on a thread of its own, which Wine's parsers can leave
// waiting for ever: the open waits WaitMs for it and then gives the graph up
// to that thread, which releases it should it ever finish; until then its
// record and renderer are kept for it, out of the leak report, and the
// library's memory outlives the library's end. Running counts the build
// threads still alive (the graph's release runs the same way); HoldBuild and
// HoldRelease (tests) are events those threads wait for first.
struct MOVIE_DIRECTSHOW_BUILD {
    DWORD WaitMs;
    HANDLE HoldBuild;
    volatile LONG Running;
    HANDLE HoldRelease;
};
extern MOVIE_DIRECTSHOW_BUILD MovieDirectShowBuild;
int Movie_DirectShow_Open(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName, int* outWidth, int* outHeight,
                          int platformOption, int noSound, int async);
int Movie_DirectShow_IsPlaying(MOVIE_HANDLE_RECORD* record);
int Movie_DirectShow_Seek100ns(MOVIE_HANDLE_RECORD* record, int64_t position);
// The graph's position in 100-ns units; -1 when it cannot be had.
int64_t Movie_DirectShow_Position(MOVIE_HANDLE_RECORD* record);
void Movie_DirectShow_Refresh(MOVIE_HANDLE_RECORD* record);
BASEIMAGE* Movie_DirectShow_GetFrameImage(MOVIE_HANDLE_RECORD* record, int* outUpdated, int noImage);
void Movie_DirectShow_Release(MOVIE_HANDLE_RECORD* record);
// Gives build threads still running a short while to end; the count still running.
int Movie_DirectShow_WaitForBuilds(DWORD ms);

// ---- Media Foundation (HvMovieMF.cpp)
int Movie_MF_Open(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName, int* outWidth, int* outHeight, int noSound,
                  int async);
int Movie_MF_DecodeFrame(MOVIE_HANDLE_RECORD* record, int wantRgb, int wantPlanes, int async);
// Where the planes of a decoded I420 sample of w x h and length bytes lie (in bytes and rows); false when no
// layout fits in the length.
struct MF_SAMPLE_LAYOUT {
    int LumaPitch, ChromaPitch, LumaRows, ChromaRows;
};
bool Movie_MF_FindLayout(int w, int h, DWORD length, MF_SAMPLE_LAYOUT* out);
int Movie_MF_AdvanceFrames(MOVIE_HANDLE_RECORD* record, int count);
int Movie_MF_Play(MOVIE_HANDLE_RECORD* record);
int Movie_MF_SeekMs(MOVIE_HANDLE_RECORD* record, int ms);
int Movie_MF_SeekFrame(MOVIE_HANDLE_RECORD* record, int frame);
void Movie_MF_Refresh(MOVIE_HANDLE_RECORD* record);
void Movie_MF_Release(MOVIE_HANDLE_RECORD* record);

} // namespace Harvo

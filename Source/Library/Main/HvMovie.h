// Movies: movie handles (type 6), their opening through the library's Ogg
// Theora decoder, playback control and the frame clock that moves the shown
// frame, and pausing on deactivation. Each MOVIE_HANDLE_RECORD owns its
// decoder, stream and plane graphs; the graphics core shows movies on graphs.
#pragma once

#include "HvBaseImage.h"
#include "HvCommon.h"
#include "HvHandle.h"

// The platform back-end's objects, named only by pointer here.
struct IMFSourceReader;
struct IMFMediaType;
struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IBasicAudio;

namespace Harvo {

struct THEORA_DECODER;
struct MOVIE_HANDLE_RECORD;
class K_CMovieRender;

constexpr int MOVIE_HANDLE_MAX = 100;
// Decoded frames the Theora decoder keeps ahead of the shown one.
constexpr int MOVIE_FRAME_STOCK = 20;

struct MOVIE_OPEN_PARAM {
    // The picture carries its colour in the left half and its alpha in the right half.
    int AlphaInRightHalf;
    int KeepPlatformAlpha;
    // 1: Theora frames are converted to RGB in software only.
    int NoYuvGraphs;
};

typedef void (*MOVIE_FRAME_CALLBACK)(MOVIE_HANDLE_RECORD* movie, intptr_t value);

struct MOVIE_HANDLE_RECORD {
    HANDLE_HEADER Header;
    int GraphHandle;
    // 1 plays once; bit value 2 loops.
    int PlayType;
    int IsTheora;
    THEORA_DECODER* Decoder;
    int64_t LastClockUs;
    // The movie clock: microseconds of movie time already shown.
    int64_t ElapsedUs;
    int TotalTimeMs;
    int FrameCount;
    uintptr_t Stream;
    int StreamIsMemory;
    double FramesPerSecond;
    int SoundLongerThanMovie;
    // Set by the graph's frame update once the graph holds the current frame.
    int GraphFrameShown;
    int SoundHandle;
    int SoundFrequency;
    int SoundLengthMs;
    double PlaybackRate;
    int64_t LastFrameChangeUs;
    int64_t Duration100ns;
    int Width;
    int Height;
    MOVIE_OPEN_PARAM OpenParam;
    int Playing;
    int ClockStopped;
    int FrameCallbackCalled;
    BASEIMAGE FrameImage;
    int FrameImagePixelsBorrowed;
    int FrameUpdated;
    BASEIMAGE* CurrentFrameImage;
    int LumaGraph;
    int ChromaGraph;
    MOVIE_FRAME_CALLBACK FrameCallback;
    intptr_t FrameCallbackValue;
    // 1 while the frame image cannot be had; Theora movies keep 0.
    int ImageState;

    // ---- The platform back-end's part. A SourceReader marks a Media
    // Foundation movie, a GraphBuilder a DirectShow one.
    IMFSourceReader* SourceReader;
    IMFMediaType* NativeVideoType;
    IMFMediaType* OutputVideoType;
    uint32_t VideoWidth;
    uint32_t VideoHeight;
    uint32_t FrameRateNum;
    uint32_t FrameRateDen;
    uint32_t PixelAspectNum;
    uint32_t PixelAspectDen;
    int64_t DecodedTime100ns;
    int DecodedFrame;
    int MfFrameCount;
    // XRGB8 frame memory, FrameImage's pixels.
    uint8_t* RgbPixels;
    int TargetFrame;
    int64_t MfLastClockUs;
    int64_t MfElapsedUs;
    int MfSoundHandle;
    int MfSoundFrequency;
    int MfSoundLengthMs;
    double MfPlaybackRate;
    uint8_t* LumaPlane;
    uint8_t* ChromaPlane;
    int LumaWidth, LumaHeight, LumaPitch;
    int ChromaWidth, ChromaHeight, ChromaPitch;
    int RgbFrameReady;
    int PlaneGraphsReady;
    IGraphBuilder* GraphBuilder;
    IMediaControl* MediaControl;
    IMediaSeeking* MediaSeeking;
    IBasicAudio* BasicAudio;
    K_CMovieRender* Renderer;
    // The semaphore of the periodic advise that keeps the graph clock's thread waking; closed after the graph.
    void* ClockWake;
    // One frame in 100-ns units; 166666 when it cannot be known.
    int64_t FrameTime100ns;
    int64_t DsFrameCount;
    // 1 while PlatformPath names a temporary copy the record deletes.
    int TempCopyMade;
    wchar_t PlatformPath[1536];
};

struct MOVIE_STATE {
    // 1 while the handle type is registered and the platform layer runs.
    int SystemStarted;
    MOVIE_OPEN_PARAM OpenDefaults;
};

extern MOVIE_STATE MovieState;

// The clock the frame clock reads; tests put their own in its place.
extern int64_t (*Movie_MicrosecondClock)();

// ---- The system and handles (HvMovie.cpp)
int Movie_InitializeSystem();
int Movie_TerminateSystem();
int Movie_InitOpenParam(MOVIE_OPEN_PARAM* param);
// The new movie handle, stopped at its first frame, or -1.
int Movie_OpenFromFileOrMemory(int graph, const MOVIE_OPEN_PARAM* param, const wchar_t* fileName, const void* image,
                               uint64_t imageSize, int* outWidth, int* outHeight, int platformOption, int noSound,
                               int async);
int Movie_OpenFile(const wchar_t* fileName, int* outWidth, int* outHeight, int noSound);
int Movie_DeleteHandle(int handle);
// The record after any pending open has finished; null for a bad handle.
MOVIE_HANDLE_RECORD* Movie_GetRecord(int handle);
// An empty hook on a display change.
int Movie_OnWindowMessage();
// An empty hook after the graphics device was (re)made.
int Movie_OnGraphicsRestore();
// The device released its objects: a Theora movie's frame surface must be made again.
int Movie_MarkSurfaceLost(int handle);

// A plane graph of 8-bit channels, its handle field cleared when someone deletes it (HvUseCLibOggTheoraConvert.cpp).
void Movie_EnsurePlaneGraph(int* handle, int channels, int width, int height, int onWorker);
// One plane (1 channel luma, 2 channels U,V) into its graph; a limited-range plane is stretched to full range.
void Movie_UploadPlaneGraph(int graph, const uint8_t* plane, int channels, int width, int height, int pitch,
                            int limitedRange, int onWorker);

// ---- Playback and the frame clock (HvMoviePlay.cpp)
// (value x factor) / divisor on unsigned 64-bit values with a 128-bit product.
uint64_t Movie_MultiplyDivide(uint64_t value, uint64_t factor, uint64_t divisor);
int Movie_Play(int handle, int playType, int resumeOnly);
int Movie_Pause(int handle, int libraryPause);
int Movie_PauseAll();
int Movie_ResumeAll();
int Movie_SeekMs(int handle, int ms);
int Movie_SeekFrame(int handle, int frame);
// -1 while the movie plays.
int Movie_AdvanceFrames(int handle, int frames);
int Movie_SetVolume(int volume, int handle);
// -1 for a negative rate; 0 holds the picture.
int Movie_SetPlaybackRate(int handle, double rate);
int Movie_SetFrameCallback(int handle, MOVIE_FRAME_CALLBACK callback, intptr_t value);
int Movie_IsPlaying(int handle);
int Movie_GetTotalFrames(int handle);
int64_t Movie_GetFrameTimeUs(int handle);
int Movie_GetCurrentFrame(int handle);
int Movie_GetCurrentTimeMs(int handle);
// Reports and clears the frame-changed flag; null with noImage set.
BASEIMAGE* Movie_GetFrameBaseImage(int handle, int* frameUpdated, int noImage);
// Moves the shown frame to where the clock stands and calls the frame callback.
int Movie_RefreshCurrentFrame(int handle, int force);

// 1 once Media Foundation was started by the movie module or the sound
// converter (through Movie_StartMediaFoundation_PF, which starts it only once).
extern int Movie_MediaFoundationStarted;
// Shuts Media Foundation down when the flag is set, and clears it.
void Movie_ShutdownMediaFoundation();

// ---- Windows half
int Movie_Platform_Initialize();
int Movie_Platform_Terminate();
// Movies that are not Ogg Theora; -1 when the platform cannot play the file.
int Movie_Platform_Open(MOVIE_HANDLE_RECORD* record, const MOVIE_OPEN_PARAM* param, const wchar_t* fileName,
                        int* outWidth, int* outHeight, int platformOption, int noSound, int async);
void Movie_Platform_Release(MOVIE_HANDLE_RECORD* record);
void Movie_ShutdownMediaFoundation_PF();
int Movie_Platform_PrepareGraph(MOVIE_HANDLE_RECORD* record, void* graphParam);
// 1 when the platform's renderer receives the movie as 32-bit RGB frames.
int Movie_Platform_DeliversRgb32Frames(const MOVIE_HANDLE_RECORD* record);
BASEIMAGE* Movie_Platform_GetFrameImage(MOVIE_HANDLE_RECORD* record, int* outUpdated, int noImage);
int Movie_Platform_IsPlaying(MOVIE_HANDLE_RECORD* record);
int Movie_Platform_GetTotalFrames(MOVIE_HANDLE_RECORD* record);
int64_t Movie_Platform_GetFrameTimeUs(MOVIE_HANDLE_RECORD* record);
int Movie_Platform_Play(MOVIE_HANDLE_RECORD* record, int playType, int resumeOnly);
int Movie_Platform_Pause(MOVIE_HANDLE_RECORD* record, int libraryPause);
int Movie_Platform_SeekMs(MOVIE_HANDLE_RECORD* record, int ms);
int Movie_Platform_SeekFrame(MOVIE_HANDLE_RECORD* record, int frame);
int Movie_Platform_SetVolume(MOVIE_HANDLE_RECORD* record, int volume);
int Movie_Platform_SetPlaybackRate(MOVIE_HANDLE_RECORD* record, double rate);
int Movie_Platform_GetCurrentFrame(MOVIE_HANDLE_RECORD* record);
int Movie_Platform_GetCurrentTimeMs(MOVIE_HANDLE_RECORD* record);
int Movie_Platform_RefreshFrame(MOVIE_HANDLE_RECORD* record, int force);

} // namespace Harvo

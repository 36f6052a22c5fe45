// Movies, Windows half: the Theora decoder's platform functions (its decoding
// thread and the platform surface), the platform movie back-end's entry
// points, which dispatch on the record (a SourceReader marks a Media
// Foundation movie, a GraphBuilder a DirectShow one), temporary copies of
// files the platform cannot open in place, the plane graph upload both paths
// share, and the Media Foundation shut-down. No back-end keeps a Theora
// surface: the movie graph takes the frame image or the plane graphs instead.
// Calls: HvMovieDirectShow, HvMovieMF, HvThreadWin, ../HvClock,
// ../HvFile, ../HvMoviePlay, ../HvMovieHead, ../HvSoundLoad, ../HvSoundPlay,
// ../HvSoundSettings, ../HvUseCLibOggTheora, ../HvUseCLibOggTheoraConvert,
// ../HvUseCLibOggTheoraThread; reads the records of ../HvMovie, HvGraphicsWin.
#include "HvWinAPI.h"

#include "../HvClock.h"
#include "../HvFile.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsPlatform.h"
#include "../HvHandle.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvMovieHead.h"
#include "../HvString.h"
#include "../HvUseCLibOgg.h"
#include "../../Public/HarvoSound.h"
#include "HvMediaFoundationWin.h"
#include "HvWinAPIWrap.h"
#include "HvMovieWin.h"

namespace Harvo {

namespace {

// 1 sends every platform movie to DirectShow.
int MovieMediaFoundationOff = 0;

constexpr size_t COPY_PIECE = 1048576;
constexpr int VOLUME_FULL = 10000;

bool IsMF(const MOVIE_HANDLE_RECORD* record)
{
    return record->SourceReader != nullptr;
}

bool IsDS(const MOVIE_HANDLE_RECORD* record)
{
    return !IsMF(record) && record->GraphBuilder != nullptr;
}

// A RIFF AVI whose header does not fit in the file, or an MP4 file whose boxes
// are no boxes: Wine's parsers can wait for ever on one (and the process then
// crashes in its exit), so no platform reader is given it.
bool HasBrokenHead(const wchar_t* fileName)
{
    uintptr_t stream = File_SourceOpen(fileName, 0, 1, 0);
    if (stream == 0) return false;
    uint8_t head[MOVIE_RIFF_HEAD_BYTES];
    size_t got = File_SourceRead(head, 1, sizeof(head), stream);
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t size = File_SourceTell(stream);
    File_SourceClose(stream);
    return size >= 0 && Movie_IsBrokenHead(head, got, static_cast<uint64_t>(size)) == 1;
}

// An Ogg Theora file whose header claims a frame larger than the renderer
// takes: Wine's readers size their buffers from it and crash, so none is given it.
bool HasOversizedTheoraFrame(const wchar_t* fileName)
{
    uintptr_t stream = File_SourceOpen(fileName, 0, 1, 0);
    if (stream == 0) return false;
    int64_t width = 0, height = 0;
    int read = Theora_ReadFrameSize(File_GetFileStreamOps(), stream, &width, &height);
    File_SourceClose(stream);
    return read == 1 && (width > RENDERER_MAX_SIDE || height > RENDERER_MAX_SIDE);
}

// Media Foundation (unless switched off), then DirectShow.
int OpenWithReaders(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName, int* outWidth, int* outHeight,
                    int platformOption, int noSound, int async)
{
    for (int reader = MovieMediaFoundationOff ? 1 : 0; reader < 2; reader++) {
        record->TempCopyMade = 0;
        int opened = reader == 0 ? Movie_MF_Open(record, fileName, outWidth, outHeight, noSound, async)
                                 : Movie_DirectShow_Open(record, fileName, outWidth, outHeight, platformOption, noSound,
                                                         async);
        if (opened != -1) return 0;
    }
    return -1;
}

} // namespace

// ---- The Theora decoder's platform functions

int Theora_Platform_StartDecodeThread(THEORA_DECODER* decoder)
{
    decoder->HoldRequest = 1;
    decoder->DecodeState = THEORA_DECODE_IDLE;
    decoder->StartTime = System_GetMillisecondClock();
    if (Thread_Start(&decoder->DecodeThread, Theora_Platform_DecodeThreadProc, decoder) != 0) {
        Log_AddTextW(L"Theora ムービーデコード用スレッドの作成に失敗しました\n");
        return -1;
    }
    // The new thread suspends itself first; wake it once it has.
    while (Thread_Wake(&decoder->DecodeThread) == 0) Thread_SleepFor(0);
    return 0;
}

void Theora_Platform_DecodeThreadProc(THREAD_RECORD* /*thread*/, void* decoder)
{
    while (Theora_DecodeStep(static_cast<THEORA_DECODER*>(decoder)) != THEORA_STEP_STOPPED) {
    }
}

// The frame surface's bookkeeping is the two device back-ends'; none of them makes a surface.
int Theora_Platform_ResetSurfaceState(THEORA_DECODER* decoder)
{
    if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9 && GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D11) return 0;
    decoder->SurfaceUsable = 0;
    decoder->SurfaceFormat = 0;
    return 0;
}

void* Theora_Platform_GetSurface(THEORA_DECODER* decoder)
{
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 ? decoder->SurfaceSlot : nullptr;
}

void Theora_Platform_ReleaseSurface(THEORA_DECODER* decoder)
{
    if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) return;
    decoder->SurfaceLost = 0;
    if (decoder->SurfaceSlot == nullptr) return;
    static_cast<IUnknown*>(decoder->SurfaceSlot)->Release();
    decoder->SurfaceSlot = nullptr;
}

int Theora_Platform_UploadFrame(THEORA_DECODER* /*decoder*/, THEORA_FRAME_STOCK_ENTRY* /*entry*/, int /*onWorker*/)
{
    return 0;
}

// ---- Shared steps of the two opens

void Movie_Win_BeginOpen(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName)
{
    WinAPI_EnsureLoaded();
    record->FrameImage.GraphData = nullptr;
    record->FrameCallbackCalled = 0;
    String_CopyBoundedW(record->PlatformPath, sizeof(record->PlatformPath), fileName);
    for (wchar_t* c = record->PlatformPath; *c != 0; c++) {
        if (*c == L'/') *c = L'\\';
    }
}

// Every byte must arrive: a short read or write deletes the copy and fails.
int Movie_Win_MakeTempCopy(MOVIE_HANDLE_RECORD* record, uintptr_t stream, const wchar_t* extension)
{
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t size = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    uint8_t* buffer = size >= 0 ? static_cast<uint8_t*>(Memory_Alloc(COPY_PIECE, HV_HERE)) : nullptr;
    if (buffer == nullptr) {
        File_SourceClose(stream);
        return -1;
    }
    HANDLE file = File_CreateTempFile(record->PlatformPath, sizeof(record->PlatformPath), extension);
    if (file == nullptr) {
        File_SourceClose(stream);
        Memory_Free(buffer);
        return -1;
    }
    record->TempCopyMade = 1;
    int64_t copied = 0;
    while (copied < size) {
        size_t piece = size - copied < static_cast<int64_t>(COPY_PIECE) ? static_cast<size_t>(size - copied) : COPY_PIECE;
        DWORD written = 0;
        if (File_SourceRead(buffer, piece, 1, stream) != 1 ||
            !WinAPI.WriteFile(file, buffer, static_cast<DWORD>(piece), &written, nullptr) || written != piece) {
            break;
        }
        copied += static_cast<int64_t>(piece);
    }
    File_SourceClose(stream);
    WinAPI.CloseHandle(file);
    Memory_Free(buffer);
    if (copied == size) return 0;
    Movie_Win_DeleteTempCopy(record);
    return -1;
}

void Movie_Win_DeleteTempCopy(MOVIE_HANDLE_RECORD* record)
{
    if (!record->TempCopyMade) return;
    File_DeleteTempFile(record->PlatformPath);
    record->TempCopyMade = 0;
}

void Movie_Win_UploadPlanes(MOVIE_HANDLE_RECORD* record, const uint8_t* luma, int lumaWidth, int lumaHeight,
                            int lumaPitch, const uint8_t* chroma, int chromaWidth, int chromaHeight, int chromaPitch,
                            int limitedRange, int async)
{
    if (lumaWidth <= 0 || lumaHeight <= 0 || chromaWidth <= 0 || chromaHeight <= 0) return;
    Movie_EnsurePlaneGraph(&record->LumaGraph, 1, lumaWidth, lumaHeight, async);
    Movie_EnsurePlaneGraph(&record->ChromaGraph, 2, chromaWidth, chromaHeight, async);
    Movie_UploadPlaneGraph(record->LumaGraph, luma, 1, lumaWidth, lumaHeight, lumaPitch, limitedRange, async);
    Movie_UploadPlaneGraph(record->ChromaGraph, chroma, 2, chromaWidth, chromaHeight, chromaPitch, limitedRange,
                           async);
}

// ---- The back-end's entry points

int Movie_Platform_Initialize()
{
    return 0;
}

// Media Foundation is shut down with the sound converter, which ends later. A
// graph build that ends in this while frees its graph before the library ends.
int Movie_Platform_Terminate()
{
    constexpr DWORD BUILD_END_WAIT_MS = 1000;
    WinAPI_EnsureLoaded();
    Movie_DirectShow_WaitForBuilds(BUILD_END_WAIT_MS);
    return 0;
}

int SetMovieUseMediaFoundation(int flag)
{
    MovieMediaFoundationOff = flag == 0 ? 1 : 0;
    return 0;
}

int Movie_Platform_Open(MOVIE_HANDLE_RECORD* record, const MOVIE_OPEN_PARAM* /*param*/, const wchar_t* fileName,
                        int* outWidth, int* outHeight, int platformOption, int noSound, int async)
{
    if (HasBrokenHead(fileName) || HasOversizedTheoraFrame(fileName)) return -1;
    return OpenWithReaders(record, fileName, outWidth, outHeight, platformOption, noSound, async);
}

// The objects first, the temporary copy last: an open file is not deleted.
void Movie_Platform_Release(MOVIE_HANDLE_RECORD* record)
{
    WinAPI_EnsureLoaded();
    if (record->MfSoundHandle > 0) DeleteSoundHandle(record->MfSoundHandle, 0);
    record->MfSoundHandle = 0;
    Movie_MF_Release(record);
    Movie_DirectShow_Release(record);
    Movie_Win_DeleteTempCopy(record);
}

int Movie_Platform_PrepareGraph(MOVIE_HANDLE_RECORD* /*record*/, void* /*graphParam*/)
{
    return 0;
}

// Only the DirectShow renderer passes the frames' fourth byte on.
int Movie_Platform_DeliversRgb32Frames(const MOVIE_HANDLE_RECORD* record)
{
    return record->Renderer != nullptr && record->Renderer->RendererFormat == RENDERER_FORMAT_RGB32 ? 1 : 0;
}

BASEIMAGE* Movie_Platform_GetFrameImage(MOVIE_HANDLE_RECORD* record, int* outUpdated, int noImage)
{
    if (IsMF(record)) {
        Movie_RefreshCurrentFrame(record->Header.Handle, 0);
        if (outUpdated != nullptr) *outUpdated = record->FrameUpdated;
        record->FrameUpdated = 0;
        if (noImage) return nullptr;
        if (!record->RgbFrameReady) Movie_MF_DecodeFrame(record, 1, 0, 0);
        return &record->FrameImage;
    }
    if (IsDS(record) && record->Renderer != nullptr) return Movie_DirectShow_GetFrameImage(record, outUpdated, noImage);
    return nullptr;
}

int Movie_Platform_IsPlaying(MOVIE_HANDLE_RECORD* record)
{
    if (IsMF(record)) return record->Playing;
    return IsDS(record) ? Movie_DirectShow_IsPlaying(record) : record->Playing;
}

int Movie_Platform_GetTotalFrames(MOVIE_HANDLE_RECORD* record)
{
    if (IsMF(record)) return record->MfFrameCount;
    return IsDS(record) && record->MediaSeeking != nullptr ? static_cast<int>(record->DsFrameCount) : -1;
}

int64_t Movie_Platform_GetFrameTimeUs(MOVIE_HANDLE_RECORD* record)
{
    return record->FrameTime100ns / 10;
}

int Movie_Platform_Play(MOVIE_HANDLE_RECORD* record, int /*playType*/, int /*resumeOnly*/)
{
    if (IsMF(record)) return Movie_MF_Play(record);
    if (IsDS(record) && record->MediaControl != nullptr) record->MediaControl->Run();
    return 0;
}

int Movie_Platform_Pause(MOVIE_HANDLE_RECORD* record, int /*libraryPause*/)
{
    if (IsMF(record)) {
        StopSoundHandle(record->MfSoundHandle, 0);
        Movie_RefreshCurrentFrame(record->Header.Handle, 0);
        return 0;
    }
    if (IsDS(record) && record->MediaControl != nullptr) {
        record->MediaControl->Pause();
        return 0;
    }
    return -1;
}

int Movie_Platform_SeekMs(MOVIE_HANDLE_RECORD* record, int ms)
{
    if (IsMF(record)) return Movie_MF_SeekMs(record, ms);
    return IsDS(record) ? Movie_DirectShow_Seek100ns(record, static_cast<int64_t>(ms) * 10000) : -1;
}

int Movie_Platform_SeekFrame(MOVIE_HANDLE_RECORD* record, int frame)
{
    if (IsMF(record)) return Movie_MF_SeekFrame(record, frame);
    if (!IsDS(record)) return -1;
    return Movie_DirectShow_Seek100ns(record, static_cast<int64_t>(static_cast<double>(frame) * record->FrameTime100ns));
}

int Movie_Platform_SetVolume(MOVIE_HANDLE_RECORD* record, int volume)
{
    if (volume < 0) volume = 0;
    if (volume > VOLUME_FULL) volume = VOLUME_FULL;
    if (IsMF(record)) {
        SetSoundHandleVolumeLevel(volume, record->MfSoundHandle);
        return 0;
    }
    if (IsDS(record) && record->BasicAudio != nullptr) {
        record->BasicAudio->put_Volume(volume - VOLUME_FULL);
        return 0;
    }
    return -1;
}

int Movie_Platform_SetPlaybackRate(MOVIE_HANDLE_RECORD* record, double rate)
{
    if (IsMF(record)) {
        record->MfPlaybackRate = rate;
        if (record->MfSoundHandle != -1) {
            SetSoundHandleFrequency(static_cast<int>(record->MfSoundFrequency * rate), record->MfSoundHandle);
        }
        return 0;
    }
    if (IsDS(record) && record->MediaSeeking != nullptr) {
        record->MediaSeeking->SetRate(rate);
        return 0;
    }
    return -1;
}

int Movie_Platform_GetCurrentFrame(MOVIE_HANDLE_RECORD* record)
{
    if (IsMF(record)) {
        Movie_RefreshCurrentFrame(record->Header.Handle, 0);
        return record->TargetFrame;
    }
    if (!IsDS(record)) return -1;
    int64_t position = Movie_DirectShow_Position(record);
    return position < 0 ? -1 : static_cast<int>(position / record->FrameTime100ns);
}

int Movie_Platform_GetCurrentTimeMs(MOVIE_HANDLE_RECORD* record)
{
    if (IsMF(record)) {
        Movie_RefreshCurrentFrame(record->Header.Handle, 0);
        if (record->FrameRateNum == 0) return -1;
        return static_cast<int>(static_cast<int64_t>(record->FrameRateDen) * record->TargetFrame * 1000 /
                                record->FrameRateNum);
    }
    if (!IsDS(record)) return -1;
    int64_t position = Movie_DirectShow_Position(record);
    return position < 0 ? -1 : static_cast<int>(position / 10000.0);
}

int Movie_Platform_RefreshFrame(MOVIE_HANDLE_RECORD* record, int /*force*/)
{
    if (IsMF(record)) {
        Movie_MF_Refresh(record);
        if (record->FrameCallback != nullptr) {
            record->FrameCallback(record, record->FrameCallbackValue);
            record->FrameCallbackCalled = 1;
        }
        return 0;
    }
    if (IsDS(record)) Movie_DirectShow_Refresh(record);
    return 0;
}

// The flag is set before the start, so a start that failed is not tried again: later opens then fail on
// their readers.
int Movie_StartMediaFoundation_PF()
{
    if (Movie_MediaFoundationStarted) return 0;
    WinAPI_EnsureLoaded();
    Movie_MediaFoundationStarted = 1;
    if (WinAPI.MFStartup == nullptr || FAILED(WinAPI.MFStartup(MF_STARTUP_VERSION, MFSTARTUP_FULL))) return -1;
    return 0;
}

void Movie_ShutdownMediaFoundation_PF()
{
    WinAPI_EnsureLoaded();
    if (WinAPI.MFShutdown != nullptr) WinAPI.MFShutdown();
}

} // namespace Harvo

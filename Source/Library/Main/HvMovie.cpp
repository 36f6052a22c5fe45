// Movies: the movie handle type, the open defaults and the open itself, which
// tries the library's Ogg Theora decoder first and the platform back-end for
// other files (a movie held in memory only as Ogg Theora), and the release
// of everything a record owns. Owns the handle
// type's records and MovieOpenDefaults.
// Calls: HvASyncLoad, HvFile, HvGraphicsGraph, HvHandle, HvSoundLoad,
// HvSoundQuery, HvUseCLibOggTheora, HvUseCLibOggTheoraConvert,
// HvUseCLibOggTheoraThread, Windows/HvMovieWin.
#include "HvMovie.h"

#include "HvFile.h"
#include "HvGraphicsGraph.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSound.h"
#include "HvUseCLibOgg.h"
#include "Public/HarvoMovie.h"
#include "Public/HarvoSound.h"

#include <cstring>

namespace Harvo {

MOVIE_STATE MovieState;

namespace {

MOVIE_HANDLE_RECORD* RecordNoWait(int handle)
{
    if (!Handle_HasType(handle, HANDLE_TYPE_MOVIE)) return nullptr;
    return reinterpret_cast<MOVIE_HANDLE_RECORD*>(Handle_IsValid(handle));
}

void InitHandleRecord(HANDLE_HEADER* block)
{
    auto* record = reinterpret_cast<MOVIE_HANDLE_RECORD*>(block);
    record->LumaGraph = -1;
    record->ChromaGraph = -1;
}

void CloseStream(MOVIE_HANDLE_RECORD* record)
{
    if (record->Stream == 0) return;
    if (record->StreamIsMemory) {
        File_CloseMemoryStream(record->Stream);
    } else {
        File_SourceClose(record->Stream);
    }
    record->Stream = 0;
}

int TerminateHandleRecord(HANDLE_HEADER* block)
{
    auto* record = reinterpret_cast<MOVIE_HANDLE_RECORD*>(block);
    if (record->LumaGraph >= 0) DisposeGraph(record->LumaGraph, 0);
    record->LumaGraph = -1;
    if (record->ChromaGraph >= 0) DisposeGraph(record->ChromaGraph, 0);
    record->ChromaGraph = -1;
    Movie_Platform_Release(record);
    if (record->IsTheora) {
        Theora_StopDecodeThread(record->Decoder);
        CloseStream(record);
        DeleteSoundHandle(record->SoundHandle, 0);
        record->SoundHandle = 0;
        record->Decoder = nullptr;
        record->IsTheora = 0;
    }
    if (record->FrameImage.GraphData != nullptr) {
        if (!record->FrameImagePixelsBorrowed) Memory_Free(record->FrameImage.GraphData);
        record->FrameImage.GraphData = nullptr;
    }
    return 0;
}

// Opens the file or the memory image as the record's stream; its operations, or null.
const STREAM_OPS* OpenStream(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName, const void* image,
                             uint64_t imageSize)
{
    if (fileName != nullptr) {
        record->StreamIsMemory = 0;
        record->Stream = File_SourceOpen(fileName, 0, 1, 0);
        return record->Stream != 0 ? File_GetFileStreamOps() : nullptr;
    }
    record->StreamIsMemory = 1;
    record->Stream = reinterpret_cast<uintptr_t>(File_OpenMemoryStream(image, imageSize));
    return record->Stream != 0 ? File_GetMemoryStreamOps() : nullptr;
}

// Takes the facts of an opened decoder; -1 for a stream whose frame rate or
// length cannot drive the frame clock.
int TakeTheoraFacts(MOVIE_HANDLE_RECORD* record, int* outWidth, int* outHeight)
{
    THEORA_MOVIE_INFO info = {};
    Theora_GetInfo(record->Decoder, &info);
    // The clock keeps the rate in 16.16 fixed point, which must fit an int32,
    // and the length in milliseconds an int32 too.
    if (!(info.FramesPerSecond > 0.0 && info.FramesPerSecond < 32768.0) || info.FrameCount <= 0 ||
        1000.0 / info.FramesPerSecond * info.FrameCount >= 2147483647.0)
        return -1;
    record->Width = info.Width;
    record->Height = info.Height;
    record->FramesPerSecond = info.FramesPerSecond;
    record->FrameCount = info.FrameCount;
    record->TotalTimeMs = static_cast<int>(1000.0 / info.FramesPerSecond * info.FrameCount);
    if (outWidth != nullptr) *outWidth = info.Width;
    if (outHeight != nullptr) *outHeight = info.Height;
    record->PlaybackRate = 1.0;
    record->IsTheora = 1;
    record->GraphFrameShown = 0;
    record->CurrentFrameImage = Theora_GetFrameBaseImage(record->Decoder);
    return 0;
}

// The movie's Vorbis track as a streamed sound handle; SoundHandle -1 when it
// has none the Vorbis reader can play, which does not fail the open.
void LoadSoundTrack(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName, const void* image, uint64_t imageSize,
                    int noSound, int async)
{
    if (noSound) {
        record->SoundHandle = -1;
        return;
    }
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    param.KeepOnDeleteAll = 1;
    param.DataType = fileName != nullptr ? 3 : 2;
    // Only the Ogg Vorbis reader, taking the Vorbis stream beside the pictures.
    param.DisabledDecoders = -3;
    param.ConvertOption2 = 1;
    record->SoundHandle = fileName != nullptr
                              ? Sound_LoadFileWithParam(&param, fileName, 1, -1, 0, async)
                              : Sound_LoadFromMemImageWithParam(&param, 1, -1, image, imageSize, 1, -1, 0, async);
    record->SoundLengthMs = static_cast<int>(GetSoundHandleTotalTimeMs(record->SoundHandle));
    record->SoundFrequency = GetSoundHandleFrequency(record->SoundHandle);
    record->SoundLongerThanMovie = record->SoundLengthMs > record->TotalTimeMs ? 1 : 0;
}

// The Theora decoder over the record's stream; 0, or -1 with the stream closed.
int OpenTheora(MOVIE_HANDLE_RECORD* record, const STREAM_OPS* ops, int* outWidth, int* outHeight, int async)
{
    if (ops == nullptr) return -1;
    int noPlanes = record->OpenParam.NoYuvGraphs;
    record->Decoder = Theora_OpenStream(ops, record->Stream, MOVIE_FRAME_STOCK, noPlanes, noPlanes, async);
    if (record->Decoder == nullptr) {
        CloseStream(record);
        return -1;
    }
    if (TakeTheoraFacts(record, outWidth, outHeight) == 0) return 0;
    Theora_StopDecodeThread(record->Decoder);
    record->Decoder = nullptr;
    CloseStream(record);
    return -1;
}

// The platform back-end on a movie file the Theora decoder did not take; 0 or
// -1, its failure logged. A movie held in memory plays only as Ogg Theora.
int OpenOnPlatform(MOVIE_HANDLE_RECORD* record, const MOVIE_OPEN_PARAM* param, const wchar_t* fileName,
                   int* outWidth, int* outHeight, int platformOption, int noSound, int async)
{
    if (fileName == nullptr) {
        Log_AddFormatW(L"ムービーファイルオープン処理時に失敗しました");
        return -1;
    }
    if (Movie_Platform_Open(record, param, fileName, outWidth, outHeight, platformOption, noSound, async) < 0) {
        Log_AddFormatW(L"ムービーファイルオープン処理時にエラーが発生しました");
        return -1;
    }
    return 0;
}

int FinishOpen(int handle, int async, int result)
{
    if (async) Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) {
        Movie_DeleteHandle(handle);
        return -1;
    }
    return handle;
}

} // namespace

int Movie_MediaFoundationStarted = 0;

void Movie_ShutdownMediaFoundation()
{
    if (!Movie_MediaFoundationStarted) return;
    Movie_MediaFoundationStarted = 0;
    Movie_ShutdownMediaFoundation_PF();
}

// -1 when already started or when the platform layer cannot start.
int Movie_InitializeSystem()
{
    if (MovieState.SystemStarted) return -1;
    Handle_RegisterType(HANDLE_TYPE_MOVIE, sizeof(MOVIE_HANDLE_RECORD), MOVIE_HANDLE_MAX, InitHandleRecord,
                        TerminateHandleRecord, nullptr, L"Movie");
    if (Movie_Platform_Initialize() < 0) return -1;
    MovieState.SystemStarted = 1;
    return 0;
}

int Movie_TerminateSystem()
{
    if (!MovieState.SystemStarted) return -1;
    if (Movie_Platform_Terminate() < 0) return -1;
    // Media Foundation ends with the sound converter, which the library ends later.
    Handle_UnregisterType(HANDLE_TYPE_MOVIE);
    MovieState.SystemStarted = 0;
    return 0;
}

int Movie_InitOpenParam(MOVIE_OPEN_PARAM* param)
{
    *param = MovieState.OpenDefaults;
    return 0;
}

int SetMovieAlphaInRightHalf(int flag)
{
    MovieState.OpenDefaults.AlphaInRightHalf = flag;
    return 1;
}

int SetMovieKeepPlatformAlpha(int flag)
{
    MovieState.OpenDefaults.KeepPlatformAlpha = flag;
    return 1;
}

int SetMovieYuvGraphs(int flag)
{
    MovieState.OpenDefaults.NoYuvGraphs = flag == 0 ? 1 : 0;
    return 1;
}

int Movie_OpenFromFileOrMemory(int graph, const MOVIE_OPEN_PARAM* param, const wchar_t* fileName, const void* image,
                               uint64_t imageSize, int* outWidth, int* outHeight, int platformOption, int noSound,
                               int async)
{
    int handle = Handle_Create(HANDLE_TYPE_MOVIE, async, -1);
    if (handle == -1) return -1;
    MOVIE_HANDLE_RECORD* record = RecordNoWait(handle);
    if (record == nullptr) return -1;
    record->GraphHandle = graph;
    record->OpenParam = *param;
    const STREAM_OPS* ops = OpenStream(record, fileName, image, imageSize);
    if (OpenTheora(record, ops, outWidth, outHeight, async) == 0) {
        LoadSoundTrack(record, fileName, image, imageSize, noSound, async);
    } else {
        if (OpenOnPlatform(record, param, fileName, outWidth, outHeight, platformOption, noSound, async) < 0)
            return FinishOpen(handle, async, -1);
        record->Width = record->FrameImage.Width;
        record->Height = record->FrameImage.Height;
        record->CurrentFrameImage = &record->FrameImage;
    }
    record->FrameUpdated = 0;
    record->ClockStopped = 1;
    record->Playing = 0;
    record->PlayType = 1;
    return FinishOpen(handle, async, 0);
}

int Movie_OpenFile(const wchar_t* fileName, int* outWidth, int* outHeight, int noSound)
{
    MOVIE_OPEN_PARAM param;
    Movie_InitOpenParam(&param);
    return Movie_OpenFromFileOrMemory(-1, &param, fileName, nullptr, 0, outWidth, outHeight, 0, noSound, 0);
}

int Movie_DeleteHandle(int handle)
{
    return Handle_Delete(handle);
}

MOVIE_HANDLE_RECORD* Movie_GetRecord(int handle)
{
    MOVIE_HANDLE_RECORD* record = RecordNoWait(handle);
    if (record != nullptr && record->Header.PendingLoads != 0) {
        int waited = AsyncLoad_WaitRequest(record->Header.RequestIndex);
        record = RecordNoWait(handle);
        if (record != nullptr && waited < 0 && record->Header.PendingLoads != 0) return nullptr;
    }
    if (record == nullptr || record->Header.LoadResult < 0) return nullptr;
    return record;
}

int Movie_OnWindowMessage()
{
    return 0;
}

int Movie_OnGraphicsRestore()
{
    return 0;
}

int Movie_MarkSurfaceLost(int handle)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    if (record == nullptr) return -1;
    if (record->IsTheora) Theora_RequestSurfaceRefresh(record->Decoder);
    return 0;
}

} // namespace Harvo

// Movies, Windows back-end: the DirectShow movie graph. DirectShow renders
// the file after the library's renderer filter has joined the graph, so the
// video ends in that filter and the sound plays through the graph itself.
// Fills the DirectShow fields of the movie record; the main thread picks the
// renderer's frames up at each refresh.
// Calls: HvMovieRender, HvMovieWin, HvUseCStrmBaseFilter, HvWinAPIWrap,
// ../HvBaseImage, ../HvFile, ../HvMoviePlay, ../HvPath.
#include "HvWinAPI.h"

#include <climits>
#include <cstring>

#include "../HvFile.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvString.h"
#include "HvWinAPIWrap.h"
#include "HvMovieWin.h"

namespace Harvo {

MOVIE_DIRECTSHOW_BUILD MovieDirectShowBuild = {10000, nullptr, 0, nullptr};

namespace {

constexpr int64_t UNKNOWN_FRAME_TIME = 166666;
constexpr int LOOP_BIT = 2;
constexpr DWORD STATE_WAIT_MS = 1000;
// The longest an open or a seek waits for the paused graph to hold its frame.
constexpr DWORD CUE_WAIT_MS = 2000;
constexpr size_t MESSAGE_UNITS = 256;
// The longest the graph clock's thread sleeps while a movie is open (100-ns units).
constexpr REFERENCE_TIME CLOCK_WAKE_PERIOD = 200000;

// Wine's system clock can miss the wake-up that tells its thread to end when
// the graph goes right after a stop, and then waits for that thread for ever;
// an advise every 20 ms kept for the graph's life bounds the thread's sleep.
void KeepClockAwake(MOVIE_HANDLE_RECORD* record)
{
    IMediaFilter* filter = nullptr;
    if (FAILED(record->GraphBuilder->QueryInterface(__uuidof(IMediaFilter), reinterpret_cast<void**>(&filter)))) return;
    IReferenceClock* clock = nullptr;
    if (filter->GetSyncSource(&clock) != S_OK || clock == nullptr) {
        record->GraphBuilder->SetDefaultSyncSource();
        if (filter->GetSyncSource(&clock) != S_OK) clock = nullptr;
    }
    filter->Release();
    if (clock == nullptr) return;
    HANDLE wake = WinAPI.CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr);
    REFERENCE_TIME now = 0;
    DWORD_PTR cookie = 0;
    if (wake != nullptr && SUCCEEDED(clock->GetTime(&now)) &&
        SUCCEEDED(clock->AdvisePeriodic(now, CLOCK_WAKE_PERIOD, reinterpret_cast<HSEMAPHORE>(wake), &cookie))) {
        record->ClockWake = wake;
    } else if (wake != nullptr) {
        WinAPI.CloseHandle(wake);
    }
    clock->Release();
}

// Describes the renderer's frame buffer as the record's frame image; with the frame lock held.
void PointFrameImage(MOVIE_HANDLE_RECORD* record)
{
    K_CMovieRender* r = record->Renderer;
    BASEIMAGE& image = record->FrameImage;
    image.Width = r->FrameWidth;
    image.Height = r->FrameHeight;
    image.Pitch = r->FramePitch;
    image.GraphData = r->FrameBuffer;
    record->FrameImagePixelsBorrowed = 1;
    COLOR_FORMAT_DESC& color = image.ColorData;
    switch (r->RendererFormat) {
    case RENDERER_FORMAT_RGB24:
        BaseImage_DescribeRGB8(&color);
        break;
    case RENDERER_FORMAT_RGB32:
        if (record->OpenParam.KeepPlatformAlpha) {
            BaseImage_DescribeARGB8(&color);
        } else {
            BaseImage_DescribeXRGB8(&color);
        }
        break;
    case RENDERER_FORMAT_RGB565:
        BaseImage_DescribeR5G6B5(&color);
        break;
    case RENDERER_FORMAT_RGB555:
        BaseImage_DescribeX1R5G5B5(&color);
        break;
    case RENDERER_FORMAT_RGB8:
        BaseImage_DescribePal8(&color, 0);
        // The renderer's entries are blue, green, red, reserved; the image's alpha is opaque.
        for (int i = 0; i < 256; i++) color.Palette[i] = (r->Palette[i] & 0xFFFFFFu) | 0xFF000000u;
        break;
    default:
        BaseImage_DescribeXRGB8(&color);
        break;
    }
}

// A paused graph shows its first sample before it reports the pause done: the
// wait (bounded) puts the frame at the graph's position in the renderer, so
// that a movie that is not playing draws it.
void CueFrame(MOVIE_HANDLE_RECORD* record)
{
    OAFilterState state = State_Stopped;
    record->MediaControl->GetState(CUE_WAIT_MS, &state);
}

// Wine's graph answers its stop position from the moment every renderer has
// reported the end until the graph is stopped, whatever is sought meanwhile:
// one that still answers it after a seek before the end is stopped and put
// back in its state, from the new position.
void LeaveReportedEnd(MOVIE_HANDLE_RECORD* record, int64_t position, OAFilterState state)
{
    LONGLONG answered = 0;
    if (position >= record->Duration100ns || FAILED(record->MediaSeeking->GetCurrentPosition(&answered)) ||
        answered < record->Duration100ns) {
        return;
    }
    record->MediaControl->Stop();
    if (state == State_Running) record->MediaControl->Run();
    if (state == State_Paused) record->MediaControl->Pause();
}

// The frame time and count; a graph that refuses frame units gives the connected type's frame duration.
void ReadLengths(MOVIE_HANDLE_RECORD* record)
{
    IMediaSeeking* seeking = record->MediaSeeking;
    record->Duration100ns = 0;
    seeking->GetStopPosition(&record->Duration100ns);
    LONGLONG frames = 0;
    if (seeking->SetTimeFormat(&K_TIME_FORMAT_FRAME) == S_OK) {
        seeking->GetStopPosition(&frames);
        seeking->SetTimeFormat(&K_TIME_FORMAT_MEDIA_TIME);
        LONGLONG duration = 0;
        seeking->GetDuration(&duration);
        record->DsFrameCount = frames;
        int count = static_cast<int32_t>(static_cast<uint32_t>(frames));
        record->FrameTime100ns = duration != 0 && count != 0 ? record->Duration100ns / count : UNKNOWN_FRAME_TIME;
        // The positions are divided by the frame time: one below a unit would divide by zero.
        if (record->FrameTime100ns <= 0) record->FrameTime100ns = UNKNOWN_FRAME_TIME;
        return;
    }
    int64_t frameTime = record->Renderer->AvgTimePerFrame;
    record->FrameTime100ns = frameTime > 0 ? frameTime : UNKNOWN_FRAME_TIME;
    record->DsFrameCount = (record->Duration100ns + record->FrameTime100ns / 2) / record->FrameTime100ns;
}

enum JOB_STATE : LONG { JOB_RUNNING, JOB_DONE, JOB_ABANDONED };

// A build renders the file; a release stops the graph and lets go of it.
enum JOB_KIND { JOB_BUILD, JOB_RELEASE };

// One graph call on a thread of its own, which Wine can leave waiting for
// ever; freed by the caller, or by the thread once the caller has given it up.
struct GRAPH_JOB {
    int Kind;
    // A build's own reference to the graph and the renderer the graph holds;
    // a release's references, let go in the order of these fields.
    IBasicAudio* Audio;
    IMediaSeeking* Seeking;
    IMediaControl* Control;
    IGraphBuilder* Graph;
    K_CMovieRender* Renderer;
    HANDLE ClockWake;  // a release's: closed once the graph and the renderer have let the clock go
    HANDLE Done;
    HRESULT Result;
    volatile LONG State;
    int DeleteCopy;  // an abandoned job deletes the temporary copy after the graph
    wchar_t Path[1536];
};

void FreeJob(GRAPH_JOB* job)
{
    K_ReleaseAndNull(job->Graph);
    if (job->Done != nullptr) WinAPI.CloseHandle(job->Done);
    Memory_Free(job);
}

void RunJob(GRAPH_JOB* job)
{
    HANDLE hold = job->Kind == JOB_BUILD ? MovieDirectShowBuild.HoldBuild : MovieDirectShowBuild.HoldRelease;
    if (hold != nullptr) WinAPI.WaitForSingleObject(hold, INFINITE);
    if (job->Kind == JOB_BUILD) {
        job->Result = job->Graph->RenderFile(job->Path, nullptr);
        return;
    }
    // The graph stops first, so no streaming thread outlives it.
    if (job->Control != nullptr) job->Control->Stop();
    K_ReleaseAndNull(job->Audio);
    K_ReleaseAndNull(job->Seeking);
    K_ReleaseAndNull(job->Control);
    K_ReleaseAndNull(job->Graph);
    K_ReleaseAndNull(job->Renderer);
    if (job->ClockWake != nullptr) WinAPI.CloseHandle(job->ClockWake);
    job->ClockWake = nullptr;
    job->Result = S_OK;
}

DWORD WINAPI GraphJobThread(void* parameter)
{
    auto* job = static_cast<GRAPH_JOB*>(parameter);
    HRESULT com = WinAPI.CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RunJob(job);
    if (InterlockedCompareExchange(&job->State, JOB_DONE, JOB_RUNNING) == JOB_ABANDONED) {
        // The caller has gone: the graph (and the renderer in it) ends here, then the copy it read.
        K_ReleaseAndNull(job->Graph);
        if (job->DeleteCopy) DeleteFile_Wrap(job->Path);
        FreeJob(job);
    } else {
        WinAPI.SetEvent(job->Done);
    }
    if (SUCCEEDED(com)) WinAPI.CoUninitialize();
    InterlockedDecrement(&MovieDirectShowBuild.Running);
    // The thread touches no library memory or entry point after this.
    Memory_EndPlatformHold();
    return 0;
}

GRAPH_JOB* NewJob(int kind, const MOVIE_HANDLE_RECORD* record)
{
    auto* job = static_cast<GRAPH_JOB*>(Memory_AllocZero(sizeof(GRAPH_JOB), HV_HERE));
    if (job == nullptr) return nullptr;
    job->Kind = kind;
    job->DeleteCopy = record->TempCopyMade;
    String_CopyBoundedW(job->Path, sizeof(job->Path), record->PlatformPath);
    job->Done = WinAPI.CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return job;
}

// Gives the job to its thread; false when it has just finished.
bool AbandonJob(GRAPH_JOB* job)
{
    return InterlockedCompareExchange(&job->State, JOB_ABANDONED, JOB_RUNNING) == JOB_RUNNING;
}

// Runs the job on its thread, waited for at most WaitMs: its result, or
// E_ABORT when it was given up (the thread then owns what the job holds).
HRESULT RunBounded(GRAPH_JOB* job)
{
    InterlockedIncrement(&MovieDirectShowBuild.Running);
    Memory_AddPlatformHold();
    HANDLE thread = job->Done != nullptr ? WinAPI.CreateThread(nullptr, 0, GraphJobThread, job, 0, nullptr) : nullptr;
    if (thread == nullptr) {
        Memory_EndPlatformHold();
        InterlockedDecrement(&MovieDirectShowBuild.Running);
        // Without a thread a release still lets go of the graph, here.
        if (job->Kind == JOB_RELEASE) RunJob(job);
        FreeJob(job);
        return E_FAIL;
    }
    WinAPI.WaitForSingleObject(job->Done, MovieDirectShowBuild.WaitMs);
    if (AbandonJob(job)) {
        WinAPI.CloseHandle(thread);
        return E_ABORT;
    }
    // Done: the thread sets the event right after it said so, then leaves COM
    // and lets its hold go; it is waited for, so that a finished call leaves no
    // thread behind that still counts as running.
    WinAPI.WaitForSingleObject(job->Done, MovieDirectShowBuild.WaitMs);
    WinAPI.WaitForSingleObject(thread, MovieDirectShowBuild.WaitMs);
    WinAPI.CloseHandle(thread);
    HRESULT result = job->Result;
    FreeJob(job);
    return result;
}

// RenderFile on a build thread; *abandoned is set when the build is given up.
HRESULT RenderBounded(MOVIE_HANDLE_RECORD* record, bool* abandoned)
{
    *abandoned = false;
    GRAPH_JOB* job = NewJob(JOB_BUILD, record);
    if (job == nullptr) return E_OUTOFMEMORY;
    job->Graph = record->GraphBuilder;
    job->Graph->AddRef();
    job->Renderer = record->Renderer;
    HRESULT result = RunBounded(job);
    *abandoned = result == E_ABORT;
    return result;
}

// Moves the graph's interfaces (and the renderer and the clock's semaphore when asked) into a release job.
void TakeGraph(GRAPH_JOB* job, MOVIE_HANDLE_RECORD* record, bool withRenderer)
{
    job->Kind = JOB_RELEASE;
    job->Audio = record->BasicAudio;
    job->Seeking = record->MediaSeeking;
    job->Control = record->MediaControl;
    job->Graph = record->GraphBuilder;
    record->BasicAudio = nullptr;
    record->MediaSeeking = nullptr;
    record->MediaControl = nullptr;
    record->GraphBuilder = nullptr;
    if (!withRenderer) return;
    job->Renderer = record->Renderer;
    job->ClockWake = record->ClockWake;
    record->Renderer = nullptr;
    record->ClockWake = nullptr;
}

// Stops and lets go of the graph on a thread; a release that does not end in
// time is left to that thread, which deletes the temporary copy after it.
void ReleaseGraphBounded(MOVIE_HANDLE_RECORD* record, bool withRenderer)
{
    GRAPH_JOB* job = NewJob(JOB_RELEASE, record);
    if (job == nullptr) {
        // No memory for a job: the release runs here rather than leak the graph.
        GRAPH_JOB inPlace = {};
        TakeGraph(&inPlace, record, withRenderer);
        RunJob(&inPlace);
        return;
    }
    TakeGraph(job, record, withRenderer);
    if (RunBounded(job) == E_ABORT) record->TempCopyMade = 0;
}

// The interfaces of a graph whose build was given up: the build thread holds
// the graph's lock, so it is not stopped, and the copy is the thread's to delete.
void LetGoOfAbandonedGraph(MOVIE_HANDLE_RECORD* record)
{
    K_ReleaseAndNull(record->BasicAudio);
    K_ReleaseAndNull(record->MediaSeeking);
    K_ReleaseAndNull(record->MediaControl);
    K_ReleaseAndNull(record->GraphBuilder);
    K_ReleaseAndNull(record->Renderer);
    record->TempCopyMade = 0;
}

// Renders the file in place, or a temporary copy when it lies in an archive; 0 or -1.
int RenderMovieFile(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName)
{
    uintptr_t stream = File_SourceOpen(fileName, 0, 1, 0);
    if (stream == 0) return -1;
    if (File_SourceIsArchived(stream) == 1) {
        wchar_t extension[128];
        File_SplitExtensionW(fileName, nullptr, 0, extension, sizeof(extension));
        if (Movie_Win_MakeTempCopy(record, stream, extension) != 0) return -1;
    } else {
        File_SourceClose(stream);
    }
    bool abandoned = false;
    HRESULT result = RenderBounded(record, &abandoned);
    if (abandoned) LetGoOfAbandonedGraph(record);
    return SUCCEEDED(result) ? 0 : -1;
}

// Builds the graph; null on success, else the text to log. On a loader thread
// (async) the main thread, whose COM lives as long as the library, creates the
// graph object: the loader thread enters no COM of its own.
const wchar_t* BuildGraph(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName, int async)
{
    HRESULT created = CoCreateInstance_ASync(CLSID_K_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                             __uuidof(IGraphBuilder), reinterpret_cast<void**>(&record->GraphBuilder),
                                             async);
    if (FAILED(created) || record->GraphBuilder == nullptr) {
        record->GraphBuilder = nullptr;
        return L"CoCreateInstance Error : CLSID_FilterGraph\n";
    }
    HRESULT hr = S_OK;
    record->Renderer = K_CMovieRender_Create(nullptr, &hr);
    if (record->Renderer == nullptr ||
        FAILED(record->GraphBuilder->AddFilter(static_cast<IBaseFilter*>(record->Renderer), L"MovieRenderer"))) {
        return L"Could not add renderer filter to graph!\n";
    }
    IGraphBuilder* graph = record->GraphBuilder;
    if (FAILED(graph->QueryInterface(__uuidof(IBasicAudio), reinterpret_cast<void**>(&record->BasicAudio)))) {
        record->BasicAudio = nullptr;
        return L"QueryInterface Error : IID_IBasicAudio\n";
    }
    if (FAILED(graph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&record->MediaControl)))) {
        record->MediaControl = nullptr;
        return L"QueryInterface Error : IID_IMediaControl\n";
    }
    if (FAILED(graph->QueryInterface(__uuidof(IMediaSeeking), reinterpret_cast<void**>(&record->MediaSeeking)))) {
        record->MediaSeeking = nullptr;
        return L"QueryInterface Error : IID_IMediaSeeking\n";
    }
    return RenderMovieFile(record, fileName) == 0 ? nullptr : L"";
}

} // namespace

int Movie_DirectShow_Open(MOVIE_HANDLE_RECORD* record, const wchar_t* fileName, int* outWidth, int* outHeight,
                          int /*platformOption*/, int /*noSound*/, int async)
{
    Movie_Win_BeginOpen(record, fileName);
    const wchar_t* failure = BuildGraph(record, fileName, async);
    if (failure != nullptr) {
        wchar_t message[MESSAGE_UNITS];
        String_CopyBoundedW(message, sizeof(message), failure[0] != 0 ? failure : L"Movie File Open Error : ");
        if (failure[0] == 0) {
            String_AppendBoundedW(message, sizeof(message), fileName);
            String_AppendBoundedW(message, sizeof(message), L"\n");
        }
        // The copy can go only once the graph has let go of it.
        if (record->GraphBuilder != nullptr) ReleaseGraphBounded(record, false);
        Movie_Win_DeleteTempCopy(record);
        Log_AddTextW(message);
        return -1;
    }
    KeepClockAwake(record);
    ReadLengths(record);
    record->MediaControl->Pause();
    CueFrame(record);
    K_CAutoLock lock(&record->Renderer->FrameLock);
    PointFrameImage(record);
    record->CurrentFrameImage = &record->FrameImage;
    if (outWidth != nullptr) *outWidth = record->Renderer->FrameWidth;
    if (outHeight != nullptr) *outHeight = record->Renderer->FrameHeight;
    return 0;
}

int Movie_DirectShow_IsPlaying(MOVIE_HANDLE_RECORD* record)
{
    if (record->MediaSeeking == nullptr || record->MediaControl == nullptr) return record->Playing;
    OAFilterState state = State_Stopped;
    if (record->MediaControl->GetState(STATE_WAIT_MS, &state) != S_OK) return record->Playing;
    LONGLONG position = 0;
    record->MediaSeeking->GetCurrentPosition(&position);
    if (!(record->PlayType & LOOP_BIT) && position >= record->Duration100ns && state == State_Stopped) {
        record->Playing = 0;
        record->ClockStopped = 1;
    }
    return record->Playing;
}

int Movie_DirectShow_Seek100ns(MOVIE_HANDLE_RECORD* record, int64_t position)
{
    if (record->MediaSeeking == nullptr) return -1;
    LONGLONG current = position, stop = 0;
    record->MediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
    OAFilterState state = State_Stopped;
    if (record->MediaControl == nullptr || FAILED(record->MediaControl->GetState(0, &state))) return 0;
    LeaveReportedEnd(record, position, state);
    // A paused graph flushes and holds the frame at the new position.
    if (state == State_Paused) CueFrame(record);
    return 0;
}

int64_t Movie_DirectShow_Position(MOVIE_HANDLE_RECORD* record)
{
    LONGLONG position = 0;
    if (record->MediaSeeking == nullptr || FAILED(record->MediaSeeking->GetCurrentPosition(&position))) return -1;
    return position;
}

// Picks up a stored frame (planes into their graphs) and handles the end of the movie.
void Movie_DirectShow_Refresh(MOVIE_HANDLE_RECORD* record)
{
    K_CMovieRender* r = record->Renderer;
    if (r != nullptr) {
        K_CAutoLock lock(&r->FrameLock);
        if (r->NewFrame) {
            record->FrameUpdated = 1;
            r->NewFrame = 0;
            if (record->FrameCallback != nullptr) {
                if (r->FrameBuffer != nullptr && (r->PlaneBuffer == nullptr || r->RgbFramesWanted)) {
                    PointFrameImage(record);
                    record->CurrentFrameImage = &record->FrameImage;
                    record->FrameCallback(record, record->FrameCallbackValue);
                }
                if (r->PlaneBuffer != nullptr) {
                    Movie_Win_UploadPlanes(record, r->PlaneBuffer, r->PlaneLumaWidth, r->PlaneLumaHeight,
                                           r->PlaneLumaPitch, r->ChromaPart, r->PlaneChromaWidth, r->PlaneChromaHeight,
                                           r->PlaneChromaPitch, 0, 0);
                    record->FrameCallback(record, record->FrameCallbackValue);
                }
            }
        }
    }
    if (record->MediaSeeking == nullptr || record->MediaControl == nullptr) return;
    LONGLONG position = 0;
    if (FAILED(record->MediaSeeking->GetCurrentPosition(&position)) || position < record->Duration100ns) return;
    if (record->PlayType & LOOP_BIT) {
        Movie_DirectShow_Seek100ns(record, 0);
        record->MediaControl->Run();
    } else {
        record->MediaControl->Pause();
        record->Playing = 0;
        record->ClockStopped = 1;
    }
}

// A stopped movie is run, paused and put back in place so that the graph
// delivers the frame there. The renderer stores RGB for every frame from the
// first image asked for, also of a stopped movie: its frame at the position
// is one of them. The image handed out describes the renderer's buffer as it
// is now, also without a frame callback.
BASEIMAGE* Movie_DirectShow_GetFrameImage(MOVIE_HANDLE_RECORD* record, int* outUpdated, int noImage)
{
    K_CMovieRender* r = record->Renderer;
    int handle = record->Header.Handle;
    if (!r->RgbFramesWanted && !noImage) InterlockedExchange(&r->RgbFramesWanted, 1);
    if (Movie_IsPlaying(handle) == 0) {
        int ms = Movie_GetCurrentTimeMs(handle);
        Movie_Play(handle, 1, 0);
        Movie_RefreshCurrentFrame(handle, 1);
        Movie_Pause(handle, 0);
        Movie_SeekMs(handle, ms);
    } else {
        Movie_RefreshCurrentFrame(handle, 0);
    }
    {
        // A sample of a new media type has the renderer make its buffers again: the image keeps none it freed.
        K_CAutoLock lock(&r->FrameLock);
        if (r->FrameBuffer != nullptr) {
            PointFrameImage(record);
        } else {
            record->FrameImage.GraphData = nullptr;
            record->FrameImage.Width = record->FrameImage.Height = 0;
        }
    }
    if (outUpdated != nullptr) *outUpdated = record->FrameUpdated;
    record->FrameUpdated = 0;
    return &record->FrameImage;
}

int Movie_DirectShow_WaitForBuilds(DWORD ms)
{
    constexpr DWORD STEP_MS = 10;
    for (DWORD waited = 0; MovieDirectShowBuild.Running != 0 && waited < ms; waited += STEP_MS) WinAPI.Sleep(STEP_MS);
    return static_cast<int>(MovieDirectShowBuild.Running);
}

// The clock's advise may signal its semaphore until the graph and the renderer have let the clock go.
void Movie_DirectShow_Release(MOVIE_HANDLE_RECORD* record)
{
    if (record->GraphBuilder == nullptr && record->Renderer == nullptr) return;
    ReleaseGraphBounded(record, true);
}

} // namespace Harvo

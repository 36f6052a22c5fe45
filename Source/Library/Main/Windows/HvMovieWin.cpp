// Movies, Windows half: the Theora decoder's platform functions (its decoding
// thread and the platform surface), the platform movie back-end's entry points
// and the Media Foundation shut-down. No back-end keeps a Theora surface: the
// movie graph takes the frame image or the plane graphs instead. Files that
// are not Ogg Theora are not played: the platform open refuses them.
#include "HvMovie.h"
#include "HvUseCLibOgg.h"

#include "HvClock.h"
#include "HvLog.h"
#include "HvWinAPI.h"

namespace Harvo {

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

int Theora_Platform_ResetSurfaceState(THEORA_DECODER* decoder)
{
    decoder->SurfaceUsable = 0;
    decoder->SurfaceFormat = 0;
    return 0;
}

void* Theora_Platform_GetSurface(THEORA_DECODER* /*decoder*/)
{
    return nullptr;
}

void Theora_Platform_ReleaseSurface(THEORA_DECODER* /*decoder*/)
{
}

int Theora_Platform_UploadFrame(THEORA_DECODER* /*decoder*/, THEORA_FRAME_STOCK_ENTRY* /*entry*/, int /*onWorker*/)
{
    return 0;
}

int Movie_Platform_Initialize()
{
    return 0;
}

int Movie_Platform_Terminate()
{
    return 0;
}

int Movie_Platform_Open(MOVIE_HANDLE_RECORD* /*record*/, const MOVIE_OPEN_PARAM* /*param*/,
                        const wchar_t* /*fileName*/, int* /*outWidth*/, int* /*outHeight*/, int /*platformOption*/,
                        int /*noSound*/, int /*async*/)
{
    return -1;
}

void Movie_Platform_Release(MOVIE_HANDLE_RECORD* /*record*/)
{
}

void Movie_ShutdownMediaFoundation_PF()
{
    WinAPI_EnsureLoaded();
    if (WinAPI.MFShutdown != nullptr) WinAPI.MFShutdown();
}

} // namespace Harvo

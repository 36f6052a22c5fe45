// Native stand-ins for what the parsers reach outside the portable modules:
// the allocator goes straight to malloc so that the address sanitizer sees
// every block, the log is silent, locks do nothing (one thread), and the
// Windows halves of files, threads and images fail as on a machine without
// them; there is no physics engine. Nothing here is compiled into the library.
#include "HvBaseImage.h"
#include "HvChar.h"
#include "HvClock.h"
#include "HvDirectory.h"
#include "HvFile.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModelPhysics.h"
#include "HvSoundConvert.h"
#include "HvSystem.h"
#include "HvThread.h"
#include "HvThreadPool.h"
#include "Public/HarvoMovie.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

void (*HvFuzzSleepHook)() = nullptr;

// The leaks the targets may meet outside the library: libvorbisfile 1.3.7's
// search of a chain's links returns without freeing what it read of a link
// when a later link's headers are damaged (that link's serial number list,
// and the codec set-up vorbis_info_init and the header reads of libvorbis
// made for it), whoever calls it. Their frames stop inside those libraries, so
// only the libraries can be named. A decoder the library's own code failed to
// clear is still reported, through its libogg stream and sync buffers.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

namespace Harvo {

MEMORY_STATE MemoryState;

void* Memory_Alloc(size_t size, const char*, int) { return malloc(size == 0 ? 1 : size); }
void* Memory_AllocAligned(size_t size, size_t, const char*, int) { return malloc(size == 0 ? 1 : size); }
void* Memory_AllocZero(size_t size, const char*, int) { return calloc(1, size == 0 ? 1 : size); }
void* Memory_AllocZeroAligned(size_t size, size_t, const char*, int) { return calloc(1, size == 0 ? 1 : size); }
void* Memory_AllocCore(size_t size, size_t, const char*, int, int) { return malloc(size == 0 ? 1 : size); }
void* Memory_Realloc(void* block, size_t size, const char*, int) { return realloc(block, size == 0 ? 1 : size); }
void* Memory_ReallocAligned(void* block, size_t size, size_t, const char*, int)
{
    return realloc(block, size == 0 ? 1 : size);
}
void* Memory_ReallocCore(void* block, size_t size, size_t, const char*, int)
{
    return realloc(block, size == 0 ? 1 : size);
}
void Memory_Free(void* block) { free(block); }
int Memory_GetAllocCount() { return 0; }

} // namespace Harvo

// The Windows C runtime's class bits of a double, for the library's C-runtime module.
extern "C" int _fpclass(double value)
{
    bool negative = std::signbit(value);
    switch (std::fpclassify(value)) {
    case FP_NAN: return 0x2;
    case FP_INFINITE: return negative ? 0x4 : 0x200;
    case FP_ZERO: return negative ? 0x20 : 0x40;
    case FP_SUBNORMAL: return negative ? 0x10 : 0x80;
    default: return negative ? 0x8 : 0x100;
    }
}

namespace Harvo {

// No graphics: images are described for a 32-bit screen.
GRAPHICS_SYSTEM_STATE GraphicsState;
int GetScreenBitDepth() { return 32; }

// No window and no loader threads: loads run at once on the calling thread.
SYSTEM_FLAGS SystemFlags;
int System_DispatchWindowMessages() { return -1; }
int System_GetAsyncLoadFlag() { return 0; }
// Each reading moves the clock on by a millisecond, so that waits with a time bound end.
int FuzzClockReadings = 0;
int System_GetMillisecondClock() { return ++FuzzClockReadings; }
int64_t System_GetMicrosecondClock() { return int64_t(++FuzzClockReadings) * 1000; }
int System_SetLastError(int, const wchar_t*) { return 0; }
// A fixed sequence, so that a run replays.
uint32_t System_GetRandom32()
{
    static uint32_t state = 1;
    state = state * 1664525u + 1013904223u;
    return state;
}

// Without the platform's code pages only the library's own tables convert text.
void CharCode_FillTableWin(int, CODE_PAGE_TABLE* table) { memset(table->Forward, 0, sizeof(table->Forward)); }
int CharCode_GetOemCodePageWin() { return 932; }
int Directory_SetCurrentUtf16Win(const wchar_t*) { return -1; }
int Directory_GetCurrentUtf16Win(wchar_t* buffer, int capacity)
{
    if (capacity > 0) buffer[0] = 0;
    return 0;
}
void File_FileTimeToDate(const FILETIME*, FILE_DATE* out) { memset(out, 0, sizeof(*out)); }

int LogWin_CreateFile(const wchar_t*) { return 0; }
int LogWin_AppendText(const wchar_t*, const wchar_t*, char*, size_t) { return 0; }
void LogWin_GetLocalTime(int* year, int* month, int* day, int* hour, int* minute, int* second)
{
    *year = 2000;
    *month = *day = 1;
    *hour = *minute = *second = 0;
}

int Thread_InitLock(LOCK_RECORD*) { return 0; }
int Thread_DeleteLock(LOCK_RECORD*) { return 0; }
int Thread_EnterLock(LOCK_RECORD*, const char*, int) { return 0; }
int Thread_LeaveLock(LOCK_RECORD*) { return 0; }
// The fuzz targets run on one thread and their locks are never held.
int Thread_LockDepthHere(const LOCK_RECORD*) { return 0; }
uint32_t Thread_GetCurrentId() { return 1; }
// A target that runs another thread's passes on its own thread sets the hook.
void Thread_SleepFor(uint32_t)
{
    if (HvFuzzSleepHook != nullptr) HvFuzzSleepHook();
}
int Thread_Start(THREAD_RECORD*, THREAD_PROCEDURE, void*) { return -1; }
void Thread_SuspendSelf() {}
int Thread_Wake(THREAD_RECORD*) { return -1; }
int Thread_IsSuspended(THREAD_RECORD*) { return 0; }
void Thread_SetPriority(THREAD_RECORD*, int) {}
int Thread_IsValid(const THREAD_RECORD*) { return 0; }
void Thread_WaitEnd(THREAD_RECORD*) {}
void Thread_Close(THREAD_RECORD*) {}
// No helper threads: every batch runs on its caller.
bool ThreadPool_Run(POOL_JOB job, void* context, int count, POOL_RUN)
{
    bool ok = true;
    for (int i = 0; i < count; i++) ok = job(context, i) && ok;
    return ok;
}

int FileWin_Initialize() { return 0; }
int FileWin_Terminate() { return 0; }
int FileWin_Open(OS_FILE_STREAM*, const wchar_t*, int, int) { return -1; }
int FileWin_Close(OS_FILE_STREAM*) { return 0; }
uint64_t FileWin_Read(OS_FILE_STREAM*, void*, size_t, size_t) { return 0; }
int FileWin_Seek(OS_FILE_STREAM*, int64_t) { return -1; }
int FileWin_SetPosition(HANDLE, int64_t) { return -1; }
int FileWin_IsIdle(OS_FILE_STREAM*) { return 1; }
int FileWin_FindFirst(OS_FIND_RECORD*, const wchar_t*, FILE_FIND_INFO_W*) { return -1; }
int FileWin_FindNext(OS_FIND_RECORD*, FILE_FIND_INFO_W*) { return -1; }
int FileWin_FindClose(OS_FIND_RECORD*) { return 0; }
int FileWin_GetCurrentDir(wchar_t* buffer, size_t capacity)
{
    if (capacity > 0) buffer[0] = 0;
    return 0;
}
int FileWin_SetCurrentDir(const wchar_t*) { return -1; }
HANDLE FileWin_CreateWriteFile(const wchar_t*) { return nullptr; }
void FileWin_CloseWriteFile(HANDLE) {}
int FileWin_DeleteFile(const wchar_t*) { return -1; }
int FileWin_ReplaceFile(const wchar_t*, const wchar_t*) { return -1; }
int FileWin_WriteData(HANDLE, const void*, uint64_t, uint64_t* written)
{
    if (written != nullptr) *written = 0;
    return -1;
}
int FileWin_SeekWriteFile(HANDLE, int64_t, int) { return -1; }
HANDLE FileWin_CreateTempFile(wchar_t*, size_t, const wchar_t*) { return nullptr; }

int BaseImage_CreateWicFactory()
{
    BaseImageState.PlatformDecoderTried = 1;
    return 0;
}
int BaseImage_ReleaseWicFactory() { return 0; }
int BaseImage_DecodeWic(DATA_STREAM*, BASEIMAGE*, int) { return -1; }
int BaseImageWin_DrawDibTo24(const BITMAPINFO*, const void*, int, int, void**, int*) { return -1; }

// No Audio Compression Manager: its back-end refuses every stream.
int SoundConvert_LoadAcm() { return -1; }
int SoundConvert_UnloadAcm() { return 0; }
int SoundConvert_AcmSetupWave(SOUND_CONVERT_STATE*) { return -1; }
int SoundConvert_AcmSetupMp3(SOUND_CONVERT_STATE*) { return -1; }
int SoundConvert_AcmDecodeStep(SOUND_CONVERT_STATE*) { return -1; }
int SoundConvert_AcmSeek(SOUND_CONVERT_STATE*, uint64_t) { return -1; }
int64_t SoundConvert_AcmGetTotalBytes(SOUND_CONVERT_STATE*) { return -1; }
void SoundConvert_AcmRelease(SOUND_CONVERT_STATE*) {}
extern const SOUND_CONVERT_OPS SoundConvertAcmOps = {SoundConvert_AcmSetupWave, SoundConvert_AcmDecodeStep,
                                                     SoundConvert_AcmSeek, SoundConvert_AcmGetTotalBytes, nullptr,
                                                     SoundConvert_AcmRelease};

// No Media Foundation: its back-end refuses every stream, and there is nothing to shut down.
int SoundConvert_MFSetup(SOUND_CONVERT_STATE*) { return -1; }
extern const SOUND_CONVERT_OPS SoundConvertMFOps = {SoundConvert_MFSetup, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr};
void Movie_ShutdownMediaFoundation() {}

// No DirectShow: MPEG audio through a filter graph is refused.
int SoundConvert_SetupDirectShowMp3(SOUND_CONVERT_STATE*) { return -1; }

// No graphics: a tag's picture is decoded but no graph is made of it, and a
// movie's frames are converted on the CPU only (no shader model for planes).
int MakeGraphForBaseImages(const BASEIMAGE*, const BASEIMAGE*, int) { return -1; }
int DisposeGraph(int, int) { return -1; }
// No movie handles: a file no image reader takes has no size either.
int QueryMovieSizeW(const wchar_t*, int*, int*) { return -1; }
int QueryMovieSizeFromMemory(const void*, size_t, int*, int*) { return -1; }
int GetShaderModelLevel() { return 0; }
void Graphics_FillGraphSetupParams(GRAPH_SETUP_PARAM*) {}
void Graphics_InitGraphSetupParams(GRAPH_SETUP_PARAM*, int, int, int) {}
void Graphics_ReleaseGraphSetupParams(GRAPH_SETUP_PARAM*) {}
int Graphics_CreateEmptyGraph(const GRAPH_SETUP_PARAM*, int, int, int, int, int, int, int) { return -1; }
int Graphics_CopyBaseImageToGraph(const RECT*, int, int, int, const BASEIMAGE*, const BASEIMAGE*, int, int, int, int)
{
    return -1;
}

// No physics engine: a body stays where it was last put (its Offset keeps that bone matrix), so that the baking's
// simulated-bone paths run on the loaders' data; a shape kind other than 0, 1 or 2 leaves the body out as in the
// library.
int MV1_Physics_CreateWorld(MV1_PHYSICS_WORLD* world, const VEC3*)
{
    memset(world, 0, sizeof(*world));
    return 0;
}
int MV1_Physics_AddRigidBody(MV1_PHYSICS_WORLD*, MV1_PHYSICS_BODY* body, const MV1_RIGIDBODY_SETUP_INFO* info)
{
    memset(body, 0, sizeof(*body));
    body->Disabled = info->ShapeType < 0 || info->ShapeType > 2;
    memcpy(body->Offset.m, info->BoneMatrix, sizeof(body->Offset.m));
    return 0;
}
int MV1_Physics_AddJoint(MV1_PHYSICS_WORLD*, MV1_PHYSICS_JOINT* joint, const MV1_JOINT_SETUP_INFO*)
{
    memset(joint, 0, sizeof(*joint));
    return 0;
}
void MV1_Physics_FollowBone(MV1_PHYSICS_BODY* body, const MAT4* boneMatrix)
{
    if (!body->Disabled) memcpy(body->Offset.m, boneMatrix, sizeof(body->Offset.m));
}
int MV1_Physics_SetBodyFromBone(MV1_PHYSICS_BODY* body, const MAT4* boneMatrix)
{
    MV1_Physics_FollowBone(body, boneMatrix);
    return 0;
}
void MV1_Physics_BodyToBone(const MV1_PHYSICS_BODY* body, MAT4* boneMatrix)
{
    if (!body->Disabled) memcpy(boneMatrix, body->Offset.m, sizeof(body->Offset.m));
}
int MV1_Physics_StepWorldFixed(MV1_PHYSICS_WORLD*, float, float) { return 0; }
int MV1_Physics_ReleaseRigidBody(MV1_PHYSICS_BODY*) { return 0; }
int MV1_Physics_ReleaseJoint(MV1_PHYSICS_JOINT*) { return 0; }
int MV1_Physics_ReleaseWorld(MV1_PHYSICS_WORLD*) { return 0; }

} // namespace Harvo

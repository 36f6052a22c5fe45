// Loading sounds: sound handles from files, file images in memory and raw PCM,
// decoded whole through the sound converter into the handle's buffers, at
// once or on a loader thread; duplicating and deleting handles; the WAVE
// images wrapped around raw PCM. Works on the handle records of HvSound.h.
// Calls: HvASyncLoad, HvFile, HvHandle, HvPath, HvSound, HvSoundBuffer,
// HvSoundConvert, HvSoundLoadPitch, HvSoundPlay, HvSoundSettings, HvSoundSoft,
// HvSoundStream, HvSoundTag, HvSystem, Windows/HvSoundWin.
#include "HvSound.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvWindow.h"

#include <cstdio>
#include <cstring>

namespace Harvo {

namespace {

// Counted in wchar_t units, while the calls that fill these arrays are given sizeof, so they
// receive a size in bytes.
constexpr int FULL_PATH_UNITS = 1024;
// Largest value a 32-bit size field of a RIFF file can hold. Sound_WriteWaveHeader and
// Sound_MakeWaveImage both compare against it and have to reach the same answer.
constexpr uint64_t RIFF_LIMIT = 0xFFFFFFFFull;
constexpr int LOOP_FILE_NAME_UNITS = 1536;

// Looks the record up with the no-wait argument set, so that code running as part of a load can
// reach the handle while that same load is still pending.
SOUND_HANDLE_RECORD* RecordNoWait(int handle)
{
    return Sound_GetHandleRecordNoOutputCheck(handle, 1);
}

// Zero and negative counts become 1 and larger ones stop at SOUND_BUFFER_MAX, so a loop over the
// result always has a first buffer to make.
int ClampBufferCount(int count)
{
    return count < 1 ? 1 : count > SOUND_BUFFER_MAX ? SOUND_BUFFER_MAX : count;
}

// Formats the buffers and the mixer can play: whole frames of 8, 16, 24 or
// 32-bit samples.
bool IsPlayableFormat(const WAVEFORMATEX& f)
{
    int bits = f.wBitsPerSample;
    // Zero channels must be refused here, because the last test would otherwise accept them: a
    // block align of 0 equals 0 * bits / 8.
    if (f.nChannels == 0 || f.nSamplesPerSec == 0) return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // A 16-bit stereo format needs a block align of 2 * 16 / 8 = 4, a 24-bit stereo one 6. Packed
    // or padded layouts with another frame size are refused.
    return f.nBlockAlign == f.nChannels * bits / 8;
}

// Copies the value in the machine's own byte order, which is little-endian on Windows. memcpy also
// allows for a header field that falls on an unaligned address, as can happen after a format block
// of odd size.
void WriteLe32(uint8_t* p, uint32_t v)
{
    memcpy(p, &v, 4);
}

void WriteLe64(uint8_t* p, uint64_t v)
{
    memcpy(p, &v, 8);
}

// Reads a whole file through the file-access table; 0 or -1 after logging.
int Sound_ReadWholeFile(const wchar_t* path, void** block, size_t* size, int logFlag)
{
    // On success the caller owns the block and gives it back with Memory_Free. On failure neither
    // output is written.
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) {
        // logFlag silences only a file that cannot be opened; a failed allocation below is logged
        // regardless.
        if (logFlag) Log_AddFormatW(L"File Open Error : %s", path);
        return -1;
    }
    // The length is found by seeking to the end and asking for the position, so the stream has to
    // be put back to the start before the read.
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t length = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    // The extra byte keeps the request above zero for an empty file, which therefore loads as a
    // block with size 0. A negative length means the position could not be had and takes the same
    // error path as a failed allocation.
    uint8_t* data = length >= 0 ? static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(length) + 1, HV_HERE))
                                : nullptr;
    if (data == nullptr) {
        Log_AddFormatW(L"File Load : Memory Alloc Error : %s", path);
        File_SourceClose(stream);
        return -1;
    }
    *size = File_SourceRead(data, 1, static_cast<size_t>(length), stream);
    File_SourceClose(stream);
    *block = data;
    return 0;
}

// Copies the PCM into every buffer; buffers sharing one sample memory are filled once.
int CopyPcmIntoBuffers(SOUND_HANDLE_RECORD* r)
{
    // Used for a freshly decoded sound and for a duplicated handle. The record must already hold
    // PcmData, PcmSize and its made buffers.
    for (int i = 0; i < r->BufferCount; i++) {
        SOUND_BUFFER_RECORD* b = &r->Buffers[i];
        bool shared = false;
        // Buffers are compared by their WaveData pointer with those before them. With three
        // buffers where the second and third share the first one's memory, only the first is
        // filled. A null WaveData tells nothing about sharing, so such a buffer is always filled.
        for (int k = 0; k < i && b->WaveData != nullptr; k++) shared = shared || r->Buffers[k].WaveData == b->WaveData;
        if (shared) continue;
        void* region[2];
        uint32_t size[2];
        // The lock may hand the range back in two pieces; the second pointer is null when one
        // piece covers it all.
        if (SoundBuffer_LockRegion(b, 0, static_cast<uint32_t>(r->PcmSize), &region[0], &size[0], &region[1],
                                   &size[1]) != 0) {
            Log_AddFormatW(L"サウンドデータの転送に失敗しました_1");
            return -1;
        }
        memcpy(region[0], r->PcmData, size[0]);
        // The second piece continues in the PCM where the first one stopped, size[0] bytes in.
        if (region[1] != nullptr) memcpy(region[1], static_cast<uint8_t*>(r->PcmData) + size[0], size[1]);
        if (SoundBuffer_UnlockRegion(b, region[0], size[0], region[1], size[1]) != 0) {
            Log_AddFormatW(L"サウンドデータの転送に失敗しました_2");
            return -1;
        }
    }
    return 0;
}

// Equal start and end stand for "no area", so 0 and 0 is unset in either unit. One differing pair,
// milliseconds or samples, is enough.
bool LoopAreaSet(const SOUND_LOAD_PARAM* p)
{
    return p->LoopAreaStartMs != p->LoopAreaEndMs || p->LoopAreaStartSample != p->LoopAreaEndSample;
}

// Decodes a file image whole; 0 with the format, a new PCM block and the
// loop points the data carries (-1 when none or not asked for), or -1 after logging.
int DecodeImage(const SOUND_LOAD_PARAM* param, const void* image, size_t imageSize, WAVEFORMATEX* format,
                void** pcm, int64_t* pcmSize, int64_t loop[2])
{
    // Set before the first possible return, so the caller can test both points for >= 0 whatever
    // happened during decoding.
    loop[0] = loop[1] = -1;
    MEMORY_STREAM* memory = File_OpenMemoryStream(image, imageSize);
    if (memory == nullptr) return -1;
    // The converter reads through a table of stream functions plus a handle; pairing the memory
    // stream's table with its pointer lets it read the image as if it were a file.
    DATA_STREAM stream{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    SOUND_CONVERT_STATE converter;
    memset(&converter, 0, sizeof(converter));
    int result = -1;
    // A failed setup skips the release below, which belongs only to a converter that was set up.
    if (SoundConvert_Setup(&converter, &stream, param->DisabledDecoders, param->ConvertOption1,
                           param->ConvertOption2) < 0) {
        Log_AddFormatW(L"音声ファイルのＰＣＭへの変換に失敗しました");
    } else {
        result = SoundConvert_DecodeAll(&converter, format, pcm, pcmSize);
        if (result < 0) Log_AddFormatW(L"音声ファイルを格納するメモリ領域の確保に失敗しました");
        // An area given in the parameters wins over the one in the data, so the data's points are
        // not even read then. They are also left at -1 when the load ignores loop information.
        if (result == 0 && !LoopAreaSet(param) && !param->IgnoreLoopInfo)
            SoundConvert_GetLoopRange(&converter, &loop[0], &loop[1]);
        SoundConvert_Release(&converter);
    }
    // Closed after the converter is released, because the converter works on this stream until
    // then.
    File_CloseMemoryStream(reinterpret_cast<uintptr_t>(memory));
    return result;
}

// The loop area of the load parameters on a stream handle.
void ApplyLoopArea(const SOUND_LOAD_PARAM* p, int handle, int noWait)
{
    // This flag switches off the area named in the parameters too, not only the one found in the
    // sound data.
    if (p->IgnoreLoopInfo) return;
    // Milliseconds come first: when both pairs are set, the sample pair is not used.
    if (p->LoopAreaStartMs != p->LoopAreaEndMs)
        Sound_SetLoopAreaMs(p->LoopAreaStartMs, p->LoopAreaEndMs, handle, noWait);
    else if (p->LoopAreaStartSample != p->LoopAreaEndSample)
        Sound_SetLoopAreaSamples(p->LoopAreaStartSample, p->LoopAreaEndSample, handle, noWait);
}

// The image as the one part of a stream handle, ready to play; the union handle lends its stream buffer.
int LoadStreamFromImage(SOUND_LOAD_PARAM* param, int handle, const void* image, size_t imageSize, int unionHandle,
                        int noWait)
{
    // The 0 after the size is the part's loop setting, here play once; the intro-and-loop loads
    // below pass -1 for a part that repeats.
    if (Sound_AddStreamPartFromMemImageWithParam(param, image, imageSize, 0, handle, param->DataType, unionHandle,
                                                 noWait) < 0)
        return -1;
    // Playback is set up once the part exists, and the loop area is put on the handle after that.
    Sound_SetupStreamPlayback(handle, noWait);
    ApplyLoopArea(param, handle, noWait);
    return 0;
}

// The sound read as a soft sound and changed in pitch or length into the
// handle; 0, -1 when it cannot be read, else -1 - the failed step.
int LoadChanged(const SOUND_LOAD_PARAM* param, int handle, const wchar_t* path, const void* image, size_t imageSize,
                int bufferCount, int noWait)
{
    // One of path and image is null, depending on whether the sound comes from a file or from
    // memory.
    int soft = Sound_LoadSoftSoundWithParam(param, path, image, imageSize, 0);
    if (soft == -1) return -1;
    int result = Sound_LoadWithPitchAndTimeStretch(handle, param, soft, bufferCount, noWait);
    // The soft sound is only the source for the change, so it goes whether or not the change
    // worked.
    DeleteSoftSoundHandle(soft);
    // Moves the failure codes down by one to keep -1 for "could not be read". A step that returned
    // -2 leaves here as -3, and the callers print -(-3 + 1) = 2 again.
    return result < 0 ? result - 1 : 0;
}

// Loads a file image into an existing, empty handle: decoded whole into the
// buffers, or streamed when the settings ask for it, the data carries loop
// points, it lasts more than three minutes or the buffers cannot be made.
int LoadSoundMemByMemImageBase(const SOUND_LOAD_PARAM* loadParam, int handle, const void* image, size_t imageSize,
                               int bufferCount, int unionHandle, int noWait)
{
    // Too many buffers are an error here, whereas zero or fewer are raised to one on the next
    // line. Sound_LoadFileCore clamps its count before calling, so file loads do not fail on this
    // test.
    if (bufferCount > SOUND_BUFFER_MAX) return -1;
    bufferCount = ClampBufferCount(bufferCount);
    // A pitch or length change takes its own path before the data type is looked at.
    if (loadParam->PitchEnabled || loadParam->TimeStretchEnabled) {
        int result = LoadChanged(loadParam, handle, nullptr, image, imageSize, bufferCount, noWait);
        if (result == -1) Log_AddFormatW(L"LoadSoundMemByMemImageBase Error 1");
        if (result < -1) Log_AddFormatW(L"LoadSoundMemByMemImageBase Error %d", -(result + 1));
        return result < 0 ? -1 : 0;
    }
    // The data type and the loop area may be changed further down, so the work is done on a copy
    // and the caller's parameters stay as they were.
    SOUND_LOAD_PARAM copy = *loadParam;
    SOUND_LOAD_PARAM* param = &copy;
    // A load that asks for streaming never decodes the image whole here.
    if (param->DataType != 0) return LoadStreamFromImage(param, handle, image, imageSize, unionHandle, noWait);
    WAVEFORMATEX format;
    void* pcm = nullptr;
    int64_t pcmSize = 0;
    int64_t loop[2];
    if (DecodeImage(param, image, imageSize, &format, &pcm, &pcmSize, loop) < 0) return -1;
    // The PCM block belongs to this function until the record takes it, so each way out before
    // that point has to free it.
    if (!IsPlayableFormat(format)) {
        Log_AddFormatW(L"音声ファイルのＰＣＭへの変換に失敗しました");
        Memory_Free(pcm);
        return -1;
    }
    bool loops = loop[0] >= 0 && loop[1] >= 0;
    // PcmSize in the record is an int, hence the first limit. The second divides in whole seconds:
    // 16-bit stereo at 44100 Hz runs at 176400 bytes a second, so against a limit of 180 a sound
    // streams from 181 * 176400 = 31928400 bytes. The test for zero guards the division.
    bool longSound = pcmSize > INT32_MAX ||
                     (format.nAvgBytesPerSec > 0 && pcmSize / format.nAvgBytesPerSec > SOUND_STREAM_SECONDS);
    // The order matters: buffers are only attempted for a sound that neither loops nor is too
    // long, and a failed attempt is not an error but one more reason to stream.
    if (loops || longSound ||
        Sound_CreateHandleBuffers(&format, static_cast<uint32_t>(pcmSize), SOUND_KIND_NORMAL, bufferCount, handle, -1,
                                  noWait) < 0) {
        // The decoded samples are of no use to a stream, which works from the file image again.
        Memory_Free(pcm);
        param->DataType = 2;
        // Points found in the data become the load's own area, in samples. DecodeImage reports
        // them only when the parameters named no area, so the millisecond pair is equal here and
        // ApplyLoopArea takes the sample pair.
        if (loops) {
            param->LoopAreaStartSample = loop[0];
            param->LoopAreaEndSample = loop[1];
        }
        return LoadStreamFromImage(param, handle, image, imageSize, unionHandle, noWait);
    }
    SOUND_HANDLE_RECORD* r = RecordNoWait(handle);
    // The count lives in its own allocation because every handle duplicated from this one points
    // to the same counter and the same PCM block.
    int* count = r != nullptr ? static_cast<int*>(Memory_Alloc(sizeof(int), HV_HERE)) : nullptr;
    if (count == nullptr) {
        Log_AddFormatW(L"サウンドデータの参照数を保存するメモリ領域の確保に失敗しました");
        Memory_Free(pcm);
        return -1;
    }
    // From here the record holds the PCM block and its count, so a failed copy below returns
    // without freeing them.
    r->Frequency = static_cast<int>(format.nSamplesPerSec);
    r->Format = format;
    r->PcmData = pcm;
    r->PcmSize = static_cast<int>(pcmSize);
    r->PcmRefCount = count;
    *count = 1;
    if (CopyPcmIntoBuffers(r) < 0) return -1;
    ApplyLoopArea(param, handle, noWait);
    return 0;
}

// The side-car loop file's points as the load's loop area, when the load names none.
void ApplyLoopTextFile(SOUND_LOAD_PARAM* param, const wchar_t* path)
{
    // Loop points already in the parameters outrank the side-car file, and a load that ignores
    // loop information does not look for it.
    if (LoopAreaSet(param) || param->IgnoreLoopInfo) return;
    wchar_t name[LOOP_FILE_NAME_UNITS];
    int start = 0, end = 0;
    // The name buffer's size is again passed in bytes. No usable side-car file simply leaves the
    // parameters unchanged.
    if (Sound_MakeLoopTextFileName(path, name, sizeof(name)) < 0 || Sound_ReadLoopTextFile(name, &start, &end) < 0)
        return;
    param->LoopAreaStartSample = start;
    param->LoopAreaEndSample = end;
    // A sound with a loop area is streamed, so a whole load is switched over. A data type the
    // caller chose is kept.
    if (param->DataType == 0) param->DataType = STREAM_DATA_COMPRESSED;
}

// Shared by the direct load and the loader thread. It fills a handle that already exists and
// leaves deleting it after a failure to the caller.
int Sound_LoadFileCore(const SOUND_LOAD_PARAM* loadParam, int handle, const wchar_t* path, int bufferCount,
                       int unionHandle, int noWait)
{
    SOUND_LOAD_PARAM copy = *loadParam;
    SOUND_LOAD_PARAM* param = &copy;
    // Has to come before the tests below, because it may turn a whole load into a streamed one.
    ApplyLoopTextFile(param, path);
    // A pitch or length change is made from the file itself, even when a streaming data type is
    // set.
    if (param->PitchEnabled || param->TimeStretchEnabled) {
        int result = LoadChanged(param, handle, path, nullptr, 0, ClampBufferCount(bufferCount), noWait);
        if (result == -1) Log_AddFormatW(L"Sound File Load Error 2 : %s", path);
        if (result < -1) Log_AddFormatW(L"Sound File Setup Error %d : %s", -(result + 1), path);
        // The inner memory load has applied the loop area.
        return result < 0 ? -1 : 0;
    }
    // Streams open the file by its path, so it is not read into memory first.
    if (param->DataType != 0) {
        if (Sound_AddStreamPartFromFileWithParam(param, path, 0, handle, param->DataType, unionHandle, noWait) < 0)
            return -1;
        Sound_SetupStreamPlayback(handle, noWait);
        ApplyLoopArea(param, handle, noWait);
        return 0;
    }
    void* image = nullptr;
    size_t size = 0;
    if (Sound_ReadWholeFile(path, &image, &size, 1) < 0) {
        Log_AddFormatW(L"Sound File Load Error : %s", path);
        return -1;
    }
    // The file read whole loads as an image of its own, without the union handle.
    int result = LoadSoundMemByMemImageBase(param, handle, image, size, ClampBufferCount(bufferCount), -1, noWait);
    if (result < 0) Log_AddFormatW(L"Sound File Setup Error : %s", path);
    // Freed on success and on failure alike, since the image was made only for this load.
    Memory_Free(image);
    return result;
}

// The end of a load that ran on a loader thread: the result is stored, the
// pending load finished, and a failed handle deleted.
void FinishQueuedLoad(int handle, int result, int deleteOnFailure)
{
    // The lookup must not wait, as this handle's load is still pending until the call to
    // Handle_FinishPendingAsyncLoad below.
    SOUND_HANDLE_RECORD* r = RecordNoWait(handle);
    if (r != nullptr) {
        // Set only for a sound made from raw PCM, whose WAVE image had to live until the loader
        // thread was done with it. Clearing the pointer keeps the record from naming freed memory.
        if (r->OwnedImage != nullptr) Memory_Free(r->OwnedImage);
        r->OwnedImage = nullptr;
        // Stored before the load is marked finished, so that code which waited for the load finds
        // the result in place.
        r->Header.LoadResult = result;
    }
    Handle_FinishPendingAsyncLoad(handle);
    // Deletion comes after the pending load has been closed. A handle the application passed in
    // itself is kept, with its failure readable in LoadResult.
    if (result < 0 && deleteOnFailure) Handle_Delete(handle);
}

// Values come out in exactly the order Sound_LoadFileWithParam put them in; each getter moves the
// cursor on, so a change on one side needs the same change on the other.
void LoadFileRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    const void* param = AsyncLoad_GetBlock(area, &cursor, &size);
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    int bufferCount = AsyncLoad_GetInt(area, &cursor);
    int unionHandle = AsyncLoad_GetInt(area, &cursor);
    // A parameter block of another size is not interpreted; the load counts as failed and the
    // handle is deleted. The final 1 is the no-wait flag, needed because the handle's own load is
    // still running.
    int result = size == sizeof(SOUND_LOAD_PARAM) ? Sound_LoadFileCore(static_cast<const SOUND_LOAD_PARAM*>(param),
                                                                       handle, path, bufferCount, unionHandle, 1)
                                                  : -1;
    FinishQueuedLoad(handle, result, 1);
}

// Unpacks what LoadMemImage queued, in the same order.
void LoadMemImageRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    const void* param = AsyncLoad_GetBlock(area, &cursor, &size);
    int create = AsyncLoad_GetInt(area, &cursor);
    int handle = AsyncLoad_GetInt(area, &cursor);
    // Only the address of the image was queued, not its bytes, so the memory must stay valid until
    // this request has run.
    const void* image = AsyncLoad_GetPointer(area, &cursor);
    size_t imageSize = static_cast<size_t>(AsyncLoad_GetSize(area, &cursor));
    int bufferCount = AsyncLoad_GetInt(area, &cursor);
    int unionHandle = AsyncLoad_GetInt(area, &cursor);
    int result = size == sizeof(SOUND_LOAD_PARAM)
                     ? LoadSoundMemByMemImageBase(static_cast<const SOUND_LOAD_PARAM*>(param), handle, image,
                                                  imageSize, bufferCount, unionHandle, 1)
                     : -1;
    // The create flag decides about deletion: a handle made for this load goes away on failure, a
    // handle supplied by the caller stays.
    FinishQueuedLoad(handle, result, create);
}

// After the shared parameters and handle, the two paths follow in the order intro, loop, as packed
// by Sound_LoadIntroLoopFileWithParam.
void LoadIntroLoopFileRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    const void* param = AsyncLoad_GetBlock(area, &cursor, &size);
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* intro = AsyncLoad_GetStringW(area, &cursor);
    const wchar_t* loop = AsyncLoad_GetStringW(area, &cursor);
    int result = size == sizeof(SOUND_LOAD_PARAM)
                     ? Sound_LoadIntroLoopFileCore(static_cast<const SOUND_LOAD_PARAM*>(param), handle, intro, loop, 1)
                     : -1;
    FinishQueuedLoad(handle, result, 1);
}

// Like the file version, but each part is an address with its size. Both images must remain in
// memory until the load is finished.
void LoadIntroLoopMemImageRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    size_t size = 0;
    const void* param = AsyncLoad_GetBlock(area, &cursor, &size);
    int handle = AsyncLoad_GetInt(area, &cursor);
    const void* intro = AsyncLoad_GetPointer(area, &cursor);
    size_t introSize = static_cast<size_t>(AsyncLoad_GetSize(area, &cursor));
    const void* loop = AsyncLoad_GetPointer(area, &cursor);
    size_t loopSize = static_cast<size_t>(AsyncLoad_GetSize(area, &cursor));
    int result = size == sizeof(SOUND_LOAD_PARAM)
                     ? Sound_LoadIntroLoopMemImageCore(static_cast<const SOUND_LOAD_PARAM*>(param), handle, intro,
                                                       introSize, loop, loopSize, 1)
                     : -1;
    FinishQueuedLoad(handle, result, 1);
}

// An intro-and-loop handle made now by the core, or queued with the packed
// sources after the parameters and the handle; the handle or -1.
template <typename CORE, typename PACK>
int LoadIntroLoop(const SOUND_LOAD_PARAM* param, int async, ASYNC_LOAD_CALLBACK request, CORE core, PACK pack)
{
    // Tested before a handle is made, so nothing has to be undone when the output is not ready.
    if (!Sound_Platform_IsOutputReady()) return -1;
    int handle = Sound_AddHandle(param->Is3D, param->KeepOnDeleteAll, 0);
    if (handle == -1) return -1;
    if (async) {
        int queued = Handle_QueueAsyncRequest(handle, request, [&](uint8_t* area, int* cursor) {
            // This order is the contract with the two request functions above: parameter block,
            // handle, then whatever pack adds.
            AsyncLoad_PutBlock(area, cursor, param, sizeof(*param));
            AsyncLoad_PutInt(area, cursor, handle);
            pack(area, cursor);
        });
        // The handle is returned while its load may still be running. A load that fails later
        // deletes it from the loader thread.
        if (queued == 0) return handle;
        Handle_Delete(handle);
        return -1;
    }
    if (core(handle) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

// The memory-image load; ownsImage hands a WAVE image made here to the load,
// which frees it when it no longer needs it.
int LoadMemImage(const SOUND_LOAD_PARAM* param, int create, int handle, const void* image, size_t size,
                 int bufferCount, int unionHandle, int async, int noWait, void* ownedImage)
{
    if (!Sound_Platform_IsOutputReady()) {
        if (ownedImage != nullptr) Memory_Free(ownedImage);
        return -1;
    }
    // Without create the handle passed in is used as it is, and the record lookup below turns an
    // invalid one into -1.
    if (create) handle = Sound_AddHandle(param->Is3D, param->KeepOnDeleteAll, noWait);
    SOUND_HANDLE_RECORD* r = handle != -1 ? RecordNoWait(handle) : nullptr;
    if (r == nullptr) {
        if (ownedImage != nullptr) Memory_Free(ownedImage);
        return -1;
    }
    // A no-wait call loads directly even when async is set.
    if (async && !noWait) {
        // Must be stored before the request is queued: the loader thread may finish first, and
        // FinishQueuedLoad frees the image through this field.
        r->OwnedImage = ownedImage;
        int queued = Handle_QueueAsyncRequest(handle, LoadMemImageRequest, [&](uint8_t* area, int* cursor) {
            // LoadMemImageRequest reads these values back in this order.
            AsyncLoad_PutBlock(area, cursor, param, sizeof(*param));
            AsyncLoad_PutInt(area, cursor, create);
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutPointer(area, cursor, image);
            AsyncLoad_PutSize(area, cursor, size);
            AsyncLoad_PutInt(area, cursor, bufferCount);
            AsyncLoad_PutInt(area, cursor, unionHandle);
        });
        // A caller that supplied the handle gets 0 for success, since it already knows the handle.
        if (queued == 0) return create ? handle : 0;
        if (create) Handle_Delete(handle);
        return -1;
    }
    int result = LoadSoundMemByMemImageBase(param, handle, image, size, bufferCount, unionHandle, noWait);
    // ownedImage and image are the same block for a PCM load, so it can only go after the load has
    // returned.
    if (ownedImage != nullptr) Memory_Free(ownedImage);
    // Matches the no-wait Sound_AddHandle above. No queued request will close the pending load of
    // this handle, so it is done here, before the handle is returned or deleted.
    if (create && noWait) Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) {
        if (create) Handle_Delete(handle);
        return -1;
    }
    return create ? handle : 0;
}

// The global creation settings are read at the moment of the call, so changing them afterwards
// does not alter a load that is already queued.
int LoadFileWithDefaults(const wchar_t* path, int bufferCount, int unionHandle)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return Sound_LoadFileWithParam(&param, path, bufferCount, unionHandle, System_GetAsyncLoadFlag(), 0);
}

// Passes create as 1 with -1 in place of a handle, so each call makes a new one.
int LoadMemImageWithDefaults(const void* image, size_t size, int bufferCount, int unionHandle)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return Sound_LoadFromMemImageWithParam(&param, 1, -1, image, size, bufferCount, unionHandle,
                                           System_GetAsyncLoadFlag(), 0);
}

// The samples are copied into the WAVE image before anything is queued, so the caller's PCM is no
// longer needed after the return, even for a load on the loader thread.
int LoadPcmImage(const SOUND_LOAD_PARAM* param, const void* pcm, size_t size, const void* format, uint32_t formatSize,
                 int bufferCount, int async)
{
    void* image = nullptr;
    size_t imageSize = 0;
    if (Sound_MakeWaveImage(&image, &imageSize, format, formatSize, pcm, size) < 0) return -1;
    // The image is passed twice, once as the data to load and once as the block to free
    // afterwards.
    return LoadMemImage(param, 1, -1, image, imageSize, bufferCount, -1, async, 0, image);
}

// Checking the type first keeps a handle of another kind from being deleted through the wrong
// function; it yields -1 and stays alive.
int DeleteOfType(int handle, int type)
{
    if (!Handle_HasType(handle, type)) return -1;
    return Handle_Delete(handle);
}

} // namespace

// ---- Internal operations --------------------------------------------------------------------------

void Sound_InitLoadParam(SOUND_LOAD_PARAM* p)
{
    const SOUND_MODULE_STATE& s = SoundState;
    // The one field not taken from the creation settings: handles made with these defaults do not
    // outlive a delete-all.
    p->KeepOnDeleteAll = 0;
    p->Is3D = s.Create3D;
    p->DataType = s.CreateDataType;
    p->PitchEnabled = s.CreatePitchEnabled;
    p->PitchRate = s.CreatePitchRate;
    p->TimeStretchEnabled = s.CreateTimeStretchEnabled;
    p->TimeStretchRate = s.CreateTimeStretchRate;
    p->LoopAreaStartMs = s.CreateLoopStartMs;
    p->LoopAreaEndMs = s.CreateLoopEndMs;
    p->LoopAreaStartSample = s.CreateLoopStartSample;
    p->LoopAreaEndSample = s.CreateLoopEndSample;
    p->IgnoreLoopInfo = s.CreateIgnoreLoopInfo;
    p->DisabledDecoders = s.CreateDisabledDecoders;
    p->ConvertOption1 = s.CreateConvertOption1;
    p->ConvertOption2 = s.CreateConvertOption2;
    bool areaSet = p->LoopAreaStartMs != p->LoopAreaEndMs || p->LoopAreaStartSample != p->LoopAreaEndSample;
    // A loop area calls for streaming, so a whole load is turned into a streamed one, unless loop
    // information is ignored and the area would have no effect anyway.
    if (p->DataType == 0 && areaSet && !p->IgnoreLoopInfo) p->DataType = 2;
}

// The new handle, or -1. The union handle concerns stream handles only.
int Sound_LoadFileWithParam(const SOUND_LOAD_PARAM* param, const wchar_t* path, int bufferCount, int unionHandle,
                            int async, int noWait)
{
    if (!Sound_Platform_IsOutputReady() || path == nullptr) return -1;
    wchar_t fullPath[FULL_PATH_UNITS];
    // Made absolute before queuing, so a later change of the current directory cannot make the
    // loader thread open a different file.
    File_MakeAbsolutePathW(path, fullPath, sizeof(fullPath), nullptr);
    int handle = Sound_AddHandle(param->Is3D, param->KeepOnDeleteAll, noWait);
    if (handle == -1) return -1;
    if (async && !noWait) {
        // The local path buffer is gone once this function returns, so its text is packed rather
        // than its address. LoadFileRequest reads the same sequence.
        int queued = Handle_QueueAsyncRequest(handle, LoadFileRequest, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutBlock(area, cursor, param, sizeof(*param));
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutStringW(area, cursor, fullPath);
            AsyncLoad_PutInt(area, cursor, bufferCount);
            AsyncLoad_PutInt(area, cursor, unionHandle);
        });
        if (queued == 0) return handle;
        Handle_Delete(handle);
        return -1;
    }
    int result = Sound_LoadFileCore(param, handle, fullPath, bufferCount, unionHandle, noWait);
    // Nothing was queued for a no-wait handle, so its pending load is closed here, ahead of a
    // possible delete.
    if (noWait) Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

// With create a new handle is made and returned; without, the image loads into handle (0 or -1).
// The union handle concerns stream handles only.
int Sound_LoadFromMemImageWithParam(const SOUND_LOAD_PARAM* param, int create, int handle, const void* image,
                                    size_t size, int bufferCount, int unionHandle, int async, int noWait)
{
    return LoadMemImage(param, create, handle, image, size, bufferCount, unionHandle, async, noWait, nullptr);
}

// The intro once, then the loop part endlessly, from files; the new handle or -1.
int Sound_LoadIntroLoopFileWithParam(const SOUND_LOAD_PARAM* param, const wchar_t* intro, const wchar_t* loop,
                                     int async)
{
    if (intro == nullptr || loop == nullptr) return -1;
    wchar_t introPath[FULL_PATH_UNITS], loopPath[FULL_PATH_UNITS];
    // Absolute paths are needed only when the files are opened later on the loader thread. The
    // direct load uses the paths as given and leaves both arrays unset; that works because
    // LoadIntroLoop does not call pack then.
    if (async) {
        File_MakeAbsolutePathW(intro, introPath, sizeof(introPath), nullptr);
        File_MakeAbsolutePathW(loop, loopPath, sizeof(loopPath), nullptr);
    }
    return LoadIntroLoop(
        param, async, LoadIntroLoopFileRequest,
        [&](int handle) { return Sound_LoadIntroLoopFileCore(param, handle, intro, loop, 0); },
        [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutStringW(area, cursor, introPath);
            AsyncLoad_PutStringW(area, cursor, loopPath);
        });
}

// With async the request holds only the addresses and sizes of both images.
int Sound_LoadIntroLoopMemImageWithParam(const SOUND_LOAD_PARAM* param, const void* intro, size_t introSize,
                                         const void* loop, size_t loopSize, int async)
{
    if (intro == nullptr || loop == nullptr) return -1;
    return LoadIntroLoop(
        param, async, LoadIntroLoopMemImageRequest,
        [&](int handle) {
            return Sound_LoadIntroLoopMemImageCore(param, handle, intro, introSize, loop, loopSize, 0);
        },
        [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutPointer(area, cursor, intro);
            AsyncLoad_PutSize(area, cursor, introSize);
            AsyncLoad_PutPointer(area, cursor, loop);
            AsyncLoad_PutSize(area, cursor, loopSize);
        });
}

// The intro as part 1 played once and the loop as part 2 repeating endlessly,
// both in the parameters' data type; 0 or -1.
int Sound_LoadIntroLoopFileCore(const SOUND_LOAD_PARAM* param, int handle, const wchar_t* intro, const wchar_t* loop,
                                int noWait)
{
    SOUND_LOAD_PARAM p = *param;
    // The parts play in the order they are added, so the intro has to come first. The 0 plays it
    // once, and the -1 on the next call repeats the loop part without end.
    if (Sound_AddStreamPartFromFileWithParam(&p, intro, 0, handle, p.DataType, -1, noWait) < 0) return -1;
    if (Sound_AddStreamPartFromFileWithParam(&p, loop, -1, handle, p.DataType, -1, noWait) < 0) return -1;
    // Set up only when both parts are in place. A failure at any step leaves the handle to the
    // caller, which deletes it.
    return Sound_SetupStreamPlayback(handle, noWait);
}

// Same steps as the file version, with the parts taken from memory.
int Sound_LoadIntroLoopMemImageCore(const SOUND_LOAD_PARAM* param, int handle, const void* intro, size_t introSize,
                                    const void* loop, size_t loopSize, int noWait)
{
    SOUND_LOAD_PARAM p = *param;
    if (Sound_AddStreamPartFromMemImageWithParam(&p, intro, introSize, 0, handle, p.DataType, -1, noWait) < 0)
        return -1;
    if (Sound_AddStreamPartFromMemImageWithParam(&p, loop, loopSize, -1, handle, p.DataType, -1, noWait) < 0)
        return -1;
    return Sound_SetupStreamPlayback(handle, noWait);
}

// The header of a WAVE file up to its data: RIFF form, or RF64 when the RIFF
// sizes would not fit 32 bits; the header's size in bytes.
uint32_t Sound_WriteWaveHeader(uint8_t* p, const void* format, uint32_t formatSize, uint64_t dataSize)
{
    // A plain header takes 12 bytes for RIFF and WAVE, 8 + formatSize for "fmt " and 8 for the
    // head of "data", which is 28 + formatSize. The sum is done in 64 bits, so it cannot wrap.
    bool rf64 = dataSize + formatSize + 28 > RIFF_LIMIT;
    // RF64 adds a "ds64" chunk of 8 + 28 = 36 bytes, hence 64. A 16-byte format gives headers of
    // 44 and 80 bytes.
    uint32_t header = rf64 ? 64 + formatSize : 28 + formatSize;
    uint64_t total = header + dataSize;
    uint8_t* start = p;
    if (rf64) {
        uint16_t blockAlign;
        // In a wave format the block align follows two 16-bit and two 32-bit fields, at byte 12,
        // so the format must have at least 14 bytes. memcpy avoids assuming that it is aligned.
        memcpy(&blockAlign, static_cast<const uint8_t*>(format) + 12, 2);
        memcpy(p, "RF64", 4);
        // All ones in a 32-bit size field tell the reader to take the real size from the "ds64"
        // chunk.
        WriteLe32(p + 4, 0xFFFFFFFFu);
        memcpy(p + 8, "WAVEds64", 8);
        // Length of the "ds64" body: three 64-bit values and one 32-bit count, 3 * 8 + 4 = 28.
        WriteLe32(p + 16, 28);
        // RIFF sizes leave out the first 8 bytes, the tag and the size field itself.
        WriteLe64(p + 20, total - 8);
        WriteLe64(p + 28, dataSize);
        // Number of frames; 0 when the format has no block align to divide by.
        WriteLe64(p + 36, blockAlign != 0 ? dataSize / blockAlign : 0);
        // No table of further chunk sizes follows.
        WriteLe32(p + 44, 0);
        // 12 bytes of RF64 and WAVE plus the 36-byte "ds64" chunk.
        p += 48;
    } else {
        memcpy(p, "RIFF", 4);
        // With 1000 bytes of data and a 16-byte format the header is 44, the total 1044 and the
        // size written here 1036.
        WriteLe32(p + 4, static_cast<uint32_t>(total - 8));
        memcpy(p + 8, "WAVE", 4);
        p += 12;
    }
    memcpy(p, "fmt ", 4);
    WriteLe32(p + 4, formatSize);
    memcpy(p + 8, format, formatSize);
    p += 8 + formatSize;
    memcpy(p, "data", 4);
    WriteLe32(p + 4, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(dataSize));
    // Measured from the bytes really written; it equals the header size computed at the top and is
    // where the caller puts the samples.
    return static_cast<uint32_t>(p + 8 - start);
}

// Wraps PCM in a WAVE image (the header above, then the data).
int Sound_MakeWaveImage(void** image, size_t* imageSize, const void* format, uint32_t formatSize, const void* data,
                        uint64_t dataSize)
{
    // Must stay the same test as in Sound_WriteWaveHeader, because the block is sized from this
    // result and the header is written by the other. A mismatch would put 36 bytes too many or too
    // few in the block.
    bool rf64 = dataSize + formatSize + 28 > RIFF_LIMIT;
    uint64_t total = (rf64 ? 64ull : 28ull) + formatSize + dataSize;
    // In a 32-bit build a total beyond SIZE_MAX would be cut short by the cast, so it counts as a
    // failed allocation.
    uint8_t* block =
        total <= SIZE_MAX ? static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(total), HV_HERE)) : nullptr;
    if (block == nullptr) {
        Log_AddTextW(L"仮WAVEファイルイメージ用のメモリ確保に失敗しました\n");
        return -1;
    }
    uint32_t header = Sound_WriteWaveHeader(block, format, formatSize, dataSize);
    // Data may be null when the size is 0. On success the image belongs to the caller, who frees
    // it with Memory_Free.
    if (dataSize > 0) memcpy(block + header, data, static_cast<size_t>(dataSize));
    *image = block;
    *imageSize = static_cast<size_t>(total);
    return 0;
}

// Makes the handle's buffers: the first new (or a duplicate of the source
// handle's first), the others duplicates of it where the output can share.
int Sound_CreateHandleBuffers(const WAVEFORMATEX* format, uint32_t byteSize, int kind, int count, int handle,
                              int sourceHandle, int noWait)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecordNoOutputCheck(handle, noWait);
    SOUND_HANDLE_RECORD* source =
        sourceHandle != -1 ? Sound_GetHandleRecordNoOutputCheck(sourceHandle, noWait) : nullptr;
    // A source handle can only be combined with the normal kind, since a stream has no finished
    // buffer to duplicate.
    if (r == nullptr || (sourceHandle != -1 && (source == nullptr || kind != SOUND_KIND_NORMAL))) return -1;
    // A stream handle has a single buffer, whatever count says.
    if (kind == SOUND_KIND_STREAM) {
        if (SoundBuffer_Create(&r->Buffers[0], byteSize, format, nullptr, r->Is3D) < 0) {
            Log_AddTextW(L"ストリーム風サウンドバッファの作成に失敗しました\n");
            return -1;
        }
        r->BufferCount = 1;
        r->Kind = kind;
        return 0;
    }
    // The new buffers have to match the source's samples, so its format and size replace the ones
    // passed in.
    if (source != nullptr) {
        format = &source->Format;
        byteSize = static_cast<uint32_t>(source->PcmSize);
    }
    int made = 0;
    for (int i = 0; i < count; i++) {
        SOUND_BUFFER_RECORD* b = &r->Buffers[i];
        // With a source every buffer is duplicated from the source's first one; without, the first
        // has nothing to copy and the later ones follow buffer 0 of this handle.
        const SOUND_BUFFER_RECORD* from = source != nullptr ? &source->Buffers[0] : i > 0 ? &r->Buffers[0] : nullptr;
        if (from != nullptr && SoundBuffer_Duplicate(b, from, r->Is3D) == 0) {
            made++;
            continue;
        }
        // Only the first buffer may be created afresh. If four are wanted and the third cannot be
        // duplicated, the loop ends with two and the call still succeeds.
        if (i > 0) break;
        // Also reached when duplicating the source's buffer failed. The buffer has no samples yet;
        // CopyPcmIntoBuffers fills it later.
        if (SoundBuffer_Create(b, byteSize, format, nullptr, r->Is3D) < 0) {
            Log_AddTextW(L"DirectSoundBuffer の作成に失敗しました\n");
            return -1;
        }
        made++;
    }
    // Holds the number really made, which can be lower than count, so loops over the buffers must
    // use this field.
    r->BufferCount = made;
    r->Kind = kind;
    return 0;
}

// ---- Public loads --------------------------------------------------------------------------------

int CreateSoundHandleFromFileW(const wchar_t* path, int bufferCount)
{
    return LoadFileWithDefaults(path, bufferCount, -1);
}

// The whole load runs inside the callback, so the converted path only has to last for that call.
int CreateSoundHandleFromFile(const char* path, int bufferCount)
{
    return CharCode_CallWithWide(path, [&](const wchar_t* w) { return CreateSoundHandleFromFileW(w, bufferCount); });
}

// Same as above with the path's length passed to the conversion.
int CreateSoundHandleFromFileLen(const char* path, size_t length, int bufferCount)
{
    return CharCode_CallWithWideLen(path, length,
                                    [&](const wchar_t* w) { return CreateSoundHandleFromFileW(w, bufferCount); });
}

int CreateSoundHandleFromFileExW(const wchar_t* path, int bufferCount, int unionHandle)
{
    return LoadFileWithDefaults(path, bufferCount, unionHandle);
}

int CreateSoundHandleFromFileEx(const char* path, int bufferCount, int unionHandle)
{
    return CharCode_CallWithWide(
        path, [&](const wchar_t* w) { return CreateSoundHandleFromFileExW(w, bufferCount, unionHandle); });
}

int CreateSoundHandleFromFileExLen(const char* path, size_t length, int bufferCount, int unionHandle)
{
    return CharCode_CallWithWideLen(
        path, length, [&](const wchar_t* w) { return CreateSoundHandleFromFileExW(w, bufferCount, unionHandle); });
}

// Another name for the Ex form with the same arguments; the two variants below forward in the same
// way.
int CreateSoundHandleFromFileWithUnionW(const wchar_t* path, int bufferCount, int unionHandle)
{
    return CreateSoundHandleFromFileExW(path, bufferCount, unionHandle);
}

int CreateSoundHandleFromFileWithUnion(const char* path, int bufferCount, int unionHandle)
{
    return CreateSoundHandleFromFileEx(path, bufferCount, unionHandle);
}

int CreateSoundHandleFromFileWithUnionLen(const char* path, size_t length, int bufferCount, int unionHandle)
{
    return CreateSoundHandleFromFileExLen(path, length, bufferCount, unionHandle);
}

// With asynchronous loading switched on, the image must stay in memory until the handle's load has
// finished, because only its address is queued.
int CreateSoundHandleFromMemImage(const void* image, size_t size, int bufferCount)
{
    return LoadMemImageWithDefaults(image, size, bufferCount, -1);
}

int CreateSoundHandleFromMemImageEx(const void* image, size_t size, int bufferCount, int unionHandle)
{
    return LoadMemImageWithDefaults(image, size, bufferCount, unionHandle);
}

int CreateSoundHandleFromMemImageWithUnion(const void* image, size_t size, int bufferCount, int unionHandle)
{
    return LoadMemImageWithDefaults(image, size, bufferCount, unionHandle);
}

// Wraps the PCM in a WAVE image that the load owns and frees.
int CreateSoundHandleFromPcm(const void* pcm, size_t size, const void* format, int formatSize)
{
    // 16 bytes is a wave format through its bits per sample, the shortest "fmt " body for PCM. The
    // test also turns away negative sizes before the cast to unsigned below.
    if (pcm == nullptr || format == nullptr || formatSize < 16) return -1;
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return LoadPcmImage(&param, pcm, size, format, static_cast<uint32_t>(formatSize), 1, System_GetAsyncLoadFlag());
}

// The soft sound's frames, loaded at once; -1 for a player. The frames are
// in memory already, so data type 3 (read from the source while playing) loads them whole.
int CreateSoundHandleFromSoftSound(int softSound, int bufferCount)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(softSound, 0);
    // A soft sound without frames is refused rather than made into an empty sound.
    if (r == nullptr || r->SampleCount <= 0) return -1;
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    if (param.DataType == 3) param.DataType = 0;
    // The byte size is frames times frame size: 1000 frames of 16-bit stereo make 4000 bytes. The
    // last 0 makes the load direct whatever the global asynchronous setting says.
    return LoadPcmImage(&param, r->Data, static_cast<size_t>(r->SampleCount * r->Format.nBlockAlign), &r->Format,
                        SOUND_WAVE_FORMAT_BYTES, bufferCount, 0);
}

// A new handle on the source's PCM block; -1 for a stream handle.
int DuplicateSoundHandle(int source, int bufferCount)
{
    SOUND_HANDLE_RECORD* from = Sound_GetHandleRecord(source, 0);
    // Only a normal handle has a PCM block to share.
    if (from == nullptr || from->Kind != SOUND_KIND_NORMAL) return -1;
    int handle = Sound_AddHandle(from->Is3D, from->KeepOnDeleteAll, 0);
    SOUND_HANDLE_RECORD* r = handle != -1 ? RecordNoWait(handle) : nullptr;
    if (r == nullptr) return -1;
    // Both handles point to one PCM block and one counter, so the samples are not copied here.
    r->Format = from->Format;
    r->PcmData = from->PcmData;
    r->PcmSize = from->PcmSize;
    r->PcmRefCount = from->PcmRefCount;
    // Counted before the buffers are made, so that on the failure paths below Handle_Delete meets
    // a record whose pointers and count already agree.
    if (r->PcmRefCount != nullptr) ++*r->PcmRefCount;
    // A 3D sound gets one buffer, whatever count was asked for.
    int count = from->Is3D ? 1 : ClampBufferCount(bufferCount);
    if (Sound_CreateHandleBuffers(&r->Format, static_cast<uint32_t>(r->PcmSize), SOUND_KIND_NORMAL, count, handle,
                                  source, 0) < 0) {
        Log_AddTextW(L"複製サウンドの DirectSoundBuffer の作成に失敗しました\n");
        Handle_Delete(handle);
        return -1;
    }
    // The duplicate starts at the rate of the format, not at a playback frequency set on the
    // source since.
    r->Frequency = static_cast<int>(r->Format.nSamplesPerSec);
    // Runs for duplicated and newly created buffers alike, as the first one may have had to be
    // created without samples.
    if (CopyPcmIntoBuffers(r) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

// The second argument is accepted but has no effect.
int DeleteSoundHandle(int handle, int)
{
    return DeleteOfType(handle, HANDLE_TYPE_SOUND);
}

// Deletes a plain soft sound; -1 for a player.
int DeleteSoftSoundHandle(int handle)
{
    // The type of the handle alone does not separate players from plain soft sounds, so the
    // record's IsPlayer flag is tested.
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetSoftSoundRecord(handle);
    if (r == nullptr || r->IsPlayer) return -1;
    return Handle_Delete(handle);
}

// Deletes a soft-sound player; -1 for a plain soft sound.
int DeleteSoftSoundPlayerHandle(int handle)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetSoftSoundRecord(handle);
    if (r == nullptr || !r->IsPlayer) return -1;
    return Handle_Delete(handle);
}

// One stream handle: the intro plays once, then the loop repeats endlessly; the handle or -1.
int CreateSoundHandleIntroLoopW(const wchar_t* introPath, const wchar_t* loopPath)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return Sound_LoadIntroLoopFileWithParam(&param, introPath, loopPath, System_GetAsyncLoadFlag());
}

// The second conversion runs inside the callback of the first, so both wide paths exist together
// when the load is called.
int CreateSoundHandleIntroLoop(const char* introPath, const char* loopPath)
{
    return CharCode_CallWithWide(introPath, [&](const wchar_t* intro) {
        return CharCode_CallWithWide(loopPath,
                                     [&](const wchar_t* loop) { return CreateSoundHandleIntroLoopW(intro, loop); });
    });
}

int CreateSoundHandleIntroLoopLen(const char* introPath, size_t introLength, const char* loopPath,
                                  size_t loopLength)
{
    return CharCode_CallWithWideLen(introPath, introLength, [&](const wchar_t* intro) {
        return CharCode_CallWithWideLen(loopPath, loopLength,
                                        [&](const wchar_t* loop) { return CreateSoundHandleIntroLoopW(intro, loop); });
    });
}

// The images stay the application's until the handle's load has finished.
int CreateSoundHandleIntroLoopFromMemImage(const void* introImage, size_t introSize, const void* loopImage,
                                           size_t loopSize)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return Sound_LoadIntroLoopMemImageWithParam(&param, introImage, introSize, loopImage, loopSize,
                                                System_GetAsyncLoadFlag());
}

// Works on the handle type for music, so a sound handle passed here gives -1 and is left alone.
int DeleteMusicHandle(int handle)
{
    return DeleteOfType(handle, HANDLE_TYPE_MUSIC);
}

} // namespace Harvo

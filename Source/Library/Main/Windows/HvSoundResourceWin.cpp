// Sound and music from program resources: the resource found by name and
// type is handed to the memory-image loaders (a music handle, a sound handle,
// or MIDI started as background music). Names and types of up to 0xFFFF are
// integer resource ids and pass unconverted in every string form.
// Calls: HvResource, HvWinAPIWrap, HvWindow, ../HvASyncLoad, ../HvHandle,
// ../HvSoundLoad, ../HvSoundMusic, ../HvSystem; reads the records of
// ../HvSound.
#include "HvWinAPIWrap.h"
#include "../HvResource.h"
#include "../HvSound.h"
#include "../HvSystem.h"

#include <cstring>

namespace Harvo {

namespace {

bool IsResourceId(const void* name)
{
    return reinterpret_cast<uintptr_t>(name) <= 0xFFFF;
}

// A resource name or type as UTF-16; ids and null stay as they are.
struct RESOURCE_NAME_W {
    APP_TEXT_W Converted;
    const wchar_t* Text = nullptr;
    int Convert(const char* name, size_t length)
    {
        if (IsResourceId(name)) {
            Text = reinterpret_cast<const wchar_t*>(name);
            return 0;
        }
        if (Converted.Convert(name, length) != 0) return -1;
        Text = Converted.Text;
        return 0;
    }
};

// Calls body with both strings as UTF-16; the length forms give lengths, the others run to the terminator.
template <typename BODY>
int WithWideNames(const char* name, size_t nameLength, const char* type, size_t typeLength, BODY body)
{
    RESOURCE_NAME_W wideName, wideType;
    if (wideName.Convert(name, nameLength) != 0 || wideType.Convert(type, typeLength) != 0) return -1;
    return body(wideName.Text, wideType.Text);
}

int LoadMusicResource(int handle, const wchar_t* name, const wchar_t* type, int noWait)
{
    void* data = nullptr;
    size_t size = 0;
    if (Music_GetRecord(handle, noWait) == nullptr || Window_LoadResourceData(name, type, &data, &size) < 0)
        return -1;
    return Music_LoadImageIntoHandle(handle, data, size, noWait);
}

// Packs a name or type: an id as an int, a string as itself.
void PutName(uint8_t* area, int* cursor, const wchar_t* name)
{
    AsyncLoad_PutInt(area, cursor, IsResourceId(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : -1);
    if (!IsResourceId(name)) AsyncLoad_PutStringW(area, cursor, name);
}

const wchar_t* GetName(const uint8_t* area, int* cursor)
{
    int id = AsyncLoad_GetInt(area, cursor);
    if (id >= 0) return reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(id));
    return AsyncLoad_GetStringW(area, cursor);
}

void MusicResourceRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* name = GetName(area, &cursor);
    const wchar_t* type = GetName(area, &cursor);
    int result = LoadMusicResource(handle, name, type, 1);
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, 1);
    if (m != nullptr) m->Header.LoadResult = result;
    Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) Handle_Delete(handle);
}

} // namespace

// ---- Music handles ---------------------------------------------------------------------------

int CreateMusicHandleFromResourceW(const wchar_t* name, const wchar_t* type)
{
    if (!SoundState.Started) return -1;
    Window_WaitWhileInactive();
    int handle = Handle_Create(HANDLE_TYPE_MUSIC, 0, -1);
    if (handle == -1) return -1;
    if (System_GetAsyncLoadFlag()) {
        int queued = Handle_QueueAsyncRequest(handle, MusicResourceRequest, [&](uint8_t* a, int* c) {
            AsyncLoad_PutInt(a, c, handle);
            PutName(a, c, name);
            PutName(a, c, type);
        });
        if (queued == 0) return handle;
        Handle_Delete(handle);
        return -1;
    }
    if (LoadMusicResource(handle, name, type, 0) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

int CreateMusicHandleFromResource(const char* name, const char* type)
{
    return WithWideNames(name, APP_TEXT_TO_TERMINATOR, type, APP_TEXT_TO_TERMINATOR,
                         [](const wchar_t* n, const wchar_t* t) { return CreateMusicHandleFromResourceW(n, t); });
}

int CreateMusicHandleFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength)
{
    return WithWideNames(name, nameLength, type, typeLength,
                         [](const wchar_t* n, const wchar_t* t) { return CreateMusicHandleFromResourceW(n, t); });
}

// ---- Sound handles -----------------------------------------------------------------------------

int CreateSoundHandleFromResourceW(const wchar_t* name, const wchar_t* type, int bufferCount)
{
    void* data = nullptr;
    size_t size = 0;
    if (Window_LoadResourceData(name, type, &data, &size) < 0) return -1;
    return CreateSoundHandleFromMemImageEx(data, size, bufferCount, -1);
}

int CreateSoundHandleFromResource(const char* name, const char* type, int bufferCount)
{
    return WithWideNames(name, APP_TEXT_TO_TERMINATOR, type, APP_TEXT_TO_TERMINATOR,
                         [&](const wchar_t* n, const wchar_t* t) { return CreateSoundHandleFromResourceW(n, t, bufferCount); });
}

int CreateSoundHandleFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                     int bufferCount)
{
    return WithWideNames(name, nameLength, type, typeLength,
                         [&](const wchar_t* n, const wchar_t* t) { return CreateSoundHandleFromResourceW(n, t, bufferCount); });
}

// ---- Background MIDI ---------------------------------------------------------------------------

int StartMusicFromResourceW(const wchar_t* name, const wchar_t* type, int playType)
{
    void* data = nullptr;
    size_t size = 0;
    if (Window_LoadResourceData(name, type, &data, &size) < 0) return -1;
    return PlayMusicFromMemImage(data, size, playType);
}

int StartMusicFromResource(const char* name, const char* type, int playType)
{
    return WithWideNames(name, APP_TEXT_TO_TERMINATOR, type, APP_TEXT_TO_TERMINATOR,
                         [&](const wchar_t* n, const wchar_t* t) { return StartMusicFromResourceW(n, t, playType); });
}

int StartMusicFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength, int playType)
{
    return WithWideNames(name, nameLength, type, typeLength,
                         [&](const wchar_t* n, const wchar_t* t) { return StartMusicFromResourceW(n, t, playType); });
}

} // namespace Harvo

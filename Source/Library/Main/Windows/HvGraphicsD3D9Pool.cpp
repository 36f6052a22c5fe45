// Direct3D 9 system-memory pools of plain surfaces and dynamic textures:
// entries reused by exact key, evicted by lowest use count when the pool is
// full, emptied 2000 ms after their last use. Owns D3D9SysMemSurfaces and
// D3D9SysMemTextures; main thread only (loader threads hand their calls
// over).
// Calls: HvD3D9Wrap, ../HvASyncLoad, ../HvClock.
#include "HvGraphicsD3D9Pool.h"
#include "../HvASyncLoad.h"
#include "../HvClock.h"
#include "../HvLog.h"
#include "../HvMemory.h"

#include <initializer_list>

namespace Harvo {

// Lends system-memory surfaces and textures by index from two fixed arrays, with one set of
// templates working both. An acquire looks for a free entry with the same key and otherwise fills
// an empty or evicted slot through the create function of its kind. Giving back only marks the
// entry free and stamps the time; the expiry releases it later. Count must equal the number of
// Valid entries, since the search stops after seeing that many. Calls from a worker are packed
// into a main-thread call and re-enter the same public functions with the flag at 0.
D3D9_SYSMEM_POOL<D3D9_SYSMEM_SURFACE_ENTRY> D3D9SysMemSurfaces;
D3D9_SYSMEM_POOL<D3D9_SYSMEM_TEXTURE_ENTRY> D3D9SysMemTextures;

namespace {

// Width and height compare as the 16-bit values the entries keep.
bool SameKey(const D3D9_SYSMEM_SURFACE_ENTRY& e, const D3D9_SYSMEM_SURFACE_ENTRY& key)
{
    return e.Width == key.Width && e.Height == key.Height && e.Format == key.Format;
}

bool SameKey(const D3D9_SYSMEM_TEXTURE_ENTRY& e, const D3D9_SYSMEM_TEXTURE_ENTRY& key)
{
    return e.Cube == key.Cube && e.MipLevels == key.MipLevels && e.Width == key.Width && e.Height == key.Height &&
           e.Format == key.Format;
}

// This overload and the texture one below let the templates create an object by entry type alone;
// a negative result means failure and leaves Object as it was.
int CreateObject(D3D9_SYSMEM_SURFACE_ENTRY* e)
{
    return Graphics_D3D9_CreateSysMemSurface(e);
}

int CreateObject(D3D9_SYSMEM_TEXTURE_ENTRY* e)
{
    return Graphics_D3D9_CreateSysMemTexture(e);
}

// Call it for a Valid entry only: Count drops by one each time, and a second call on the same
// entry would make Acquire stop its search too early. Width, Height and Format stay behind but
// mean nothing while Valid is 0.
template <typename ENTRY>
void Empty(D3D9_SYSMEM_POOL<ENTRY>& pool, ENTRY& e)
{
    Direct3D9Object_ReleaseAndClear(e.Object);
    e.Valid = 0;
    e.InUse = 0;
    e.UseCount = 0;
    pool.Count--;
}

// With keepInUse 1 the entries handed out survive; with 0 they go as well, and an index still held
// then finds no object.
template <typename ENTRY>
int FreeEntries(D3D9_SYSMEM_POOL<ENTRY>& pool, int keepInUse)
{
    for (ENTRY& e : pool.Entries) {
        if (e.Valid && !(keepInUse == 1 && e.InUse)) Empty(pool, e);
    }
    return 0;
}

// Among the free entries the one used least, the later one on a tie; -1 when every entry is in use.
template <typename ENTRY>
int Evict(D3D9_SYSMEM_POOL<ENTRY>& pool)
{
    // Starting at the largest value with a <= test lets a free entry of any UseCount qualify. Use
    // counts of 3, 1 and 1 in free slots 0 to 2 pick slot 2.
    uint32_t least = 0xFFFFFFFFu;
    int victim = -1;
    for (int i = 0; i < D3D9_SYSMEM_POOL_ENTRIES; i++) {
        const ENTRY& e = pool.Entries[i];
        if (e.Valid && !e.InUse && e.UseCount <= least) {
            least = e.UseCount;
            victim = i;
        }
    }
    if (victim >= 0) Empty(pool, pool.Entries[victim]);
    return victim;
}

template <typename ENTRY>
int Acquire(D3D9_SYSMEM_POOL<ENTRY>& pool, const ENTRY& key)
{
    int seen = 0, matches = 0, firstEmpty = -1, i = 0;
    // Stops once Count valid entries have passed, so a pool with few entries is not walked to its
    // end. With entries in slots 0, 1 and 3 and no match it leaves with i at 4 and firstEmpty at
    // 2.
    for (; i < D3D9_SYSMEM_POOL_ENTRIES && seen < pool.Count; i++) {
        ENTRY& e = pool.Entries[i];
        if (!e.Valid) {
            if (firstEmpty < 0) firstEmpty = i;
            continue;
        }
        seen++;
        if (!SameKey(e, key)) continue;
        matches++;
        if (!e.InUse) {
            e.UseCount++;
            e.InUse = 1;
            return i;
        }
        // Only matches in use get here: sixteen of them end the acquire with -1, which also keeps
        // one key from filling the pool.
        if (matches >= D3D9_SYSMEM_SAME_KEY_LIMIT) return -1;
    }
    // A full pool has no gap and must evict. Otherwise the first gap is taken; if none was met,
    // each slot passed was valid, so i equals Count and names the next unused slot: slots 0 to 2
    // taken give 3.
    int slot = pool.Count >= D3D9_SYSMEM_POOL_ENTRIES ? Evict(pool) : firstEmpty >= 0 ? firstEmpty : i;
    if (slot < 0) return -1;
    ENTRY& e = pool.Entries[slot];
    // The key has Valid at 0, and the slot keeps that until its object exists. FreeEntries below
    // therefore passes over it and does not lower Count for an entry not yet counted.
    e = key;
    e.UseCount = 1;
    e.Object = nullptr;
    if (CreateObject(&e) < 0) {
        // Releasing the objects of the free entries may give back the memory the creation lacked,
        // so one more try follows; entries in use are kept.
        FreeEntries(pool, 1);
        if (CreateObject(&e) < 0) {
            e = ENTRY{};
            return -1;
        }
    }
    e.Valid = 1;
    e.InUse = 1;
    pool.Count++;
    return slot;
}

template <typename ENTRY>
int GiveBack(D3D9_SYSMEM_POOL<ENTRY>& pool, int index)
{
    // A bad index, an empty slot or an entry already free is ignored with 0, so giving back twice
    // in a row does not restart the expiry time.
    if (index < 0 || index >= D3D9_SYSMEM_POOL_ENTRIES) return 0;
    ENTRY& e = pool.Entries[index];
    if (!e.Valid || !e.InUse) return 0;
    e.InUse = 0;
    e.ReleaseTime = System_GetMillisecondClock();
    return 0;
}

template <typename ENTRY>
int Expire(D3D9_SYSMEM_POOL<ENTRY>& pool)
{
    if (!AsyncLoad_IsMainThread()) return -1;
    const uint32_t now = static_cast<uint32_t>(System_GetMillisecondClock());
    for (ENTRY& e : pool.Entries) {
        // Unsigned subtraction stays right when the clock wraps: released at 0xFFFFFF00 and
        // checked at 0x00000100 gives 512 ms, not yet 2000.
        if (e.Valid && !e.InUse && now - static_cast<uint32_t>(e.ReleaseTime) >= D3D9_SYSMEM_EXPIRY_MS) {
            Empty(pool, e);
        }
    }
    return 0;
}

template <typename ENTRY>
void ReleaseObjects(D3D9_SYSMEM_POOL<ENTRY>& pool)
{
    // Valid, InUse and Count stay, so the indexes callers hold remain theirs while the objects are
    // gone.
    for (ENTRY& e : pool.Entries) Direct3D9Object_ReleaseAndClear(e.Object);
}

// An entry handed out keeps its place without an object; a free one whose object cannot be made goes.
template <typename ENTRY>
void RecreateObjects(D3D9_SYSMEM_POOL<ENTRY>& pool)
{
    for (ENTRY& e : pool.Entries) {
        // The null test leaves entries that still have an object alone, so none is overwritten and
        // lost. A failed entry in use stays Valid: its slot must not go to another caller while
        // the index is out.
        if (e.Valid && e.Object == nullptr && CreateObject(&e) < 0 && !e.InUse) Empty(pool, e);
    }
}

template <typename ENTRY>
ENTRY* ValidEntry(D3D9_SYSMEM_POOL<ENTRY>& pool, int index)
{
    if (index < 0 || index >= D3D9_SYSMEM_POOL_ENTRIES || !pool.Entries[index].Valid) return nullptr;
    return &pool.Entries[index];
}

// ---- Loader threads hand their calls to the main thread ----

int AcquireSurfaceCall(ASYNC_MAIN_THREAD_CALL* call)
{
    // The last argument is 0 because this already runs on the main thread; 1 would hand the call
    // over again. Data is read in the order the acquire packs it.
    return Graphics_D3D9_AcquireSysMemSurface(static_cast<int>(call->Data[0]), static_cast<int>(call->Data[1]),
                                              static_cast<D3DFORMAT>(call->Data[2]), 0);
}

int ReleaseSurfaceCall(ASYNC_MAIN_THREAD_CALL* call)
{
    return Graphics_D3D9_ReleaseSysMemSurface(static_cast<int>(call->Data[0]), 0);
}

int AcquireTextureCall(ASYNC_MAIN_THREAD_CALL* call)
{
    return Graphics_D3D9_AcquireSysMemTexture(static_cast<int>(call->Data[0]), static_cast<int>(call->Data[1]),
                                              static_cast<int>(call->Data[2]), static_cast<int>(call->Data[3]),
                                              static_cast<D3DFORMAT>(call->Data[4]), 0);
}

int ReleaseTextureCall(ASYNC_MAIN_THREAD_CALL* call)
{
    return Graphics_D3D9_ReleaseSysMemTexture(static_cast<int>(call->Data[0]), 0);
}

// Data slots fill in list order, and the list must not be longer than the call's Data array.
int OnMainThread(ASYNC_MAIN_THREAD_CALLBACK callback, std::initializer_list<intptr_t> data)
{
    ASYNC_MAIN_THREAD_CALL call = {};
    call.Callback = callback;
    int i = 0;
    for (intptr_t value : data) call.Data[i++] = value;
    return AsyncLoad_RunOnMainThread(&call);
}

// A failed creation with its error code, the entry's size and format, and the allocator's totals.
template <typename ENTRY>
void LogCreationFailure(const wchar_t* format, HRESULT code, const ENTRY& e)
{
    const uint64_t bytes = Memory_GetAllocTotalSize();
    Log_AddFormatW(format, static_cast<unsigned>(code), e.Width, e.Height, e.Format, Memory_GetAllocCount(),
                   static_cast<int>(bytes), static_cast<int>(bytes / 1024));
}

} // namespace

int Graphics_D3D9_AcquireSysMemSurface(int width, int height, D3DFORMAT format, int onWorker)
{
    if (onWorker) return OnMainThread(AcquireSurfaceCall, {width, height, format});
    // Zeroed first because Acquire copies the whole key over the slot: Valid, InUse and Object
    // must start at nothing.
    D3D9_SYSMEM_SURFACE_ENTRY key = {};
    key.Width = static_cast<int16_t>(width);
    key.Height = static_cast<int16_t>(height);
    key.Format = static_cast<int32_t>(format);
    return Acquire(D3D9SysMemSurfaces, key);
}

int Graphics_D3D9_ReleaseSysMemSurface(int index, int onWorker)
{
    if (onWorker) return OnMainThread(ReleaseSurfaceCall, {index});
    return GiveBack(D3D9SysMemSurfaces, index);
}

int Graphics_D3D9_FreeSysMemSurfaces(int keepInUse)
{
    return FreeEntries(D3D9SysMemSurfaces, keepInUse);
}

int Graphics_D3D9_ExpireSysMemSurfaces()
{
    return Expire(D3D9SysMemSurfaces);
}

IDirect3DSurface9* Graphics_D3D9_SysMemSurface(int index)
{
    D3D9_SYSMEM_SURFACE_ENTRY* e = ValidEntry(D3D9SysMemSurfaces, index);
    return e != nullptr ? e->Object : nullptr;
}

int Graphics_D3D9_AcquireSysMemTexture(int cube, int width, int height, int mipLevels, D3DFORMAT format,
                                       int onWorker)
{
    if (onWorker) return OnMainThread(AcquireTextureCall, {cube, width, height, mipLevels, format});
    D3D9_SYSMEM_TEXTURE_ENTRY key = {};
    // Any nonzero cube becomes 1, since SameKey compares the values: 1 and 5 would otherwise be
    // two kinds.
    key.Cube = cube ? 1 : 0;
    key.MipLevels = static_cast<uint8_t>(mipLevels);
    key.Width = static_cast<int16_t>(width);
    key.Height = static_cast<int16_t>(height);
    key.Format = static_cast<int32_t>(format);
    return Acquire(D3D9SysMemTextures, key);
}

int Graphics_D3D9_ReleaseSysMemTexture(int index, int onWorker)
{
    if (onWorker) return OnMainThread(ReleaseTextureCall, {index});
    return GiveBack(D3D9SysMemTextures, index);
}

int Graphics_D3D9_FreeSysMemTextures(int keepInUse)
{
    return FreeEntries(D3D9SysMemTextures, keepInUse);
}

int Graphics_D3D9_ExpireSysMemTextures()
{
    return Expire(D3D9SysMemTextures);
}

IDirect3DBaseTexture9* Graphics_D3D9_SysMemTexture(int index)
{
    D3D9_SYSMEM_TEXTURE_ENTRY* e = ValidEntry(D3D9SysMemTextures, index);
    return e != nullptr ? e->Object : nullptr;
}

int Graphics_D3D9_CreateSysMemSurface(D3D9_SYSMEM_SURFACE_ENTRY* entry)
{
    IDirect3DSurface9* surface = nullptr;
    HRESULT result = E_FAIL;
    if (Direct3DDevice9_IsCreated()) {
        result = Direct3DDevice9_CreateOffscreenPlainSurface(entry->Width, entry->Height,
                                                             static_cast<D3DFORMAT>(entry->Format), D3DPOOL_SYSTEMMEM,
                                                             &surface, nullptr);
    }
    if (result == S_OK) {
        entry->Object = surface;
        return 0;
    }
    LogCreationFailure(L"メモリサーフェスの作成に失敗しました PosNo.1  エラーコード:0x%08x SizeX:%d SizeY:%d "
                       L"Format:%d 総メモリ確保数:%d 総確保メモリサイズ:%dByte(%dKByte)",
                       result, *entry);
    // The pool is listed for the first failure of the process only; later failures log the one
    // line above. An entry being acquired is missing from the list, as it is not Valid yet.
    static int dumped = 0;
    if (dumped) return -1;
    dumped = 1;
    LogCreationFailure(L"メモリサーフェスの作成に失敗しました PosNo.2  エラーコード:0x%08x SizeX:%d SizeY:%d "
                       L"Format:%d 総メモリ確保数:%d 総確保メモリサイズ:%dByte(%dKByte)",
                       result, *entry);
    Log_AddFormatW(L"非管理テクスチャへのデータ転送用システムメモリ配置サーフェスの数：%d", D3D9SysMemSurfaces.Count);
    for (int i = 0; i < D3D9_SYSMEM_POOL_ENTRIES; i++) {
        const D3D9_SYSMEM_SURFACE_ENTRY& e = D3D9SysMemSurfaces.Entries[i];
        if (!e.Valid) continue;
        Log_AddFormatW(L"No%d. UseFlag:%d UseCount:%d SizeX:%d SizeY:%d Format:%d", i, e.InUse,
                       static_cast<int>(e.UseCount), e.Width, e.Height, e.Format);
    }
    return -1;
}

int Graphics_D3D9_CreateSysMemTexture(D3D9_SYSMEM_TEXTURE_ENTRY* entry)
{
    HRESULT result = E_FAIL;
    const D3DFORMAT format = static_cast<D3DFORMAT>(entry->Format);
    if (Direct3DDevice9_IsCreated() && entry->Cube) {
        IDirect3DCubeTexture9* cube = nullptr;
        // A cube has one edge length, so Width alone is passed; Height takes part only in the key
        // and the log.
        result = Direct3DDevice9_CreateCubeTexture(entry->Width, entry->MipLevels, D3DUSAGE_DYNAMIC, format,
                                                   D3DPOOL_SYSTEMMEM, &cube, nullptr);
        if (result == S_OK) entry->Object = cube;
    } else if (Direct3DDevice9_IsCreated()) {
        IDirect3DTexture9* texture = nullptr;
        result = Direct3DDevice9_CreateTexture(entry->Width, entry->Height, entry->MipLevels, D3DUSAGE_DYNAMIC, format,
                                               D3DPOOL_SYSTEMMEM, &texture, nullptr);
        if (result == S_OK) entry->Object = texture;
    }
    if (result == S_OK) return 0;
    if (entry->Cube) {
        LogCreationFailure(L"メモリキューブマップテクスチャの作成に失敗しました  エラーコード:0x%08x SizeX:%d SizeY:%d "
                           L"Format:%d 総メモリ確保数:%d 総確保メモリサイズ:%dByte(%dKByte)",
                           result, *entry);
        // A cube failure ends here and neither lists the pool nor uses up the one listing kept for
        // flat textures.
        return -1;
    }
    const wchar_t* line = L"メモリテクスチャの作成に失敗しました  エラーコード:0x%08x SizeX:%d SizeY:%d Format:%d "
                          L"総メモリ確保数:%d 総確保メモリサイズ:%dByte(%dKByte)";
    LogCreationFailure(line, result, *entry);
    static int dumped = 0;
    if (dumped) return -1;
    dumped = 1;
    LogCreationFailure(line, result, *entry);
    Log_AddFormatW(L"非管理テクスチャへのデータ転送用システムメモリ配置テクスチャの数：%d", D3D9SysMemTextures.Count);
    for (int i = 0; i < D3D9_SYSMEM_POOL_ENTRIES; i++) {
        const D3D9_SYSMEM_TEXTURE_ENTRY& e = D3D9SysMemTextures.Entries[i];
        if (!e.Valid) continue;
        Log_AddFormatW(L"No%d. UseFlag:%d UseCount:%d CubeMap:%d SizeX:%d SizeY:%d MipMapCount:%d Format:%d", i,
                       e.InUse, static_cast<int>(e.UseCount), e.Cube, e.Width, e.Height, e.MipLevels, e.Format);
    }
    return -1;
}

void Graphics_D3D9_ReleaseSysMemObjects()
{
    ReleaseObjects(D3D9SysMemTextures);
    ReleaseObjects(D3D9SysMemSurfaces);
}

void Graphics_D3D9_RecreateSysMemObjects()
{
    RecreateObjects(D3D9SysMemTextures);
    RecreateObjects(D3D9SysMemSurfaces);
}

// Passing 0 empties entries in use too, so indexes still held are void afterwards.
int Graphics_D3D9_FreeSysMemPools()
{
    Graphics_D3D9_FreeSysMemTextures(0);
    return Graphics_D3D9_FreeSysMemSurfaces(0);
}

} // namespace Harvo

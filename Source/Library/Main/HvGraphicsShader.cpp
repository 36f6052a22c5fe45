// Shader handles: creation from compiled bytes or files (at once or through
// the asynchronous loader), the shader drawing bindings, the named-constant
// queries and two capability queries; also the registration of every
// device-resource handle type. Owns SHADER_DRAW_BINDINGS ShaderDrawBindings.
// Calls: HvASyncLoad, HvFile, HvGraphicsBuffer, HvGraphicsShaderConstant,
// HvGraphicsShadowMap, HvHandle, HvPath, HvSystem, Windows/HvGraphicsWin; reads
// the records of HvGraphics.
#include "HvGraphicsShader.h"

#include "HvASyncLoad.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvGraphicsPlatform.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"

#include <cstring>

namespace Harvo {

// Makes shader handles from compiled code, resolves them to records for the rest of the graphics
// core, and keeps the shaders chosen for drawing. Creation takes an empty handle first, then has
// the platform back end fill it at once or queues a request whose callback runs the same set-up on
// the loader. Lookups go through Graphics_GetTypedHandle, which waits for a pending load unless
// told not to. The bindings hold handle numbers rather than pointers, so ending a shader has to
// clear its slot. Graphics_InitializeResourceHandles has to register the types before a handle can
// be created.
SHADER_DRAW_BINDINGS ShaderDrawBindings;

namespace {

// Counted in bytes, not characters: with a 2-byte wchar_t the path buffer has 2048 / 2 = 1024
// elements, terminator included.
const int ABSOLUTE_PATH_BYTES = 2048;
const int MULTI_SAMPLE_LIMIT = 16;

// Creation from memory and from files both stop here before a handle is taken, so a refusal leaves
// nothing to delete.
bool ShadersUsable()
{
    return Graphics_Platform_IsDeviceCreated() && GraphicsState.Caps.ApplicationShadersAvailable;
}

// The asynchronous flag is read at the moment of the call; changing it later does not affect a
// request already queued.
int ReadShaderFile(int kind, const wchar_t* path)
{
    return Graphics_CreateShaderFromFile(kind, path, System_GetAsyncLoadFlag());
}

// freeCode is 0, so the bytes stay the caller's. With asynchronous loading on, the request carries
// the pointer and not a copy, so the memory has to stay valid and unchanged until the load has
// ended.
int CreateShaderFromMemory(int kind, const void* code, int size)
{
    return Graphics_CreateShaderFromImage(kind, code, size, 0, System_GetAsyncLoadFlag(), 0);
}

// The parameters have no tags: they must be read in the order and with the types that
// Graphics_CreateShaderFromImage wrote them, which is handle, kind, code pointer, size, freeCode.
// A change on one side needs the same change on the other.
void CreateShaderFromImageAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    int kind = AsyncLoad_GetInt(area, &cursor);
    const void* code = AsyncLoad_GetPointer(area, &cursor);
    int size = AsyncLoad_GetInt(area, &cursor);
    int freeCode = AsyncLoad_GetInt(area, &cursor);
    // The final 1 marks the set-up as running on the loader. The result goes straight to the
    // finishing step, which runs on success and failure alike, so the pending load is ended in
    // both cases.
    Graphics_FinishHandleAsyncSetup(handle, Graphics_SetupShaderHandle(handle, kind, code, size, freeCode, 1));
}

// Reads what Graphics_CreateShaderFromFile queued: handle, kind, then the path already made
// absolute. The file is opened and read here, not in the application's call.
void CreateShaderFromFileAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    int kind = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    Graphics_FinishHandleAsyncSetup(handle, Graphics_LoadShaderFileIntoHandle(handle, kind, path, 1));
}

// Maps a kind to its field in ShaderDrawBindings. Callers dereference the result directly, so they
// may pass only the three SHADER_KIND values; a new kind needs a case here as well.
int* BindingSlotOf(int kind)
{
    switch (kind) {
    case SHADER_KIND_VERTEX: return &ShaderDrawBindings.VertexShader;
    case SHADER_KIND_PIXEL: return &ShaderDrawBindings.PixelShader;
    case SHADER_KIND_GEOMETRY: return &ShaderDrawBindings.GeometryShader;
    default: return nullptr;
    }
}

int BindShaderOfKind(int kind, int shader)
{
    int* slot = BindingSlotOf(kind);
    // 0 and negative values both unbind and succeed, so the stored value is either 0 or a positive
    // handle.
    if (shader <= 0) {
        *slot = 0;
        return 0;
    }
    // Waits for a pending load, because Kind is not filled in until set-up succeeds. A shader of
    // another kind is refused and the earlier binding stays: a pixel shader (Kind 1) given to
    // BindVertexShader (kind 0) returns -1.
    const SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 0);
    if (record == nullptr || record->Kind != kind) return -1;
    *slot = shader;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Handle types.

HANDLE_HEADER* Graphics_GetTypedHandle(int handle, int type, int noWait)
{
    if (!Handle_HasType(handle, type)) return nullptr;
    HANDLE_HEADER* block = Handle_IsValid(handle);
    // With noWait set, the block comes back even while its load is pending. Set-up code on the
    // loader depends on this: waiting there would mean waiting for the very request it is running.
    if (block == nullptr || noWait || block->PendingLoads == 0) return block;
    // A failed wait still counts when the load finished meanwhile and the handle survived it.
    int waited = AsyncLoad_WaitRequest(block->RequestIndex);
    // The block is looked up again because a failed load deletes its handle in
    // Graphics_FinishHandleAsyncSetup, so the pointer from before the wait may no longer be good.
    block = Handle_IsValid(handle);
    if (block == nullptr || (waited < 0 && block->PendingLoads != 0)) return nullptr;
    return block;
}

void Graphics_FinishHandleAsyncSetup(int handle, int result)
{
    // The handle can be gone by the time the load ends; then there is no block to hold the result,
    // but the pending load is still ended below.
    HANDLE_HEADER* block = Handle_IsValid(handle);
    if (block != nullptr) block->LoadResult = result;
    Handle_FinishPendingAsyncLoad(handle);
    // Deletion comes last, after the result is stored and the pending load is ended. Code that
    // waited on the handle then finds it invalid and gets null.
    if (result < 0) Handle_Delete(handle);
}

int Graphics_InitializeResourceHandles()
{
    Handle_RegisterType(HANDLE_TYPE_SHADER, sizeof(SHADER_HANDLE), SHADER_HANDLE_MAX, Graphics_InitShaderHandle,
                        Graphics_TerminateShaderHandle, nullptr, L"Shader");
    Handle_RegisterType(HANDLE_TYPE_SHADERCONSTANTBUFFER, sizeof(SHADER_CONSTANT_BUFFER_HANDLE),
                        SHADER_CONSTANT_BUFFER_HANDLE_MAX, Graphics_InitShaderConstantBufferHandle,
                        Graphics_TerminateShaderConstantBufferHandle, nullptr, L"ShaderConstantBuffer");
    Handle_RegisterType(HANDLE_TYPE_VERTEXBUFFER, sizeof(VERTEX_BUFFER_HANDLE), BUFFER_HANDLE_MAX,
                        Graphics_InitVertexBufferHandle, Graphics_TerminateVertexBufferHandle, nullptr,
                        L"VertexBuffer");
    Handle_RegisterType(HANDLE_TYPE_INDEXBUFFER, sizeof(INDEX_BUFFER_HANDLE), BUFFER_HANDLE_MAX,
                        Graphics_InitIndexBufferHandle, Graphics_TerminateIndexBufferHandle, nullptr,
                        L"IndexBuffer");
    Handle_RegisterType(HANDLE_TYPE_SHADOWMAP, sizeof(SHADOW_MAP_HANDLE), SHADOW_MAP_HANDLE_MAX,
                        Graphics_InitShadowMapRecord, Graphics_TerminateShadowMapRecord, nullptr, L"ShadowMap");
    // Zero means nothing bound, so each start begins without shaders or textures left from an
    // earlier run.
    ShaderDrawBindings = SHADER_DRAW_BINDINGS{};
    return 0;
}

int Graphics_TerminateResourceHandles()
{
    // Shadow maps go first, while all five types are still registered.
    Graphics_DeleteAllShadowMaps();
    const int types[] = {HANDLE_TYPE_SHADOWMAP, HANDLE_TYPE_VERTEXBUFFER, HANDLE_TYPE_INDEXBUFFER, HANDLE_TYPE_SHADER,
                         HANDLE_TYPE_SHADERCONSTANTBUFFER};
    for (int type : types) Handle_UnregisterType(type);
    // Ending a shader clears only the three shader slots; this reset also clears the texture
    // slots.
    ShaderDrawBindings = SHADER_DRAW_BINDINGS{};
    return 0;
}

// ---------------------------------------------------------------------------
// Creation.

int Graphics_AllocShaderHandle(int onLoader)
{
    // The new handle has no code, kind or device object yet; Graphics_KeepShaderCode fills those
    // in once the back end has made the object.
    if (!GraphicsState.Initialized || !GraphicsState.Caps.ApplicationShadersAvailable) return -1;
    return Handle_Create(HANDLE_TYPE_SHADER, onLoader, -1);
}

SHADER_HANDLE* Graphics_GetShaderRecord(int shader, int noWait)
{
    // The cast holds because HANDLE_HEADER is the first member of SHADER_HANDLE; it must stay
    // first.
    return reinterpret_cast<SHADER_HANDLE*>(Graphics_GetTypedHandle(shader, HANDLE_TYPE_SHADER, noWait));
}

void* Graphics_ShaderObjectOf(int shader, int kind)
{
    if (shader <= 0) return nullptr;
    const SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 0);
    // The kind is compared so that the object of one shader stage is not handed out for another.
    if (record == nullptr || record->Kind != kind) return nullptr;
    return record->BackEnd->Object;
}

bool Graphics_KeepShaderCode(int shader, int kind, const void* code, int size, void* object)
{
    // The copy is allocated before the record is touched, so on failure the record is unchanged
    // and the object is not stored in it.
    void* copy = Memory_AllocZero(static_cast<size_t>(size), HV_HERE);
    if (copy == nullptr) {
        Log_AddTextW(L"メモリの確保に失敗しました");
        return false;
    }
    std::memcpy(copy, code, static_cast<size_t>(size));
    // Fetched without waiting, since this is part of set-up and the handle's own load may still be
    // pending.
    SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 1);
    // From here the record owns the copy; Graphics_TerminateShaderHandle frees it.
    record->Code = copy;
    record->CodeSize = size;
    record->Kind = kind;
    record->BackEnd->Object = object;
    return true;
}

int Graphics_SetupShaderHandle(int shader, int kind, const void* code, int size, int freeCode, int onLoader)
{
    // Both the immediate and the loader path end here, and 0 means success. freeCode travels on to
    // the platform function, which then has charge of releasing the code.
    return Graphics_Platform_CreateShader(shader, kind, code, size, freeCode, onLoader);
}

int Graphics_CreateShaderFromImage(int kind, const void* code, int size, int freeCode, int async, int onLoader)
{
    if (!ShadersUsable()) return -1;
    int shader = Graphics_AllocShaderHandle(onLoader);
    if (shader < 0) return -1;
    // A call already on the loader does the set-up directly instead of queuing a second request.
    if (async && !onLoader) {
        // The order written here is the order CreateShaderFromImageAsyncCallback reads.
        auto write = [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, shader);
            AsyncLoad_PutInt(area, cursor, kind);
            AsyncLoad_PutPointer(area, cursor, code);
            AsyncLoad_PutInt(area, cursor, size);
            AsyncLoad_PutInt(area, cursor, freeCode);
        };
        int queued = Handle_QueueAsyncRequest(shader, CreateShaderFromImageAsyncCallback, write);
        // The handle is returned before the shader exists; a later lookup waits for it. When
        // queuing fails, control falls through to the deletion below.
        if (queued == 0) return shader;
    } else if (Graphics_SetupShaderHandle(shader, kind, code, size, freeCode, onLoader) == 0) {
        if (onLoader) Handle_FinishPendingAsyncLoad(shader);
        return shader;
    }
    // On the loader the pending load is ended before the handle is deleted, the same order as in
    // Graphics_FinishHandleAsyncSetup.
    if (onLoader) Handle_FinishPendingAsyncLoad(shader);
    DisposeShader(shader);
    return -1;
}

int Graphics_CreateShaderFromFile(int kind, const wchar_t* path, int async)
{
    if (path == nullptr || !ShadersUsable()) return -1;
    int shader = Graphics_AllocShaderHandle(0);
    if (shader < 0) return -1;
    if (async) {
        wchar_t absolute[ABSOLUTE_PATH_BYTES / sizeof(wchar_t)];
        // The path is resolved now, so the loader does not depend on the current directory at the
        // time it runs. The size passed is in bytes. If resolving or queuing fails, the handle is
        // deleted below.
        if (File_MakeAbsolutePathW(path, absolute, sizeof(absolute), nullptr) >= 0 &&
            Handle_QueueAsyncRequest(shader, CreateShaderFromFileAsyncCallback, [&](uint8_t* area, int* cursor) {
                AsyncLoad_PutInt(area, cursor, shader);
                AsyncLoad_PutInt(area, cursor, kind);
                AsyncLoad_PutStringW(area, cursor, absolute);
            }) == 0) {
            return shader;
        }
    } else if (Graphics_LoadShaderFileIntoHandle(shader, kind, path, 0) == 0) {
        return shader;
    }
    DisposeShader(shader);
    return -1;
}

int Graphics_LoadShaderFileIntoHandle(int shader, int kind, const wchar_t* path, int onLoader)
{
    // Only the immediate path may wait here, and it has no load pending. On the loader this also
    // catches a handle deleted before its request was reached.
    if (Graphics_GetShaderRecord(shader, onLoader) == nullptr) return -1;
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) return -1;
    // The size is found by seeking to the end and reading the position; without the seek back, the
    // read would start at the end and return nothing.
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t size = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    // An empty file reaches the back-end, which refuses code of no bytes with its own message.
    void* code = size >= 0 && size <= 0x7FFFFFFF ? Memory_Alloc(static_cast<size_t>(size), HV_HERE) : nullptr;
    // Null covers a failed allocation and also a size that is negative or above 0x7FFFFFFF, which
    // could not be passed on as an int. Both log the same message.
    if (code == nullptr) {
        Log_AddTextW(L"シェーダーのバイナリデータを格納するメモリ領域の確保に失敗しました\n");
        File_SourceClose(stream);
        return -1;
    }
    size_t read = File_SourceRead(code, 1, static_cast<size_t>(size), stream);
    File_SourceClose(stream);
    // After a short read the buffer still belongs to this function, so it is freed here.
    if (read != static_cast<size_t>(size)) {
        Memory_Free(code);
        return -1;
    }
    // freeCode is 1: the buffer is handed over with this call and must not be freed here
    // afterwards.
    return Graphics_SetupShaderHandle(shader, kind, code, static_cast<int>(size), 1, onLoader);
}

void Graphics_InitShaderHandle(HANDLE_HEADER* block)
{
    SHADER_HANDLE* record = reinterpret_cast<SHADER_HANDLE*>(block);
    // BackEnd points into the same block, so a record copied byte by byte would still refer to the
    // part inside the old one.
    record->BackEnd = &record->BackEndPart;
}

int Graphics_TerminateShaderHandle(HANDLE_HEADER* block)
{
    SHADER_HANDLE* record = reinterpret_cast<SHADER_HANDLE*>(block);
    const int handle = block->Handle;
    // Runs over kinds 0, 1 and 2, so the enum values have to stay consecutive. A bound shader is
    // unbound before its resources go, so no slot keeps the number of a dead handle.
    for (int kind = SHADER_KIND_VERTEX; kind <= SHADER_KIND_GEOMETRY; kind++) {
        if (*BindingSlotOf(kind) == handle) BindShaderOfKind(kind, -1);
    }
    Memory_Free(record->Code);
    record->Code = nullptr;
    Graphics_Platform_ReleaseShader(record);
    return 0;
}

// ---------------------------------------------------------------------------
// Public functions.

int ReadVertexShaderFromFile(const char* path)
{
    // The narrow forms convert the text and call the wide form, so checks and loading exist only
    // once.
    return CharCode_CallWithWide(path, [](const wchar_t* w) { return ReadVertexShaderFromFileW(w); });
}

int ReadVertexShaderFromFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, [](const wchar_t* w) { return ReadVertexShaderFromFileW(w); });
}

int ReadVertexShaderFromFileW(const wchar_t* path)
{
    return ReadShaderFile(SHADER_KIND_VERTEX, path);
}

int ReadPixelShaderFromFile(const char* path)
{
    return CharCode_CallWithWide(path, [](const wchar_t* w) { return ReadPixelShaderFromFileW(w); });
}

int ReadPixelShaderFromFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, [](const wchar_t* w) { return ReadPixelShaderFromFileW(w); });
}

int ReadPixelShaderFromFileW(const wchar_t* path)
{
    return ReadShaderFile(SHADER_KIND_PIXEL, path);
}

int ReadGeometryShaderFromFile(const char* path)
{
    return CharCode_CallWithWide(path, [](const wchar_t* w) { return ReadGeometryShaderFromFileW(w); });
}

int ReadGeometryShaderFromFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, [](const wchar_t* w) { return ReadGeometryShaderFromFileW(w); });
}

int ReadGeometryShaderFromFileW(const wchar_t* path)
{
    return ReadShaderFile(SHADER_KIND_GEOMETRY, path);
}

int CreateVertexShaderFromMemory(const void* code, int size)
{
    return CreateShaderFromMemory(SHADER_KIND_VERTEX, code, size);
}

int CreatePixelShaderFromMemory(const void* code, int size)
{
    return CreateShaderFromMemory(SHADER_KIND_PIXEL, code, size);
}

int CreateGeometryShaderFromMemory(const void* code, int size)
{
    return CreateShaderFromMemory(SHADER_KIND_GEOMETRY, code, size);
}

int BindVertexShader(int shader)
{
    return BindShaderOfKind(SHADER_KIND_VERTEX, shader);
}

int BindPixelShader(int shader)
{
    return BindShaderOfKind(SHADER_KIND_PIXEL, shader);
}

int BindGeometryShader(int shader)
{
    return BindShaderOfKind(SHADER_KIND_GEOMETRY, shader);
}

int FindShaderConstantRegister(const char* name, int shader)
{
    return CharCode_CallWithWide(name, [&](const wchar_t* w) { return FindShaderConstantRegisterW(w, shader); });
}

int FindShaderConstantRegisterLen(const char* name, size_t length, int shader)
{
    return CharCode_CallWithWideLen(name, length,
                                    [&](const wchar_t* w) { return FindShaderConstantRegisterW(w, shader); });
}

// The first register of the named constant.
int FindShaderConstantRegisterW(const wchar_t* name, int shader)
{
    // Waits for a pending load, since the back end can look up constants only after the shader has
    // been set up.
    SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 0);
    if (record == nullptr) return -1;
    return Graphics_Platform_GetShaderConstantIndex(name, record);
}

int FindShaderConstantRegisterCount(const char* name, int shader)
{
    return CharCode_CallWithWide(name,
                                 [&](const wchar_t* w) { return FindShaderConstantRegisterCountW(w, shader); });
}

int FindShaderConstantRegisterCountLen(const char* name, size_t length, int shader)
{
    return CharCode_CallWithWideLen(name, length,
                                    [&](const wchar_t* w) { return FindShaderConstantRegisterCountW(w, shader); });
}

int FindShaderConstantRegisterCountW(const wchar_t* name, int shader)
{
    SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 0);
    if (record == nullptr) return -1;
    return Graphics_Platform_GetShaderConstantRegisterCount(name, record);
}

const float* FindShaderConstantDefaultValue(const char* name, int shader)
{
    // The conversion helper passes back an int, so the pointer leaves the lambda through this
    // captured variable. It stays null if the lambda is not run.
    const float* value = nullptr;
    CharCode_CallWithWide(name, [&](const wchar_t* w) {
        value = FindShaderConstantDefaultValueW(w, shader);
        return 0;
    });
    return value;
}

const float* FindShaderConstantDefaultValueLen(const char* name, size_t length, int shader)
{
    const float* value = nullptr;
    CharCode_CallWithWideLen(name, length, [&](const wchar_t* w) {
        value = FindShaderConstantDefaultValueW(w, shader);
        return 0;
    });
    return value;
}

const float* FindShaderConstantDefaultValueW(const wchar_t* name, int shader)
{
    SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 0);
    if (record == nullptr) return nullptr;
    return Graphics_Platform_GetShaderConstantDefaultValue(name, record);
}

int GetBindableRenderTargetCount()
{
    return GraphicsState.Caps.RenderTargetCount;
}

int QueryMultiSampleQuality(int samples)
{
    // Larger requests are lowered, not refused: 32 is asked as 16, while 8 passes unchanged.
    if (samples > MULTI_SAMPLE_LIMIT) samples = MULTI_SAMPLE_LIMIT;
    // Without an active back end there is nothing to ask, and the answer is 0.
    if (Graphics_Platform_ActiveBodies() == nullptr) return 0;
    return Graphics_Platform_GetMultiSampleQuality(samples);
}

int DisposeShader(int shader)
{
    // Graphics_TerminateShaderHandle is registered as the type's end function, so disposing of a
    // bound shader also unbinds it.
    return Handle_Delete(shader);
}

} // namespace Harvo

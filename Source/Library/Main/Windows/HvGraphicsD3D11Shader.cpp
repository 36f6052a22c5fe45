// Direct3D 11 built-in shaders: unpacks the embedded shader archives (text ->
// LZ stream -> size table and byte code), records where each shader lies,
// builds the light-type combination tables, creates and releases the shader
// objects and binds the standard 3D pair for the state cache's lights. Owns
// D3D11BaseShaderArchive (with the untested archive), D3D11DefaultShaderArchive,
// D3D11ModelShaderArchive and D3D11BuiltinShaders.
// Calls: HvD3D11Wrap, HvGraphicsD3D11ShadowMap, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateConst, HvThreadWin, ../HvArchiveReader, ../HvGraphicsLightTypes,
// ../HvShaderArchiveText; reads the records of HvGraphicsD3D11Present,
// HvGraphicsD3D11StateObjects, ../HvGraphicsState, ../HvHandle.
#include "../HvGraphics.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsD3D11State.h"

#include "../HvHandle.h"
#include "../HvLog.h"
#include "../HvMemory.h"

#include <cstring>

namespace Harvo {

// Each row is a shader count and a flag that is 1 for vertex shaders. Row order is the index order
// of the flat model shader array: the first row covers indices 0 and 1 as pixel shaders, the
// second indices 2 to 49 as vertex shaders. A changed count shifts every later family, and
// ReleaseModelShaders would then cast objects to the wrong type.
const D3D11_SHADER_FAMILY D3D11_MODEL_SHADER_FAMILIES[D3D11_MODEL_SHADER_FAMILY_COUNT] = {
    {2, 0},  {48, 1}, {192, 0}, {72, 0}, {240, 0}, {18, 0}, {6, 1},   {24, 1},  {6, 1},
    {24, 1}, {960, 1}, {24, 0}, {2, 0},  {8, 0},   {10, 0}, {320, 0}, {120, 0}, {400, 0},
};

// The LightTypes tables in this record also serve the default archive:
// Graphics_D3D11_Shader_ChooseNormal3D indexes them, so the base archive has to be set up before a
// lit 3D draw picks its shaders.
D3D11_BASE_SHADER_ARCHIVE D3D11BaseShaderArchive;
D3D11_DEFAULT_SHADER_ARCHIVE D3D11DefaultShaderArchive;
D3D11_MODEL_SHADER_ARCHIVE D3D11ModelShaderArchive;
// Holds only device objects, while the archive records above hold byte code. Releasing an archive
// therefore leaves the shaders already made from it usable.
D3D11_BUILTIN_SHADERS D3D11BuiltinShaders;

namespace {

// One family of the base archive: where its blobs and objects are, its size,
// its kind and the message logged when one of its shaders cannot be made.
struct BASE_FAMILY {
    // Points at the first element of what may be a multi-dimensional array, seen as one flat run
    // of Count refs.
    SHADER_BLOB_REF* Refs;
    // An array of ID3D11VertexShader* or ID3D11PixelShader* with the same shape as Refs. Vertex
    // decides which cast is right, so a wrong flag would treat objects as the wrong interface.
    void* Objects;
    int Count;
    int Vertex;
    // A format with one %d for the index of the failing shader within the family; null for
    // families whose failure is not logged.
    const wchar_t* Failure;
};

// Takes the same field name from the refs and from the object record, so both must have the same
// dimensions. Dividing the whole field's size by one ref's size counts the elements over all
// dimensions: a [2][3] field gives 6.
#define HV_BASE_FAMILY(field, vertex, message) \
    {reinterpret_cast<SHADER_BLOB_REF*>(D3D11BaseShaderArchive.Refs.field), D3D11BuiltinShaders.field, \
     static_cast<int>(sizeof(D3D11BaseShaderArchive.Refs.field) / sizeof(SHADER_BLOB_REF)), vertex, message}

// The rows stand in archive order. WalkFamilies hands out sizes and byte code with one running
// cursor, so swapping two rows would give each family the other's code without any error from the
// walk.
const BASE_FAMILY BASE_FAMILIES[] = {
    HV_BASE_FAMILY(StandardVS, 1, L"標準描画用の複雑な処理を行わない頂点シェーダーオブジェクト No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(NoTexturePS, 0,
                   L"固定機能パイプライン互換のピクセルシェーダーオブジェクト( テクスチャなし ) No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(TexturePS, 0,
                   L"固定機能パイプライン互換のピクセルシェーダーオブジェクト( テクスチャあり ) No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(MaskPS, 0, L"マスク処理用のピクセルシェーダーオブジェクト No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(ReverseMaskPS, 0, L"反転効果マスク処理用のピクセルシェーダーオブジェクト No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(MaskChannelPS, 0, L"マスク処理用のピクセルシェーダーオブジェクト No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(ReverseMaskChannelPS, 0,
                   L"反転効果マスク処理用のピクセルシェーダーオブジェクト No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(SimpleTransferVS, 1, L"単純転送用の頂点シェーダーオブジェクト No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(SimpleTransferTex8VS, 1,
                   L"テクスチャ座標8個の単純転送用の頂点シェーダーオブジェクト No.%d の作成に失敗しました\n"),
    HV_BASE_FAMILY(SimpleTransferPS, 0, L"単純転送用のピクセルシェーダーオブジェクト No.%d の作成に失敗しました\n"),
};

// The untested archive's families: a family that cannot be made stays null
// and its draws keep the tested shaders.
#define HV_UNTESTED_FAMILY(field, objects) \
    {reinterpret_cast<SHADER_BLOB_REF*>(D3D11BaseShaderArchive.Untested.field), D3D11BuiltinShaders.objects, \
     static_cast<int>(sizeof(D3D11BaseShaderArchive.Untested.field) / sizeof(SHADER_BLOB_REF)), 0, nullptr}

// Walked over its own buffer with its own cursor, so the order here is independent of the base
// table above. Both rows are pixel shaders, as the macro fixes the vertex flag at 0.
const BASE_FAMILY UNTESTED_FAMILIES[] = {
    HV_UNTESTED_FAMILY(NoTexturePS, UntestedNoTexturePS),
    HV_UNTESTED_FAMILY(TexturePS, UntestedTexturePS),
};

#undef HV_UNTESTED_FAMILY
#undef HV_BASE_FAMILY

// The default archive's families in archive order, as (refs, objects, count, vertex).
struct DEFAULT_FAMILY {
    // No message is kept per family because these shaders are made one at a time on first use, and
    // EnsureShader gets its text from the caller.
    SHADER_BLOB_REF* Refs;
    void* Objects;
    int Count;
    int Vertex;
};

#define HV_DEFAULT_FAMILY(field, vertex) \
    {reinterpret_cast<SHADER_BLOB_REF*>(D3D11DefaultShaderArchive.Refs.field), D3D11BuiltinShaders.field, \
     static_cast<int>(sizeof(D3D11DefaultShaderArchive.Refs.field) / sizeof(SHADER_BLOB_REF)), vertex}

// Archive order again, with vertex and pixel families mixed. WalkDefault depends on the order for
// the refs, and Graphics_D3D11_Shader_Terminate reads the same table to release the objects.
const DEFAULT_FAMILY DEFAULT_FAMILIES[] = {
    HV_DEFAULT_FAMILY(PixelLightingVS, 1),  HV_DEFAULT_FAMILY(PixelLightingPS, 0),
    HV_DEFAULT_FAMILY(ShadowMapVS, 1),      HV_DEFAULT_FAMILY(NoLightingVS, 1),
    HV_DEFAULT_FAMILY(VertexLightingVS, 1), HV_DEFAULT_FAMILY(ShadowMapPS, 0),
    HV_DEFAULT_FAMILY(NoLightingPS, 0),     HV_DEFAULT_FAMILY(VertexLightingPS, 0),
};

#undef HV_DEFAULT_FAMILY

int DeviceExists()
{
    return D3D11_GetDevice() != nullptr;
}

void FreeBuffer(unsigned char** buffer)
{
    // The caller's pointer is cleared as well, so a second release, or a clean-up after a partly
    // failed setup, finds null and does nothing.
    if (*buffer != nullptr) Memory_Free(*buffer);
    *buffer = nullptr;
}

// Walks a table of entryCount shaders family by family; the walk itself was checked first.
template <size_t N>
int WalkFamilies(const unsigned char* buffer, uint32_t size, const BASE_FAMILY (&families)[N], int entryCount)
{
    // The families' own array sizes must add up to the entry count of the table. Otherwise the
    // cursors below would stop short of the last entries or read byte code as sizes.
    int count = 0;
    for (const BASE_FAMILY& f : families) count += f.Count;
    // A scratch target: the checking walk writes here, so the families' refs stay untouched when
    // the table turns out to be bad. The size test before the walk keeps it inside this array.
    SHADER_BLOB_REF check[D3D11_BASE_SHADER_COUNT] = {};
    if (count != entryCount || entryCount > D3D11_BASE_SHADER_COUNT ||
        Graphics_D3D11_ShaderArchive_Walk(buffer, size, check, entryCount) < 0) {
        return -1;
    }
    const uint16_t* sizes = reinterpret_cast<const uint16_t*>(buffer);
    // Byte code starts right behind the table of two-byte sizes, so with 10 entries it starts at
    // offset 20. Both cursors then move on from family to family.
    const unsigned char* code = buffer + entryCount * 2;
    for (const BASE_FAMILY& f : families) Graphics_D3D11_ShaderArchive_FillBlobRefs(&sizes, &code, f.Refs, f.Count);
    return 0;
}

// Walks the default table family by family; the walk itself was checked first.
int WalkDefault(const unsigned char* buffer, uint32_t size)
{
    // Static, so shared by all calls; SetupWhole calls this while holding the graph handle type's
    // lock when that type exists. Only the walk's return value is used, the contents are not.
    static SHADER_BLOB_REF check[D3D11_DEFAULT_SHADER_COUNT];
    memset(check, 0, sizeof(check));
    if (Graphics_D3D11_ShaderArchive_Walk(buffer, size, check, D3D11_DEFAULT_SHADER_COUNT) < 0) return -1;
    const uint16_t* sizes = reinterpret_cast<const uint16_t*>(buffer);
    const unsigned char* code = buffer + D3D11_DEFAULT_SHADER_COUNT * 2;
    for (const DEFAULT_FAMILY& f : DEFAULT_FAMILIES) Graphics_D3D11_ShaderArchive_FillBlobRefs(&sizes, &code, f.Refs, f.Count);
    return 0;
}

// Takes the graph handle type's lock when that type exists; without it no
// other thread can be loading graphs or models.
struct GRAPH_TYPE_LOCK {
    // Null when the graph handle type is not registered; the constructor and destructor then do
    // nothing. The choice is kept here so that exactly the lock that was entered is left.
    LOCK_RECORD* Lock;
    GRAPH_TYPE_LOCK() : Lock(HandleTypes[HANDLE_TYPE_GRAPH].Registered ? &HandleTypes[HANDLE_TYPE_GRAPH].Lock : nullptr)
    {
        if (Lock != nullptr) Thread_EnterLock(Lock, HV_HERE);
    }
    ~GRAPH_TYPE_LOCK()
    {
        if (Lock != nullptr) Thread_LeaveLock(Lock);
    }
};

int WalkModel(const unsigned char* buffer, uint32_t size)
{
    // The model refs are one flat array, so a single walk checks and fills them without a family
    // table. A failed walk leaves them unchanged.
    return Graphics_D3D11_ShaderArchive_Walk(buffer, size, D3D11ModelShaderArchive.Refs, D3D11_MODEL_SHADER_COUNT);
}

// Unpacks the default or model archive whole into one zeroed buffer under the graph handle type's lock, so
// that one caller unpacks it and the others find it unpacked, and walks it into its refs; 1 when unpacked now
// or before, 0 with the buffer freed and the refBytes of refs cleared.
int SetupWhole(SHADER_ARCHIVE_STATE* state, SHADER_ARCHIVE_TEXT* text, int (*walk)(const unsigned char*, uint32_t),
               void* refs, size_t refBytes)
{
    GRAPH_TYPE_LOCK lock;
    // Tested only after the lock is taken: a caller that waited while another one unpacked sees
    // the flag here and does not unpack a second time, which would lose the first buffer and the
    // refs into it.
    if (state->Setup) return 1;
    state->Buffer = ShaderArchiveText_Unpack(text, 1, &state->BufferSize);
    // The walk runs only on a buffer that exists. On failure Setup stays 0, so a later call tries
    // the whole unpacking again.
    if (state->Buffer == nullptr || walk(state->Buffer, state->BufferSize) < 0) {
        FreeBuffer(&state->Buffer);
        memset(refs, 0, refBytes);
        return 0;
    }
    state->Setup = 1;
    return 1;
}

// Frees the buffer; no ref may point into it afterwards.
int ReleaseWhole(SHADER_ARCHIVE_STATE* state, void* refs, size_t refBytes)
{
    FreeBuffer(&state->Buffer);
    memset(refs, 0, refBytes);
    // Lets the next setup call unpack the archive afresh. Shaders already created stay valid,
    // since Direct3D does not need the byte code after creation.
    state->Setup = 0;
    return 1;
}

// Declared without a general body: only the two specialisations below exist, so use with another
// object type fails at link time.
template <typename OBJECT>
HRESULT CreateShader(const SHADER_BLOB_REF& ref, OBJECT** out);

template <>
HRESULT CreateShader(const SHADER_BLOB_REF& ref, ID3D11VertexShader** out)
{
    return D3D11Device_CreateVertexShader(ref.Code, static_cast<SIZE_T>(ref.Size), nullptr, out);
}

template <>
HRESULT CreateShader(const SHADER_BLOB_REF& ref, ID3D11PixelShader** out)
{
    return D3D11Device_CreatePixelShader(ref.Code, static_cast<SIZE_T>(ref.Size), nullptr, out);
}

// Returns 0 when all are made, else the bitwise complement of the failing index: a failure at
// index 0 gives -1, at index 3 gives -4, and the caller gets the index back with ~result. Objects
// made before the failure stay in the array for the caller to release. Slots are overwritten
// without a release, so they must be empty on entry.
template <typename OBJECT>
int CreateArray(const SHADER_BLOB_REF* refs, OBJECT** out, int count)
{
    for (int i = 0; i < count; i++) {
        // A shader the archive does not hold cannot be made.
        if (refs[i].Code == nullptr || refs[i].Size <= 0) return ~i;
        if (CreateShader(refs[i], &out[i]) != S_OK) {
            // Leaves null in the failed slot, so a later release of the array meets no stale
            // pointer.
            out[i] = nullptr;
            return ~i;
        }
    }
    return 0;
}

void ReleaseFamily(void* objects, int count, int vertex)
{
    // The flag must be the one the family was created with, since the void pointer carries no type
    // of its own.
    if (vertex) {
        Graphics_D3D11_VertexShaderArray_Release(static_cast<ID3D11VertexShader**>(objects), count);
    } else {
        Graphics_D3D11_PixelShaderArray_Release(static_cast<ID3D11PixelShader**>(objects), count);
    }
}

void ReleaseModelShaders()
{
    // Runs on across families and is stepped in the inner loop's header, so that the continue for
    // an empty slot still advances it and the index stays in step with the family's type.
    int at = 0;
    for (const D3D11_SHADER_FAMILY& f : D3D11_MODEL_SHADER_FAMILIES) {
        for (int i = 0; i < f.Count; i++, at++) {
            // A reference to the slot itself, so the null written after the release lands in the
            // array. The slots have the common base type because vertex and pixel shaders share
            // one array.
            ID3D11DeviceChild*& object = D3D11BuiltinShaders.ModelShaders[at];
            if (object == nullptr) continue;
            if (f.Vertex) {
                D3D11VertexShader_Release(static_cast<ID3D11VertexShader*>(object));
            } else {
                D3D11PixelShader_Release(static_cast<ID3D11PixelShader*>(object));
            }
            object = nullptr;
        }
    }
}

// Creates one shader of the default archive when it is not made yet.
template <typename OBJECT>
int EnsureShader(const SHADER_BLOB_REF* ref, OBJECT** slot, const wchar_t* failure)
{
    // A filled slot is the sign that the shader was made by an earlier draw; this is what makes
    // creation happen once per shader until the next terminate.
    if (*slot != nullptr) return 0;
    if (CreateArray(ref, slot, 1) == 0) return 0;
    Log_AddTextW(failure);
    return -1;
}

} // namespace

// The caller owns the returned buffer.
unsigned char* Graphics_D3D11_UnpackArchiveText(SHADER_ARCHIVE_TEXT* text, uint32_t* size)
{
    return ShaderArchiveText_Unpack(text, 0, size);
}

// Both cursors are passed by address and left behind the last entry used, so the next call
// continues with the next family. There is no bounds check here; Graphics_D3D11_ShaderArchive_Walk
// must have accepted the table first.
void Graphics_D3D11_ShaderArchive_FillBlobRefs(const uint16_t** sizes, const unsigned char** code,
                                               SHADER_BLOB_REF* out, int count)
{
    for (int i = 0; i < count; i++) {
        const unsigned char* entry = reinterpret_cast<const unsigned char*>(*sizes);
        // Read byte by byte as little-endian: the bytes 34 12 (hex) give 0x1234, which is 4660
        // bytes of code.
        uint16_t size = static_cast<uint16_t>(entry[0] | (entry[1] << 8));
        (*sizes)++;
        // An empty entry uses up its size field but no code, and its ref is not written. The refs
        // must therefore be zero beforehand, so that a missing shader reads as a null Code and
        // Size 0.
        if (size == 0) continue;
        out[i].Code = *code;
        out[i].Size = size;
        *code += size;
    }
}

// Checks the whole table before writing any ref; -1 leaves the refs as they were. With sizes 100,
// 0 and 50 the table takes 6 bytes and the total is 156: the first code lies at offset 6, the
// second entry is skipped and the third lies at 106. Bytes left over behind the last code are
// accepted.
int Graphics_D3D11_ShaderArchive_Walk(const unsigned char* buffer, uint32_t bufferSize, SHADER_BLOB_REF* refs,
                                      int entryCount)
{
    if (buffer == nullptr || entryCount <= 0) return -1;
    // Added up in 64 bits, so that a large table cannot wrap round and pass the comparison with
    // the buffer size.
    uint64_t table = static_cast<uint64_t>(entryCount) * 2;
    if (table > bufferSize) return -1;
    uint64_t total = table;
    for (int i = 0; i < entryCount; i++) total += buffer[2 * i] | (buffer[2 * i + 1] << 8);
    if (total > bufferSize) return -1;
    const uint16_t* sizes = reinterpret_cast<const uint16_t*>(buffer);
    const unsigned char* code = buffer + table;
    Graphics_D3D11_ShaderArchive_FillBlobRefs(&sizes, &code, refs, entryCount);
    return 0;
}

int Graphics_D3D11_ShaderArchive_SetupBase()
{
    D3D11_BASE_SHADER_ARCHIVE& a = D3D11BaseShaderArchive;
    if (a.Base.Setup) return 1;
    // Built before anything can fail and not undone on failure; the tables do not depend on the
    // archives.
    Graphics_BuildLightTypeTables(&a.LightTypes);
    uint32_t filterSize = 0;
    a.Base.Buffer = ShaderArchiveText_Unpack(&D3D11BaseShaderArchiveText, 0, &a.Base.BufferSize);
    a.FilterBuffer = ShaderArchiveText_Unpack(&D3D11FilterShaderArchiveText, 0, &filterSize);
    a.ShaderFileBuffer = ShaderArchiveText_Unpack(&D3D11ShaderFileArchiveText, 0, &a.ShaderFileSize);
    uint32_t untestedSize = 0;
    a.UntestedBuffer = ShaderArchiveText_Unpack(&D3D11BaseUntestedShaderArchiveText, 0, &untestedSize);
    // The buffer tests come first and the chain stops at the first failure, so no walk sees a null
    // buffer. Refs filled by an earlier walk are cleared again below.
    int ok = a.Base.Buffer != nullptr && a.FilterBuffer != nullptr && a.ShaderFileBuffer != nullptr &&
             a.UntestedBuffer != nullptr &&
             WalkFamilies(a.Base.Buffer, a.Base.BufferSize, BASE_FAMILIES, D3D11_BASE_SHADER_COUNT) == 0 &&
             WalkFamilies(a.UntestedBuffer, untestedSize, UNTESTED_FAMILIES, D3D11_UNTESTED_SHADER_COUNT) == 0 &&
             Graphics_D3D11_ShaderArchive_Walk(a.FilterBuffer, filterSize, a.FilterPS, D3D11_FILTER_SHADER_COUNT) == 0 &&
             a.ShaderFileSize <= 0x7FFFFFFF;
    if (ok) {
        Archive_InitRecord(&a.ShaderFiles);
        // Opened last, so the failure path has buffers and refs to undo but no open archive. The
        // size test above makes the cast to int lossless.
        ok = Archive_OpenFromMemory(&a.ShaderFiles, a.ShaderFileBuffer, static_cast<int>(a.ShaderFileSize), 0, 0,
                                    nullptr, nullptr) >= 0;
    }
    if (!ok) {
        // Everything goes together: the refs point into these buffers, so clearing them keeps a
        // half-built archive from being used. Setup is still 0 and the next call starts over.
        FreeBuffer(&a.Base.Buffer);
        FreeBuffer(&a.FilterBuffer);
        FreeBuffer(&a.ShaderFileBuffer);
        FreeBuffer(&a.UntestedBuffer);
        memset(&a.Refs, 0, sizeof(a.Refs));
        memset(&a.Untested, 0, sizeof(a.Untested));
        memset(a.FilterPS, 0, sizeof(a.FilterPS));
        return 0;
    }
    a.Base.Setup = 1;
    return 1;
}

int Graphics_D3D11_ShaderArchive_SetupDefault()
{
    D3D11_DEFAULT_SHADER_ARCHIVE& a = D3D11DefaultShaderArchive;
    return SetupWhole(&a.Base, &D3D11DefaultShaderArchiveText, WalkDefault, &a.Refs, sizeof(a.Refs));
}

int Graphics_D3D11_ShaderArchive_SetupModel()
{
    D3D11_MODEL_SHADER_ARCHIVE& a = D3D11ModelShaderArchive;
    return SetupWhole(&a.Base, &D3D11ModelShaderArchiveText, WalkModel, a.Refs, sizeof(a.Refs));
}

int Graphics_D3D11_ShaderArchive_ReleaseBase()
{
    D3D11_BASE_SHADER_ARCHIVE& a = D3D11BaseShaderArchive;
    // The memory archive is open only after a complete setup, and it is closed before the buffer
    // it was opened on is freed.
    if (a.Base.Setup) Archive_CloseMemory(&a.ShaderFiles);
    FreeBuffer(&a.Base.Buffer);
    FreeBuffer(&a.FilterBuffer);
    FreeBuffer(&a.ShaderFileBuffer);
    FreeBuffer(&a.UntestedBuffer);
    // No reference may point into the freed buffers.
    memset(&a.Refs, 0, sizeof(a.Refs));
    memset(&a.Untested, 0, sizeof(a.Untested));
    memset(a.FilterPS, 0, sizeof(a.FilterPS));
    a.Base.Setup = 0;
    return 1;
}

int Graphics_D3D11_ShaderArchive_ReleaseDefault()
{
    D3D11_DEFAULT_SHADER_ARCHIVE& a = D3D11DefaultShaderArchive;
    return ReleaseWhole(&a.Base, &a.Refs, sizeof(a.Refs));
}

int Graphics_D3D11_ShaderArchive_ReleaseModel()
{
    D3D11_MODEL_SHADER_ARCHIVE& a = D3D11ModelShaderArchive;
    return ReleaseWhole(&a.Base, a.Refs, sizeof(a.Refs));
}

// Returns 0, or the complement of the index that failed, as CreateArray does.
int Graphics_D3D11_VertexShaderArray_Create(const SHADER_BLOB_REF* refs, ID3D11VertexShader** out, int count)
{
    return CreateArray(refs, out, count);
}

int Graphics_D3D11_PixelShaderArray_Create(const SHADER_BLOB_REF* refs, ID3D11PixelShader** out, int count)
{
    return CreateArray(refs, out, count);
}

void Graphics_D3D11_VertexShaderArray_Release(ID3D11VertexShader** objects, int count)
{
    D3D11_ReleaseObjectArray(objects, count, D3D11VertexShader_Release);
}

void Graphics_D3D11_PixelShaderArray_Release(ID3D11PixelShader** objects, int count)
{
    D3D11_ReleaseObjectArray(objects, count, D3D11PixelShader_Release);
}

void Graphics_D3D11_RasterizerStateArray_Release(ID3D11RasterizerState** objects, int count)
{
    D3D11_ReleaseObjectArray(objects, count, D3D11RasterizerState_Release);
}

void Graphics_D3D11_SamplerStateArray_Release(ID3D11SamplerState** objects, int count)
{
    D3D11_ReleaseObjectArray(objects, count, D3D11SamplerState_Release);
}

int Graphics_D3D11_Shader_Initialize()
{
    // Drops the objects of an earlier initialization first, because creation overwrites the slots
    // without releasing them.
    Graphics_D3D11_Shader_Terminate();
    Log_AddTextW(L"シェーダーコード関係の初期化.... ");
    D3D11BuiltinShaders.Initialized = 1;
    if (!Graphics_D3D11_ShaderArchive_SetupBase()) {
        Log_AddTextW(L"シェーダーコードを展開するメモリ領域の確保に失敗しました\n");
        D3D11BuiltinShaders.Initialized = 0;
        return -1;
    }
    for (const BASE_FAMILY& f : BASE_FAMILIES) {
        int result = f.Vertex ? CreateArray(f.Refs, static_cast<ID3D11VertexShader**>(f.Objects), f.Count)
                              : CreateArray(f.Refs, static_cast<ID3D11PixelShader**>(f.Objects), f.Count);
        if (result == 0) continue;
        // Turns the result back into the index: -4 is logged as No.3. The first failure ends the
        // initialization, and what was already made stays until the next terminate.
        Log_AddFormatW(f.Failure, ~result);
        D3D11BuiltinShaders.Initialized = 0;
        return -1;
    }
    for (const BASE_FAMILY& f : UNTESTED_FAMILIES) {
        ID3D11PixelShader** objects = static_cast<ID3D11PixelShader**>(f.Objects);
        // A failure here is neither logged nor fatal. The whole family is released, including
        // members that were made, so that it is either complete or absent.
        if (CreateArray(f.Refs, objects, f.Count) != 0) Graphics_D3D11_PixelShaderArray_Release(objects, f.Count);
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

int Graphics_D3D11_Shader_Terminate()
{
    // Without a device nothing is released and the slots are left as they are.
    if (!DeviceExists()) return -1;
    // The cache must not keep pointers to the objects released below.
    Graphics_D3D11_StateCache_SetVertexShader(nullptr, 0);
    Graphics_D3D11_StateCache_SetPixelShader(nullptr, 0);
    for (const BASE_FAMILY& f : BASE_FAMILIES) ReleaseFamily(f.Objects, f.Count, f.Vertex);
    for (const BASE_FAMILY& f : UNTESTED_FAMILIES) ReleaseFamily(f.Objects, f.Count, f.Vertex);
    // Default and model shaders are made on demand, so many of these slots may be empty.
    for (const DEFAULT_FAMILY& f : DEFAULT_FAMILIES) ReleaseFamily(f.Objects, f.Count, f.Vertex);
    ReleaseModelShaders();
    return 0;
}

int Graphics_D3D11_GetAlphaTestVariant(int alphaTestOn, int compareMode)
{
    // Compare mode 5 shares variant 0 with a switched-off test: (1, 5) and (0, 3) give 0, (1, 3)
    // gives 1.
    return alphaTestOn && compareMode != 5 ? 1 : 0;
}

// Only selects: the choice receives addresses of refs and object slots, and nothing is created or
// bound. Returns -1 without writing the choice when an index or a light type is out of range, as
// they are used directly as array indices. The default archive must be set up, since the ref sizes
// take part in the decision.
int Graphics_D3D11_Shader_ChooseNormal3D(const D3D11_NORMAL3D_STATE* s, D3D11_NORMAL3D_CHOICE* choice)
{
    const int shadow = s->ShadowIndex, fog = s->FogIndex, blend = s->BlendClass, alpha = s->AlphaTestVariant;
    if (shadow < 0 || shadow >= D3D11_SHADOW_VARIANT_COUNT || fog < 0 || fog >= D3D11_FOG_MODE_COUNT || blend < 0 ||
        blend >= D3D11_BLEND_CLASS_COUNT || alpha < 0 || alpha >= D3D11_ALPHA_TEST_VARIANT_COUNT) {
        return -1;
    }
    D3D11_DEFAULT_SHADER_REFS& r = D3D11DefaultShaderArchive.Refs;
    D3D11_BUILTIN_SHADERS& o = D3D11BuiltinShaders;
    // Drawing into a shadow map comes before the lighting choice: lights, fog and blend class have
    // no influence, only the alpha-test variant does.
    if (s->ShadowMapDraw) {
        *choice = {&r.ShadowMapVS[0], &o.ShadowMapVS[0], &r.ShadowMapPS[alpha], &o.ShadowMapPS[alpha]};
        return 0;
    }
    if (!s->Lighting) {
        *choice = {&r.NoLightingVS[fog], &o.NoLightingVS[fog], &r.NoLightingPS[blend][alpha],
                   &o.NoLightingPS[blend][alpha]};
        return 0;
    }
    int t[D3D11_LIGHT_SLOT_COUNT];
    for (int i = 0; i < D3D11_LIGHT_SLOT_COUNT; i++) {
        t[i] = s->LightTypes[i];
        // Checked before the tables are indexed; a slot without an enabled light carries 0.
        if (t[i] < 0 || t[i] > 3) return -1;
    }
    const LIGHT_TYPE_COMBINATION_TABLES& tables = D3D11BaseShaderArchive.LightTypes;
    int c6 = tables.Light6Index[t[0]][t[1]][t[2]][t[3]][t[4]][t[5]];
    int c3 = tables.Light3Index[t[0]][t[1]][t[2]];
    // Folds light types 1 and 2 into one kind, as the vertex-lit pixel shaders do not tell them
    // apart. Types 1, 2, 3 become kinds 1, 1, 2, while the vertex shader is still chosen by the
    // exact types through c3.
    static const int KIND[4] = {0, 1, 1, 2};
    int k3 = tables.Kind3Index[KIND[t[0]]][KIND[t[1]]][KIND[t[2]]];
    const SHADER_BLOB_REF& pixelVS = r.PixelLightingVS[shadow][fog];
    const SHADER_BLOB_REF& pixelPS = r.PixelLightingPS[shadow][c6][blend][alpha];
    // Per-pixel lighting is taken for more than three lights or on request, but only when the
    // archive holds both shaders of the pair. Otherwise the draw falls through to vertex lighting,
    // which is picked from the first three slots: four lights with an empty pixel shader entry end
    // up there.
    if ((s->EnabledLightCount > 3 || s->PerPixelLighting) && pixelVS.Size > 0 && pixelPS.Size > 0) {
        *choice = {&pixelVS, &o.PixelLightingVS[shadow][fog], &pixelPS, &o.PixelLightingPS[shadow][c6][blend][alpha]};
        return 0;
    }
    *choice = {&r.VertexLightingVS[shadow][fog][c3], &o.VertexLightingVS[shadow][fog][c3],
               &r.VertexLightingPS[shadow][k3][blend][alpha], &o.VertexLightingPS[shadow][k3][blend][alpha]};
    return 0;
}

int Graphics_D3D11_Shader_Normal3DDraw_Create(const D3D11_NORMAL3D_STATE* state, ID3D11VertexShader** vertex,
                                              ID3D11PixelShader** pixel)
{
    // Must come before the choice, which reads the refs' sizes. Returns at once when the archive
    // is already unpacked.
    if (!Graphics_D3D11_ShaderArchive_SetupDefault()) return 0;
    D3D11_NORMAL3D_CHOICE choice;
    if (Graphics_D3D11_Shader_ChooseNormal3D(state, &choice) < 0) return 0;
    // The vertex shader is made first, and a failure skips the pixel shader. The outputs are
    // written only when both exist; a vertex shader made before a pixel failure stays in its slot
    // for the next try.
    if (EnsureShader(choice.VertexRef, choice.VertexShader,
                     L"Graphics_D3D11_Shader_Normal3DDraw_Setup で頂点シェーダーの作成に失敗しました\n") < 0 ||
        EnsureShader(choice.PixelRef, choice.PixelShader,
                     L"Graphics_D3D11_Shader_Normal3DDraw_Setup でピクセルシェーダーの作成に失敗しました\n") < 0) {
        return 0;
    }
    *vertex = *choice.VertexShader;
    *pixel = *choice.PixelShader;
    return 1;
}

namespace {

// The shader blend class of the draw: the blend row the commit would choose, through the blend table.
int Normal3DBlendClass()
{
    const D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    int row = d.BlendMode;
    if (row == 0) {
        // The order matters: a texture with its alpha in use overrides the row for a target with
        // alpha, so with both true row 1 is chosen, not 14.
        if (GraphicsDrawState.DrawTargetHasAlpha) row = 14;
        if (d.Texture != nullptr && d.UseTextureAlpha == 1) row = 1;
    } else if (row == 3) {
        row = 16;
    }
    // Keeps an unknown blend mode inside the table by treating it as row 0.
    if (row < 0 || row >= D3D11_BLEND_ROWS) row = 0;
    return D3D11_BLEND_TABLE[row].Kind;
}

// The standard 3D shader state from the light table, the fixed-function cache and the blend table.
D3D11_NORMAL3D_STATE GatherNormal3DState()
{
    const D3D11_STATE_CACHE& s = D3D11State;
    const D3D11_FIXED_FUNCTION& f = s.Fixed;
    // Starts all zero, so slots without a light have type 0 and ShadowIndex stays 0 until the
    // caller raises it.
    D3D11_NORMAL3D_STATE state = {};
    state.ShadowMapDraw = GraphicsDrawState.ShadowMapDrawing ? 1 : 0;
    state.Lighting = f.LightingEnable && !D3D11Screen.LightingShaderOff;
    for (int i = 0; i < D3D11_LIGHT_SLOT_COUNT; i++) {
        // Types keep their slot position and are not packed: lights in slots 0 and 2 give types at
        // indices 0 and 2 and a count of 2.
        if (f.LightEnable[i] != 1) continue;
        state.LightTypes[i] = f.Lights[i].Type;
        state.EnabledLightCount++;
    }
    state.PerPixelLighting = D3D11Screen.UsePixelLighting;
    // With fog off the index is 0 whatever mode is still stored.
    state.FogIndex = f.FogEnable ? f.FogMode : 0;
    state.BlendClass = Normal3DBlendClass();
    state.AlphaTestVariant = Graphics_D3D11_GetAlphaTestVariant(s.AlphaTestOn, s.AlphaTestFunc);
    return state;
}

} // namespace

// Returns 1 with the pair bound. On 0 no shader is bound, though the shader select and the
// shadow-map views may already have been changed.
int Graphics_D3D11_Shader_Normal3DDraw_Setup()
{
    if (!Graphics_D3D11_ShaderArchive_SetupDefault()) return 0;
    const D3D11_STATE_CACHE& s = D3D11State;
    // Becomes 1 only when transparent colour, texture alpha and the depth test are all off; any
    // one of them gives 0.
    int select = s.Draw.UseTransparentColor || s.Draw.UseTextureAlpha || s.DepthStencilDesc.DepthEnable ? 0 : 1;
    // Done before the state is gathered, and only on a change.
    if (s.ShaderSelect != select) Graphics_D3D11_StateCache_SetShaderSelect(select);
    D3D11_NORMAL3D_STATE state = GatherNormal3DState();
    // Bound shadow maps are read by the shadow variants; a map being drawn into is bound nowhere.
    if (!state.ShadowMapDraw && GraphicsDrawState.ShadowMapSlotCount > 0) {
        Graphics_D3D11_BindShadowMapViews();
        state.ShadowIndex = 1;
    }
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* pixel = nullptr;
    if (!Graphics_D3D11_Shader_Normal3DDraw_Create(&state, &vertex, &pixel)) return 0;
    Graphics_D3D11_StateCache_SetVertexShader(vertex, 1);
    // A geometry shader left bound by an earlier draw would otherwise run between this vertex and
    // pixel shader.
    if (D3D11State.GeometryShader != nullptr) Graphics_D3D11_StateCache_ResetGeometryShader();
    // Not the draw mode's choice: the next prologue picks its own pixel shader again, else a later draw
    // of another layout would run through this one.
    Graphics_D3D11_StateCache_SetPixelShader(pixel, 0);
    return 1;
}

} // namespace Harvo

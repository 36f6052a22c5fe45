// Direct3D 11 user shaders and shader constant buffers: the device shader
// behind a shader handle (with the handle's own copy of the byte code), the
// constant-buffer record behind a constant-buffer handle, binding them, and
// the model shader archive set-up.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Shader,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11StateConst,
// HvGraphicsD3D11StateShaders, ../HvGraphicsShader,
// ../HvGraphicsShaderConstant; reads the records of HvGraphicsD3D11InputLayout.
#include "HvGraphicsD3D11Resource.h"

#include "../HvLog.h"
#include "../HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

// Turns shader byte code and constant data into Direct3D 11 objects that hang off library handles,
// and binds them through the state cache. A shader handle keeps its byte code beside the device
// object, so the object can be released and later rebuilt from the handle alone. The same code
// serves to build an input layout on first use, which is then held in the handle until release. A
// constant buffer is created, filled through its data pointer, uploaded by an update and bound to
// a stage and slot. Binding a shader or constant buffer also leaves marks in the shared
// D3D11State.
const int D3D11_CONSTANT_STAGE_COUNT = 3;
// Slots 0-3 of the vertex and pixel stages hold the library's own constant buffers.
const int D3D11_BUILT_IN_CONSTANT_SLOTS = 4;

// The object comes back through one untyped pointer, so the caller has to remember the kind to
// release it with the right type. An unknown kind yields E_INVALIDARG, which is negative and
// therefore fails the callers' "< 0" test like a device error.
HRESULT CreateDeviceShader(int kind, const void* code, int size, int onWorker, void** object)
{
    switch (kind) {
    case SHADER_KIND_VERTEX:
        return D3D11Device_CreateVertexShader_ASync(code, size, nullptr,
                                                    reinterpret_cast<ID3D11VertexShader**>(object), onWorker);
    case SHADER_KIND_PIXEL:
        return D3D11Device_CreatePixelShader_ASync(code, size, nullptr, reinterpret_cast<ID3D11PixelShader**>(object),
                                                   onWorker);
    case SHADER_KIND_GEOMETRY:
        return D3D11Device_CreateGeometryShader_ASync(code, size, nullptr,
                                                      reinterpret_cast<ID3D11GeometryShader**>(object), onWorker);
    default: return E_INVALIDARG;
    }
}

void ReleaseDeviceShader(int kind, void* object, int onWorker)
{
    // Callers may pass the result of a failed creation straight in. This also covers unknown
    // kinds, for which no object is made, so the default branch below meets geometry shaders only.
    if (object == nullptr) return;
    switch (kind) {
    case SHADER_KIND_VERTEX: D3D11VertexShader_Release_ASync(static_cast<ID3D11VertexShader*>(object), onWorker); break;
    case SHADER_KIND_PIXEL: D3D11PixelShader_Release_ASync(static_cast<ID3D11PixelShader*>(object), onWorker); break;
    default: D3D11GeometryShader_Release_ASync(static_cast<ID3D11GeometryShader*>(object), onWorker); break;
    }
}

const wchar_t* CreationMessage(int kind)
{
    switch (kind) {
    case SHADER_KIND_VERTEX: return L"頂点シェーダーの作成に失敗しました\n";
    case SHADER_KIND_PIXEL: return L"ピクセルシェーダーの作成に失敗しました\n";
    default: return L"ジオメトリシェーダーの作成に失敗しました\n";
    }
}

// BackEnd points at a slot that holds the record, hence the extra dereference. The slot is null
// after a release, and callers test for that.
D3D11_CONSTANT_BUFFER* RecordOf(SHADER_CONSTANT_BUFFER_HANDLE* buffer)
{
    return static_cast<D3D11_CONSTANT_BUFFER*>(*buffer->BackEnd);
}

} // namespace

int Graphics_D3D11_CreateShader(int shader, int kind, const void* code, int size, int freeCode, int onWorker)
{
    SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, onWorker);
    if (record == nullptr) return -1;
    void* object = nullptr;
    // An unknown kind skips creation and the log message alike, and ends as -1 because object
    // stays null.
    bool known = kind >= SHADER_KIND_VERTEX && kind <= SHADER_KIND_GEOMETRY;
    // The tests run left to right, so the device is not called with null code or a size of zero or
    // less.
    if (known && (code == nullptr || size <= 0 || CreateDeviceShader(kind, code, size, onWorker, &object) < 0 ||
                  object == nullptr)) {
        Log_AddTextW(CreationMessage(kind));
        object = nullptr;
    }
    // Once this succeeds the handle owns the device object. If it fails nobody else holds it, so
    // the next line releases it.
    bool kept = object != nullptr && Graphics_KeepShaderCode(shader, kind, code, size, object);
    if (!kept) ReleaseDeviceShader(kind, object, onWorker);
    // Comes last because both the device call and the keeping step read the caller's code.
    if (freeCode) Memory_Free(const_cast<void*>(code));
    return kept ? 0 : -1;
}

// Drops the device objects but leaves Code and CodeSize alone, which is what
// Graphics_D3D11_RecreateShaderObject needs to build the shader again.
int Graphics_D3D11_ReleaseShader(SHADER_HANDLE* shader)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // A reference to the field itself, so releasing through it can also clear the handle's
    // pointer.
    ID3D11InputLayout*& layout = reinterpret_cast<ID3D11InputLayout*&>(shader->BackEnd->InputLayout);
    if (layout != nullptr) {
        // The cache compares pointers. If it kept this one, a later layout allocated at the same
        // address could pass for the one already set.
        if (s.InputLayout == layout) s.InputLayout = nullptr;
        D3D11_ReleaseObject(layout, D3D11InputLayout_Release);
    }
    void*& object = shader->BackEnd->Object;
    if (object == nullptr) return 0;
    ReleaseDeviceShader(shader->Kind, object, 0);
    // A null object marks the shader as released: a second release does nothing and a recreate
    // knows it has work to do.
    object = nullptr;
    return 0;
}

int Graphics_D3D11_RecreateShaderObject(SHADER_HANDLE* shader)
{
    void*& object = shader->BackEnd->Object;
    // Returns 0 both when the object still exists and when there is no code to build from, so 0
    // does not prove that an object is present. The input layout is not rebuilt here;
    // Graphics_D3D11_ShaderVertexInputLayout makes it on demand.
    if (object != nullptr || shader->Code == nullptr) return 0;
    if (CreateDeviceShader(shader->Kind, shader->Code, shader->CodeSize, 0, &object) < 0 || object == nullptr) {
        object = nullptr;
        Log_AddTextW(CreationMessage(shader->Kind));
        return -1;
    }
    return 0;
}

int Graphics_D3D11_ShaderConstantBuffer_Create(int buffer, int size, int onWorker)
{
    SHADER_CONSTANT_BUFFER_HANDLE* record = Graphics_GetShaderConstantBufferRecord(buffer, onWorker);
    // Size 0 is refused by the device, which logs it.
    if (record == nullptr) return -1;
    D3D11_CONSTANT_BUFFER* constants = Graphics_D3D11_ConstantBuffer_Create(static_cast<uint32_t>(size), onWorker);
    if (constants == nullptr) return -1;
    *record->BackEnd = constants;
    return 0;
}

// The pointer leads into the record's own data. Writes through it reach the device only after
// Graphics_D3D11_ShaderConstantBuffer_Update, and the pointer must not be used after the release.
void* Graphics_D3D11_ShaderConstantBuffer_GetData(SHADER_CONSTANT_BUFFER_HANDLE* buffer)
{
    D3D11_CONSTANT_BUFFER* record = RecordOf(buffer);
    return record != nullptr ? record->Data : nullptr;
}

int Graphics_D3D11_ShaderConstantBuffer_Bind(SHADER_CONSTANT_BUFFER_HANDLE* buffer, int stage, int slot)
{
    D3D11_CONSTANT_BUFFER* record = RecordOf(buffer);
    // A missing record or a stage or slot out of range is ignored and still reported as 0. The
    // stage check also guards the index into binders.
    if (record == nullptr || slot < 0 || stage < 0 || stage >= D3D11_CONSTANT_STAGE_COUNT) return 0;
    typedef int (*STAGE_BINDER)(uint32_t, uint32_t, D3D11_CONSTANT_BUFFER* const*);
    // The order fixes the stage numbers: 0 vertex, 1 pixel, 2 geometry.
    static const STAGE_BINDER binders[D3D11_CONSTANT_STAGE_COUNT] = {
        Graphics_D3D11_ConstantBuffer_SetVS, Graphics_D3D11_ConstantBuffer_SetPS, Graphics_D3D11_ConstantBuffer_SetGS};
    binders[stage](static_cast<uint32_t>(slot), 1, &record);
    // Bit 0 stands for the vertex stage and bit 1 for the pixel stage. Binding to stage 1, slot 2
    // sets the value 2; slot 4 or the geometry stage sets nothing, as no built-in buffer is
    // displaced there.
    if (slot < D3D11_BUILT_IN_CONSTANT_SLOTS && stage < 2) D3D11State.BuiltInConstantsDisplaced |= 1 << stage;
    return 0;
}

int Graphics_D3D11_ShaderConstantBuffer_Update(SHADER_CONSTANT_BUFFER_HANDLE* buffer)
{
    D3D11_CONSTANT_BUFFER* record = RecordOf(buffer);
    if (record == nullptr) return 0;
    // The caller writes straight through the data pointer, which leaves no trace in the record, so
    // the change is marked here before the upload.
    record->Changed = 1;
    return Graphics_D3D11_ConstantBuffer_Upload(record);
}

int Graphics_D3D11_ShaderConstantBuffer_Release(SHADER_CONSTANT_BUFFER_HANDLE* buffer)
{
    D3D11_CONSTANT_BUFFER* record = RecordOf(buffer);
    if (record == nullptr) return 0;
    // The slot must be cleared after this, since the other functions take a non-null slot for a
    // live record.
    Graphics_D3D11_ConstantBuffer_Delete(record);
    *buffer->BackEnd = nullptr;
    return 0;
}

int Graphics_D3D11_SetupModelShaders()
{
    return Graphics_D3D11_ShaderArchive_SetupModel() ? 0 : -1;
}

// An input layout answers to the signature it was made against: Wine hands a
// shader declaring other inputs the elements by that signature's registers
// (the colour of a shader that reads only position and colour came out 0).
// So the application's vertex shader gets the shader-vertex layout made
// against its own code; the standard one when none is bound or it fails.
ID3D11InputLayout* Graphics_D3D11_ShaderVertexInputLayout()
{
    const int layout = 6;  // Base_VERTEX3DSHADER
    SHADER_HANDLE* shader = Graphics_GetShaderRecord(ShaderDrawBindings.VertexShader, 0);
    // The device object is required as well as the code, so a released shader falls back to the
    // standard layout.
    if (shader == nullptr || shader->Kind != SHADER_KIND_VERTEX || shader->Code == nullptr ||
        shader->BackEnd->Object == nullptr) {
        return Graphics_D3D11_BatchInputLayout(layout);
    }
    // Made once per shader and then reused from the handle; Graphics_D3D11_ReleaseShader gives it
    // up.
    ID3D11InputLayout*& made = reinterpret_cast<ID3D11InputLayout*&>(shader->BackEnd->InputLayout);
    if (made == nullptr) {
        const D3D11_VERTEX_FORMAT& format = D3D11StandardVertexFormats[layout];
        if (D3D11Device_CreateInputLayout(format.Elements, static_cast<UINT>(format.ElementCount), shader->Code,
                                          static_cast<SIZE_T>(shader->CodeSize), &made) < 0) {
            // Keeps a failed attempt from looking like a finished layout. The next call will try
            // again.
            made = nullptr;
        }
    }
    return made != nullptr ? made : Graphics_D3D11_BatchInputLayout(layout);
}

// A handle without a vertex shader object gives -1 and leaves the bound shader and the flag as
// they were.
int Graphics_D3D11_StateCache_SetVertexShaderHandle(int shader)
{
    void* object = Graphics_ShaderObjectOf(shader, SHADER_KIND_VERTEX);
    if (object == nullptr) return -1;
    int result = Graphics_D3D11_StateCache_SetVertexShader(static_cast<ID3D11VertexShader*>(object), 0);
    // Records that the bound vertex shader belongs to a handle. The pixel version keeps a flag of
    // its own; the geometry version has none.
    D3D11State.VertexShaderFromHandle = 1;
    return result;
}

int Graphics_D3D11_StateCache_SetGeometryShaderHandle(int shader)
{
    void* object = Graphics_ShaderObjectOf(shader, SHADER_KIND_GEOMETRY);
    if (object == nullptr) return -1;
    return Graphics_D3D11_StateCache_SetGeometryShader(static_cast<ID3D11GeometryShader*>(object));
}

int Graphics_D3D11_StateCache_SetPixelShaderHandle(int shader)
{
    void* object = Graphics_ShaderObjectOf(shader, SHADER_KIND_PIXEL);
    if (object == nullptr) return -1;
    int result = Graphics_D3D11_StateCache_SetPixelShader(static_cast<ID3D11PixelShader*>(object), 0);
    D3D11State.PixelShaderFromHandle = 1;
    return result;
}

} // namespace Harvo

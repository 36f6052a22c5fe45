// Direct3D 11 input layouts: the eight standard vertex formats, the two
// simple-transfer formats and the six model formats, each made against the
// input signature of its built-in vertex shader. Owns D3D11InputLayouts and
// the standard format table.
// Calls: HvD3D11Wrap, HvGraphicsD3D11, HvGraphicsD3D11Shader; reads the records of
// HvGraphicsD3D11Caps.
#include "HvGraphicsD3D11Shader.h"

#include "../HvLog.h"

namespace Harvo {

namespace {

// Describes vertex formats as input-element tables and turns them into ID3D11InputLayout objects.
// The create call drops the old layouts, sets the colour order of the standard table, then makes
// the standard and transfer layouts from the bytecode in the base shader archive, so the device
// caps and that archive must be filled before it. Model layouts are made one at a time on request
// and kept by [bump][skinning]. Both release calls need a live device and empty the slots, after
// which the layouts can be made again.
const DXGI_FORMAT F4 = DXGI_FORMAT_R32G32B32A32_FLOAT;
const DXGI_FORMAT F3 = DXGI_FORMAT_R32G32B32_FLOAT;
const DXGI_FORMAT F2 = DXGI_FORMAT_R32G32_FLOAT;
const DXGI_FORMAT C4 = DXGI_FORMAT_R8G8B8A8_UNORM;
const DXGI_FORMAT B4 = DXGI_FORMAT_B8G8R8A8_UNORM;
const DXGI_FORMAT U4 = DXGI_FORMAT_R8G8B8A8_UINT;
const D3D11_INPUT_CLASSIFICATION V = D3D11_INPUT_PER_VERTEX_DATA;

} // namespace

D3D11_INPUT_LAYOUTS D3D11InputLayouts;

// Each row holds name, stride in bytes, element count and elements with their byte offsets. The
// second row is 16 bytes of position, 4 of colour and 8 of texture coordinates, 28 in all. A row's
// place is also its index in refs.StandardVS and D3D11InputLayouts.Standard, so rows can't be
// moved on their own. The table isn't const because the create call rewrites its colour formats.
D3D11_VERTEX_FORMAT D3D11StandardVertexFormats[D3D11_STANDARD_LAYOUT_COUNT] = {
    {"Base_VERTEX_NOTEX_2D", 20, 2, {{"POSITION", 0, F4, 0, 0, V, 0}, {"COLOR", 0, C4, 0, 16, V, 0}}},
    {"Base_VERTEX2D", 28, 3,
     {{"POSITION", 0, F4, 0, 0, V, 0}, {"COLOR", 0, C4, 0, 16, V, 0}, {"TEXCOORD", 0, F2, 0, 20, V, 0}}},
    {"Base_VERTEX_BLENDTEX_2D", 40, 5,
     {{"POSITION", 0, F4, 0, 0, V, 0},
      {"COLOR", 0, C4, 0, 16, V, 0},
      {"COLOR", 1, C4, 0, 20, V, 0},
      {"TEXCOORD", 0, F2, 0, 24, V, 0},
      {"TEXCOORD", 1, F2, 0, 32, V, 0}}},
    {"Base_VERTEX_NOTEX_3D", 16, 2, {{"POSITION", 0, F3, 0, 0, V, 0}, {"COLOR", 0, C4, 0, 12, V, 0}}},
    {"Base_VERTEX_3D", 24, 3,
     {{"POSITION", 0, F3, 0, 0, V, 0}, {"COLOR", 0, C4, 0, 12, V, 0}, {"TEXCOORD", 0, F2, 0, 16, V, 0}}},
    {"Base_VERTEX3D", 48, 6,
     {{"POSITION", 0, F3, 0, 0, V, 0},
      {"NORMAL", 0, F3, 0, 12, V, 0},
      {"COLOR", 0, C4, 0, 24, V, 0},
      {"COLOR", 1, C4, 0, 28, V, 0},
      {"TEXCOORD", 0, F2, 0, 32, V, 0},
      {"TEXCOORD", 1, F2, 0, 40, V, 0}}},
    {"Base_VERTEX3DSHADER", 88, 9,
     {{"POSITION", 0, F3, 0, 0, V, 0},
      {"POSITION", 1, F4, 0, 12, V, 0},
      {"NORMAL", 0, F3, 0, 28, V, 0},
      {"TANGENT", 0, F3, 0, 40, V, 0},
      {"BINORMAL", 0, F3, 0, 52, V, 0},
      {"COLOR", 0, C4, 0, 64, V, 0},
      {"COLOR", 1, C4, 0, 68, V, 0},
      {"TEXCOORD", 0, F2, 0, 72, V, 0},
      {"TEXCOORD", 1, F2, 0, 80, V, 0}}},
    {"Base_VERTEX2DSHADER", 40, 5,
     {{"POSITION", 0, F4, 0, 0, V, 0},
      {"COLOR", 0, C4, 0, 16, V, 0},
      {"COLOR", 1, C4, 0, 20, V, 0},
      {"TEXCOORD", 0, F2, 0, 24, V, 0},
      {"TEXCOORD", 1, F2, 0, 32, V, 0}}},
};

// The stride of 24 has to equal the six floats per vertex that the plain transfer blit writes: x,
// y and two coordinate pairs.
const D3D11_VERTEX_FORMAT D3D11SimpleTransferVertexFormat = {
    "SimpleTransfer", 24, 3,
    {{"POSITION", 0, F2, 0, 0, V, 0}, {"TEXCOORD", 0, F2, 0, 8, V, 0}, {"TEXCOORD", 1, F2, 0, 16, V, 0}}};

// The custom form of the blit vertex: 2 position floats and 16 coordinate floats, 18 * 4 = 72
// bytes. It must change together with CUSTOM_TRANSFER_FLOATS.
const D3D11_VERTEX_FORMAT D3D11SimpleTransferTex8VertexFormat = {"SimpleTransferTex8", 72, 9,
                                                                  {{"POSITION", 0, F2, 0, 0, V, 0},
                                                                   {"TEXCOORD", 0, F2, 0, 8, V, 0},
                                                                   {"TEXCOORD", 1, F2, 0, 16, V, 0},
                                                                   {"TEXCOORD", 2, F2, 0, 24, V, 0},
                                                                   {"TEXCOORD", 3, F2, 0, 32, V, 0},
                                                                   {"TEXCOORD", 4, F2, 0, 40, V, 0},
                                                                   {"TEXCOORD", 5, F2, 0, 48, V, 0},
                                                                   {"TEXCOORD", 6, F2, 0, 56, V, 0},
                                                                   {"TEXCOORD", 7, F2, 0, 64, V, 0}}};

namespace {

int DeviceExists()
{
    return D3D11_GetDevice() != nullptr;
}

// Emptying the slot makes a second release do nothing, and tells the model create call that the
// layout has to be made again.
void Release(ID3D11InputLayout** layout)
{
    if (*layout == nullptr) return;
    D3D11InputLayout_Release(*layout);
    *layout = nullptr;
}

int Create(const D3D11_VERTEX_FORMAT& format, const SHADER_BLOB_REF& shader, ID3D11InputLayout** layout)
{
    // Direct3D checks the elements against the shader's bytecode, so a blob without code counts as
    // a failure before the device is asked.
    if (shader.Code == nullptr || shader.Size <= 0) return -1;
    return D3D11Device_CreateInputLayout(format.Elements, static_cast<UINT>(format.ElementCount), shader.Code,
                                         static_cast<SIZE_T>(shader.Size), layout) == S_OK
               ? 0
               : -1;
}

// Stride doubles as the running offset: the element is placed at the current stride, which then
// grows by size. The caller must therefore pass the byte size that belongs to type. After POSITION
// and NORMAL at 12 bytes each, the first COLOR lands at offset 24.
void Append(D3D11_VERTEX_FORMAT* format, const char* semantic, UINT index, DXGI_FORMAT type, UINT size)
{
    Graphics_D3D11_MakeInputElementDesc(&format->Elements[format->ElementCount++], semantic, index, type, 0,
                                        format->Stride);
    format->Stride += size;
}

// The model family's vertex shader for [bump][skinning]: entry
// [0][skinning][bump][0][0] of the 960-shader family (the eleventh).
int ModelVertexShaderIndex(int bump, int skinning)
{
    // Adds up the ten families before this one, then steps 4 * 20 = 80 shaders for each skinning
    // and bump pair. Skinning 1 with bump 1 gives (1 * 2 + 1) * 80 = 240 past the start of the
    // family.
    int first = 0;
    for (int f = 0; f < 10; f++) first += D3D11_MODEL_SHADER_FAMILIES[f].Count;
    return first + (skinning * 2 + bump) * 4 * 20;
}

} // namespace

// The order of the Append calls fixes the byte layout of model vertices. The base part is 12 + 12
// + 4 + 4 + 16 + 16 = 64 bytes, bump adds 24 and each skinning level adds 20, so bump 1 with
// skinning 2 makes 128 bytes.
int Graphics_D3D11_InputLayout_BuildModelFormat(int bump, int skinning, D3D11_VERTEX_FORMAT* format)
{
    *format = D3D11_VERTEX_FORMAT{};
    format->Name = "Model";
    Append(format, "POSITION", 0, F3, 12);
    Append(format, "NORMAL", 0, F3, 12);
    Append(format, "COLOR", 0, C4, 4);
    Append(format, "COLOR", 1, C4, 4);
    Append(format, "TEXCOORD", 0, F4, 16);
    Append(format, "TEXCOORD", 1, F4, 16);
    if (bump) {
        Append(format, "TANGENT", 0, F3, 12);
        Append(format, "BINORMAL", 0, F3, 12);
    }
    if (skinning >= 1) {
        Append(format, "BLENDINDICES", 0, U4, 4);
        Append(format, "BLENDWEIGHT", 0, F4, 16);
    }
    if (skinning >= 2) {
        Append(format, "BLENDINDICES", 1, U4, 4);
        Append(format, "BLENDWEIGHT", 1, F4, 16);
    }
    return format->ElementCount;
}

int Graphics_D3D11_InputLayout_Create()
{
    // The result is ignored, since -1 only says that there is no device to release from.
    Graphics_D3D11_InputLayout_Release();
    Log_AddTextW(L"各種 ID3D11InputLayout の作成.... ");
    const D3D11_BASE_SHADER_REFS& refs = D3D11BaseShaderArchive.Refs;
    for (int i = 0; i < D3D11_STANDARD_LAYOUT_COUNT; i++) {
        D3D11_VERTEX_FORMAT& format = D3D11StandardVertexFormats[i];
        // The colour order follows the device in use: a device made later in the run may write RGBA colours
        // (Graphics_D3D11_UserColor), which a table left at BGRA would show with red and blue swapped.
        for (int e = 0; e < format.ElementCount; e++) {
            DXGI_FORMAT& type = format.Elements[e].Format;
            // Both orders are tested because an earlier call may have left either one in the
            // table.
            if (type == C4 || type == B4) type = D3D11Caps.VertexColorBGRA ? B4 : C4;
        }
        if (Create(format, refs.StandardVS[i], &D3D11InputLayouts.Standard[i]) < 0) {
            Log_AddTextW(L"標準描画用の ID3D11InputLayout の作成に失敗\n");
            return -1;
        }
    }
    if (Create(D3D11SimpleTransferVertexFormat, refs.SimpleTransferVS[0], &D3D11InputLayouts.SimpleTransfer) < 0) {
        Log_AddTextW(L"単純転送用の ID3D11InputLayout の作成に失敗\n");
        return -1;
    }
    if (Create(D3D11SimpleTransferTex8VertexFormat, refs.SimpleTransferTex8VS[0],
               &D3D11InputLayouts.SimpleTransferTex8) < 0) {
        Log_AddTextW(L"テクスチャ座標8個の単純転送用の ID3D11InputLayout の作成に失敗\n");
        return -1;
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

// Without a device it returns -1 and leaves the pointers as they were, so it has to run before the
// device goes.
int Graphics_D3D11_InputLayout_Release()
{
    if (!DeviceExists()) return -1;
    for (ID3D11InputLayout*& layout : D3D11InputLayouts.Standard) Release(&layout);
    Release(&D3D11InputLayouts.SimpleTransfer);
    Release(&D3D11InputLayouts.SimpleTransferTex8);
    return 0;
}

int Graphics_D3D11_InputLayout_Model_Create(int bump, int skinning)
{
    if (!DeviceExists() || bump < 0 || bump >= D3D11_MODEL_LAYOUT_BUMP_COUNT || skinning < 0 ||
        skinning >= D3D11_MODEL_LAYOUT_SKINNING_COUNT) {
        return -1;
    }
    ID3D11InputLayout** layout = &D3D11InputLayouts.Model[bump][skinning];
    // A layout that already exists counts as success, so callers may ask before each use.
    if (*layout != nullptr) return 0;
    D3D11_VERTEX_FORMAT format;
    Graphics_D3D11_InputLayout_BuildModelFormat(bump, skinning, &format);
    int index = ModelVertexShaderIndex(bump, skinning);
    const SHADER_BLOB_REF* ref = &D3D11ModelShaderArchive.Refs[index];
    // The slot belongs to the built-in shader table. A shader made here is stored in it, and the
    // next request for the same index finds it there.
    ID3D11DeviceChild*& slot = D3D11BuiltinShaders.ModelShaders[index];
    // A shader the archive does not hold fails to be made and so gives the log line.
    if (ref->Code == nullptr || slot == nullptr) {
        ID3D11VertexShader* shader = nullptr;
        if (Graphics_D3D11_VertexShaderArray_Create(ref, &shader, 1) != 0) {
            Log_AddTextW(L"Graphics_D3D11_InputLayout_Model_Create で頂点シェーダーの作成に失敗しました\n");
            return -1;
        }
        slot = shader;
    }
    return Create(format, *ref, layout);
}

int Graphics_D3D11_InputLayout_Model_Release()
{
    if (!DeviceExists()) return -1;
    for (auto& row : D3D11InputLayouts.Model) {
        for (ID3D11InputLayout*& layout : row) Release(&layout);
    }
    return 0;
}

} // namespace Harvo

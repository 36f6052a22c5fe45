// Live2D renderer: every visible drawable in render order as one indexed
// draw of its own buffers with the built-in shaders, inside a capture and
// restore of the graphics settings; the shared render state and shader set.
// Calls: HvDrawVertexBuffer, HvGraphicsBuffer, HvGraphicsShader,
// HvGraphicsShaderConstant, HvGraphicsShadowMap, HvGraphicsState, HvHandle,
// HvLive2DClipping, HvLive2DFrameworkModel, HvMathMatrix,
// HvUseCLibLive2DCubism4, Windows/HvLive2DCoreWin; reads the records of
// HvLive2DCubism4.
#include "HvLive2DRenderer.h"

#include "HvGraphics.h"
#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "HvLive2DCubism4.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoShader.h"

namespace Harvo {

namespace {

// Built-in shader names by role (the index of UserShaders) and their slots.
struct SHADER_ROLE {
    // File name without its ending: Live2DShader_LoadToSlot adds .pso or .vso in a buffer of 64
    // characters, so a longer name must still fit with 4 more and the terminator.
    const char* Name;
    // Chooses between the PixelShaders and VertexShaders arrays, and with them the file ending.
    bool Pixel;
    // Counted separately for each array: slot 1 is VertNormal among the vertex shaders and
    // PixelNormal among the pixel shaders.
    int Slot;
};

// The row order is fixed by SELECTOR_ROLES and Live2DSystem.UserShaders, which both index by row.
// Selector 5 gives roles 3 and 8, so rows 3 and 8 must stay the masked vertex shader and the
// masked premultiplied pixel shader.
const SHADER_ROLE SHADER_ROLES[LIVE2D_USER_SHADER_COUNT] = {
    {"Live2DShader_VertSetupMask", false, 0},        {"Live2DShader_PixelSetupMask", true, 0},
    {"Live2DShader_VertNormal", false, 1},           {"Live2DShader_VertMasked", false, 2},
    {"Live2DShader_PixelNormal", true, 1},           {"Live2DShader_PixelMasked", true, 2},
    {"Live2DShader_PixelMaskedInverted", true, 3},   {"Live2DShader_PixelNormalPremult", true, 4},
    {"Live2DShader_PixelMaskedPremult", true, 5},    {"Live2DShader_PixelMaskedInvertedPremult", true, 6},
};

// Selector -> (vertex role, pixel role).
const int SELECTOR_ROLES[7][2] = {{0, 1}, {2, 4}, {3, 5}, {3, 6}, {2, 7}, {3, 8}, {3, 9}};

// Blend kind -> the graphics core's blend mode.
const int BLEND_KIND_MODES[6] = {1, 23, 24, 25, 26, 27};

// These five index the Valid flags of a state record, one for each kind of state that can be
// skipped, pushed and popped on its own.
const int VALID_BLEND = 1;
const int VALID_VIEWPORT = 2;
const int VALID_DEPTH = 3;
const int VALID_CULL = 4;
const int VALID_SAMPLER = 5;
const int LIVE2D_CONSTANT_SLOT = 0;
// Direct3D 9 registers of the mask tile, after those of the block's own fields.
const int MASK_TILE_VERTEX_REGISTER = 8;
// Pixel registers 8 and 9 take BaseColor and ChannelFlag, so the tile follows at 10.
const int MASK_TILE_PIXEL_REGISTER = 10;
// Stride of a vertex in floats. Position sits at 0 to 2 and the texture coordinates at 18 and 19;
// the buffer layout of the library decides this, so the number cannot change alone.
const int SHADER_VERTEX_FLOATS = 22;

// Read when a renderer is set up and copied to its SetCount, so a later change leaves existing
// renderers as they are. At 0, SetupForModel does nothing.
int BufferSetCount = 1;
// Uploads at every draw instead of only on a change, for the tests that show both draw the same.
bool UploadEveryDraw = false;
// The screen size is set by Live2DRenderer_BeginFrame and used for the full-screen viewport, so a
// frame has to begin before a model is drawn.
uint32_t ScreenWidth;
uint32_t ScreenHeight;
// Both shared objects are made on first use and stay null if memory runs out, so users go through
// the getters and check the result.
K_CubismRenderState_Harvo* SharedRenderState;
K_CubismShader_Harvo* SharedShaderSet;

// Both pointers must span 16 floats. The work is done on local copies, so matrix and out may be
// the same array.
void Transposed(const float* matrix, float* out)
{
    MAT4 in, transposed;
    std::memcpy(in.m, matrix, sizeof(in.m));
    Mat4TransposeOut(&transposed, &in);
    std::memcpy(out, transposed.m, sizeof(transposed.m));
}

// Takes partly built tables: a null table, null rows and slots of -1 are all passed over. With a
// null dispose only the memory is freed and the handles in it are left alone.
void FreeBufferTable(int** table, int sets, int drawables, int (*dispose)(int))
{
    if (table == nullptr) return;
    for (int s = 0; s < sets; s++) {
        if (table[s] == nullptr) continue;
        for (int d = 0; d < drawables && dispose != nullptr; d++) {
            if (table[s][d] != -1) dispose(table[s][d]);
        }
        Memory_Free(table[s]);
    }
    Memory_Free(table);
}

// Every slot -1; null when any row cannot be allocated.
int** NewBufferTable(int sets, int drawables)
{
    // Zeroed so that, if a later row fails, FreeBufferTable finds null for the rows not reached
    // yet.
    int** table = static_cast<int**>(Memory_AllocZero(sizeof(int*) * size_t(sets), HV_HERE));
    if (table == nullptr) return nullptr;
    for (int s = 0; s < sets; s++) {
        // At least one int is asked for, so a model without drawables still gets a real block and
        // a null row can only mean a failed allocation.
        table[s] = static_cast<int*>(Memory_Alloc(sizeof(int) * size_t(drawables > 0 ? drawables : 1), HV_HERE));
        if (table[s] == nullptr) {
            FreeBufferTable(table, sets, 0, nullptr);
            return nullptr;
        }
        for (int d = 0; d < drawables; d++) table[s][d] = -1;
    }
    return table;
}

// One triangle list with the samplers of a mesh draw; the registers and samplers go back afterwards.
void DrawMesh(int vertexBuffer, int indexBuffer, bool masked)
{
    // The same flag must go to the begin and the end call, so that what was set for the mask
    // sampler is also what gets undone.
    Live2DCore_BeginMeshSampling(masked ? 1 : 0);
    RenderIndexedVertexBufferShader(vertexBuffer, indexBuffer, 4);
    Live2DCore_EndMeshSampling(masked ? 1 : 0);
    Live2DShader_ResetConstants();
}

} // namespace

// K_CubismRenderer ----------------------------------------------------------

void K_CubismRenderer::DrawModel()
{
    // Model is null before setup and after a failed one, so a renderer without its buffers draws
    // nothing.
    if (Model == nullptr) return;
    CaptureGraphicsState();
    RenderDrawables();
    RestoreGraphicsState();
}

// K_CubismRenderState_Harvo -------------------------------------------------

K_CubismRenderState_Harvo::K_CubismRenderState_Harvo()
{
    // The trailing zeros are the Valid flags: none of the values before them counts as set yet, so
    // the first call of each setter reaches the graphics core even if its value matches.
    Current = {1, {0, 0, 0, 0}, 0xFFFFFFFFu, 1, {0, 0, 0, 0, 0, 0}, 1, 0, 1, {0, 0, 0, 0, 0, 0}};
}

// Calls the graphics core only when the record is not valid, force is set or a value differs. Kind
// 2 twice in a row sends mode 24 once. The factor and the mask take part in the comparison and the
// record, but only the mode is sent. A kind outside 0 to 5 changes nothing.
void K_CubismRenderState_Harvo::SetBlendKind(int kind, const float* factor, uint32_t mask, bool force)
{
    if (kind < 0 || kind > 5) return;
    static const float none[4] = {0, 0, 0, 0};
    // A null factor stands for four zeros, so the comparison and the copy below always have 16
    // bytes to read.
    if (factor == nullptr) factor = none;
    bool same = Current.BlendKind == kind && std::memcmp(Current.BlendFactor, factor, sizeof(Current.BlendFactor)) == 0 &&
                Current.SampleMask == mask;
    if (!Current.Valid[VALID_BLEND] || force || !same) SetBlendState(BLEND_KIND_MODES[kind], 255);
    Current.BlendKind = kind;
    std::memcpy(Current.BlendFactor, factor, sizeof(Current.BlendFactor));
    Current.SampleMask = mask;
    Current.Valid[VALID_BLEND] = 1;
}

void K_CubismRenderState_Harvo::SetCullKind(int kind, bool force)
{
    if (kind < 0 || kind > 2) return;
    // Kind to culling mode. RenderDrawableMesh passes kind 1, mode 0, for a drawable without
    // culling and kind 2, mode 2, for one with it.
    static const int modes[3] = {1, 0, 2};
    if (!Current.Valid[VALID_CULL] || force || Current.CullKind != kind) SetFaceCulling(modes[kind]);
    Current.CullKind = kind;
    Current.Valid[VALID_CULL] = 1;
}

void K_CubismRenderState_Harvo::SetViewport(float left, float top, float width, float height, float minDepth,
                                            float maxDepth, bool force)
{
    // Gathered in the field order of Current.Viewport, so one memcmp and one memcpy handle all six
    // values.
    const float viewport[6] = {left, top, width, height, minDepth, maxDepth};
    if (!Current.Valid[VALID_VIEWPORT] || force || std::memcmp(viewport, Current.Viewport, sizeof(viewport)) != 0) {
        // The viewport is realised as a clip rectangle, which takes edges and not sizes: left 10
        // with width 100 becomes 10 to 110. The depth range is only recorded.
        SetDrawClipRect(int(left), int(top), int(left + width), int(top + height));
    }
    std::memcpy(Current.Viewport, viewport, sizeof(viewport));
    Current.Valid[VALID_VIEWPORT] = 1;
}

void K_CubismRenderState_Harvo::SetDepthKind(int kind, int stencil, bool force)
{
    if (kind < 0 || kind > 2) return;
    // Only kind 2 turns the test on; 0 and 1 both turn it off. The stencil value is recorded and
    // does not by itself cause a call.
    if (!Current.Valid[VALID_DEPTH] || force || Current.DepthKind != kind) EnableDepthTest(kind == 2 ? 1 : 0);
    Current.DepthKind = kind;
    Current.StencilValue = stencil;
    Current.Valid[VALID_DEPTH] = 1;
}

void K_CubismRenderState_Harvo::SetSamplerKind(int kind, bool force)
{
    if (kind < 0 || kind > 1) return;
    // Kind 1 selects sampling mode 2, kind 0 selects mode 0.
    if (!Current.Valid[VALID_SAMPLER] || force || Current.SamplerKind != kind) SetDrawSamplingMode(kind == 1 ? 2 : 0);
    Current.SamplerKind = kind;
    Current.Valid[VALID_SAMPLER] = 1;
}

// Saves what a model's draw changes, so that Restore puts it back.
void K_CubismRenderState_Harvo::Capture()
{
    // Records left from an earlier draw are dropped, so Restore pops only what was pushed after
    // this call.
    PushedStates.Release();
    // Other drawing may have changed the settings since the last model, so the remembered values
    // cannot be relied on. Clearing the flags makes the first setter of each kind send its value.
    std::memset(Current.Valid, 0, sizeof(Current.Valid));
    GetBlendState(&SavedBlendMode, &SavedBlendParameter);
    QueryAlphaTestMode(&SavedAlphaTestMode, &SavedAlphaTestReference);
    SavedCulling = QueryFaceCullingMode();
    SavedAnisotropy = QueryAnisotropyLevel();
    SavedSamplingMode = QueryDrawSamplingMode();
    RECT area = {};
    GetDrawClipRect(&area);
    SavedArea[0] = area.left;
    SavedArea[1] = area.top;
    SavedArea[2] = area.right;
    SavedArea[3] = area.bottom;
    // The depth test is not read: a model's draw leaves it off, in 2D and 3D alike.
    SavedDepthTest = 0;
    // Has to follow QueryAlphaTestMode above, or the saved mode would be this one and not the
    // caller's.
    SetAlphaTestMode(8, 0);
}

void K_CubismRenderState_Harvo::Restore()
{
    while (PushedStates.GetSize() > 0) PopState();
    // The saved settings go back after the pops, because each pop applies states of its own and
    // would otherwise overwrite them. They bypass the setters, so Current no longer matches the
    // device here; the next Capture clears its flags.
    SetBlendState(SavedBlendMode, SavedBlendParameter);
    SetFaceCulling(SavedCulling);
    EnableDepthTest(SavedDepthTest);
    SetAnisotropyLevel(SavedAnisotropy);
    SetDrawSamplingMode(SavedSamplingMode);
    SetAlphaTestMode(SavedAlphaTestMode, SavedAlphaTestReference);
    SetDrawClipRect(SavedArea[0], SavedArea[1], SavedArea[2], SavedArea[3]);
}

// Sends nothing to the device: it only forgets what was remembered, so that the next setter of
// each kind takes effect.
void K_CubismRenderState_Harvo::ResetStates()
{
    std::memset(Current.Valid, 0, sizeof(Current.Valid));
    PushedStates.Release();
}

void K_CubismRenderState_Harvo::ResetDepthAndViewport()
{
    // Kind 1 leaves the depth test off. Neither call is forced, but right after Capture both go
    // through since no flag is valid.
    SetDepthKind(1, 0, false);
    SetViewport(0, 0, float(ScreenWidth), float(ScreenHeight), 0, 1, false);
}

// Re-applies one kind of a saved record, forced.
void K_CubismRenderState_Harvo::ApplyKind(const LIVE2D_STORED_STATE& s, int kind)
{
    // Forced, because Current may already hold the same value while the device has something else.
    if (kind == VALID_BLEND) SetBlendKind(s.BlendKind, s.BlendFactor, s.SampleMask, true);
    if (kind == VALID_CULL) SetCullKind(s.CullKind, true);
    if (kind == VALID_VIEWPORT) {
        SetViewport(s.Viewport[0], s.Viewport[1], s.Viewport[2], s.Viewport[3], s.Viewport[4], s.Viewport[5], true);
    }
    if (kind == VALID_DEPTH) SetDepthKind(s.DepthKind, s.StencilValue, true);
    if (kind == VALID_SAMPLER) SetSamplerKind(s.SamplerKind, true);
}

// Kind by kind, each from the topmost record that holds it; then the top record becomes current.
void K_CubismRenderState_Harvo::PopState()
{
    int size = PushedStates.GetSize();
    if (size == 0) return;
    static const int kinds[5] = {VALID_BLEND, VALID_CULL, VALID_VIEWPORT, VALID_DEPTH, VALID_SAMPLER};
    for (int kind : kinds) {
        // A record may hold only some kinds. If the top record has just the blend and the one
        // below has blend and culling, the blend comes from the top and the culling from below. A
        // kind held by no record is left as it is.
        int i = size - 1;
        while (i >= 0 && !PushedStates[i].Valid[kind]) i--;
        if (i >= 0) ApplyKind(PushedStates[i], kind);
    }
    // Must come after the loop: the setters write to Current as they apply, and this replaces the
    // mixture with the popped record, including its Valid flags.
    Current = PushedStates[size - 1];
    PushedStates.Remove(size - 1);
    if (PushedStates.GetSize() == 0) PushedStates.Release();
}

// Null when the allocation fails. RenderDrawables checks this once, and the mesh methods it calls
// then use the pointer unchecked.
K_CubismRenderState_Harvo* Live2DRenderer_GetSharedRenderState()
{
    if (SharedRenderState == nullptr) SharedRenderState = Live2DFramework_New<K_CubismRenderState_Harvo>();
    return SharedRenderState;
}

// K_CubismShader_Harvo ------------------------------------------------------

K_CubismShader_Harvo::K_CubismShader_Harvo()
{
    // A slot of -1 means no shader: LoadMissingShaders fills it and ReleaseShaders passes over it.
    for (int i = 0; i < LIVE2D_SHADER_SLOTS; i++) VertexShaders[i] = PixelShaders[i] = -1;
}

K_CubismShader_Harvo::~K_CubismShader_Harvo()
{
    ReleaseShaders();
}

bool Live2DShader_LoadToSlot(K_CubismShader_Harvo* set, bool pixel, int slot, const char* name)
{
    // The longest built-in name has 39 characters, which with the ending and the terminator makes
    // 44 of the 64.
    char file[64];
    CharCode_StrCopy(CHAR_CODE_LATIN1, file, name);
    CharCode_StrAppend(CHAR_CODE_LATIN1, file, pixel ? ".pso" : ".vso");
    int shader = Live2DModel_LoadShader(file, pixel ? 1 : 0);
    // On failure the slot is not written, so it keeps its -1 and the load is tried again on the
    // next call.
    if (shader < 0) return false;
    (pixel ? set->PixelShaders : set->VertexShaders)[slot] = shader;
    return true;
}

// In role order; a deleted shader's slot turns -1 and is loaded again next time.
int K_CubismShader_Harvo::LoadMissingShaders()
{
    for (const SHADER_ROLE& role : SHADER_ROLES) {
        int* slot = &(role.Pixel ? PixelShaders : VertexShaders)[role.Slot];
        if (*slot >= 0) continue;
        // Stops at the first failure. Shaders loaded so far stay in their slots, and the next call
        // carries on with those missing.
        if (!Live2DShader_LoadToSlot(this, role.Pixel, role.Slot, role.Name)) return 0;
        // The address of the slot is registered, so the set must not move in memory while its
        // shaders live.
        Handle_SetDeleteFlagPointer(*slot, slot);
    }
    return Live2DShader_PlatformCheck() >= 0 ? 1 : 0;
}

void K_CubismShader_Harvo::ReleaseShaders()
{
    for (int i = 0; i < LIVE2D_SHADER_SLOTS; i++) {
        if (VertexShaders[i] != -1) DisposeShader(VertexShaders[i]);
        if (PixelShaders[i] != -1) DisposeShader(PixelShaders[i]);
        // Reset after disposal, so a second release, such as the one in the destructor, finds
        // nothing to dispose.
        VertexShaders[i] = PixelShaders[i] = -1;
    }
}

// Makes the set but loads no shader; that is left to LoadShaders.
K_CubismShader_Harvo* GetSharedShaderSet()
{
    if (SharedShaderSet == nullptr) SharedShaderSet = Live2DFramework_New<K_CubismShader_Harvo>();
    return SharedShaderSet;
}

int LoadShaders(K_CubismShader_Harvo* set)
{
    return set->LoadMissingShaders();
}

// Every back-end that reaches here runs the built-in shaders.
int Live2DShader_PlatformCheck()
{
    return 0;
}

void LoadSharedShaders()
{
    // Never creates the set: before the first frame there is nothing to load into, and
    // Live2DRenderer_BeginFrame does both.
    if (SharedShaderSet != nullptr) SharedShaderSet->LoadMissingShaders();
}

void ReleaseSharedShaders()
{
    // Disposes the shaders but keeps the set, whose empty slots are filled again at the next
    // frame.
    if (SharedShaderSet != nullptr) SharedShaderSet->ReleaseShaders();
}

void DeleteSharedShaderSet()
{
    Live2DFramework_Delete(SharedShaderSet);
    // Without the null, GetSharedShaderSet would hand out the deleted set and not make a new one.
    SharedShaderSet = nullptr;
}

// The block goes to the device only when it differs from what the buffer holds (most draws repeat the last frame's).
int Live2DShader_Apply(int constantBuffer, const LIVE2D_CONSTANTS* block, int vertexSelector, int pixelSelector)
{
    K_CubismShader_Harvo* set = GetSharedShaderSet();
    if (set == nullptr) return -1;
    // The selectors index the table unchecked and must lie in 0 to 6. Vertex and pixel are chosen
    // separately, so only one column of each row is used.
    int vertexRole = SELECTOR_ROLES[vertexSelector][0];
    int pixelRole = SELECTOR_ROLES[pixelSelector][1];
    int vertex = Live2DSystem.UserShaders[vertexRole];
    int pixel = Live2DSystem.UserShaders[pixelRole];
    // A user shader above 0 replaces the built-in one for its role alone. Setting only role 5
    // changes the masked pixel shader and keeps the built-in vertex shader.
    BindVertexShader(vertex > 0 ? vertex : set->GetBuiltinVertexShader(vertexSelector));
    BindPixelShader(pixel > 0 ? pixel : set->GetBuiltinPixelShader(pixelSelector));
    if (!Live2DCoreState.IsDirect3D11) {
        // Each matrix fills four registers: Projection 0 to 3 and ClipMatrix 4 to 7.
        SetVertexConstantFloat4Array(0, block->Projection, 4);
        SetVertexConstantFloat4Array(4, block->ClipMatrix, 4);
        SetPixelConstantFloat4(8, block->BaseColor);
        SetPixelConstantFloat4(9, block->ChannelFlag);
        SetVertexConstantFloat4(MASK_TILE_VERTEX_REGISTER, block->MaskTile);
        SetPixelConstantFloat4(MASK_TILE_PIXEL_REGISTER, block->MaskTile);
        return 0;
    }
    void* held = GetShaderConstantBufferMemory(constantBuffer);
    // The whole block is compared bytewise, so a caller must zero the fields it does not use;
    // leftovers there would count as a change and force an upload.
    if (held != nullptr && (UploadEveryDraw || std::memcmp(held, block, sizeof(*block)) != 0)) {
        std::memcpy(held, block, sizeof(*block));
        CommitShaderConstantBuffer(constantBuffer);
    }
    // Bound even when nothing was uploaded, because the previous draw bound the buffer of another
    // drawable.
    BindShaderConstantBuffer(constantBuffer, 0, LIVE2D_CONSTANT_SLOT);
    BindShaderConstantBuffer(constantBuffer, 1, LIVE2D_CONSTANT_SLOT);
    return 0;
}

// Direct3D 9: the registers of a draw go back to the library's values.
int Live2DShader_ResetConstants()
{
    if (Live2DCoreState.IsDirect3D11) return 0;
    // The second argument is a count: 9 vertex registers from 0, and 10 - 8 + 1 = 3 pixel
    // registers from 8.
    ClearVertexConstantFloats(0, MASK_TILE_VERTEX_REGISTER + 1);
    ClearPixelConstantFloats(8, MASK_TILE_PIXEL_REGISTER - 8 + 1);
    return 0;
}

// K_CubismRenderer_Harvo ----------------------------------------------------

K_CubismRenderer_Harvo::K_CubismRenderer_Harvo() {}

K_CubismRenderer_Harvo* Live2DRenderer_Create()
{
    return Live2DFramework_New<K_CubismRenderer_Harvo>();
}

void K_CubismRenderer_Harvo::SetupForModel(K_CubismModel* model, int onLoaderThread)
{
    // Returning here leaves Model null, which DrawModel takes as nothing to draw.
    if (BufferSetCount == 0 || model == nullptr) return;
    int drawables = model->GetDrawableCount();
    bool masks = model->IsUsingMasking();
    bool made = !masks || MakeClippingManager(model);
    SortedDrawables.Clear();
    // Filled to one entry per drawable, because RenderDrawables assigns by index and does not grow
    // the list.
    for (int i = 0; i < drawables; i++) made = made && SortedDrawables.PushBack(0);
    Model = model;
    // The counts come first so that the destructor frees whatever tables were made.
    DrawableCount = drawables;
    // Kept per renderer, since the tables must be freed with the count they were made with even if
    // BufferSetCount changes.
    SetCount = BufferSetCount;
    VertexBuffers = NewBufferTable(SetCount, drawables);
    IndexBuffers = NewBufferTable(SetCount, drawables);
    ConstantBuffers = NewBufferTable(SetCount, drawables);
    UploadedBuffers = NewBufferTable(SetCount, drawables);
    if (!made || VertexBuffers == nullptr || IndexBuffers == nullptr || ConstantBuffers == nullptr ||
        UploadedBuffers == nullptr) {
        Log_AddTextW(L"Live2D Error : no memory for the buffers of a model\n");
        // Only the model is dropped; tables that were made stay until the destructor frees them.
        Model = nullptr;
        return;
    }
    for (int s = 0; s < SetCount; s++) {
        for (int d = 0; d < drawables; d++) {
            int vertices = model->GetDrawableVertexCount(d);
            int indices = model->GetDrawableVertexIndexCount(d);
            // A drawable without vertices or indices keeps -1 in its slot, and the draw passes
            // over it.
            if (vertices > 0) VertexBuffers[s][d] = Graphics_CreateVertexBufferHandle(vertices, 1, onLoaderThread);
            if (indices > 0) {
                IndexBuffers[s][d] = Graphics_CreateIndexBufferHandle(indices, 0, onLoaderThread);
                WriteIndexBufferData(0, model->GetDrawableVertexIndices(d), indices, IndexBuffers[s][d]);
            }
            // Direct3D 9 gets the block in registers, so there the slots stay -1.
            if (Live2DCoreState.IsDirect3D11) {
                ConstantBuffers[s][d] = Graphics_CreateShaderConstantBufferHandle(sizeof(LIVE2D_CONSTANTS), 0, onLoaderThread);
            }
        }
    }
    CurrentBufferSet = 0;
    if (!masks) return;
    // A loader thread leaves the frames to the first draw, which makes them at the mask size.
    for (int s = 0; s < SetCount; s++) {
        if (!OffscreenFrames.PushBack(K_CubismOffscreenFrame_Harvo())) break;
        // Without a frame made here, PrepareMaskFrame sees a size that does not match and creates
        // it.
        if (!onLoaderThread) OffscreenFrames[s].CreateFrame(ClippingManager->GetMaskSize(), ClippingManager->GetMaskSize());
    }
}

K_CubismRenderer_Harvo::~K_CubismRenderer_Harvo()
{
    for (int i = 0; i < OffscreenFrames.GetSize(); i++) OffscreenFrames[i].ReleaseFrame();
    FreeBufferTable(VertexBuffers, SetCount, DrawableCount, DisposeVertexBuffer);
    FreeBufferTable(IndexBuffers, SetCount, DrawableCount, DisposeIndexBuffer);
    FreeBufferTable(ConstantBuffers, SetCount, DrawableCount, DisposeShaderConstantBuffer);
    // This table holds copies of vertex buffer handles already disposed above, so its memory is
    // freed without a dispose function.
    FreeBufferTable(UploadedBuffers, SetCount, DrawableCount, nullptr);
    Live2DFramework_Delete(ClippingManager);
}

bool K_CubismRenderer_Harvo::MakeClippingManager(K_CubismModel* model)
{
    // The old manager goes first, so a failure leaves none at all. RenderDrawables then finds no
    // contexts and does no mask pass.
    Live2DFramework_Delete(ClippingManager);
    ClippingManager = Live2DFramework_New<K_CubismClippingManager_Harvo>();
    if (ClippingManager != nullptr && ClippingManager->SetupContexts(model)) return true;
    Live2DFramework_Delete(ClippingManager);
    ClippingManager = nullptr;
    return false;
}

bool K_CubismRenderer_Harvo::SetMaskBufferSize(int size)
{
    // The contexts are rebuilt in a new manager before the size is set. The frames are not touched
    // here: PrepareMaskFrame remakes each one when its buffer set is next drawn.
    if (Model == nullptr || !MakeClippingManager(Model)) return false;
    ClippingManager->SetMaskSize(size);
    return true;
}

K_CubismOffscreenFrame_Harvo* K_CubismRenderer_Harvo::PrepareMaskFrame()
{
    if (CurrentBufferSet >= OffscreenFrames.GetSize()) return nullptr;
    K_CubismOffscreenFrame_Harvo* frame = &OffscreenFrames[CurrentBufferSet];
    int size = ClippingManager->GetMaskSize();
    // Follows a changed mask size: a frame of 256 with a mask size of 512 is released and made
    // again at 512 by 512.
    if (frame->GetFrameWidth() != size || frame->GetFrameHeight() != size) {
        frame->ReleaseFrame();
        frame->CreateFrame(size, size);
    }
    // Null tells RenderDrawables to skip the masked drawables.
    return frame->GetGraph() != -1 ? frame : nullptr;
}

int K_CubismRenderer_Harvo::GetTextureGraph(int textureIndex)
{
    // A negative index reads entry 0, and an index without a graph gives 0, which the mesh methods
    // treat as no texture.
    int* graph = TextureGraphs.Get(textureIndex < 0 ? 0 : textureIndex);
    return graph != nullptr ? *graph : 0;
}

void K_CubismRenderer_Harvo::CaptureGraphicsState()
{
    if (K_CubismRenderState_Harvo* state = Live2DRenderer_GetSharedRenderState()) state->Capture();
}

void K_CubismRenderer_Harvo::RestoreGraphicsState()
{
    if (K_CubismRenderState_Harvo* state = Live2DRenderer_GetSharedRenderState()) state->Restore();
}

// Masks first, into the frame of the current buffer set; then the drawables in render order.
void K_CubismRenderer_Harvo::RenderDrawables()
{
    K_CubismRenderState_Harvo* state = Live2DRenderer_GetSharedRenderState();
    if (state == nullptr || SetCount == 0) return;
    state->ResetDepthAndViewport();
    K_CubismOffscreenFrame_Harvo* frame = ClippingManager != nullptr ? PrepareMaskFrame() : nullptr;
    if (frame != nullptr) {
        // Set before any masked draw, because SubmitDrawableMesh binds the graph of this frame as
        // the mask texture.
        ClippingManager->CurrentFrame = frame;
        ClippingManager->RenderMasks(Model, this, frame);
        // The mask pass leaves the mask viewport behind. With one mask per drawable, the loop
        // below switches the viewport itself.
        if (!PerDrawableMasks) state->SetViewport(0, 0, float(ScreenWidth), float(ScreenHeight), 0, 1, false);
    }
    const int* renderOrders = Model->GetDrawableRenderOrders();
    for (int i = 0; i < DrawableCount; i++) {
        // Turns order by drawable into drawable by order: orders {2, 0, 1} give the list {1, 2,
        // 0}, so drawable 1 is drawn first. The range check keeps a bad order from writing outside
        // the list.
        if (renderOrders[i] >= 0 && renderOrders[i] < DrawableCount) SortedDrawables[renderOrders[i]] = i;
    }
    for (int k = 0; k < DrawableCount; k++) {
        int d = SortedDrawables[k];
        if (!Model->GetDrawableDynamicFlagIsVisible(d)) continue;
        K_CubismClippingContext* context = nullptr;
        if (ClippingManager != nullptr && d < ClippingManager->GetDrawContexts().GetSize()) {
            context = ClippingManager->GetDrawContexts()[d];
        }
        // Without a mask frame the drawable is left out, since drawing it would show the parts its
        // mask should hide.
        if (context != nullptr && frame == nullptr) continue;
        // All drawables share one frame in this mode, so the masks of each are drawn right before
        // it and overwritten for the next.
        if (context != nullptr && PerDrawableMasks && context->InUse) {
            state->SetViewport(0, 0, float(ClippingManager->GetMaskSize()), float(ClippingManager->GetMaskSize()), 0, 1,
                               false);
            frame->BeginFrameDraw();
            frame->ClearFrame(1, 1, 1, 1);
            ClippingManager->DrawContextMasks(Model, this, context);
            frame->EndFrameDraw();
            // While MaskContext is set, a mesh is drawn as a mask; the drawable itself must not
            // be.
            MaskContext = nullptr;
            state->SetViewport(0, 0, float(ScreenWidth), float(ScreenHeight), 0, 1, false);
        }
        // Set after the masks are drawn, because RenderDrawableMesh clears DrawContext at its end.
        DrawContext = context;
        Culling = Model->GetDrawableCulling(d);
        uint8_t flags = Model->GetDrawableConstantFlags(d);
        // Additive wins if both flags are set; with neither, the blend is normal, 0.
        int blend = (flags & LIVE2D_BLEND_ADDITIVE) ? 1 : (flags & LIVE2D_BLEND_MULTIPLICATIVE) ? 2 : 0;
        RenderDrawableMesh(d, blend, Model->GetDrawableInvertedMask(d));
    }
    // With 2 sets the index runs 0, 1, 0, so a draw does not write to the buffers used by the draw
    // just before.
    CurrentBufferSet = CurrentBufferSet + 1 >= SetCount ? 0 : CurrentBufferSet + 1;
}

// Mask drawables are drawn whatever their opacity, in the model colour alone.
void K_CubismRenderer_Harvo::RenderDrawableMesh(int drawable, int blendMode, bool inverted)
{
    float opacity = Model->GetDrawableOpacity(drawable);
    int textureIndex = Model->GetDrawableTextureIndex(drawable);
    bool skip = Model->GetDrawableVertexIndexCount(drawable) == 0 || (opacity <= 0 && MaskContext == nullptr) ||
                GetTextureGraph(textureIndex) <= 0;
    if (!skip) {
        Live2DRenderer_GetSharedRenderState()->SetCullKind(Culling ? 2 : 1, false);
        CubismTextureColor colour = ModelColor;
        if (MaskContext == nullptr) {
            // Opacity scales alpha first, and the colour is then multiplied by the result: red 1,
            // alpha 0.5 and opacity 0.5 give alpha 0.25 and red 0.25.
            colour.A *= opacity;
            if (Premultiplied) {
                colour.R *= colour.A;
                colour.G *= colour.A;
                colour.B *= colour.A;
            }
        }
        UpdateDrawableBuffers(drawable);
        SubmitDrawableMesh(drawable, textureIndex, colour, blendMode, inverted);
    }
    // Cleared even when the mesh was skipped, so that the next mesh does not inherit a context.
    DrawContext = nullptr;
    MaskContext = nullptr;
}

// Vertices are written afresh on every draw and go to the device when they changed or the buffer is
// new to them (a buffer deleted elsewhere is made again).
void K_CubismRenderer_Harvo::UpdateDrawableBuffers(int drawable)
{
    // References into the table, not copies: their addresses are registered below so that a
    // deletion elsewhere resets the slot itself. The rows therefore must not be reallocated.
    int& vertexBuffer = VertexBuffers[CurrentBufferSet][drawable];
    int& indexBuffer = IndexBuffers[CurrentBufferSet][drawable];
    int vertices = Model->GetDrawableVertexCount(drawable);
    int indices = Model->GetDrawableVertexIndexCount(drawable);
    if (vertices > 0) {
        if (vertexBuffer < 0) {
            vertexBuffer = Graphics_CreateVertexBufferHandle(vertices, 1, 0);
            if (vertexBuffer >= 0) Handle_SetDeleteFlagPointer(vertexBuffer, &vertexBuffer);
        }
        float* memory = vertexBuffer >= 0 ? static_cast<float*>(GetVertexBufferMemory(vertexBuffer)) : nullptr;
        if (memory != nullptr) {
            const LIVE2D_CORE_VECTOR2* positions = Model->GetDrawableVertexPositions(drawable);
            const LIVE2D_CORE_VECTOR2* uvs = Model->GetDrawableVertexUvs(drawable);
            int& uploaded = UploadedBuffers[CurrentBufferSet][drawable];
            // A buffer made anew has a handle different from the uploaded one and is sent whatever
            // its memory holds.
            bool changed = UploadEveryDraw || uploaded != vertexBuffer;
            for (int v = 0; v < vertices; v++) {
                float* vertex = memory + v * SHADER_VERTEX_FLOATS;
                const float written[4] = {positions[v].X, positions[v].Y, uvs[v].X, uvs[v].Y};
                // Compared before the new values are stored, as the buffer memory doubles as the
                // record of the last frame. One differing vertex sends the whole range.
                changed = changed || vertex[0] != written[0] || vertex[1] != written[1] || vertex[18] != written[2] ||
                          vertex[19] != written[3];
                vertex[0] = written[0];
                vertex[1] = written[1];
                vertex[2] = 0;
                vertex[18] = written[2];
                vertex[19] = written[3];
            }
            if (changed) CommitVertexBufferRange(vertexBuffer, 0, vertices);
            uploaded = vertexBuffer;
        }
    }
    // A drawable's indices never change: they are written when its buffer is made.
    if (indices <= 0 || (indexBuffer >= 0 && !UploadEveryDraw)) return;
    if (indexBuffer < 0) {
        indexBuffer = Graphics_CreateIndexBufferHandle(indices, 0, 0);
        // The slot stays negative, so SubmitDrawableMesh skips the drawable and the next draw
        // tries again.
        if (indexBuffer < 0) return;
        Handle_SetDeleteFlagPointer(indexBuffer, &indexBuffer);
    }
    WriteIndexBufferData(0, Model->GetDrawableVertexIndices(drawable), indices, indexBuffer);
}

void K_CubismRenderer_Harvo::SubmitDrawableMesh(int drawable, int textureIndex, const CubismTextureColor& colour,
                                                int blendMode, bool inverted)
{
    int graph = GetTextureGraph(textureIndex);
    int vertexBuffer = VertexBuffers[CurrentBufferSet][drawable];
    int indexBuffer = IndexBuffers[CurrentBufferSet][drawable];
    int constantBuffer = ConstantBuffers[CurrentBufferSet][drawable];
    if (GetSharedShaderSet() == nullptr || textureIndex < 0 || graph <= 0) return;
    if (Live2DSystem.AppCallback != nullptr) {
        // Comes before the texture and blend of this mesh are set, so what the callback changes
        // there is replaced below.
        Live2DSystem.AppCallback(Live2DSystem.DrawingModel, textureIndex, Live2DSystem.AppCallbackData);
    }
    // A drawable whose buffers could not be made is not drawn; the callback has still heard of it.
    if (vertexBuffer < 0 || indexBuffer < 0) return;
    // Direct3D 9 takes the block in registers; Direct3D 11 needs the drawable's constant buffer.
    if (Live2DCoreState.IsDirect3D11 && (constantBuffer < 0 || GetShaderConstantBufferMemory(constantBuffer) == nullptr)) {
        return;
    }
    // Zeroed in full, because Live2DShader_Apply compares every byte; an unmasked draw leaves
    // ClipMatrix, MaskTile and ChannelFlag at zero.
    LIVE2D_CONSTANTS constants = {};
    LIVE2D_CONSTANTS* block = &constants;
    K_CubismRenderState_Harvo* state = Live2DRenderer_GetSharedRenderState();
    BindShaderTexture(0, graph);
    if (MaskContext != nullptr) {
        state->SetBlendKind(5, nullptr, 0xFFFFFFFFu, false);
        Transposed(MaskContext->MaskMatrix.GetArray(), block->Projection);
        // The tile in clip space: left, bottom, right, top.
        const K_csmRectF& tile = MaskContext->LayoutBounds;
        // Maps 0 to 1 onto -1 to 1. A tile at X 0.5 and Y 0 with both sizes 0.5 gives left 0,
        // bottom -1, right 1 and top 0.
        const float bounds[4] = {tile.X * 2 - 1, tile.Y * 2 - 1, (tile.X + tile.Width) * 2 - 1,
                                 (tile.Y + tile.Height) * 2 - 1};
        // In a mask draw BaseColor carries the tile bounds, not a colour.
        std::memcpy(block->BaseColor, bounds, sizeof(bounds));
        std::memcpy(block->MaskTile, bounds, sizeof(bounds));
        std::memcpy(block->ChannelFlag, ClippingManager->GetChannelColor(MaskContext->Channel), sizeof(block->ChannelFlag));
        SetDrawSamplingMode(1);
        SetSamplerAddressMode(1, 0);
        Live2DShader_Apply(constantBuffer, block, 0, 0);
        DrawMesh(vertexBuffer, indexBuffer, false);
        return;
    }
    // Normal, additive and multiplicative become kinds 2, 3 and 4, which BLEND_KIND_MODES turns
    // into modes 24, 25 and 26.
    state->SetBlendKind(blendMode == 1 ? 3 : blendMode == 2 ? 4 : 2, nullptr, 0xFFFFFFFFu, false);
    if (DrawContext != nullptr) BindShaderTexture(LIVE2D_MASK_FRAME_SAMPLER, ClippingManager->CurrentFrame->GetGraph());
    SetDrawSamplingMode(2);
    // Sampling and anisotropy are set past the shared state's setters; Restore puts back the
    // values Capture saved.
    SetAnisotropyLevel(16);
    SetSamplerAddressMode(1, 0);
    SetSamplerAddressMode(1, 1);
    Transposed(Mvp.GetArray(), block->Projection);
    block->BaseColor[0] = colour.R;
    block->BaseColor[1] = colour.G;
    block->BaseColor[2] = colour.B;
    block->BaseColor[3] = colour.A;
    // Selectors: 1 unmasked, 2 masked, 3 masked inverted; 3 more with premultiplied textures.
    int pixel = DrawContext == nullptr ? 1 : inverted ? 3 : 2;
    if (DrawContext != nullptr) {
        Transposed(DrawContext->DrawMatrix.GetArray(), block->ClipMatrix);
        // The tile as the draw matrix lays it out (left, top, right, bottom), outside which nothing is masked.
        const K_csmRectF& tile = DrawContext->LayoutBounds;
        // Here Y is the lower edge and the height is taken off it: X 0.5, Y 0.5 and sizes of 0.5
        // give 0.5, 0, 1, 0.5.
        const float lookup[4] = {tile.X, tile.Y - tile.Height, tile.X + tile.Width, tile.Y};
        std::memcpy(block->MaskTile, lookup, sizeof(lookup));
        std::memcpy(block->ChannelFlag, ClippingManager->GetChannelColor(DrawContext->Channel), sizeof(block->ChannelFlag));
    }
    // A masked, inverted draw with premultiplied textures uses vertex selector 2 and pixel
    // selector 3 + 3 = 6, which is pixel role 9.
    Live2DShader_Apply(constantBuffer, block, DrawContext == nullptr ? 1 : 2, Premultiplied ? pixel + 3 : pixel);
    DrawMesh(vertexBuffer, indexBuffer, DrawContext != nullptr);
}

void Live2DRenderer_BeginFrame(uint32_t width, uint32_t height)
{
    ScreenWidth = width;
    ScreenHeight = height;
    // Settings changed between frames are unknown to the record, so it is forgotten before the
    // first model.
    if (K_CubismRenderState_Harvo* state = Live2DRenderer_GetSharedRenderState()) state->ResetStates();
    if (K_CubismShader_Harvo* set = GetSharedShaderSet()) LoadShaders(set);
}

void Live2DRenderer_EndFrame() {}

void Live2DRenderer_ReleaseShared()
{
    Live2DFramework_Delete(SharedRenderState);
    // Nulled so that the getters make new objects if drawing starts again after the release.
    SharedRenderState = nullptr;
    DeleteSharedShaderSet();
}

K_CubismRenderState_Harvo* Live2DRenderer_SetBufferSetCount(int count)
{
    // To apply to a model, the count must be set before its renderer is set up.
    BufferSetCount = count;
    return Live2DRenderer_GetSharedRenderState();
}

void Live2DRenderer_SetUploadEveryDraw(bool on)
{
    // Affects constant blocks, vertices and indices alike, from the next draw on.
    UploadEveryDraw = on;
}

} // namespace Harvo

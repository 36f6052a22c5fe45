// Live2D renderer: the framework's renderer base, the library's renderer
// over vertex, index and constant buffer handles, the shared render state
// that saves and restores the graphics settings around a model, the shared
// shader set of the ten built-in shaders, and the built-in shader archive.
#pragma once

#include "HvLive2DClipping.h"
#include "HvLive2DFramework.h"

namespace Harvo {

// The framework's renderer base: a model, its matrix, colour and switches.
class K_CubismRenderer {
public:
    struct CubismTextureColor {
        float R, G, B, A;
    };
    virtual void SetupForModel(K_CubismModel* model, int onLoaderThread) = 0;
    virtual ~K_CubismRenderer() {}
    // Capture, draw, restore; nothing without a model.
    void DrawModel();
    void SetMvpMatrix(const K_CubismMatrix44& matrix) { Mvp.SetMatrix(matrix.GetArray()); }
    void SetPremultipliedAlpha(bool on) { Premultiplied = on; }
    bool IsPremultipliedAlpha() const { return Premultiplied; }
    void SetModelColor(float r, float g, float b, float a) { ModelColor = {r, g, b, a}; }
    K_CubismModel* GetModel() const { return Model; }
    void SetCulling(bool on) { Culling = on; }
    bool UsesPerDrawableMasks() const { return PerDrawableMasks; }
    // Nothing in the library turns per-drawable masks on; the tests do.
    void SetPerDrawableMasks(bool on) { PerDrawableMasks = on; }

protected:
    virtual void RenderDrawables() = 0;
    virtual void RenderSingleMesh() {}
    virtual void CaptureGraphicsState() = 0;
    virtual void RestoreGraphicsState() = 0;
    K_CubismMatrix44 Mvp;
    CubismTextureColor ModelColor = {1, 1, 1, 1};
    bool Culling = false;
    bool Premultiplied = false;
    bool PerDrawableMasks = false;
    K_CubismModel* Model = nullptr;
};

// The constant block of one mesh draw. Its first 160 bytes are what an application's shaders for the
// Live2D roles read (constant buffer slot 0 on Direct3D 11; vertex registers 0-7 and pixel registers 8
// and 9 on Direct3D 9). The mask tile after them is for the built-in shaders alone: the mask setup's
// tile (as the base colour gives it) for its vertex shader, which on Direct3D 9 cannot see the pixel
// registers, and the tile the masked drawing looks the mask frame up in.
struct LIVE2D_CONSTANTS {
    float Projection[16];
    float ClipMatrix[16];
    float BaseColor[4];
    float ChannelFlag[4];
    float MaskTile[4];
};

// Requested states of the render state (kinds: see K_CubismRenderState_Harvo).
struct LIVE2D_STORED_STATE {
    int BlendKind;
    float BlendFactor[4];
    uint32_t SampleMask;
    int CullKind;
    float Viewport[6];
    int DepthKind;
    int StencilValue;
    int SamplerKind;
    uint8_t Valid[6];
};

// Applies the renderer's requests only when they change, and keeps the graphics settings of before a model.
class K_CubismRenderState_Harvo {
public:
    K_CubismRenderState_Harvo();
    // Blend 0 base, 1 zero, 2 normal, 3 additive, 4 multiplicative, 5 mask.
    void SetBlendKind(int kind, const float* factor, uint32_t mask, bool force);
    // Cull 0 base, 1 none, 2 culling.
    void SetCullKind(int kind, bool force);
    void SetViewport(float left, float top, float width, float height, float minDepth, float maxDepth, bool force);
    // Depth 0 base, 1 off, 2 on.
    void SetDepthKind(int kind, int stencil, bool force);
    // Sampler 0 nearest, 1 anisotropic.
    void SetSamplerKind(int kind, bool force);
    void Capture();
    void Restore();
    void ResetStates();
    void ResetDepthAndViewport();
    void PopState();
    const LIVE2D_STORED_STATE& GetCurrent() const { return Current; }

private:
    void ApplyKind(const LIVE2D_STORED_STATE& s, int kind);
    LIVE2D_STORED_STATE Current;
    K_csmVector<LIVE2D_STORED_STATE> PushedStates;
    int SavedBlendMode = 0, SavedBlendParameter = 0, SavedCulling = 0, SavedDepthTest = 0;
    int SavedAnisotropy = 0, SavedSamplingMode = 0;
    int SavedArea[4] = {};
    int SavedAlphaTestMode = 0, SavedAlphaTestReference = 0;
};

const int LIVE2D_SHADER_SLOTS = 19;

// The ten built-in shaders as handles, loaded from the archive when missing.
class K_CubismShader_Harvo {
public:
    K_CubismShader_Harvo();
    virtual ~K_CubismShader_Harvo();
    // 1 when every shader is loaded, 0 at the first failure.
    int LoadMissingShaders();
    void ReleaseShaders();
    int GetBuiltinVertexShader(int slot) const { return slot >= 0 && slot < LIVE2D_SHADER_SLOTS ? VertexShaders[slot] : -1; }
    int GetBuiltinPixelShader(int slot) const { return slot >= 0 && slot < LIVE2D_SHADER_SLOTS ? PixelShaders[slot] : -1; }

private:
    friend bool Live2DShader_LoadToSlot(K_CubismShader_Harvo* set, bool pixel, int slot, const char* name);
    int VertexShaders[LIVE2D_SHADER_SLOTS];
    int PixelShaders[LIVE2D_SHADER_SLOTS];
};

K_CubismRenderState_Harvo* Live2DRenderer_GetSharedRenderState();
// The shared set, made with every slot -1 on first use; null when memory runs out.
K_CubismShader_Harvo* GetSharedShaderSet();
int LoadShaders(K_CubismShader_Harvo* set);
// The archive's shader of that name (".pso" or ".vso" appended) into the slot; false leaves the slot.
bool Live2DShader_LoadToSlot(K_CubismShader_Harvo* set, bool pixel, int slot, const char* name);
int Live2DShader_PlatformCheck();
void LoadSharedShaders();
void ReleaseSharedShaders();
void DeleteSharedShaderSet();
// Binds the role's application shader or the built-in one, and the constants; 0, or -1 without a shader set.
int Live2DShader_Apply(int constantBuffer, const LIVE2D_CONSTANTS* block, int vertexSelector, int pixelSelector);
// Direct3D 9: gives the registers of a draw back to the library; nothing on Direct3D 11.
int Live2DShader_ResetConstants();

// The built-in shader archive of the active back-end: 0, or -1.
int Live2DModel_OpenShaderArchive();
void Live2DModel_CloseShaderArchive();
// A new shader handle from the archive file of that name (kind 0 vertex, 1 pixel), or -1.
int Live2DModel_LoadShader(const char* name, int kind);

class K_CubismRenderer_Harvo : public K_CubismRenderer {
public:
    K_CubismRenderer_Harvo();
    void SetupForModel(K_CubismModel* model, int onLoaderThread) override;
    ~K_CubismRenderer_Harvo() override;
    void AssignTextureGraph(int textureIndex, int graph) { TextureGraphs[textureIndex] = graph; }
    // 0, or the graph of a texture slot; 0 also for a slot never assigned.
    int GetTextureGraph(int textureIndex);
    // A new clipping manager with masks of that size; the frames follow at the next draw. False when memory runs out.
    bool SetMaskBufferSize(int size);
    // The clipping manager's mask size, or -1 without one.
    int GetMaskBufferSize() const { return ClippingManager != nullptr ? ClippingManager->GetMaskSize() : -1; }
    K_CubismClippingManager_Harvo* GetClippingManager() const { return ClippingManager; }
    void SetMaskClippingContext(K_CubismClippingContext* context) { MaskContext = context; }
    K_CubismClippingContext* GetMaskClippingContext() const { return MaskContext; }
    void SetDrawClippingContext(K_CubismClippingContext* context) { DrawContext = context; }
    K_CubismClippingContext* GetDrawClippingContext() const { return DrawContext; }
    // One drawable into the current draw target: its mask while MaskContext is set, else the drawable itself.
    void RenderDrawableMesh(int drawable, int blendMode, bool inverted);

protected:
    void RenderDrawables() override;
    void CaptureGraphicsState() override;
    void RestoreGraphicsState() override;

private:
    bool MakeClippingManager(K_CubismModel* model);
    // The frame of the current buffer set, made again at the mask size when that changed; null without one.
    K_CubismOffscreenFrame_Harvo* PrepareMaskFrame();
    void UpdateDrawableBuffers(int drawable);
    void SubmitDrawableMesh(int drawable, int textureIndex, const CubismTextureColor& colour, int blendMode,
                            bool inverted);
    int** VertexBuffers = nullptr;
    int** IndexBuffers = nullptr;
    int** ConstantBuffers = nullptr;
    // The vertex buffer each slot last sent its vertices to the device in.
    int** UploadedBuffers = nullptr;
    int DrawableCount = 0;
    int SetCount = 0;
    int CurrentBufferSet = 0;
    K_csmVector<int> SortedDrawables;
    K_csmMap<int, int> TextureGraphs;
    K_csmVector<K_CubismOffscreenFrame_Harvo> OffscreenFrames;
    K_CubismClippingManager_Harvo* ClippingManager = nullptr;
    K_CubismClippingContext* MaskContext = nullptr;
    K_CubismClippingContext* DrawContext = nullptr;
};

K_CubismRenderer_Harvo* Live2DRenderer_Create();
void Live2DRenderer_BeginFrame(uint32_t width, uint32_t height);
void Live2DRenderer_EndFrame();
void Live2DRenderer_ReleaseShared();
// Buffer sets each renderer makes at its set-up (1 by default); gives the shared render state.
K_CubismRenderState_Harvo* Live2DRenderer_SetBufferSetCount(int count);
// Vertices, indices and constant blocks go to the device at every draw (off: only when changed).
void Live2DRenderer_SetUploadEveryDraw(bool on);

} // namespace Harvo

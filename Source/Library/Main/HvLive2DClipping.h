// Live2D clipping masks: one context per distinct set of mask drawables, their
// layout in the four colour channels of a square mask frame, the matrices
// that draw a mask into its tile and look it up again, and the frame itself
// (a render-target graph).
#pragma once

#include "HvLive2DFramework.h"

namespace Harvo {

class K_CubismRenderer_Harvo;
class K_CubismClippingManager_Harvo;

struct K_csmRectF {
    float X, Y, Width, Height;
};

// The mask frame of one buffer set; copied by value, released only by ReleaseFrame.
class K_CubismOffscreenFrame_Harvo {
public:
    // False when the graph cannot be made (Graph stays -1).
    bool CreateFrame(int width, int height);
    void ReleaseFrame();
    void BeginFrameDraw();
    void EndFrameDraw();
    // Components 0..1.
    void ClearFrame(float r, float g, float b, float a);
    int GetGraph() const { return Graph; }
    int GetFrameWidth() const { return FrameWidth; }
    int GetFrameHeight() const { return FrameHeight; }

private:
    int Graph = -1;
    int SavedTarget = -1;
    int FrameWidth = 0;
    int FrameHeight = 0;
};

class K_CubismClippingContext {
public:
    K_CubismClippingContext(K_CubismClippingManager_Harvo* owner, const int* masks, int count);
    virtual ~K_CubismClippingContext() {}
    // False when memory runs out.
    bool AddClippedDrawable(int drawable) { return ClippedDrawables.PushBack(drawable); }

    bool InUse = false;
    // The core's mask list of the first drawable that used this set; not copied.
    const int* MaskDrawables;
    int MaskDrawableCount;
    int Channel = 0;
    // The tile in the frame, 0..1 (x, y, width, height).
    K_csmRectF LayoutBounds = {0, 0, 0, 0};
    // Model-space bounds of the mask drawables.
    K_csmRectF AllClippedBounds = {0, 0, 0, 0};
    // Model space to the frame's clip space (mask drawing) and to its tile (masked drawing).
    K_CubismMatrix44 MaskMatrix;
    K_CubismMatrix44 DrawMatrix;
    K_csmVector<int> ClippedDrawables;
    K_CubismClippingManager_Harvo* Owner;
};

class K_CubismClippingManager_Harvo {
public:
    K_CubismClippingManager_Harvo();
    virtual ~K_CubismClippingManager_Harvo();
    // One context per distinct mask set, one DrawContexts entry per drawable; false when memory runs out.
    bool SetupContexts(const K_CubismModel* model);
    K_CubismClippingContext* FindContextWithSameMasks(const int* masks, int count);
    void ComputeClippedBounds(const K_CubismModel* model, K_CubismClippingContext* context);
    // Lays the masks out and, unless masks go per drawable, draws them all into the frame.
    void RenderMasks(const K_CubismModel* model, K_CubismRenderer_Harvo* renderer, K_CubismOffscreenFrame_Harvo* frame);
    // The context's changed mask drawables into the current draw target through its MaskMatrix.
    void DrawContextMasks(const K_CubismModel* model, K_CubismRenderer_Harvo* renderer, K_CubismClippingContext* context);
    void LayoutMasks(int count);
    int GetMaskSize() const { return MaskSize; }
    void SetMaskSize(int size) { MaskSize = size; }
    K_csmVector<K_CubismClippingContext*>& GetDrawContexts() { return DrawContexts; }
    K_csmVector<K_CubismClippingContext*>& GetMaskContexts() { return MaskContexts; }
    // Channel 0-3 as (1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,1).
    const float* GetChannelColor(int channel) const { return ChannelColors[channel & 3]; }

    K_CubismOffscreenFrame_Harvo* CurrentFrame = nullptr;
    int SetupCounter = 0;

private:
    float ChannelColors[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    K_csmVector<K_CubismClippingContext*> MaskContexts;
    K_csmVector<K_CubismClippingContext*> DrawContexts;
    int MaskSize = 256;
};

} // namespace Harvo

// Live2D clipping masks: the clipping manager groups drawables by their mask
// sets, lays the sets out over the channels of the mask frame, computes the
// mask and draw matrices at every draw and draws the masks through the
// renderer.
// Calls: HvDraw, HvGraphicsGraph, HvGraphicsGraphMemory, HvGraphicsScreen,
// HvGraphicsState, HvLive2DFrameworkModel, HvLive2DRenderer,
// HvUseCLibLive2DCubism4.
#include "HvLive2DClipping.h"

#include "HvLive2DRenderer.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphMemory.h"
#include "Public/HarvoGraphics.h"

#include <cfloat>

namespace Harvo {

namespace {

// Tiles a channel with this many contexts is cut into: columns x rows.
const int MOST_TILES_IN_A_CHANNEL = 9;

const K_csmRectF FULL_TILE = {0, 0, 1, 1};

// The k-th tile of a channel holding n contexts (n from 1 to 9).
K_csmRectF Tile(int n, int k)
{
    if (n == 1) return FULL_TILE;
    if (n == 2) return {float(k % 2) * 0.5f, 0, 0.5f, 1};
    if (n <= 4) return {float(k % 2) * 0.5f, float(k / 2) * 0.5f, 0.5f, 0.5f};
    return {float(k % 3) / 3.0f, float(k / 3) / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
}

// The context's own mask drawables are looked for in the list, each counted once.
bool SameMaskSet(const K_CubismClippingContext* context, const int* masks, int count)
{
    if (context->MaskDrawableCount != count) return false;
    int found = 0;
    for (int i = 0; i < count; i++) {
        for (int j = 0; j < count; j++) {
            if (masks[j] == context->MaskDrawables[i]) {
                found++;
                break;
            }
        }
    }
    return found == count;
}

} // namespace

// ---- Frame ----------------------------------------------------------------

bool K_CubismOffscreenFrame_Harvo::CreateFrame(int width, int height)
{
    ReleaseFrame();
    Graph = MakeRenderTargetGraph(width, height, 1);
    FrameWidth = width;
    FrameHeight = height;
    if (Graph >= 0) return true;
    ReleaseFrame();
    return false;
}

void K_CubismOffscreenFrame_Harvo::ReleaseFrame()
{
    if (Graph != -1) DisposeGraph(Graph);
    Graph = -1;
}

void K_CubismOffscreenFrame_Harvo::BeginFrameDraw()
{
    if (Graph == -1) return;
    SavedTarget = GetDrawTargetScreen();
    SetDrawTargetScreen(Graph);
}

void K_CubismOffscreenFrame_Harvo::EndFrameDraw()
{
    if (Graph == -1) return;
    SetDrawTargetScreen(SavedTarget);
}

void K_CubismOffscreenFrame_Harvo::ClearFrame(float r, float g, float b, float a)
{
    int target = GetDrawTargetScreen();
    SetDrawTargetScreen(Graph);
    int saved[4] = {};
    GetClearColor(&saved[0], &saved[1], &saved[2], &saved[3]);
    SetClearColor(int(r * 255), int(g * 255), int(b * 255), int(a * 255));
    ClearDrawTarget(nullptr);
    SetClearColor(saved[0], saved[1], saved[2], saved[3]);
    SetDrawTargetScreen(target);
}

// ---- Context --------------------------------------------------------------

K_CubismClippingContext::K_CubismClippingContext(K_CubismClippingManager_Harvo* owner, const int* masks, int count)
    : MaskDrawables(masks), MaskDrawableCount(count), Owner(owner)
{
}

// ---- Manager --------------------------------------------------------------

K_CubismClippingManager_Harvo::K_CubismClippingManager_Harvo() {}

K_CubismClippingManager_Harvo::~K_CubismClippingManager_Harvo()
{
    for (int i = 0; i < MaskContexts.GetSize(); i++) Live2DFramework_Delete(MaskContexts[i]);
    MaskContexts.Clear();
    DrawContexts.Clear();
}

bool K_CubismClippingManager_Harvo::SetupContexts(const K_CubismModel* model)
{
    const int* counts = model->GetDrawableMaskCounts();
    const int** masks = model->GetDrawableMasks();
    for (int i = 0; i < model->GetDrawableCount(); i++) {
        if (counts[i] <= 0) {
            if (!DrawContexts.PushBack(nullptr)) return false;
            continue;
        }
        K_CubismClippingContext* context = FindContextWithSameMasks(masks[i], counts[i]);
        if (context == nullptr) {
            context = Live2DFramework_New<K_CubismClippingContext>(this, masks[i], counts[i]);
            if (context == nullptr) return false;
            if (!MaskContexts.PushBack(context)) {
                Live2DFramework_Delete(context);
                return false;
            }
        }
        if (!context->AddClippedDrawable(i) || !DrawContexts.PushBack(context)) return false;
    }
    return true;
}

// The order of the masks in a list does not matter.
K_CubismClippingContext* K_CubismClippingManager_Harvo::FindContextWithSameMasks(const int* masks, int count)
{
    for (int i = 0; i < MaskContexts.GetSize(); i++) {
        if (SameMaskSet(MaskContexts[i], masks, count)) return MaskContexts[i];
    }
    return nullptr;
}

void K_CubismClippingManager_Harvo::ComputeClippedBounds(const K_CubismModel* model, K_CubismClippingContext* context)
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool any = false;
    for (int i = 0; i < context->MaskDrawableCount; i++) {
        int drawable = context->MaskDrawables[i];
        int vertices = model->GetDrawableVertexCount(drawable);
        const LIVE2D_CORE_VECTOR2* positions = model->GetDrawableVertexPositions(drawable);
        for (int v = 0; v < vertices; v++) {
            any = true;
            minX = positions[v].X < minX ? positions[v].X : minX;
            minY = positions[v].Y < minY ? positions[v].Y : minY;
            maxX = positions[v].X > maxX ? positions[v].X : maxX;
            maxY = positions[v].Y > maxY ? positions[v].Y : maxY;
        }
    }
    context->InUse = any;
    context->AllClippedBounds = any ? K_csmRectF{minX, minY, maxX - minX, maxY - minY} : K_csmRectF{0, 0, 0, 0};
}

// Every context in use gets its tile; a model without any leaves the frame and the layout as they were.
void K_CubismClippingManager_Harvo::RenderMasks(const K_CubismModel* model, K_CubismRenderer_Harvo* renderer,
                                                K_CubismOffscreenFrame_Harvo* frame)
{
    SetupCounter++;
    int used = 0;
    for (int i = 0; i < MaskContexts.GetSize(); i++) {
        ComputeClippedBounds(model, MaskContexts[i]);
        if (MaskContexts[i]->InUse) used++;
    }
    if (used == 0) return;
    bool allAtOnce = !renderer->UsesPerDrawableMasks();
    if (allAtOnce) {
        Live2DRenderer_GetSharedRenderState()->SetViewport(0, 0, float(MaskSize), float(MaskSize), 0, 1, false);
        frame->BeginFrameDraw();
        frame->ClearFrame(1, 1, 1, 1);
    }
    LayoutMasks(allAtOnce ? used : 0);
    for (int i = 0; i < MaskContexts.GetSize(); i++) {
        K_CubismClippingContext* context = MaskContexts[i];
        // A margin of 5 percent on every side keeps the mask off its tile's edges.
        K_csmRectF b = context->AllClippedBounds;
        b = {b.X - 0.05f * b.Width, b.Y - 0.05f * b.Height, b.Width + 0.1f * b.Width, b.Height + 0.1f * b.Height};
        const K_csmRectF& l = context->LayoutBounds;
        float sx = l.Width / b.Width, sy = l.Height / b.Height;
        // x' = ((x - bx) sx + lx) 2 - 1, y' = ((y - by) sy + ly) 2 - 1.
        float* mask = context->MaskMatrix.GetArray();
        context->MaskMatrix.LoadIdentity();
        mask[0] = sx * 2;
        mask[5] = sy * 2;
        mask[12] = (l.X - b.X * sx) * 2 - 1;
        mask[13] = (l.Y - b.Y * sy) * 2 - 1;
        // x'' = (x - bx) sx + lx, y'' = ly - (y - by) sy.
        float* draw = context->DrawMatrix.GetArray();
        context->DrawMatrix.LoadIdentity();
        draw[0] = sx;
        draw[5] = -sy;
        draw[12] = l.X - b.X * sx;
        draw[13] = l.Y + b.Y * sy;
        if (allAtOnce) DrawContextMasks(model, renderer, context);
    }
    if (allAtOnce) {
        frame->EndFrameDraw();
        renderer->SetMaskClippingContext(nullptr);
    }
}

// Only mask drawables whose vertices moved in the last update are drawn into the cleared frame.
void K_CubismClippingManager_Harvo::DrawContextMasks(const K_CubismModel* model, K_CubismRenderer_Harvo* renderer,
                                                     K_CubismClippingContext* context)
{
    for (int i = 0; i < context->MaskDrawableCount; i++) {
        int drawable = context->MaskDrawables[i];
        if (!model->GetDrawableDynamicFlagVertexPositionsDidChange(drawable)) continue;
        renderer->SetCulling(model->GetDrawableCulling(drawable));
        renderer->SetMaskClippingContext(context);
        renderer->RenderDrawableMesh(drawable, 0, false);
    }
}

// Channel j holds n div 4 contexts, one more while j < n mod 4, handed out in list order.
void K_CubismClippingManager_Harvo::LayoutMasks(int count)
{
    int size = MaskContexts.GetSize();
    if (count <= 0) {
        for (int i = 0; i < size; i++) {
            MaskContexts[i]->Channel = 0;
            MaskContexts[i]->LayoutBounds = FULL_TILE;
        }
        return;
    }
    int next = 0;
    for (int channel = 0; channel < 4; channel++) {
        int inChannel = count / 4 + (channel < count % 4 ? 1 : 0);
        for (int k = 0; k < inChannel && next < size; k++, next++) {
            K_CubismClippingContext* context = MaskContexts[next];
            // More than nine in a channel overlap on channel 0's whole frame.
            bool overflow = inChannel > MOST_TILES_IN_A_CHANNEL;
            context->Channel = overflow ? 0 : channel;
            context->LayoutBounds = overflow ? FULL_TILE : Tile(inChannel, k);
        }
    }
}

} // namespace Harvo

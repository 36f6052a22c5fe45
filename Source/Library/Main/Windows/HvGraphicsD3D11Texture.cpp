// Direct3D 11 graph image textures: creation and release of the objects behind
// every texture tile (texture, multisample twin, views of every face and level,
// depth buffer), filling a render-target graph, the format and multisample
// queries, and the release and re-creation of every graph's objects around a
// device re-creation. The records live in the tiles (GRAPH_TEXTURE_D3D11).
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Batch,
// HvGraphicsD3D11Format, HvGraphicsD3D11ReadBack, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateConst, HvGraphicsD3D11Target, HvGraphicsD3D11Upload,
// HvGraphicsWin, ../HvASyncLoad, ../HvGraphicsGraphFormat, ../HvGraphicsScreen, ../HvMovie;
// reads the records of ../HvGraphics, ../HvGraphicsState, ../HvHandle,
// HvGraphicsD3D11Caps.
#include "HvGraphicsD3D11Texture.h"
#include "../HvASyncLoad.h"
#include "../HvGraphics.h"
#include "../HvHandle.h"
#include "../HvLog.h"
#include "../HvMemory.h"

namespace Harvo {

namespace {

const int CUBE_FACES = 6;
const int MULTISAMPLE_COUNT_MAX = 16;
const int DEFAULT_QUALITY_PROBE = 10000;
const int QUALITY_PROBE_SIZE = 256;

// The image's texture gets this many array slices, and its target views this many groups of
// levels, so creation and release both size their work from here.
int FaceCount(const GRAPH_SHARED_IMAGE* image)
{
    return image->Format.CubeMap ? CUBE_FACES : 1;
}

// A level count of zero or less counts as one, which keeps the view arrays from being empty and
// their loops from being skipped.
int LevelCount(const GRAPH_SHARED_IMAGE* image)
{
    return image->MipLevels > 0 ? image->MipLevels : 1;
}

// 2 selects the 32-bit entry and 1 the 24-bit one; every other value, zero included, falls back to
// the 16-bit entry, so there is no failure case for callers to test.
const D3D11_DEPTH_FORMAT& DepthFormatOf(const GRAPH_SHARED_IMAGE* image)
{
    return image->DepthFormat == 2 ? D3D11Formats.Depth32 : image->DepthFormat == 1 ? D3D11Formats.Depth24
                                                                                    : D3D11Formats.Depth16;
}

// The fixed -1 lets a caller log and leave in one return statement.
int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    return -1;
}

// The format string must take three integers in this order: the DXGI format number, the width and
// the height.
int FailSized(const wchar_t* format, DXGI_FORMAT dxgi, const GRAPH_TEXTURE_TILE& tile)
{
    Log_AddFormatW(format, static_cast<int>(dxgi), tile.TextureWidth, tile.TextureHeight);
    return -1;
}

// Takes the tile's objects out of the state cache's bindings before they go.
void UnbindTileObjects(const GRAPH_TEXTURE_D3D11* t)
{
    D3D11_STATE_CACHE& s = D3D11State;
    for (int slot = 0; slot < D3D11_TARGET_SLOTS; slot++) {
        // An empty slot has to be skipped first: a tile without a multisample twin holds null
        // there, and null would otherwise match every empty slot.
        if (s.TargetTextures[slot] == nullptr) continue;
        // A multisampled tile is drawn through its twin's views while the target binding may name
        // the plain texture, so both pointers are compared.
        if (s.TargetTextures[slot] == t->Texture || s.TargetTextures[slot] == t->MultiSampleTexture) {
            Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, slot);
        }
    }
    if (t->DepthTexture != nullptr && s.DepthTexture == t->DepthTexture) {
        Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
    }
}

// Frees everything that hangs on the depth buffer and nulls the pointers, so a second call finds
// nothing to do. The level count must be the one the view array was created with. The depth target
// binding is not touched here: both callers clear it beforehand, CreateDepthObjects itself and
// ReleaseTileObjects through UnbindTileObjects.
void ReleaseDepthObjects(GRAPH_TEXTURE_D3D11* t, int levels)
{
    if (t->DepthViews != nullptr) {
        D3D11_ReleaseObjectArray(t->DepthViews, levels, D3D11DepthStencilView_Release);
        Memory_Free(t->DepthViews);
        t->DepthViews = nullptr;
    }
    if (t->DepthResourceView != nullptr) {
        // This route also takes the view out of the sampling slots, which a direct release would
        // leave pointing at a dead object.
        Graphics_D3D11_ReleaseShaderResourceView(t->DepthResourceView);
        t->DepthResourceView = nullptr;
    }
    D3D11_ReleaseObject(t->DepthTexture, D3D11Texture2D_Release);
}

// A render target needs its own depth buffer when its sampling differs from the screen's, or when asked.
int NeedsOwnDepth(const GRAPH_SHARED_IMAGE* image, UINT samples)
{
    int screenMulti = GraphicsState.MultiSampleCount > 1;
    int imageMulti = samples > 1;
    return screenMulti != imageMulti || image->HasDepthBuffer;
}

// Makes one render-target view for each face and level, stored face by face. A cube map with 3
// levels has 18 entries, and face 2, level 1 sits at 2 * 3 + 1 = 7; TargetView reads the array
// with the same formula, so the two must change together. After a failure the array and the views
// made so far stay in the record, where a later call fills just the gaps and a release frees them.
int CreateTargetViews(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE& tile, GRAPH_TEXTURE_D3D11* t,
                      DXGI_FORMAT format, UINT samples, int onWorker)
{
    int faces = FaceCount(image);
    int levels = LevelCount(image);
    if (t->TargetViews == nullptr) {
        size_t bytes = sizeof(ID3D11RenderTargetView*) * static_cast<size_t>(faces) * levels;
        // Zeroed memory matters: the loop below takes a null entry as a view still to be made, and
        // release goes through the whole array.
        t->TargetViews = static_cast<ID3D11RenderTargetView**>(Memory_AllocZero(bytes, HV_HERE));
        if (t->TargetViews == nullptr) {
            return Fail(L"テクスチャ用レンダーターゲットビューのアドレスを保存するためのメモリの確保に失敗しました\n");
        }
    }
    // Drawing goes into the multisample twin when there is one; the plain texture then receives
    // the picture through ResolveGraph or Graphics_D3D11_ResolveMultiSample.
    ID3D11Texture2D* drawn = t->MultiSampleTexture != nullptr ? t->MultiSampleTexture : t->Texture;
    for (int face = 0; face < faces; face++) {
        for (int level = 0; level < levels; level++) {
            ID3D11RenderTargetView*& view = t->TargetViews[face * levels + level];
            if (view != nullptr) continue;
            D3D11_RENDER_TARGET_VIEW_DESC desc = {};
            desc.Format = format;
            if (image->Format.CubeMap) {
                // Direct3D treats a cube map as an array of six slices, so a view of a single face
                // is a one-slice array view starting at that face.
                desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
                desc.Texture2DArray.MipSlice = level;
                desc.Texture2DArray.FirstArraySlice = face;
                desc.Texture2DArray.ArraySize = 1;
            } else if (samples > 1) {
                // A multisample view has no level field to fill in, unlike the other two kinds.
                desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DMS;
            } else {
                desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
                desc.Texture2D.MipSlice = level;
            }
            if (D3D11Device_CreateRenderTargetView_ASync(drawn, &desc, &view, onWorker) < 0) {
                view = nullptr;
                return FailSized(L"テクスチャ用レンダーターゲットビューの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                                 format, tile);
            }
        }
    }
    return 0;
}

// *rebind becomes 1 when the released depth buffer was bound and the draw target's depth must be chosen again.
int CreateDepthObjects(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE& tile, GRAPH_TEXTURE_D3D11* t,
                       UINT samples, UINT quality, int onWorker, int* rebind)
{
    int levels = LevelCount(image);
    // The binding is cleared before the release, while the cached pointer still names a live
    // texture. The caller learns of it through rebind and chooses the depth target again once the
    // new objects exist.
    if (t->DepthTexture != nullptr && D3D11State.DepthTexture == t->DepthTexture) {
        Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
        *rebind = 1;
    }
    // Unlike the colour objects, depth objects are made anew on each call, so a change of depth
    // format, sample count or HasDepthBuffer takes effect without replacing the colour texture.
    ReleaseDepthObjects(t, levels);
    // Having no depth buffer of its own is a success; the depth pointers stay null and later steps
    // test for that.
    if (!NeedsOwnDepth(image, samples)) return 0;
    const D3D11_DEPTH_FORMAT& depth = DepthFormatOf(image);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = tile.TextureWidth;
    desc.Height = tile.TextureHeight;
    desc.MipLevels = levels;
    desc.ArraySize = 1;
    desc.Format = depth.Texture;
    // Direct3D requires colour and depth targets bound together to have the same sample count and
    // quality, so the pair fitted for the colour texture is used here too.
    desc.SampleDesc = DXGI_SAMPLE_DESC{samples, quality};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    // The 16-bit format is created for depth testing alone; CreateResourceViews makes the same
    // exception and builds no sampling view for it.
    if (depth.Texture != DXGI_FORMAT_D16_UNORM) desc.BindFlags |= D3D11_BIND_SHADER_RESOURCE;
    if (D3D11Device_CreateTexture2D_ASync(&desc, nullptr, &t->DepthTexture, onWorker) < 0) {
        t->DepthTexture = nullptr;
        // Some devices refuse a depth texture that can also be sampled, for example a multisampled
        // one on older feature levels. The second attempt gives up sampling and keeps depth
        // testing.
        desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
        if (D3D11Device_CreateTexture2D_ASync(&desc, nullptr, &t->DepthTexture, onWorker) < 0) {
            t->DepthTexture = nullptr;
            return Fail(L"書き込み専用マルチサンプル深度テクスチャの作成に失敗しました\n");
        }
    }
    size_t bytes = sizeof(ID3D11DepthStencilView*) * static_cast<size_t>(levels);
    t->DepthViews = static_cast<ID3D11DepthStencilView**>(Memory_AllocZero(bytes, HV_HERE));
    if (t->DepthViews == nullptr) {
        return Fail(L"深度バッファ用深度ステンシルビューのアドレスを保存するためのメモリの確保に失敗しました\n");
    }
    for (int level = 0; level < levels; level++) {
        D3D11_DEPTH_STENCIL_VIEW_DESC view = {};
        // The depth record carries separate formats for the texture, this depth view and the
        // sampling view made in CreateResourceViews, since Direct3D needs different ones for the
        // same memory when a depth buffer is also sampled.
        view.Format = depth.DepthView;
        if (samples > 1) {
            view.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DMS;
        } else {
            view.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
            view.Texture2D.MipSlice = level;
        }
        if (D3D11Device_CreateDepthStencilView_ASync(t->DepthTexture, &view, &t->DepthViews[level], onWorker) < 0) {
            t->DepthViews[level] = nullptr;
            return Fail(L"深度バッファ用深度ステンシルビューの作成に失敗しました\n");
        }
    }
    return 0;
}

// Creates the views that shaders sample through, skipping those already present. For render
// targets it has to run after CreateDepthObjects, which drops the old depth sampling view and
// supplies the texture for the new one. A failed colour view is an error, while a failed depth
// view merely leaves the pointer null.
int CreateResourceViews(const GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE& tile, GRAPH_TEXTURE_D3D11* t,
                        DXGI_FORMAT format, int onWorker)
{
    int levels = LevelCount(image);
    if (t->ResourceView == nullptr) {
        D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
        desc.Format = format;
        if (image->Format.CubeMap) {
            // All six faces are sampled through this single cube view, whereas drawing uses a view
            // for each face.
            desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
            desc.TextureCube.MipLevels = levels;
        } else {
            desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            desc.Texture2D.MipLevels = levels;
        }
        if (D3D11Device_CreateShaderResourceView_ASync(t->Texture, &desc, &t->ResourceView, onWorker) < 0) {
            t->ResourceView = nullptr;
            return FailSized(L"テクスチャ用シェーダーリソースビューの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                             format, tile);
        }
    }
    const D3D11_DEPTH_FORMAT& depth = DepthFormatOf(image);
    if (t->DepthTexture != nullptr && t->DepthResourceView == nullptr && depth.Texture != DXGI_FORMAT_D16_UNORM) {
        D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
        desc.Format = depth.View;
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipLevels = levels;
        // The depth texture may lack shader binding (its second attempt): then it has no view.
        if (D3D11Device_CreateShaderResourceView_ASync(t->DepthTexture, &desc, &t->DepthResourceView, onWorker) < 0) {
            t->DepthResourceView = nullptr;
        }
    }
    return 0;
}

// New depth buffers start at 1; the colour targets are cleared only when their texture is new, so that
// making the depth buffer anew keeps what was drawn.
void ClearTargets(const GRAPH_SHARED_IMAGE* image, GRAPH_TEXTURE_D3D11* t, int newTexture, int onWorker)
{
    const float black[4] = {0, 0, 0, 0};
    // Views are counted across faces and levels, 6 * 3 = 18 for a cube map with 3 levels. With an
    // old texture the count is 0 and the colour loop does nothing.
    int views = newTexture ? FaceCount(image) * LevelCount(image) : 0;
    for (int i = 0; t->TargetViews != nullptr && i < views; i++) {
        if (t->TargetViews[i] != nullptr) D3D11DeviceContext_ClearRenderTargetView_ASync(t->TargetViews[i], black, onWorker);
    }
    // Depth needs no such condition, because CreateDepthObjects has just made the buffer and its
    // contents are undefined until cleared.
    for (int i = 0; t->DepthViews != nullptr && i < LevelCount(image); i++) {
        if (t->DepthViews[i] != nullptr) {
            D3D11DeviceContext_ClearDepthStencilView_ASync(t->DepthViews[i], D3D11_CLEAR_DEPTH, 1.0f, 0, onWorker);
        }
    }
}

// Builds what one tile still lacks, in dependency order: textures, target views, depth buffer,
// sampling views, then the clear. Colour objects that exist are kept, so a repeated call completes
// a partly built tile or renews its depth buffer. A failure returns at once without undoing
// earlier steps; what was made stays in the record for ReleaseTileObjects.
int CreateTileObjects(GRAPH_SHARED_IMAGE* image, const GRAPH_TEXTURE_TILE& tile, DXGI_FORMAT format, UINT samples,
                      UINT quality, int onWorker, int* rebind)
{
    GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(&tile);
    image->Format.ManagedTexture = 0;
    if (image->ExistingTexture != nullptr) {
        // The graph holds its own reference to the application's texture, given back when it is released.
        if (t->Texture == nullptr) {
            t->Texture = static_cast<ID3D11Texture2D*>(image->ExistingTexture);
            t->Texture->AddRef();
        }
        // An application texture gets sampling views only: no target views, depth buffer or clear,
        // so its contents stay as they came.
        return CreateResourceViews(image, tile, t, format, onWorker);
    }
    const int renderTarget = image->Format.RenderTarget != 0;
    // Must be read before the texture is created below, since afterwards the pointer no longer
    // tells new from old and ClearTargets would wipe or miss a picture.
    const int newTexture = t->Texture == nullptr;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = tile.TextureWidth;
    desc.Height = tile.TextureHeight;
    desc.MipLevels = LevelCount(image);
    desc.ArraySize = FaceCount(image);
    desc.Format = format;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (renderTarget ? D3D11_BIND_RENDER_TARGET : 0);
    desc.MiscFlags = image->Format.CubeMap ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0;
    // Both textures share this description and differ only in SampleDesc. The twin is what gets
    // drawn into; the plain texture is the destination of the resolve and the one that shaders
    // read.
    if (t->MultiSampleTexture == nullptr && samples > 1) {
        desc.SampleDesc = DXGI_SAMPLE_DESC{samples, quality};
        if (D3D11Device_CreateTexture2D_ASync(&desc, nullptr, &t->MultiSampleTexture, onWorker) < 0) {
            t->MultiSampleTexture = nullptr;
            return Fail(L"マルチサンプルテクスチャの作成に失敗しました\n");
        }
    }
    if (t->Texture == nullptr) {
        desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
        if (D3D11Device_CreateTexture2D_ASync(&desc, nullptr, &t->Texture, onWorker) < 0) {
            t->Texture = nullptr;
            return Fail(L"テクスチャの作成に失敗しました\n");
        }
    }
    if (renderTarget) {
        if (CreateTargetViews(image, tile, t, format, samples, onWorker) < 0) return -1;
        if (CreateDepthObjects(image, tile, t, samples, quality, onWorker, rebind) < 0) return -1;
    }
    if (CreateResourceViews(image, tile, t, format, onWorker) < 0) return -1;
    if (renderTarget) ClearTargets(image, t, newTexture, onWorker);
    return 0;
}

// The fitted sample count and quality of the image; (1, 0) for cube maps, outside textures and old devices.
void FitImageSamples(const GRAPH_SHARED_IMAGE* image, DXGI_FORMAT format, UINT* samples, UINT* quality, int onWorker)
{
    *samples = 1;
    *quality = 0;
    // A sample count of zero means that no multisampling was asked for.
    if (image->ExistingTexture != nullptr || image->Format.SampleCount == 0) return;
    if (image->Format.CubeMap || D3D11DeviceState.FeatureLevel < D3D_FEATURE_LEVEL_10_0) return;
    *samples = image->Format.SampleCount;
    *quality = image->Format.SampleQuality;
    // The count and quality are passed by pointer and come back as the fitted pair, which then
    // serves the colour and depth textures of every tile alike.
    D3D11Device_FitMultiSampleCountAndQuality_ASync(format, samples, quality, 0, onWorker);
}

// Takes the tile back to an empty record. Bindings are cleared first, then views go before the
// textures they look into. Face and level counts come from the image, so those fields must still
// hold the values used at creation. Every pointer ends up null, which makes a repeated release
// harmless.
void ReleaseTileObjects(const GRAPH_SHARED_IMAGE* image, GRAPH_TEXTURE_D3D11* t)
{
    UnbindTileObjects(t);
    if (t->TargetViews != nullptr) {
        D3D11_ReleaseObjectArray(t->TargetViews, FaceCount(image) * LevelCount(image), D3D11RenderTargetView_Release);
        Memory_Free(t->TargetViews);
        t->TargetViews = nullptr;
    }
    if (t->ResourceView != nullptr) {
        Graphics_D3D11_ReleaseShaderResourceView(t->ResourceView);
        t->ResourceView = nullptr;
    }
    D3D11_ReleaseObject(t->MultiSampleTexture, D3D11Texture2D_Release);
    // A texture made here goes through the wrapper's release. The application's texture just gives
    // back the reference that CreateTileObjects took with AddRef.
    if (image->ExistingTexture == nullptr) {
        D3D11_ReleaseObject(t->Texture, D3D11Texture2D_Release);
    } else if (t->Texture != nullptr) {
        t->Texture->Release();
    }
    t->Texture = nullptr;
    ReleaseDepthObjects(t, LevelCount(image));
}

// Calls the visitor for the image of every graph that has one (shared images more than once).
template <typename VISITOR>
void ForEachGraphImage(VISITOR visit)
{
    // Visitors must tolerate repeats: graphs that share an image each lead to it. Releasing twice
    // finds null pointers, and creating twice skips the existing colour objects.
    const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_GRAPH];
    if (!type.Registered || type.Slots == nullptr) return;
    // The used range is also held below MaxCount, and negative indices are passed over, so a range
    // starting at -1 cannot read in front of the slot array. Null slots inside the range are
    // unused handles.
    for (int i = type.LowestUsed; i <= type.HighestUsed && i < type.MaxCount; i++) {
        if (i < 0 || type.Slots[i] == nullptr) continue;
        GRAPH_HANDLE* graph = reinterpret_cast<GRAPH_HANDLE*>(type.Slots[i]);
        if (graph->SharedImage != nullptr) visit(graph->SharedImage);
    }
}

int CreateGraphImageTextureBody(GRAPH_SHARED_IMAGE* image, int onWorker)
{
    return Graphics_D3D11_CreateGraphImageTexture(image, onWorker);
}

// Unpacks the arguments in the order FillGraphBody stores them: the graph in element 0, then red,
// green, blue and alpha in 1 to 4. Both sides must change together.
int FillGraphColorCall(ASYNC_MAIN_THREAD_CALL* call)
{
    const intptr_t* data = call->Data;
    return Graphics_D3D11_FillGraphColor(reinterpret_cast<GRAPH_HANDLE*>(data[0]), static_cast<int>(data[1]),
                                         static_cast<int>(data[2]), static_cast<int>(data[3]),
                                         static_cast<int>(data[4]));
}

// A loader thread's fill (a movie graph's first picture) is made on the main thread, which alone uses the
// device context and draws the pending batch.
int FillGraphBody(GRAPH_HANDLE* graph, int r, int g, int b, int a, int onWorker)
{
    if (!onWorker) return Graphics_D3D11_FillGraphColor(graph, r, g, b, a);
    ASYNC_MAIN_THREAD_CALL call = {};
    call.Callback = FillGraphColorCall;
    call.Data[0] = reinterpret_cast<intptr_t>(graph);
    call.Data[1] = r;
    call.Data[2] = g;
    call.Data[3] = b;
    call.Data[4] = a;
    return AsyncLoad_RunOnMainThread(&call);
}

// The two unnamed integers are part of the table's signature but are not used by this back-end;
// the rest is passed on unchanged.
int CopyScreenRectToGraphBody(GRAPH_HANDLE* destination, GRAPH_HANDLE* source, int screen, int surface, int mipLevel,
                              int, int, int x1, int y1, int x2, int y2, int destX, int destY)
{
    return Graphics_D3D11_CopyScreenRectToGraph(destination, source, screen, surface, mipLevel, x1, y1, x2, y2, destX,
                                                destY);
}

} // namespace

// An index outside the table gives DXGI_FORMAT_UNKNOWN rather than reading past the end. A valid
// index can give it too, when the table holds no format for that role, so callers test the result
// and not the index.
DXGI_FORMAT Graphics_D3D11_ImageDxgiFormat(const GRAPH_SHARED_IMAGE* image)
{
    int index = image->ColorFormatIndex;
    if (index < 0 || index >= STANDARD_COLOR_FORMAT_COUNT) return DXGI_FORMAT_UNKNOWN;
    return D3D11Formats.Roles[index];
}

int Graphics_D3D11_CreateGraphImageTexture(GRAPH_SHARED_IMAGE* image, int onWorker)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    // An image kept in ordinary memory needs no Direct3D objects, so this counts as success.
    if (!image->Format.Hardware) return 0;
    DXGI_FORMAT format = Graphics_D3D11_ImageDxgiFormat(image);
    // An application texture already has its format; the check matters only for textures that are
    // created here.
    if (image->ExistingTexture == nullptr && format == DXGI_FORMAT_UNKNOWN) {
        return Fail(L"指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
    }
    UINT samples = 1;
    UINT quality = 0;
    FitImageSamples(image, format, &samples, &quality, onWorker);
    // Kept apart from the result, so the draw target's depth is chosen again even when a later
    // tile fails after the bound buffer was released.
    int rebind = 0;
    int result = 0;
    // Stops at the first tile that fails; tiles finished before it keep their objects.
    for (int i = 0; i < image->TileCount && result == 0; i++) {
        result = CreateTileObjects(image, image->Tiles[i], format, samples, quality, onWorker, &rebind);
    }
    // A render target that is drawn into while its depth buffer is made anew binds the new one.
    if (rebind) Graphics_SetupDrawTargetDepthBuffer();
    return result;
}

int Graphics_D3D11_ReleaseGraphImageTexture(GRAPH_SHARED_IMAGE* image)
{
    if (!image->Format.Hardware) return 0;
    for (int i = 0; i < image->TileCount; i++) {
        ReleaseTileObjects(image, Graphics_D3D11_TileTexture(&image->Tiles[i]));
    }
    return 0;
}

// Releases a view after removing it from everything the state cache may still sample from. The
// caller's own pointer is left as it is and must be nulled by the caller. A null view is accepted
// and does nothing.
int Graphics_D3D11_ReleaseShaderResourceView(ID3D11ShaderResourceView* view)
{
    if (view == nullptr) return 0;
    D3D11_STATE_CACHE& s = D3D11State;
    int cleared = 0;
    for (int i = 0; i < D3D11_RESOURCE_SLOTS; i++) {
        if (s.Resources[i] != view) continue;
        // Batched vertices may still need this view, so they are drawn before the first slot is
        // cleared. One flush is enough even if the view sits in several slots.
        if (!cleared) Graphics_D3D11_StateCache_Flush();
        ID3D11ShaderResourceView* none = nullptr;
        Graphics_D3D11_StateCache_SetShaderResources(i, 1, &none);
        cleared = 1;
    }
    // The drawing half keeps the view it samples until its next draw: forget it too.
    if (cleared || s.Draw.TextureView == view) {
        if (!cleared) Graphics_D3D11_StateCache_Flush();
        Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    }
    if (s.Draw.BlendTextureView == view) Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0);
    D3D11ShaderResourceView_Release(view);
    return 0;
}

// Returns -1 without a device, 2 when the graph is not a render target, and 0 after filling.
// Pending drawing is flushed first, or it would land on top of the fill afterwards.
int Graphics_D3D11_FillGraphColor(GRAPH_HANDLE* graph, int r, int g, int b, int a)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    if (graph->SharedImage == nullptr || !graph->SharedImage->Format.RenderTarget) return 2;
    Graphics_D3D11_StateCache_Flush();
    // Components from 0 to 255 become 0 to 1, so 51 turns into 0.2. They are not clamped here.
    const float color[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(graph->DrawInfo[i].Tile);
        if (t == nullptr || t->TargetViews == nullptr || t->TargetViews[0] == nullptr) continue;
        // Entry 0 is face 0, level 0; other faces and levels keep their contents.
        D3D11DeviceContext_ClearRenderTargetView(t->TargetViews[0], color);
        // A multisampled graph is drawn from its resolved texture, which must show the fill too.
        Graphics_D3D11_ResolveMultiSample(graph->DrawInfo[i].Tile, 0, Graphics_D3D11_ImageDxgiFormat(graph->SharedImage));
    }
    return 0;
}

const COLOR_FORMAT_DESC* Graphics_D3D11_GetScreenColorFormat()
{
    return Graphics_D3D11_GetDxgiColorFormat(D3D11Formats.Screen);
}

const COLOR_FORMAT_DESC* Graphics_D3D11_GetDefaultColorFormat()
{
    return Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_R8G8B8A8_UNORM);
}

// Asks which quality the device offers for a sample count, using the render-target format chosen
// for a 256 by 256 graph. Counts above 16 are treated as 16 and zero as 1; a negative count, no
// device or no usable format gives -1.
int Graphics_D3D11_GetMultiSampleQuality(int samples)
{
    if (samples > MULTISAMPLE_COUNT_MAX) samples = MULTISAMPLE_COUNT_MAX;
    if (!D3D11_IsDeviceCreated() || samples < 0) return -1;
    int index = Graphics_RenderTargetFormatIndexOfSize(QUALITY_PROBE_SIZE, QUALITY_PROBE_SIZE);
    if (index < 0 || index >= STANDARD_COLOR_FORMAT_COUNT || D3D11Formats.Roles[index] == DXGI_FORMAT_UNKNOWN) {
        return -1;
    }
    UINT count = samples > 0 ? static_cast<UINT>(samples) : 1;
    // The starting request is deliberately large; the fitting call receives it by pointer and the
    // value it leaves there is returned.
    UINT quality = DEFAULT_QUALITY_PROBE;
    if (D3D11Device_FitMultiSampleCountAndQuality(D3D11Formats.Roles[index], &count, &quality, 1) < 0) return -1;
    return static_cast<int>(quality);
}

int Graphics_D3D11_ReapplyFogEnable()
{
    // Compares the cached value with the core's setting and goes through the cache only when they
    // differ.
    if (D3D11State.Fixed.FogEnable != GraphicsDrawState.FogEnable) {
        Graphics_D3D11_StateCache_SetFogEnable(GraphicsDrawState.FogEnable);
    }
    return 0;
}

void Graphics_D3D11_ReleaseGraphHandleTextures()
{
    ForEachGraphImage([](GRAPH_SHARED_IMAGE* image) {
        Graphics_D3D11_ReleaseGraphImageTexture(image);
        // A handle of -1 means that no movie feeds this image. Otherwise the movie is told,
        // because its picture went with the texture.
        if (image->MovieHandle != -1) Movie_MarkSurfaceLost(image->MovieHandle);
    });
}

// Failure is recorded for each image in TexturesLost while the walk goes on, so one texture that
// cannot be made does not stop the others; the return value is 0 either way. Creation restores
// objects, not the pictures they held.
int Graphics_D3D11_RecreateHandleResources()
{
    ForEachGraphImage([](GRAPH_SHARED_IMAGE* image) {
        image->TexturesLost = Graphics_Platform_CreateGraphImageTexture(image, 0) < 0 ? 1 : 0;
    });
    return 0;
}

// Connects the graphics core's calls to this back-end. The adapters are used where the table's
// signature or threading differs from the function behind it, and the read-back and target modules
// add their own entries to the same table.
void Graphics_D3D11_FillTextureBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->CreateGraphImageTexture = CreateGraphImageTextureBody;
    b->ReleaseGraphImageTexture = Graphics_D3D11_ReleaseGraphImageTexture;
    b->GetBaseImageConvFlags = Graphics_D3D11_GetBaseImageConvFlags;
    b->BltBmpOrBaseImageToGraph3 = Graphics_D3D11_CopyBaseImageToGraph;
    b->FillGraph = FillGraphBody;
    b->CopyScreenRectToGraph = CopyScreenRectToGraphBody;
    b->GetMultiSampleQuality = Graphics_D3D11_GetMultiSampleQuality;
    b->GetScreenColorFormat = Graphics_D3D11_GetScreenColorFormat;
    b->GetDefaultColorFormat = Graphics_D3D11_GetDefaultColorFormat;
    b->ReapplyFogEnable = Graphics_D3D11_ReapplyFogEnable;
    Graphics_D3D11_FillReadBackBodies(b);
    Graphics_D3D11_FillTargetBodies(b);
}

} // namespace Harvo

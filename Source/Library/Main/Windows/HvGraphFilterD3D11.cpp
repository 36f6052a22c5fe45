// Direct3D 11 filter framework: the pass plan, the preparation of each pass
// (work render targets, gathering a tiled or offset source), the finishing
// copy into the destination, the pass renderer that draws one quad through a
// filter pixel shader, and the loading of filter shaders by file name into
// GraphFilterState's cache. Owns the work-texture table.
// Calls: HvGraphFilterShaders, HvGraphicsD3D11Present,
// HvGraphicsD3D11StateConst, ../HvArchiveReader, ../HvGraphicsGraph,
// ../HvGraphicsGraphFormat, ../HvGraphicsPixel, ../HvGraphicsShader,
// ../HvGraphicsShadowMap; reads the records of HvGraphicsD3D11,
// HvGraphicsD3D11Shader.
#include "HvGraphFilterD3D11.h"

#include "HvGraphFilterShaders.h"

#include "HvChar.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "HvLog.h"
#include "Public/HarvoGraph.h"

namespace Harvo {

// Entries start at 0 and keep their graph after the filter is done, so later passes of a similar
// size reuse it. The last index keeps two textures of one size class apart, so that a pass can
// read one while it draws into the other.
int GraphFilterWorkTextures[2][18][18][2];

namespace {

const int CODE_LATIN1 = 32765;

// The Direct3D 11 objects a pass reads or writes.
struct PASS_SURFACE {
    ID3D11Texture2D* Texture;
    ID3D11ShaderResourceView* View;
    ID3D11RenderTargetView* Target;
    ID3D11Texture2D* Depth;
    ID3D11ShaderResourceView* DepthView;
    RECT Whole;       // the graph's first piece inside its texture
    int OriginX;      // where the graph's (0, 0) lies in the texture
    int OriginY;
};

// Gives the first index of the work-texture table, so that an intermediate picture has the same
// kind of channels as the graph it stands in for. A handle that is neither a graph nor a shadow
// map gives 0.
int FloatFlagOf(int handle)
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(handle, 0);
    if (graph != nullptr) return graph->SharedImage != nullptr && graph->SharedImage->Format.FloatChannels ? 1 : 0;
    SHADOW_MAP_HANDLE* map = Graphics_GetShadowMapRecord(handle, 0);
    // A shadow map's format setting is confined to the table's two rows.
    return map != nullptr && map->FloatFormat != 0 ? 1 : 0;
}

// The screen handle -2 is not looked up here; callers that accept it as a target test for it
// first.
bool ValidGraphOrShadowMap(int handle)
{
    return Graphics_GetGraphRecord(handle, 0) != nullptr || Graphics_GetShadowMapRecord(handle, 0) != nullptr;
}

// The first piece of a graph and its texture objects; false for graphs without device textures.
bool GraphSurface(const GRAPH_HANDLE* graph, PASS_SURFACE* out)
{
    if (graph->SharedImage == nullptr || graph->DrawInfoCount < 1 || graph->DrawInfo[0].Tile == nullptr) return false;
    const GRAPH_DRAW_INFO& piece = graph->DrawInfo[0];
    GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(piece.Tile);
    if (t == nullptr || t->Texture == nullptr) return false;
    out->Texture = t->Texture;
    out->View = t->ResourceView;
    // The target may stay null on success. A source does not need one, and the pass renderer
    // refuses a target without it.
    out->Target = t->TargetViews != nullptr ? t->TargetViews[0] : nullptr;
    out->Depth = t->DepthTexture;
    out->DepthView = t->DepthResourceView;
    // A piece taken from SrcX 32 and shown at DrawX 0 gives an origin of 32, so graph column 5
    // lies at texture column 37.
    out->OriginX = piece.SrcX - piece.DrawX;
    out->OriginY = piece.SrcY - piece.DrawY;
    out->Whole = RECT{piece.SrcX, piece.SrcY, piece.SrcX + piece.Width, piece.SrcY + piece.Height};
    return true;
}

// Resolves a handle to its objects, trying the screen, then graphs, then shadow maps. The record
// is cleared first, so whatever a kind lacks stays null or zero: the screen has no view, and a
// shadow map starts at (0, 0).
bool SurfaceOf(int handle, PASS_SURFACE* out)
{
    *out = PASS_SURFACE{};
    if (handle == -2) {
        const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
        // A present sub back buffer takes the place of the real one. Texture and target view are
        // picked by the same test, so they belong together.
        out->Texture = sub.Texture != nullptr ? sub.Texture : D3D11Backend.Targets[0].BackBuffer;
        out->Target = sub.Texture != nullptr ? sub.TargetView : D3D11Backend.Targets[0].BackBufferRTV;
        return out->Texture != nullptr;
    }
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(handle, 0);
    if (graph != nullptr) return GraphSurface(graph, out);
    SHADOW_MAP_HANDLE* map = Graphics_GetShadowMapRecord(handle, 0);
    if (map == nullptr || map->BackEndObjects == nullptr) return false;
    out->Texture = static_cast<ID3D11Texture2D*>(map->BackEndObjects[SHADOW_MAP_D3D11_TEXTURE]);
    out->View = static_cast<ID3D11ShaderResourceView*>(map->BackEndObjects[SHADOW_MAP_D3D11_RESOURCE_VIEW]);
    out->Target = static_cast<ID3D11RenderTargetView*>(map->BackEndObjects[SHADOW_MAP_D3D11_TARGET_VIEW]);
    out->Whole = RECT{0, 0, map->Width, map->Height};
    return out->Texture != nullptr;
}

// Copies every piece of a tiled or offset source to its place in the work texture.
void GatherSource(const GRAPH_HANDLE* graph, int work)
{
    PASS_SURFACE to = {};
    if (!SurfaceOf(work, &to)) return;
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& piece = graph->DrawInfo[i];
        GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(piece.Tile);
        if (t == nullptr || t->Texture == nullptr) continue;
        // A piece at SrcX 0, DrawX 256 with width 128 goes from columns 0-127 of its tile to
        // columns 256-383 of the work texture. Both rectangles have the same size, so nothing is
        // scaled.
        RECT from = {piece.SrcX, piece.SrcY, piece.SrcX + piece.Width, piece.SrcY + piece.Height};
        RECT at = {piece.DrawX, piece.DrawY, piece.DrawX + piece.Width, piece.DrawY + piece.Height};
        Graphics_D3D11_SimpleTransferBlt(t->Texture, t->ResourceView, &from, to.Texture, to.Target, &at, 0, 0, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
}

} // namespace

// ---- Pass control -----------------------------------------------------------------

int GraphFilter_D3D11_PlanPasses(GRAPH_FILTER_INFO* info, const GRAPH_FILTER_PARAM*)
{
    info->PassCount = 1;
    info->WorkTarget = 0;
    // For a blend, Kind is an index into the blend names, so it may be compared with the filter
    // constants only when IsBlend is clear.
    if (!info->IsBlend && info->Kind == IMAGE_FILTER_GAUSS) {
        info->PassCount = 2;
        info->WorkTarget = 1;
    } else if (!info->IsBlend && info->Kind == IMAGE_FILTER_SSAO) {
        info->PassCount = 3;
        info->WorkTarget = 1;
    }
    // A destination corner that differs from the source corner also asks for a work target, even
    // for a single pass.
    if (info->DestX != info->X1 || info->DestY != info->Y1) info->WorkTarget = 1;
    return 0;
}

// Chooses what the coming pass reads and draws into. On success the target is always written but
// the source only when it was gathered, so the caller must preset the source with the handle it
// wants read.
int GraphFilter_D3D11_PreparePass(GRAPH_FILTER_INFO* info, int* source, int* target)
{
    GRAPH_HANDLE* sourceGraph = Graphics_GetGraphRecord(info->Source, 0);
    if (sourceGraph == nullptr && Graphics_GetShadowMapRecord(info->Source, 0) == nullptr) return -1;
    int targetFloat = 0;
    GRAPH_HANDLE* targetGraph = nullptr;
    if (info->Target != -2) {
        if (!ValidGraphOrShadowMap(info->Target)) return -1;
        targetGraph = Graphics_GetGraphRecord(info->Target, 0);
        targetFloat = FloatFlagOf(info->Target);
    }
    // The pass may draw straight into the target when that is the screen or another graph made as
    // a render target. A graph filtered onto itself cannot, since one texture would be read and
    // drawn at once.
    const bool direct = sourceGraph == nullptr || info->Target == -2 ||
                        (info->Target != info->Source && targetGraph != nullptr &&
                         targetGraph->SharedImage != nullptr && targetGraph->SharedImage->Format.RenderTarget);
    // Parities match on every second pass counted back from the one before the last. With 2
    // passes, pass 0 goes to a work texture; with 3 passes, pass 1 does; a single pass or the last
    // one does not.
    const bool alternating = info->WorkTarget == 1 && (info->Pass & 1) == (info->PassCount & 1);
    // The renderer uses the source rectangle as texture coordinates, which holds only for one
    // piece at the texture's (0, 0). Later passes are not gathered.
    const bool gather = info->Pass == 0 && sourceGraph != nullptr &&
                        !(sourceGraph->DrawInfoCount == 1 && sourceGraph->DrawInfo[0].SrcX == 0 &&
                          sourceGraph->DrawInfo[0].SrcY == 0);
    *target = info->Target;
    if (!direct || alternating) {
        int w = 0, h = 0;
        if (gather) {
            w = sourceGraph->Width;
            h = sourceGraph->Height;
        } else {
            QueryGraphTextureSize(info->Source, &w, &h);
        }
        // The pass draws at the destination position: the work texture covers it too.
        const int rw = (info->X2 - info->X1) / info->Divisor, rh = (info->Y2 - info->Y1) / info->Divisor;
        // A source 100 wide that is drawn at DestX 50 with Divisor 1 needs 150 columns; with
        // Divisor 2 the drawn width is 50 and 100 columns are enough.
        if (info->DestX + rw > w) w = info->DestX + rw;
        if (info->DestY + rh > h) h = info->DestY + rh;
        *target = GraphFilter_D3D11_GetWorkTexture(targetFloat, w, h, alternating ? 0 : 1);
        if (*target < 0) return -1;
    }
    if (gather) {
        // Takes the slot the target does not use: the target has slot 0 when alternating and slot
        // 1 otherwise. Sharing a slot could make the pass read the texture it draws into.
        int work = GraphFilter_D3D11_GetWorkTexture(FloatFlagOf(info->Source), sourceGraph->Width,
                                                    sourceGraph->Height, alternating ? 1 : 0);
        if (work < 0) return -1;
        GatherSource(sourceGraph, work);
        *source = work;
    }
    return 0;
}

int GraphFilter_D3D11_EndPasses()
{
    return 0;
}

// Brings the picture to the requested target when the last pass ended in a work texture. The
// result is 0 even after a failed pass, so a failure has to be taken from the pass itself.
int GraphFilter_D3D11_FinishPasses(GRAPH_FILTER_INFO* info, int lastTarget, int lastResult)
{
    // After a failed pass the work texture may hold an older picture, so the target is left as it
    // was.
    if (lastResult < 0) return 0;
    const bool copy = lastTarget != info->Target || (info->WorkTarget == 1 && info->Source == info->Target);
    if (!copy || (info->Target == -2 && lastTarget == -2)) return 0;
    const int rw = (info->X2 - info->X1) / info->Divisor, rh = (info->Y2 - info->Y1) / info->Divisor;
    // The passes draw at the destination position inside the work texture too, so the same offsets
    // serve both sides. A source 200 wide with Divisor 2 copies 100 columns.
    Graphics_CopyScreenRectToGraph(lastTarget, 0, 0, info->DestX, info->DestY, info->DestX + rw, info->DestY + rh,
                                   info->DestX, info->DestY, info->Target);
    return 0;
}

// ---- Services -----------------------------------------------------------------------

int GraphFilter_D3D11_GetWorkTexture(int floatFlag, int width, int height, int slot)
{
    // Sizes are grouped by exponent, so the texture can be larger than asked for and is not
    // cleared on reuse. Both exponents must stay below 18, the extent of the table.
    const int we = GraphFilter_SizeExponent(width), he = GraphFilter_SizeExponent(height);
    int& entry = GraphFilterWorkTextures[floatFlag ? 1 : 0][we][he][slot];
    // The graph may have been deleted since it was stored, so the handle is looked up again and a
    // dead one is replaced below.
    if (entry != 0 && Graphics_GetGraphRecord(entry, 0) != nullptr) return entry;
    GRAPH_SETUP_PARAM param = {};
    Graphics_InitScreenSetupParams(&param, 32, 1);
    param.RenderTargetFloat = floatFlag ? 1 : 0;
    return GraphFilter_CreateWorkTarget(&entry, &param, we, he);
}

int GraphFilter_D3D11_LoadShader(const char* name, int kind)
{
    D3D11_BASE_SHADER_ARCHIVE& a = D3D11BaseShaderArchive;
    if (!a.Base.Setup) return -1;
    int offset = 0, size = 0;
    // The lookup gives a position inside the archive's memory image, from which the shader is made
    // directly. An empty file counts as missing.
    if (Archive_FindFileLocation(&a.ShaderFiles, CODE_LATIN1, name, &offset, &size) < 0 || size <= 0) return -1;
    const uint8_t* image = static_cast<const uint8_t*>(Archive_GetMemoryImage(&a.ShaderFiles));
    if (image == nullptr) return -1;
    return Graphics_CreateShaderFromImage(kind, image + offset, size, 0, 0, 0);
}

int GraphFilter_D3D11_SlotShader(int slot, const char* name, int patternName)
{
    return GraphFilter_CachedShader(slot, name, patternName, GraphFilter_D3D11_LoadShader);
}

// Register n starts at float 4n. Values written here reach the shader only after the upload, and
// registers a pass does not write keep what an earlier pass left in them.
float* GraphFilter_D3D11_Constants()
{
    return reinterpret_cast<float*>(D3D11ConstantBuffers.BuiltIn[D3D11_CB_PIXEL_FILTER]->Data);
}

void GraphFilter_D3D11_UploadConstants()
{
    D3D11_CONSTANT_BUFFER* buffer = D3D11ConstantBuffers.BuiltIn[D3D11_CB_PIXEL_FILTER];
    // The pass functions write into Data directly, so the buffer is marked as changed here, before
    // the upload.
    buffer->Changed = 1;
    Graphics_D3D11_ConstantBuffer_Upload(buffer);
}

// Draws info->Source into info->Target with one shader. Negative values of second and third mean
// no such texture. The handles and objects are checked before the constant buffer is bound, so a
// refused pass draws nothing.
int GraphFilter_D3D11_RenderPass(int shader, const GRAPH_FILTER_INFO* info, int bilinear, int divisor, int second,
                                 int depth, const VERTEX_2D_TEX8* vertices, int third, int wrap)
{
    PASS_SURFACE from = {}, to = {}, blend = {}, extra = {};
    if (!ValidGraphOrShadowMap(info->Source) || !SurfaceOf(info->Source, &from)) return -1;
    if (info->Target != -2 && !ValidGraphOrShadowMap(info->Target)) return -1;
    if (!SurfaceOf(info->Target, &to) || to.Target == nullptr) return -1;
    SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 0);
    if (record == nullptr || record->BackEnd == nullptr) return -1;
    const RECT source = {info->X1, info->Y1, info->X2, info->Y2};
    // Integer division drops the remainder: a source 101 wide with divisor 2 fills 50 columns.
    const RECT target = {info->DestX, info->DestY, info->DestX + (info->X2 - info->X1) / divisor,
                         info->DestY + (info->Y2 - info->Y1) / divisor};
    // A blend takes its second texture from info, and the argument is ignored.
    const int secondGraph = info->IsBlend ? info->BlendGraph : second;
    RECT blendRect = {};
    if (secondGraph >= 0) {
        GRAPH_HANDLE* graph = Graphics_GetGraphRecord(secondGraph, 0);
        if (graph == nullptr || !GraphSurface(graph, &blend)) return -1;
        // Texture and view are switched together, so the shader samples the depth of the second
        // graph in place of its colour. A graph without a depth texture fails the pass.
        if (depth) {
            blend.Texture = blend.Depth;
            blend.View = blend.DepthView;
            if (blend.Texture == nullptr) return -1;
        }
        blendRect = blend.Whole;
        // Without a position the whole first piece is used. With origin 32, BlendX 8 and a source
        // 100 wide the rectangle runs from 40 to 140; when BlendRect is set, BlendX2 gives the
        // right edge instead.
        if (info->BlendPosition) {
            blendRect.left = blend.OriginX + info->BlendX;
            blendRect.top = blend.OriginY + info->BlendY;
            blendRect.right = info->BlendRect ? blend.OriginX + info->BlendX2 : blendRect.left + (info->X2 - info->X1);
            blendRect.bottom = info->BlendRect ? blend.OriginY + info->BlendY2 : blendRect.top + (info->Y2 - info->Y1);
        }
    }
    if (third >= 0) {
        GRAPH_HANDLE* graph = Graphics_GetGraphRecord(third, 0);
        if (graph == nullptr || !GraphSurface(graph, &extra)) return -1;
    }
    D3D11_CONSTANT_BUFFER* constants = D3D11ConstantBuffers.BuiltIn[D3D11_CB_PIXEL_FILTER];
    Graphics_D3D11_ConstantBuffer_SetPS(3, 1, &constants);
    Graphics_D3D11_SimpleTransferBlt(from.Texture, from.View, &source, to.Texture, to.Target, &target, bilinear,
                                     info->AlphaBlendOutput, nullptr,
                                     static_cast<ID3D11PixelShader*>(record->BackEnd->Object), blend.Texture,
                                     blend.View, secondGraph >= 0 ? &blendRect : nullptr, vertices, extra.Texture,
                                     extra.View, static_cast<uint8_t>(wrap));
    return 0;
}

} // namespace Harvo

// Graph filter and blend front end: the public filter and blend calls, their
// one dispatcher (validation, clipping, parameter decoding, the pass loop),
// the reading of graph rectangles into ARGB8 working images and the writing of
// results, and the choice between hardware pass and CPU body per kind. Owns
// GraphFilterState.
// Calls: HvBaseImage, HvBaseImageCopy, HvBaseImageDraw, HvBaseImagePixel,
// HvDrawGraph, HvDrawGraphUtil, HvGraphFilterBlend, HvGraphFilterPixel,
// HvGraphics, HvGraphicsGraph, HvGraphicsGraphCopy, HvGraphicsMovie,
// HvGraphicsPixel, HvGraphicsShadowMap, HvGraphicsState,
// Windows/HvGraphFilterPlatform.
#include "HvGraphFilter.h"

#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoSystem.h"

#include <cstring>

namespace Harvo {

namespace {

// The draw-screen blend mode that writes pixels, alpha included, unblended.
const int BLEND_MODE_COPY = 14;
// Work textures are sized by powers of two up to 2^17.
const int MAX_GRAPH_SIDE = 131072;

struct FILTER_SIZE {
    int Width, Height;
};

} // namespace

// The initialiser is positional, so its entries must stay in the order in which the struct
// declares its members. A field inserted in the middle of the struct silently shifts the no-gamma
// markers onto other members.
GRAPH_FILTER_STATE GraphFilterState = {
    {0}, 0, 0, GRAPH_FILTER_NO_GAMMA, 0, {0}, GRAPH_FILTER_NO_GAMMA, {0},
};

namespace {

// Decides between the hardware pass and the CPU body in the resize kinds, and whether the
// effect-only kinds run at all. RunPasses also asks it who has to clear the source of a
// down-scale.
bool ShadersReady()
{
    return GraphicsState.Caps.ShadersAvailable == 1;
}

// A valid graph or shadow map (pending loads waited for) and its size.
bool GraphOrShadowMapSize(int handle, FILTER_SIZE* size, GRAPH_HANDLE** record)
{
    *record = Graphics_GetGraphRecord(handle, 0);
    // A shadow map passes with *record left null, so a true result does not promise a graph
    // record. Callers test the pointer before using it.
    if (*record == nullptr && Graphics_GetShadowMapRecord(handle, 0) == nullptr) return false;
    return QueryGraphSize(handle, &size->Width, &size->Height) == 0;
}

// Both sides must lie in 1 to 131072. The dispatcher applies this to source and destination
// graphs, but not to the main screen size.
bool SizeInRange(const FILTER_SIZE& size)
{
    return size.Width > 0 && size.Height > 0 && size.Width <= MAX_GRAPH_SIDE && size.Height <= MAX_GRAPH_SIDE;
}

int RoundDivisor(int divisor)
{
    // Rounds up to the next supported divisor and caps at 8: 3 gives 4, 5 gives 8, 100 gives 8,
    // and zero or a negative value gives 2. The result is never 0, so the dispatcher can divide by
    // it.
    return divisor <= 2 ? 2 : divisor <= 4 ? 4 : 8;
}

// Takes the list by pointer so that the caller's position moves on with each read. An argument of
// 255 becomes 1.0, and values outside 0 to 255 are not clamped here.
float ReadColorPart(va_list* args)
{
    return static_cast<float>(va_arg(*args, int)) / 255.0f;
}

// A colour value and an alpha as a colour record.
GRAPH_FILTER_COLOR ReadColor(va_list* args)
{
    // Consumes two int arguments, the packed colour first and its alpha second. The alpha has to
    // be read after the colour, because variable arguments can only be taken in the order they
    // were passed.
    int r = 0, g = 0, b = 0;
    SplitColorCode(static_cast<unsigned int>(va_arg(*args, int)), &r, &g, &b);
    GRAPH_FILTER_COLOR c = {r / 255.0f, g / 255.0f, b / 255.0f, 0.0f};
    c.a = ReadColorPart(args);
    return c;
}

// A float passed through an ellipsis is promoted to double, so it must be fetched as double and
// narrowed afterwards. Fetching it as float would be undefined behaviour.
float ReadDouble(va_list* args)
{
    return static_cast<float>(va_arg(*args, double));
}

// Kinds 21-28 are the premultiplied twins of 3-10.
int BaseFilterKind(int kind, int* pm)
{
    *pm = kind >= IMAGE_FILTER_BRIGHT_CLIP_PMA ? 1 : 0;
    // For example, 23 becomes 23 - 21 + 3 = 5 with *pm set to 1. Every number from the first twin
    // upward is shifted, so a kind added after the twins would be folded onto another kind unless
    // this test changes.
    return *pm ? kind - IMAGE_FILTER_BRIGHT_CLIP_PMA + IMAGE_FILTER_BRIGHT_CLIP : kind;
}

// Reads the kind's parameters; 0, or -1 for a bad chroma or gradient graph.
int DecodeFilterParams(int kind, const FILTER_SIZE& sourceSize, va_list* args, GRAPH_FILTER_PARAM* p)
{
    // The order and types of the reads below are the calling contract of the public functions.
    // Switching on the base kind gives a premultiplied twin the same argument list as its plain
    // form. Kinds without parameters reach the default, and so does the down-scale, whose divisor
    // the dispatcher has already taken.
    switch (BaseFilterKind(kind, &p->Premultiplied)) {
    case IMAGE_FILTER_MONO:
        // Turns a 255-based argument into a percentage: 255 gives 100 and -255 gives -100. The
        // multiplication by a float comes first, so no integer division drops the fraction.
        p->Mono.Cb = va_arg(*args, int) * 100.0f / 255.0f;
        p->Mono.Cr = va_arg(*args, int) * 100.0f / 255.0f;
        break;
    case IMAGE_FILTER_GAUSS:
        p->Gauss.PixelWidth = va_arg(*args, int);
        // The argument is in hundredths, so 100 means a strength of 1.0.
        p->Gauss.Strength = va_arg(*args, int) / 100.0f;
        break;
    case IMAGE_FILTER_BRIGHT_CLIP:
        p->BrightClip.Compare = va_arg(*args, int);
        p->BrightClip.Threshold = static_cast<float>(va_arg(*args, int));
        p->BrightClip.Fill = va_arg(*args, int);
        // The colour and alpha arguments exist only when Fill is non-zero. Reading them regardless
        // would take arguments the caller never passed.
        if (p->BrightClip.Fill != 0) p->BrightClip.Color = ReadColor(args);
        break;
    case IMAGE_FILTER_BRIGHTNESS_SCALE:
        p->BrightnessScale.Min = va_arg(*args, int);
        p->BrightnessScale.Max = va_arg(*args, int);
        break;
    case IMAGE_FILTER_HSB:
        p->Hsb.Type = va_arg(*args, int);
        // Hue is passed on in the caller's own unit, while saturation and brightness below are
        // rescaled from 255 to 100.
        p->Hsb.Hue = static_cast<float>(va_arg(*args, int));
        p->Hsb.Saturation = va_arg(*args, int) * 100.0f / 255.0f;
        p->Hsb.Bright = va_arg(*args, int) * 100.0f / 255.0f;
        break;
    case IMAGE_FILTER_LEVEL:
        p->Level.InMin = static_cast<float>(va_arg(*args, int));
        p->Level.InMax = static_cast<float>(va_arg(*args, int));
        // Gamma arrives in hundredths, so 100 is a gamma of 1.0; the four level bounds keep their
        // integer scale.
        p->Level.Gamma = va_arg(*args, int) / 100.0f;
        p->Level.OutMin = static_cast<float>(va_arg(*args, int));
        p->Level.OutMax = static_cast<float>(va_arg(*args, int));
        break;
    case IMAGE_FILTER_TWO_COLOR:
        p->TwoColor.Threshold = static_cast<float>(va_arg(*args, int));
        p->TwoColor.Dark = ReadColor(args);
        p->TwoColor.Bright = ReadColor(args);
        break;
    case IMAGE_FILTER_GRADIENT_MAP:
        p->GradientMap.Graph = va_arg(*args, int);
        p->GradientMap.Reverse = va_arg(*args, int);
        // A pass would read a missing gradient as black over the whole rectangle.
        if (Graphics_GetGraphRecord(p->GradientMap.Graph, 0) == nullptr) return -1;
        break;
    case IMAGE_FILTER_REPLACEMENT: {
        uint8_t v[8];
        // Takes eight ints: red, green, blue and alpha to look for, then the same four to put in
        // their place. Each is cut to its low 8 bits.
        for (uint8_t& b : v) b = static_cast<uint8_t>(va_arg(*args, int));
        const uint8_t order[4] = {2, 1, 0, 3};  // stored blue, green, red, alpha
        for (int i = 0; i < 4; i++) {
            // A search colour passed as 10, 20, 30, 40 is stored as 30, 20, 10, 40, because
            // order[0] picks the blue value v[2] and order[2] the red value v[0]. The replacement
            // colour sits four entries further on.
            p->Replacement.From[i] = v[order[i]];
            p->Replacement.To[i] = v[4 + order[i]];
        }
        break;
    }
    case IMAGE_FILTER_Y2UV2_TO_RGB:
    case IMAGE_FILTER_Y2UV2_TO_RGB_RRA:
        // No graph is passed for these kinds; -1 tells GraphFilter_YuvToRgb that there is no
        // separate chroma graph.
        p->Yuv.ChromaGraph = -1;
        break;
    case IMAGE_FILTER_Y2UV1_TO_RGB:
    case IMAGE_FILTER_Y2UV1_TO_RGB_RRA: {
        p->Yuv.ChromaGraph = va_arg(*args, int);
        int cw = 0, ch = 0;
        if (Graphics_GetGraphRecord(p->Yuv.ChromaGraph, 0) == nullptr ||
            QueryGraphSize(p->Yuv.ChromaGraph, &cw, &ch) < 0) {
            return -1;
        }
        const int w = sourceSize.Width, h = sourceSize.Height;
        // Each axis may be full, half or quarter size independently of the other. A 640x480 source
        // accepts widths 640, 320 or 160 and heights 480, 240 or 120. The halves round down, and
        // the comparison uses the whole source graph, not the clipped rectangle.
        if ((cw != w && cw != w / 2 && cw != w / 4) || (ch != h && ch != h / 2 && ch != h / 4)) return -1;
        break;
    }
    case IMAGE_FILTER_BICUBIC:
    case IMAGE_FILTER_LANCZOS3:
        // The requested size is only stored here. GraphFilter_Bicubic and GraphFilter_Lanczos3
        // check its range when the pass runs.
        p->Resize.Width = va_arg(*args, int);
        p->Resize.Height = va_arg(*args, int);
        break;
    case IMAGE_FILTER_SSAO:
        p->Ssao.Graph = va_arg(*args, int);
        for (float& v : p->Ssao.Values) v = ReadDouble(args);
        p->Ssao.Color = va_arg(*args, int);
        p->Ssao.Mix = ReadDouble(args);
        // The mix graph has no argument of its own and takes the handle already read for Graph.
        p->Ssao.MixGraph = p->Ssao.Graph;
        break;
    case IMAGE_FILTER_FLOAT_COLOR_SCALE: {
        // Fills r, g, b and a by stepping a pointer from r, which relies on GRAPH_FILTER_COLOR
        // holding those four floats next to each other in that order. These values come as doubles
        // and are not divided by 255.
        float* v = &p->FloatColorScale.First.r;
        for (int i = 0; i < 4; i++) v[i] = ReadDouble(args);
        v = &p->FloatColorScale.Second.r;
        for (int i = 0; i < 4; i++) v[i] = ReadDouble(args);
        break;
    }
    default:
        break;
    }
    return 0;
}

int RunFilterKind(GRAPH_FILTER_INFO* info, int kind, GRAPH_FILTER_PARAM* p)
{
    int pm = 0;
    switch (BaseFilterKind(kind, &pm)) {
    case IMAGE_FILTER_MONO:
        return GraphFilter_Mono(info, p->Mono.Cb, p->Mono.Cr);
    case IMAGE_FILTER_GAUSS:
        return GraphFilter_Gauss(info, p->Gauss.PixelWidth, p->Gauss.Strength);
    case IMAGE_FILTER_DOWN_SCALE:
        return GraphFilter_DownScale(info, info->Divisor);
    case IMAGE_FILTER_BRIGHT_CLIP:
        // Without a fill the colour was never decoded, so a null pointer is passed in place of the
        // zeroed record.
        return GraphFilter_BrightClip(info, p->BrightClip.Compare, p->BrightClip.Threshold, p->BrightClip.Fill,
                                      p->BrightClip.Fill != 0 ? &p->BrightClip.Color : nullptr, pm);
    case IMAGE_FILTER_BRIGHTNESS_SCALE:
        return GraphFilter_BrightnessScale(info, p->BrightnessScale.Min, p->BrightnessScale.Max, pm);
    case IMAGE_FILTER_HSB:
        return GraphFilter_Hsb(info, p->Hsb.Type, p->Hsb.Hue, p->Hsb.Saturation, p->Hsb.Bright, pm);
    case IMAGE_FILTER_INVERT:
        return GraphFilter_Invert(info, pm);
    case IMAGE_FILTER_LEVEL:
        return GraphFilter_Level(info, p->Level.InMin, p->Level.InMax, p->Level.Gamma, p->Level.OutMin,
                                 p->Level.OutMax, pm);
    case IMAGE_FILTER_TWO_COLOR:
        return GraphFilter_TwoColor(info, p->TwoColor.Threshold, &p->TwoColor.Dark, &p->TwoColor.Bright, pm);
    case IMAGE_FILTER_GRADIENT_MAP:
        return GraphFilter_GradientMap(info, p->GradientMap.Graph, p->GradientMap.Reverse, pm);
    case IMAGE_FILTER_REPLACEMENT: {
        // Packs the four stored bytes into one word. On a little-endian machine blue lands in the
        // low byte and alpha in the high byte, the same layout GraphFilter_ColorWord builds.
        uint32_t from = 0, to = 0;
        std::memcpy(&from, p->Replacement.From, 4);
        std::memcpy(&to, p->Replacement.To, 4);
        return GraphFilter_Replacement(info, from, to, pm);
    }
    case IMAGE_FILTER_PREMULTIPLIED_ALPHA:
        return GraphFilter_PremultipliedAlpha(info);
    case IMAGE_FILTER_INTERPOLATED_ALPHA:
        return GraphFilter_InterpolatedAlpha(info);
    case IMAGE_FILTER_BICUBIC:
        return GraphFilter_Bicubic(info, p->Resize.Width, p->Resize.Height);
    case IMAGE_FILTER_LANCZOS3:
        return GraphFilter_Lanczos3(info, p->Resize.Width, p->Resize.Height);
    case IMAGE_FILTER_SSAO:
        return GraphFilter_Ssao(info, p->Ssao.Graph, p->Ssao.Values, p->Ssao.Color, p->Ssao.Mix, p->Ssao.MixGraph);
    case IMAGE_FILTER_FLOAT_COLOR_SCALE:
        return GraphFilter_FloatColorScale(info, p->FloatColorScale.First, p->FloatColorScale.Second);
    default:
        // The four YUV kinds have no case of their own and arrive here. A new kind added without a
        // case would also be run as a YUV conversion.
        return GraphFilter_YuvToRgb(info, p->Yuv.ChromaGraph);
    }
}

int RunKind(GRAPH_FILTER_INFO* info, GRAPH_FILTER_PARAM* p)
{
    // Filter and blend kinds are numbered separately, both from 0, so IsBlend must be tested
    // before Kind means anything.
    if (!info->IsBlend) return RunFilterKind(info, info->Kind, p);
    const int pm = info->Kind >= IMAGE_BLEND_NORMAL_PMA ? 1 : 0;
    if (info->Kind == IMAGE_BLEND_RGBA_MIX || info->Kind == IMAGE_BLEND_RGBA_MIX_PMA) {
        return GraphBlend_RgbaMix(info, p->Selectors[0], p->Selectors[1], p->Selectors[2], p->Selectors[3], pm);
    }
    return GraphBlend_Basic(info, pm);
}

// Transparent black over the clipped source rectangle of an in-place down-scale.
int ClearSourceRect(const GRAPH_FILTER_INFO* info)
{
    BASEIMAGE zero = {};
    const int w = info->X2 - info->X1, h = info->Y2 - info->Y1;
    if (BaseImage_CreateARGB8(w, h, &zero) < 0) return -1;
    BaseImage_FillColor(&zero, 0, 0, 0, 0);
    RECT all = {0, 0, w, h};
    int result = Graphics_CopyBaseImageToGraph(&all, info->X1, info->Y1, info->Source, &zero, nullptr, 0, 0, 0, 0);
    BaseImage_Free(&zero);
    return result;
}

bool ValidPassTarget(int target)
{
    // -2 stands for the main screen, which has no graph record to look up.
    return target == -2 || Graphics_GetGraphRecord(target, 0) != nullptr ||
           Graphics_GetShadowMapRecord(target, 0) != nullptr;
}

// Runs the planned passes; -1 when a pass could not be prepared or a kind failed.
int RunPasses(GRAPH_FILTER_INFO* info, GRAPH_FILTER_PARAM* p, int source, int destination)
{
    // Planning must come first: the dispatcher hands over a zeroed info, so PassCount is 0 until
    // it has been planned, and the loop would do nothing.
    GraphFilter_Platform_PlanPasses(info, p);
    int current = source, passTarget = destination, kindResult = 0, result = 0, i = 0;
    for (; i < info->PassCount; i++) {
        info->Pass = i;
        // The previous round left its own pass handles in info, so the caller's source and
        // destination are put back before each preparation. The handles for this pass come back
        // through current and passTarget.
        info->Source = source;
        info->Target = destination;
        // Leaving here keeps i below PassCount, which is what turns the final return into -1.
        if (GraphFilter_Platform_PreparePass(info, &current, &passTarget) < 0 || !ValidPassTarget(passTarget)) break;
        info->Source = current;
        info->Target = passTarget;
        kindResult = RunKind(info, p);
        // A failing kind does not stop the loop. The remaining passes still run and the error is
        // kept in result, while kindResult holds only the outcome of the latest pass.
        if (kindResult < 0) result = -1;
        // The CPU down-scale clears between reading and writing itself.
        if (info->ClearSource && source == destination && i == 0 && ShadersReady()) ClearSourceRect(info);
        // Chains the passes: what this pass wrote becomes the input offered to the next one.
        current = passTarget;
    }
    GraphFilter_Platform_EndPasses();
    // FinishPasses gets info with the caller's original handles again, and the last pass target as
    // a separate argument.
    info->Source = source;
    info->Target = destination;
    GraphFilter_Platform_FinishPasses(info, passTarget, kindResult);
    return i < info->PassCount ? -1 : result;
}

} // namespace

// ---- Dispatcher -----------------------------------------------------------------

int GraphFilter_Dispatch(int isBlend, int source, int blendGraph, int destination, int ratio, int kind, int x1, int y1,
                         int x2, int y2, int blendX1, int blendY1, int blendPosition, int blendX2, int blendY2,
                         int blendRect, int destX, int destY, va_list args)
{
    FILTER_SIZE sourceSize = {}, destSize = {};
    GRAPH_FILTER_INFO info = {};
    if (!GraphOrShadowMapSize(source, &sourceSize, &info.SourceGraph) || !SizeInRange(sourceSize)) return -1;
    // A graph that shows a movie is filtered at its current frame.
    if (info.SourceGraph != nullptr) Graphics_RefreshGraphMovie(info.SourceGraph);
    if (destination == -2) {
        GetMainScreenSize(&destSize.Width, &destSize.Height);
    } else if (!GraphOrShadowMapSize(destination, &destSize, &info.DestGraph) || !SizeInRange(destSize)) {
        return -1;
    }
    const int drawTarget = GraphicsDrawState.RenderTargets[0];
    if (drawTarget >= 0 && IsGraphMultiSampled(drawTarget)) info.MultiSampleTarget = Graphics_GetGraphRecord(drawTarget, 0);
    // An empty or reversed rectangle from the caller is an error, whereas a valid one that clips
    // away to nothing returns 0 further down.
    if (x1 >= x2 || y1 >= y2) return -1;
    if (isBlend) {
        info.BlendGraphRecord = Graphics_GetGraphRecord(blendGraph, 0);
        if (info.BlendGraphRecord == nullptr || kind < 0 || kind >= IMAGE_BLEND_NUM) return -1;
        Graphics_RefreshGraphMovie(info.BlendGraphRecord);
    } else if (kind < 0 || kind >= IMAGE_FILTER_NUM) {
        return -1;
    }
    ratio = ratio < 0 ? 0 : ratio > 255 ? 255 : ratio;

    // Clip against the graph origins, moving the other corners along.
    if (x1 < 0) { destX -= x1; blendX1 -= x1; x1 = 0; }
    if (y1 < 0) { destY -= y1; blendY1 -= y1; y1 = 0; }
    // Runs after the source step because that step can raise destX. With destX still at -20, x1
    // and blendX1 each move up by 20 and the first 20 columns are dropped.
    if (destX < 0) { x1 -= destX; blendX1 -= destX; destX = 0; }
    if (destY < 0) { y1 -= destY; blendY1 -= destY; destY = 0; }
    if (x2 <= x1 || y2 <= y1) return 0;
    if (x2 > sourceSize.Width) x2 = sourceSize.Width;
    if (y2 > sourceSize.Height) y2 = sourceSize.Height;
    if (x1 >= sourceSize.Width || y1 >= sourceSize.Height || x2 <= 0 || y2 <= 0 || destX >= destSize.Width ||
        destY >= destSize.Height) {
        return 0;
    }
    int w = x2 - x1, h = y2 - y1;
    if (w < 1 || h < 1) return 0;

    GRAPH_FILTER_PARAM param = {};
    info.Divisor = 1;
    if (!isBlend && kind == IMAGE_FILTER_DOWN_SCALE) {
        // The divisor is read ahead of the other parameters because the destination clipping just
        // below needs the size of the reduced output.
        info.Divisor = RoundDivisor(va_arg(args, int));
        info.ClearSource = 1;
    }
    const int d = info.Divisor;
    // The output is w / d wide, so the limit is worked out in destination pixels and scaled back
    // to source pixels. With w = 100, d = 4, destX = 90 and a destination 100 wide, 90 + 25 is too
    // far, so w becomes 10 * 4 = 40.
    if (destX + w / d > destSize.Width) { w = (destSize.Width - destX) * d; x2 = x1 + w; }
    if (destY + h / d > destSize.Height) { h = (destSize.Height - destY) * d; y2 = y1 + h; }
    if (w < 1 || h < 1) return 0;

    info.Bilinear = GraphFilterState.BilinearOff ? 0 : 1;
    // Filtering a graph onto itself switches alpha-blended output off, whatever
    // SetGraphFilterAlphaBlendOutput was given.
    info.AlphaBlendOutput = source == destination ? 0 : GraphFilterState.AlphaBlendOutput;
    info.IsBlend = isBlend;
    info.Kind = kind;
    info.BlendGraph = isBlend ? blendGraph : -1;
    info.BlendRatio = ratio / 255.0f;
    info.X1 = x1;
    info.Y1 = y1;
    info.X2 = x2;
    info.Y2 = y2;
    info.BlendX = blendX1;
    info.BlendY = blendY1;
    info.BlendPosition = blendPosition;
    info.BlendX2 = blendX2;
    info.BlendY2 = blendY2;
    info.BlendRect = blendRect;
    info.DestX = destX;
    info.DestY = destY;

    if (isBlend) {
        if (kind == IMAGE_BLEND_RGBA_MIX || kind == IMAGE_BLEND_RGBA_MIX_PMA) {
            // Only the RGBA mix kinds take extra arguments, one int per selector; other blends
            // leave the list unread.
            for (int& s : param.Selectors) s = va_arg(args, int);
        }
    } else if (DecodeFilterParams(kind, sourceSize, &args, &param) < 0) {
        return -1;
    }
    return RunPasses(&info, &param, source, destination);
}

// ---- Working images -----------------------------------------------------------

int GraphFilter_ReadGraphRect(int graph, BASEIMAGE* out, const RECT* rect)
{
    GRAPH_HANDLE* record = nullptr;
    RECT r = {};
    if (graph != -2) {
        record = Graphics_GetGraphRecord(graph, 0);
        if (record == nullptr) return -1;
    }
    // A null rectangle means the whole graph. A given rectangle is used as it stands, without
    // clipping to the graph.
    if (rect != nullptr) {
        r = *rect;
    } else {
        int w = 0, h = 0;
        if (QueryGraphSize(graph, &w, &h) < 0) return -1;
        r = RECT{0, 0, w, h};
    }
    if (BaseImage_CreateARGB8(r.right - r.left, r.bottom - r.top, out) < 0) return -1;
    // The lock call names the screen with -1, while the filter code uses -2 for it.
    const int lockTarget = graph == -2 ? -1 : graph;
    // Hardware graphs of several texture tiles are read piece by piece.
    const bool pieces = record != nullptr && Graphics_HardwarePathUsable() && record->SharedImage != nullptr &&
                        record->DrawInfoCount > 1;
    const int count = pieces ? record->DrawInfoCount : 1;
    for (int i = 0; i < count; i++) {
        RECT part = r;
        int tile = 0;
        if (pieces) {
            const GRAPH_DRAW_INFO& piece = record->DrawInfo[i];
            // Cuts the request down to the part this tile covers. For a request from 200 to 300
            // and a tile starting at 256 with width 256, the part runs from 256 to 300. Tiles
            // without overlap are skipped.
            part.left = r.left > piece.DrawX ? r.left : piece.DrawX;
            part.top = r.top > piece.DrawY ? r.top : piece.DrawY;
            part.right = r.right < piece.DrawX + piece.Width ? r.right : piece.DrawX + piece.Width;
            part.bottom = r.bottom < piece.DrawY + piece.Height ? r.bottom : piece.DrawY + piece.Height;
            if (part.left >= part.right || part.top >= part.bottom) continue;
            // The tile index is the distance of the piece's tile pointer from the start of the
            // shared image's tile array.
            tile = static_cast<int>(piece.Tile - record->SharedImage->Tiles);
        }
        BASEIMAGE view = {};
        if (Graphics_LockScreenPixels(&part, &view, lockTarget, 0, 0, 1, tile) < 0) {
            // The half-filled image is released here, so a caller that gets -1 has nothing to
            // free. On success the caller owns out.
            BaseImage_Free(out);
            return -1;
        }
        // The view starts at the corner of the locked part, so copying begins at 0, 0 in it and
        // lands at the part's offset within the request: 256 - 200 = 56 in the example above.
        BaseImage_CopyRectTo(0, 0, part.right - part.left, part.bottom - part.top, part.left - r.left,
                             part.top - r.top, &view, out);
        Graphics_UnlockScreenPixels();
    }
    return 0;
}

int GraphFilter_ReadImages(GRAPH_FILTER_INFO* info, int newResult, int workWidth, int workHeight, const RECT* rect)
{
    RECT r = rect != nullptr ? *rect : RECT{info->X1, info->Y1, info->X2, info->Y2};
    // A negative work size asks for the size of the rectangle itself. Resampling callers can pass
    // another size, which then applies to the result image but not to the source read.
    if (workWidth < 0 || workHeight < 0) {
        workWidth = r.right - r.left;
        workHeight = r.bottom - r.top;
    }
    info->WorkWidth = workWidth;
    info->WorkHeight = workHeight;
    // All three records are cleared before anything can fail, because the error path below frees
    // BlendImage even for a filter that never read one, and GraphFilter_WriteResult tests
    // ResultImage for null data.
    info->SourceImage = BASEIMAGE{};
    info->BlendImage = BASEIMAGE{};
    info->ResultImage = BASEIMAGE{};
    if (workWidth < 1 || workHeight < 1) return -1;
    if (GraphFilter_ReadGraphRect(info->Source, &info->SourceImage, &r) < 0) return -1;
    if (info->IsBlend && GraphFilter_ReadGraphRect(info->BlendGraph, &info->BlendImage, &r) < 0) {
        BaseImage_Free(&info->SourceImage);
        return -1;
    }
    int result = 0;
    // A new result starts as a separate image; otherwise the target's present pixels are read, so
    // the kind can work on top of them.
    if (newResult) {
        result = BaseImage_CreateARGB8(workWidth, workHeight, &info->ResultImage);
    } else {
        RECT d = {info->DestX, info->DestY, info->DestX + workWidth, info->DestY + workHeight};
        result = GraphFilter_ReadGraphRect(info->Target, &info->ResultImage, &d);
    }
    // The result image needs no release here, since a failed read frees its own. After success all
    // three images belong to info until GraphFilter_WriteResult frees them.
    if (result < 0) {
        BaseImage_Free(&info->SourceImage);
        BaseImage_Free(&info->BlendImage);
        return -1;
    }
    return 0;
}

int GraphFilter_WriteResult(GRAPH_FILTER_INFO* info)
{
    BaseImage_Free(&info->SourceImage);
    BaseImage_Free(&info->BlendImage);
    // No result image means there is nothing to write, and that counts as success.
    if (info->ResultImage.GraphData == nullptr) return 0;
    int result = 0;
    if (info->Target == -2) {
        int mode = 0, param = 0;
        // The caller's blend mode is saved here and put back after the draw on both the hardware
        // and the software route.
        GetBlendState(&mode, &param);
        if (Graphics_HardwarePathUsable()) {
            SetBlendState(BLEND_MODE_COPY, 255);
            result = RenderBaseImage(info->DestX, info->DestY, &info->ResultImage);
        } else {
            // The software screen has no alpha and its blitters no copy mode: an opaque draw copies.
            SetBlendState(DRAW_BLEND_NONE, 255);
            int graph = Graphics_CreateGraphFromBaseImages(&info->ResultImage, nullptr, 1, 0);
            result = graph < 0 ? -1 : RenderGraph(info->DestX, info->DestY, graph, 0);
            if (graph >= 0) DisposeGraph(graph, 0);
        }
        SetBlendState(mode, param);
    } else {
        RECT all = {0, 0, info->WorkWidth, info->WorkHeight};
        result = Graphics_CopyBaseImageToGraph(&all, info->DestX, info->DestY, info->Target, &info->ResultImage,
                                               nullptr, 0, 0, 0, 0);
    }
    // Released whether or not the write worked, so the images must not be used after this call.
    BaseImage_Free(&info->ResultImage);
    return result < 0 ? -1 : 0;
}

uint32_t GraphFilter_ColorWord(const GRAPH_FILTER_COLOR& color)
{
    auto byte = [](float v) {
        // The conversion truncates and then clamps: 0.5 gives 127, and 1.2 gives 306, which is cut
        // to 255. Opaque red comes out as 0xFFFF0000.
        int i = static_cast<int>(v * 255.0f);
        return static_cast<uint32_t>(i < 0 ? 0 : i > 255 ? 255 : i);
    };
    return byte(color.b) | byte(color.g) << 8 | byte(color.r) << 16 | byte(color.a) << 24;
}

int GraphFilter_ResetTables()
{
    // Fills the cache with 0xFF bytes instead of zeros, so an integer entry reads as all ones. The
    // static initialiser leaves the array zeroed, so this state exists only after a reset.
    std::memset(GraphFilterState.Cache, 0xFF, sizeof(GraphFilterState.Cache));
    return GraphFilter_Platform_Reset();
}

int GraphFilter_End()
{
    return GraphFilter_Platform_End();
}

// ---- Resizing, and the kinds without a CPU form -------------------------------

// Output sizes outside the work-texture table are refused.
bool ResizeInRange(int width, int height)
{
    return width > 0 && height > 0 && width <= MAX_GRAPH_SIDE && height <= MAX_GRAPH_SIDE;
}

int GraphFilter_Bicubic(GRAPH_FILTER_INFO* info, int width, int height)
{
    if (!ResizeInRange(width, height)) return -1;
    // The last argument of the CPU resampler selects the kernel: 0 here, 1 for Lanczos.
    return ShadersReady() ? GraphFilter_Platform_Bicubic(info, width, height)
                          : GraphFilter_ResampleOnCpu(info, width, height, 0);
}

int GraphFilter_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height)
{
    if (!ResizeInRange(width, height)) return -1;
    return ShadersReady() ? GraphFilter_Platform_Lanczos3(info, width, height)
                          : GraphFilter_ResampleOnCpu(info, width, height, 1);
}

int GraphFilter_Ssao(GRAPH_FILTER_INFO* info, int graph, const float values[4], int color, float mix, int mixGraph)
{
    // There is no CPU body, so without shaders this returns 0 and leaves the target untouched; a
    // caller cannot tell that from a finished filter.
    return ShadersReady() ? GraphFilter_Platform_Ssao(info, graph, values, color, mix, mixGraph) : 0;
}

int GraphFilter_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first, GRAPH_FILTER_COLOR second)
{
    return ShadersReady() ? GraphFilter_Platform_FloatColorScale(info, first, second) : 0;
}

// ---- Public functions ---------------------------------------------------------

int ApplyGraphFilterVa(int graph, int kind, va_list args)
{
    int w = 0, h = 0;
    if (QueryGraphSize(graph, &w, &h) < 0) return -1;
    // Source and destination are the same handle, so the graph is filtered in place over its full
    // size. The zeros fill the ratio, blend and destination position slots.
    return GraphFilter_Dispatch(0, graph, -1, graph, 0, kind, 0, 0, w, h, 0, 0, 0, 0, 0, 0, 0, 0, args);
}

int ApplyGraphFilter(int graph, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    // The variadic forms only wrap their Va twins. Once args has been handed over its position is
    // indeterminate, so nothing but va_end may follow.
    int result = ApplyGraphFilterVa(graph, kind, args);
    va_end(args);
    return result;
}

int ApplyGraphFilterToVa(int source, int destination, int kind, va_list args)
{
    int w = 0, h = 0;
    if (QueryGraphSize(source, &w, &h) < 0) return -1;
    return GraphFilter_Dispatch(0, source, -1, destination, 0, kind, 0, 0, w, h, 0, 0, 0, 0, 0, 0, 0, 0, args);
}

int ApplyGraphFilterTo(int source, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterToVa(source, destination, kind, args);
    va_end(args);
    return result;
}

int ApplyGraphFilterRectVa(int source, int destination, int x1, int y1, int x2, int y2, int destX, int destY,
                           int kind, va_list args)
{
    // The rectangle goes through unchecked, because the dispatcher rejects reversed corners and
    // clips the rest.
    return GraphFilter_Dispatch(0, source, -1, destination, 0, kind, x1, y1, x2, y2, 0, 0, 0, 0, 0, 0, destX, destY,
                                args);
}

int ApplyGraphFilterRect(int source, int destination, int x1, int y1, int x2, int y2, int destX, int destY, int kind,
                         ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterRectVa(source, destination, x1, y1, x2, y2, destX, destY, kind, args);
    va_end(args);
    return result;
}

int ApplyGraphBlendVa(int graph, int blendGraph, int ratio, int kind, va_list args)
{
    int w = 0, h = 0;
    if (QueryGraphSize(graph, &w, &h) < 0) return -1;
    return GraphFilter_Dispatch(1, graph, blendGraph, graph, ratio, kind, 0, 0, w, h, 0, 0, 0, 0, 0, 0, 0, 0, args);
}

int ApplyGraphBlend(int graph, int blendGraph, int ratio, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendVa(graph, blendGraph, ratio, kind, args);
    va_end(args);
    return result;
}

int ApplyGraphBlendToVa(int source, int blendGraph, int destination, int ratio, int kind, va_list args)
{
    int w = 0, h = 0;
    if (QueryGraphSize(source, &w, &h) < 0) return -1;
    return GraphFilter_Dispatch(1, source, blendGraph, destination, ratio, kind, 0, 0, w, h, 0, 0, 0, 0, 0, 0, 0, 0,
                                args);
}

int ApplyGraphBlendTo(int source, int blendGraph, int destination, int ratio, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendToVa(source, blendGraph, destination, ratio, kind, args);
    va_end(args);
    return result;
}

int ApplyGraphBlendRectVa(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2, int blendX,
                          int blendY, int destX, int destY, int ratio, int kind, va_list args)
{
    // The 1 after blendY marks the blend position as given; the three zeros say that there is no
    // second blend corner and no blend rectangle.
    return GraphFilter_Dispatch(1, source, blendGraph, destination, ratio, kind, x1, y1, x2, y2, blendX, blendY, 1, 0,
                                0, 0, destX, destY, args);
}

int ApplyGraphBlendRect(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2, int blendX,
                        int blendY, int destX, int destY, int ratio, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendRectVa(source, blendGraph, destination, x1, y1, x2, y2, blendX, blendY, destX, destY,
                                       ratio, kind, args);
    va_end(args);
    return result;
}

int ApplyGraphBlendRectStretchVa(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2,
                                 int blendX1, int blendY1, int blendX2, int blendY2, int destX, int destY, int ratio,
                                 int kind, va_list args)
{
    // Here both flags are 1: the blend graph has its own position and its own second corner, so
    // its rectangle may differ in size from the source's.
    return GraphFilter_Dispatch(1, source, blendGraph, destination, ratio, kind, x1, y1, x2, y2, blendX1, blendY1, 1,
                                blendX2, blendY2, 1, destX, destY, args);
}

int ApplyGraphBlendRectStretch(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2,
                               int blendX1, int blendY1, int blendX2, int blendY2, int destX, int destY, int ratio,
                               int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendRectStretchVa(source, blendGraph, destination, x1, y1, x2, y2, blendX1, blendY1,
                                              blendX2, blendY2, destX, destY, ratio, kind, args);
    va_end(args);
    return result;
}

int SetGraphFilterBilinearSampling(int flag)
{
    // The setting is stored inverted, so the zeroed start-up state means bilinear sampling is on.
    // Any non-zero flag switches it on.
    GraphFilterState.BilinearOff = flag == 0 ? 1 : 0;
    return 0;
}

int SetGraphFilterAlphaBlendOutput(int flag)
{
    // Unlike the bilinear setter, this one accepts only 0 and 1; any other value returns -1 and
    // keeps the current setting.
    if (flag != 0 && flag != 1) return -1;
    GraphFilterState.AlphaBlendOutput = flag;
    return 0;
}

} // namespace Harvo

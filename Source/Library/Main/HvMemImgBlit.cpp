// Software blitters: the plain blit (MemImg_Draw), the scaled blit
// (MemImg_DrawScaled) and the turned blit, from one MEMIMG into another.
// No state of its own: each call reads the MEMIMG draw state and lookup tables
// (HvMemImg) and runs one pixel loop, a kernel instantiated per pixel format,
// source kind, blend mode, blend image, bright colour and walk.
// Calls: HvMemImgKernel.h; reads the records of HvMemImg, HvMemImgSimdAvx2,
// HvMemImgSimdSse2.
#include "HvMemImgBlit.h"

#include "HvMemImg.h"
#include "HvMemImgKernel.h"
#include "HvMemImgSimd.h"
#include "Public/HarvoMath.h"

#include <array>
#include <cstring>
#include <utility>

namespace Harvo {

namespace {

using namespace Kernel;

constexpr int32_t FIXED_ONE = 0x10000;
// The scaled blit's 16.16 arithmetic stays within 32 bits below these extents.
constexpr int SCALED_MAX_DEST_EXTENT = 32767;
constexpr int SCALED_MAX_SOURCE_EXTENT = 65536;

enum BLIT_FORMAT { FORMAT_16, FORMAT_32, FORMAT_COUNT };
// How the source is walked: the plain blit pixel by pixel with the transparency
// test off or on, or by the skip table; the scaled blit with the test off or on.
enum BLIT_WALK { WALK_PLAIN, WALK_PLAIN_TRANS, WALK_SKIP_TABLE, WALK_SCALED, WALK_SCALED_TRANS, WALK_COUNT };

// What the blits read of an image and its base.
struct BLIT_IMAGE {
    uint8_t* Pixels;
    int Width;
    int Height;
    int BaseWidth;
    int BaseHeight;
    int Pitch;
    int PixelBytes;
    int ColorType;
    int UsePalette;
    int UseAlpha;
    int UseTransColor;
    uint32_t TransColor;
    int SkipTableValid;
    const uint8_t* SkipTable;
    const uint8_t* Palette;
};

// Set up once per call; the chosen loop reads nothing else.
struct BLIT_CONTEXT : KERNEL_CONTEXT {
    // The vector rows of the level in force, for the vector loops.
    const SIMD_ROWS* Rows;
    SIMD_ROW Row;
    const uint8_t* Source;
    const uint8_t* Blend;
    uint8_t* Dest;
    ptrdiff_t SourceStep;
    ptrdiff_t BlendStep;
    ptrdiff_t SourceRowStep;
    ptrdiff_t BlendRowStep;
    ptrdiff_t DestRowStep;
    int Width;
    int Height;
    const uint8_t* SkipTable;
    const uint8_t* SkipTableEnd;
    int32_t StepX;
    int32_t StepY;
    int32_t StartX;
    int32_t StartY;
};

template <class F, int Kind, int Mode, bool Blend, bool Bright, bool Trans>
void Loop_PerPixel(const BLIT_CONTEXT& ctx)
{
    // A plain draw without the test, blend image or bright copies an alpha source as it is.
    constexpr bool copyAlpha = Mode == 0 && !Blend && !Bright && !Trans;
    const uint8_t* sourceRow = ctx.Source;
    const uint8_t* blendRow = ctx.Blend;
    uint8_t* destRow = ctx.Dest;
    for (int y = 0; y < ctx.Height; y++) {
        const uint8_t* s = sourceRow;
        const uint8_t* b = blendRow;
        uint8_t* d = destRow;
        for (int x = 0; x < ctx.Width; x++) {
            Pixel<F, Kind, Mode, Blend, Bright, Trans, copyAlpha>(ctx, s, b, d);
            s += ctx.SourceStep;
            d += sizeof(typename F::Pixel);
            if (Blend) b++;
        }
        sourceRow += ctx.SourceRowStep;
        destRow += ctx.DestRowStep;
        if (Blend) blendRow += ctx.BlendRowStep;
    }
}

// Walks the skip table's runs, handing each non-empty one to run(kind, source,
// blend, destination, count). A run never goes past the row and the walk
// never past the table.
template <class F, bool Blend, class RUN>
void SkipTable_Walk(const BLIT_CONTEXT& ctx, RUN run)
{
    const uint8_t* code = ctx.SkipTable;
    const uint8_t* sourceRow = ctx.Source;
    const uint8_t* blendRow = ctx.Blend;
    uint8_t* destRow = ctx.Dest;
    for (int y = 0; y < ctx.Height; y++) {
        const uint8_t* s = sourceRow;
        const uint8_t* b = blendRow;
        uint8_t* d = destRow;
        int left = ctx.Width;
        for (;;) {
            if (code >= ctx.SkipTableEnd) return;
            uint8_t byte = *code++;
            if (byte >= MEMIMG_SKIP_ROW_END) break;
            int count = (byte & 0x3F) + 1;
            if (count > left) count = left;
            left -= count;
            int kind = byte >> 6;
            if (kind != MEMIMG_SKIP_TRANSPARENT) run(kind, s, b, d, count);
            s += count * ctx.SourceStep;
            d += count * sizeof(typename F::Pixel);
            if (Blend) b += count;
        }
        sourceRow += ctx.SourceRowStep;
        destRow += ctx.DestRowStep;
        if (Blend) blendRow += ctx.BlendRowStep;
    }
}

// The skip table's runs choose the operation; no pixel is tested.
template <class F, int Kind, int Mode, bool Blend, bool Bright>
void Loop_SkipTable(const BLIT_CONTEXT& ctx)
{
    SkipTable_Walk<F, Blend>(ctx, [&](int kind, const uint8_t* s, const uint8_t* b, uint8_t* d, int count) {
        int pixelClass = Kind == SOURCE_ALPHA && kind != MEMIMG_SKIP_OPAQUE ? PIXEL_TRANSLUCENT : PIXEL_OPAQUE;
        for (int i = 0; i < count; i++) {
            SOURCE_PIXEL pixel = Source_Fetch<F, Kind>(ctx, s);
            Op_Draw<F, Mode, Blend, Bright, Kind>(ctx, pixelClass, pixel, Blend_Level<Blend>(ctx, b), d);
            s += ctx.SourceStep;
            d += sizeof(typename F::Pixel);
            if (Blend) b++;
        }
    });
}

// Nearest-pixel stepping in 16.16: each source pixel is tested once for the
// run of destination pixels that repeat it.
template <class F, int Kind, int Mode, bool Blend, bool Bright, bool Trans>
void Loop_Scaled(const BLIT_CONTEXT& ctx)
{
    const uint8_t* sourceRow = ctx.Source;
    const uint8_t* blendRow = ctx.Blend;
    uint8_t* destRow = ctx.Dest;
    int32_t accY = ctx.StartY;
    for (int y = 0; y < ctx.Height; y++) {
        const uint8_t* s = sourceRow;
        const uint8_t* b = blendRow;
        uint8_t* d = destRow;
        int left = ctx.Width;
        int32_t accX = ctx.StartX;
        for (;;) {
            SOURCE_PIXEL pixel = Source_Fetch<F, Kind>(ctx, s);
            int pixelClass = Source_Classify<Kind, Trans, false>(ctx, pixel);
            int level = Blend_Level<Blend>(ctx, b);
            do {
                if (pixelClass != PIXEL_SKIP) Op_Draw<F, Mode, Blend, Bright, Kind>(ctx, pixelClass, pixel, level, d);
                d += sizeof(typename F::Pixel);
                if (--left == 0) goto rowDone;
                accX -= FIXED_ONE;
            } while (accX > 0);
            do {
                s += ctx.SourceStep;
                if (Blend) b += ctx.BlendStep;
                accX += ctx.StepX;
            } while (accX < 1);
        }
    rowDone:
        destRow += ctx.DestRowStep;
        accY -= FIXED_ONE;
        while (accY <= 0) {
            sourceRow += ctx.SourceRowStep;
            if (Blend) blendRow += ctx.BlendRowStep;
            accY += ctx.StepY;
        }
    }
}

template <class F, int Kind, int Mode, bool Blend, bool Bright, int Walk>
void Loop_Run(const BLIT_CONTEXT& ctx)
{
    if constexpr (Walk == WALK_PLAIN) Loop_PerPixel<F, Kind, Mode, Blend, Bright, false>(ctx);
    else if constexpr (Walk == WALK_PLAIN_TRANS) Loop_PerPixel<F, Kind, Mode, Blend, Bright, true>(ctx);
    else if constexpr (Walk == WALK_SKIP_TABLE) Loop_SkipTable<F, Kind, Mode, Blend, Bright>(ctx);
    else if constexpr (Walk == WALK_SCALED) Loop_Scaled<F, Kind, Mode, Blend, Bright, false>(ctx);
    else Loop_Scaled<F, Kind, Mode, Blend, Bright, true>(ctx);
}

typedef void (*BLIT_LOOP)(const BLIT_CONTEXT& ctx);

// ---- Vector forms of the hot loops: modes 0 and 1, no blend image, white
// bright. Each row runs a vector row of HvMemImgSimd, and the pixel kernel of
// the same loop finishes what the vectors leave.

// The vector level; -1 until it is first asked for.
struct BLIT_SIMD_STATE {
    int Level;
    int Processor;
};

BLIT_SIMD_STATE BlitSimd = {-1, -1};

int Simd_ProcessorLevel()
{
    if (BlitSimd.Processor < 0) {
        __builtin_cpu_init();
        BlitSimd.Processor = __builtin_cpu_supports("avx2") ? MEMIMG_SIMD_AVX2 : MEMIMG_SIMD_SSE2;
    }
    return BlitSimd.Processor;
}

const SIMD_ROWS* Simd_Rows()
{
    if (BlitSimd.Level < 0) BlitSimd.Level = Simd_ProcessorLevel();
    if (BlitSimd.Level == MEMIMG_SIMD_AVX2) return &MemImgSimdRowsAvx2;
    return BlitSimd.Level == MEMIMG_SIMD_SSE2 ? &MemImgSimdRowsSse2 : nullptr;
}

// A vector row of either destination format with the pixel kernel it stands for.
template <class F, int Kind, int Mode, bool Trans, int RowKind>
struct VECTOR_ROW {
    static constexpr bool CopyAlpha = Mode == 0 && !Trans;
    static constexpr int SourceBytes = Kind == SOURCE_ALPHA ? 4 : sizeof(typename F::Pixel);
    static SIMD_ROW_FUNCTION Function(const BLIT_CONTEXT& ctx)
    {
        return F::Wide ? ctx.Rows->Row[RowKind] : ctx.Rows->Row16[RowKind];
    }
};

template <class ROW, class F, int Kind, int Mode, bool Trans>
void Vector_Run(const BLIT_CONTEXT& ctx, const uint8_t* s, uint8_t* d, int count)
{
    int done = ROW::Function(ctx)(ctx.Row, s, d, count);
    for (int i = done; i < count; i++) {
        Pixel<F, Kind, Mode, false, false, Trans, ROW::CopyAlpha>(ctx, s + ROW::SourceBytes * i, nullptr,
                                                                   d + sizeof(typename F::Pixel) * i);
    }
}

template <class F, int Kind, int Mode, bool Trans, int RowKind>
void Vector_Row(const BLIT_CONTEXT& ctx, const uint8_t* s, uint8_t* d, int count)
{
    Vector_Run<VECTOR_ROW<F, Kind, Mode, Trans, RowKind>, F, Kind, Mode, Trans>(ctx, s, d, count);
}

// Mode 0 without the test copies whole rows of the destination's pixel size, alpha sources of 32-bit images included.
template <int PixelBytes>
void Loop_CopyRows(const BLIT_CONTEXT& ctx)
{
    const uint8_t* s = ctx.Source;
    uint8_t* d = ctx.Dest;
    for (int y = 0; y < ctx.Height; y++, s += ctx.SourceRowStep, d += ctx.DestRowStep) {
        memcpy(d, s, size_t(ctx.Width) * PixelBytes);
    }
}

template <class F, int Kind, int Mode, bool Trans, int RowKind>
void Loop_VectorRows(const BLIT_CONTEXT& ctx)
{
    const uint8_t* s = ctx.Source;
    uint8_t* d = ctx.Dest;
    for (int y = 0; y < ctx.Height; y++, s += ctx.SourceRowStep, d += ctx.DestRowStep) {
        Vector_Row<F, Kind, Mode, Trans, RowKind>(ctx, s, d, ctx.Width);
    }
}

// The skip table's runs of 32-bit images as vector rows; translucent runs under
// mode 1 weigh by parameter and alpha together and stay with the pixel kernel.
template <int Kind, int Mode>
void Loop_VectorSkip(const BLIT_CONTEXT& ctx)
{
    using F = FORMAT_X8R8G8B8;
    SkipTable_Walk<F, false>(ctx, [&](int kind, const uint8_t* s, const uint8_t*, uint8_t* d, int count) {
        if (kind == MEMIMG_SKIP_OPAQUE || Kind == SOURCE_PLAIN) {
            if (Mode == 0) memcpy(d, s, size_t(count) * 4);
            else Vector_Row<F, SOURCE_PLAIN, 1, false, SIMD_ROW_BLEND>(ctx, s, d, count);
        } else if (Mode == 0) {
            Vector_Row<F, SOURCE_ALPHA, 0, true, SIMD_ROW_ALPHA>(ctx, s, d, count);
        } else {
            for (int i = 0; i < count; i++) {
                Pixel<F, SOURCE_ALPHA, 1, false, false, true>(ctx, s + 4 * i, nullptr, d + 4 * i);
            }
        }
    });
}

// The skip table's runs of 16-bit images: plain sources under modes 0 and 1,
// sources with alpha under mode 0 (their opaque runs copy the colour half).
template <int Kind, int Mode>
void Loop_VectorSkip16(const BLIT_CONTEXT& ctx)
{
    using F = FORMAT_R5G6B5;
    SkipTable_Walk<F, false>(ctx, [&](int kind, const uint8_t* s, const uint8_t*, uint8_t* d, int count) {
        if (Kind == SOURCE_PLAIN) {
            if (Mode == 0) memcpy(d, s, size_t(count) * 2);
            else Vector_Row<F, SOURCE_PLAIN, 1, false, SIMD_ROW16_BLEND>(ctx, s, d, count);
        } else if (kind == MEMIMG_SKIP_OPAQUE) {
            Vector_Row<F, SOURCE_ALPHA, 0, false, SIMD_ROW16_COLOR>(ctx, s, d, count);
        } else {
            Vector_Row<F, SOURCE_ALPHA, 0, true, SIMD_ROW16_ALPHA>(ctx, s, d, count);
        }
    });
}

BLIT_LOOP Blit_VectorLoop32(bool alpha, int mode, int walk)
{
    using F = FORMAT_X8R8G8B8;
    if (walk == WALK_SKIP_TABLE) {
        if (alpha) return mode == 0 ? &Loop_VectorSkip<SOURCE_ALPHA, 0> : &Loop_VectorSkip<SOURCE_ALPHA, 1>;
        return mode == 0 ? &Loop_VectorSkip<SOURCE_PLAIN, 0> : &Loop_VectorSkip<SOURCE_PLAIN, 1>;
    }
    bool trans = walk == WALK_PLAIN_TRANS;
    if (mode == 0 && !trans) return &Loop_CopyRows<4>;
    // Alpha sources under mode 1 weigh by parameter and alpha together: no vector form.
    if (alpha) return mode == 0 ? &Loop_VectorRows<F, SOURCE_ALPHA, 0, true, SIMD_ROW_ALPHA> : nullptr;
    if (!trans) return &Loop_VectorRows<F, SOURCE_PLAIN, 1, false, SIMD_ROW_BLEND>;
    return mode == 0 ? &Loop_VectorRows<F, SOURCE_PLAIN, 0, true, SIMD_ROW_KEY_COPY>
                     : &Loop_VectorRows<F, SOURCE_PLAIN, 1, true, SIMD_ROW_KEY_BLEND>;
}

BLIT_LOOP Blit_VectorLoop16(bool alpha, int mode, int walk)
{
    using F = FORMAT_R5G6B5;
    // Alpha sources under mode 1 weigh by parameter and alpha together: no vector form.
    if (alpha && mode != 0) return nullptr;
    if (walk == WALK_SKIP_TABLE) {
        if (alpha) return &Loop_VectorSkip16<SOURCE_ALPHA, 0>;
        return mode == 0 ? &Loop_VectorSkip16<SOURCE_PLAIN, 0> : &Loop_VectorSkip16<SOURCE_PLAIN, 1>;
    }
    bool trans = walk == WALK_PLAIN_TRANS;
    if (alpha) {
        return trans ? &Loop_VectorRows<F, SOURCE_ALPHA, 0, true, SIMD_ROW16_ALPHA>
                     : &Loop_VectorRows<F, SOURCE_ALPHA, 0, false, SIMD_ROW16_COLOR>;
    }
    if (mode == 0 && !trans) return &Loop_CopyRows<2>;
    if (!trans) return &Loop_VectorRows<F, SOURCE_PLAIN, 1, false, SIMD_ROW16_BLEND>;
    return mode == 0 ? &Loop_VectorRows<F, SOURCE_PLAIN, 0, true, SIMD_ROW16_KEY_COPY>
                     : &Loop_VectorRows<F, SOURCE_PLAIN, 1, true, SIMD_ROW16_KEY_BLEND>;
}

// The vector loop for a plain blit, or null where the pixel kernels run.
BLIT_LOOP Blit_VectorLoop(const BLIT_IMAGE& source, int hasBlend, int walk, const SIMD_ROWS* rows)
{
    bool wide = source.ColorType == MEMIMG_COLOR_X8R8G8B8;
    if (rows == nullptr || hasBlend || BrightInUse() || source.UsePalette == 1 ||
        (!wide && source.ColorType != MEMIMG_COLOR_R5G6B5)) {
        return nullptr;
    }
    int mode = MemImgDrawState.BlendMode;
    if (mode == 1 && MemImgDrawState.BlendParam == 255) mode = 0;
    if (mode != 0 && mode != 1) return nullptr;
    bool alpha = source.UseAlpha == 1;
    return wide ? Blit_VectorLoop32(alpha, mode, walk) : Blit_VectorLoop16(alpha, mode, walk);
}


constexpr int LOOP_COUNT = FORMAT_COUNT * SOURCE_KIND_COUNT * MODE_COUNT * 2 * 2 * WALK_COUNT;

constexpr int Loop_Index(int format, int kind, int modeIndex, int blend, int bright, int walk)
{
    return ((((format * SOURCE_KIND_COUNT + kind) * MODE_COUNT + modeIndex) * 2 + blend) * 2 + bright) *
               WALK_COUNT +
           walk;
}

template <size_t I>
constexpr BLIT_LOOP Loop_At()
{
    constexpr int walk = I % WALK_COUNT;
    constexpr bool bright = (I / WALK_COUNT) % 2;
    constexpr bool blend = (I / WALK_COUNT / 2) % 2;
    constexpr int mode = MODES[(I / WALK_COUNT / 4) % MODE_COUNT];
    constexpr int kind = (I / WALK_COUNT / 4 / MODE_COUNT) % SOURCE_KIND_COUNT;
    constexpr int format = I / WALK_COUNT / 4 / MODE_COUNT / SOURCE_KIND_COUNT;
    if constexpr (format == FORMAT_16) return &Loop_Run<FORMAT_R5G6B5, kind, mode, blend, bright, walk>;
    else return &Loop_Run<FORMAT_X8R8G8B8, kind, mode, blend, bright, walk>;
}

template <size_t... I>
constexpr std::array<BLIT_LOOP, sizeof...(I)> Loop_MakeTable(std::index_sequence<I...>)
{
    return {{Loop_At<I>()...}};
}

const std::array<BLIT_LOOP, LOOP_COUNT> BlitLoops = Loop_MakeTable(std::make_index_sequence<LOOP_COUNT>());

BLIT_IMAGE Blit_Describe(const MEMIMG* image)
{
    const MEMIMG_SHARED* base = image->Base;
    BLIT_IMAGE out = {};
    out.Pixels = image->Pixels;
    out.Width = image->Width;
    out.Height = image->Height;
    out.BaseWidth = base->Width;
    out.BaseHeight = base->Height;
    out.Pitch = base->Pitch;
    out.PixelBytes = base->ColorFormat->PixelByte;
    out.ColorType = base->ColorType;
    out.UsePalette = base->UsePalette;
    out.UseAlpha = base->UseAlpha;
    out.UseTransColor = base->UseTransColor;
    out.TransColor = base->TransColor;
    out.SkipTableValid = base->SkipTableValid;
    out.SkipTable = base->SkipTable;
    out.Palette = base->Palette;
    return out;
}

// Only a plain image of the source's colour type can be drawn into.
bool Blit_FormatsMatch(const BLIT_IMAGE& dest, const BLIT_IMAGE& source)
{
    return dest.ColorType == source.ColorType && dest.UsePalette != 1 && dest.UseAlpha != 1;
}

// The loop for the source and the draw state, or null when nothing is to be
// drawn: an unserved colour type or blend mode, or a parameter that draws nothing.
BLIT_LOOP Blit_SelectLoop(const BLIT_IMAGE& source, int hasBlend, int walk)
{
    if (source.ColorType != MEMIMG_COLOR_R5G6B5 && source.ColorType != MEMIMG_COLOR_X8R8G8B8) return nullptr;
    int kind = source.UsePalette == 1 ? SOURCE_PALETTE : source.UseAlpha == 1 ? SOURCE_ALPHA : SOURCE_PLAIN;
    int modeIndex = DrawnModeIndex(MemImgDrawState.BlendMode, MemImgDrawState.BlendParam, kind == SOURCE_PALETTE);
    if (modeIndex < 0) return nullptr;
    int bright = BrightInUse();
    int format = source.ColorType == MEMIMG_COLOR_X8R8G8B8 ? FORMAT_32 : FORMAT_16;
    return BlitLoops[Loop_Index(format, kind, modeIndex, hasBlend != 0, bright, walk)];
}

void Blit_FillTables(BLIT_CONTEXT* ctx, const BLIT_IMAGE& source)
{
    FillContext(ctx, source.Palette, source.TransColor);
}

// The draw area, kept inside the destination's view.
RECT Blit_Area(const BLIT_IMAGE& dest)
{
    RECT area = MemImgDrawState.DrawArea;
    RECT view = {0, 0, dest.Width, dest.Height};
    Rect_Clip(&area, &view);
    return area;
}

// A blend image is one byte per pixel and covers the source view.
bool Blit_BlendFits(const MEMIMG* blendImage, const BLIT_IMAGE& source)
{
    return blendImage == nullptr || (MemImg_PixelBytes(blendImage) == 1 && blendImage->Width >= source.Width &&
                                     blendImage->Height >= source.Height);
}

// The skip table describes the source only when the whole image is drawn whole.
bool Blit_UseSkipTable(const BLIT_IMAGE& source, int transFlag, int width, int height)
{
    return transFlag == 1 && source.SkipTableValid == 1 && source.SkipTable != nullptr &&
           source.Width == source.BaseWidth && source.Height == source.BaseHeight && width == source.Width &&
           height == source.Height;
}

} // namespace

void MemImg_Draw(MEMIMG* destination, const MEMIMG* source, int x, int y, int transFlag, const MEMIMG* blendImage)
{
    BLIT_IMAGE src = Blit_Describe(source);
    BLIT_IMAGE dst = Blit_Describe(destination);
    if (src.UseTransColor == 0) transFlag = 0;
    if (!Blit_FormatsMatch(dst, src) || !Blit_BlendFits(blendImage, src)) return;
    RECT rect = {x, y, x + src.Width, y + src.Height};
    RECT area = Blit_Area(dst);
    Rect_Clip(&rect, &area);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    int sx = rect.left - x;
    int sy = rect.top - y;
    int walk = WALK_PLAIN;
    if (Blit_UseSkipTable(src, transFlag, width, height)) walk = WALK_SKIP_TABLE;
    else if (transFlag != 0) walk = WALK_PLAIN_TRANS;
    BLIT_LOOP loop = Blit_SelectLoop(src, blendImage != nullptr, walk);
    if (loop == nullptr) return;

    BLIT_CONTEXT ctx = {};
    Blit_FillTables(&ctx, src);
    ctx.Rows = Simd_Rows();
    if (BLIT_LOOP vector = Blit_VectorLoop(src, blendImage != nullptr, walk, ctx.Rows)) loop = vector;
    ctx.Row = {src.TransColor, MemImgDrawState.BlendParam & 0xFF};
    ctx.Width = width;
    ctx.Height = height;
    ctx.Source = src.Pixels + ptrdiff_t(sx) * src.PixelBytes + ptrdiff_t(sy) * src.Pitch;
    ctx.SourceStep = src.PixelBytes;
    ctx.SourceRowStep = src.Pitch;
    ctx.Dest = dst.Pixels + ptrdiff_t(rect.left) * dst.PixelBytes + ptrdiff_t(rect.top) * dst.Pitch;
    ctx.DestRowStep = dst.Pitch;
    if (blendImage != nullptr) {
        int blendPitch = blendImage->Base->Pitch;
        ctx.Blend = blendImage->Pixels + sx + ptrdiff_t(sy) * blendPitch;
        ctx.BlendStep = 1;
        ctx.BlendRowStep = blendPitch;
    }
    if (walk == WALK_SKIP_TABLE) {
        ctx.SkipTable = src.SkipTable;
        ctx.SkipTableEnd = src.SkipTable + ptrdiff_t(src.BaseWidth + 5) * src.BaseHeight;
    }
    loop(ctx);
}

void MemImg_DrawScaled(MEMIMG* destination, const MEMIMG* source, const RECT* rect, int transFlag,
                       const MEMIMG* blendImage)
{
    BLIT_IMAGE src = Blit_Describe(source);
    BLIT_IMAGE dst = Blit_Describe(destination);
    if (src.UseTransColor == 0) transFlag = 0;
    if (!Blit_FormatsMatch(dst, src) || !Blit_BlendFits(blendImage, src)) return;
    RECT drawRect = *rect;
    int dirX = 1;
    int dirY = 1;
    if (drawRect.left > drawRect.right) {
        std::swap(drawRect.left, drawRect.right);
        dirX = -1;
    }
    if (drawRect.top > drawRect.bottom) {
        std::swap(drawRect.top, drawRect.bottom);
        dirY = -1;
    }
    int64_t width = int64_t(drawRect.right) - drawRect.left;
    int64_t height = int64_t(drawRect.bottom) - drawRect.top;
    if (width == 0 || height == 0) return;
    if (width == src.Width && height == src.Height && dirX == 1 && dirY == 1) {
        MemImg_Draw(destination, source, drawRect.left, drawRect.top, transFlag, blendImage);
        return;
    }
    if (src.Width < 1 || src.Height < 1 || src.Width > SCALED_MAX_SOURCE_EXTENT ||
        src.Height > SCALED_MAX_SOURCE_EXTENT || width > SCALED_MAX_DEST_EXTENT || height > SCALED_MAX_DEST_EXTENT) {
        return;
    }
    uint32_t stepX = uint32_t((width * FIXED_ONE) / src.Width);
    uint32_t stepY = uint32_t((height * FIXED_ONE) / src.Height);
    if (stepX == 0 || stepY == 0) return;
    RECT unclipped = drawRect;
    RECT area = Blit_Area(dst);
    Rect_Clip(&drawRect, &area);
    int clippedWidth = drawRect.right - drawRect.left;
    int clippedHeight = drawRect.bottom - drawRect.top;
    if (clippedWidth <= 0 || clippedHeight <= 0) return;
    int64_t dx = int64_t(drawRect.left - unclipped.left) * FIXED_ONE;
    int64_t dy = int64_t(drawRect.top - unclipped.top) * FIXED_ONE;
    int offsetX = int(dx / stepX);
    int offsetY = int(dy / stepY);
    BLIT_LOOP loop = Blit_SelectLoop(src, blendImage != nullptr, transFlag != 0 ? WALK_SCALED_TRANS : WALK_SCALED);
    if (loop == nullptr) return;

    BLIT_CONTEXT ctx = {};
    Blit_FillTables(&ctx, src);
    ctx.Width = clippedWidth;
    ctx.Height = clippedHeight;
    ctx.StepX = int32_t(stepX);
    ctx.StepY = int32_t(stepY);
    ctx.StartX = int32_t(stepX - uint32_t(dx % stepX));
    ctx.StartY = int32_t(stepY - uint32_t(dy % stepY));
    int column = dirX > 0 ? offsetX : src.Width - 1 - offsetX;
    int row = dirY > 0 ? offsetY : src.Height - 1 - offsetY;
    ctx.Source = src.Pixels + ptrdiff_t(column) * src.PixelBytes + ptrdiff_t(row) * src.Pitch;
    ctx.SourceStep = ptrdiff_t(dirX) * src.PixelBytes;
    ctx.SourceRowStep = ptrdiff_t(dirY) * src.Pitch;
    ctx.Dest = dst.Pixels + ptrdiff_t(drawRect.left) * dst.PixelBytes + ptrdiff_t(drawRect.top) * dst.Pitch;
    ctx.DestRowStep = dst.Pitch;
    if (blendImage != nullptr) {
        int blendPitch = blendImage->Base->Pitch;
        ctx.Blend = blendImage->Pixels + column + ptrdiff_t(row) * blendPitch;
        ctx.BlendStep = dirX;
        ctx.BlendRowStep = ptrdiff_t(dirY) * blendPitch;
    }
    loop(ctx);
}

void MemImg_DrawScaledXY(MEMIMG* destination, const MEMIMG* source, int x1, int y1, int x2, int y2, int transFlag,
                         const MEMIMG* blendImage)
{
    RECT rect = {x1, y1, x2, y2};
    MemImg_DrawScaled(destination, source, &rect, transFlag, blendImage);
}

void MemImg_DrawTurned(MEMIMG* destination, const MEMIMG* source, int turnX, int turnY, int x, int y, int transFlag,
                       const MEMIMG* blendImage)
{
    int w = source->Width;
    int h = source->Height;
    int x1 = turnX ? x + w : x;
    int x2 = turnX ? x : x + w;
    int y1 = turnY ? y + h : y;
    int y2 = turnY ? y : y + h;
    MemImg_DrawScaledXY(destination, source, x1, y1, x2, y2, transFlag, blendImage);
}

int MemImg_SetSimdLevel(int level)
{
    int processor = Simd_ProcessorLevel();
    BlitSimd.Level = level < MEMIMG_SIMD_NONE ? MEMIMG_SIMD_NONE : level > processor ? processor : level;
    return BlitSimd.Level;
}

int MemImg_GetSimdLevel()
{
    if (BlitSimd.Level < 0) BlitSimd.Level = Simd_ProcessorLevel();
    return BlitSimd.Level;
}

const SIMD_ROWS* MemImg_GetSimdRows()
{
    return Simd_Rows();
}

} // namespace Harvo

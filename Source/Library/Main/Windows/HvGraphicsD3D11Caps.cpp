// Direct3D 11 device capabilities and format choice: the limits of each
// feature level and, for every standard colour format, the DXGI format the
// device supports, falling back along fixed candidate lists. Owns
// D3D11_CAPS D3D11Caps and D3D11_FORMAT_TABLE D3D11Formats.
// Calls: only the base modules.
#include "HvGraphicsD3D11.h"
#include "../HvLog.h"

namespace Harvo {

// The functions below fill whichever record the caller passes and do not touch these two globals
// by name.
D3D11_CAPS D3D11Caps;
D3D11_FORMAT_TABLE D3D11Formats;

namespace {

const UINT TextureSupport = D3D11_FORMAT_SUPPORT_TEXTURE2D;
// Both bits are needed, since Supports compares against the whole mask: a format that can be
// sampled but not rendered to fails this one and still passes TextureSupport.
const UINT RenderSupport = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_RENDER_TARGET;
// Size of each candidate list. Shorter lists are padded with zero, which is DXGI_FORMAT_UNKNOWN
// and ends the scan in FirstSupported. A list with a fifth format needs a larger value here.
const int CandidateMax = 4;

struct FORMAT_NAME {
    DXGI_FORMAT Format;
    const wchar_t* Name;
};

// Used for log text only, so a format absent here can still be chosen. The block-compressed
// formats are not listed because their rows carry their own text.
const FORMAT_NAME FormatNames[] = {
    {DXGI_FORMAT_R32G32B32A32_FLOAT, L"DXGI_FORMAT_R32G32B32A32_FLOAT"},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, L"DXGI_FORMAT_R16G16B16A16_FLOAT"},
    {DXGI_FORMAT_R16G16B16A16_UNORM, L"DXGI_FORMAT_R16G16B16A16_UNORM"},
    {DXGI_FORMAT_R32G32_FLOAT, L"DXGI_FORMAT_R32G32_FLOAT"},
    {DXGI_FORMAT_R8G8B8A8_UNORM, L"DXGI_FORMAT_R8G8B8A8_UNORM"},
    {DXGI_FORMAT_R16G16_FLOAT, L"DXGI_FORMAT_R16G16_FLOAT"},
    {DXGI_FORMAT_R16G16_UNORM, L"DXGI_FORMAT_R16G16_UNORM"},
    {DXGI_FORMAT_R32_FLOAT, L"DXGI_FORMAT_R32_FLOAT"},
    {DXGI_FORMAT_R8G8_UNORM, L"DXGI_FORMAT_R8G8_UNORM"},
    {DXGI_FORMAT_R16_FLOAT, L"DXGI_FORMAT_R16_FLOAT"},
    {DXGI_FORMAT_R16_UNORM, L"DXGI_FORMAT_R16_UNORM"},
    {DXGI_FORMAT_R8_UNORM, L"DXGI_FORMAT_R8_UNORM"},
    {DXGI_FORMAT_B5G6R5_UNORM, L"DXGI_FORMAT_B5G6R5_UNORM"},
    {DXGI_FORMAT_B5G5R5A1_UNORM, L"DXGI_FORMAT_B5G5R5A1_UNORM"},
    {DXGI_FORMAT_B8G8R8X8_UNORM, L"DXGI_FORMAT_B8G8R8X8_UNORM"},
    {DXGI_FORMAT_B4G4R4A4_UNORM, L"DXGI_FORMAT_B4G4R4A4_UNORM"},
    {DXGI_FORMAT_D16_UNORM, L"DXGI_FORMAT_D16_UNORM"},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, L"DXGI_FORMAT_D24_UNORM_S8_UINT"},
    {DXGI_FORMAT_D32_FLOAT, L"DXGI_FORMAT_D32_FLOAT"},
};

// Linear search, run only while formats are being chosen. It never returns null, so the %ls in the
// log messages has a string to print even for a format that is not listed.
const wchar_t* NameOf(DXGI_FORMAT format)
{
    for (const FORMAT_NAME& entry : FormatNames) {
        if (entry.Format == format) return entry.Name;
    }
    return L"";
}

// A role without fallback: its candidates, the chosen message and the not-found text.
struct ROLE_ROW {
    // Index into the Roles array of the format table; the rows may stand in any order because none
    // reads another's result.
    int Role;
    UINT Support;
    // In order of preference. Where the exact layout is missing, a later candidate may have more
    // channels or another precision: role 27 wants one 8-bit channel and goes from R8 to R8G8 to
    // R8G8B8A8.
    DXGI_FORMAT Candidates[CandidateMax];
    const wchar_t* Message;
    const wchar_t* NotFound;
};

// The not-found texts of the texture roles end in a literal backslash and n.
const ROLE_ROW RoleRows[] = {
    {24, TextureSupport, {DXGI_FORMAT_R16G16B16A16_UNORM}, L"ABGR 整数 16 ビット型カラーフォーマットは %ls です",
     L"使用できる ABGR 整数 16 ビット型カラーフォーマットがありませんでした\\n"},
    {25, TextureSupport, {DXGI_FORMAT_R16G16B16A16_FLOAT}, L"ABGR 浮動小数点 16 ビット型カラーフォーマットは %ls です",
     L"使用できるABGR 浮動小数点 16 ビット型カラーフォーマットがありませんでした\\n"},
    {26, TextureSupport, {DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT},
     L"ABGR 浮動小数点 32 ビット型カラーフォーマットは %ls です",
     L"使用できるABGR 浮動小数点 32 ビット型カラーフォーマットがありませんでした\\n"},
    {27, TextureSupport, {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
     L"１チャンネル整数 8 ビット型カラーフォーマットは %ls です",
     L"使用できる１チャンネル整数 8 ビット型カラーフォーマットがありませんでした\\n"},
    {28, TextureSupport, {DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16G16_UNORM, DXGI_FORMAT_R16G16B16A16_UNORM},
     L"１チャンネル整数 16 ビット型カラーフォーマットは %ls です",
     L"使用できる１チャンネル整数 16 ビット型カラーフォーマットがありませんでした\\n"},
    {29, TextureSupport,
     {DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
     L"１チャンネル浮動小数点 16 ビット型カラーフォーマットは %ls です",
     L"使用できる１チャンネル浮動小数点 16 ビット型カラーフォーマットがありませんでした\\n"},
    {30, TextureSupport,
     {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT},
     L"１チャンネル浮動小数点 32 ビット型カラーフォーマットは %ls です",
     L"使用できる１チャンネル浮動小数点 32 ビット型カラーフォーマットがありませんでした\\n"},
    {31, TextureSupport, {DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
     L"２チャンネル整数 8 ビット型カラーフォーマットは %ls です",
     L"使用できる２チャンネル整数 8 ビット型カラーフォーマットがありませんでした\\n"},
    {32, TextureSupport, {DXGI_FORMAT_R16G16_UNORM, DXGI_FORMAT_R16G16B16A16_UNORM},
     L"２チャンネル整数 16 ビット型カラーフォーマットは %ls です",
     L"使用できる２チャンネル整数 16 ビット型カラーフォーマットがありませんでした\\n"},
    {33, TextureSupport, {DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
     L"２チャンネル浮動小数点 16 ビット型カラーフォーマットは %ls です",
     L"使用できる２チャンネル浮動小数点 16 ビット型カラーフォーマットがありませんでした\\n"},
    {34, TextureSupport, {DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT},
     L"２チャンネル浮動小数点 32 ビット型カラーフォーマットは %ls です",
     L"使用できる２チャンネル浮動小数点 32 ビット型カラーフォーマットがありませんでした\\n"},
    {35, RenderSupport, {DXGI_FORMAT_B5G6R5_UNORM, DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
     L"描画用 16bit カラーフォーマットは %ls です", L"使用できる 16bit 描画可能カラーフォーマットが見つかりませんでした\n"},
    {36, RenderSupport, {DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
     L"描画用 32bit カラーフォーマットは %ls です", L"使用できる 32bit 描画可能カラーフォーマットが見つかりませんでした\n"},
    {37, RenderSupport, {DXGI_FORMAT_R8G8B8A8_UNORM}, L"描画用アルファ付き 32bit カラーフォーマットは %ls です",
     L"使用できるアルファ付き 32bit 描画可能カラーフォーマットが見つかりませんでした\n"},
    {38, RenderSupport, {DXGI_FORMAT_R16G16B16A16_UNORM}, L"描画用 ABGR 整数 16 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用 ABGR 整数 16 ビット型カラーフォーマットがありませんでした\n"},
    {39, RenderSupport, {DXGI_FORMAT_R16G16B16A16_FLOAT},
     L"描画用 ABGR 浮動小数点 16 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用 ABGR 浮動小数点 16 ビット型カラーフォーマットがありませんでした\n"},
    {40, RenderSupport, {DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT},
     L"描画用 ABGR 浮動小数点 32 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用 ABGR 浮動小数点 32 ビット型カラーフォーマットがありませんでした\n"},
    {41, RenderSupport, {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
     L"描画用１チャンネル整数 8 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用１チャンネル整数 8 ビット型カラーフォーマットがありませんでした\n"},
    {42, RenderSupport, {DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16G16_UNORM, DXGI_FORMAT_R16G16B16A16_UNORM},
     L"描画用１チャンネル整数 16 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用１チャンネル整数 16 ビット型カラーフォーマットがありませんでした\n"},
    {43, RenderSupport,
     {DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
     L"描画用１チャンネル浮動小数点 16 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用１チャンネル浮動小数点 16 ビット型カラーフォーマットがありませんでした\n"},
    {44, RenderSupport,
     {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT},
     L"描画用１チャンネル浮動小数点 32 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用１チャンネル浮動小数点 32 ビット型カラーフォーマットがありませんでした\n"},
    {45, RenderSupport, {DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
     L"描画用２チャンネル整数 8 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用２チャンネル整数 8 ビット型カラーフォーマットがありませんでした\n"},
    {46, RenderSupport, {DXGI_FORMAT_R16G16_UNORM, DXGI_FORMAT_R16G16B16A16_UNORM},
     L"描画用２チャンネル整数 16 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用２チャンネル整数 16 ビット型カラーフォーマットがありませんでした\n"},
    {47, RenderSupport, {DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
     L"描画用２チャンネル浮動小数点 16 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用２チャンネル浮動小数点 16 ビット型カラーフォーマットがありませんでした\n"},
    {48, RenderSupport, {DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT},
     L"描画用２チャンネル浮動小数点 32 ビット型カラーフォーマットは %ls です",
     L"使用できる描画用２チャンネル浮動小数点 32 ビット型カラーフォーマットがありませんでした\n"},
};

// A block-compressed role: its format when supported, else the fallback role's.
struct BLOCK_ROW {
    int Role;
    DXGI_FORMAT Format;
    // Read from the Roles array when the row is handled, so that entry must already be filled. The
    // rows use 9 and 10, which ChoosePlainColor sets.
    int FallbackRole;
    // Its %ls receives either Found or the shared text for an unusable format, so Found has to
    // read as the end of this sentence.
    const wchar_t* Message;
    const wchar_t* Found;
};

// Roles 13 and 15 have no row of their own; ChooseBlockFormats fills them while it handles rows 12
// and 14, so removing either of those rows would leave its neighbour unset as well.
const BLOCK_ROW BlockRows[] = {
    {12, DXGI_FORMAT_BC1_UNORM, 10, L"ＤＸＴ１テクスチャフォーマットは%ls", L" DXGI_FORMAT_BC1_UNORM です"},
    {14, DXGI_FORMAT_BC2_UNORM, 9, L"ＤＸＴ３テクスチャフォーマットは%ls", L" DXGI_FORMAT_BC2_UNORM です"},
    {16, DXGI_FORMAT_BC3_UNORM, 9, L"ＤＸＴ５テクスチャフォーマットは%ls", L" DXGI_FORMAT_BC3_UNORM です"},
    {17, DXGI_FORMAT_BC7_UNORM, 9, L"BC7_UNORM テクスチャフォーマットは%ls", L" DXGI_FORMAT_BC7_UNORM です"},
    {18, DXGI_FORMAT_BC7_UNORM_SRGB, 9, L"BC7_UNORM_SRGB テクスチャフォーマットは%ls",
     L" DXGI_FORMAT_BC7_UNORM_SRGB です"},
};

// Compares with the mask instead of testing for nonzero, so that one bit out of several is not
// enough. A query that returns 0 reports the format as unsupported.
bool Supports(D3D11_FORMAT_SUPPORT_QUERY query, DXGI_FORMAT format, UINT needed)
{
    return (query(format) & needed) == needed;
}

// The first supported candidate, or DXGI_FORMAT_UNKNOWN.
DXGI_FORMAT FirstSupported(D3D11_FORMAT_SUPPORT_QUERY query, const DXGI_FORMAT* candidates, UINT needed)
{
    // The index bound matters for full lists such as that of role 29, which has four formats and
    // no terminating DXGI_FORMAT_UNKNOWN.
    for (int i = 0; i < CandidateMax && candidates[i] != DXGI_FORMAT_UNKNOWN; i++) {
        if (Supports(query, candidates[i], needed)) return candidates[i];
    }
    return DXGI_FORMAT_UNKNOWN;
}

// Tests for texture use only. The fallback is taken without a query, so the caller must pass a
// format it can rely on; the log names the format finally chosen, fallback or not.
DXGI_FORMAT ChooseWithFallback(D3D11_FORMAT_SUPPORT_QUERY query, const DXGI_FORMAT* candidates, DXGI_FORMAT fallback,
                               const wchar_t* message)
{
    DXGI_FORMAT chosen = FirstSupported(query, candidates, TextureSupport);
    if (chosen == DXGI_FORMAT_UNKNOWN) chosen = fallback;
    Log_AddFormatW(message, NameOf(chosen));
    return chosen;
}

// Builds a chain in which each depth falls back to the entry before it, so the order 16, 24, 32
// must stay. With neither D24 nor D32 supported, all three entries end up as the D16 set; with
// only D24 missing, Depth32 still gets its own formats.
void ChooseDepth(D3D11_FORMAT_SUPPORT_QUERY query, D3D11_FORMAT_TABLE* t)
{
    t->Depth16 = {DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_D16_UNORM};
    Log_AddFormatW(L"16bit Zバッファフォーマットは %ls です", NameOf(t->Depth16.DepthView));
    // The supported case pairs a typeless storage format with one view format for reading in
    // shaders and one for depth-stencil use, since a typeless resource can carry both views. The
    // three must belong to the same family, so change them together.
    t->Depth24 = Supports(query, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_FORMAT_SUPPORT_DEPTH_STENCIL)
                     ? D3D11_DEPTH_FORMAT{DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_R24_UNORM_X8_TYPELESS,
                                          DXGI_FORMAT_D24_UNORM_S8_UINT}
                     : t->Depth16;
    Log_AddFormatW(L"24bit Zバッファフォーマットは %ls です", NameOf(t->Depth24.DepthView));
    t->Depth32 = Supports(query, DXGI_FORMAT_D32_FLOAT, D3D11_FORMAT_SUPPORT_DEPTH_STENCIL)
                     ? D3D11_DEPTH_FORMAT{DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_D32_FLOAT}
                     : t->Depth24;
    Log_AddFormatW(L"32bit Zバッファフォーマットは %ls です", NameOf(t->Depth32.DepthView));
}

// Must run before ChooseBlockFormats, which takes roles 9 and 10 as its fallbacks.
void ChoosePlainColor(D3D11_FORMAT_SUPPORT_QUERY query, D3D11_FORMAT_TABLE* t)
{
    const DXGI_FORMAT r = DXGI_FORMAT_R8G8B8A8_UNORM;
    // The unnamed slots are zero-initialised, which gives FirstSupported its end mark.
    const DXGI_FORMAT color16[CandidateMax] = {DXGI_FORMAT_B5G6R5_UNORM, DXGI_FORMAT_B5G5R5A1_UNORM};
    const DXGI_FORMAT color32[CandidateMax] = {DXGI_FORMAT_B8G8R8X8_UNORM};
    const DXGI_FORMAT alpha16[CandidateMax] = {DXGI_FORMAT_B4G4R4A4_UNORM};
    const DXGI_FORMAT test16[CandidateMax] = {DXGI_FORMAT_B5G5R5A1_UNORM};
    t->Roles[6] = ChooseWithFallback(query, color16, r, L"16bit カラーフォーマットは %ls です");
    // Falls back to role 6, not straight to r, so role 6 has to be chosen first. Without B8G8R8X8
    // but with B5G6R5, the 32-bit role therefore becomes a 16-bit format; only when both 16-bit
    // candidates fail too does it become R8G8B8A8.
    t->Roles[7] = ChooseWithFallback(query, color32, t->Roles[6], L"32bit カラーフォーマットは %ls です");
    t->Roles[8] = ChooseWithFallback(query, alpha16, r, L"アルファ付き 16bit カラーフォーマットは %ls です");
    // Set without a query, as are role 11 and roles 0 to 5 below.
    t->Roles[9] = r;
    Log_AddFormatW(L"アルファ付き 32bit カラーフォーマットは %ls です", NameOf(r));
    t->Roles[10] = ChooseWithFallback(query, test16, r, L"アルファテスト用 16bit カラーフォーマットは %ls です");
    t->Roles[11] = r;
    Log_AddFormatW(L"アルファテスト用 32bit カラーフォーマットは %ls です", NameOf(r));
    for (int role = 0; role <= 5; role++) t->Roles[role] = r;
}

void ChooseBlockFormats(D3D11_FORMAT_SUPPORT_QUERY query, D3D11_FORMAT_TABLE* t)
{
    for (const BLOCK_ROW& row : BlockRows) {
        bool found = Supports(query, row.Format, TextureSupport);
        // Without BC1, role 12 takes role 10, which is B5G5R5A1 if the device has it and R8G8B8A8
        // otherwise. The other rows fall back to role 9, R8G8B8A8. The log says only that the
        // compressed format is unusable, not which format replaced it.
        t->Roles[row.Role] = found ? row.Format : t->Roles[row.FallbackRole];
        Log_AddFormatW(row.Message, found ? row.Found : L"使えません");
        // Roles 13 and 15 take role 9 whether or not the row's own format was found, and their log
        // line is fixed. Doing it inside the loop keeps the log in role order.
        if (row.Role == 12) {
            t->Roles[13] = t->Roles[9];
            Log_AddTextW(L"ＤＸＴ２テクスチャフォーマットは使えません\n");
        } else if (row.Role == 14) {
            t->Roles[15] = t->Roles[9];
            Log_AddTextW(L"ＤＸＴ４テクスチャフォーマットは使えません\n");
        }
    }
}

} // namespace

// Works from the feature level alone and asks the device nothing. The comparisons rely on the
// D3D_FEATURE_LEVEL values rising with the level.
void Graphics_D3D11_FillCaps(int featureLevel, D3D11_CAPS* caps)
{
    caps->KeepTargetAlphaAvailable = 1;
    caps->SubtractiveBlendAvailable = 1;
    caps->SquareTexturesRequired = 0;
    caps->MaxVertexIndex = 0xFFFF;
    caps->NoHalfPixelOffset = 1;
    caps->NonPow2Conditional = 1;
    caps->VertexColorBGRA = 1;
    // Starts from the limits of level 11.0 and up; the tests below only lower them.
    int targets = 8;
    int size = 16384;
    int primitives = 2147483647;
    // Holds for levels 10.0 and 10.1; below 10.0 the next block replaces it.
    if (featureLevel < D3D_FEATURE_LEVEL_11_0) size = 8192;
    // Level 9.3 gives 4 targets, size 4096 and 0xFFFFF primitives; 9.2 gives 1, 2048 and 0xFFFFF;
    // 9.1 gives 1, 2048 and 0xFFFF. The primitive limit changes at 9.2, the other two at 9.3.
    if (featureLevel < D3D_FEATURE_LEVEL_10_0) {
        caps->VertexColorBGRA = 0;
        targets = featureLevel >= D3D_FEATURE_LEVEL_9_3 ? 4 : 1;
        size = featureLevel >= D3D_FEATURE_LEVEL_9_3 ? 4096 : 2048;
        primitives = featureLevel >= D3D_FEATURE_LEVEL_9_2 ? 0xFFFFF : 0xFFFF;
    } else {
        // Written only for level 10.0 and up; below that the field keeps the value the record came
        // in with.
        caps->Pow2Required = 0;
    }
    caps->MaxRenderTargets = targets > 8 ? 8 : targets;
    caps->MaxTextureWidth = size;
    caps->MaxTextureHeight = size;
    caps->TextureSizeLimit = size;
    caps->MaxPrimitiveCount = primitives;
}

// The device is reached only through query, which returns the support flags of one format. The
// plain colours must come before the block formats, and the RoleRows loop before ScreenRender is
// read from its results.
void Graphics_D3D11_ChooseFormats(D3D11_FORMAT_SUPPORT_QUERY query, int screenBits, D3D11_FORMAT_TABLE* table)
{
    table->Screen = DXGI_FORMAT_R8G8B8A8_UNORM;
    Log_AddFormatW(L"画面のフォーマットは %ls です", NameOf(table->Screen));
    ChooseDepth(query, table);
    ChoosePlainColor(query, table);
    ChooseBlockFormats(query, table);
    for (const ROLE_ROW& row : RoleRows) {
        DXGI_FORMAT chosen = FirstSupported(query, row.Candidates, row.Support);
        // Stored even when nothing fits, so a role from RoleRows can be DXGI_FORMAT_UNKNOWN. The
        // function returns no error for it; code that reads these roles has to check the entry.
        table->Roles[row.Role] = chosen;
        if (chosen == DXGI_FORMAT_UNKNOWN) {
            Log_AddTextW(row.NotFound);
        } else {
            Log_AddFormatW(row.Message, NameOf(chosen));
        }
    }
    // A screenBits value other than 32 selects the 16-bit role 35. That role can itself hold a
    // 32-bit format, as its candidates go from B5G6R5 to B8G8R8X8 and R8G8B8A8.
    table->ScreenRender = screenBits == 32 ? table->Roles[36] : table->Roles[35];
    // Fixed and not queried, unlike role 27, which may have moved to a format with more channels.
    table->SingleChannel8 = DXGI_FORMAT_R8_UNORM;
}

} // namespace Harvo

// Graph formats and creation settings: the texture format request, its mapping
// to the standard colour-format table, the fixed descriptors, the library-wide
// creation settings with their setters and getters, and the fillers of the
// setup parameters. Works on GRAPH_MODULE_STATE.
// Calls: HvBaseImage, HvBaseImageLoad, HvGraphics, HvMovie,
// Windows/HvGraphicsWin; reads the records of HvGraphicsGraph.
#include "HvGraphicsGraph.h"
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsPlatform.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "Public/HarvoGraph.h"

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

// Every setting in this file lives in one record inside GraphModule. The setters change that
// record and the fillers copy it into setup parameters, so a setter affects parameters filled
// afterwards, not ones already filled.
GRAPH_CREATE_SETTINGS& Settings()
{
    return GraphModule.Settings;
}

// Mask formats of the standard table: index, bits, red, green, blue, alpha masks.
struct MASK_FORMAT_ROW {
    int Index;
    int Bits;
    uint32_t Red, Green, Blue, Alpha;
};

// The Index column is the slot in the 49-entry numbering that Graphics_SelectTextureFormatIndex
// returns, so the two must change together. Rows 9 and 11 have identical masks: 9 is chosen for an
// alpha channel and 11 for a colour key. Row 10 is the 16-bit colour-key format, with five bits
// per colour and a single alpha bit.
const MASK_FORMAT_ROW MaskFormats[] = {
    {6, 16, 0xF800, 0x07E0, 0x001F, 0},
    {7, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {8, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {9, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {10, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {11, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
};

// Channel formats 24 to 34 (render-target copies at 38 to 48): channels, bits, float.
struct CHANNEL_FORMAT_ROW {
    int Channels;
    int Bits;
    int Float;
};

// Position decides the slot: row i describes format 24 + i and its render-target copy at 38 + i.
// For example row 5, one 16-bit float channel, is format 29 and also 43. Reordering rows would
// break the literal indices in Graphics_SelectTextureFormatIndex.
const CHANNEL_FORMAT_ROW ChannelFormats[] = {
    {4, 16, 0}, {4, 16, 1}, {4, 32, 1}, {1, 8, 0},  {1, 16, 0}, {1, 16, 1},
    {1, 32, 1}, {2, 8, 0},  {2, 16, 0}, {2, 16, 1}, {2, 32, 1},
};

// These rows feed a separate table, reached through Graphics_GetStandardColorFormat, and their
// numbers are unrelated to the indices above. Row 1 holds five bits per colour shifted up by one,
// leaving bit 0 unused, and rows 3 and 4 differ in having red and blue swapped.
const MASK_FORMAT_ROW FixedFormatRows[] = {
    {0, 16, 0xF800, 0x07E0, 0x001F, 0},
    {1, 16, 0xF800, 0x07C0, 0x003E, 0},
    {2, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {3, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {4, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
};

// The three trailing zeros are the channel count, channel bits and float flag. A format is
// described either by masks, as here, or by channels with all masks zero, as in BuildFormatTable.
void DescribeMask(COLOR_FORMAT_DESC* format, const MASK_FORMAT_ROW& row)
{
    BaseImage_DescribeFromMasks(format, row.Bits, row.Red, row.Green, row.Blue, row.Alpha, 0, 0, 0);
}

// Fills the table on the first request and returns at once on later calls. The mask rows have to
// come first, because the block entries and the render-target entries are copies of them.
void BuildFormatTable()
{
    if (GraphModule.FormatTableBuilt) return;
    COLOR_FORMAT_DESC* table = GraphModule.FormatTable;
    memset(table, 0, sizeof(GraphModule.FormatTable));
    for (const MASK_FORMAT_ROW& row : MaskFormats) DescribeMask(&table[row.Index], row);
    // Block kinds 1 to 11 occupy slots 12 to 22. Each starts as a copy of the 32-bit alpha format
    // and then gets its own kind and storage depth, 4 bits per pixel for kind 1 and 8 for the
    // rest.
    for (int kind = 1; kind <= 11; kind++) {
        COLOR_FORMAT_DESC& entry = table[11 + kind];
        entry = table[9];
        entry.FormatKind = kind;
        entry.ColorBitDepth = kind == 1 ? 4 : 8;
    }
    for (int i = 0; i < 11; i++) {
        const CHANNEL_FORMAT_ROW& row = ChannelFormats[i];
        BaseImage_DescribeFromMasks(&table[24 + i], 0, 0, 0, 0, 0, row.Channels, row.Bits, row.Float);
        // The distance of 14 between a channel format and its render-target copy is what the
        // selector adds for a render target.
        table[38 + i] = table[24 + i];
    }
    // The plain render-target slots: 35 is 16-bit colour, 36 is 32-bit colour and 37 is 32-bit
    // colour with alpha.
    table[35] = table[6];
    table[36] = table[7];
    table[37] = table[9];
    GraphModule.FormatTableBuilt = 1;
}

// Float channel-format choice shared by the plain and render-target rows: low or high index.
int PickBySize(int channelBits, int bits, int channelLimit, int bitsLimit, int low, int high)
{
    if (channelBits != 0) return channelBits < channelLimit ? low : high;
    return bits < bitsLimit ? low : high;
}

// Counts the levels down to 1x1, halving with rounding down and holding each side at 1 once it
// gets there. 256x64 gives 9 levels, since the longer side decides. A side of 0 is raised to 1 by
// the first step, so the loop still ends.
int FullMipChain(int width, int height)
{
    int levels = 1;
    while (width != 1 || height != 1) {
        levels++;
        width = width / 2 < 1 ? 1 : width / 2;
        height = height / 2 < 1 ? 1 : height / 2;
    }
    return levels;
}

} // namespace

// ---------------------------------------------------------------------------
// Format request and table.

int Graphics_BuildTextureFormatRequest(TEXTURE_FORMAT_REQUEST* out, const GRAPH_SETUP_PARAM* p, int width, int height,
                                       int alpha, int palette, int paletteBits, int blockKind, int mipLevels)
{
    TEXTURE_FORMAT_REQUEST r;
    memset(&r, 0, sizeof(r));
    r.Hardware = static_cast<uint8_t>(Graphics_HardwarePathUsable() ? 1 : 0);
    r.ManagedTexture = static_cast<uint8_t>(p->ManagedTexture);
    r.CubeMap = static_cast<uint8_t>(p->CubeMap);
    r.ReservedByte = static_cast<uint8_t>(p->ReservedField);
    r.PlatformFormat = static_cast<uint8_t>(p->PlatformFormat);
    r.BlockKind = static_cast<uint8_t>(blockKind);
    int levels = mipLevels;
    // An argument of -1 hands the decision to the setup parameters, where -1 asks for the full
    // chain down to 1x1 and 0 counts as one level. Any other argument is used as given, and the
    // size then plays no part.
    if (levels == -1) levels = p->MipLevels == -1 ? FullMipChain(width, height) : p->MipLevels == 0 ? 1 : p->MipLevels;
    r.MipLevels = static_cast<uint8_t>(levels);
    // The test is for exactly 1, so another non-zero value is handled as a plain texture. A render
    // target takes its alpha from its own setting instead of the alpha argument, and drops colour
    // key, blend use and managed storage.
    if (p->RenderTarget == 1) {
        r.RenderTarget = 1;
        r.AlphaChannel = static_cast<uint8_t>(p->RenderTargetAlpha);
        r.UseColorKey = 0;
        r.IsBlendGraph = 0;
        r.ManagedTexture = 0;
        r.MipLevels = 1;
    } else {
        r.RenderTarget = 0;
        r.AlphaChannel = static_cast<uint8_t>(alpha);
        r.UseColorKey = static_cast<uint8_t>(p->UseColorKey);
        r.IsBlendGraph = static_cast<uint8_t>(p->IsBlendGraph);
    }
    if (r.Hardware) {
        // An explicitly set depth wins, then alpha forces 32 bits, and otherwise the texture
        // follows the screen depth.
        int bits = p->ColorBitDepth != 0 ? p->ColorBitDepth : alpha == 1 ? 32 : GetScreenBitDepth();
        r.BitDepth = static_cast<uint8_t>(bits);
        r.ChannelCount = static_cast<uint8_t>(p->ChannelCount);
        // The channel depth is passed on just when a channel count is given.
        // Graphics_FillGraphSetupParams sets that count to 0, so a depth stored by
        // SetGraphChannelBitDepth doesn't move ordinary textures to a high-precision format.
        r.ChannelBitDepth = static_cast<uint8_t>(p->ChannelCount > 0 ? p->ChannelBitDepth : 0);
        r.FloatChannels = static_cast<uint8_t>(p->ChannelFloat);
        r.SoftwareFormat = 0;
        // Alpha takes precedence over the colour key, so a request on this path never asks for
        // both.
        if (r.AlphaChannel != 0) r.UseColorKey = 0;
        // A blend graph is always 32-bit with alpha, whatever depth was worked out above. Render
        // targets can't get here, as their IsBlendGraph was cleared earlier.
        if (r.IsBlendGraph == 1) {
            r.BitDepth = 32;
            r.UseColorKey = 0;
            r.AlphaChannel = 1;
            r.RenderTarget = 0;
        } else if (p->RenderTarget == 1) {
            // Replaces the single level set above with the render target's own mip count, where 0
            // or less still means one level.
            r.MipLevels = static_cast<uint8_t>(p->RenderTargetMipCount > 0 ? p->RenderTargetMipCount : 1);
            r.ChannelCount = static_cast<uint8_t>(p->RenderTargetChannelCount);
            // Unlike the plain case, the channel depth goes through even with a channel count of
            // 0. A stored depth of 16 without float therefore selects format 38, four 16-bit
            // integer channels.
            r.ChannelBitDepth = static_cast<uint8_t>(p->ChannelBitDepth);
            r.FloatChannels = static_cast<uint8_t>(p->RenderTargetFloat);
            r.SampleCount = static_cast<uint8_t>(p->SampleCount);
            r.SampleQuality = static_cast<uint8_t>(p->SampleQuality);
        } else if (palette != 0) {
            r.BitDepth = static_cast<uint8_t>(paletteBits == 4 ? 4 : 8);
        }
    } else {
        // Without the hardware path, block compression, channel formats, mip levels, cube maps and
        // multisampling are all cleared, so the format follows from depth, alpha and palette use
        // alone.
        r.BlockKind = 0;
        r.BitDepth = static_cast<uint8_t>(p->ColorBitDepth != 0 ? p->ColorBitDepth : GetScreenBitDepth());
        r.ChannelCount = r.ChannelBitDepth = r.FloatChannels = 0;
        r.CubeMap = r.ManagedTexture = r.UseColorKey = r.MipLevels = 0;
        r.SampleCount = r.SampleQuality = 0;
        r.SoftwareFormat = 1;
        r.PaletteTexture = static_cast<uint8_t>(palette);
        // The software path marks everything except blend graphs as a render target, whatever the
        // parameters said, so 16-bit and 32-bit images resolve to formats 35 to 37.
        r.RenderTarget = r.IsBlendGraph == 1 ? 0 : 1;
    }
    *out = r;
    return 0;
}

// The tests run from the most to the least specific and the first match wins: block kind, one
// channel, two channels, palette depths, float, deep integer channels, then plain colour. A 16-bit
// request with alpha falls through to the end and gives 8; a float render target of 16 bits per
// channel gives 25 + 14 = 39.
int Graphics_SelectTextureFormatIndex(const TEXTURE_FORMAT_REQUEST* r)
{
    int rt = r->RenderTarget != 0;
    int f = r->FloatChannels != 0;
    int c = r->ChannelBitDepth;
    int b = r->BitDepth;
    if (r->BlockKind >= 1 && r->BlockKind <= 11) return 11 + r->BlockKind;
    if (r->ChannelCount == 1) {
        // For a single channel the total depth equals the channel depth, so it stands in when no
        // channel depth was given.
        int w = c != 0 ? c : b;
        if (f) return (w < 32 ? 29 : 30) + (rt ? 14 : 0);
        return (w < 16 ? 27 : 28) + (rt ? 14 : 0);
    }
    if (r->ChannelCount == 2) {
        if (f) return PickBySize(c, b, 32, 64, 33, 34) + (rt ? 14 : 0);
        return PickBySize(c, b, 16, 32, 31, 32) + (rt ? 14 : 0);
    }
    if (b == 4) return r->AlphaChannel ? 2 : r->UseColorKey ? 4 : 0;
    if (b == 8) return r->AlphaChannel ? 3 : r->UseColorKey ? 5 : 1;
    if (f) return PickBySize(c, b, 32, 128, 25, 26) + (rt ? 14 : 0);
    // More than 8 bits per integer channel needs the four-channel 16-bit format, so this has to be
    // tested before the plain colour formats.
    if (c >= 9) return rt ? 38 : 24;
    // There is one render-target format with alpha, so alpha or a colour key gives 37 at either
    // depth. The 16-bit or 32-bit choice applies just to the opaque ones.
    if (rt) return r->AlphaChannel == 1 || r->UseColorKey == 1 ? 37 : b == 16 ? 35 : 36;
    if (r->AlphaChannel != 0) return b == 16 ? 8 : 9;
    if (r->UseColorKey != 0) return b == 16 ? 10 : 11;
    return b == 16 ? 6 : 7;
}

// Returns null for an index outside the table. The pointer otherwise refers to the shared table
// entry, so callers must neither free it nor keep changes in it.
const COLOR_FORMAT_DESC* Graphics_GetColorFormatByIndex(int index)
{
    if (index < 0 || index >= STANDARD_COLOR_FORMAT_COUNT) return nullptr;
    BuildFormatTable();
    return &GraphModule.FormatTable[index];
}

const COLOR_FORMAT_DESC* Graphics_GetColorFormatByRequest(const TEXTURE_FORMAT_REQUEST* request)
{
    return Graphics_GetColorFormatByIndex(Graphics_SelectTextureFormatIndex(request));
}

// Builds a minimal request with no channels, float or block kind, which limits the result to
// formats 6 to 11, or 35 to 37 for a render target. Alpha 1 with bits32 0 gives 8, for example,
// and the same with renderTarget 1 gives 37.
const COLOR_FORMAT_DESC* Graphics_GetPlainTextureColorFormat(int alpha, int colorKey, int bits32, int renderTarget)
{
    TEXTURE_FORMAT_REQUEST r;
    memset(&r, 0, sizeof(r));
    r.AlphaChannel = static_cast<uint8_t>(alpha);
    r.UseColorKey = static_cast<uint8_t>(colorKey);
    r.RenderTarget = static_cast<uint8_t>(renderTarget);
    r.BitDepth = static_cast<uint8_t>(bits32 ? 32 : 16);
    return Graphics_GetColorFormatByRequest(&r);
}

// Looks up the separate five-entry table, built on first use, and returns null for a number
// outside 0 to 4.
const COLOR_FORMAT_DESC* Graphics_GetStandardColorFormat(int number)
{
    if (number < 0 || number > 4) return nullptr;
    if (!GraphModule.FixedFormatsBuilt) {
        for (const MASK_FORMAT_ROW& row : FixedFormatRows) DescribeMask(&GraphModule.FixedFormats[row.Index], row);
        GraphModule.FixedFormatsBuilt = 1;
    }
    return &GraphModule.FixedFormats[number];
}

const COLOR_FORMAT_DESC* GetGraphColorFormatByIndex(int index)
{
    return Graphics_GetColorFormatByIndex(index);
}

const COLOR_FORMAT_DESC* GetGraphColorFormatByRequest(const TEXTURE_FORMAT_REQUEST* request)
{
    return Graphics_GetColorFormatByRequest(request);
}

// ---------------------------------------------------------------------------
// Setup-parameter fillers.

void Graphics_ResetGraphCreateSettings()
{
    Settings().UseColorKey = 1;
    Settings().ColorBitDepth = 0;
    BaseImage_SetLoadColorKey(1, BaseImageState.ColorKey);
}

// Copies the current settings into the parameters and gives them their own copy of the division
// handle list, to be released with Graphics_ReleaseGraphSetupParams. DivHandles is overwritten
// without being freed, so a structure that still owns a list must be released before it is filled
// again. The three colour-key conversion fields are not written here; the load variant adds them.
void Graphics_FillGraphSetupParams(GRAPH_SETUP_PARAM* p)
{
    const GRAPH_CREATE_SETTINGS& s = Settings();
    p->ColorKey = s.ColorKey;
    p->ColorBitDepth = s.ColorBitDepth;
    p->ChannelFloat = 0;
    p->ChannelCount = 0;
    p->ChannelBitDepth = s.ChannelBitDepth;
    p->UseColorKey = s.UseColorKey;
    p->EmptyGraphAlpha = s.EmptyGraphAlpha;
    p->CubeMap = s.CubeMap;
    p->IsBlendGraph = s.IsBlendGraph;
    // Settings named with "No" or "Not" are stored inverted, so a zero in the record means the
    // feature is on. Managed textures and the depth buffer are turned back to positive flags here,
    // while NoAlphaFile and NoPaletteTexture stay inverted in the parameters as well.
    p->ManagedTexture = s.NotManagedTexture == 0 ? 1 : 0;
    p->ReservedField = 0;
    p->PlatformFormat = s.PlatformFormat;
    p->RenderTarget = s.RenderTarget;
    p->RenderTargetAlpha = s.RenderTargetAlpha;
    p->RenderTargetFloat = s.RenderTargetFloat;
    p->RenderTargetDepthBuffer = s.NoRenderTargetDepthBuffer == 0 ? 1 : 0;
    p->RenderTargetMipCount = s.RenderTargetMipCount;
    p->RenderTargetChannelCount = s.RenderTargetChannelCount;
    p->RenderTargetDepthBitDepth = s.RenderTargetDepthBitDepth;
    p->SampleCount = s.SampleCount;
    p->SampleQuality = s.SampleQuality;
    p->MipLevels = 0;
    p->UserMaxTextureSize = s.UserMaxTextureSize;
    p->SpareFlag = s.NotSpareFlag;
    p->NoAlphaFile = s.NoAlphaFile;
    p->NoPaletteTexture = s.NoPaletteTexture;
    p->KeepOnDeleteAll = 0;
    p->KeepUntilShutdown = s.NoAuxFlag;
    p->WantedHandle = s.WantedHandle;
    // The pointer and count are cleared before the copy is tried, so with no stored list, or after
    // a failed allocation, the parameters hold a consistent empty list.
    p->ExistingTexture = nullptr;
    p->DivHandles = nullptr;
    p->DivHandleCount = 0;
    if (s.DivHandles == nullptr || s.DivHandleCount <= 0) return;
    size_t bytes = static_cast<size_t>(s.DivHandleCount) * sizeof(int);
    p->DivHandles = static_cast<int*>(Memory_Alloc(bytes, HV_HERE));
    if (p->DivHandles == nullptr) {
        Log_AddFormatW(L"分割画像グラフィックハンドル値指定用配列のメモリ %dbyte の確保に失敗しました",
                       static_cast<int>(bytes));
        return;
    }
    memcpy(p->DivHandles, s.DivHandles, bytes);
    p->DivHandleCount = s.DivHandleCount;
}

// Runs the current settings through the same request and selection steps as a real creation, with
// the render-target flag forced on and cube maps off. The level count is passed as 1, so the size
// doesn't influence the result.
int Graphics_RenderTargetFormatIndexOfSize(int width, int height)
{
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParams(&param);
    param.RenderTarget = 1;
    param.CubeMap = 0;
    TEXTURE_FORMAT_REQUEST request = {};
    Graphics_BuildTextureFormatRequest(&request, &param, width, height, 0, 0, 0, 0, 1);
    return Graphics_SelectTextureFormatIndex(&request);
}

void Graphics_FillGraphSetupParamsForLoad(GRAPH_SETUP_PARAM* p)
{
    Graphics_FillGraphSetupParams(p);
    p->NoColorKeyConversion = Settings().NoColorKeyConversion;
    p->ColorKeyEdgeFill = Settings().ColorKeyEdgeFill;
    p->ColorKeyFromTopLeft = Settings().ColorKeyFromTopLeft;
}

// Sets fixed defaults that ignore the library-wide settings, for graphs that must not depend on
// what the user has set.
void Graphics_InitGraphSetupParams(GRAPH_SETUP_PARAM* p, int bits, int alpha, int colorKey)
{
    // These five fields survive the clearing below, so they must hold valid values before the
    // call; an uninitialised structure would carry garbage through.
    int* divHandles = p->DivHandles;
    int divCount = p->DivHandleCount;
    int noConversion = p->NoColorKeyConversion, edgeFill = p->ColorKeyEdgeFill, topLeft = p->ColorKeyFromTopLeft;
    memset(p, 0, sizeof(*p));
    p->DivHandles = divHandles;
    p->DivHandleCount = divCount;
    p->NoColorKeyConversion = noConversion;
    p->ColorKeyEdgeFill = edgeFill;
    p->ColorKeyFromTopLeft = topLeft;
    p->ColorKey = 0xFF00FF;
    p->ColorBitDepth = bits;
    p->UseColorKey = colorKey;
    p->EmptyGraphAlpha = alpha;
    p->ManagedTexture = 1;
    p->MipLevels = 1;
    p->SpareFlag = 1;
    p->NoAlphaFile = 1;
}

// Starts from the graph defaults without a colour key, then switches to an unmanaged render target
// whose alpha matches the requested one.
void Graphics_InitScreenSetupParams(GRAPH_SETUP_PARAM* p, int bits, int alpha)
{
    Graphics_InitGraphSetupParams(p, bits, alpha, 0);
    p->ManagedTexture = 0;
    p->RenderTarget = 1;
    p->RenderTargetAlpha = alpha;
}

// Prepares the load, movie and setup parts together. The clearing comes first because the fillers
// don't write every field. The setup part can own a division handle list, so release it before
// initialising the same structure again.
void Graphics_InitGraphCreateParam(GRAPH_CREATE_PARAM* param)
{
    memset(param, 0, sizeof(*param));
    BaseImage_InitLoadParam(&param->LoadParam, 0);
    Movie_InitOpenParam(&param->MovieParam);
    Graphics_FillGraphSetupParamsForLoad(&param->SetupParam);
    Graphics_GetNoRestoreSourceSetting(&param->NoRestoreSource);
}

// Frees the list made by Graphics_FillGraphSetupParams and clears pointer and count, so the
// structure no longer refers to freed memory.
void Graphics_ReleaseGraphSetupParams(GRAPH_SETUP_PARAM* param)
{
    Memory_Free(param->DivHandles);
    param->DivHandles = nullptr;
    param->DivHandleCount = 0;
}

int Graphics_GetNoRestoreSourceSetting(int* out)
{
    if (out != nullptr) *out = Settings().NoRestoreSource;
    return 0;
}

int Graphics_GetDivSizeCheckOff()
{
    return Settings().NoDivSizeCheck;
}

// ---------------------------------------------------------------------------
// Public settings.

int SetColorKeyRGB(int r, int g, int b)
{
    if (GetScreenBitDepth() == 8) return 0;
    uint32_t key = (static_cast<uint32_t>(r & 255) << 16) | (static_cast<uint32_t>(g & 255) << 8) |
                   static_cast<uint32_t>(b & 255);
    Settings().ColorKey = key;
    // The loader takes switch and key colour in one call, so its current switch is passed back to
    // leave it as it was. SetUseColorKey does the reverse.
    BaseImage_SetLoadColorKey(BaseImageState.UseColorKey, static_cast<int>(key));
    return 0;
}

// Null pointers are skipped, so a caller may ask for single components. On an 8-bit screen it
// returns -1 and leaves the outputs unwritten.
int GetColorKeyRGB(int* r, int* g, int* b)
{
    if (GetScreenBitDepth() == 8) return -1;
    uint32_t key = Settings().ColorKey;
    if (r != nullptr) *r = static_cast<int>((key >> 16) & 255);
    if (g != nullptr) *g = static_cast<int>((key >> 8) & 255);
    if (b != nullptr) *b = static_cast<int>(key & 255);
    return 0;
}

int SetGraphColorBitDepth(int bits)
{
    Settings().ColorBitDepth = bits;
    return 0;
}

int SetCreateGraphColorBitDepth(int bits)
{
    return SetGraphColorBitDepth(bits);
}

int GetGraphColorBitDepth()
{
    return Settings().ColorBitDepth;
}

int GetCreateGraphColorBitDepth()
{
    return GetGraphColorBitDepth();
}

int SetGraphChannelBitDepth(int bits)
{
    Settings().ChannelBitDepth = bits;
    return 0;
}

int GetGraphChannelBitDepth()
{
    return Settings().ChannelBitDepth;
}

int SetEmptyGraphAlpha(int flag)
{
    Settings().EmptyGraphAlpha = flag;
    return 0;
}

int SetCreateEmptyGraphAlpha(int flag)
{
    return SetEmptyGraphAlpha(flag);
}

int GetEmptyGraphAlpha()
{
    return Settings().EmptyGraphAlpha;
}

int GetCreateEmptyGraphAlpha()
{
    return GetEmptyGraphAlpha();
}

int SetUseColorKey(int flag)
{
    Settings().UseColorKey = flag;
    BaseImage_SetLoadColorKey(flag, BaseImageState.ColorKey);
    return 0;
}

int SetUseTransparentColor(int flag)
{
    return SetUseColorKey(flag);
}

int GetUseColorKey()
{
    return Settings().UseColorKey;
}

int GetUseTransparentColor()
{
    return GetUseColorKey();
}

int SetCreateCubeMapFlag(int flag)
{
    Settings().CubeMap = flag != 0 ? 1 : 0;
    return 0;
}

int GetCreateCubeMapFlag()
{
    return Settings().CubeMap;
}

int SetCreateBlendGraphFlag(int flag)
{
    Settings().IsBlendGraph = flag;
    return 0;
}

int GetCreateBlendGraphFlag()
{
    return Settings().IsBlendGraph;
}

int SetUnmanagedTextureFlag(int flag)
{
    Settings().NotManagedTexture = flag;
    return 0;
}

int GetUnmanagedTextureFlag()
{
    return Settings().NotManagedTexture;
}

// The value goes both into the settings, for later setup parameters, and straight to the platform
// layer, so the two stay in step.
int SetRenderTargetSurfaceFormat(int index)
{
    Settings().PlatformFormat = index;
    Graphics_Platform_SetGraphCreateFlag(index);
    return 0;
}

int GetRenderTargetSurfaceFormat()
{
    return Settings().PlatformFormat;
}

int SetCreateRenderTargetFlag(int flag)
{
    Settings().RenderTarget = flag;
    return 0;
}

int SetDrawableGraphFlag(int flag)
{
    return SetCreateRenderTargetFlag(flag);
}

int GetCreateRenderTargetFlag()
{
    return Settings().RenderTarget;
}

int SetRenderTargetAlpha(int flag)
{
    Settings().RenderTargetAlpha = flag;
    return 0;
}

int GetRenderTargetAlpha()
{
    return Settings().RenderTargetAlpha;
}

int SetRenderTargetFloat(int flag)
{
    Settings().RenderTargetFloat = flag;
    return 0;
}

int GetRenderTargetFloat()
{
    return Settings().RenderTargetFloat;
}

int SetRenderTargetDepthBuffer(int flag)
{
    Settings().NoRenderTargetDepthBuffer = flag == 0 ? 1 : 0;
    return 0;
}

int GetRenderTargetDepthBuffer()
{
    return Settings().NoRenderTargetDepthBuffer == 0 ? 1 : 0;
}

int SetRenderTargetMipLevels(int levels)
{
    Settings().RenderTargetMipCount = levels;
    return 0;
}

int GetRenderTargetMipLevels()
{
    return Settings().RenderTargetMipCount;
}

int SetRenderTargetChannelCount(int count)
{
    Settings().RenderTargetChannelCount = count;
    return 0;
}

int GetRenderTargetChannelCount()
{
    return Settings().RenderTargetChannelCount;
}

int SetRenderTargetDepthBitDepth(int bits)
{
    Settings().RenderTargetDepthBitDepth = bits;
    return 0;
}

int GetRenderTargetDepthBitDepth()
{
    // 0 stands for "not set" and is reported as 16. The filler copies the stored value itself, so
    // the setup parameters still receive 0.
    return Settings().RenderTargetDepthBitDepth == 0 ? 16 : Settings().RenderTargetDepthBitDepth;
}

int SetRenderTargetMultiSample(int count, int quality)
{
    // Only the upper end is limited: 32 samples become 16, while smaller values, including 0, are
    // stored unchanged.
    Settings().SampleCount = count > 16 ? 16 : count;
    Settings().SampleQuality = quality;
    return 0;
}

int SetDrawableGraphMultiSample(int count, int quality)
{
    return SetRenderTargetMultiSample(count, quality);
}

// The smallest power of two not below the size, limited to the largest one an int holds.
int SetMaxTextureSize(int size)
{
    // 0 is stored as 0, while a negative size becomes 1.
    if (size <= 0) {
        Settings().UserMaxTextureSize = size == 0 ? 0 : 1;
        return 0;
    }
    // A size of 1000 gives 1024, and 1024 stays 1024. The second condition stops the doubling at 2
    // to the power of 30, before it could overflow, so larger sizes end there.
    int value = 1;
    while (value < size && value <= INT_MAX / 2) value *= 2;
    Settings().UserMaxTextureSize = value;
    return 0;
}

int SetGraphSetupSpareFlag(int flag)
{
    Settings().NotSpareFlag = flag == 0 ? 1 : 0;
    return 0;
}

int SetUseAlphaImageFile(int flag)
{
    Settings().NoAlphaFile = flag == 0 ? 1 : 0;
    return 0;
}

int SetUsePaletteTexture(int flag)
{
    Settings().NoPaletteTexture = flag == 0 ? 1 : 0;
    return 0;
}

int SetGraphCreateAuxFlag(int flag)
{
    Settings().NoAuxFlag = flag == 0 ? 1 : 0;
    return 0;
}

int GetGraphCreateAuxFlag()
{
    return Settings().NoAuxFlag == 0 ? 1 : 0;
}

// The handle stays in the settings and is copied by each later fill until another call changes it.
int SetWantedGraphHandle(int handle)
{
    Settings().WantedHandle = handle;
    return 0;
}

int GetWantedGraphHandle()
{
    return Settings().WantedHandle;
}

// Stores its own copy, so the caller's array may go away afterwards. The old list is dropped
// first; a null array or a count of 0 or less therefore just clears the setting, and a failed
// allocation returns -1 with no list set.
int SetCreateDivGraphHandle(const int* handles, int count)
{
    Memory_Free(Settings().DivHandles);
    Settings().DivHandles = nullptr;
    Settings().DivHandleCount = 0;
    if (handles == nullptr || count <= 0) return 0;
    size_t bytes = static_cast<size_t>(count) * sizeof(int);
    int* copy = static_cast<int*>(Memory_Alloc(bytes, HV_HERE));
    if (copy == nullptr) {
        Log_AddFormatW(L"SetCreateDivGraphHandle の配列値保存用メモリ %dbyte の確保に失敗しました",
                       static_cast<int>(bytes));
        return -1;
    }
    memcpy(copy, handles, bytes);
    Settings().DivHandles = copy;
    Settings().DivHandleCount = count;
    return 0;
}

// Returns the number of stored handles, or 0 without a list. Call it with null first to learn the
// count, then with a buffer that has room for that many ints, as the size isn't checked here.
int QueryCreateDivGraphHandles(int* buffer)
{
    if (Settings().DivHandles == nullptr || Settings().DivHandleCount <= 0) return 0;
    if (buffer != nullptr) memcpy(buffer, Settings().DivHandles, static_cast<size_t>(Settings().DivHandleCount) * 4);
    return Settings().DivHandleCount;
}

int SetColorKeyConversion(int flag)
{
    Settings().NoColorKeyConversion = flag == 0 ? 1 : 0;
    return 0;
}

int SetColorKeyEdgeFill(int flag)
{
    Settings().ColorKeyEdgeFill = flag;
    return 0;
}

int SetColorKeyFromTopLeft(int flag)
{
    Settings().ColorKeyFromTopLeft = flag;
    return 0;
}

int SetKeepGraphRestoreSource(int flag)
{
    Settings().NoRestoreSource = flag == 0 ? 1 : 0;
    return 0;
}

int GetKeepGraphRestoreSource()
{
    return Settings().NoRestoreSource == 0 ? 1 : 0;
}

int SetCheckDivGraphSize(int flag)
{
    Settings().NoDivSizeCheck = flag == 0 ? 1 : 0;
    return 0;
}

int GetCheckDivGraphSize()
{
    return Settings().NoDivSizeCheck;
}

// This setter and the next two bypass the settings record and go directly to the platform layer,
// so the setup parameters don't carry their values.
int SetUseShadersOnD3D9(int flag)
{
    Graphics_Platform_SetD3D9UseShaders(flag);
    return 0;
}

int SetModifiedGraphDrawMode(int value)
{
    Graphics_Platform_SetQuadMappingMode(value);
    return 0;
}

int SetForceAlternate3DShaders(int value)
{
    Graphics_Platform_SetAlternate3DShaders(value);
    return 0;
}

int SetGraphCreateStub(int)
{
    return 0;
}

int QueryGraphCreateStub(int*, int*)
{
    return 0;
}

} // namespace Harvo

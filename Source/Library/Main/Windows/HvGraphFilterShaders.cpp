// The filter shader names and choices both Direct3D back-ends share (see
// HvGraphFilterShaders.h). Keeps no state.
// Calls: ../HvGraphicsGraph, ../HvGraphicsGraphCreate, ../HvHandle; reads the
// records of ../HvGraphFilter.
#include "HvGraphFilterShaders.h"

#include "HvChar.h"
#include "HvGraphics.h"
#include "HvHandle.h"
#include "HvLog.h"
#include "HvString.h"
#include "Public/HarvoGraph.h"

namespace Harvo {

// The second half repeats the first in premultiplied form, 17 entries on: index 2 is
// BasBF_Multiple.pso and 2 + 17 = 19 is BasBF_Multiple_PMA.pso. The order must follow the enum,
// nulls included, since a missing entry would shift all later names.
const char* const GRAPH_FILTER_BLEND_NAMES[IMAGE_BLEND_NUM] = {
    "BasBF_Normal.pso", nullptr, "BasBF_Multiple.pso", "BasBF_Difference.pso", "BasBF_Add.pso",
    "BasBF_Screen.pso", "BasBF_Overlay.pso", "BasBF_Dodge.pso", "BasBF_Burn.pso", "BasBF_Darken.pso",
    "BasBF_Lighten.pso", "BasBF_SoftLight.pso", "BasBF_HardLight.pso", "BasBF_Exclusion.pso",
    "BasBF_Normal_AlphaCh.pso", "BasBF_Add_AlphaCh.pso", "BasBF_Multiple_AOnly.pso",
    "BasBF_Normal_PMA.pso", nullptr, "BasBF_Multiple_PMA.pso", "BasBF_Difference_PMA.pso", "BasBF_Add_PMA.pso",
    "BasBF_Screen_PMA.pso", "BasBF_Overlay_PMA.pso", "BasBF_Dodge_PMA.pso", "BasBF_Burn_PMA.pso",
    "BasBF_Darken_PMA.pso", "BasBF_Lighten_PMA.pso", "BasBF_SoftLight_PMA.pso", "BasBF_HardLight_PMA.pso",
    "BasBF_Exclusion_PMA.pso", "BasBF_Normal_AlphaCh_PMA.pso", "BasBF_Add_AlphaCh_PMA.pso",
    "BasBF_Multiple_AOnly_PMA.pso",
};

const char* const GRAPH_FILTER_BRIGHT_CLIP_NAMES[8] = {
    "BrightClipLess.pso", "BrightClipLess_PMA.pso", "BrightClipFillLess.pso", "BrightClipFillLess_PMA.pso",
    "BrightClipGreater.pso", "BrightClipGreater_PMA.pso", "BrightClipFillGreater.pso",
    "BrightClipFillGreater_PMA.pso",
};

const char* const GRAPH_FILTER_GAUSS_NAMES[3] = {"Gauss_08Pixel_PS.pso", "Gauss_16Pixel_PS.pso",
                                                 "Gauss_32Pixel_PS.pso"};
const char* const GRAPH_FILTER_DOWN_SCALE_NAMES[3] = {"DownScaleX2.pso", "DownScaleX4.pso", "DownScaleX8.pso"};
const char* const GRAPH_FILTER_GRADIENT_MAP_NAMES[4] = {"GradientMap.pso", "GradientMap_PMA.pso",
                                                        "GradientMapRev.pso", "GradientMapRev_PMA.pso"};
const char* const GRAPH_FILTER_YUV_NAMES[4] = {"Y2uv2ToRgb.pso", "Y2uv1ToRgb.pso", "Y2uv2ToRgb_RRA.pso",
                                               "Y2uv1ToRgb_RRA.pso"};

namespace {

const char* const CHANNEL_LETTERS[4] = {"R", "G", "B", "A"};
// Each base starts a run of cache slots that must not overlap the next: the general shader takes
// 84 and 85, the ordered patterns 86 to 93, the grey ones 94 to 117 and the table 126 to 637.
const int RGBA_MIX_GENERAL_SLOT = 84;
const int RGBA_MIX_ORDERED_SLOT = 86;
const int RGBA_MIX_GREY_SLOT = 94;
const int RGBA_MIX_TABLE_SLOT = 126;
const int CODE_UTF16 = 1200;
const int PIXEL_SHADER = 1;

} // namespace

int GraphFilter_GaussIndex(int pixelWidth)
{
    return pixelWidth == 16 ? 1 : pixelWidth == 32 ? 2 : 0;
}

int GraphFilter_DownScaleIndex(int divisor)
{
    // A divisor other than 4 or 8 falls back to the x2 shader.
    return divisor == 4 ? 1 : divisor == 8 ? 2 : 0;
}

int GraphFilter_BrightClipIndex(int compare, int fill, int pm)
{
    // Compare 5 picks the "greater" half, and other values the "less" half. Compare 5 with fill 1
    // and pm 0 gives 4 + 2 + 0 = 6, BrightClipFillGreater.pso.
    return (compare == 5 ? 4 : 0) + (fill == 1 ? 2 : 0) + (pm ? 1 : 0);
}

int GraphFilter_IsYuvRra(int kind)
{
    return kind == IMAGE_FILTER_Y2UV2_TO_RGB_RRA || kind == IMAGE_FILTER_Y2UV1_TO_RGB_RRA ? 1 : 0;
}

// Starts from the general shader and replaces it where the selectors fit the table or a named
// pattern. Selectors 0 to 3 are the source's R, G, B, A and 4 to 7 the blend graph's. pm is added
// to slot numbers, so it must be 0 or 1.
void GraphFilter_ChooseRgbaMix(int sr, int sg, int sb, int sa, int pm, GRAPH_FILTER_RGBA_MIX_CHOICE* out)
{
    *out = GRAPH_FILTER_RGBA_MIX_CHOICE{{sr, sg, sb, sa}, 0, RGBA_MIX_GENERAL_SLOT + pm, -1, 0, ""};
    int* s = out->Selectors;
    const bool inRange = sr >= 0 && sg >= 0 && sb >= 0 && sa >= 0 && sr < 8 && sg < 8 && sb < 8 && sa < 8;
    String_FormatBounded(out->Name, sizeof(out->Name), "%s", pm ? "RGBAMix_Base_PMA.pso" : "RGBAMix_Base.pso");
    if (!inRange) return;
    const bool allSource = sr < 4 && sg < 4 && sb < 4 && sa < 4;
    const bool allBlend = sr >= 4 && sg >= 4 && sb >= 4 && sa >= 4;
    if (allSource || allBlend) {
        if (allBlend) {
            // With all four channels from the blend graph, swapping the images lets the
            // source-only table serve: 4,5,6,7 becomes 0,1,2,3.
            out->Swap = 1;
            for (int i = 0; i < 4; i++) s[i] -= 4;
        }
        // The selectors are base-4 digits with pm as the lowest bit. 0,1,2,3 without pm gives 0 +
        // 32 + 16 + 6 = 54, so slot 126 + 54 = 180.
        out->Table = s[0] * 128 + s[1] * 32 + s[2] * 8 + s[3] * 2 + pm;
        out->Slot = RGBA_MIX_TABLE_SLOT + out->Table;
        out->Name[0] = '\0';
        return;
    }
    // Alpha spread over all three colours (3 or 7) has no named pattern and stays with the general
    // shader.
    const bool grey = sr == sg && sg == sb && sr != 3 && sr != 7;
    const bool ordered = (sr == 0 && sg == 1 && sb == 2) || (sr == 4 && sg == 5 && sb == 6);
    // The patterns take colour from one image and alpha from the other.
    if (!(grey || ordered) || (s[0] < 4) == (s[3] < 4)) return;
    // The names exist for colour from the source alone, so the opposite case is turned round.
    // 4,5,6,3 becomes 0,1,2,7 with Swap set: RGBAMix_SRSGSBBA.pso, slot 86 + 3 * 2 = 92 without
    // pm.
    if (s[0] >= 4) {
        out->Swap = 1;
        for (int i = 0; i < 3; i++) s[i] -= 4;
        s[3] += 4;
    }
    String_FormatBounded(out->Name, sizeof(out->Name), "RGBAMix_S%sS%sS%sB%s%s.pso", CHANNEL_LETTERS[s[0]],
                         CHANNEL_LETTERS[s[1]], CHANNEL_LETTERS[s[2]], CHANNEL_LETTERS[s[3] - 4], pm ? "_PMA" : "");
    out->Pattern = 1;
    out->Slot = grey ? RGBA_MIX_GREY_SLOT + s[0] * 8 + (s[3] - 4) * 2 + pm
                     : RGBA_MIX_ORDERED_SLOT + (s[3] - 4) * 2 + pm;
}

int GraphFilter_CachedShader(int slot, const char* name, int patternName, int (*load)(const char* name, int kind))
{
    int& entry = GraphFilterState.Cache[slot];
    // A negative entry means empty. A failed load leaves it so, and the next call tries, and logs,
    // again.
    if (entry >= 0) return entry;
    entry = load(name, PIXEL_SHADER);
    if (entry >= 0) {
        // The address of the cache entry itself is handed over, so the entry must stay in place
        // while the shader lives.
        Handle_SetDeleteFlagPointer(entry, &entry);
        return entry;
    }
    entry = -1;
    wchar_t wide[64] = {};
    CharCode_ConvertString(name, -1, CHAR_CODE_LATIN1, wide, sizeof(wide), CODE_UTF16);
    Log_AddFormatW(patternName ? L"RGBAMixS フィルター用シェーダーの作成に失敗しました %s"
                               : L"フィルター用シェーダーの作成に失敗しました %s",
                   wide);
    return -1;
}

int GraphFilter_KeepTableShader(int slot, int shader)
{
    int& entry = GraphFilterState.Cache[slot];
    if (shader < 0) {
        entry = -1;
        Log_AddFormatW(L"RGBAMixS フィルター用シェーダーの作成に失敗しました");
        return -1;
    }
    entry = shader;
    Handle_SetDeleteFlagPointer(entry, &entry);
    return entry;
}

int GraphFilter_SizeExponent(int size)
{
    // 640 gives 10, as 512 is too small and 1024 is enough. Sizes of 0 and 1 give 0, and sizes
    // above 131072 stop at 17.
    int e = 0;
    while (e < 17 && (1u << e) < static_cast<unsigned>(size)) e++;
    return e;
}

// Takes exponents, as GraphFilter_SizeExponent returns them, not pixel sizes. An empty cell holds
// 0 here, unlike the shader cache, where it is -1.
int GraphFilter_CreateWorkTarget(int* cell, const GRAPH_SETUP_PARAM* param, int we, int he)
{
    *cell = Graphics_CreateEmptyGraph(param, 1 << we, 1 << he, 0, 0, 0, 0, 0);
    if (*cell < 0) {
        Log_AddFormatW(L"作業用描画可能テクスチャの作成に失敗しました Size:%dx%d", 1 << we, 1 << he);
        *cell = 0;
        return -1;
    }
    Handle_SetDeleteFlagPointer(*cell, cell);
    return *cell;
}

void GraphFilter_YuvFractions(int luma, int chroma, float* yu, float* yv, float* cu, float* cv)
{
    // Texture sizes start at 1 so that a missing chroma graph divides 0 by 1 and yields 0. A
    // 640x480 graph in a 1024x512 texture gives 0.625 and 0.9375.
    int lw = 0, lh = 0, ltw = 1, lth = 1, cw = 0, ch = 0, ctw = 1, cth = 1;
    QueryGraphSize(luma, &lw, &lh);
    QueryGraphTextureSize(luma, &ltw, &lth);
    if (chroma >= 0) {
        QueryGraphSize(chroma, &cw, &ch);
        QueryGraphTextureSize(chroma, &ctw, &cth);
    }
    *yu = static_cast<float>(lw) / ltw;
    *yv = static_cast<float>(lh) / lth;
    *cu = static_cast<float>(cw) / ctw;
    *cv = static_cast<float>(ch) / cth;
}

void GraphFilter_SwapSourceAndBlend(GRAPH_FILTER_INFO* info)
{
    const int t = info->Source;
    info->Source = info->BlendGraph;
    info->BlendGraph = t;
}

int GraphFilter_ResampleTexelOffsets(int lanczos, float offsets[8][2])
{
    // Clears all eight pairs first, because the Lanczos branch fills just six.
    for (int k = 0; k < 8; k++) offsets[k][0] = offsets[k][1] = 0.0f;
    if (lanczos) {
        for (int k = 0; k < 6; k++) {
            offsets[k][0] = -0.5f;
            // Rows run from -2.5 to 2.5, centred on the sampled position.
            offsets[k][1] = k - 2.5f;
        }
        return 6;
    }
    for (int k = 0; k < 4; k++) {
        // Entries 0 to 3 are the column at -1.5 and 4 to 7 the one at -0.5, both with rows -1.5 to
        // 1.5.
        offsets[k][0] = -1.5f;
        offsets[4 + k][0] = -0.5f;
        offsets[k][1] = offsets[4 + k][1] = k - 1.5f;
    }
    return 8;
}

} // namespace Harvo

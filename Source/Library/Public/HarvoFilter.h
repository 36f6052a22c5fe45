// Public functions: filters (one graph in, one graph out) and blends (a source
// graph and a blend graph combined into a destination graph) over graphs. The
// kind's parameters follow the fixed arguments, ints unless a kind says
// double; every call has a twin with the suffix Va that takes a va_list. The
// destination may be -2, the current draw screen. Results are 0 on success
// (also when the rectangle clips away) and -1 on failure.
#pragma once

#include <cstdarg>

namespace Harvo {

// Filter kinds and their parameters, in order.
enum IMAGE_FILTER_KIND {
    IMAGE_FILTER_MONO = 0,                // Cb, Cr (-255 to 255)
    IMAGE_FILTER_GAUSS = 1,               // pixel width (8, 16, 32), strength in hundredths
    IMAGE_FILTER_DOWN_SCALE = 2,          // divisor (2, 4, 8)
    IMAGE_FILTER_BRIGHT_CLIP = 3,         // compare (2 less, 5 greater), threshold, fill flag[, colour, alpha]
    IMAGE_FILTER_BRIGHTNESS_SCALE = 4,    // minimum, maximum
    IMAGE_FILTER_HSB = 5,                 // type (0 shift, 1 set hue), hue in degrees, saturation, brightness
    IMAGE_FILTER_INVERT = 6,              // none
    IMAGE_FILTER_LEVEL = 7,               // input minimum, input maximum, gamma in hundredths, output min, max
    IMAGE_FILTER_TWO_COLOR = 8,           // threshold, dark colour, dark alpha, bright colour, bright alpha
    IMAGE_FILTER_GRADIENT_MAP = 9,        // gradient graph, reverse flag
    IMAGE_FILTER_REPLACEMENT = 10,        // from r, g, b, a, to r, g, b, a
    IMAGE_FILTER_PREMULTIPLIED_ALPHA = 11,
    IMAGE_FILTER_INTERPOLATED_ALPHA = 12,
    IMAGE_FILTER_Y2UV2_TO_RGB = 13,
    IMAGE_FILTER_Y2UV1_TO_RGB = 14,       // chroma graph
    IMAGE_FILTER_Y2UV2_TO_RGB_RRA = 15,
    IMAGE_FILTER_Y2UV1_TO_RGB_RRA = 16,   // chroma graph
    IMAGE_FILTER_BICUBIC = 17,            // output width, output height (hardware only)
    IMAGE_FILTER_LANCZOS3 = 18,           // output width, output height (hardware only)
    IMAGE_FILTER_SSAO = 19,               // graph, four doubles, colour, double (hardware only)
    IMAGE_FILTER_FLOAT_COLOR_SCALE = 20,  // eight doubles (hardware only)
    IMAGE_FILTER_BRIGHT_CLIP_PMA = 21,    // 21 to 28: premultiplied-alpha forms of 3 to 10
    IMAGE_FILTER_BRIGHTNESS_SCALE_PMA = 22,
    IMAGE_FILTER_HSB_PMA = 23,
    IMAGE_FILTER_INVERT_PMA = 24,
    IMAGE_FILTER_LEVEL_PMA = 25,
    IMAGE_FILTER_TWO_COLOR_PMA = 26,
    IMAGE_FILTER_GRADIENT_MAP_PMA = 27,
    IMAGE_FILTER_REPLACEMENT_PMA = 28,
    IMAGE_FILTER_NUM = 29,
};

// Blend kinds; only the RGBA mix reads parameters (four channel selectors 0-7:
// 0-3 the source's red, green, blue, alpha, 4-7 the blend graph's).
enum IMAGE_BLEND_KIND {
    IMAGE_BLEND_NORMAL = 0,
    IMAGE_BLEND_RGBA_MIX = 1,
    IMAGE_BLEND_MULTIPLE = 2,
    IMAGE_BLEND_DIFFERENCE = 3,
    IMAGE_BLEND_ADD = 4,
    IMAGE_BLEND_SCREEN = 5,
    IMAGE_BLEND_OVERLAY = 6,
    IMAGE_BLEND_DODGE = 7,
    IMAGE_BLEND_BURN = 8,
    IMAGE_BLEND_DARKEN = 9,
    IMAGE_BLEND_LIGHTEN = 10,
    IMAGE_BLEND_SOFT_LIGHT = 11,
    IMAGE_BLEND_HARD_LIGHT = 12,
    IMAGE_BLEND_EXCLUSION = 13,
    IMAGE_BLEND_NORMAL_ALPHA_CH = 14,
    IMAGE_BLEND_ADD_ALPHA_CH = 15,
    IMAGE_BLEND_MULTIPLE_A_ONLY = 16,
    IMAGE_BLEND_NORMAL_PMA = 17,  // 17 to 33: premultiplied-alpha forms of 0 to 16
    IMAGE_BLEND_RGBA_MIX_PMA = 18,
    IMAGE_BLEND_MULTIPLE_PMA = 19,
    IMAGE_BLEND_DIFFERENCE_PMA = 20,
    IMAGE_BLEND_ADD_PMA = 21,
    IMAGE_BLEND_SCREEN_PMA = 22,
    IMAGE_BLEND_OVERLAY_PMA = 23,
    IMAGE_BLEND_DODGE_PMA = 24,
    IMAGE_BLEND_BURN_PMA = 25,
    IMAGE_BLEND_DARKEN_PMA = 26,
    IMAGE_BLEND_LIGHTEN_PMA = 27,
    IMAGE_BLEND_SOFT_LIGHT_PMA = 28,
    IMAGE_BLEND_HARD_LIGHT_PMA = 29,
    IMAGE_BLEND_EXCLUSION_PMA = 30,
    IMAGE_BLEND_NORMAL_ALPHA_CH_PMA = 31,
    IMAGE_BLEND_ADD_ALPHA_CH_PMA = 32,
    IMAGE_BLEND_MULTIPLE_A_ONLY_PMA = 33,
    IMAGE_BLEND_NUM = 34,
};

// The whole graph in place.
int ApplyGraphFilter(int graph, int kind, ...);
int ApplyGraphFilterVa(int graph, int kind, va_list args);
// The whole source graph into the destination at (0, 0).
int ApplyGraphFilterTo(int source, int destination, int kind, ...);
int ApplyGraphFilterToVa(int source, int destination, int kind, va_list args);
// The source rectangle (x2, y2 exclusive) into the destination at (destX, destY).
int ApplyGraphFilterRect(int source, int destination, int x1, int y1, int x2, int y2, int destX, int destY, int kind,
                         ...);
int ApplyGraphFilterRectVa(int source, int destination, int x1, int y1, int x2, int y2, int destX, int destY,
                           int kind, va_list args);

// Blend ratio 0 to 255 (values outside are limited).
int ApplyGraphBlend(int graph, int blendGraph, int ratio, int kind, ...);
int ApplyGraphBlendVa(int graph, int blendGraph, int ratio, int kind, va_list args);
int ApplyGraphBlendTo(int source, int blendGraph, int destination, int ratio, int kind, ...);
int ApplyGraphBlendToVa(int source, int blendGraph, int destination, int ratio, int kind, va_list args);
// The blend graph is read from (blendX, blendY) by the hardware passes.
int ApplyGraphBlendRect(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2, int blendX,
                        int blendY, int destX, int destY, int ratio, int kind, ...);
int ApplyGraphBlendRectVa(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2, int blendX,
                          int blendY, int destX, int destY, int ratio, int kind, va_list args);
// The hardware passes stretch the blend rectangle over the source rectangle.
int ApplyGraphBlendRectStretch(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2,
                               int blendX1, int blendY1, int blendX2, int blendY2, int destX, int destY, int ratio,
                               int kind, ...);
int ApplyGraphBlendRectStretchVa(int source, int blendGraph, int destination, int x1, int y1, int x2, int y2,
                                 int blendX1, int blendY1, int blendX2, int blendY2, int destX, int destY, int ratio,
                                 int kind, va_list args);

// Non-zero samples the hardware passes' sources bilinearly (the default); 0.
int SetGraphFilterBilinearSampling(int flag);
// 1 alpha-blends the hardware passes' results into the destination; 0 or 1, else -1.
int SetGraphFilterAlphaBlendOutput(int flag);

} // namespace Harvo

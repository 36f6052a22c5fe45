// Built-in textures: graphs the back-ends draw through when no application
// graph provides a texture, made on first use from pixels built into the
// library and kept in BuiltinTextureHandles of GRAPHICS_DRAW_STATE, which the
// handle manager sets to -1 when the graph goes. Calls the graph module.
#include "HvGraphicsShader.h"

#include "HvGraphicsGraph.h"
#include "Public/HarvoGraph.h"

#include <cstring>

namespace Harvo {

namespace {

const int WHITE_TEXTURE_ENTRY = 0;
const int WHITE_TEXTURE_SIZE = 8;
const uint32_t BUILTIN_COLOR_KEY = 0xFF00FF;

// Makes the graph of an A8R8G8B8 image filled with one byte value into the entry; the entry or -1.
int MakeFilledTexture(int entry, int size, uint8_t value)
{
    int& handle = GraphicsDrawState.BuiltinTextureHandles[entry];
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(size, size, &image) < 0) {
        handle = -1;
        return -1;
    }
    uint8_t* pixels = static_cast<uint8_t*>(image.GraphData);
    for (int y = 0; y < size; y++) std::memset(pixels + y * image.Pitch, value, static_cast<size_t>(size) * 4);
    GRAPH_CREATE_PARAM param = {};
    Graphics_InitGraphCreateParam(&param);
    Graphics_InitGraphSetupParams(&param.SetupParam, 16, 1, 0);
    param.SetupParam.ColorKey = BUILTIN_COLOR_KEY;
    handle = Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &image, nullptr, 1, 0, 0, 0);
    BaseImage_Free(&image);
    if (handle < 0) return handle = -1;
    Handle_SetDeleteFlagPointer(handle, &handle);
    SetGraphDiscardOnDeviceLost(handle, 1);
    return handle;
}

} // namespace

int Graphics_GetWhiteTexture()
{
    int handle = GraphicsDrawState.BuiltinTextureHandles[WHITE_TEXTURE_ENTRY];
    if (handle > 0) return handle;
    return MakeFilledTexture(WHITE_TEXTURE_ENTRY, WHITE_TEXTURE_SIZE, 0xFF);
}

} // namespace Harvo

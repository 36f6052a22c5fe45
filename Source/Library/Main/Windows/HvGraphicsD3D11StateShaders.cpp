// The built-in shader objects and input layouts as the drawing half binds
// them: batch layouts, the fixed-function pixel-shader tables and the
// simple-transfer shaders. Reads the built-in shader module's objects.
// Calls: no other module; reads the records of HvGraphicsD3D11InputLayout,
// HvGraphicsD3D11Shader.
#include "HvGraphicsD3D11State.h"

namespace Harvo {

ID3D11VertexShader* Graphics_D3D11_BatchVertexShader(int layout)
{
    return D3D11BuiltinShaders.StandardVS[layout];
}

ID3D11InputLayout* Graphics_D3D11_BatchInputLayout(int layout)
{
    return D3D11InputLayouts.Standard[layout];
}

ID3D11PixelShader* Graphics_D3D11_UntexturedPixelShader(int kind, int alphaTest)
{
    return D3D11BuiltinShaders.NoTexturePS[kind][alphaTest];
}

ID3D11PixelShader* Graphics_D3D11_TexturedPixelShader(int slice, int kind, int optionA, int alphaFree, int alphaTest)
{
    return D3D11BuiltinShaders.TexturePS[slice][kind][optionA][alphaFree][alphaTest];
}

ID3D11PixelShader* Graphics_D3D11_UntestedPixelShader(int slice, int kind, int optionA, int alphaFree)
{
    if (slice > 0) return nullptr;
    return slice < 0 ? D3D11BuiltinShaders.UntestedNoTexturePS[kind]
                     : D3D11BuiltinShaders.UntestedTexturePS[kind][optionA][alphaFree];
}

ID3D11VertexShader* Graphics_D3D11_SimpleTransferVertexShader(int custom)
{
    return custom ? D3D11BuiltinShaders.SimpleTransferTex8VS[0] : D3D11BuiltinShaders.SimpleTransferVS[0];
}

ID3D11PixelShader* Graphics_D3D11_SimpleTransferPixelShader()
{
    return D3D11BuiltinShaders.SimpleTransferPS[0];
}

ID3D11InputLayout* Graphics_D3D11_SimpleTransferInputLayout(int custom)
{
    return custom ? D3D11InputLayouts.SimpleTransferTex8 : D3D11InputLayouts.SimpleTransfer;
}

int Graphics_D3D11_ShadersAvailable()
{
    return D3D11BuiltinShaders.Initialized;
}

} // namespace Harvo

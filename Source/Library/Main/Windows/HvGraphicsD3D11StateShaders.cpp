// The built-in shader objects and input layouts as the drawing half binds
// them: batch layouts, the fixed-function pixel-shader tables and the
// simple-transfer shaders. Reads the built-in shader module's objects when it
// is part of the build; without it every answer is null and nothing draws.
#include "../HvGraphicsD3D11State.h"

namespace Harvo {

ID3D11VertexShader* Graphics_D3D11_BatchVertexShader(int layout)
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return D3D11BuiltinShaders.StandardVS[layout];
#else
    (void)layout;
    return nullptr;
#endif
}

ID3D11InputLayout* Graphics_D3D11_BatchInputLayout(int layout)
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return D3D11InputLayouts.Standard[layout];
#else
    (void)layout;
    return nullptr;
#endif
}

ID3D11PixelShader* Graphics_D3D11_UntexturedPixelShader(int kind, int alphaTest)
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return D3D11BuiltinShaders.NoTexturePS[kind][alphaTest];
#else
    (void)kind;
    (void)alphaTest;
    return nullptr;
#endif
}

ID3D11PixelShader* Graphics_D3D11_TexturedPixelShader(int slice, int kind, int optionA, int alphaFree, int alphaTest)
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return D3D11BuiltinShaders.TexturePS[slice][kind][optionA][alphaFree][alphaTest];
#else
    (void)slice;
    (void)kind;
    (void)optionA;
    (void)alphaFree;
    (void)alphaTest;
    return nullptr;
#endif
}

ID3D11VertexShader* Graphics_D3D11_SimpleTransferVertexShader(int custom)
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return custom ? D3D11BuiltinShaders.SimpleTransferTex8VS[0] : D3D11BuiltinShaders.SimpleTransferVS[0];
#else
    (void)custom;
    return nullptr;
#endif
}

ID3D11PixelShader* Graphics_D3D11_SimpleTransferPixelShader()
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return D3D11BuiltinShaders.SimpleTransferPS[0];
#else
    return nullptr;
#endif
}

ID3D11InputLayout* Graphics_D3D11_SimpleTransferInputLayout(int custom)
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return custom ? D3D11InputLayouts.SimpleTransferTex8 : D3D11InputLayouts.SimpleTransfer;
#else
    (void)custom;
    return nullptr;
#endif
}

int Graphics_D3D11_ShadersAvailable()
{
#if HV_D3D11_HAS_BUILTIN_SHADERS
    return D3D11BuiltinShaders.Initialized;
#else
    return 0;
#endif
}

} // namespace Harvo

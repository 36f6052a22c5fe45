// Shared by the Direct3D 11 benchmark programs: the start in a 1280 x 720
// window, the clock, waiting for the device, a plain vertex and pixel shader
// pair compiled from HLSL text (and the textured pair with its vertex), what
// the library had bound for a draw, for plain loops that borrow pieces of it,
// and the read-back of the draw target to compare pictures.
#pragma once

#include "Harvo.h"
#include "HvBenchCommon.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11State.h"
#include "HvWindow.h"

#include <d3dcompiler.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace HarvoBench {

// The library started windowed at 1280 x 720 on Direct3D 11, and the screen size it got; false
// (said on the output) without a device.
inline bool StartOnDirect3D11(int* width, int* height)
{
    return StartWindowed(width, height, "no Direct3D 11 device", [] { return Harvo::D3D11_IsDeviceCreated() != 0; });
}

// Waits until the device has carried out everything sent so far.
inline void FinishGpu(ID3D11Device* device, ID3D11DeviceContext* context)
{
    D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    if (device->CreateQuery(&desc, &query) < 0) return;
    context->End(query);
    BOOL done = FALSE;
    while (context->GetData(query, &done, sizeof(done), 0) != S_OK || !done) {
    }
    query->Release();
}

// The entry points VS and PS of the source, compiled for shader model 4 by the system's compiler,
// with the input layout of the vertex shader. Release frees what was made.
struct PLAIN_SHADERS {
    HMODULE Compiler = nullptr;
    ID3D11VertexShader* VS = nullptr;
    ID3D11PixelShader* PS = nullptr;
    ID3D11InputLayout* Layout = nullptr;

    bool Create(const char* source, const D3D11_INPUT_ELEMENT_DESC* elements, UINT elementCount)
    {
        typedef HRESULT(WINAPI * COMPILE)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*, ID3DInclude*, LPCSTR,
                                          LPCSTR, UINT, UINT, ID3DBlob**, ID3DBlob**);
        Compiler = LoadLibraryA("d3dcompiler_47.dll");
        FARPROC entry = Compiler != nullptr ? GetProcAddress(Compiler, "D3DCompile") : nullptr;
        COMPILE compile = nullptr;
        std::memcpy(&compile, &entry, sizeof(compile));
        if (compile == nullptr) return false;
        ID3DBlob* vsCode = nullptr;
        ID3DBlob* psCode = nullptr;
        size_t length = std::strlen(source);
        bool compiled =
            compile(source, length, nullptr, nullptr, nullptr, "VS", "vs_4_0", 0, 0, &vsCode, nullptr) >= 0 &&
            compile(source, length, nullptr, nullptr, nullptr, "PS", "ps_4_0", 0, 0, &psCode, nullptr) >= 0;
        if (compiled) {
            CreateFromCode(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), psCode->GetBufferPointer(),
                           psCode->GetBufferSize(), elements, elementCount);
        }
        if (vsCode != nullptr) vsCode->Release();
        if (psCode != nullptr) psCode->Release();
        return VS != nullptr && PS != nullptr && Layout != nullptr;
    }

    // The pair from code compiled beforehand, with the input layout of the vertex shader.
    bool CreateFromCode(const void* vsCode, size_t vsSize, const void* psCode, size_t psSize,
                        const D3D11_INPUT_ELEMENT_DESC* elements, UINT elementCount)
    {
        ID3D11Device* device = Harvo::D3D11_GetDevice();
        device->CreateVertexShader(vsCode, vsSize, nullptr, &VS);
        device->CreatePixelShader(psCode, psSize, nullptr, &PS);
        device->CreateInputLayout(elements, elementCount, vsCode, vsSize, &Layout);
        return VS != nullptr && PS != nullptr && Layout != nullptr;
    }

    // Draw target 0 of the library, the whole screen as viewport, and the pair with its layout over
    // the triangle list in the vertex buffer; no depth buffer, default rasteriser.
    void Bind(ID3D11Buffer* buffer, UINT stride, int width, int height) const
    {
        ID3D11DeviceContext* context = Harvo::D3D11_GetImmediateContext();
        ID3D11RenderTargetView* target = Harvo::D3D11State.TargetViews[0];
        context->OMSetRenderTargets(1, &target, nullptr);
        D3D11_VIEWPORT viewport = {0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetInputLayout(Layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        UINT offset = 0;
        context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        context->VSSetShader(VS, nullptr, 0);
        context->GSSetShader(nullptr, nullptr, 0);
        context->PSSetShader(PS, nullptr, 0);
        context->RSSetState(nullptr);
    }

    void Release()
    {
        if (Layout != nullptr) Layout->Release();
        if (PS != nullptr) PS->Release();
        if (VS != nullptr) VS->Release();
        if (Compiler != nullptr) FreeLibrary(Compiler);
        Layout = nullptr;
        PS = nullptr;
        VS = nullptr;
        Compiler = nullptr;
    }
};

// The plain textured pair: clip-space position, texture coordinate and colour in, the texel times
// the colour out (with the outputs the library's pixel shader reads, for the variants that borrow it).
const char* const PlainTexturedShader =
    "Texture2D t : register(t0); SamplerState s : register(s0);"
    "struct V { float2 p : POSITION; float2 uv : TEXCOORD; float4 c : COLOR; };"
    "struct P { float4 p : SV_POSITION; float4 c : COLOR0; float4 s : COLOR1; float2 uv : TEXCOORD0;"
    " float2 uv1 : TEXCOORD1; };"
    "P VS(V v) { P o; o.p = float4(v.p, 0, 1); o.c = v.c; o.s = 0; o.uv = v.uv; o.uv1 = 0; return o; }"
    "float4 PS(P p) : SV_TARGET { return t.Sample(s, p.uv) * p.c; }";

struct PLAIN_VERTEX {
    float X, Y, U, V;
    uint32_t Color;
};

const D3D11_INPUT_ELEMENT_DESC PlainVertexElements[3] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};

// What the library had bound for its last draw (texture, sampler, blend state, shaders, input
// layout, targets with the depth buffer, rasteriser and depth state), taken over as they are; the
// constant buffers it left bound stay bound.
struct LIBRARY_BINDINGS {
    ID3D11PixelShader* PixelShader = nullptr;
    ID3D11VertexShader* VertexShader = nullptr;
    ID3D11InputLayout* Layout = nullptr;
    ID3D11ShaderResourceView* Texture = nullptr;
    ID3D11SamplerState* Sampler = nullptr;
    ID3D11BlendState* Blend = nullptr;
    ID3D11RasterizerState* Rasterizer = nullptr;
    ID3D11DepthStencilState* DepthState = nullptr;
    ID3D11RenderTargetView* Targets[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D11DepthStencilView* DepthView = nullptr;
    float TextureWidth = 1, TextureHeight = 1;

    void Take(ID3D11DeviceContext* context)
    {
        Release();
        context->PSGetShaderResources(0, 1, &Texture);
        context->PSGetSamplers(0, 1, &Sampler);
        float factor[4];
        UINT mask = 0;
        context->OMGetBlendState(&Blend, factor, &mask);
        context->PSGetShader(&PixelShader, nullptr, nullptr);
        context->VSGetShader(&VertexShader, nullptr, nullptr);
        context->IAGetInputLayout(&Layout);
        context->RSGetState(&Rasterizer);
        UINT reference = 0;
        context->OMGetDepthStencilState(&DepthState, &reference);
        context->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, Targets, &DepthView);
        if (Texture == nullptr) return;
        ID3D11Resource* resource = nullptr;
        Texture->GetResource(&resource);
        D3D11_TEXTURE2D_DESC desc = {};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        resource->Release();
        TextureWidth = static_cast<float>(desc.Width);
        TextureHeight = static_cast<float>(desc.Height);
    }

    template <typename T>
    static void Drop(T*& p)
    {
        if (p != nullptr) p->Release();
        p = nullptr;
    }

    void Release()
    {
        Drop(Texture);
        Drop(Sampler);
        Drop(Blend);
        Drop(PixelShader);
        Drop(VertexShader);
        Drop(Layout);
        Drop(Rasterizer);
        Drop(DepthState);
        Drop(DepthView);
        for (ID3D11RenderTargetView*& target : Targets) Drop(target);
    }
};

// Which of the library's pieces a plain loop borrows: its pixel shader; its vertex shader with its
// input layout and pre-transformed vertex; its rasteriser and depth state objects; its depth buffer
// bound with the target (Depth 1), or every view it had bound as it was (Depth 2).
struct PLAIN_VARIANT {
    const char* Name;
    bool LibraryPS;
    bool LibraryVS;
    bool LibraryStates;
    int Depth;
};

const PLAIN_VARIANT PlainVariants[] = {{"plain", false, false, false, 0}, {"+libPS", true, false, false, 0},
                                       {"+libVS", false, true, false, 0}, {"+both", true, true, false, 0},
                                       {"+states", true, true, true, 0},  {"+depth", true, true, true, 1},
                                       {"+all", true, true, true, 2}};
const int PlainVariantCount = sizeof(PlainVariants) / sizeof(PlainVariants[0]);

const char* const PlainVariantLegend =
    "  The plain loop borrowing the library's pixel shader (+libPS), its vertex shader, input layout and\n"
    "  pre-transformed vertex (+libVS), both, both with its rasteriser and depth state (+states), those with\n"
    "  its depth buffer bound (+depth), or all it had bound as it was (+all), against the plain loop.\n";

// Binds the pieces of the library the variant borrows over a plain loop's own (bound before); the
// blend state and the texture with its sampler are always the library's.
inline void BorrowLibrary(ID3D11DeviceContext* context, const LIBRARY_BINDINGS& bound, const PLAIN_VARIANT& variant)
{
    if (variant.LibraryVS) {
        context->IASetInputLayout(bound.Layout);
        context->VSSetShader(bound.VertexShader, nullptr, 0);
    }
    if (variant.LibraryPS) context->PSSetShader(bound.PixelShader, nullptr, 0);
    if (bound.Texture != nullptr) context->PSSetShaderResources(0, 1, &bound.Texture);
    if (bound.Sampler != nullptr) context->PSSetSamplers(0, 1, &bound.Sampler);
    context->OMSetBlendState(bound.Blend, nullptr, 0xFFFFFFFF);
    context->OMSetDepthStencilState(variant.LibraryStates ? bound.DepthState : nullptr, 0);
    if (variant.LibraryStates) context->RSSetState(bound.Rasterizer);
    if (variant.Depth == 1) {
        ID3D11DepthStencilView* depth =
            Harvo::D3D11State.DepthView != nullptr ? Harvo::D3D11State.DepthView : Harvo::D3D11Screen.DepthView;
        context->OMSetRenderTargets(1, bound.Targets, depth);
    }
    if (variant.Depth == 2) {
        context->OMSetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, bound.Targets, bound.DepthView);
    }
}

// A plain loop's own shader pair and one dynamic vertex buffer; Run times frames drawn by a
// callback after the pair and the borrowed pieces of the library are bound.
struct PLAIN_PIPELINE {
    PLAIN_SHADERS Shaders;
    ID3D11Buffer* Buffer = nullptr;

    bool Create(const char* source, const D3D11_INPUT_ELEMENT_DESC* elements, UINT elementCount, UINT bytes)
    {
        if (!Shaders.Create(source, elements, elementCount)) return false;
        D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        Harvo::D3D11_GetDevice()->CreateBuffer(&desc, nullptr, &Buffer);
        return Buffer != nullptr;
    }

    void Destroy()
    {
        if (Buffer != nullptr) Buffer->Release();
        Buffer = nullptr;
        Shaders.Release();
    }

    // Seconds for frames [first, first + frames) until the device is done; drawFrame(context, frame)
    // returns false to stop. stride is the vertex size the frames write.
    template <typename DRAW_FRAME>
    double Run(const LIBRARY_BINDINGS& bound, const PLAIN_VARIANT& variant, UINT stride, int width, int height,
               int first, int frames, DRAW_FRAME drawFrame)
    {
        ID3D11DeviceContext* context = Harvo::D3D11_GetImmediateContext();
        Shaders.Bind(Buffer, stride, width, height);
        BorrowLibrary(context, bound, variant);
        auto start = Clock::now();
        for (int frame = first; frame < first + frames; frame++) {
            if (!drawFrame(context, frame)) break;
        }
        FinishGpu(Harvo::D3D11_GetDevice(), context);
        double seconds = Seconds(start);
        // The library's state cache sends everything again on its next draw.
        Harvo::Graphics_D3D11_StateCache_RefreshAll();
        return seconds;
    }
};

// The draw target's pixels, 4 bytes each, or nothing when they cannot be read.
inline std::vector<uint8_t> ReadDrawTarget()
{
    ID3D11Texture2D* source = Harvo::D3D11State.TargetTextures[0];
    if (source == nullptr) return {};
    D3D11_TEXTURE2D_DESC desc = {};
    source->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* copy = nullptr;
    if (desc.SampleDesc.Count != 1 || Harvo::D3D11_GetDevice()->CreateTexture2D(&desc, nullptr, &copy) < 0) return {};
    ID3D11DeviceContext* context = Harvo::D3D11_GetImmediateContext();
    context->CopyResource(copy, source);
    std::vector<uint8_t> pixels;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (context->Map(copy, 0, D3D11_MAP_READ, 0, &mapped) >= 0) {
        for (UINT y = 0; y < desc.Height; y++) {
            const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch;
            pixels.insert(pixels.end(), row, row + desc.Width * 4);
        }
        context->Unmap(copy, 0);
    }
    copy->Release();
    return pixels;
}

// Pixels whose colours differ by more than 2 levels in some channel; -1 when the pictures cannot be compared.
inline int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        bool differs = false;
        for (int c = 0; c < 3; c++) differs = differs || std::abs(a[i + c] - b[i + c]) > 2;
        count += differs ? 1 : 0;
    }
    return count;
}

} // namespace HarvoBench

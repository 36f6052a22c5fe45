// Throughput of filled 16 x 16 boxes on Direct3D 11: through the library's
// RenderBox (state cache, prologue and vertex batch), and through a plain
// Direct3D 11 loop on the same device that writes the same quads into one
// dynamic vertex buffer and draws them with one call per frame.
#include "Harvo.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsPlatform.h"
#include "HvWindow.h"

#include <d3dcompiler.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

const int BoxesPerFrame = 20000;
const int Frames = 60;
const int BoxSize = 16;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Waits until the device has carried out everything sent so far.
void FinishGpu(ID3D11Device* device, ID3D11DeviceContext* context)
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

int BoxX(int i, int width)
{
    return (i * 37) % (width - BoxSize);
}

int BoxY(int i, int height)
{
    return (i * 91) % (height - BoxSize);
}

double LibraryBoxesPerSecond(int width, int height)
{
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        for (int i = 0; i < BoxesPerFrame; i++) {
            int x = BoxX(i + frame, width);
            int y = BoxY(i + frame, height);
            RenderBox(x, y, x + BoxSize, y + BoxSize, 0xFF000000u | static_cast<unsigned>(i * 2654435761u >> 8), 1);
        }
        Graphics_Platform_FlushVertexBatch(0);
    }
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return static_cast<double>(BoxesPerFrame) * Frames / Seconds(start);
}

const char* PlainShader =
    "struct V { float2 p : POSITION; float4 c : COLOR; };"
    "struct P { float4 p : SV_POSITION; float4 c : COLOR; };"
    "P VS(V v) { P o; o.p = float4(v.p, 0, 1); o.c = v.c; return o; }"
    "float4 PS(P p) : SV_TARGET { return p.c; }";

typedef HRESULT(WINAPI* COMPILE)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*, ID3DInclude*, LPCSTR, LPCSTR, UINT,
                                 UINT, ID3DBlob**, ID3DBlob**);

struct PLAIN_VERTEX {
    float X, Y;
    uint32_t Color;
};

double PlainBoxesPerSecond(int width, int height)
{
    HMODULE compiler = LoadLibraryA("d3dcompiler_47.dll");
    FARPROC entry = compiler != nullptr ? GetProcAddress(compiler, "D3DCompile") : nullptr;
    COMPILE compile = nullptr;
    std::memcpy(&compile, &entry, sizeof(compile));
    if (compile == nullptr) return -1;
    ID3DBlob* vsCode = nullptr;
    ID3DBlob* psCode = nullptr;
    size_t length = strlen(PlainShader);
    if (compile(PlainShader, length, nullptr, nullptr, nullptr, "VS", "vs_4_0", 0, 0, &vsCode, nullptr) < 0 ||
        compile(PlainShader, length, nullptr, nullptr, nullptr, "PS", "ps_4_0", 0, 0, &psCode, nullptr) < 0) {
        return -1;
    }
    ID3D11Device* device = D3D11_GetDevice();
    ID3D11DeviceContext* context = D3D11_GetImmediateContext();
    ID3D11VertexShader* vs = nullptr;
    ID3D11PixelShader* ps = nullptr;
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* buffer = nullptr;
    const D3D11_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    UINT bytes = BoxesPerFrame * 6 * sizeof(PLAIN_VERTEX);
    D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs);
    device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps);
    device->CreateInputLayout(elements, 2, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout);
    device->CreateBuffer(&desc, nullptr, &buffer);
    ID3D11RenderTargetView* target = D3D11State.TargetViews[0];
    context->OMSetRenderTargets(1, &target, nullptr);
    D3D11_VIEWPORT viewport = {0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
    context->RSSetViewports(1, &viewport);
    context->IASetInputLayout(layout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    UINT stride = sizeof(PLAIN_VERTEX);
    UINT offset = 0;
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    context->VSSetShader(vs, nullptr, 0);
    context->PSSetShader(ps, nullptr, 0);
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    context->RSSetState(nullptr);
    float sx = 2.0f / width;
    float sy = -2.0f / height;
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0) break;
        auto* v = static_cast<PLAIN_VERTEX*>(mapped.pData);
        for (int i = 0; i < BoxesPerFrame; i++) {
            float l = BoxX(i + frame, width) * sx - 1.0f;
            float t = BoxY(i + frame, height) * sy + 1.0f;
            float r = l + BoxSize * sx;
            float b = t + BoxSize * sy;
            uint32_t c = 0xFF000000u | (i * 2654435761u >> 8);
            PLAIN_VERTEX quad[6] = {{l, t, c}, {r, t, c}, {l, b, c}, {r, b, c}, {l, b, c}, {r, t, c}};
            for (const PLAIN_VERTEX& q : quad) *v++ = q;
        }
        context->Unmap(buffer, 0);
        context->Draw(BoxesPerFrame * 6, 0);
    }
    FinishGpu(device, context);
    double rate = static_cast<double>(BoxesPerFrame) * Frames / Seconds(start);
    buffer->Release();
    layout->Release();
    ps->Release();
    vs->Release();
    psCode->Release();
    vsCode->Release();
    FreeLibrary(compiler);
    return rate;
}

} // namespace

int main()
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    SetScreenMode(1280, 720, 32, 60);
    if (StartLibrary() < 0 || !D3D11_IsDeviceCreated()) {
        std::printf("no Direct3D 11 device\n");
        return 1;
    }
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    LibraryBoxesPerSecond(width, height);
    double library = LibraryBoxesPerSecond(width, height);
    double plain = PlainBoxesPerSecond(width, height);
    std::printf("16x16 filled boxes per second, %d per frame, %d frames, %dx%d\n", BoxesPerFrame, Frames, width, height);
    std::printf("  RenderBox (library):        %12.0f\n", library);
    std::printf("  plain Direct3D 11 loop:     %12.0f\n", plain);
    std::printf("  built-in shaders: %s\n", Graphics_D3D11_ShadersAvailable() ? "yes" : "no");
    EndLibrary();
    return 0;
}

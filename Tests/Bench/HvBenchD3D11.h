// Shared by the Direct3D 11 benchmark programs: the start in a 1280 x 720
// window, the clock, waiting for the device, and a plain vertex and pixel
// shader pair compiled from HLSL text.
#pragma once

#include "Harvo.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11State.h"
#include "HvWindow.h"

#include <d3dcompiler.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace HarvoBench {

using Clock = std::chrono::steady_clock;

// The library started windowed at 1280 x 720 on Direct3D 11, and the screen size it got; false
// (said on the output) without a device.
inline bool StartOnDirect3D11(int* width, int* height)
{
    using namespace Harvo;
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    SetScreenMode(1280, 720, 32, 60);
    if (StartLibrary() < 0 || !D3D11_IsDeviceCreated()) {
        std::printf("no Direct3D 11 device\n");
        return false;
    }
    GetMainScreenSize(width, height);
    return true;
}

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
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

} // namespace HarvoBench

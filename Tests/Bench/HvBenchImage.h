// Shared by the image-loading benchmark programs: the library's two loads of
// a file held in memory (into a BASEIMAGE, into a graph), the plain texture a
// decoded picture makes, and the printed row of a comparison.
#pragma once

#include "HvBenchD3D11.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace HarvoBench {

// The file into a BASEIMAGE, freed again.
inline void LoadBaseImage(const std::vector<uint8_t>& file)
{
    Harvo::BASEIMAGE decoded = {};
    Harvo::BaseImage_LoadFromMem(file.data(), static_cast<int>(file.size()), &decoded, 0);
    Harvo::BaseImage_Free(&decoded);
}

// The file into a graph, deleted again.
inline void LoadGraph(const std::vector<uint8_t>& file)
{
    Harvo::DisposeGraph(Harvo::MakeGraphFromMemory(file.data(), static_cast<int>(file.size())));
}

// A plain Direct3D 11 texture made from red, green, blue, alpha pixels, released again.
inline void MakePlainTexture(const uint8_t* pixels, int width, int height)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA data = {pixels, static_cast<UINT>(width) * 4, 0};
    ID3D11Texture2D* texture = nullptr;
    if (Harvo::D3D11_GetDevice()->CreateTexture2D(&desc, &data, &texture) >= 0) texture->Release();
}

// Milliseconds a call of the library and of the plain form, and their ratio.
inline void PrintImageRow(const char* name, double library, double plain)
{
    std::printf("  %-22s %9.1f %9.1f %7.2f\n", name, library * 1e3, plain * 1e3, plain / library);
}

// The rows of one file: into a BASEIMAGE and into a graph against the plain decode, and into a graph
// against the plain decode into a plain texture.
template <typename PLAIN, typename PLAIN_TEXTURE>
void TimeImageLoads(const std::vector<uint8_t>& file, int repeats, PLAIN plain, PLAIN_TEXTURE plainTexture)
{
    double library = 0, direct = 0;
    TimeInTurns(repeats, [&](int) { LoadBaseImage(file); }, plain, &library, &direct);
    PrintImageRow("BASEIMAGE", library / repeats, direct / repeats);
    TimeInTurns(repeats, [&](int) { LoadGraph(file); }, plain, &library, &direct);
    PrintImageRow("graph", library / repeats, direct / repeats);
    TimeInTurns(repeats, [&](int) { LoadGraph(file); }, plainTexture, &library, &direct);
    PrintImageRow("graph, plain texture", library / repeats, direct / repeats);
}

} // namespace HarvoBench

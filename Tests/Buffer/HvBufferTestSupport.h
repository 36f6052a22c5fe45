// Shared by the buffer, shader and shadow-map tests: the test shaders compiled
// at build time (HvTestShaders.txt), a started library on Direct3D 11, vertex
// building, and read-back of device buffers and one-channel textures.
#pragma once

#include <gtest/gtest.h>

#include "../Draw/HvDrawTestSupport.h"
#include "HvTestShaderArchive.h"
#include "Harvo.h"
#include "HvGraphicsD3D11Resource.h"

#include <cstring>
#include <vector>

namespace Harvo {
// The embedded shader archive and its byte count; ArchiveShader gets both to find one entry.
extern const unsigned char TestShaderArchive[];
extern const size_t TestShaderArchiveSize;
} // namespace Harvo

namespace HarvoTest {

// Entries of HvTestShaders.txt, in its order.
enum TEST_SHADER {
    TEST_VS_PASS_THROUGH,
    TEST_PS_VERTEX_COLOUR,
    TEST_PS_CONSTANT_COLOUR,
    TEST_PS_SHADOW_TEXTURE,
    TEST_PS_DEPTH,
    TEST_VS_POSITION_COLOUR,
    TEST_PS_GLOBAL_AMBIENT,
    // Stays last: its value is the entry count handed to ArchiveShader, so a shader added after it
    // would lie outside that count.
    TEST_SHADER_COUNT,
};

// Returns the bytes of one archive entry; the index is the entry's position, so the enum and the
// archive have to change together.
inline std::vector<unsigned char> TestShader(int index)
{
    return ArchiveShader(Harvo::TestShaderArchive, Harvo::TestShaderArchiveSize, TEST_SHADER_COUNT, index);
}

inline int MakeShader(int index)
{
    std::vector<unsigned char> code = TestShader(index);
    int size = static_cast<int>(code.size());
    // The archive bytes are not asked for their stage. A new vertex shader has to be named here
    // too, or its code goes to the pixel shader call.
    bool vertex = index == TEST_VS_PASS_THROUGH || index == TEST_VS_POSITION_COLOUR;
    return vertex ? Harvo::CreateVertexShaderFromMemory(code.data(), size)
                                         : Harvo::CreatePixelShaderFromMemory(code.data(), size);
}

// A shader vertex at clip-space (x, y, z) with the colour 0xAARRGGBB.
inline Harvo::SHADER_VERTEX_3D ShaderVertex(float x, float y, float z, uint32_t argb)
{
    Harvo::SHADER_VERTEX_3D v = {};
    v.Position = Harvo::VEC3{x, y, z};
    // Copies the integer's bytes as they lie in memory: on a little-endian machine 0xFF204080
    // becomes 80 40 20 FF, blue first.
    std::memcpy(&v.Diffuse, &argb, 4);
    return v;
}

// The library's own buffers are in this count as well, so compare values from before and after a
// step rather than expecting a fixed number.
inline int TotalLiveBuffers()
{
    return Harvo::D3D11DeviceState.ObjectCount.Count[Harvo::D3D11_OBJECT_BUFFER];
}

// The bytes of a device buffer, through a staging copy.
inline std::vector<uint8_t> ReadDeviceBuffer(ID3D11Buffer* buffer)
{
    using namespace Harvo;
    std::vector<uint8_t> bytes;
    if (buffer == nullptr) return bytes;
    D3D11_BUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    // The copied description keeps the size, which CopyResource needs to match. A staging resource
    // may have no bind flags, and only CPU read access lets it be mapped for reading.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Buffer* staging = nullptr;
    if (D3D11Device_CreateBuffer(&desc, nullptr, &staging) < 0) return bytes;
    D3D11DeviceContext_CopyResource(staging, buffer);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (D3D11DeviceContext_Map(staging, 0, D3D11_MAP_READ, 0, &mapped) >= 0) {
        const uint8_t* data = static_cast<const uint8_t*>(mapped.pData);
        // Copied out before Unmap, after which the mapped pointer is no longer valid. If Map
        // fails, the result stays empty.
        bytes.assign(data, data + desc.ByteWidth);
        D3D11DeviceContext_Unmap(staging, 0);
    }
    D3D11Buffer_Release(staging);
    return bytes;
}

// Splits the half into sign, 5 exponent bits and 10 mantissa bits. 0x3400 has exponent 13 and
// mantissa 0, giving 8192 / 32768 = 0.25.
inline float HalfToFloat(uint16_t half)
{
    int exponent = (half >> 10) & 0x1F;
    float mantissa = static_cast<float>(half & 0x3FF);
    // Exponent 0 has no implicit leading 1 and counts in steps of 2^-24; other exponents are
    // biased by 15, hence the 32768.
    float value = exponent == 0 ? mantissa / 1024.0f / 16384.0f
                                : (1.0f + mantissa / 1024.0f) * static_cast<float>(1 << exponent) / 32768.0f;
    return (half & 0x8000) ? -value : value;
}

// The red channel of a 16-bit float texture, row by row.
inline std::vector<float> ReadHalfTexture(ID3D11Texture2D* texture, int* width)
{
    using namespace Harvo;
    std::vector<float> values;
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(texture, &desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    // On another format or a failed creation the result is empty and *width is left unwritten.
    if (desc.Format != DXGI_FORMAT_R16_FLOAT || D3D11Device_CreateTexture2D(&desc, nullptr, &staging) < 0) {
        return values;
    }
    D3D11DeviceContext_CopyResource(staging, texture);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (D3D11DeviceContext_Map(staging, 0, D3D11_MAP_READ, 0, &mapped) >= 0) {
        for (UINT y = 0; y < desc.Height; y++) {
            // Rows are stepped by RowPitch because the driver may pad them beyond 2 * Width bytes.
            const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch;
            for (UINT x = 0; x < desc.Width; x++) {
                uint16_t half;
                std::memcpy(&half, row + 2 * x, 2);
                values.push_back(HalfToFloat(half));
            }
        }
        D3D11DeviceContext_Unmap(staging, 0);
    }
    D3D11Texture2D_Release(staging);
    *width = static_cast<int>(desc.Width);
    return values;
}

} // namespace HarvoTest

/*
 * Reads back from the Direct3D 9 device what the library's caches claim it holds, and adds a line
 * of text for each mismatch. D3D9CacheDifferences sends out pending drawing, then runs three
 * comparisons that append to one list: states and textures, then bindings, then shader constants.
 * States and constants the cache does not know are skipped, so an empty list means agreement on
 * what was compared.
 */
#include "HvTestD3D9Cache.h"

#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"

#include <cstring>

namespace HarvoTest {

namespace {

using namespace Harvo;

// Both values have one type, so the cached value and the getter's result print in the same form.
template <typename T> std::string Line(const std::string& what, T cached, T held)
{
    return what + ": cache " + std::to_string(cached) + ", device " + std::to_string(held);
}

std::string Pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

std::string PointerLine(const std::string& what, const void* cached, const void* held)
{
    return what + ": cache " + Pointer(cached) + ", device " + Pointer(held);
}

// The device's object of a getter, its reference dropped at once (the cache holds none).
template <typename T> T* Released(T* object)
{
    // Direct3D getters add a reference to what they return. Kept, it would leak with each check
    // and keep the object alive after the library lets it go. Afterwards the pointer serves only
    // as an address to compare and print.
    if (object != nullptr) object->Release();
    return object;
}

void CompareStates(IDirect3DDevice9* device, std::vector<std::string>* out)
{
    const D3D9_STATE_CACHE& s = D3D9State;
    for (int i = 0; i < D3D9_RENDER_STATE_COUNT; i++) {
        DWORD held = 0;
        // A state the cache has never learned has no value to hold against the device, and one the
        // device will not report cannot be checked. Neither counts as a difference.
        if (!s.RenderStateKnown[i] || device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(i), &held) != D3D_OK) continue;
        if (held != s.RenderStates[i]) out->push_back(Line("render state " + std::to_string(i), s.RenderStates[i], held));
    }
    for (int t = 0; t < D3D9_SAMPLER_COUNT; t++) {
        for (int i = 0; i < D3D9_SAMPLER_STATE_COUNT; i++) {
            DWORD held = 0;
            if (!s.SamplerStateKnown[t][i] ||
                device->GetSamplerState(t, static_cast<D3DSAMPLERSTATETYPE>(i), &held) != D3D_OK) {
                continue;
            }
            if (held != s.SamplerStates[t][i]) {
                out->push_back(Line("sampler " + std::to_string(t) + " state " + std::to_string(i), s.SamplerStates[t][i], held));
            }
        }
    }
    // Stages past the device's own have no state to ask for; their textures are the samplers'.
    const int stages = static_cast<int>(D3D9Backend.Caps.MaxTextureBlendStages);
    for (int t = 0; t < D3D9_STAGE_COUNT; t++) {
        // The stage limit stands in the inner loop's condition so that only the states are
        // skipped. With 8 blend stages, a t of 8 or more runs this loop zero times but still has
        // its texture compared below.
        for (int i = 0; i < D3D9_STAGE_STATE_COUNT && t < stages; i++) {
            DWORD held = 0;
            if (!s.StageStateKnown[t][i] ||
                device->GetTextureStageState(t, static_cast<D3DTEXTURESTAGESTATETYPE>(i), &held) != D3D_OK) {
                continue;
            }
            if (held != s.StageStates[t][i]) {
                out->push_back(Line("stage " + std::to_string(t) + " state " + std::to_string(i), s.StageStates[t][i], held));
            }
        }
        IDirect3DBaseTexture9* texture = nullptr;
        device->GetTexture(t, &texture);
        // Textures have no known flag: a null in the cache claims that nothing is bound, so a
        // texture left on the device shows up as a difference.
        if (Released(texture) != s.Textures[t]) out->push_back(PointerLine("stage " + std::to_string(t) + " texture", s.Textures[t], texture));
    }
}

void CompareBindings(IDirect3DDevice9* device, std::vector<std::string>* out)
{
    const D3D9_STATE_CACHE& s = D3D9State;
    IDirect3DVertexShader9* vertex = nullptr;
    device->GetVertexShader(&vertex);
    // A null shader is compared too, as it stands for the fixed-function pipeline.
    if (Released(vertex) != s.VertexShader) out->push_back(PointerLine("vertex shader", s.VertexShader, vertex));
    IDirect3DPixelShader9* pixel = nullptr;
    device->GetPixelShader(&pixel);
    if (Released(pixel) != s.PixelShader) out->push_back(PointerLine("pixel shader", s.PixelShader, pixel));
    // On the device a vertex declaration and a vertex format replace each other, so only the one
    // the cache holds is asked for. With neither set there is no claim to check.
    if (s.VertexDeclaration != nullptr) {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        device->GetVertexDeclaration(&declaration);
        if (Released(declaration) != s.VertexDeclaration) {
            out->push_back(PointerLine("vertex declaration", s.VertexDeclaration, declaration));
        }
    } else if (s.FVF != 0) {
        DWORD fvf = 0;
        device->GetFVF(&fvf);
        if (fvf != s.FVF) out->push_back(Line("vertex format", s.FVF, fvf));
    }
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0, stride = 0;
    // The getter needs somewhere to put the offset and stride, but only the buffer is compared.
    device->GetStreamSource(0, &stream, &offset, &stride);
    if (Released(stream) != s.StreamBuffer) out->push_back(PointerLine("stream 0", s.StreamBuffer, stream));
    IDirect3DIndexBuffer9* indices = nullptr;
    device->GetIndices(&indices);
    if (Released(indices) != s.IndexBuffer) out->push_back(PointerLine("index buffer", s.IndexBuffer, indices));
}

// The registers some set gives a value, which the constant cache has sent to the device.
void CompareConstants(IDirect3DDevice9* device, std::vector<std::string>* out)
{
    if (!D3D9Backend.UseProgrammableShaders) return;
    const D3D9_SHADER_CONSTANT_CACHE& c = D3D9Constants;
    // Registers per constant type: vertex float, integer and boolean, then pixel float, integer
    // and boolean. The order must match the type numbers of the constant cache and the cases
    // below.
    const int registers[D3D9_CONSTANT_TYPE_COUNT] = {256, 16, 16, 224, 16, 16};
    for (int t = 0; t < D3D9_CONSTANT_TYPE_COUNT; t++) {
        const D3D9_SHADER_CONSTANT_SET& copy = c.Device[t];
        for (int r = 0; r < registers[t]; r++) {
            // 0xFF marks a register no set gives a value, so the copy holds nothing to compare for
            // it.
            if (c.Winner[t][r] == 0xFF) continue;
            // Room for the largest register, four floats or four integers of 4 bytes. A boolean
            // register fills only the first 4.
            uint8_t held[16] = {};
            HRESULT got = D3DERR_INVALIDCALL;
            switch (t) {
            case 0: got = device->GetVertexShaderConstantF(r, reinterpret_cast<float*>(held), 1); break;
            case 1: got = device->GetVertexShaderConstantI(r, reinterpret_cast<int*>(held), 1); break;
            case 2: got = device->GetVertexShaderConstantB(r, reinterpret_cast<BOOL*>(held), 1); break;
            case 3: got = device->GetPixelShaderConstantF(r, reinterpret_cast<float*>(held), 1); break;
            case 4: got = device->GetPixelShaderConstantI(r, reinterpret_cast<int*>(held), 1); break;
            default: got = device->GetPixelShaderConstantB(r, reinterpret_cast<BOOL*>(held), 1); break;
            }
            // The values lie packed by register: with 16-byte elements, register 3 starts at byte
            // 48.
            const uint8_t* cached = copy.Values + static_cast<size_t>(r) * copy.ElementSize;
            // Compared as bytes, not as floats, so equal NaN patterns agree, while 0.0 and -0.0
            // count as different.
            if (got == D3D_OK && std::memcmp(held, cached, static_cast<size_t>(copy.ElementSize)) != 0) {
                out->push_back("constant type " + std::to_string(t) + " register " + std::to_string(r) +
                               ": the device holds another value");
            }
        }
    }
}

} // namespace

std::vector<std::string> D3D9CacheDifferences()
{
    std::vector<std::string> out;
    // Reported as a line of its own, because an empty list would pass for a cache that agrees.
    if (!Direct3DDevice9_IsCreated()) return {"no device"};
    // Must come before the comparisons: sending out the batch can itself change device states and
    // the cache.
    Graphics_Platform_FlushVertexBatch(0);
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    CompareStates(device, &out);
    CompareBindings(device, &out);
    CompareConstants(device, &out);
    return out;
}

} // namespace HarvoTest

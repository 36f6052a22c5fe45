// Shader handles on Direct3D 11: creation from memory and from files, at once
// and through the loader, refused code and kinds, the shader-drawing
// bindings, the constant queries, the register setters' ranges and shader
// constant buffers.
#include "HvBufferTestSupport.h"

#include "HvMemory.h"
#include "HvSystem.h"
#include "HvTestEntries.h"
#include "HvTestShortSource.h"

#include <cstdio>
#include <string>

using namespace Harvo;
using HarvoTest::StartedLibrary;
using HarvoTest::TestShader;

namespace {

// Adds nothing to its base; it only names the group of tests.
class ShaderHandles : public StartedLibrary {
};

// Counts the device's shader objects of the three kinds, not the handles. The tests compare both
// counts, since an object can leak without its handle and a handle can remain without an object.
int LiveShaders()
{
    const D3D11_OBJECT_COUNT& c = D3D11DeviceState.ObjectCount;
    return c.Count[D3D11_OBJECT_VERTEX_SHADER] + c.Count[D3D11_OBJECT_PIXEL_SHADER] +
           c.Count[D3D11_OBJECT_GEOMETRY_SHADER];
}

TEST_F(ShaderHandles, CompiledCodeMakesShadersOfItsKindAndBadCodeLeavesNothing)
{
    int live = LiveShaders();
    int handles = Handle_GetCount(HANDLE_TYPE_SHADER);
    int vertex = HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH);
    int pixel = HarvoTest::MakeShader(HarvoTest::TEST_PS_VERTEX_COLOUR);
    ASSERT_GE(vertex, 0);
    ASSERT_GE(pixel, 0);
    EXPECT_EQ(LiveShaders(), live + 2);
    const SHADER_HANDLE* record = Graphics_GetShaderRecord(pixel, 0);
    std::vector<unsigned char> code = TestShader(HarvoTest::TEST_PS_VERTEX_COLOUR);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Kind, SHADER_KIND_PIXEL);
    // An ASSERT, because the memcmp that follows reads code.size() bytes from the record's copy.
    ASSERT_EQ(record->CodeSize, static_cast<int>(code.size()));
    EXPECT_EQ(std::memcmp(record->Code, code.data(), code.size()), 0);

    // Pixel-shader code is no geometry shader; random bytes are no shader at all.
    std::vector<unsigned char> junk(64, 0x5A);
    EXPECT_EQ(CreateGeometryShaderFromMemory(code.data(), static_cast<int>(code.size())), -1);
    EXPECT_EQ(CreateVertexShaderFromMemory(junk.data(), static_cast<int>(junk.size())), -1);
    EXPECT_EQ(CreatePixelShaderFromMemory(nullptr, 0), -1);
    // The three refused creations must leave neither a handle nor a shader object, so both counts
    // show only the two good shaders.
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_SHADER), handles + 2);
    EXPECT_EQ(LiveShaders(), live + 2);

    EXPECT_EQ(DisposeShader(vertex), 0);
    EXPECT_EQ(DisposeShader(pixel), 0);
    EXPECT_EQ(DisposeShader(pixel), -1);
    EXPECT_EQ(LiveShaders(), live);
}

// A kind the back-end has no shader object for keeps nothing and fails: a handle without an object
// would pass for a made shader.
TEST_F(ShaderHandles, AKindWithoutAShaderObjectFails)
{
    std::vector<unsigned char> code = TestShader(HarvoTest::TEST_PS_VERTEX_COLOUR);
    int live = LiveShaders();
    // The bytes are valid pixel-shader code, so only the kind can make the creation fail.
    for (int kind : {3, -1, 7}) {
        // CreateShader fills a handle that already exists. Allocating one directly lets the test
        // pass a kind that the creation functions, each bound to one kind, would not.
        int shader = Graphics_AllocShaderHandle(0);
        ASSERT_GE(shader, 0);
        EXPECT_EQ(Graphics_D3D11_CreateShader(shader, kind, code.data(), static_cast<int>(code.size()), 0, 0), -1)
            << "kind " << kind;
        EXPECT_EQ(Graphics_GetShaderRecord(shader, 0)->Code, nullptr) << "kind " << kind;
        EXPECT_EQ(LiveShaders(), live);
        // The failed creation leaves the handle itself in place, so the test has to delete it.
        DisposeShader(shader);
    }
}

// When the handle's copy of the code cannot be had, the shader already made
// for it is released and the caller's bytes are still freed when asked.
TEST_F(ShaderHandles, AFailedCodeCopyReleasesTheMadeShader)
{
    const struct {
        int Code;
        int Kind;
    } cases[] = {{HarvoTest::TEST_VS_PASS_THROUGH, SHADER_KIND_VERTEX}, {HarvoTest::TEST_PS_VERTEX_COLOUR, SHADER_KIND_PIXEL}};
    for (const auto& c : cases) {
        std::vector<unsigned char> code = TestShader(c.Code);
        int live = LiveShaders();
        int shader = Graphics_AllocShaderHandle(0);
        ASSERT_GE(shader, 0);
        // Counted after the handle is allocated but before the caller's block. The handle is still
        // alive at the comparison below, so an equal count means that the block, and nothing else,
        // came and went.
        int blocks = Memory_GetAllocCount();
        void* bytes = Memory_Alloc(code.size(), HV_HERE);
        ASSERT_NE(bytes, nullptr);
        std::memcpy(bytes, code.data(), code.size());
        int result = 0;
        // The failure is chosen by size, and the caller's block has the same size as the copy. It
        // may be switched on only after that block has been allocated, or the block itself would
        // fail.
        Memory_FailAllocationsOfSize(code.size());
        std::wstring log = HarvoTest::CaptureLog(
            [&] { result = Graphics_D3D11_CreateShader(shader, c.Kind, bytes, static_cast<int>(code.size()), 1, 0); });
        // Switched off at once, before the checks and the next case allocate anything.
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(result, -1) << "kind " << c.Kind;
        // The message for a failed memory allocation proves that the copy was the step that
        // failed, not the making of the shader.
        EXPECT_NE(log.find(L"メモリの確保に失敗しました"), std::wstring::npos) << log.c_str();
        const SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 0);
        EXPECT_EQ(record->Code, nullptr) << "kind " << c.Kind;
        // The shader object has been released by now, so a pointer left here would dangle.
        EXPECT_EQ(record->BackEnd->Object, nullptr) << "kind " << c.Kind;
        EXPECT_EQ(LiveShaders(), live) << "kind " << c.Kind;
        EXPECT_EQ(Memory_GetAllocCount(), blocks) << "the caller's bytes were freed";
        DisposeShader(shader);
    }
}

TEST_F(ShaderHandles, FilesLoadThroughTheFileLayer)
{
    std::vector<unsigned char> code = TestShader(HarvoTest::TEST_PS_CONSTANT_COLOUR);
    const char* path = "HvShaderTest.pso";
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(code.data(), 1, code.size(), file);
    std::fclose(file);
    // The kind comes from the function called, not from the file name: the same .pso file is
    // refused below when it is read as a vertex shader.
    int shader = ReadPixelShaderFromFile(path);
    ASSERT_GE(shader, 0);
    EXPECT_EQ(Graphics_GetShaderRecord(shader, 0)->CodeSize, static_cast<int>(code.size()));
    EXPECT_EQ(ReadVertexShaderFromFile(path), -1);  // pixel code, vertex kind
    EXPECT_EQ(ReadPixelShaderFromFile("HvNoSuchShader.pso"), -1);
    // The length is 16, the characters of HvShaderTest.pso. The file is found only if TRAILING
    // after them is ignored, so the name need not end at a terminator.
    int second = ReadPixelShaderFromFileLen("HvShaderTest.psoTRAILING", std::strlen(path));
    EXPECT_GE(second, 0);
    DisposeShader(shader);
    DisposeShader(second);
    std::remove(path);

    // An empty file is code of no bytes, which the back-end refuses: its message, not a memory failure.
    const char* empty = "HvEmptyShader.pso";
    // Opening for writing and closing at once leaves a file of zero bytes.
    file = std::fopen(empty, "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    int handles = Handle_GetCount(HANDLE_TYPE_SHADER);
    int made = 0;
    std::wstring log = HarvoTest::CaptureLog([&] { made = ReadPixelShaderFromFile(empty); });
    std::remove(empty);
    EXPECT_EQ(made, -1);
    EXPECT_NE(log.find(L"ピクセルシェーダーの作成に失敗しました\n"), std::wstring::npos) << log.c_str();
    EXPECT_EQ(log.find(L"メモリ領域の確保に失敗しました"), std::wstring::npos) << log.c_str();
    // A handle taken for the load must be given back when the creation fails.
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_SHADER), handles);
}

// A file that yields fewer bytes than its size makes no shader, even when the
// bytes it yields are a whole shader.
TEST_F(ShaderHandles, AShortFileMakesNoShader)
{
    std::vector<unsigned char> code = TestShader(HarvoTest::TEST_PS_CONSTANT_COLOUR);
    int handles = Handle_GetCount(HANDLE_TYPE_SHADER);
    {
        // The source holds the whole shader but claims 64 bytes more. The claimed size has to be
        // compared with the bytes read, because the shader code alone would pass.
        HarvoTest::ShortSource source(std::string(code.begin(), code.end()), static_cast<int64_t>(code.size()) + 64);
        EXPECT_EQ(ReadPixelShaderFromFileW(L"short.pso"), -1);
    }
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_SHADER), handles);
}

TEST_F(ShaderHandles, AsynchronousCreationIsWaitedForByItsUsers)
{
    std::vector<unsigned char> code = TestShader(HarvoTest::TEST_VS_PASS_THROUGH);
    // Both creations below start with the flag set, so each may return its handle before the
    // object behind it exists.
    SystemFlags.AsyncLoad = 1;
    int shader = CreateVertexShaderFromMemory(code.data(), static_cast<int>(code.size()));
    int buffer = MakeShaderConstantBuffer(32);
    // Reset before the ASSERT lines: a failed ASSERT leaves the test at once and would otherwise
    // leave the flag set for the tests after it.
    SystemFlags.AsyncLoad = 0;
    ASSERT_GE(shader, 0);
    ASSERT_GE(buffer, 0);
    // Binding waits for the pending creation and then finds a vertex shader.
    EXPECT_EQ(BindVertexShader(shader), 0);
    EXPECT_EQ(ShaderDrawBindings.VertexShader, shader);
    EXPECT_NE(Graphics_GetShaderRecord(shader, 0)->BackEnd->Object, nullptr);
    // The constant buffer was also created with the flag set, so asking for its memory has to wait
    // for it in the same way.
    EXPECT_NE(GetShaderConstantBufferMemory(buffer), nullptr);
    EXPECT_EQ(DisposeShader(shader), 0);
    // Deleting a bound shader puts its slot back to 0, the value for no shader.
    EXPECT_EQ(ShaderDrawBindings.VertexShader, 0);
    EXPECT_EQ(DisposeShaderConstantBuffer(buffer), 0);
}

TEST_F(ShaderHandles, BindingsTakeShadersOfTheirKindOnly)
{
    int vertex = HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH);
    int pixel = HarvoTest::MakeShader(HarvoTest::TEST_PS_VERTEX_COLOUR);
    ASSERT_GE(vertex, 0);
    ASSERT_GE(pixel, 0);
    EXPECT_EQ(BindVertexShader(vertex), 0);
    EXPECT_EQ(BindPixelShader(pixel), 0);
    EXPECT_EQ(BindVertexShader(pixel), -1);
    EXPECT_EQ(BindGeometryShader(vertex), -1);
    // A positive number that is no live handle is an error, unlike the negative one further down.
    EXPECT_EQ(BindPixelShader(0x7FFFFFF0), -1);
    // The three refused calls must leave the earlier bindings as they were.
    EXPECT_EQ(ShaderDrawBindings.VertexShader, vertex);
    EXPECT_EQ(ShaderDrawBindings.PixelShader, pixel);
    // Deleting the bound pixel shader clears its slot only.
    EXPECT_EQ(DisposeShader(pixel), 0);
    EXPECT_EQ(ShaderDrawBindings.PixelShader, 0);
    EXPECT_EQ(ShaderDrawBindings.VertexShader, vertex);
    // A negative handle unbinds and succeeds, just as 0 does.
    EXPECT_EQ(BindVertexShader(-5), 0);
    EXPECT_EQ(ShaderDrawBindings.VertexShader, 0);
    // Bound again so that the call with 0 has something to clear.
    EXPECT_EQ(BindVertexShader(vertex), 0);
    EXPECT_EQ(BindVertexShader(0), 0);
    EXPECT_EQ(ShaderDrawBindings.VertexShader, 0);

    // Direct3D 11 keeps no constant table: any name answers 0, a bad handle -1.
    EXPECT_EQ(FindShaderConstantRegister("NoSuchName", vertex), 0);
    EXPECT_EQ(FindShaderConstantRegisterCountW(L"ConstantColour", vertex), 0);
    EXPECT_EQ(FindShaderConstantDefaultValue("ConstantColour", vertex), nullptr);
    // The pixel shader was deleted above, so its number is now a bad handle, while the vertex
    // shader is still alive and answers 0.
    EXPECT_EQ(FindShaderConstantRegister("NoSuchName", pixel), -1);
    EXPECT_EQ(FindShaderConstantRegisterCountLen("Name", 4, -1), -1);
    DisposeShader(vertex);
}

TEST_F(ShaderHandles, RegisterSettersTestTheirRangesAndDoNothingElse)
{
    // Room for 256 float registers and 16 integer registers of four values each, the largest
    // ranges the accepted calls can name. The refused call with 17 integer registers would read
    // past n, so its range must be tested first.
    const float f[4 * 256] = {};
    const int n[4 * 16] = {};
    MAT4 m[2] = {};
    struct Case {
        int Result, Expected;
        const char* Name;
    };
    // The calls run while the table is built and the loop only compares. Float setters end at
    // register 223 for pixels and 255 for vertices, while the pixel clear counts up to 256: 200 +
    // 56 passes, 200 + 57 fails. Boolean and integer registers end at 15. A matrix takes four
    // registers, so two of them fit at 248 (248 + 8 = 256) and at pixel register 216 (216 + 8 =
    // 224), but not at 250 or 217.
    const Case cases[] = {
        {SetPixelConstantFloat4(223, f), 0, "pixel float 223"},
        {SetPixelConstantFloat4(224, f), -1, "pixel float 224"},
        {SetVertexConstantFloat4(255, f), 0, "vertex float 255"},
        {SetVertexConstantFloat4(-1, f), -1, "vertex float -1"},
        {ClearPixelConstantFloats(200, 56), 0, "pixel clear 200 + 56"},
        {ClearPixelConstantFloats(200, 57), -1, "pixel clear 200 + 57"},
        {SetVertexConstantMatrixArray(250, m, 2), -1, "vertex matrices 250"},
        {SetVertexConstantMatrixArray(248, m, 2), 0, "vertex matrices 248"},
        {SetPixelConstantMatrixTransposedArray(216, m, 2), 0, "pixel transposed 216"},
        {SetPixelConstantMatrixTransposedArray(217, m, 2), -1, "pixel transposed 217"},
        {SetPixelConstantBool(16, 1), -1, "pixel bool 16"},
        {SetPixelConstantBoolArray(15, n, 1), 0, "pixel bools 15"},
        {SetVertexConstantInt4Array(0, n, 17), -1, "vertex ints 17"},
        {SetVertexConstantIntSplat(15, 3), 0, "vertex int splat 15"},
        {SetPixelConstantFloatSplatArray(0, f, 224), 0, "pixel float splats 224"},
        {SetPixelConstantFloatSplatArray(1, f, 224), -1, "pixel float splats 1 + 224"},
        {SetVertexConstantFloat4Array(0, f, -1), -1, "negative count"},
        {ClearVertexConstantBools(0, 16), 0, "vertex bool clear"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Result, c.Expected) << c.Name;
}

// A feature-level 9 device runs the library's shaders but not the application's: the ranges still count.
TEST_F(ShaderHandles, RegisterRangesCountWhileTheLibrarysShadersRun)
{
    const float f[4] = {};
    // A reference to the library's own state, so the assignment below changes what the setters
    // see.
    GRAPHICS_CAPABILITIES& caps = GraphicsState.Caps;
    const int application = caps.ApplicationShadersAvailable;
    caps.ApplicationShadersAvailable = 0;
    // Each range is just too long: pixel register 224 is one past the last, 65 matrices need 260
    // registers of 256, and integer register 16 follows the last one, 15. The null matrix pointer
    // is never to be read, since the range is refused first.
    const int results[] = {SetPixelConstantFloat4(224, f), SetVertexConstantMatrixArray(0, nullptr, 65),
                           ClearVertexConstantInts(16, 1)};
    // The results are stored first so that the flag is restored before anything is checked.
    caps.ApplicationShadersAvailable = application;
    for (int result : results) EXPECT_EQ(result, -1);
}

TEST_F(ShaderHandles, ConstantBuffersAreMultiplesOfSixteenAndBindToSlotsBelowFourteen)
{
    // Refused sizes, each with the message of the step that refused it: no multiple of 16, no memory for a
    // negative size, or no device buffer of no bytes.
    const struct {
        int Size;
        const wchar_t* Message;
    } refused[] = {
        {24, L"定数バッファのサイズは１６の倍数である必要があります\n"},
        {20, L"定数バッファのサイズは１６の倍数である必要があります\n"},
        {0, L"定数バッファ用の ID3D11Buffer の作成に失敗しました\n"},
        {-5, L"定数バッファのサイズは１６の倍数である必要があります\n"},
        {-16, L"定数バッファ情報を格納するメモリ領域の確保に失敗しました\n"},
    };
    const int handles = HandleTypes[HANDLE_TYPE_SHADERCONSTANTBUFFER].Count;
    // 0 and -16 are multiples of 16, so they pass the first test and fail at later steps. As every
    // size returns -1, only the logged message tells which step refused it.
    for (const auto& r : refused) {
        int made = 0;
        std::wstring log = HarvoTest::CaptureLog([&] { made = MakeShaderConstantBuffer(r.Size); });
        EXPECT_EQ(made, -1) << r.Size;
        EXPECT_NE(log.find(r.Message), std::wstring::npos) << r.Size;
    }
    // No refused size may leave a handle behind, even those that fail after the first test.
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_SHADERCONSTANTBUFFER].Count, handles);
    int buffer = MakeShaderConstantBuffer(160);
    ASSERT_GE(buffer, 0);
    const auto* memory = static_cast<const uint8_t*>(GetShaderConstantBufferMemory(buffer));
    ASSERT_NE(memory, nullptr);
    // A new buffer's memory starts out as zeros, here ten registers of 16 bytes.
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + 160), std::vector<uint8_t>(160, 0));

    // BackEnd points to a pointer, so it is dereferenced once to reach the D3D11 structure. Its
    // Buffer is what the bound slots below must hold.
    ID3D11Buffer* device = static_cast<D3D11_CONSTANT_BUFFER*>(
                               *Graphics_GetShaderConstantBufferRecord(buffer, 0)->BackEnd)->Buffer;
    // The second argument picks the shader stage: 1 shows up in PSConstants and 2 in GSConstants.
    // Slot 13 is the last that can be bound.
    EXPECT_EQ(BindShaderConstantBuffer(buffer, 1, 13), 0);
    EXPECT_EQ(D3D11State.PSConstants[13], device);
    // Slot 14 and stage 3 do not exist, yet both calls return 0 and bind nothing; only a bad
    // handle gives -1.
    EXPECT_EQ(BindShaderConstantBuffer(buffer, 0, 14), 0);
    EXPECT_EQ(BindShaderConstantBuffer(buffer, 3, 5), 0);
    // Neither ignored call may have ended up in a vertex slot. The loop starts at 4, so it says
    // nothing about the slots below.
    for (int slot = 4; slot < D3D11_CONSTANT_BUFFER_SLOTS; slot++) {
        EXPECT_EQ(D3D11State.VSConstants[slot], nullptr) << slot;
    }
    EXPECT_EQ(BindShaderConstantBuffer(buffer, 2, 6), 0);
    EXPECT_EQ(D3D11State.GSConstants[6], device);
    EXPECT_EQ(BindShaderConstantBuffer(-1, 1, 4), -1);
    EXPECT_EQ(CommitShaderConstantBuffer(-1), -1);
    EXPECT_EQ(GetShaderConstantBufferMemory(-1), nullptr);

    // Deleting unbinds it everywhere.
    EXPECT_EQ(DisposeShaderConstantBuffer(buffer), 0);
    // The buffer was bound to two stages, and a slot left filled in either would point to a
    // released device buffer.
    EXPECT_EQ(D3D11State.PSConstants[13], nullptr);
    EXPECT_EQ(D3D11State.GSConstants[6], nullptr);
    EXPECT_EQ(DisposeShaderConstantBuffer(buffer), -1);
}

} // namespace

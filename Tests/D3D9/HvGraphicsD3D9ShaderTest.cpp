// The built-in shaders of Direct3D 9: every carried blob creates on the
// device, a damaged block or a failed creation is logged and leaves drawing
// to the fixed-function stages, the set-up flag holds under racing unpacks
// and the carried text stays as it is, model runs that are not whole tokens
// are refused, and with the base shaders on the 2D pixels equal those of the
// stage programs.
#include "HvD3D9TestSupport.h"

#include "HvBaseImage.h"
#include "HvChar.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsGraph.h"
#include "HvTestEntries.h"
#include "HvTestShaderBlocks.h"
#include "HvWinAPI.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Runs the base shader set-up again with the log captured.
std::wstring SetupBaseShadersLogged()
{
    return CaptureLog([] { Graphics_D3D9_SetupBaseShaders(); });
}

const float* Register(int type, int reg)
{
    return reinterpret_cast<const float*>(D3D9Constants.Sets[type][0].Values + reg * 16);
}

bool RegisterIs(int type, int reg, float x, float y, float z, float w)
{
    const float* v = Register(type, reg);
    return v[0] == x && v[1] == y && v[2] == z && v[3] == w && D3D9Constants.Used[type][0][reg] == 1;
}

// Every name the base archive must hold, in element order (the 2D vertex shader first).
std::vector<std::string> BaseNames()
{
    std::vector<std::string> names = {"Base2DVertexShader.vso"};
    char name[64];
    for (int type = 0; type < 7; type++) {
        for (int ach = 0; ach < 2; ach++) {
            std::snprintf(name, sizeof(name), "ps_nonetex_type%d_ach%d.pso", type, ach);
            names.push_back(name);
        }
    }
    for (int e = 0; e < 224; e++) {
        std::snprintf(name, sizeof(name), "ps_blend%d_type%d_igcolor%d_igtalpha%d_ach%d.pso", e / 56, e / 8 % 7,
                      e / 4 % 2, e / 2 % 2, e % 2);
        names.push_back(name);
    }
    names.push_back("ps_mask_blend.pso");
    for (const char* c : {"a", "r", "g", "b"}) {
        names.push_back(std::string("ps_mask_blend_use_grhandle_ch") + c + ".pso");
        names.push_back(std::string("ps_mask_blend_use_grhandle_ch") + c + "_reverse.pso");
    }
    return names;
}

int MakeGraph(int width, int height, int alpha)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            BaseImage_SetPixelRGBA(&image, x, y, x * 17 & 255, y * 29 & 255, (x + y) * 7 & 255, (alpha + x * 9) & 255);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

struct SHADED_CASE {
    const char* Name;
    int Mode;
    int Param;
    int Textured;
    int Transparent;
    int Bright[3];
};

// Blend modes of every pixel-shader type (0 none, 1 alpha, 10 inverse: 2, 11 mul-like: 1, 12 x4: 3,
// 17 premultiplied: 4, 20: 5, 21: 6), untextured and textured, with and without the graph's alpha.
const SHADED_CASE ShadedCases[] = {
    {"box none", 0, 255, 0, 0, {255, 255, 255}},  {"box alpha", 1, 160, 0, 0, {255, 255, 255}},
    {"box type 1", 11, 128, 0, 0, {255, 255, 255}}, {"box type 2", 10, 200, 0, 0, {255, 255, 255}},
    {"box type 3", 12, 90, 0, 0, {255, 255, 255}},  {"box type 4", 17, 140, 0, 0, {255, 255, 255}},
    {"box type 5", 20, 140, 0, 0, {255, 255, 255}}, {"box type 6", 21, 70, 0, 0, {255, 255, 255}},
    {"graph none", 0, 255, 1, 0, {255, 255, 255}},  {"graph alpha", 1, 200, 1, 1, {200, 120, 255}},
    {"graph add", 2, 128, 1, 1, {255, 255, 255}},   {"graph type 1", 11, 255, 1, 1, {255, 255, 255}},
    {"graph type 2", 10, 180, 1, 0, {100, 255, 30}}, {"graph type 3", 12, 100, 1, 1, {255, 255, 255}},
    {"graph type 4", 17, 140, 1, 1, {255, 90, 255}}, {"graph type 5", 20, 255, 1, 0, {255, 255, 255}},
    {"graph type 6", 21, 60, 1, 1, {130, 255, 255}},
};

std::vector<PIXEL> DrawShadedCase(const SHADED_CASE& c, int graph)
{
    SetBlendState(0, 255);
    SetClearColor(90, 140, 200, 0);
    ClearDrawTarget(nullptr);
    SetDrawBrightColor(c.Bright[0], c.Bright[1], c.Bright[2]);
    SetBlendState(c.Mode, c.Param);
    if (c.Textured) {
        RenderGraph(10, 10, graph, c.Transparent);
    } else {
        RenderBox(10, 10, 42, 26, MakeColorCode(230, 60, 140), 1);
    }
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    SetDrawBrightColor(255, 255, 255);
    SetBlendState(0, 255);
    SetClearColor(0, 0, 0, 0);
    return p;
}

} // namespace

TEST_F(D3D9Device, EveryBaseFileIsFoundAndEveryBlobCreates)
{
    ASSERT_EQ(D3D9Backend.UseProgrammableShaders, 1);
    ASSERT_NE(D3D9Shaders.Base2DVertexShader, nullptr);
    for (int i = 0; i < D3D9_BASE_PIXEL_SHADER_COUNT; i++) EXPECT_NE(D3D9Shaders.BasePixelShaders[i], nullptr) << i;
    // Each name lies in the archive image and holds a shader model 2 token stream.
    for (const std::string& name : BaseNames()) {
        int offset = -1, size = 0;
        ASSERT_EQ(Archive_FindFileLocation(&D3D9Shaders.BaseArchive, CHAR_CODE_LATIN1, name.c_str(), &offset, &size), 0)
            << name;
        const DWORD* code = reinterpret_cast<const DWORD*>(
            static_cast<const unsigned char*>(Archive_GetMemoryImage(&D3D9Shaders.BaseArchive)) + offset);
        EXPECT_EQ(code[0], name.back() == 'o' && name[name.size() - 3] == 'v' ? 0xFFFE0200u : 0xFFFF0200u) << name;
        EXPECT_EQ(code[size / 4 - 1], 0x0000FFFFu) << name;
    }
    // Every code of the standard 3D block creates, each run unpacked as its first code is asked for.
    ASSERT_EQ(Graphics_D3D9_UnpackDefaultShaderArchive(), 1);
    const D3D9_SHADER_TABLE_BLOCK& block = D3D9Shaders.Default;
    int at = 0, made = 0, carried = 0;
    uint32_t bytes = 0;
    for (int f = 0; f < block.FamilyCount; f++) {
        for (int i = 0; i < block.Families[f].Count; i++, at++) {
            const int size = ShaderArchiveText_EntrySize(block.Carried, at);
            const DWORD* code = reinterpret_cast<const DWORD*>(ShaderArchiveText_EntryCode(block.Carried, at));
            EXPECT_EQ(code != nullptr, size > 0) << "family " << f << " element " << i;
            if (code == nullptr) continue;
            EXPECT_EQ(code[size / 4 - 1], 0x0000FFFFu) << "family " << f << " element " << i;
            bytes += static_cast<uint32_t>(size);
            carried++;
            IUnknown* object = nullptr;
            HRESULT result = block.Families[f].Vertex
                                 ? Direct3DDevice9_CreateVertexShader(code, reinterpret_cast<IDirect3DVertexShader9**>(&object))
                                 : Direct3DDevice9_CreatePixelShader(code, reinterpret_cast<IDirect3DPixelShader9**>(&object));
            EXPECT_EQ(result, S_OK) << "family " << f << " element " << i;
            if (object != nullptr) Direct3D9Object_Release(object), made++;
        }
    }
    EXPECT_EQ(at, D3D9_DEFAULT_SHADER_COUNT);
    EXPECT_GT(carried, D3D9_DEFAULT_SHADER_COUNT / 2);
    EXPECT_EQ(made, carried);
    EXPECT_EQ(block.Carried->UnpackedBytes, bytes);
}

TEST_F(D3D9Device, DamagedBaseBlockIsLoggedAndDrawingUsesTheStages)
{
    SHADER_ARCHIVE_TEXT saved = D3D9BaseShaderArchiveText;
    std::vector<unsigned char> damaged(saved.Text, saved.Text + saved.TextLength + 1);
    for (size_t i = 40; i < damaged.size() - 1; i += 97) damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
    Graphics_D3D9_FreeBaseShaderArchives();
    D3D9BaseShaderArchiveText.Text = damaged.data();
    std::wstring log = SetupBaseShadersLogged();
    D3D9BaseShaderArchiveText = saved;
    EXPECT_NE(log.find(L"シェーダーコードを展開するメモリ領域の確保に失敗しました\n"), std::wstring::npos);
    EXPECT_NE(log.find(L"プログラマブルシェーダーを使用しません\n"), std::wstring::npos);
    EXPECT_EQ(D3D9Backend.UseProgrammableShaders, 0);
    EXPECT_EQ(D3D9Shaders.BaseSetup, 0);
    // The stages draw: a box, and no pixel shader bound.
    ASSERT_EQ(RenderBox(10, 10, 30, 30, MakeColorCode(10, 200, 30), 1), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(At(p, width, 15, 15), 10, 200, 30, 0));
    EXPECT_EQ(D3D9State.PixelShader, nullptr);
    // The carried text itself was never touched: the block unpacks again.
    EXPECT_NE(SetupBaseShadersLogged().find(L"プログラマブルシェーダーを使用します\n"), std::wstring::npos);
    EXPECT_EQ(D3D9Backend.UseProgrammableShaders, 1);
}

TEST_F(D3D9Device, FailedCreationsAreLoggedThenTheDecisionThenTheConstants)
{
    // A refused blend shader's message stands for the decision, which is then not logged.
    struct FAILURE {
        int* Hook;
        const wchar_t* Line;
        bool Decided;
    };
    const FAILURE failures[] = {
        {&D3D9Shaders.RefuseVertexShaders, L"２Ｄ描画用基本頂点シェーダーオブジェクトの作成に失敗しました\n", true},
        {&D3D9Shaders.RefusePixelShaders, L"基本シェーダーオブジェクトの作成に失敗しました\n", false},
    };
    for (const FAILURE& f : failures) {
        std::memset(D3D9Constants.Sets[D3D9_CONSTANT_VERTEX_FLOAT][0].Values, 0, 16);
        std::memset(D3D9Constants.Sets[D3D9_CONSTANT_PIXEL_FLOAT][0].Values, 0, 16);
        *f.Hook = 1;
        std::wstring log = SetupBaseShadersLogged();
        *f.Hook = 0;
        size_t failure = log.find(f.Line);
        size_t decision = log.find(L"プログラマブルシェーダーを使用しません\n");
        ASSERT_NE(failure, std::wstring::npos);
        if (f.Decided) {
            ASSERT_NE(decision, std::wstring::npos);
            EXPECT_LT(failure, decision);
        } else {
            EXPECT_EQ(decision, std::wstring::npos) << "no decision after a refused blend shader";
        }
        EXPECT_EQ(D3D9Backend.UseProgrammableShaders, 0);
        EXPECT_TRUE(RegisterIs(D3D9_CONSTANT_VERTEX_FLOAT, 0, 0.0f, 1.0f, 0.0f, 0.0f));
        EXPECT_TRUE(RegisterIs(D3D9_CONSTANT_PIXEL_FLOAT, 0, 0.0f, 0.5f, 1.0f, 2.0f));
    }
    SetupBaseShadersLogged();
    EXPECT_EQ(D3D9Backend.UseProgrammableShaders, 1);
}

// A mask shader the device refuses ends the making of shaders there: its line, then the decision, and the
// register-0 constants all the same; what was made before it stays until the next release.
TEST_F(D3D9Device, ARefusedMaskShaderIsLoggedBeforeTheDecision)
{
    ASSERT_EQ(Graphics_D3D9_UnpackBaseShaderArchives(), 1);
    int offset = -1, size = 0;
    ASSERT_EQ(Archive_FindFileLocation(&D3D9Shaders.BaseArchive, CHAR_CODE_LATIN1,
                                       "ps_mask_blend_use_grhandle_chg_reverse.pso", &offset, &size),
              0);
    DWORD* code = reinterpret_cast<DWORD*>(static_cast<unsigned char*>(Archive_GetMemoryImage(&D3D9Shaders.BaseArchive)) +
                                           offset);
    const DWORD version = code[0];
    code[0] = 0x12345678u;  // no shader kind or version the device knows
    std::memset(D3D9Constants.Sets[D3D9_CONSTANT_VERTEX_FLOAT][0].Values, 0, 16);
    std::memset(D3D9Constants.Sets[D3D9_CONSTANT_PIXEL_FLOAT][0].Values, 0, 16);
    std::wstring log = SetupBaseShadersLogged();
    code[0] = version;
    const size_t failure = log.find(L"マスク処理用シェーダーオブジェクトの作成に失敗しました\n");
    const size_t decision = log.find(L"プログラマブルシェーダーを使用しません\n");
    ASSERT_NE(failure, std::wstring::npos) << "the device took the damaged code";
    ASSERT_NE(decision, std::wstring::npos);
    EXPECT_LT(failure, decision);
    EXPECT_EQ(D3D9Backend.UseProgrammableShaders, 0);
    IDirect3DPixelShader9* const* mask = D3D9Shaders.BasePixelShaders + D3D9_BASE_MASK_FIRST;
    EXPECT_NE(mask[0], nullptr) << "the plain mask shader";
    EXPECT_NE(mask[1 + 2], nullptr) << "the green channel's shader, made before its reversed twin";
    EXPECT_EQ(mask[5 + 2], nullptr) << "the refused one";
    EXPECT_EQ(mask[1 + 3], nullptr) << "the blue channel's, never reached";
    EXPECT_TRUE(RegisterIs(D3D9_CONSTANT_VERTEX_FLOAT, 0, 0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(RegisterIs(D3D9_CONSTANT_PIXEL_FLOAT, 0, 0.0f, 0.5f, 1.0f, 2.0f));
    SetupBaseShadersLogged();
    EXPECT_EQ(D3D9Backend.UseProgrammableShaders, 1);
}

TEST_F(D3D9Device, RacingUnpacksSetUpOnceAndLeaveTheTextAsCarried)
{
    Graphics_D3D9_FreeDefaultShaderArchive();
    const SHADER_ARCHIVE_TEXT& text = D3D9DefaultShaderArchiveText;
    std::vector<unsigned char> before(text.Text, text.Text + text.TextLength);
    int results[6] = {};
    std::vector<std::thread> threads;
    for (int& r : results) threads.emplace_back([&r] { r = Graphics_D3D9_UnpackDefaultShaderArchive(); });
    for (std::thread& t : threads) t.join();
    for (int r : results) EXPECT_EQ(r, 1);
    EXPECT_EQ(D3D9Shaders.Default.Setup.load(), 1);
    const SHADER_BLOCK_ARCHIVE* runs = D3D9Shaders.Default.Carried;
    ASSERT_NE(runs->Sizes, nullptr);
    EXPECT_EQ(runs->UnpackedBytes, 0u);
    EXPECT_EQ(std::memcmp(before.data(), text.Text, text.TextLength), 0);
    // A second unpack keeps the size table.
    const unsigned char* sizes = runs->Sizes;
    EXPECT_EQ(Graphics_D3D9_UnpackDefaultShaderArchive(), 1);
    EXPECT_EQ(runs->Sizes, sizes);
}

// The model block carried in runs, on texts packed here: one of whole tokens sets up with no run
// unpacked; one whose code is not whole tokens, whose last run is missing or which is cut short is
// refused holding nothing, and the back-end's model-shader set-up, which a model load asks first,
// answers -1 for it; the library's own text sets up again after them.
TEST_F(D3D9Device, ModelRunsThatDoNotHoldWholeTokensAreRefusedHoldingNothing)
{
    Graphics_D3D9_FreeModelShaderArchive();
    const SHADER_ARCHIVE_TEXT saved = D3D9ModelShaderArchiveText;
    // Every entry an end token; entry 0 two bytes longer when odd.
    auto pack = [](bool odd, const HarvoTest::SHADER_BLOCK_DAMAGE& damage) {
        std::vector<uint16_t> sizes(D3D9_MODEL_SHADER_COUNT, 4);
        if (odd) sizes[0] = 6;
        auto code = [&sizes](int i) {
            std::vector<unsigned char> bytes(sizes[i], 0);
            bytes[0] = bytes[1] = 0xFF;
            return bytes;
        };
        return HarvoTest::PackShaderBlocks(sizes, D3D9_MODEL_SHADER_BLOCK_ENTRIES, code, damage);
    };
    const struct {
        const char* Name;
        std::string Text;
        uint32_t Length;  // characters kept, 0 all
        int Ready;
    } cases[] = {
        {"whole tokens", pack(false, {}), 0, 1},
        {"a code of six bytes", pack(true, {}), 0, 0},
        {"the last run missing", pack(false, {1, 0, 0}), 0, 0},
        {"cut short", pack(false, {}), 5, 0},
    };
    const SHADER_BLOCK_ARCHIVE* runs = D3D9Shaders.Model.Carried;
    for (const auto& c : cases) {
        std::string chars = c.Text;
        const uint32_t length = c.Length != 0 ? c.Length : static_cast<uint32_t>(chars.size());
        D3D9ModelShaderArchiveText = SHADER_ARCHIVE_TEXT{reinterpret_cast<unsigned char*>(&chars[0]), length, 0, 0};
        EXPECT_EQ(Graphics_D3D9_UnpackModelShaderArchive(), c.Ready) << c.Name;
        EXPECT_EQ(D3D9Shaders.Model.Setup.load(), c.Ready) << c.Name;
        EXPECT_EQ(runs->Sizes != nullptr, c.Ready == 1) << c.Name;
        EXPECT_EQ(runs->UnpackedBytes, 0u) << c.Name;
        EXPECT_EQ(Graphics_D3D9_ModelShaderCarried(0), c.Ready) << c.Name;
        EXPECT_EQ(Graphics_Platform_LoadModelShaders(), c.Ready ? 0 : -1) << c.Name;
        Graphics_D3D9_FreeModelShaderArchive();
        D3D9ModelShaderArchiveText = saved;
    }
    ASSERT_EQ(Graphics_D3D9_UnpackModelShaderArchive(), 1);
    const int perRun = D3D9_MODEL_SHADER_BLOCK_ENTRIES;
    EXPECT_EQ(runs->BlockCount, (D3D9_MODEL_SHADER_COUNT + perRun - 1) / perRun);
}

TEST_F(D3D9Device, BaseShadersDrawWhatTheStageProgramsDraw)
{
    int graph = MakeGraph(32, 16, 40);
    ASSERT_GE(graph, 0);
    for (const SHADED_CASE& c : ShadedCases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(SetUseShadersOnD3D9(TRUE), 0);
        std::vector<PIXEL> shaded = DrawShadedCase(c, graph);
        ASSERT_NE(D3D9State.PixelShader, nullptr);
        EXPECT_EQ(D3D9State.PixelShaderIsBase2D, 1);
        ASSERT_EQ(SetUseShadersOnD3D9(FALSE), 0);
        std::vector<PIXEL> staged = DrawShadedCase(c, graph);
        EXPECT_EQ(D3D9State.PixelShader, nullptr);
        ASSERT_EQ(shaded.size(), staged.size());
        int width = 0;
        ReadD3D9DrawTarget(&width);
        int wrong = 0;
        for (int y = 8; y < 30; y++) {
            for (int x = 8; x < 46; x++) {
                const PIXEL& s = At(shaded, width, x, y);
                const PIXEL want = At(staged, width, x, y);
                if (!Near(want, s.R, s.G, s.B, 1) && wrong++ < 3) {
                    ADD_FAILURE() << x << ", " << y << ": shader " << s.R << " " << s.G << " " << s.B << ", wanted "
                                  << want.R << " " << want.G << " " << want.B;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    SetUseShadersOnD3D9(TRUE);
    EXPECT_EQ(DisposeGraph(graph), 0);
}

// A clear that keeps the base 2D shaders leaves them bound in the ordinary course, and takes them off
// while every state is being resent; a clear that does not keep them always takes them off.
TEST_F(D3D9Device, KeptBaseShadersGoOnlyWhenEveryStateIsResent)
{
    IDirect3DPixelShader9* base = Graphics_D3D9_BasePixelShader(0, 0, 0, 0);
    if (base == nullptr) GTEST_SKIP() << "the device made no base pixel shaders";
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    const struct {
        int Keep, Force;
        bool Kept;
    } cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << c.Keep << " force " << c.Force);
        ASSERT_EQ(Graphics_D3D9_StateCache_SetPixelShader(base, 1), 0);
        D3D9State.ForceResend = c.Force;
        EXPECT_EQ(Graphics_D3D9_StateCache_ClearPixelShader(c.Keep), 0);
        D3D9State.ForceResend = 0;
        IDirect3DPixelShader9* bound = nullptr;
        device->GetPixelShader(&bound);
        if (bound != nullptr) bound->Release();
        EXPECT_EQ(bound, c.Kept ? base : nullptr);
        EXPECT_EQ(D3D9State.PixelShader, c.Kept ? base : nullptr);
        EXPECT_EQ(D3D9State.PixelShaderIsBase2D, c.Kept ? 1 : 0);
    }
}

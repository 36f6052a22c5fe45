// The built-in shaders: the size-table walk on hand-made tables, the light-type
// combination tables, the standard 3D choice, the unpacking of the embedded
// archives, every base shader and input layout made on the real device under
// Wine, and pixels drawn by the base shaders read back from a render target.
#include <gtest/gtest.h>

#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsPlatform.h"
#include "HvMemory.h"
#include "HvTestLibrary.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;
using HarvoTest::CaptureLog;

namespace {

// ---- Size tables ---------------------------------------------------------------

std::vector<unsigned char> Table(const std::vector<uint16_t>& sizes, size_t codeBytes)
{
    // Builds the archive format by hand: 16-bit sizes, low byte first, then the code bytes without
    // a gap. Sizes {2, 5} with 7 code bytes become 02 00 05 00 A0 A1 A2 A3 A4 A5 A6.
    std::vector<unsigned char> bytes;
    for (uint16_t s : sizes) {
        bytes.push_back(static_cast<unsigned char>(s));
        bytes.push_back(static_cast<unsigned char>(s >> 8));
    }
    for (size_t i = 0; i < codeBytes; i++) bytes.push_back(static_cast<unsigned char>(0xA0 + i));
    return bytes;
}

TEST(ShaderArchiveTable, FillBlobRefsSkipsZeroSizesAndAdvancesBothCursors)
{
    // 0x102 does not fit in one byte, so a reader that drops the high byte of a size would be
    // caught. The code is 3 + 258 + 1 = 262 bytes long.
    std::vector<unsigned char> bytes = Table({3, 0, 0x102, 1}, 3 + 0x102 + 1);
    const uint16_t* sizes = reinterpret_cast<const uint16_t*>(bytes.data());
    // Four sizes of two bytes each put the first code byte at offset 8.
    const unsigned char* code = bytes.data() + 8;
    const unsigned char* start = code;
    int marker = 0;
    // Entry 1 starts with a recognisable pointer and size because its table size is 0, and the
    // fill must leave both untouched.
    SHADER_BLOB_REF refs[4] = {{nullptr, 0}, {&marker, 77}, {nullptr, 0}, {nullptr, 0}};
    Graphics_D3D11_ShaderArchive_FillBlobRefs(&sizes, &code, refs, 4);
    EXPECT_EQ(refs[0].Code, start);
    EXPECT_EQ(refs[0].Size, 3);
    // A zero size leaves the entry as it was.
    EXPECT_EQ(refs[1].Code, &marker);
    EXPECT_EQ(refs[1].Size, 77);
    EXPECT_EQ(refs[2].Code, start + 3);
    EXPECT_EQ(refs[2].Size, 0x102);
    EXPECT_EQ(refs[3].Code, start + 3 + 0x102);
    EXPECT_EQ(refs[3].Size, 1);
    // The size cursor has passed all four entries, the zero one included, while the code cursor
    // has moved by the 262 bytes of the other three. Callers can therefore continue with the next
    // table from these two cursors.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(sizes), bytes.data() + 8);
    EXPECT_EQ(code, bytes.data() + bytes.size());
}

// Walk also gets the length of the whole buffer, so it can refuse a table that claims more than is
// there. A refusal must leave the references empty, not filled up to the bad entry.
TEST(ShaderArchiveTable, WalkAcceptsExactTablesAndRefusesOverruns)
{
    struct Case {
        std::vector<uint16_t> Sizes;
        size_t CodeBytes;
        int Count;
        int Result;
    };
    // In the fourth case the buffer has 4 + 7 = 11 bytes. Read as three entries, the table takes 6
    // of them, the third size comes from the code bytes A0 A1 as 0xA1A0, and only 5 bytes are left
    // for code.
    const Case cases[] = {
        {{2, 5}, 7, 2, 0},           // exact
        {{0, 0, 0}, 0, 3, 0},        // every shader absent
        {{2, 5}, 6, 2, -1},          // code one byte short
        {{2, 5}, 7, 3, -1},          // table runs into the code and past it
        {{0xFFFF}, 10, 1, -1},       // a size far past the end
        {{1}, 1, 0, -1},             // no entries
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = Table(c.Sizes, c.CodeBytes);
        SHADER_BLOB_REF refs[4] = {};
        EXPECT_EQ(Graphics_D3D11_ShaderArchive_Walk(bytes.data(), static_cast<uint32_t>(bytes.size()), refs, c.Count),
                  c.Result)
            << "entries " << c.Count << ", code " << c.CodeBytes;
        if (c.Result < 0) {
            // All four references are checked, including those past Count, so a stray write behind
            // the requested entries is noticed too.
            for (const SHADER_BLOB_REF& r : refs) EXPECT_EQ(r.Code, nullptr);
        }
    }
    // A buffer that ends with its table is valid as long as every size is 0; the length 6 is three
    // sizes and no code.
    std::vector<unsigned char> absent = Table({0, 0, 0}, 0);
    SHADER_BLOB_REF refs[3] = {};
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_Walk(absent.data(), 6, refs, 3), 0);
    for (const SHADER_BLOB_REF& r : refs) EXPECT_EQ(r.Size, 0);
}

// ---- Light-type combinations ----------------------------------------------

TEST(LightTypeTables, NumberSortedSequencesInOrderAndLeaveOthersZero)
{
    static LIGHT_TYPE_COMBINATION_TABLES t;
    // The fill with 0xCC proves that the builder writes the zeros for unsorted sequences itself
    // and does not count on cleared memory.
    memset(&t, 0xCC, sizeof(t));
    Graphics_BuildLightTypeTables(&t);
    // Every number's types index back to it, and the numbers are dense.
    for (int n = 0; n < D3D11_LIGHT6_COMBINATION_COUNT; n++) {
        const uint8_t* k = t.Light6Types[n];
        // A stored sequence never rises from one slot to the next. Six slots with four types give
        // 84 such sequences, three slots give 20, and three slots with three kinds give 10, which
        // is why the last numbers below are 83, 19 and 9.
        for (int i = 1; i < 6; i++) EXPECT_GE(k[i - 1], k[i]);
        EXPECT_EQ(t.Light6Index[k[0]][k[1]][k[2]][k[3]][k[4]][k[5]], n);
    }
    for (int n = 0; n < D3D11_LIGHT3_COMBINATION_COUNT; n++) {
        const uint8_t* k = t.Light3Types[n];
        EXPECT_TRUE(k[0] >= k[1] && k[1] >= k[2]);
        EXPECT_EQ(t.Light3Index[k[0]][k[1]][k[2]], n);
    }
    // Turns a stored light type back into its kind: none 0, point 1, directional 2. Spot lights
    // share the point kind, so type 2 has no entry of its own.
    static const int KIND_OF_TYPE[4] = {0, 1, -1, 2};
    for (int n = 0; n < D3D11_LIGHT_KIND3_COMBINATION_COUNT; n++) {
        const uint8_t* k = t.Kind3Types[n];
        // This has to be an ASSERT: a kind of -1 would be used as an array index on the next line.
        for (int i = 0; i < 3; i++) ASSERT_NE(KIND_OF_TYPE[k[i]], -1) << "type 2 is never stored";
        EXPECT_EQ(t.Kind3Index[KIND_OF_TYPE[k[0]]][KIND_OF_TYPE[k[1]]][KIND_OF_TYPE[k[2]]], n);
    }
    // Outermost ascending, each inner one ascending up to its outer one.
    EXPECT_EQ(t.Light6Index[1][0][0][0][0][0], 1);
    EXPECT_EQ(t.Light6Index[1][1][0][0][0][0], 2);
    EXPECT_EQ(t.Light6Index[3][3][3][3][3][3], 83);
    // Counting up to it: 000, 100, 110, 111, 200, 210 are the numbers 0 to 5.
    EXPECT_EQ(t.Light3Index[2][1][0], 5);
    EXPECT_EQ(t.Light3Index[3][3][3], 19);
    EXPECT_EQ(t.Kind3Index[2][2][2], 9);
    // Kind 2 is stored as light type 3, not as 2.
    EXPECT_EQ(t.Kind3Types[9][0], 3);
    // Unsorted sequences stay 0.
    EXPECT_EQ(t.Light6Index[0][1][0][0][0][0], 0);
    EXPECT_EQ(t.Light6Index[3][3][3][3][2][3], 0);
    EXPECT_EQ(t.Light3Index[1][2][0], 0);
    EXPECT_EQ(t.Kind3Index[0][0][1], 0);
}

// The first argument switches the test on, the second is the comparison function, where 5 is
// greater. Variant 0 serves both a switched-off test and greater; other functions take variant 1.
TEST(AlphaTestVariant, OnlyAnActiveTestOtherThanGreaterNeedsTheGeneralShader)
{
    EXPECT_EQ(Graphics_D3D11_GetAlphaTestVariant(0, 7), 0);
    EXPECT_EQ(Graphics_D3D11_GetAlphaTestVariant(1, 5), 0);
    EXPECT_EQ(Graphics_D3D11_GetAlphaTestVariant(1, 7), 1);
    EXPECT_EQ(Graphics_D3D11_GetAlphaTestVariant(1, 2), 1);
}

// ---- Standard 3D choice -------------------------------------------------------

class Normal3DChoice : public testing::Test {
protected:
    // The tests overwrite single archive entries to make shaders look present or absent. This copy
    // of the whole table restores them after each test, also after a failed assertion.
    D3D11_DEFAULT_SHADER_REFS Saved;
    // Gives an entry a non-null address. No shader is made from it, since these tests only look at
    // what is chosen.
    unsigned char Code[1] = {0};

    void SetUp() override
    {
        Saved = D3D11DefaultShaderArchive.Refs;
        // Built here so that the expected numbers are right even if the base archive has not been
        // set up before.
        Graphics_BuildLightTypeTables(&D3D11BaseShaderArchive.LightTypes);
    }
    void TearDown() override { D3D11DefaultShaderArchive.Refs = Saved; }

    // A lit state with up to four light types; slots 4 and 5 stay 0. The other choices are fixed,
    // so the expected vertex entries read [1][2] for shadow and fog, and the pixel entries end in
    // [4][1] for blend class and alpha-test variant.
    D3D11_NORMAL3D_STATE Lit(int t0, int t1, int t2, int t3, int count) const
    {
        D3D11_NORMAL3D_STATE s = {};
        s.Lighting = 1;
        s.LightTypes[0] = t0;
        s.LightTypes[1] = t1;
        s.LightTypes[2] = t2;
        s.LightTypes[3] = t3;
        s.EnabledLightCount = count;
        s.ShadowIndex = 1;
        s.FogIndex = 2;
        s.BlendClass = 4;
        s.AlphaTestVariant = 1;
        return s;
    }
};

TEST_F(Normal3DChoice, PicksTheFamilyByShadowMapLightingAndLightCount)
{
    D3D11_DEFAULT_SHADER_REFS& r = D3D11DefaultShaderArchive.Refs;
    D3D11_BUILTIN_SHADERS& o = D3D11BuiltinShaders;
    D3D11_NORMAL3D_CHOICE c;

    // Lighting is on here as well, which shows that drawing into a shadow map takes precedence
    // over the lit families.
    D3D11_NORMAL3D_STATE shadowDraw = Lit(3, 0, 0, 0, 1);
    shadowDraw.ShadowMapDraw = 1;
    ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&shadowDraw, &c), 0);
    EXPECT_EQ(c.VertexRef, &r.ShadowMapVS[0]);
    EXPECT_EQ(c.PixelShader, &o.ShadowMapPS[1]);

    D3D11_NORMAL3D_STATE unlit = Lit(0, 0, 0, 0, 0);
    unlit.Lighting = 0;
    ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&unlit, &c), 0);
    // Without lighting the shadow index plays no part: the vertex shader depends on the fog index
    // 2, the pixel shader on blend class 4 and alpha-test variant 1.
    EXPECT_EQ(c.VertexRef, &r.NoLightingVS[2]);
    EXPECT_EQ(c.PixelRef, &r.NoLightingPS[4][1]);

    // Three lights, directional, spot and point: per vertex; the kinds map
    // point and spot alike to 1 and directional to 2.
    D3D11_NORMAL3D_STATE three = Lit(3, 2, 1, 0, 3);
    ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&three, &c), 0);
    // The vertex shader needs the exact types, number 14 for (3, 2, 1). The pixel shader needs
    // only the kinds, number 6 for (2, 1, 1).
    EXPECT_EQ(c.VertexRef, &r.VertexLightingVS[1][2][D3D11BaseShaderArchive.LightTypes.Light3Index[3][2][1]]);
    EXPECT_EQ(c.PixelRef, &r.VertexLightingPS[1][D3D11BaseShaderArchive.LightTypes.Kind3Index[2][1][1]][4][1]);
    // The object slot has the same indices as the archive entry, so a shader made from the entry
    // can be kept and found again there.
    EXPECT_EQ(c.VertexShader, &o.VertexLightingVS[1][2][D3D11BaseShaderArchive.LightTypes.Light3Index[3][2][1]]);
}

TEST_F(Normal3DChoice, MoreThanThreeLightsUsePerPixelShadersOnlyWhenBothExist)
{
    D3D11_DEFAULT_SHADER_REFS& r = D3D11DefaultShaderArchive.Refs;
    D3D11_NORMAL3D_STATE four = Lit(3, 3, 1, 1, 4);
    // Four lights are numbered in the six-slot table with the two free slots as 0; (3, 3, 1, 1, 0,
    // 0) has number 51.
    int c6 = D3D11BaseShaderArchive.LightTypes.Light6Index[3][3][1][1][0][0];
    D3D11_NORMAL3D_CHOICE c;

    // Only the vertex half exists at first. The choice must then fall back to vertex lighting for
    // both halves instead of pairing shaders of different families.
    r.PixelLightingVS[1][2] = {Code, 1};
    r.PixelLightingPS[1][c6][4][1] = {nullptr, 0};
    ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&four, &c), 0);
    // Vertex lighting has three slots, so the fourth light is dropped: the types 3, 3, 1 become
    // the kinds 2, 2, 1, which is number 8.
    EXPECT_EQ(c.PixelRef, &r.VertexLightingPS[1][D3D11BaseShaderArchive.LightTypes.Kind3Index[2][2][1]][4][1]);

    r.PixelLightingPS[1][c6][4][1] = {Code, 1};
    ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&four, &c), 0);
    EXPECT_EQ(c.VertexRef, &r.PixelLightingVS[1][2]);
    EXPECT_EQ(c.PixelRef, &r.PixelLightingPS[1][c6][4][1]);

    // One light with per-pixel lighting switched on takes the same path.
    D3D11_NORMAL3D_STATE one = Lit(3, 0, 0, 0, 1);
    one.PerPixelLighting = 1;
    int single = D3D11BaseShaderArchive.LightTypes.Light6Index[3][0][0][0][0][0];
    r.PixelLightingPS[1][single][4][1] = {Code, 1};
    ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&one, &c), 0);
    EXPECT_EQ(c.PixelRef, &r.PixelLightingPS[1][single][4][1]);
    // The per-pixel entries are still present, so what turns the choice back to vertex lighting is
    // the switch alone.
    one.PerPixelLighting = 0;
    ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&one, &c), 0);
    EXPECT_NE(c.PixelRef, &r.PixelLightingPS[1][single][4][1]);
}

TEST_F(Normal3DChoice, OutOfRangeIndicesAreRefused)
{
    D3D11_NORMAL3D_CHOICE c;
    // The state is rebuilt before each change, so exactly one value is out of range at a time and
    // each check is proved separately.
    D3D11_NORMAL3D_STATE s = Lit(3, 0, 0, 0, 1);
    s.BlendClass = 7;
    EXPECT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&s, &c), -1);
    s = Lit(4, 0, 0, 0, 1);
    EXPECT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&s, &c), -1);
    s = Lit(3, 0, 0, 0, 1);
    s.FogIndex = 4;
    EXPECT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&s, &c), -1);
    s = Lit(3, 0, 0, 0, 1);
    s.ShadowIndex = -1;
    EXPECT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&s, &c), -1);
}

// ---- Embedded archives --------------------------------------------------------

bool IsBytecode(const SHADER_BLOB_REF& ref)
{
    // The order matters: a null or short entry is rejected before memcmp reads its first four
    // bytes. Compiled Direct3D shaders start with DXBC.
    return ref.Code != nullptr && ref.Size > 32 && memcmp(ref.Code, "DXBC", 4) == 0;
}

// The model archive's entries that point at code.
long HeldModelRefs()
{
    const SHADER_BLOB_REF* refs = D3D11ModelShaderArchive.Refs;
    return std::count_if(refs, refs + D3D11_MODEL_SHADER_COUNT, [](const SHADER_BLOB_REF& r) { return r.Code != nullptr; });
}

// Each test starts from released archives (the library may have unpacked them).
class EmbeddedArchives : public testing::Test {
protected:
    // TearDown runs the same releases, so nothing a test has unpacked, possibly from an altered
    // text, is still set up when the next test starts.
    void SetUp() override
    {
        Graphics_D3D11_ShaderArchive_ReleaseBase();
        Graphics_D3D11_ShaderArchive_ReleaseDefault();
        Graphics_D3D11_ShaderArchive_ReleaseModel();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(EmbeddedArchives, BaseSetUpUnpacksAllThreeAndHoldsEveryBaseShader)
{
    // Set-up returns 1 for success and 0 for failure, unlike the creation functions, which return
    // 0 for success.
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupBase(), 1);
    const D3D11_BASE_SHADER_ARCHIVE& a = D3D11BaseShaderArchive;
    EXPECT_EQ(a.Base.Setup, 1);
    // The named members are read as one flat array in archive order. This holds as long as the
    // structure contains nothing but blob references, in the order in which the archive lists its
    // shaders.
    const SHADER_BLOB_REF* refs = reinterpret_cast<const SHADER_BLOB_REF*>(&a.Refs);
    for (int i = 0; i < D3D11_BASE_SHADER_COUNT; i++) EXPECT_TRUE(IsBytecode(refs[i])) << "entry " << i;
    // The code lies back to back right after the table.
    EXPECT_EQ(a.Refs.StandardVS[0].Code, a.Base.Buffer + D3D11_BASE_SHADER_COUNT * 2);
    // The last entry must end exactly at the end of the buffer, which shows that no size was
    // misread on the way.
    EXPECT_EQ(static_cast<const unsigned char*>(a.Refs.SimpleTransferPS[0].Code) + a.Refs.SimpleTransferPS[0].Size,
              a.Base.Buffer + a.Base.BufferSize);
    // Every RGBA-mix table entry and the named filter shaders.
    for (const SHADER_BLOB_REF& r : a.FilterPS) EXPECT_TRUE(IsBytecode(r));
    ASSERT_NE(a.ShaderFileBuffer, nullptr);
    // A second, writable reference to the same archive, because a is const and the file lookup is
    // given a pointer to ShaderFiles without const.
    D3D11_BASE_SHADER_ARCHIVE& files = D3D11BaseShaderArchive;
    for (const char* name : {"Mono.pso", "BasBF_Multiple_AOnly_PMA.pso", "RGBAMix_SRSGSBBA.pso", "Lanczos3.pso"}) {
        int offset = 0, size = 0;
        EXPECT_GE(Archive_FindFileLocation(&files.ShaderFiles, 32765, name, &offset, &size), 0) << name;
        // The offset found is relative to the start of the archive's memory image, so the code
        // address is image plus offset.
        SHADER_BLOB_REF file = {static_cast<const unsigned char*>(Archive_GetMemoryImage(&files.ShaderFiles)) + offset,
                                size};
        EXPECT_TRUE(IsBytecode(file)) << name;
    }
    // The base set-up has built the light-type tables too; the choice of a standard 3D shader
    // depends on them.
    EXPECT_EQ(a.LightTypes.Light6Index[3][3][3][3][3][3], 83);
}

TEST_F(EmbeddedArchives, SecondSetUpKeepsTheBufferAndReleaseAllowsAnotherWithoutDecodingAgain)
{
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    unsigned char* first = D3D11DefaultShaderArchive.Base.Buffer;
    // The embedded text is decoded in place the first time. The size noted then must stay the same
    // after a release and a new set-up, which shows that the decoding was skipped.
    uint32_t decoded = D3D11DefaultShaderArchiveText.DecodedSize;
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    // A repeated set-up succeeds without unpacking again, so pointers into the buffer remain
    // valid.
    EXPECT_EQ(D3D11DefaultShaderArchive.Base.Buffer, first);
    // The whole archive is unpacked at once: every entry holds its code, the last one ends the buffer.
    const SHADER_BLOB_REF* refs = reinterpret_cast<const SHADER_BLOB_REF*>(&D3D11DefaultShaderArchive.Refs);
    for (int i = 0; i < D3D11_DEFAULT_SHADER_COUNT; i++) EXPECT_TRUE(IsBytecode(refs[i])) << "entry " << i;
    EXPECT_EQ(static_cast<const unsigned char*>(refs[D3D11_DEFAULT_SHADER_COUNT - 1].Code) +
                  refs[D3D11_DEFAULT_SHADER_COUNT - 1].Size,
              first + D3D11DefaultShaderArchive.Base.BufferSize);

    EXPECT_EQ(Graphics_D3D11_ShaderArchive_ReleaseDefault(), 1);
    EXPECT_EQ(D3D11DefaultShaderArchive.Base.Setup, 0);
    EXPECT_EQ(D3D11DefaultShaderArchive.Base.Buffer, nullptr);
    // Release must clear the references as well as the buffer, since they point into memory that
    // is gone.
    EXPECT_EQ(D3D11DefaultShaderArchive.Refs.NoLightingVS[0].Code, nullptr);
    // Decoding the decoded text again would give a damaged stream.
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    EXPECT_EQ(D3D11DefaultShaderArchiveText.DecodedSize, decoded);

    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupBase(), 1);
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_ReleaseBase(), 1);
    EXPECT_EQ(D3D11BaseShaderArchive.Refs.StandardVS[0].Code, nullptr);
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupBase(), 1);
    EXPECT_TRUE(IsBytecode(D3D11BaseShaderArchive.Refs.StandardVS[0]));
}

TEST_F(EmbeddedArchives, ModelSetUpUnpacksTheWholeArchiveIntoOneBufferThatReleaseFrees)
{
    // Measured after the fixture has released the archives, so the difference later on belongs to
    // this set-up, and the total must return to exactly this value after the release.
    const uint64_t heldBefore = Memory_GetAllocTotalSize();
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 1);
    const D3D11_MODEL_SHADER_ARCHIVE& a = D3D11ModelShaderArchive;
    EXPECT_EQ(a.Base.Setup, 1);
    ASSERT_NE(a.Base.Buffer, nullptr);
    ASSERT_GT(a.Base.BufferSize, static_cast<uint32_t>(D3D11_MODEL_SHADER_COUNT * 2));
    EXPECT_GE(Memory_GetAllocTotalSize() - heldBefore, a.Base.BufferSize);
    // Every entry of the size table holds its code at once, back to back from the end of the table to the end of
    // the buffer; an empty entry holds none.
    const unsigned char* next = a.Base.Buffer + D3D11_MODEL_SHADER_COUNT * 2;
    int filled = 0, firstFilled = -1;
    for (int i = 0; i < D3D11_MODEL_SHADER_COUNT; i++) {
        // Reads the size from the table independently of the library, low byte first, to compare
        // it with the reference the library made.
        const int size = a.Base.Buffer[2 * i] | a.Base.Buffer[2 * i + 1] << 8;
        if (size == 0) {
            EXPECT_EQ(a.Refs[i].Code, nullptr) << "entry " << i;
            continue;
        }
        // next moves by the size of each filled entry, so a gap, an overlap or a wrong order stops
        // the test at the first entry concerned.
        ASSERT_EQ(a.Refs[i].Code, next) << "entry " << i;
        EXPECT_EQ(a.Refs[i].Size, size) << "entry " << i;
        EXPECT_TRUE(IsBytecode(a.Refs[i])) << "entry " << i;
        next += size;
        // Remembers the first entry with code, which is looked at again after the release and the
        // second set-up.
        if (filled++ == 0) firstFilled = i;
    }
    EXPECT_EQ(next, a.Base.Buffer + a.Base.BufferSize);
    // Keeps the loop from passing on a table that is mostly or wholly empty.
    EXPECT_GT(filled, D3D11_MODEL_SHADER_COUNT / 2);

    unsigned char* first = a.Base.Buffer;
    const uint32_t decoded = D3D11ModelShaderArchiveText.DecodedSize;
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 1);
    EXPECT_EQ(a.Base.Buffer, first);
    EXPECT_EQ(Graphics_D3D11_ShaderArchive_ReleaseModel(), 1);
    EXPECT_EQ(a.Base.Setup, 0);
    EXPECT_EQ(a.Base.Buffer, nullptr);
    EXPECT_EQ(Memory_GetAllocTotalSize(), heldBefore);
    EXPECT_EQ(HeldModelRefs(), 0);
    // Decoding the decoded text again would give a damaged stream.
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 1);
    EXPECT_EQ(D3D11ModelShaderArchiveText.DecodedSize, decoded);
    EXPECT_TRUE(IsBytecode(a.Refs[firstFilled]));
}

TEST_F(EmbeddedArchives, DamagedTextFailsAndLeavesNothingSetUp)
{
    SHADER_ARCHIVE_TEXT saved = D3D11ModelShaderArchiveText;
    // The damaged texts are built on a copy because set-up decodes in place, and the library's own
    // text must stay usable for the rest of the run.
    std::vector<unsigned char> text(saved.Text, saved.Text + saved.TextLength);
    // Five characters and marked as not decoded yet; the last two fields are the decoded mark and
    // the decoded size.
    SHADER_ARCHIVE_TEXT shortened = {text.data(), 5, 0, 0};
    D3D11ModelShaderArchiveText = shortened;
    EXPECT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 0);
    // A text whose count claims more characters than it has.
    SHADER_ARCHIVE_TEXT truncated = {text.data(), static_cast<uint32_t>(text.size() / 2), 0, 0};
    D3D11ModelShaderArchiveText = truncated;
    EXPECT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 0);
    EXPECT_EQ(D3D11ModelShaderArchive.Base.Setup, 0);
    EXPECT_EQ(D3D11ModelShaderArchive.Base.Buffer, nullptr);
    D3D11ModelShaderArchiveText = saved;
    // Whole text, but its stream cut short, or no memory for the unpacked archive.
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 1);
    const uint32_t unpacked = D3D11ModelShaderArchive.Base.BufferSize;
    Graphics_D3D11_ShaderArchive_ReleaseModel();
    // Taken again because the text is now marked as decoded. Restoring the earlier copy would have
    // the decoded bytes decoded a second time.
    saved = D3D11ModelShaderArchiveText;  // decoded in place now
    const uint32_t decoded = saved.DecodedSize;
    std::vector<unsigned char> bytes(saved.Text, saved.Text + decoded - 1);
    // Marked as already decoded, so set-up goes straight to unpacking and meets a stream that
    // lacks its last byte.
    SHADER_ARCHIVE_TEXT cut = {bytes.data(), decoded - 1, 1, decoded - 1};
    struct Case {
        const char* Name;
        SHADER_ARCHIVE_TEXT Text;
        size_t FailingSize;
    };
    for (const Case& c : {Case{"cut short", cut, 0}, Case{"no memory", saved, unpacked}}) {
        D3D11ModelShaderArchiveText = c.Text;
        // Only allocations of exactly this size fail. Using the unpacked size hits the archive's
        // buffer, and 0 switches the failing off again.
        Memory_FailAllocationsOfSize(c.FailingSize);
        EXPECT_EQ(Graphics_D3D11_ShaderArchive_SetupModel(), 0) << c.Name;
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(D3D11ModelShaderArchive.Base.Setup, 0) << c.Name;
        EXPECT_EQ(D3D11ModelShaderArchive.Base.Buffer, nullptr) << c.Name;
        // A failed unpacking may not leave references to a buffer that has been given back.
        EXPECT_EQ(HeldModelRefs(), 0) << c.Name;
        D3D11ModelShaderArchiveText = saved;
    }
}

// ---- On the device --------------------------------------------------------------

class ShaderDevice : public StartedLibrary {
protected:
    // Besides the platform check this asserts a live device, because the tests below create and
    // draw with real objects.
    void SetUp() override
    {
        StartedLibrary::SetUp();
        ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
        ASSERT_NE(D3D11_GetDevice(), nullptr);
    }
    // Live objects of one kind as the library counts them. Objects made through its counted
    // wrappers change this number, which is how the tests notice leaks and double creation.
    int Count(D3D11_OBJECT_KIND kind) const { return D3D11DeviceState.ObjectCount.Count[kind]; }
};

TEST_F(ShaderDevice, StartUpCreatesEveryBaseShader)
{
    // Walks the shader members as one run of pointers starting at StandardVS. The base shaders
    // must therefore stay next to each other in the structure, ahead of the ones made on demand.
    const ID3D11DeviceChild* const* objects =
        reinterpret_cast<const ID3D11DeviceChild* const*>(&D3D11BuiltinShaders.StandardVS);
    for (int i = 0; i < D3D11_BASE_SHADER_COUNT; i++) EXPECT_NE(objects[i], nullptr) << "shader " << i;
    for (ID3D11PixelShader* shader : D3D11BuiltinShaders.UntestedNoTexturePS) EXPECT_NE(shader, nullptr);
    EXPECT_NE(D3D11BuiltinShaders.UntestedTexturePS[6][1][1], nullptr);
    EXPECT_EQ(D3D11BuiltinShaders.Initialized, 1);
    EXPECT_EQ(Count(D3D11_OBJECT_VERTEX_SHADER), 10);
    // The base pixel shaders and the untested ones.
    EXPECT_EQ(Count(D3D11_OBJECT_PIXEL_SHADER), 249 + D3D11_UNTESTED_SHADER_COUNT);
}

TEST_F(ShaderDevice, TerminateReleasesEveryShaderAndInitializeMakesThemAgain)
{
    // The layouts are released apart from the shaders and, further down, made again after them,
    // since each layout is checked against a vertex shader's code.
    ASSERT_EQ(Graphics_D3D11_InputLayout_Release(), 0);
    ASSERT_EQ(Graphics_D3D11_Shader_Terminate(), 0);
    EXPECT_EQ(Count(D3D11_OBJECT_VERTEX_SHADER), 0);
    EXPECT_EQ(Count(D3D11_OBJECT_PIXEL_SHADER), 0);
    EXPECT_EQ(Count(D3D11_OBJECT_INPUT_LAYOUT), 0);
    EXPECT_EQ(D3D11BuiltinShaders.TexturePS[3][6][1][1][1], nullptr);
    EXPECT_EQ(D3D11BuiltinShaders.UntestedTexturePS[6][1][1], nullptr);
    ASSERT_EQ(Graphics_D3D11_Shader_Initialize(), 0);
    ASSERT_EQ(Graphics_D3D11_InputLayout_Create(), 0);
    EXPECT_EQ(Count(D3D11_OBJECT_VERTEX_SHADER), 10);
    EXPECT_EQ(Count(D3D11_OBJECT_PIXEL_SHADER), 249 + D3D11_UNTESTED_SHADER_COUNT);
    EXPECT_EQ(Count(D3D11_OBJECT_INPUT_LAYOUT), 10);
}

TEST_F(ShaderDevice, DeviceResetKeepsTheArchivesAndMakesTheShadersAgain)
{
    // The archive buffer must survive the reset at the same address: the device objects are lost
    // with the device, the byte code in memory is not.
    const unsigned char* buffer = D3D11BaseShaderArchive.Base.Buffer;
    ASSERT_EQ(Graphics_Platform_RecreateDevice(1, GraphicsState.ScreenWidth, GraphicsState.ScreenHeight,
                                               GraphicsState.ScreenColorBitDepth, GraphicsState.ScreenRefreshRate),
              0);
    ASSERT_NE(D3D11_GetDevice(), nullptr);
    EXPECT_EQ(D3D11BaseShaderArchive.Base.Buffer, buffer);
    // The same totals as after start-up: the new device has its full set and none of the old
    // objects is still counted.
    EXPECT_EQ(Count(D3D11_OBJECT_VERTEX_SHADER), 10);
    EXPECT_EQ(Count(D3D11_OBJECT_PIXEL_SHADER), 249 + D3D11_UNTESTED_SHADER_COUNT);
    EXPECT_NE(D3D11BuiltinShaders.SimpleTransferPS[0], nullptr);
}

TEST_F(ShaderDevice, FailingThirdStandardVertexShaderLogsItsNumberAndFails)
{
    SHADER_BLOB_REF saved = D3D11BaseShaderArchive.Refs.StandardVS[2];
    // Starts like real byte code but has no valid content, so the creation on the device is what
    // fails.
    static const unsigned char garbage[64] = {'D', 'X', 'B', 'C', 1, 2, 3};
    D3D11BaseShaderArchive.Refs.StandardVS[2] = {garbage, sizeof(garbage)};
    int result = 0;
    std::wstring captured = CaptureLog([&] { result = Graphics_D3D11_Shader_Initialize(); });
    D3D11BaseShaderArchive.Refs.StandardVS[2] = saved;
    EXPECT_EQ(result, -1);
    EXPECT_NE(captured.find(L"標準描画用の複雑な処理を行わない頂点シェーダーオブジェクト No.2 の作成に失敗しました\n"),
              std::wstring::npos);
    // The log line reporting success must not appear after a failure.
    EXPECT_EQ(captured.find(L"成功"), std::wstring::npos);
    EXPECT_EQ(D3D11BuiltinShaders.Initialized, 0);
    // The shaders are made in order, so number 1 exists when number 2 fails, and Initialized stays
    // 0 although part of the set is there.
    EXPECT_NE(D3D11BuiltinShaders.StandardVS[1], nullptr);
    EXPECT_EQ(D3D11BuiltinShaders.StandardVS[2], nullptr);
    // Running the initialisation again with the real entry must repair the half-made set for the
    // tests that follow.
    ASSERT_EQ(Graphics_D3D11_Shader_Initialize(), 0);
}

// The result is the complement of the index that failed: ~2 = -3 here. Even index 0 gives -1, so a
// failure cannot be mistaken for the success value 0.
TEST_F(ShaderDevice, ArrayCreateReportsTheComplementOfTheFailingIndex)
{
    ID3D11PixelShader* made[3] = {};
    SHADER_BLOB_REF refs[3] = {D3D11BaseShaderArchive.Refs.SimpleTransferPS[0],
                               D3D11BaseShaderArchive.Refs.MaskPS[0], {nullptr, 0}};
    EXPECT_EQ(Graphics_D3D11_PixelShaderArray_Create(refs, made, 3), -3);
    // What was made before the failure stays in the array, and the caller has to release it. The
    // release accepts the null entry at the end and sets the others to null.
    EXPECT_NE(made[1], nullptr);
    Graphics_D3D11_PixelShaderArray_Release(made, 3);
    for (ID3D11PixelShader* p : made) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Graphics_D3D11_PixelShaderArray_Create(refs, made, 2), 0);
    Graphics_D3D11_PixelShaderArray_Release(made, 2);
}


// ---- Pixels drawn by the base shaders -----------------------------------------

struct RGBA {
    // Plain ints rather than bytes, so that expected values can be calculated freely and -1 can
    // mark a pixel that was not read.
    int R, G, B, A;
};

// An 8 x 8 render target with its read-back copy, the three constant buffers
// the base shaders read, a no-cull rasterizer state and a point sampler; all
// made through the counted wrappers and released at the end.
class PixelRig {
public:
    static const int SIZE = 8;

    PixelRig()
    {
        // Ok carries the result from step to step: after a failure the remaining creations are
        // skipped, their pointers stay null, and the test stops at its assertion on Ok.
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = SIZE;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        Ok = D3D11Device_CreateTexture2D(&desc, nullptr, &Target) == S_OK &&
             D3D11Device_CreateRenderTargetView(Target, nullptr, &TargetView) == S_OK;
        // The read-back copy reuses the description, because CopyResource needs the same size and
        // format. A staging texture may have no bind flags.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        Ok = Ok && D3D11Device_CreateTexture2D(&desc, nullptr, &Staging) == S_OK;
        // Sizes in bytes, each a multiple of 16 as Direct3D 11 requires: 192, 64, 20, 72 and 24
        // floats.
        Ok = Ok && MakeConstants(768, &Common) && MakeConstants(256, &VertexBase) && MakeConstants(80, &PixelBase) &&
             MakeConstants(288, &VertexAuxiliary) && MakeConstants(96, &PixelAuxiliary);
        D3D11_RASTERIZER_DESC raster = {};
        raster.FillMode = D3D11_FILL_SOLID;
        // Without culling the winding of the test quads does not matter.
        raster.CullMode = D3D11_CULL_NONE;
        raster.DepthClipEnable = TRUE;
        Ok = Ok && D3D11Device_CreateRasterizerState(&raster, &Raster) == S_OK;
        D3D11_SAMPLER_DESC sampler = {};
        sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
        sampler.MaxLOD = D3D11_FLOAT32_MAX;
        Ok = Ok && D3D11Device_CreateSamplerState(&sampler, &Sampler) == S_OK;
        // Screen pixels to clip space, one matrix column per register.
        float vertexBase[64] = {};
        // With SIZE 8, x becomes x / 4 - 1 and y becomes 1 - y / 4: the corner (0, 0) goes to (-1,
        // 1) and (8, 8) to (1, -1).
        const float columns[16] = {2.0f / SIZE, 0, 0, -1, 0, -2.0f / SIZE, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(vertexBase, columns, sizeof(columns));
        if (Ok) D3D11DeviceContext_UpdateSubresource(VertexBase, 0, nullptr, vertexBase, 0, 0);
        // Identity texture transform.
        float auxiliary[72] = {};
        // These are the x of the first and the y of the second register of the transform, so
        // texture coordinates pass through unchanged.
        auxiliary[48] = auxiliary[53] = 1.0f;
        if (Ok) D3D11DeviceContext_UpdateSubresource(VertexAuxiliary, 0, nullptr, auxiliary, 0, 0);
        // White factor, no offset, and a reference below any alpha, so a test that sets nothing
        // draws its colours as they are.
        SetPixelBase({1, 1, 1, 1}, -1, 5, {0, 0, 0});
    }

    ~PixelRig()
    {
        // Unbinds everything first, so that the context keeps no reference to the objects released
        // below.
        D3D11DeviceContext_ClearState();
        for (ID3D11ShaderResourceView* v : Views) D3D11ShaderResourceView_Release(v);
        for (ID3D11Texture2D* t : Textures) D3D11Texture2D_Release(t);
        for (ID3D11InputLayout* l : Layouts) D3D11InputLayout_Release(l);
        // The null checks matter when the constructor stopped halfway and some objects were not
        // made.
        if (Sampler) D3D11SamplerState_Release(Sampler);
        if (Raster) D3D11RasterizerState_Release(Raster);
        for (ID3D11Buffer* b : {Common, VertexBase, PixelBase, VertexAuxiliary, PixelAuxiliary, Vertices}) {
            if (b) D3D11Buffer_Release(b);
        }
        if (Staging) D3D11Texture2D_Release(Staging);
        if (TargetView) D3D11RenderTargetView_Release(TargetView);
        if (Target) D3D11Texture2D_Release(Target);
    }

    // The 64 floats of the vertex base constants.
    void SetVertexBase(const float* values)
    {
        // Without a box the whole buffer is replaced, so the caller must pass all its floats; a
        // shorter array would be read past its end. The other setters work the same way.
        if (Ok) D3D11DeviceContext_UpdateSubresource(VertexBase, 0, nullptr, values, 0, 0);
    }

    // The 192 floats of the common constants and the 72 of the vertex auxiliary ones.
    void SetCommon(const float* values)
    {
        if (Ok) D3D11DeviceContext_UpdateSubresource(Common, 0, nullptr, values, 0, 0);
    }
    void SetVertexAuxiliary(const float* values)
    {
        if (Ok) D3D11DeviceContext_UpdateSubresource(VertexAuxiliary, 0, nullptr, values, 0, 0);
    }
    // The 24 floats of the pixel auxiliary constants (shadow-map parameters).
    void SetPixelAuxiliary(const float* values)
    {
        if (Ok) D3D11DeviceContext_UpdateSubresource(PixelAuxiliary, 0, nullptr, values, 0, 0);
    }

    // Bound to slot 8 (the first shadow map) by the next draws when not null.
    ID3D11ShaderResourceView* ShadowMap = nullptr;

    // Factor colour, alpha-test reference (0-255, -1 none) and function, colour offset.
    void SetPixelBase(const std::vector<float>& factor, int reference, int function, const std::vector<float>& offset)
    {
        unsigned char bytes[80] = {};
        float* f = reinterpret_cast<float*>(bytes);
        for (int i = 0; i < 4; i++) f[i] = factor[i];
        // The reference is stored on the 0 to 1 scale of the alpha it is compared with. -1 becomes
        // a small negative number, which even alpha 0 exceeds, so a greater test cuts nothing.
        f[5] = reference / 255.0f;
        int32_t* n = reinterpret_cast<int32_t*>(bytes);
        // The function is an integer in the ninth 4-byte slot, and the offset starts at the
        // seventeenth. These positions must match the constant buffer the shaders declare.
        n[8] = function;
        for (int i = 0; i < 3; i++) f[16 + i] = offset[i];
        if (Ok) D3D11DeviceContext_UpdateSubresource(PixelBase, 0, nullptr, bytes, 0, 0);
    }

    // A solid texture of one colour; its view, kept until the rig goes.
    ID3D11ShaderResourceView* Texture(RGBA c, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = SIZE;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = format;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        std::vector<uint8_t> pixels;
        for (int i = 0; i < SIZE * SIZE; i++) {
            // One byte a pixel for the mask format, taken from R; the other channels are ignored.
            if (format == DXGI_FORMAT_R8_UNORM) {
                pixels.push_back(static_cast<uint8_t>(c.R));
                continue;
            }
            if (format == DXGI_FORMAT_R32_FLOAT) {
                // The depth format stores R / 255 as a float, so a test picks depths in steps of 1
                // / 255: 76 is about 0.3.
                float depth = c.R / 255.0f;
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&depth);
                pixels.insert(pixels.end(), bytes, bytes + 4);
                continue;
            }
            for (int v : {c.R, c.G, c.B, c.A}) pixels.push_back(static_cast<uint8_t>(v));
        }
        // Bytes per row, worked out from the data: 8 for the one-byte format and 32 for the
        // four-byte ones.
        D3D11_SUBRESOURCE_DATA data = {pixels.data(), static_cast<UINT>(pixels.size() / SIZE), 0};
        ID3D11Texture2D* texture = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        if (D3D11Device_CreateTexture2D(&desc, &data, &texture) != S_OK) return nullptr;
        // Kept as soon as it exists, so the destructor releases the texture even if its view
        // cannot be made.
        Textures.push_back(texture);
        if (D3D11Device_CreateShaderResourceView(texture, nullptr, &view) != S_OK) return nullptr;
        Views.push_back(view);
        return view;
    }

    // Draws a quad over the whole target (cleared to `clear` first) and reads the centre pixel.
    RGBA Draw(ID3D11VertexShader* vs, ID3D11PixelShader* ps, const D3D11_VERTEX_FORMAT& format,
              const std::vector<float>& quad, std::vector<ID3D11ShaderResourceView*> views, RGBA clear)
    {
        // Returned when anything on the way fails. A pixel that was read has no negative channel,
        // so the two can be told apart.
        RGBA none = {-1, -1, -1, -1};
        if (!Ok || vs == nullptr || ps == nullptr) return none;
        // An input layout is checked against the vertex shader's byte code, which cannot be asked
        // from the shader object, so it is looked up in the archives.
        const SHADER_BLOB_REF* code = CodeOf(vs);
        ID3D11InputLayout* layout = nullptr;
        if (code == nullptr || D3D11Device_CreateInputLayout(format.Elements, format.ElementCount, code->Code,
                                                             code->Size, &layout) != S_OK) {
            return none;
        }
        Layouts.push_back(layout);
        // The vertex buffer of the previous draw goes here; only the latest one is left for the
        // destructor.
        if (Vertices) D3D11Buffer_Release(Vertices);
        Vertices = nullptr;
        D3D11_BUFFER_DESC desc = {static_cast<UINT>(quad.size() * 4), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        D3D11_SUBRESOURCE_DATA data = {quad.data(), 0, 0};
        if (D3D11Device_CreateBuffer(&desc, &data, &Vertices) != S_OK) return none;

        const float background[4] = {clear.R / 255.0f, clear.G / 255.0f, clear.B / 255.0f, clear.A / 255.0f};
        // Every draw starts from the default state, so textures or a shadow map of an earlier draw
        // do not linger. The default blend state writes the shader's output as it is, alpha
        // included, which lets the tests read the shader's own result.
        D3D11DeviceContext_ClearState();
        D3D11DeviceContext_ClearRenderTargetView(TargetView, background);
        D3D11DeviceContext_OMSetRenderTargets(1, &TargetView, nullptr);
        D3D11_VIEWPORT viewport = {0, 0, SIZE, SIZE, 0, 1};
        D3D11DeviceContext_RSSetViewports(1, &viewport);
        D3D11DeviceContext_RSSetState(Raster);
        UINT stride = format.Stride, offset = 0;
        D3D11DeviceContext_IASetInputLayout(layout);
        D3D11DeviceContext_IASetVertexBuffers(0, 1, &Vertices, &stride, &offset);
        D3D11DeviceContext_IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        // The same three slots on both sides: common constants in 0, base in 1, auxiliary in 2.
        // Only the common buffer is shared by the two stages.
        ID3D11Buffer* vertexBuffers[3] = {Common, VertexBase, VertexAuxiliary};
        ID3D11Buffer* pixelBuffers[3] = {Common, PixelBase, PixelAuxiliary};
        D3D11DeviceContext_VSSetConstantBuffers(0, 3, vertexBuffers);
        D3D11DeviceContext_PSSetConstantBuffers(0, 3, pixelBuffers);
        D3D11DeviceContext_VSSetShader(vs, nullptr, 0);
        D3D11DeviceContext_PSSetShader(ps, nullptr, 0);
        if (!views.empty()) D3D11DeviceContext_PSSetShaderResources(0, static_cast<UINT>(views.size()), views.data());
        ID3D11SamplerState* samplers[2] = {Sampler, Sampler};
        D3D11DeviceContext_PSSetSamplers(0, 2, samplers);
        if (ShadowMap != nullptr) {
            D3D11DeviceContext_PSSetShaderResources(8, 1, &ShadowMap);
            D3D11DeviceContext_PSSetSamplers(8, 1, &Sampler);
        }
        // Vertices are counted from the data: an untextured 2D quad has 4 x 5 floats = 80 bytes,
        // which at 20 bytes a vertex makes 4. The stride must match the floats the quad was built
        // from.
        D3D11DeviceContext_Draw(static_cast<UINT>(quad.size() * 4 / format.Stride), 0);

        D3D11DeviceContext_CopyResource(Staging, Target);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Mapping for reading waits until the device has finished the draw and the copy.
        if (D3D11DeviceContext_Map(Staging, 0, D3D11_MAP_READ, 0, &mapped) != S_OK) return none;
        // Row 4, column 4. RowPitch is used because the driver may pad rows beyond the 32 bytes of
        // their pixels.
        const uint8_t* p = static_cast<const uint8_t*>(mapped.pData) + mapped.RowPitch * (SIZE / 2) + 4 * (SIZE / 2);
        RGBA result = {p[0], p[1], p[2], p[3]};
        D3D11DeviceContext_Unmap(Staging, 0);
        return result;
    }

    // False until the constructor has made everything. Tests must assert it before they draw.
    bool Ok = false;

private:
    bool MakeConstants(UINT size, ID3D11Buffer** buffer)
    {
        D3D11_BUFFER_DESC desc = {size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        return D3D11Device_CreateBuffer(&desc, nullptr, buffer) == S_OK;
    }

    // The byte code a base vertex shader was made from.
    static const SHADER_BLOB_REF* CodeOf(ID3D11VertexShader* vs)
    {
        // Compares object pointers, and the same index then gives the byte code. This works while
        // objects and archive entries are arranged alike.
        for (int i = 0; i < D3D11_STANDARD_LAYOUT_COUNT; i++) {
            if (D3D11BuiltinShaders.StandardVS[i] == vs) return &D3D11BaseShaderArchive.Refs.StandardVS[i];
        }
        if (D3D11BuiltinShaders.SimpleTransferVS[0] == vs) return &D3D11BaseShaderArchive.Refs.SimpleTransferVS[0];
        // The default archive's objects lie in the order of its blobs.
        const ID3D11DeviceChild* const* objects =
            reinterpret_cast<const ID3D11DeviceChild* const*>(&D3D11BuiltinShaders.PixelLightingVS);
        const SHADER_BLOB_REF* refs = reinterpret_cast<const SHADER_BLOB_REF*>(&D3D11DefaultShaderArchive.Refs);
        for (int i = 0; i < D3D11_DEFAULT_SHADER_COUNT; i++) {
            if (objects[i] == vs) return &refs[i];
        }
        // An unknown shader makes Draw give up and return its negative colour.
        return nullptr;
    }

    ID3D11Texture2D* Target = nullptr;
    ID3D11RenderTargetView* TargetView = nullptr;
    ID3D11Texture2D* Staging = nullptr;
    ID3D11Buffer* Common = nullptr;
    ID3D11Buffer* VertexBase = nullptr;
    ID3D11Buffer* PixelBase = nullptr;
    ID3D11Buffer* VertexAuxiliary = nullptr;
    ID3D11Buffer* PixelAuxiliary = nullptr;
    ID3D11Buffer* Vertices = nullptr;
    ID3D11RasterizerState* Raster = nullptr;
    ID3D11SamplerState* Sampler = nullptr;
    // Textures, views and layouts pile up here until the rig is destroyed, so a view handed to a
    // test is valid as long as its rig.
    std::vector<ID3D11Texture2D*> Textures;
    std::vector<ID3D11ShaderResourceView*> Views;
    std::vector<ID3D11InputLayout*> Layouts;
};

float AsFloat(uint32_t bits)
{
    float f;
    // Copies the bit pattern. A conversion would change the value's bytes, and the vertex shader
    // would read another colour.
    memcpy(&f, &bits, 4);
    return f;
}

// Layout 0 or 1 quad as a strip (top-left, top-right, bottom-left, bottom-right)
// over the whole target; the colour word is 0xAARRGGBB (BGRA vertex colours).
std::vector<float> ScreenQuad(RGBA c, bool textured)
{
    // Alpha is made unsigned before the shift, since 128 and above would not fit in a signed int
    // after 24 places. The colour (200, 100, 40, 128) gives 0x80C86428.
    uint32_t word = static_cast<uint32_t>(c.A) << 24 | c.R << 16 | c.G << 8 | c.B;
    const float s = PixelRig::SIZE;
    const float corners[4][4] = {{0, 0, 0, 0}, {s, 0, 1, 0}, {0, s, 0, 1}, {s, s, 1, 1}};
    std::vector<float> out;
    for (const auto& k : corners) {
        // Position x, y in pixels, z 0 and w 1, then the colour: 5 floats, or 7 once the texture
        // coordinates are added.
        for (float v : {k[0], k[1], 0.0f, 1.0f, AsFloat(word)}) out.push_back(v);
        if (textured) {
            out.push_back(k[2]);
            out.push_back(k[3]);
        }
    }
    return out;
}

// Clip-space quad for the simple-transfer layout: position, source and mask coordinates.
std::vector<float> TransferQuad()
{
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    std::vector<float> out;
    for (const auto& k : corners) {
        // Six floats a vertex. Source and mask get the same coordinates, so a mask lies exactly
        // over the source.
        for (float v : {k[0], k[1], k[2], k[3], k[2], k[3]}) out.push_back(v);
    }
    return out;
}

int Scale(int a, int b)
{
    // Product of two channels on the 0 to 255 scale, rounded to nearest: 200 x 128 / 255 = 100.4
    // gives 100.
    return static_cast<int>(std::lround(a * b / 255.0));
}

void ExpectNear(RGBA got, RGBA want, const std::string& what)
{
    // One step of tolerance absorbs the rounding between the device's arithmetic and the expected
    // integers.
    EXPECT_NEAR(got.R, want.R, 1) << what;
    EXPECT_NEAR(got.G, want.G, 1) << what;
    EXPECT_NEAR(got.B, want.B, 1) << what;
    EXPECT_NEAR(got.A, want.A, 1) << what;
}

// Four different, unusual values: seeing them in the result means that nothing was drawn over the
// target.
const RGBA CLEAR = {9, 19, 29, 39};

TEST_F(ShaderDevice, UntexturedPixelShadersApplyTheirBlendClassAndAlphaTest)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    const RGBA d = {200, 100, 40, 128};
    struct Case {
        int Class;
        int AlphaTest;
        int Reference;
        int Function;
        RGBA Expected;
    };
    const int a = d.A;
    // What the classes do to the colour, from the values for alpha 128: 1 fades it towards white
    // (200 gives 100 + 127 = 227), 2 inverts it (55), 3 multiplies by four and clamps (40 gives
    // 160), 4 multiplies by alpha, and 5 and 6 multiply the results of 2 and 3 by alpha. Alpha
    // itself stays unchanged.
    const Case cases[] = {
        {0, 0, -1, 5, d},
        {1, 0, -1, 5, {Scale(200, a) + 255 - a, Scale(100, a) + 255 - a, Scale(40, a) + 255 - a, a}},
        {2, 0, -1, 5, {55, 155, 215, a}},
        {3, 0, -1, 5, {255, 255, 160, a}},
        {4, 0, -1, 5, {Scale(200, a), Scale(100, a), Scale(40, a), a}},
        {5, 0, -1, 5, {Scale(55, a), Scale(155, a), Scale(215, a), a}},
        {6, 0, -1, 5, {a, a, Scale(160, a), a}},
        // Variant 0 tests alpha > reference.
        {0, 0, 127, 5, d},
        {0, 0, 128, 5, CLEAR},
        // Variant 1 takes the function: less, equal, greater or equal, never, always.
        {0, 1, 129, 2, d},
        {0, 1, 128, 2, CLEAR},
        {0, 1, 128, 3, d},
        {0, 1, 129, 7, CLEAR},
        {0, 1, 0, 1, CLEAR},
        {0, 1, 255, 8, d},
    };
    // The alpha tests work around the quad's alpha of 128. For example, greater passes against 127
    // and fails against 128, and less passes against 129 and fails against 128. A failed test
    // leaves the cleared colour.
    for (const Case& c : cases) {
        rig.SetPixelBase({1, 1, 1, 1}, c.Reference, c.Function, {0, 0, 0});
        RGBA got = rig.Draw(D3D11BuiltinShaders.StandardVS[0], D3D11BuiltinShaders.NoTexturePS[c.Class][c.AlphaTest],
                            D3D11StandardVertexFormats[0], ScreenQuad(d, false), {}, CLEAR);
        ExpectNear(got, c.Expected,
                   "class " + std::to_string(c.Class) + " test " + std::to_string(c.AlphaTest) + " ref " +
                       std::to_string(c.Reference) + " func " + std::to_string(c.Function));
    }
    // The colour offset is added before the blend class.
    rig.SetPixelBase({1, 1, 1, 1}, -1, 5, {20 / 255.0f, 0, 1});
    ExpectNear(rig.Draw(D3D11BuiltinShaders.StandardVS[0], D3D11BuiltinShaders.NoTexturePS[0][0],
                        D3D11StandardVertexFormats[0], ScreenQuad(d, false), {}, CLEAR),
               {220, 100, 255, a}, "colour offset");
}

// A 3D quad over the left half of clip space, moved right by the world
// matrix: each matrix is applied one column per register.
TEST_F(ShaderDevice, ThreeDimensionalVertexShadersApplyWorldViewAndProjection)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    const RGBA d = {30, 60, 90, 255};
    uint32_t word = 0xFF000000u | d.R << 16 | d.G << 8 | d.B;
    std::vector<float> quad;
    // The quad covers x from -1 to 0. The pixel that is read lies at 4.5 / 8 x 2 - 1 = 0.125, just
    // outside, so it stays clear until a matrix moves the quad by 1 to the right.
    const float corners[4][2] = {{-1, 1}, {0, 1}, {-1, -1}, {0, -1}};
    for (const auto& k : corners) {
        for (float v : {k[0], k[1], 0.5f, AsFloat(word)}) quad.push_back(v);
    }
    // Projection takes floats 16 to 31. View and world take 12 floats each from 32 and 44, because
    // three registers are enough without the fixed last one. The first 16 are not needed for this
    // layout.
    float constants[64] = {};
    const float identity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(constants + 16, identity4, sizeof(identity4));  // projection
    memcpy(constants + 32, identity4, 12 * sizeof(float));  // view
    memcpy(constants + 44, identity4, 12 * sizeof(float));  // world
    rig.SetVertexBase(constants);
    ExpectNear(rig.Draw(D3D11BuiltinShaders.StandardVS[3], D3D11BuiltinShaders.NoTexturePS[0][0],
                        D3D11StandardVertexFormats[3], quad, {}, CLEAR),
               CLEAR, "left half only");
    // The fourth float of the first register is multiplied by the position's w of 1, so it acts as
    // the shift in x.
    constants[44 + 3] = 1.0f;  // world x gets + 1
    rig.SetVertexBase(constants);
    ExpectNear(rig.Draw(D3D11BuiltinShaders.StandardVS[3], D3D11BuiltinShaders.NoTexturePS[0][0],
                        D3D11StandardVertexFormats[3], quad, {}, CLEAR),
               d, "moved by the world matrix");
    // Reset before the next matrix is changed, so each draw proves one matrix alone and not the
    // sum of two shifts.
    constants[44 + 3] = 0.0f;
    constants[32 + 3] = 1.0f;  // the view matrix moves it instead
    rig.SetVertexBase(constants);
    ExpectNear(rig.Draw(D3D11BuiltinShaders.StandardVS[3], D3D11BuiltinShaders.NoTexturePS[0][0],
                        D3D11StandardVertexFormats[3], quad, {}, CLEAR),
               d, "moved by the view matrix");
    constants[32 + 3] = 0.0f;
    constants[16 + 3] = 1.0f;  // and then the projection
    rig.SetVertexBase(constants);
    ExpectNear(rig.Draw(D3D11BuiltinShaders.StandardVS[3], D3D11BuiltinShaders.NoTexturePS[0][0],
                        D3D11StandardVertexFormats[3], quad, {}, CLEAR),
               d, "moved by the projection");
}

TEST_F(ShaderDevice, TexturedPixelShadersModulateIgnoreAndBlendTheTextures)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    const RGBA d = {255, 128, 64, 255};
    // Alpha 0 lets the cases tell whether the texture's alpha is used: with it the result is
    // transparent and fails a test against 0, without it the quad's 255 counts.
    ID3D11ShaderResourceView* texture = rig.Texture({100, 200, 40, 0});
    ID3D11ShaderResourceView* other = rig.Texture({20, 40, 240, 255});
    ID3D11ShaderResourceView* maskHalf = rig.Texture({0, 0, 128, 255});
    ASSERT_TRUE(texture && other && maskHalf);
    struct Case {
        int Slice, OptionA, AlphaFree, Reference;
        ID3D11ShaderResourceView* Blend;
        std::vector<float> Factor;
        RGBA Expected;
        const char* What;
    };
    // The cross-fade mixes the textures first, (100 + 20) / 2 = 60, (200 + 40) / 2 = 120 and (40 +
    // 240) / 2 = 140, and then multiplies by the quad's colour. The wipe takes its value from the
    // blue channel of the mask.
    const Case cases[] = {
        {0, 0, 0, -1, nullptr, {1, 1, 1, 1}, {100, Scale(200, 128), Scale(40, 64), 0}, "texture times diffuse"},
        {0, 0, 0, 0, nullptr, {1, 1, 1, 1}, CLEAR, "texture alpha 0 cut by the test"},
        {0, 0, 1, 0, nullptr, {1, 1, 1, 1}, {100, Scale(200, 128), Scale(40, 64), 255}, "texture alpha ignored"},
        {0, 1, 1, 0, nullptr, {1, 1, 1, 1}, {255, 128, 64, 255}, "texture colour ignored"},
        {1, 0, 1, -1, other, {1, 1, 1, 0.5f}, {60, Scale(120, 128), Scale(140, 64), 255}, "cross-fade halfway"},
        {3, 0, 0, -1, maskHalf, {1, 1, 1, 1}, {100, Scale(200, 128), Scale(40, 64), 0}, "alpha mask on alpha 0"},
        // Wipe: (blend value + factor alpha) x factor blue, so (0.5 - 0.25) x 2 is half covered.
        {2, 0, 1, -1, maskHalf, {0, 0, 2, -0.25f}, {100, Scale(200, 128), Scale(40, 64), 128}, "wipe edge"},
    };
    for (const Case& c : cases) {
        rig.SetPixelBase(c.Factor, c.Reference, 5, {0, 0, 0});
        std::vector<ID3D11ShaderResourceView*> views = {texture};
        // The second texture goes into slot 1; cases without one leave the slot empty.
        if (c.Blend) views.push_back(c.Blend);
        // Blend class 0 and alpha-test variant 0 throughout, so the cases differ in slice and
        // options alone.
        ID3D11PixelShader* ps = D3D11BuiltinShaders.TexturePS[c.Slice][0][c.OptionA][c.AlphaFree][0];
        ExpectNear(rig.Draw(D3D11BuiltinShaders.StandardVS[1], ps, D3D11StandardVertexFormats[1], ScreenQuad(d, true),
                            views, CLEAR),
                   c.Expected, c.What);
    }
}

TEST_F(ShaderDevice, TransferAndMaskShadersPassOrWeightTheSource)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    const RGBA source = {10, 120, 230, 200};
    ID3D11ShaderResourceView* src = rig.Texture(source);
    // 7 is small on purpose of the check that a mask counts as set for any value above 0, not from
    // the middle of the range upwards.
    ID3D11ShaderResourceView* maskOn = rig.Texture({7, 0, 0, 0}, DXGI_FORMAT_R8_UNORM);
    ID3D11ShaderResourceView* maskOff = rig.Texture({0, 0, 0, 0}, DXGI_FORMAT_R8_UNORM);
    // Four different channel values, so a shader that reads the wrong channel gives another
    // weight.
    ID3D11ShaderResourceView* graph = rig.Texture({64, 128, 192, 32});
    ASSERT_TRUE(src && maskOn && maskOff && graph);
    D3D11_BUILTIN_SHADERS& s = D3D11BuiltinShaders;
    struct Case {
        ID3D11PixelShader* Shader;
        ID3D11ShaderResourceView* Mask;
        RGBA Expected;
        const char* What;
    };
    // The channel shaders write the weight as alpha in place of the source's 200: 255 - 32 = 223
    // for the alpha channel, and the channel value itself when reversed. Their order is alpha,
    // red, green, blue.
    const Case cases[] = {
        {s.SimpleTransferPS[0], maskOn, source, "plain transfer"},
        {s.MaskPS[0], maskOff, source, "mask 0 lets the pixel through"},
        {s.MaskPS[0], maskOn, CLEAR, "any mask byte keeps the target"},
        {s.ReverseMaskPS[0], maskOn, source, "reversed: set bytes let it through"},
        {s.ReverseMaskPS[0], maskOff, CLEAR, "reversed: zero keeps the target"},
        {s.MaskChannelPS[0], graph, {10, 120, 230, 255 - 32}, "alpha channel weight"},
        {s.MaskChannelPS[1], graph, {10, 120, 230, 255 - 64}, "red channel weight"},
        {s.MaskChannelPS[2], graph, {10, 120, 230, 255 - 128}, "green channel weight"},
        {s.MaskChannelPS[3], graph, {10, 120, 230, 255 - 192}, "blue channel weight"},
        {s.ReverseMaskChannelPS[3], graph, {10, 120, 230, 192}, "reversed blue channel weight"},
    };
    for (const Case& c : cases) {
        // The mask is bound in slot 1 for the plain transfer too, which shows that this shader
        // ignores it.
        ExpectNear(rig.Draw(s.SimpleTransferVS[0], c.Shader, D3D11SimpleTransferVertexFormat, TransferQuad(),
                            {src, c.Mask}, CLEAR),
                   c.Expected, c.What);
    }
}


// A VERTEX3D quad facing the viewer at view depth 0.5, with identity matrices.
std::vector<float> Vertex3DQuad(RGBA c)
{
    uint32_t word = static_cast<uint32_t>(c.A) << 24 | c.R << 16 | c.G << 8 | c.B;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    std::vector<float> out;
    for (const auto& k : corners) {
        // Twelve floats a vertex: position, a normal of (0, 0, -1) towards the viewer, two colour
        // words of which the second is 0, and two pairs of texture coordinates. The first pair is
        // (0.5, 0.5) at each corner, so the whole quad samples one point of the texture.
        for (float v : {k[0], k[1], 0.5f, 0.0f, 0.0f, -1.0f, AsFloat(word), AsFloat(0), 0.5f, 0.5f, 0.0f, 0.0f}) {
            out.push_back(v);
        }
    }
    return out;
}

// The standard 3D shaders made on demand and drawn: no lighting with and
// without fog, and one directional light per vertex, per pixel, and with the
// shadow variant while no shadow map is set.
// Identity matrices; light 0 directional into the screen with white diffuse;
// material diffuse (0.5, 0.25, 1, 1); ambient and emissive 0.1; linear fog
// 0.75 - depth towards blue; no shadow map in any slot.
void SetLightingConstants(PixelRig& rig, float* common)
{
    // This replaces the screen matrix set by the rig's constructor with zeros, so after this call
    // the rig suits the 3D layouts and no longer the 2D ones.
    float vertexBase[64] = {};
    const float identity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(vertexBase + 16, identity4, sizeof(identity4));
    memcpy(vertexBase + 32, identity4, 12 * sizeof(float));
    memcpy(vertexBase + 44, identity4, 12 * sizeof(float));
    rig.SetVertexBase(vertexBase);
    // The caller's array must hold 192 floats. It keeps the values, so a test can change single
    // ones and send the array again.
    memset(common, 0, 192 * sizeof(float));
    const int32_t directional = 3;
    // The type is stored as an integer's bits in a float array, hence memcpy rather than an
    // assignment.
    memcpy(&common[0], &directional, 4);
    common[8 + 2] = 1.0f;                                   // direction into the screen
    common[12] = common[13] = common[14] = 1.0f;            // light diffuse
    const float material[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    memcpy(&common[168], material, sizeof(material));
    common[176] = common[177] = common[178] = 0.1f;         // ambient and emissive
    common[180] = 1.0f;
    // The quad lies at depth 0.5, so the fog factor is 0.75 - 0.5 = 0.25: a quarter of the colour
    // and three quarters of blue.
    common[184] = 0.75f;                                    // linear fog: 0.75 - depth
    common[185] = -1.0f;
    common[188 + 2] = common[188 + 3] = 1.0f;               // blue fog
    rig.SetCommon(common);
    float auxiliary[72] = {};
    auxiliary[48] = auxiliary[53] = 1.0f;
    // Twelve rows are the matrices of three shadow-map slots with four rows each; -1 in the fourth
    // column throughout marks the slots as unused.
    for (int row = 0; row < 12; row++) auxiliary[row * 4 + 3] = -1.0f;
    rig.SetVertexAuxiliary(auxiliary);
}

// Each untested shader draws exactly what its tested twin draws with the test
// off and no colour offset, textured or not, in every blend class and option.
TEST_F(ShaderDevice, UntestedPixelShadersMatchTheirTestedTwinsWithoutTestOrOffset)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    const D3D11_BUILTIN_SHADERS& s = D3D11BuiltinShaders;
    ID3D11ShaderResourceView* texture = rig.Texture({100, 200, 40, 90});
    ASSERT_TRUE(texture);
    rig.SetPixelBase({1, 1, 1, 1}, -1, 5, {0, 0, 0});
    // Exact equality, without the usual tolerance. The test on R keeps two failed draws, both -1,
    // from counting as a match.
    auto same = [](RGBA a, RGBA b) { return a.R >= 0 && a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A; };
    // A half-transparent colour and white with alpha 0, so classes that multiply by alpha are
    // compared at both a middle and the lowest value.
    for (const RGBA& d : {RGBA{200, 100, 40, 128}, RGBA{255, 255, 255, 0}}) {
        for (int kind = 0; kind < D3D11_BLEND_CLASS_COUNT; kind++) {
            SCOPED_TRACE("class " + std::to_string(kind) + " alpha " + std::to_string(d.A));
            ASSERT_NE(s.UntestedNoTexturePS[kind], nullptr);
            RGBA tested = rig.Draw(s.StandardVS[0], s.NoTexturePS[kind][0], D3D11StandardVertexFormats[0],
                                   ScreenQuad(d, false), {}, CLEAR);
            RGBA untested = rig.Draw(s.StandardVS[0], s.UntestedNoTexturePS[kind], D3D11StandardVertexFormats[0],
                                     ScreenQuad(d, false), {}, CLEAR);
            EXPECT_TRUE(same(tested, untested)) << "untextured";
            for (int option = 0; option < 2; option++) {
                for (int alphaFree = 0; alphaFree < 2; alphaFree++) {
                    ASSERT_NE(s.UntestedTexturePS[kind][option][alphaFree], nullptr);
                    // The tested twin is slice 0 with alpha-test variant 0; the untested array has
                    // neither index and is otherwise addressed alike.
                    tested = rig.Draw(s.StandardVS[1], s.TexturePS[0][kind][option][alphaFree][0],
                                      D3D11StandardVertexFormats[1], ScreenQuad(d, true), {texture}, CLEAR);
                    untested = rig.Draw(s.StandardVS[1], s.UntestedTexturePS[kind][option][alphaFree],
                                        D3D11StandardVertexFormats[1], ScreenQuad(d, true), {texture}, CLEAR);
                    EXPECT_TRUE(same(tested, untested)) << "option A " << option << " alpha-free " << alphaFree;
                }
            }
        }
    }
    // The offset is what they leave out: the tested shader adds it, the untested one does not.
    rig.SetPixelBase({1, 1, 1, 1}, -1, 5, {20 / 255.0f, 0, 0});
    const RGBA d = {200, 100, 40, 255};
    EXPECT_EQ(rig.Draw(s.StandardVS[0], s.NoTexturePS[0][0], D3D11StandardVertexFormats[0], ScreenQuad(d, false), {},
                       CLEAR).R, 220);
    EXPECT_EQ(rig.Draw(s.StandardVS[0], s.UntestedNoTexturePS[0], D3D11StandardVertexFormats[0], ScreenQuad(d, false),
                       {}, CLEAR).R, 200);
}

TEST_F(ShaderDevice, StandardThreeDShadersLightAndFogTheVertices)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    float common[192];
    SetLightingConstants(rig, common);
    // Slots 1 and 2: the same directional light without colour, read only by the three-light variant.
    for (int slot = 1; slot < 3; slot++) {
        // A light takes 28 floats, so slot n starts at n x 28. The copy keeps type and direction,
        // and the diffuse colour is then set to 0 so that the two lights add nothing.
        memcpy(&common[slot * 28], &common[0], 28 * sizeof(float));
        common[slot * 28 + 12] = common[slot * 28 + 13] = common[slot * 28 + 14] = 0.0f;
    }
    rig.SetCommon(common);
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    // Needed before the first shader is made, because the light types are turned into archive
    // numbers through these tables.
    Graphics_BuildLightTypeTables(&D3D11BaseShaderArchive.LightTypes);
    const RGBA vertex = {200, 100, 48, 255};
    // Ambient and emissive 0.1 plus the material under full light: 0.6 x 255 = 153, 0.35 x 255 =
    // 89, and 1.1 clamped to 255.
    const RGBA lit = {153, 89, 255, 255};
    struct Case {
        D3D11_NORMAL3D_STATE State;
        RGBA Expected;
        const char* What;
    };
    // All states start from zeros, which means no lighting, no fog, no shadow variant, blend class
    // 0 and no alpha test; each case sets only what it is about.
    D3D11_NORMAL3D_STATE unlit = {}, fogged = {}, perVertex = {}, perPixel = {}, shadowed = {}, threeShadowed = {};
    fogged.FogIndex = 3;
    perVertex.Lighting = perPixel.Lighting = shadowed.Lighting = 1;
    perVertex.LightTypes[0] = perPixel.LightTypes[0] = shadowed.LightTypes[0] = 3;
    perVertex.EnabledLightCount = perPixel.EnabledLightCount = shadowed.EnabledLightCount = 1;
    perPixel.PerPixelLighting = 1;
    shadowed.ShadowIndex = 1;
    // Its pixel shader lies in the archive's next-to-last block.
    threeShadowed = shadowed;
    threeShadowed.LightTypes[1] = threeShadowed.LightTypes[2] = 3;
    threeShadowed.EnabledLightCount = 3;
    const Case cases[] = {
        {unlit, vertex, "no lighting"},
        {fogged, {Scale(200, 64), Scale(100, 64), Scale(48, 64) + 191, 255}, "linear fog a quarter of the colour"},
        {perVertex, lit, "directional light per vertex"},
        {perPixel, lit, "directional light per pixel"},
        {shadowed, lit, "shadow variant without shadow maps"},
        {threeShadowed, lit, "three directional lights, two without colour, shadow variant"},
    };
    // Untextured drawing samples a white texture.
    ID3D11ShaderResourceView* white = rig.Texture({255, 255, 255, 255});
    ASSERT_NE(white, nullptr);
    // Counted before the loop because these shaders are made on demand; the differences below are
    // what the six cases added.
    int beforePixel = Count(D3D11_OBJECT_PIXEL_SHADER), beforeVertex = Count(D3D11_OBJECT_VERTEX_SHADER);
    for (const Case& c : cases) {
        ID3D11VertexShader* vs = nullptr;
        ID3D11PixelShader* ps = nullptr;
        ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Create(&c.State, &vs, &ps), 1) << c.What;
        ExpectNear(rig.Draw(vs, ps, D3D11StandardVertexFormats[5], Vertex3DQuad(vertex), {white}, CLEAR), c.Expected,
                   c.What);
    }
    // Made once each, on first use: the two unlit cases share their pixel shader.
    EXPECT_EQ(Count(D3D11_OBJECT_VERTEX_SHADER), beforeVertex + 6);
    EXPECT_EQ(Count(D3D11_OBJECT_PIXEL_SHADER), beforePixel + 5);
    ID3D11VertexShader* vs = nullptr;
    ID3D11PixelShader* ps = nullptr;
    // Asking again for a shader that exists must hand out the object already made and leave both
    // counts alone.
    ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Create(&perPixel, &vs, &ps), 1);
    EXPECT_EQ(Count(D3D11_OBJECT_VERTEX_SHADER), beforeVertex + 6);
    EXPECT_EQ(Count(D3D11_OBJECT_PIXEL_SHADER), beforePixel + 5);
}


// Point and spot lights at the viewer, per vertex and per pixel: attenuation,
// range and the spot cone.
TEST_F(ShaderDevice, PointAndSpotLightsAttenuateAndCut)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    float common[192];
    SetLightingConstants(rig, common);
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    Graphics_BuildLightTypeTables(&D3D11BaseShaderArchive.LightTypes);
    ID3D11ShaderResourceView* white = rig.Texture({255, 255, 255, 255});
    ASSERT_NE(white, nullptr);
    struct Case {
        int Type;
        float RangeSquared;
        float Attenuation0, Attenuation1;
        float DirectionX, DirectionZ;
        const char* What;
    };
    // At a corner (1, 1, 0.5) the distance is 1.5 and the cosine to the normal 0.5 / 1.5 = 1/3.
    // Red is thus 0.1 + 1/3 x 0.5, which gives 68. With attenuation 1 + 2 x 1.5 = 4 it drops to
    // 36, and out of range 26 remains.
    const Case cases[] = {
        {1, 100.0f, 1, 0, 0, 1, "point light, no attenuation"},
        {1, 100.0f, 1, 2, 0, 1, "point light weakened by distance"},
        {1, 0.2f, 1, 0, 0, 1, "point light out of range"},
        {2, 100.0f, 1, 0, 0, 1, "spot light along its axis"},
        {2, 100.0f, 1, 0, 0, -1, "spot light pointing away"},
    };
    // The light at a view-space point of the quad (normal towards the viewer).
    auto expected = [](const Case& c, float x, float y) {
        const float z = 0.5f, distance = std::sqrt(x * x + y * y + z * z);
        // Beyond the range the light is cut off completely; inside, it is divided by the constant
        // plus the linear term.
        float factor = distance * distance > c.RangeSquared ? 0.0f : 1.0f / (c.Attenuation0 + c.Attenuation1 * distance);
        if (c.Type == 2) {
            float rho = (x * c.DirectionX + z * c.DirectionZ) / distance;
            // The cone fades from cosine 0.9, full light, to 0.5, none. Along the axis the centre
            // pixel has 0.5 / 0.53 = 0.94 and is fully lit, while the corners have 1/3 and stay
            // dark.
            float spot = std::min(std::max((rho - 0.5f) / (0.9f - 0.5f), 0.0f), 1.0f);
            factor *= spot;
        }
        // The normal points at the viewer, where the light is, so the cosine is simply depth over
        // distance.
        float lambert = z / distance;
        auto channel = [&](float material) {
            return static_cast<int>(std::lround(std::min(0.1f + factor * lambert * material, 1.0f) * 255));
        };
        return RGBA{channel(0.5f), channel(0.25f), channel(1.0f), 255};
    };
    // The centre pixel per pixel; per vertex the four corners light alike.
    const float centre = (PixelRig::SIZE / 2 + 0.5f) / PixelRig::SIZE * 2 - 1;
    for (const Case& c : cases) {
        int32_t type = c.Type;
        // Only light 0 is rewritten in each round. Material, ambient and the remaining constants
        // stay as SetLightingConstants left them.
        memcpy(&common[0], &type, 4);
        common[4] = common[5] = common[6] = 0.0f;  // at the viewer
        common[7] = c.RangeSquared;
        common[8] = c.DirectionX;
        common[9] = 0.0f;
        common[10] = c.DirectionZ;
        common[11] = 1.0f;                          // falloff
        common[15] = 0.5f;                          // cos(phi / 2)
        common[19] = 1.0f / (0.9f - 0.5f);          // 1 / (cos(theta / 2) - cos(phi / 2))
        common[24] = c.Attenuation0;
        common[25] = c.Attenuation1;
        rig.SetCommon(common);
        for (int perPixel = 0; perPixel < 2; perPixel++) {
            D3D11_NORMAL3D_STATE state = {};
            state.Lighting = 1;
            state.LightTypes[0] = c.Type;
            state.EnabledLightCount = 1;
            state.PerPixelLighting = perPixel;
            ID3D11VertexShader* vs = nullptr;
            ID3D11PixelShader* ps = nullptr;
            ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Create(&state, &vs, &ps), 1);
            // Per vertex, the four corners are equally far from the light, so the interpolated
            // centre has a corner's colour. Per pixel, the light is worked out at the centre
            // itself, slightly below the middle, hence the negative y.
            RGBA want = perPixel ? expected(c, centre, -centre) : expected(c, 1.0f, 1.0f);
            ExpectNear(rig.Draw(vs, ps, D3D11StandardVertexFormats[5], Vertex3DQuad({0, 0, 0, 255}), {white}, CLEAR),
                       want, std::string(c.What) + (perPixel ? " per pixel" : " per vertex"));
        }
    }
}


// A shadow map in slot 0 whose matrix maps the quad onto itself: a stored
// depth in front of the quad shadows light 0, one behind it does not, and a
// light the slot does not shadow stays lit.
TEST_F(ShaderDevice, ShadowMapDarkensTheLightsItShadows)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    float common[192];
    SetLightingConstants(rig, common);
    float auxiliary[72] = {};
    auxiliary[48] = auxiliary[53] = 1.0f;
    const float identity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The identity in rows 0 to 3 switches on slot 0 and leaves the quad's position and depth 0.5
    // as they are. The rows from 4 on keep the -1 that marks slots 1 and 2 as unused.
    memcpy(auxiliary, identity4, sizeof(identity4));
    for (int row = 4; row < 12; row++) auxiliary[row * 4 + 3] = -1.0f;
    rig.SetVertexAuxiliary(auxiliary);
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    Graphics_BuildLightTypeTables(&D3D11BaseShaderArchive.LightTypes);
    ID3D11ShaderResourceView* white = rig.Texture({255, 255, 255, 255});
    // Compared with the quad's depth of 0.5, the first map holds something nearer and the second
    // something farther away.
    ID3D11ShaderResourceView* nearDepth = rig.Texture({76, 0, 0, 0}, DXGI_FORMAT_R32_FLOAT);   // 0.3
    ID3D11ShaderResourceView* farDepth = rig.Texture({230, 0, 0, 0}, DXGI_FORMAT_R32_FLOAT);   // 0.9
    ASSERT_TRUE(white && nearDepth && farDepth);
    struct Case {
        ID3D11ShaderResourceView* Map;
        float Factor;
        RGBA Expected;
        const char* What;
    };
    // In shadow only ambient and emissive are left: 0.1 x 255 = 25.5, rounded to 26 in each colour
    // channel.
    const RGBA lit = {153, 89, 255, 255}, shadowed = {26, 26, 26, 255};
    const Case cases[] = {
        {nearDepth, 1.0f, shadowed, "occluder in front"},
        {farDepth, 1.0f, lit, "nothing in front"},
        {nearDepth, 0.0f, lit, "light not shadowed by this map"},
    };
    for (const Case& c : cases) {
        float shadow[24] = {};
        for (int slot = 0; slot < 3; slot++) {
            shadow[slot * 8 + 0] = 0.002f;
            shadow[slot * 8 + 1] = 0.0007f;
            shadow[slot * 8 + 2] = shadow[slot * 8 + 3] = shadow[slot * 8 + 4] = 1.0f;
        }
        // Overrides slot 0's factor for light 0, which the loop has set to 1. With 0 the map has
        // no effect on this light even though its stored depth is in front.
        shadow[2] = c.Factor;
        rig.SetPixelAuxiliary(shadow);
        // Draw binds this map after clearing the state, so it has to be set before each draw that
        // should use it.
        rig.ShadowMap = c.Map;
        for (int perPixel = 0; perPixel < 2; perPixel++) {
            D3D11_NORMAL3D_STATE state = {};
            state.Lighting = 1;
            state.LightTypes[0] = 3;
            state.EnabledLightCount = 1;
            state.PerPixelLighting = perPixel;
            // Selects the shader family that samples shadow maps; index 0 would ignore the map.
            state.ShadowIndex = 1;
            ID3D11VertexShader* vs = nullptr;
            ID3D11PixelShader* ps = nullptr;
            ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Create(&state, &vs, &ps), 1);
            ExpectNear(rig.Draw(vs, ps, D3D11StandardVertexFormats[5], Vertex3DQuad({0, 0, 0, 255}), {white}, CLEAR),
                       c.Expected, std::string(c.What) + (perPixel ? " per pixel" : " per vertex"));
        }
    }
}


// The archive's light-combination axes must number the combinations as the
// library's tables do. For every combination only the last light is bright:
// the colour shows whether the chosen shader lights that slot, and as which type.
TEST_F(ShaderDevice, EveryLightCombinationShaderLightsItsOwnSlots)
{
    PixelRig rig;
    ASSERT_TRUE(rig.Ok);
    float common[192];
    SetLightingConstants(rig, common);
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    const LIGHT_TYPE_COMBINATION_TABLES& tables = D3D11BaseShaderArchive.LightTypes;
    // The loops below take their light types from these tables, so they must be built before the
    // first combination is read.
    Graphics_BuildLightTypeTables(&D3D11BaseShaderArchive.LightTypes);
    ID3D11ShaderResourceView* white = rig.Texture({255, 255, 255, 255});
    ASSERT_NE(white, nullptr);
    const float centre = (PixelRig::SIZE / 2 + 0.5f) / PixelRig::SIZE * 2 - 1;
    // Expected colour for a given cosine, with the material and the 0.1 from SetLightingConstants:
    // 0 gives (26, 26, 26) before any light is added.
    auto lit = [](float lambert) {
        auto channel = [&](float m) { return static_cast<int>(std::lround(std::min(0.1f + lambert * m, 1.0f) * 255)); };
        return RGBA{channel(0.5f), channel(0.25f), channel(1.0f), 255};
    };
    auto draw = [&](const int* types, int slots, int perPixel, int* brightSlot) {
        // Clears the six lights only, 28 floats each. The material and ambient values further back
        // in the array are still needed.
        memset(common, 0, 28 * 6 * sizeof(float));
        *brightSlot = -1;
        // The types are sorted downwards, so empty slots come last and the bright light is the
        // last one that is set. -1 means that the combination has no light at all.
        for (int i = 0; i < slots; i++) {
            if (types[i] != 0) *brightSlot = i;
        }
        for (int i = 0; i < slots; i++) {
            float* light = &common[28 * i];
            int32_t type = types[i];
            memcpy(&light[0], &type, 4);
            // Range, direction, cone and attenuation are set alike for all types, with the same
            // positions as in the point and spot test; the cone gives full light from cosine 0.9
            // on. Only the bright slot gets a diffuse colour.
            light[7] = 100.0f;
            light[10] = 1.0f;
            light[11] = 1.0f;
            light[15] = 0.5f;
            light[19] = 2.5f;
            light[24] = 1.0f;
            if (i == *brightSlot) light[12] = light[13] = light[14] = 1.0f;
        }
        rig.SetCommon(common);
        D3D11_NORMAL3D_STATE state = {};
        state.Lighting = 1;
        for (int i = 0; i < slots; i++) state.LightTypes[i] = types[i];
        // A count of 4 is above the three lights of vertex lighting and leads to the six-light
        // shaders; a count of 1 without the per-pixel switch leads to the three-light ones.
        state.EnabledLightCount = slots == 6 ? 4 : 1;
        state.PerPixelLighting = perPixel;
        ID3D11VertexShader* vs = nullptr;
        ID3D11PixelShader* ps = nullptr;
        // The negative colour makes the comparison fail for this combination, and the loop goes on
        // with the others.
        if (Graphics_D3D11_Shader_Normal3DDraw_Create(&state, &vs, &ps) != 1) return RGBA{-1, -1, -1, -1};
        return rig.Draw(vs, ps, D3D11StandardVertexFormats[5], Vertex3DQuad({0, 0, 0, 255}), {white}, CLEAR);
    };
    const float distanceCentre = std::sqrt(2 * centre * centre + 0.25f), distanceCorner = 1.5f;
    for (int n = 0; n < D3D11_LIGHT6_COMBINATION_COUNT; n++) {
        int types[6];
        for (int i = 0; i < 6; i++) types[i] = tables.Light6Types[n][i];
        int bright;
        RGBA got = draw(types, 6, 1, &bright);
        // The centre is inside the spot's full cone, so point and spot lights look alike here.
        // Combination 51, (3, 3, 1, 1, 0, 0), has a point light in slot 3 as its bright one: 0.1 +
        // 0.94 x 0.5 gives red 146.
        RGBA want = bright < 0 ? lit(0.0f) : lit(types[bright] == 3 ? 1.0f : 0.5f / distanceCentre);
        ExpectNear(got, want, "six-light combination " + std::to_string(n));
    }
    for (int n = 0; n < D3D11_LIGHT3_COMBINATION_COUNT; n++) {
        int types[3];
        for (int i = 0; i < 3; i++) types[i] = tables.Light3Types[n][i];
        int bright;
        RGBA got = draw(types, 3, 0, &bright);
        // Per vertex the corners are lit; a spot's cone misses them.
        float lambert = bright < 0 || types[bright] == 2 ? 0.0f : types[bright] == 3 ? 1.0f : 0.5f / distanceCorner;
        ExpectNear(got, lit(lambert), "three-light combination " + std::to_string(n));
    }
}

TEST_F(ShaderDevice, StandardThreeDShaderMissingFromTheArchiveLogsAndFails)
{
    ASSERT_EQ(Graphics_D3D11_ShaderArchive_SetupDefault(), 1);
    SHADER_BLOB_REF saved = D3D11DefaultShaderArchive.Refs.NoLightingVS[0];
    // The all-zero state below asks for this very entry: no lighting and fog index 0.
    D3D11DefaultShaderArchive.Refs.NoLightingVS[0] = {nullptr, 0};
    D3D11_NORMAL3D_STATE s = {};
    ID3D11VertexShader* vs = nullptr;
    ID3D11PixelShader* ps = nullptr;
    int result = 0;
    std::wstring captured = CaptureLog([&] { result = Graphics_D3D11_Shader_Normal3DDraw_Create(&s, &vs, &ps); });
    // Put back before the checks, so the archive is whole again whatever they find.
    D3D11DefaultShaderArchive.Refs.NoLightingVS[0] = saved;
    // 0 means failure here, where 1 is the success value, and the vertex shader pointer must stay
    // null.
    EXPECT_EQ(result, 0);
    EXPECT_NE(captured.find(L"Graphics_D3D11_Shader_Normal3DDraw_Setup で頂点シェーダーの作成に失敗しました\n"),
              std::wstring::npos);
    EXPECT_EQ(vs, nullptr);
}

} // namespace

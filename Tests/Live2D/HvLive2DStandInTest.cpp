// Stand-in core through the binding and the framework's moc and model:
// damaged mocs are refused without reading past their block, and evaluated
// positions, opacities, flags and render orders equal the test's own sums.
#include "HvLive2DCore.h"
#include "HvLive2DCubism4.h"
#include "HvLive2DFramework.h"
#include "HvLive2DMoc.h"
#include "HvTestLive2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <windows.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class StandIn : public testing::Test {
protected:
    void SetUp() override
    {
        lstrcpyW(Live2DSystem.CoreLibraryPath, StandInCorePath(L"HvLive2DStandIn").c_str());
        // A failed load ends SetUp here, and googletest then skips the test body.
        ASSERT_EQ(Live2DCore_Load(), 0);
        Live2DSystem.IdRegistry = Live2DFramework_CreateIdRegistry();
    }
    void TearDown() override
    {
        Live2DFramework_DeleteIdRegistry(Live2DSystem.IdRegistry);
        Live2DSystem.IdRegistry = nullptr;
        Live2DCore_Unload();
        Live2DSystem.CoreLibraryPath[0] = 0;
    }
};

// Two quads keyed over "ParamMove" (-1..1) and a part chain of opacities.
TEST_MOC MovingMoc()
{
    TEST_MOC moc;
    // Each entry is name, minimum, maximum and default, so ParamOther starts at 5.
    moc.Parameters = {{"ParamMove", -1, 1, 0}, {"ParamOther", 0, 10, 5}};
    // The second value is the parent's index, -1 for a root. Opacities multiply down the chain: a
    // drawable in PartChild gets 0.5 * 0.8 = 0.4 of its own.
    moc.Parts = {{"PartRoot", -1, 0.5f}, {"PartChild", 0, 0.8f}};
    TEST_MOC_DRAWABLE a = TestMocQuad("A", -0.25f, -0.25f, 0.25f, 0.25f);
    a.Part = 1;
    // A comes first in the list but has the higher draw order, so its render order differs from
    // its index.
    a.DrawOrder = 500;
    a.KeyParameter = 0;
    // x and y offsets for four vertices, added to the quad's own corners. The right key lifts each
    // vertex by a different y (0, 0.125, 0.25, 0.375), so mixed-up vertices would show.
    std::vector<float> left(8), right(8);
    for (int v = 0; v < 4; v++) {
        left[v * 2] = -0.5f;
        right[v * 2] = 0.5f;
        right[v * 2 + 1] = 0.125f * float(v);
    }
    // Each key holds a parameter value, an opacity and the offsets. The opacity falls from 1 at
    // key 0 to 0 at key 1, which makes A invisible at the far end.
    a.Keys = {{-1, 1.0f, left}, {0, 1.0f, std::vector<float>(8)}, {1, 0.0f, right}};
    TEST_MOC_DRAWABLE b = TestMocQuad("B", 0, 0, 0.5f, 0.5f, 1);
    b.DrawOrder = 100;
    b.Opacity = 0.75f;
    // B is masked by A. The damage cases overwrite this one entry with 1, B itself, and with 2,
    // past the last drawable.
    b.Masks = {0};
    moc.Drawables = {a, b};
    return moc;
}

// A moc and its model, deleted together.
struct LOADED_MODEL {
    K_CubismMoc* Moc = nullptr;
    K_CubismModel* Model = nullptr;
    explicit LOADED_MODEL(const TEST_MOC& description)
    {
        // The buffer ends with the constructor while the moc lives on, so this relies on Create
        // working from its own copy.
        std::vector<uint8_t> bytes = WriteTestMoc(description);
        Moc = K_CubismMoc::Create(bytes.data(), bytes.size());
        // When Create fails both pointers stay null, so a test checks Model before using it.
        if (Moc != nullptr) Model = Moc->CreateModel();
    }
    ~LOADED_MODEL()
    {
        // The model goes back through the moc that made it, and therefore before that moc is
        // deleted.
        if (Moc != nullptr) Moc->DeleteModel(Model);
        K_CubismMoc::Delete(Moc);
    }
};

// The test's own interpolation of drawable A's keys at value t.
void ExpectedA(float t, float* x, float* y, float* keyOpacity)
{
    // Corners in the order TestMocQuad gives A's vertices; they have to follow any change to A's
    // rectangle in MovingMoc.
    static const float base[8] = {-0.25f, -0.25f, 0.25f, -0.25f, 0.25f, 0.25f, -0.25f, 0.25f};
    for (int v = 0; v < 4; v++) {
        float dx, dy;
        // Expects t already clamped to -1..1. At t = -0.5 each x moves by -0.25 and y stays.
        if (t <= 0) {
            dx = -0.5f * -t;
            dy = 0;
        } else {
            // At t = 0.3 each x moves by 0.15, vertex 3 rises by 0.125 * 3 * 0.3 = 0.1125, and the
            // key opacity is 0.7.
            dx = 0.5f * t;
            dy = 0.125f * float(v) * t;
        }
        x[v] = base[v * 2] + dx;
        y[v] = base[v * 2 + 1] + dy;
    }
    *keyOpacity = t <= 0 ? 1.0f : 1.0f - t;
}

} // namespace

TEST_F(StandIn, PositionsAndOpacitiesFollowTheKeyedParameter)
{
    LOADED_MODEL loaded(MovingMoc());
    ASSERT_NE(loaded.Model, nullptr);
    K_CubismModel* model = loaded.Model;
    EXPECT_EQ(model->GetCanvasWidth(), 1.0f);
    EXPECT_EQ(model->GetPixelsPerUnit(), 256.0f);
    ASSERT_EQ(model->GetParameterCount(), 2);
    const K_CubismId* move = Live2DSystem.IdRegistry->Find("ParamMove");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(model->GetParameterIndex(move), 0);
    EXPECT_EQ(model->GetParameterValue(1), 5.0f);
    // Render order ranks the draw orders: B (100) first.
    EXPECT_EQ(model->GetDrawableRenderOrders()[0], 1);
    EXPECT_EQ(model->GetDrawableRenderOrders()[1], 0);
    EXPECT_EQ(model->GetDrawableMaskCounts()[1], 1);
    EXPECT_EQ(model->GetDrawableMasks()[1][0], 0);
    // Covers the three keys, a point between each pair, and 3, which lies past the maximum.
    for (float t : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 3.0f}) {
        SCOPED_TRACE(t);
        model->SetParameterValue(move, t);
        model->Update();
        // No tested value lies below -1, so the upper bound is enough.
        float clamped = t > 1 ? 1 : t;
        float x[4], y[4], keyOpacity;
        ExpectedA(clamped, x, y, &keyOpacity);
        const LIVE2D_CORE_VECTOR2* positions = model->GetDrawableVertexPositions(0);
        for (int v = 0; v < 4; v++) {
            EXPECT_FLOAT_EQ(positions[v].X, x[v]) << v;
            EXPECT_FLOAT_EQ(positions[v].Y, y[v]) << v;
        }
        // At t = 0.3 this is 0.7 * 0.5 * 0.8 = 0.28.
        EXPECT_FLOAT_EQ(model->GetDrawableOpacity(0), keyOpacity * 0.5f * 0.8f);
        EXPECT_FLOAT_EQ(model->GetDrawableOpacity(1), 0.75f);
        // After the update's reset only visibility and changed positions stay.
        uint8_t visible = keyOpacity > 0 ? LIVE2D_DYNAMIC_VISIBLE : 0;
        // At 1 and 3 the opacity is 0 and the visible flag goes. Going from 1 to 3 leaves the
        // clamped value as it was, yet the changed-positions flag is still expected.
        EXPECT_EQ(model->GetDrawableDynamicFlags(0), visible | LIVE2D_DYNAMIC_POSITIONS_CHANGED);
    }
    // Part opacities written into the model reach the drawables at the next update.
    model->SetParameterValue(move, 0.0f);
    // With the parameter at 0 the key opacity is 1, so the result shows the parts alone: 0.25
    // replaces the root's 0.5, giving 0.2.
    model->SetPartOpacity(0, 0.25f);
    model->Update();
    EXPECT_FLOAT_EQ(model->GetDrawableOpacity(0), 0.25f * 0.8f);
}

TEST_F(StandIn, ParameterWritesAreClampedAndWeighted)
{
    LOADED_MODEL loaded(MovingMoc());
    ASSERT_NE(loaded.Model, nullptr);
    K_CubismModel* model = loaded.Model;
    model->SetParameterValue(1, 20.0f);
    EXPECT_EQ(model->GetParameterValue(1), 10.0f);
    // The weight blends old and new: 10 * 0.75 + 0 * 0.25 = 7.5.
    model->SetParameterValue(1, 0.0f, 0.25f);
    EXPECT_FLOAT_EQ(model->GetParameterValue(1), 7.5f);
    // The weight scales the addend: 7.5 + 2 * 0.5 = 8.5.
    model->AddParameterValue(1, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(model->GetParameterValue(1), 8.5f);
    // The weight pulls the factor towards 1: 1 + (0.5 - 1) * 0.5 = 0.75, so 8.5 becomes 6.375.
    model->MultiplyParameterValue(1, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(model->GetParameterValue(1), 8.5f * 0.75f);
    model->SaveParameters();
    model->SetParameterValue(1, 1.0f);
    model->LoadParameters();
    EXPECT_FLOAT_EQ(model->GetParameterValue(1), 8.5f * 0.75f);
    // An id the model does not have reads 0 and writes nothing.
    model->SetParameterValue(static_cast<const K_CubismId*>(nullptr), 1.0f);
    EXPECT_EQ(model->GetParameterIndex(Live2DSystem.IdRegistry->Obtain("ParamNone")), -1);
}

// Each damage is one field changed in a valid moc; the whole moc sits at the
// end of a readable page, so a read past it faults.
TEST_F(StandIn, DamagedMocsAreRefusedWithoutReadingPastTheBlock)
{
    // WriteTestMoc fills in where the records and arrays lie, so the cases below need no fixed
    // offsets.
    TEST_MOC_LAYOUT layout;
    const std::vector<uint8_t> good = WriteTestMoc(MovingMoc(), &layout);
    using HvLive2DMoc::MOC_DRAWABLE;
    using HvLive2DMoc::MOC_HEADER;
    using HvLive2DMoc::MOC_PART;
    typedef std::vector<uint8_t> BYTES;
    // These helpers work out their address from the vector passed in, as each case damages a copy
    // of its own.
    auto header = [](BYTES& m) { return reinterpret_cast<MOC_HEADER*>(m.data()); };
    auto drawable = [&](BYTES& m, int i) { return reinterpret_cast<MOC_DRAWABLE*>(m.data() + layout.DrawableOffset) + i; };
    auto part = [&](BYTES& m, int i) { return reinterpret_cast<MOC_PART*>(m.data() + layout.PartOffset) + i; };
    auto word = [](BYTES& m, uint32_t offset) { return reinterpret_cast<int32_t*>(m.data() + offset); };
    struct CASE {
        const char* Name;
        std::function<void(BYTES&)> Damage;
    };
    const CASE cases[] = {
        {"truncated to the header", [](BYTES& m) { m.resize(sizeof(MOC_HEADER) - 4); }},
        {"truncated records", [](BYTES& m) { m.resize(192); }},
        {"truncated arrays", [](BYTES& m) { m.resize(m.size() - 64); }},
        {"bad magic", [&](BYTES& m) { header(m)->Magic ^= 1; }},
        {"later version", [&](BYTES& m) { header(m)->Version = 2; }},
        {"drawable count past the block", [&](BYTES& m) { header(m)->DrawableCount = 1000; }},
        {"huge part count", [&](BYTES& m) { header(m)->PartCount = 0xFFFFFFF0u; }},
        {"vertex count past the block", [&](BYTES& m) { drawable(m, 0)->VertexCount = 60000; }},
        {"index past the vertices",
         [&](BYTES& m) { reinterpret_cast<uint16_t*>(m.data() + layout.IndexOffsets[1])[5] = 4; }},
        {"self mask", [&](BYTES& m) { *word(m, layout.MaskOffsets[1]) = 1; }},
        {"mask past the drawables", [&](BYTES& m) { *word(m, layout.MaskOffsets[1]) = 2; }},
        {"cyclic parts", [&](BYTES& m) { part(m, 0)->Parent = 1; }},
        {"key parameter past the parameters", [&](BYTES& m) { drawable(m, 0)->KeyParameter = 2; }},
        {"unterminated id", [&](BYTES& m) { std::memset(drawable(m, 1)->Id, 'x', HvLive2DMoc::MOC_ID_BYTES); }},
    };
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case, so damages do not add up.
        std::vector<uint8_t> moc = good;
        c.Damage(moc);
        // Two pages, the second inaccessible; the moc ends at the boundary (aligned to 64 by padding in front).
        size_t page = system.dwPageSize;
        // Rounds up to a multiple of 64: 1000 bytes give 1024. The block then starts 64-byte
        // aligned, since the page boundary is, and no case is refused merely for its address.
        size_t span = (moc.size() + 63) & ~size_t(63);
        ASSERT_LE(span, page);
        uint8_t* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, page * 2, MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(pages + page, page, PAGE_NOACCESS, &old);
        uint8_t* at = pages + page - span;
        // The zeros fill the up to 63 bytes between the moc's end and the page boundary; a
        // 192-byte moc has none.
        std::memset(at, 0, span);
        std::memcpy(at, moc.data(), moc.size());
        // Calls the core directly because K_CubismMoc::Create would revive a copy lying away from
        // the inaccessible page. The size passed is the damaged one, so the truncated cases report
        // their shorter length.
        EXPECT_EQ(Live2DCore_Call<void*>(LIVE2D_CORE_csmReviveMocInPlace, static_cast<void*>(at),
                                         static_cast<unsigned int>(moc.size())),
                  nullptr);
        // MEM_RELEASE requires a size of 0 and frees both pages.
        VirtualFree(pages, 0, MEM_RELEASE);
    }
    // The undamaged moc revives, also from the framework's own copy.
    std::vector<uint8_t> copy = good;
    // Shows that the refusals above come from the damage and not from the moc they started with.
    K_CubismMoc* moc = K_CubismMoc::Create(copy.data(), copy.size());
    EXPECT_NE(moc, nullptr);
    K_CubismMoc::Delete(moc);
    // A block that is not 64-byte aligned is refused.
    alignas(64) static uint8_t unaligned[4096 + 64];
    // The array is 64-byte aligned, so 16 bytes in is not. The bytes are those of the valid moc,
    // which leaves the address as the reason for the refusal.
    std::memcpy(unaligned + 16, good.data(), good.size());
    EXPECT_EQ(Live2DCore_Call<void*>(LIVE2D_CORE_csmReviveMocInPlace, static_cast<void*>(unaligned + 16),
                                     static_cast<unsigned int>(good.size())),
              nullptr);
}

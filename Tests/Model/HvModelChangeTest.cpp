// Change flags of model instances: the run of bits a frame or mesh raises in
// either change space, against a bit-by-bit reference built from the tree;
// the draw-state setters; and the current draw states a refresh multiplies
// down the frame tree.
#include "HvModelTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Describes frame trees as tables, builds models from them and compares the flag words the library
// raises with words computed by walking the same table. Further tests leave the loader out: they
// run MV1_SetupChangeInfo on hand-picked runs, and the draw-state setters on a plain state with or
// without a link. The last fixture joins both halves. A setter changes a state and raises its run
// of flags, and MV1_RefreshDrawState then recomputes the results under the raised flags and lowers
// them again. Many checks plant a value beforehand, so that an unwanted write or a missing one
// becomes visible.
class ChangeFlags : public ModelLibrary {};

struct Tree {
    const char* Name;
    std::vector<int> Parent; // in depth-first order, a parent before its children
    std::vector<int> Meshes; // meshes of each frame
};

// A root with many leaves, one mesh each. Star(40) has 41 frames and 41 meshes, so the root's run
// in the draw space covers bits 1 to 82 and reaches into a third word.
Tree Star(int children)
{
    Tree t{"star", {-1}, {1}};
    for (int i = 0; i < children; i++) {
        t.Parent.push_back(0);
        t.Meshes.push_back(1);
    }
    return t;
}

// Each frame hangs below the one before it; i - 1 makes frame 0 a root. Frames 1, 4, 7 and so on
// carry two meshes and the others none, so frames without meshes lie inside the runs.
Tree Chain(int frames)
{
    Tree t{"chain", {}, {}};
    for (int i = 0; i < frames; i++) {
        t.Parent.push_back(i - 1);
        t.Meshes.push_back(i % 3 == 1 ? 2 : 0);
    }
    return t;
}

bool BuildTree(MV1_READ_MODEL* m, const Tree& tree)
{
    std::vector<MV1_READ_FRAME*> frames;
    for (size_t i = 0; i < tree.Parent.size(); i++) {
        // Looks the parent up among the frames already added, which is why a parent has to precede
        // its children in the table.
        MV1_READ_FRAME* parent = tree.Parent[i] < 0 ? nullptr : frames[tree.Parent[i]];
        frames.push_back(MV1_ReadModel_AddFrame(m, ("f" + std::to_string(i)).c_str(), parent));
        for (int k = 0; k < tree.Meshes[i]; k++) {
            AddMesh(m, frames.back(), {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}}, {{0, 1, 2}});
        }
    }
    return true;
}

// A frame counts as below itself, since its own bit belongs to its run. The walk ends at the -1 of
// a root.
bool IsBelow(const Tree& t, int frame, int ancestor)
{
    for (int f = frame; f >= 0; f = t.Parent[f]) {
        if (f == ancestor) return true;
    }
    return false;
}

std::vector<uint32_t> Words(const std::vector<int>& bits, int bytes)
{
    std::vector<uint32_t> words(static_cast<size_t>(bytes) / 4, 0);
    // Bit 33, for example, goes to word 1 as 0x2.
    for (int b : bits) words[static_cast<size_t>(b / 32)] |= 1u << (b % 32);
    return words;
}

std::vector<uint32_t> Raised(const MV1_CHANGE_INFO& link, uint32_t* space, int bytes)
{
    // The space is cleared first because a raise writes nothing when the link's own bit is already
    // up. The link must point into this same space.
    memset(space, 0, static_cast<size_t>(bytes));
    MV1_SetChangeFlags(&link);
    return std::vector<uint32_t>(space, space + bytes / 4);
}

TEST_F(ChangeFlags, RunsOfFramesAndMeshesEqualTheirSubtrees)
{
    const std::vector<Tree> trees = {
        {"small", {-1, 0, 1}, {1, 0, 2}},
        {"two roots", {-1, 0, 0, 2, 2, -1}, {0, 1, 1, 0, 2, 1}},
        Star(40),
        Chain(35),
    };
    for (const Tree& tree : trees) {
        SCOPED_TRACE(tree.Name);
        int model = Load([&tree](MV1_READ_MODEL* m) { return BuildTree(m, tree); });
        ASSERT_GE(model, 0);
        MV1_INST_MODEL* instance = Instance(model);
        const MV1_BASE_MODEL* base = instance->Base;
        const int frames = static_cast<int>(tree.Parent.size());
        ASSERT_EQ(base->FrameNum, frames);
        // The reference numbering: the matrix space counts frames, the draw space a frame and then its meshes.
        std::vector<int> drawBit(static_cast<size_t>(frames));
        int counter = 0;
        for (int f = 0; f < frames; f++) {
            EXPECT_EQ(base->Frame[f].Parent, tree.Parent[f] < 0 ? nullptr : &base->Frame[tree.Parent[f]]);
            // Numbering starts at 1, so bit 0 is never expected. In "two roots" the frames get
            // draw bits 1, 2, 4, 6, 7 and 10; frame 2 with its subtree is then bits 4 to 9 in the
            // draw space and 3 to 5 in the matrix space.
            drawBit[static_cast<size_t>(f)] = counter + 1;
            counter += 1 + tree.Meshes[f];
        }
        // Runs on across the frames, as the instance's meshes are expected in frame order without
        // gaps.
        int mesh = 0;
        for (int f = 0; f < frames; f++) {
            std::vector<int> draw, matrix;
            for (int d = 0; d < frames; d++) {
                if (!IsBelow(tree, d, f)) continue;
                matrix.push_back(d + 1);
                // k = 0 is the frame's own bit and the following ones are its meshes, hence the
                // <=.
                for (int k = 0; k <= tree.Meshes[d]; k++) draw.push_back(drawBit[static_cast<size_t>(d)] + k);
            }
            EXPECT_EQ(Raised(instance->Frames[f].MatrixChange, instance->MatrixFlags, instance->MatrixFlagsSize),
                      Words(matrix, instance->MatrixFlagsSize))
                << "matrix space of frame " << f;
            EXPECT_EQ(Raised(instance->Frames[f].DrawStateChange, instance->DrawStateFlags, instance->DrawStateFlagsSize),
                      Words(draw, instance->DrawStateFlagsSize))
                << "draw space of frame " << f;
            for (int k = 0; k < tree.Meshes[f]; k++, mesh++) {
                EXPECT_EQ(Raised(instance->Meshes[mesh].DrawStateChange, instance->DrawStateFlags,
                                 instance->DrawStateFlagsSize),
                          Words({drawBit[static_cast<size_t>(f)] + 1 + k}, instance->DrawStateFlagsSize))
                    << "mesh " << mesh;
            }
        }
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// A run's words: where it starts in a word decides how many words it touches; a raise whose own bit is
// already up writes nothing, and a clear takes only the run's bits.
TEST_F(ChangeFlags, RunsTouchTheWordsTheyCrossAndNoMore)
{
    struct Case {
        int Bit, Run, WordIndex;
        std::vector<uint32_t> Mask;
    };
    // The rows cover a run inside one word, one across a word border, one filling a word exactly,
    // one a single bit longer, and one with a full word in the middle: 40+60 takes 24 bits of word
    // 1, 32 of word 2 and 4 of word 3.
    const Case cases[] = {
        {5, 3, 0, {0xE0u}},
        {31, 2, 0, {0x80000000u, 0x1u}},
        {32, 32, 1, {0xFFFFFFFFu}},
        {32, 33, 1, {0xFFFFFFFFu, 0x1u}},
        {40, 60, 1, {0xFFFFFF00u, 0xFFFFFFFFu, 0x0Fu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bit) + "+" + std::to_string(c.Run));
        // The first word starts with garbage, so the setup has to overwrite the mask words instead
        // of merging bits into them.
        uint32_t words[4] = {0xDEADBEEFu, 0, 0, 0};
        MV1_CHANGE_MASK mask = {};
        MV1_SetupChangeInfo(&mask, words, c.Bit, c.Run);
        EXPECT_EQ(mask.WordIndex, c.WordIndex);
        EXPECT_EQ(mask.FirstBit, 1u << (c.Bit % 32));
        ASSERT_EQ(mask.WordCount, c.Mask.size());
        EXPECT_EQ(std::vector<uint32_t>(words, words + c.Mask.size()), c.Mask);
        uint32_t space[5] = {};
        // Mask words count from the start of the run, not of the space, so the link is aimed at
        // word WordIndex. Five words leave at least one behind the longest run, where a write too
        // many would show.
        MV1_CHANGE_INFO link = {&mask, space + c.WordIndex};
        MV1_SetChangeFlags(&link);
        std::vector<uint32_t> raised(5, 0);
        for (size_t i = 0; i < c.Mask.size(); i++) raised[c.WordIndex + i] = c.Mask[i];
        EXPECT_EQ(std::vector<uint32_t>(space, space + 5), raised);
        // Own bit up: the rest of the run is taken as up too.
        std::fill(space, space + 5, 0u);
        space[c.WordIndex] = mask.FirstBit;
        MV1_SetChangeFlags(&link);
        std::vector<uint32_t> own(5, 0);
        own[c.WordIndex] = mask.FirstBit;
        EXPECT_EQ(std::vector<uint32_t>(space, space + 5), own);
        std::fill(space, space + 5, 0xFFFFFFFFu);
        MV1_ClearChangeFlags(&link);
        // Starting from all ones, a clear must leave the exact complement of the run.
        for (size_t i = 0; i < 5; i++) raised[i] = ~raised[i];
        EXPECT_EQ(std::vector<uint32_t>(space, space + 5), raised);
    }
    // A mesh has no mask words: its single bit alone goes up and down.
    MV1_CHANGE_MASK mesh = {};
    // Bit 33 is 0x2 of word 1. The 0x10 already there belongs to something else and has to survive
    // both the raise and the clear.
    MV1_SetupChangeInfo(&mesh, nullptr, 33, 0);
    EXPECT_EQ(mesh.MaskWords, nullptr);
    uint32_t space[2] = {0, 0x10u};
    MV1_CHANGE_INFO link = {&mesh, space + 1};
    MV1_SetChangeFlags(&link);
    EXPECT_EQ(space[1], 0x12u);
    EXPECT_EQ(space[0], 0u);
    MV1_ClearChangeFlags(&link);
    EXPECT_EQ(space[1], 0x10u);
}

// ---- The draw-state setters.

MV1_DRAW_MATERIAL Defaults()
{
    // Zeroing leaves UseColorScale at 0; the scales and the opacity are then set to one, the value
    // that changes nothing when multiplied.
    MV1_DRAW_MATERIAL state = {};
    state.Visible = 1;
    state.DiffuseScale = state.AmbientScale = state.SpecularScale = state.EmissiveScale = FLOAT_COLOR{1, 1, 1, 1};
    state.Opacity = 1.0f;
    return state;
}

TEST(DrawStateSetters, ColourScalesTrackWhetherAnyScaleIsUsed)
{
    const FLOAT_COLOR one = {1, 1, 1, 1}, half = {0.5f, 1, 1, 1};
    MV1_DRAW_MATERIAL state = Defaults();
    // The setters return whether the state changed, and they accept a null link when there are no
    // flags to raise.
    EXPECT_FALSE(MV1_DrawState_SetDiffuseScale(&state, nullptr, one));
    EXPECT_TRUE(MV1_DrawState_SetDiffuseScale(&state, nullptr, half));
    EXPECT_TRUE(MV1_DrawState_SetEmissiveScale(&state, nullptr, half));
    EXPECT_EQ(state.UseColorScale, 1);
    // Back to one while another scale is still in use keeps the flag; the last one clears it.
    EXPECT_TRUE(MV1_DrawState_SetDiffuseScale(&state, nullptr, one));
    EXPECT_EQ(state.UseColorScale, 1);
    EXPECT_TRUE(MV1_DrawState_SetEmissiveScale(&state, nullptr, one));
    EXPECT_EQ(state.UseColorScale, 0);
    EXPECT_TRUE(MV1_DrawState_SetAmbientScale(&state, nullptr, half));
    EXPECT_TRUE(MV1_DrawState_SetSpecularScale(&state, nullptr, half));
    EXPECT_EQ(state.AmbientScale.r, 0.5f);
    EXPECT_EQ(state.SpecularScale.r, 0.5f);
}

TEST(DrawStateSetters, ComparisonsAreOfBitPatternsAndRaiseTheLinkOnlyOnChange)
{
    uint32_t words[2] = {0, 0};
    // The run is bits 1 and 2, with 0x2 as its own bit. A raise therefore shows as 0x6, which
    // tells it from setting the own bit alone.
    uint32_t maskWords[2] = {0x6, 0};
    MV1_CHANGE_MASK mask = {0, maskWords, 1, 0x2};
    MV1_CHANGE_INFO link = {&mask, words};
    MV1_DRAW_MATERIAL state = Defaults();
    state.Opacity = 0.0f;
    // 0.0f == -0.0f holds for floats, but the sign bit differs, so this counts as a change and the
    // new sign is stored.
    EXPECT_TRUE(MV1_DrawState_SetOpacity(&state, &link, -0.0f));
    EXPECT_EQ(words[0], 0x6u);
    EXPECT_TRUE(std::signbit(state.Opacity));
    // Lowered by hand: with the own bit still up, a later raise would write nothing and could not
    // be told from none.
    words[0] = 0;
    EXPECT_FALSE(MV1_DrawState_SetOpacity(&state, &link, -0.0f));
    EXPECT_FALSE(MV1_DrawState_SetVisible(&state, &link, 1));
    EXPECT_EQ(words[0], 0u);
    EXPECT_TRUE(MV1_DrawState_SetVisible(&state, &link, 0));
    EXPECT_EQ(words[0], 0x6u);
    // An opacity out of range is stored as given.
    EXPECT_TRUE(MV1_DrawState_SetOpacity(&state, nullptr, 2.5f));
    EXPECT_EQ(state.Opacity, 2.5f);
}

// ---- The current draw states of a frame tree: frame 0 over frames 1 and 3, frame 1 over frame 2,
// one mesh each.

class DrawStateRefresh : public ModelLibrary {
protected:
    int Model = -1;
    MV1_INST_MODEL* Inst = nullptr;

    void SetUp() override
    {
        // The base fixture goes first, before the load. A failed ASSERT in SetUp keeps the test
        // body from running, so Inst is not used while null.
        ModelLibrary::SetUp();
        Model = Load([](MV1_READ_MODEL* m) { return BuildTree(m, Tree{"four", {-1, 0, 1, 0}, {1, 1, 1, 1}}); });
        ASSERT_GE(Model, 0);
        Inst = Instance(Model);
        ASSERT_EQ(Inst->Base->FrameNum, 4);
    }
    MV1_INST_FRAME* Frame(int f) { return &Inst->Frames[f]; }
    // Relies on the frame having a mesh, which holds for the four frames of this tree.
    MV1_INST_MESH* MeshOf(int f) { return &Inst->Frames[f].FirstMesh[0]; }
    void RefreshAll() { MV1_RefreshDrawState(Frame(0), nullptr); }
};

void ExpectColour(const FLOAT_COLOR& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST_F(DrawStateRefresh, ScalesOpacityAndVisibilityMultiplyDownTheTree)
{
    const int changed = 1, child = 2, sibling = 3;
    ASSERT_EQ(Frame(child)->Parent, Frame(changed));
    // Opacity alone must not switch on UseColorScale, which the loop below checks before any
    // colour scale is set.
    ASSERT_EQ(MV1SetModelOpacity(Model, 0.5f), 0);
    RefreshAll();
    for (int f = 0; f < 4; f++) {
        EXPECT_EQ(Frame(f)->DrawMaterialResult.UseColorScale, 0) << f;
        EXPECT_EQ(MeshOf(f)->DrawMaterialResult.UseColorScale, 0) << f;
    }
    ASSERT_EQ(MV1SetModelDiffuseScale(Model, FLOAT_COLOR{0.5f, 0.5f, 0.5f, 1}), 0);
    // Red above one is not clamped: the model's 0.5 times 2 gives 1, while green and blue stay at
    // 0.5.
    ASSERT_EQ(MV1SetFrameDiffuseScale(Model, changed, FLOAT_COLOR{2, 1, 1, 1}), 0);
    ASSERT_EQ(MV1SetFrameOpacity(Model, changed, 0.5f), 0);
    // The setter takes a mesh number, obtained here as the distance from the instance's first
    // mesh.
    ASSERT_EQ(MV1SetMeshOpacity(Model, static_cast<int>(MeshOf(changed) - Inst->Meshes), 0.5f), 0);
    ASSERT_EQ(MV1SetFrameVisibility(Model, changed, 0), 0);
    // Scales left in a state whose flag is off are stale and count as one.
    Frame(child)->DrawMaterial.DiffuseScale = FLOAT_COLOR{9, 9, 9, 9};
    RefreshAll();
    for (MV1_DRAW_MATERIAL* s : {&Frame(changed)->DrawMaterialResult, &MeshOf(changed)->DrawMaterialResult,
                                 &Frame(child)->DrawMaterialResult, &MeshOf(child)->DrawMaterialResult}) {
        EXPECT_EQ(s->UseColorScale, 1);
        ExpectColour(s->DiffuseScale, 1, 0.5f, 0.5f, 1);
        ExpectColour(s->AmbientScale, 1, 1, 1, 1);
        EXPECT_EQ(s->Visible, 0);
    }
    // Model, frame and mesh each contribute 0.5, giving 0.125. The child frame gets 0.25, because
    // a mesh's opacity does not pass to the frames below its frame.
    EXPECT_FLOAT_EQ(MeshOf(changed)->DrawMaterialResult.Opacity, 0.125f);
    EXPECT_FLOAT_EQ(Frame(child)->DrawMaterialResult.Opacity, 0.25f);
    // The sibling takes over only what was set on the model, nothing from frame 1.
    EXPECT_EQ(Frame(sibling)->DrawMaterialResult.Visible, 1);
    ExpectColour(MeshOf(sibling)->DrawMaterialResult.DiffuseScale, 0.5f, 0.5f, 0.5f, 1);
    EXPECT_FLOAT_EQ(MeshOf(sibling)->DrawMaterialResult.Opacity, 0.5f);
}

TEST_F(DrawStateRefresh, AFrameChangeRedoesItsSubtreeOnlyAndDropsCachedAnswers)
{
    const int changed = 1, child = 2, sibling = 3;
    // Brings the results up to date first, so that the opacity set next is the only change
    // outstanding.
    RefreshAll();
    ASSERT_EQ(MV1SetFrameOpacity(Model, changed, 0.5f), 0);
    // A value no multiplication here could give: if the refresh recomputed the sibling, the 7
    // would be gone.
    Frame(sibling)->DrawMaterialResult.Opacity = 7.0f;
    for (int f : {changed, sibling, child}) Frame(f)->SemiTransCacheValid = MeshOf(f)->SemiTransCacheValid = 1;
    // The refresh is asked for the child although the change was made on its parent. It has to
    // redo the parent first, or the child would multiply by an outdated opacity.
    MV1_RefreshDrawState(Frame(child), nullptr);
    EXPECT_FLOAT_EQ(Frame(changed)->DrawMaterialResult.Opacity, 0.5f);
    EXPECT_FLOAT_EQ(MeshOf(child)->DrawMaterialResult.Opacity, 0.5f);
    EXPECT_FLOAT_EQ(Frame(sibling)->DrawMaterialResult.Opacity, 7.0f);
    // The sum is 0 only if the cached answers of both the frame and its mesh were dropped.
    for (int f : {changed, child}) EXPECT_EQ(Frame(f)->SemiTransCacheValid + MeshOf(f)->SemiTransCacheValid, 0) << f;
    EXPECT_EQ(MeshOf(sibling)->SemiTransCacheValid, 1);
    // The refresh also lowers the flags it has dealt with; a flag left up would keep the next
    // change from raising its run.
    EXPECT_FALSE(MV1_ChangeFlagIsSet(&Frame(changed)->DrawStateChange));
    EXPECT_FALSE(MV1_ChangeFlagIsSet(&MeshOf(child)->DrawStateChange));
}

} // namespace

// Lights and material: the default light of start-up and shut-down, what the
// enabled-list update hands the back-end and in which order, handle checks with
// the getters' -1 answers, the slot table and check values, and the lighting
// switches that reach the back-end at once.
#include "HvGraphicsCoreFixture.h"

#include "Public/HarvoGraphics.h"

#include <cmath>
#include <cstring>

using namespace Harvo;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;

namespace {

using Strings = std::vector<std::string>;

// What the back-end received per SetLight, in order.
std::vector<LIGHT_PARAM> PushedLights;
// The recording lambdas below capture nothing, so what they receive is kept at file level, here
// and in PushedLights.
float PushedAmbient[4];

class Lights : public HarvoTest::RecordingBackEnd {
protected:
    // Puts lighting into a known empty state and then runs the real start-up, so each test begins
    // with just the default light in slot 0. Its push is still pending and shows up in the first
    // Update.
    void SetUp() override
    {
        RecordingBackEnd::SetUp();
        Saved = LightingState;
        std::memset(&LightingState, 0, sizeof LightingState);
        // After the zero fill, 0 would read as a real list index or handle, so both fields need -1
        // to say that there is none.
        LightingState.LastEnabledIndex = -1;
        LightingState.DefaultLight = -1;
        GraphicsD3D11Bodies.SetLight = [](int index, const LIGHT_HANDLE* light) {
            Calls.push_back("SetLight(" + std::to_string(index) + "," + std::to_string(light->Param.Kind) + ")");
            PushedLights.push_back(light->Param);
            return 0;
        };
        GraphicsD3D11Bodies.SetAmbientLight = [](const float* color) {
            Calls.push_back("SetAmbientLight");
            std::memcpy(PushedAmbient, color, sizeof PushedAmbient);
            return 0;
        };
        ASSERT_EQ(Graphics_InitLighting(), 0);
        PushedLights.clear();
        Calls.clear();
    }

    void TearDown() override
    {
        // Must run before the saved state is put back, since the table that knows this test's
        // lights is overwritten then. The count check makes sure that no test leaves a light
        // behind.
        Graphics_TerminateLighting();
        EXPECT_EQ(LightingState.LightCount, 0);
        LightingState = Saved;
        RecordingBackEnd::TearDown();
    }

    // Runs a list update and answers only the light pushes and index switches it made.
    Strings Update()
    {
        Calls.clear();
        PushedLights.clear();
        Graphics_UpdateEnabledLights();
        Strings out;
        for (const std::string& call : Calls) {
            // The bracket is part of the prefix, because "SetLight" alone would also match
            // SetLightingEnable. Calls itself stays unfiltered, so a test can still look up the
            // other calls of the same update.
            if (call.rfind("SetLight(", 0) == 0 || call.rfind("EnableLight(", 0) == 0) out.push_back(call);
        }
        return out;
    }

    // A handle holds the slot in bits 0 to 17, the check value in bits 18 to 25 and the type in
    // bits 26 to 30. The shift binds tighter than the mask, so no brackets are needed.
    static int CheckValueOf(int handle) { return handle >> 18 & 0xFF; }

private:
    LIGHTING_STATE Saved{};
};

const VEC3 ORIGIN = {0.0f, 0.0f, 0.0f};

int MakePoint()
{
    return CreatePointLight(ORIGIN, 100.0f, 1.0f, 0.0f, 0.0f);
}

} // namespace

TEST_F(Lights, StartUpMakesOneEnabledDirectionalDefaultLight)
{
    int light = LightingState.DefaultLight;
    ASSERT_GE(light, 0);
    EXPECT_EQ(light >> 26 & 0x1F, 11);
    EXPECT_EQ(QueryEnabledLightCount(), 1);
    EXPECT_EQ(QueryEnabledLight(0), light);
    EXPECT_EQ(QueryEnabledLight(1), -1);
    EXPECT_EQ(QueryEnabledLight(-1), -1);
    EXPECT_EQ(QueryDefaultLightKind(), 3);
    EXPECT_EQ(QueryDefaultLightEnabled(), 1);
    // The default direction is (1, -1, 1) brought to length 1, so each component has the size
    // 1/√3, about 0.577.
    float k = 1.0f / std::sqrt(3.0f);
    VEC3 direction = QueryDefaultLightDirection();
    EXPECT_FLOAT_EQ(direction.x, k);
    EXPECT_FLOAT_EQ(direction.y, -k);
    EXPECT_FLOAT_EQ(direction.z, k);
    FLOAT_COLOR ambient = QueryDefaultLightAmbient();
    EXPECT_FLOAT_EQ(ambient.r, 0.33f);
    EXPECT_FLOAT_EQ(ambient.a, 0.33f);
    EXPECT_FLOAT_EQ(QueryDefaultLightDiffuse().a, 1.0f);
    // a1 and a2 start at -1 because 0 is the expected answer; starting at 0 they would pass even
    // if the getter never wrote them.
    float range = 0, a0 = 0, a1 = -1, a2 = -1, outer = 0, inner = 0;
    EXPECT_EQ(QueryDefaultLightRangeAttenuation(&range, &a0, &a1, &a2), 0);
    EXPECT_EQ(QueryDefaultLightConeAngles(&outer, &inner), 0);
    EXPECT_FLOAT_EQ(range, 2000.0f);
    EXPECT_FLOAT_EQ(a0, 0.1f);
    EXPECT_EQ(a1, 0.0f);
    EXPECT_EQ(a2, 0.0f);
    EXPECT_FLOAT_EQ(outer, 2.0f);
    EXPECT_FLOAT_EQ(inner, 2.0f);
    EXPECT_EQ(LightingState.MaterialChanged, 1);
    EXPECT_FLOAT_EQ(LightingState.Material.Power, 20.0f);
    EXPECT_FLOAT_EQ(LightingState.Material.Diffuse.r, 0.8f);
    EXPECT_EQ(LightingState.Material.Specular.a, 0.0f);
}

TEST_F(Lights, GraphicsStartUpAndShutDownOwnTheDefaultLight)
{
    // Removes the fixture's own default light and clears the initialised flag, so that the full
    // start-up below really runs and has to create the light itself.
    Graphics_TerminateLighting();
    GraphicsState.Initialized = 0;
    ASSERT_EQ(Graphics_Initialize(), 0);
    int defaultLight = LightingState.DefaultLight;
    EXPECT_EQ(QueryLightKind(defaultLight), 3);
    int user = MakePoint();
    ASSERT_GE(user, 0);
    // Shut-down removes the user's light along with the default one. TearDown then terminates
    // lighting once more, on a table that is already empty.
    EXPECT_EQ(Graphics_Terminate(), 0);
    EXPECT_EQ(LightingState.DefaultLight, -1);
    EXPECT_EQ(LightingState.LightCount, 0);
    EXPECT_EQ(LightingState.NextFreeSlot, 0);
    EXPECT_EQ(QueryLightKind(defaultLight), -1);
    EXPECT_EQ(QueryLightKind(user), -1);
    EXPECT_EQ(QueryDefaultLightKind(), -1);
}

TEST_F(Lights, EnabledListPutsDirectionalBeforeSpotBeforePointAndPushesOnlyChanges)
{
    // Created in the reverse of the expected order, so the list cannot pass by simply keeping the
    // order of creation. The default light is directional and older, which puts it at index 0.
    int point = MakePoint();
    int spot = CreateSpotLight(ORIGIN, VEC3{0.0f, 0.0f, 2.0f}, 1.0f, 0.5f, 300.0f, 1.0f, 0.0f, 0.0f);
    int directional = CreateDirectionalLight(VEC3{0.0f, -2.0f, 0.0f});
    EXPECT_EQ(Update(), (Strings{"SetLight(0,3)", "EnableLight(0,1)", "SetLight(1,3)", "EnableLight(1,1)",
                                 "SetLight(2,2)", "EnableLight(2,1)", "SetLight(3,1)", "EnableLight(3,1)"}));
    EXPECT_EQ(CallsNamed("UpdateShadowMapParams").size(), 1u);
    EXPECT_EQ(QueryEnabledLight(1), directional);
    EXPECT_EQ(QueryEnabledLight(2), spot);
    EXPECT_EQ(QueryEnabledLight(3), point);
    ASSERT_EQ(PushedLights.size(), 4u);
    EXPECT_FLOAT_EQ(PushedLights[1].Direction.y, -1.0f) << "directional lights are normalised";
    EXPECT_FLOAT_EQ(PushedLights[2].Direction.z, 2.0f) << "spot directions are kept";
    EXPECT_FLOAT_EQ(PushedLights[2].Phi, 1.0f);
    EXPECT_FLOAT_EQ(PushedLights[2].Theta, 0.5f);

    // An unchanged list pushes no light, but the update still sends the lighting switch, as the
    // next line checks.
    EXPECT_EQ(Update(), Strings{}) << "nothing changed";
    ASSERT_EQ(CallsNamed("SetLightingEnable"), Strings{"SetLightingEnable(1)"});

    // Only list index 2 is pushed again. Update has emptied PushedLights, so the spot light is now
    // its entry 0.
    SetLightDiffuse(spot, FLOAT_COLOR{0.5f, 0.25f, 1.0f, 0.5f});
    EXPECT_EQ(Update(), (Strings{"SetLight(2,2)", "EnableLight(2,1)"}));
    EXPECT_EQ(PushedLights[0].Diffuse.g, 0.25f);
    EXPECT_EQ(PushedLights[0].Diffuse.a, 0.0f) << "light colours lose their alpha";

    LightingState.ForceLightPush = 1;
    // Four enabled lights with one SetLight and one EnableLight each make eight calls.
    EXPECT_EQ(Update().size(), 8u) << "a re-created device gets every light again";
}

TEST_F(Lights, LeavingTheListMovesTheLaterLightsDownAndSwitchesTheTailOff)
{
    int second = CreateDirectionalLight(VEC3{1.0f, 0.0f, 0.0f});
    int third = MakePoint();
    Update();
    // The list was default, second, third. Without the default light the others move to indices 0
    // and 1, and index 2 has to be switched off or the back-end would go on lighting with its old
    // content.
    EXPECT_EQ(SetDefaultLightEnabled(0), 0);
    EXPECT_EQ(QueryDefaultLightEnabled(), 0);
    EXPECT_EQ(Update(), (Strings{"SetLight(0,3)", "EnableLight(0,1)", "SetLight(1,1)", "EnableLight(1,1)",
                                 "EnableLight(2,0)"}));
    EXPECT_EQ(QueryEnabledLight(0), second);

    EXPECT_EQ(DisposeLight(second), 0);
    EXPECT_EQ(Update(), (Strings{"SetLight(0,1)", "EnableLight(0,1)", "EnableLight(1,0)"}));
    EXPECT_EQ(QueryEnabledLightCount(), 1);
    EXPECT_EQ(QueryEnabledLight(0), third);

    Calls.clear();
    EXPECT_EQ(SetLightEnabled(third, 1), 0);
    EXPECT_EQ(LightingState.LightsChanged, 0) << "enabling an enabled light marks nothing";
    // The default light returns to index 0, ahead of the point light, which is pushed again
    // because its index changed.
    EXPECT_EQ(SetDefaultLightEnabled(1), 0);
    EXPECT_EQ(Update(), (Strings{"SetLight(0,3)", "EnableLight(0,1)", "SetLight(1,1)", "EnableLight(1,1)"}));

    // Any other switch value is stored as given and enables the light as 1 does.
    EXPECT_EQ(SetLightEnabled(third, 2), 0);
    EXPECT_EQ(QueryLightEnabled(third), 2);
    EXPECT_EQ(QueryEnabledLight(1), third);
}

TEST_F(Lights, InvalidHandlesAreRefusedByEveryFunction)
{
    int deleted = MakePoint();
    ASSERT_EQ(DisposeLight(deleted), 0);
    // Takes the slot that was just freed, so the deleted handle points at a live light and differs
    // from its handle only in the check value.
    int live = MakePoint();
    const int type11 = 11 << 26;
    struct CASE {
        const char* What;
        int Handle;
    };
    // Three of these handles name the live light's slot, so a skipped type or check-value test
    // would change or delete that light. Slot 5000 lies beyond the table, while 4095 is inside it
    // but unused.
    const CASE cases[] = {
        {"negative", -1},
        {"deleted", deleted},
        {"other type", (live & ~(0x1F << 26)) | 1 << 26},
        {"wrong check value", live ^ 1 << 18},
        {"slot past the table", type11 | 5000},
        {"empty slot", type11 | 4095},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        // These getters return a colour or a vector and have no error code, so -1 in every
        // component is the only sign of a bad handle.
        const FLOAT_COLOR colors[] = {QueryLightDiffuse(c.Handle), QueryLightSpecular(c.Handle),
                                      QueryLightAmbient(c.Handle)};
        for (const FLOAT_COLOR& color : colors) {
            EXPECT_EQ(color.r, -1.0f);
            EXPECT_EQ(color.g, -1.0f);
            EXPECT_EQ(color.b, -1.0f);
            EXPECT_EQ(color.a, -1.0f);
        }
        for (const VEC3& v : {QueryLightPosition(c.Handle), QueryLightDirection(c.Handle)}) {
            EXPECT_EQ(v.x, -1.0f);
            EXPECT_EQ(v.y, -1.0f);
            EXPECT_EQ(v.z, -1.0f);
        }
        // A refused call must leave the caller's variables as they were. The null pointers stand
        // for results the caller does not want.
        float untouched = 7.0f;
        EXPECT_EQ(QueryLightConeAngles(c.Handle, &untouched, nullptr), -1);
        EXPECT_EQ(QueryLightRangeAttenuation(c.Handle, &untouched, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(untouched, 7.0f);
        EXPECT_EQ(QueryLightEnabled(c.Handle), -1);
        EXPECT_EQ(QueryLightKind(c.Handle), -1);
        EXPECT_EQ(SetLightEnabled(c.Handle, 0), -1);
        EXPECT_EQ(SetLightDiffuse(c.Handle, FLOAT_COLOR{}), -1);
        EXPECT_EQ(SetLightDirection(c.Handle, ORIGIN), -1);
        EXPECT_EQ(SetLightKind(c.Handle, 1), -1);
        EXPECT_EQ(SetLightShadowSlot(c.Handle, 0, 1), -1);
        EXPECT_EQ(DisposeLight(c.Handle), -1);
    }
    EXPECT_EQ(QueryLightKind(live), 1);
    // The default light and the live one: none of the refused deletes took effect.
    EXPECT_EQ(LightingState.LightCount, 2);
}

TEST_F(Lights, SettersCheckTheirRangesAndKeepValuesFinite)
{
    int light = MakePoint();
    // Valid kinds are 1 to 3, so the values just outside each end are tried.
    EXPECT_EQ(SetLightKind(light, 0), -1);
    EXPECT_EQ(SetLightKind(light, 4), -1);
    EXPECT_EQ(QueryLightKind(light), 1);
    // Sends what is pending, so that the next update shows only the effect of the new kind.
    Update();
    EXPECT_EQ(SetLightKind(light, 2), 0);
    EXPECT_EQ(Update(), (Strings{"SetLight(1,2)", "EnableLight(1,1)"})) << "a new kind reaches the back-end";

    EXPECT_EQ(SetLightShadowSlot(light, 3, 1), -1);
    EXPECT_EQ(SetLightShadowSlot(light, -1, 1), -1);
    EXPECT_EQ(SetLightShadowSlot(light, 2, 0), 0);
    // The switch is stored inverted: passing 0 for slot 2 sets its off flag to 1. Slots run from 0
    // to 2.
    EXPECT_EQ(Graphics_FindLight(light)->ShadowSlotOff[2], 1);

    EXPECT_EQ(SetLightDirection(light, ORIGIN), 0);
    VEC3 direction = QueryLightDirection(light);
    EXPECT_EQ(direction.x, 0.0f) << "a zero direction stays zero instead of NaN";
    // The light is a spot by now, and the setter still brings -4 to -1. CreateSpotLight, by
    // contrast, keeps the length it is given.
    EXPECT_EQ(SetLightDirection(light, VEC3{0.0f, 0.0f, -4.0f}), 0);
    EXPECT_FLOAT_EQ(QueryLightDirection(light).z, -1.0f);

    EXPECT_EQ(SetLightConeAngles(light, 0.8f, 0.4f), 0);
    float outer = 0, inner = 0;
    EXPECT_EQ(QueryLightConeAngles(light, &outer, &inner), 0);
    EXPECT_FLOAT_EQ(outer, 0.8f);
    EXPECT_FLOAT_EQ(inner, 0.4f);

    EXPECT_EQ(SetDefaultLightPoint(VEC3{1.0f, 2.0f, 3.0f}, 50.0f, 0.5f, 0.25f, 0.125f), 0);
    EXPECT_EQ(QueryDefaultLightKind(), 1);
    EXPECT_FLOAT_EQ(QueryDefaultLightPosition().z, 3.0f);
    float range = 0, a2 = 0;
    EXPECT_EQ(QueryDefaultLightRangeAttenuation(&range, nullptr, nullptr, &a2), 0);
    EXPECT_FLOAT_EQ(range, 50.0f);
    EXPECT_FLOAT_EQ(a2, 0.125f);
}

TEST_F(Lights, SlotsAreReusedAndCheckValuesWrap)
{
    // The counter wraps after 254, so the second light gets 0 and the value 255 is never handed
    // out. The default light holds slot 0, which is why the slots here are 1 and 2.
    LightingState.CheckCounter = 254;
    int a = MakePoint();
    int b = MakePoint();
    EXPECT_EQ(CheckValueOf(a), 254);
    EXPECT_EQ(CheckValueOf(b), 0);
    EXPECT_EQ(a & 0x3FFFF, 1);
    EXPECT_EQ(b & 0x3FFFF, 2);
    EXPECT_EQ(LightingState.NextFreeSlot, 3);
    EXPECT_EQ(DisposeLight(a), 0);
    EXPECT_EQ(LightingState.NextFreeSlot, 3) << "a hole below the mark leaves it";
    // Slot 2 was the last one in use and slot 1 is already empty, so the mark falls from 3 to 1
    // and stops above the default light.
    EXPECT_EQ(DisposeLight(b), 0);
    EXPECT_EQ(LightingState.NextFreeSlot, 1) << "the mark drops past the empty slots";
    EXPECT_EQ(QueryLightKind(a), -1);
    EXPECT_EQ(Graphics_DeleteUserLights(), 0);
    EXPECT_EQ(LightingState.LightCount, 1) << "the default light stays";
}

TEST_F(Lights, DeletingTheUserLightsLeavesTheDefaultLight)
{
    const int user[2] = {MakePoint(), MakePoint()};
    ASSERT_EQ(LightingState.LightCount, 3);
    EXPECT_EQ(Graphics_DeleteUserLights(), 0);
    for (int light : user) EXPECT_EQ(QueryLightKind(light), -1);
    EXPECT_EQ(LightingState.LightCount, 1);
    EXPECT_NE(Graphics_FindLight(LightingState.DefaultLight), nullptr);
    // The mask clears only the type bits and 12 is put in their place. Slot and check value stay
    // correct, so nothing but the type test can refuse this handle.
    const int asShader = (LightingState.DefaultLight & ~0x7C000000) | 12 << 26;
    EXPECT_EQ(DisposeLight(asShader), -1) << "a handle of another type deletes nothing";
    EXPECT_EQ(LightingState.LightCount, 1);
}

TEST_F(Lights, AFullTableRefusesANewLightUntilASlotIsFree)
{
    std::vector<int> handles;
    // Starts at 1 because the default light already fills slot 0. Entry i - 1 of the vector
    // therefore holds slot i.
    for (int i = 1; i < LIGHT_TABLE_SIZE; i++) handles.push_back(MakePoint());
    ASSERT_EQ(handles.back() & 0x3FFFF, LIGHT_TABLE_SIZE - 1);
    EXPECT_EQ(MakePoint(), -1);
    EXPECT_EQ(LightingState.LightCount, LIGHT_TABLE_SIZE);
    // Entry 99 is the light in slot 100, so the next light has to come out of the search with
    // exactly that slot.
    ASSERT_EQ(DisposeLight(handles[99]), 0);
    int again = MakePoint();
    EXPECT_EQ(again & 0x3FFFF, 100);
    EXPECT_EQ(QueryLightKind(again), 1);
    // The count covers all enabled lights, but the list keeps only the first LIGHT_LIST_SIZE of
    // them, so asking for that index gives -1. Index and slot agree here because the default light
    // comes first and the points follow in slot order.
    EXPECT_EQ(QueryEnabledLightCount(), LIGHT_TABLE_SIZE);
    EXPECT_EQ(QueryEnabledLight(LIGHT_LIST_SIZE - 1) & 0x3FFFF, LIGHT_LIST_SIZE - 1);
    EXPECT_EQ(QueryEnabledLight(LIGHT_LIST_SIZE), -1);
}

TEST_F(Lights, SwitchesReachTheBackEndAtOnce)
{
    EXPECT_EQ(EnableLighting(0), 0);
    EXPECT_EQ(Calls, Strings{"SetLightingEnable(0)"});
    // The switch is sent at once and also marks the lights as changed; the following update sends
    // the same 0 again and must not turn lighting back on.
    EXPECT_EQ(LightingState.LightsChanged, 1);
    Update();
    EXPECT_EQ(CallsNamed("SetLightingEnable").front(), "SetLightingEnable(0)");

    Calls.clear();
    EXPECT_EQ(SetLightingShaderFlag(1), 0);
    EXPECT_TRUE(Calls.empty()) << "unchanged";
    // The back-end gets the inverse of the argument, so 0 arrives as 1. The second identical call
    // is dropped, which leaves a single entry in the log.
    EXPECT_EQ(SetLightingShaderFlag(0), 0);
    EXPECT_EQ(SetLightingShaderFlag(0), 0);
    EXPECT_EQ(Calls, Strings{"SetLightingShaderFlag(1)"});

    Calls.clear();
    // Red and green lie outside the range and are clamped to 1 and 0. The alpha of 0.3 is passed
    // on, unlike in a light's own colours.
    EXPECT_EQ(SetAmbientLightColor(FLOAT_COLOR{1.5f, -0.2f, 0.5f, 0.3f}), 0);
    EXPECT_EQ(Calls, Strings{"SetAmbientLight"});
    EXPECT_EQ(PushedAmbient[0], 1.0f);
    EXPECT_EQ(PushedAmbient[1], 0.0f);
    EXPECT_EQ(PushedAmbient[2], 0.5f);
    EXPECT_FLOAT_EQ(PushedAmbient[3], 0.3f);
}

TEST_F(Lights, MaterialAndColourSourcesWaitForTheDraw)
{
    // Start-up leaves the material marked as changed, so both flags are cleared first. Otherwise
    // the checks below would pass without the setter doing anything.
    LightingState.MaterialChanged = 0;
    DrawStateDirty = 0;
    EXPECT_EQ(SetDrawMaterial(nullptr), -1);
    EXPECT_EQ(LightingState.MaterialChanged, 0);
    MATERIAL_PARAM material = {{1, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, {0.1f, 0.1f, 0.1f, 0}, 5.0f};
    EXPECT_EQ(SetDrawMaterial(&material), 0);
    EXPECT_EQ(LightingState.MaterialChanged, 1);
    EXPECT_EQ(DrawStateDirty, 1);
    EXPECT_EQ(LightingState.Material.Power, 5.0f);
    // Both vertex colour switches are stored as off flags: using the vertex colour, 1, is kept as
    // 0 and the other way round.
    EXPECT_EQ(UseVertexDiffuseColor(0), 0);
    EXPECT_EQ(UseVertexSpecularColor(1), 0);
    EXPECT_EQ(LightingState.VertexDiffuseOff, 1);
    EXPECT_EQ(LightingState.VertexSpecularOff, 0);
    EXPECT_EQ(EnableSpecular(0), 0);
    EXPECT_EQ(GraphicsDrawState.SpecularOff, 1);
    // None of these setters called the back-end; they only store values and leave the sending to a
    // later draw.
    EXPECT_TRUE(Calls.empty());
}

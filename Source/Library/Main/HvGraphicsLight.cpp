// Lights and material: the light table with its handles, the default light, the
// enabled list that decides which light the back-end knows by which index, the
// material and the lighting switches. Owns LIGHTING_STATE LightingState.
// Calls: Windows/HvGraphicsWin; reads the records of HvGraphicsState.
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "Public/HarvoGraphics.h"

#include <cmath>

namespace Harvo {

namespace {

// Keeps lights in a fixed table of allocated records and hands the enabled ones to the platform
// layer under consecutive indices. Callers hold integer handles that Graphics_FindLight turns back
// into records; the per-light setters change the record and raise LightsChanged and
// DrawStateDirty. Graphics_UpdateEnabledLights later walks the table once per kind, pushes what
// moved or changed and switches off indices left over. The list queries run that update first when
// a change is pending. Graphics_InitLighting creates the default light, whose stored handle the
// default-light calls depend on.
const int LIGHT_HANDLE_TYPE = 11;
// A handle holds the slot in bits 0 to 17, the check value in 18 to 25 and the type in 26 to 30.
// Slot 3 with check value 5 gives 11 << 26 | 5 << 18 | 3 = 739508227. Bit 31 stays clear, so a
// valid handle is never negative.
const int HANDLE_TYPE_SHIFT = 26;
const int HANDLE_CHECK_SHIFT = 18;
const int HANDLE_TYPE_MASK = 0x1F;
const int HANDLE_CHECK_MASK = 0xFF;
const int HANDLE_INDEX_MASK = 0x3FFFF;
// The counter wraps on reaching this value, so check values run from 0 to 254 and fit the 8 bits
// of the mask.
const int CHECK_VALUE_LIMIT = 255;

const FLOAT_COLOR WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
const FLOAT_COLOR DEFAULT_AMBIENT = {0.33f, 0.33f, 0.33f, 0.33f};
// Returned by the colour queries for a bad handle. The colour setters store alpha 0, so their
// results cannot be mistaken for it.
const FLOAT_COLOR BAD_COLOR = {-1.0f, -1.0f, -1.0f, -1.0f};
const VEC3 BAD_VECTOR = {-1.0f, -1.0f, -1.0f};
const VEC3 DEFAULT_LIGHT_DIRECTION = {1.0f, -1.0f, 1.0f};
const MATERIAL_PARAM DEFAULT_MATERIAL = {
    {0.8f, 0.8f, 0.8f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.8f, 0.8f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 20.0f};
// The enabled list holds directional lights first, then spot, then point lights.
const int LIST_ORDER[3] = {LIGHT_KIND_DIRECTIONAL, LIGHT_KIND_SPOT, LIGHT_KIND_POINT};

} // namespace

// Zero is a valid list index, so "none" has to be -1. The default handle of -1 makes the
// default-light calls fail cleanly until a light is created, since Graphics_FindLight refuses
// negative handles.
LIGHTING_STATE LightingState = [] {
    LIGHTING_STATE s{};
    s.LastEnabledIndex = -1;
    s.DefaultLight = -1;
    return s;
}();

namespace {

// Divided by its length; a zero vector stays as it is rather than becoming NaN.
VEC3 Normalised(VEC3 v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) return v;
    return VEC3{v.x / length, v.y / length, v.z / length};
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// The light is pushed again at the next update.
void MarkChanged(LIGHT_HANDLE* light)
{
    // Three marks are needed: Changed selects this light for a push, LightsChanged lets the update
    // run at all, and DrawStateDirty tells the drawing side that its state is stale.
    light->Changed = 1;
    LightingState.LightsChanged = 1;
    DrawStateDirty = 1;
}

// The kernel of the per-light setters: find the light, change its parameters, mark it.
template <typename F>
int ChangeLight(int handle, F change)
{
    LIGHT_HANDLE* light = Graphics_FindLight(handle);
    if (light == nullptr) return -1;
    // Runs only for a live light, so the lambdas need no check of their own. The light is marked
    // even when the new values equal the old.
    change(light->Param);
    MarkChanged(light);
    return 0;
}

FLOAT_COLOR ColourWithoutAlpha(FLOAT_COLOR color)
{
    color.a = 0.0f;
    return color;
}

// The read counterpart of ChangeLight: it returns the caller's bad value for a dead handle and
// marks nothing, so a query causes no push.
template <typename T, typename F>
T QueryLight(int handle, T bad, F read)
{
    const LIGHT_HANDLE* light = Graphics_FindLight(handle);
    return light == nullptr ? bad : read(light->Param);
}

int SetPoint(int handle, VEC3 position, float range, float atten0, float atten1, float atten2)
{
    return ChangeLight(handle, [&](LIGHT_PARAM& p) {
        p.Kind = LIGHT_KIND_POINT;
        p.Position = position;
        p.Range = range;
        p.Attenuation0 = atten0;
        p.Attenuation1 = atten1;
        p.Attenuation2 = atten2;
    });
}

int SetSpot(int handle, VEC3 position, VEC3 direction, float outerAngle, float innerAngle, float range,
            float atten0, float atten1, float atten2)
{
    return ChangeLight(handle, [&](LIGHT_PARAM& p) {
        p.Kind = LIGHT_KIND_SPOT;
        p.Position = position;
        p.Direction = direction;
        p.Phi = outerAngle;
        p.Theta = innerAngle;
        // The falloff is put back to 1 each time, because the public calls offer no way to choose
        // it.
        p.Falloff = 1.0f;
        p.Range = range;
        p.Attenuation0 = atten0;
        p.Attenuation1 = atten1;
        p.Attenuation2 = atten2;
    });
}

int SetDirectional(int handle, VEC3 direction)
{
    return ChangeLight(handle, [&](LIGHT_PARAM& p) {
        p.Kind = LIGHT_KIND_DIRECTIONAL;
        // Normalised so that callers may pass a direction of any length: (0, -2, 0) is stored as
        // (0, -1, 0).
        p.Direction = Normalised(direction);
    });
}

// A new light, then turned into its kind by the setter.
template <typename F>
int CreateWith(F set)
{
    // The light is already enabled when its kind is set. That is harmless, because nothing is
    // pushed until the next update.
    int handle = Graphics_CreateLight();
    if (handle < 0) return -1;
    set(handle);
    // The setter's result can be dropped, as the handle was made just above and is live.
    return handle;
}

int FreeSlot()
{
    LIGHTING_STATE& s = LightingState;
    // Takes the slot after the highest used one while there is room; holes left by disposed lights
    // are searched for only when the table's end has been reached.
    if (s.NextFreeSlot < LIGHT_TABLE_SIZE) return s.NextFreeSlot;
    for (int slot = 0; slot < LIGHT_TABLE_SIZE; slot++) {
        if (s.LightTable[slot] == nullptr) return slot;
    }
    return -1;
}

// Pushes, in list order, the enabled lights of one kind whose index moved or whose values changed.
void PushEnabledOfKind(int kind)
{
    LIGHTING_STATE& s = LightingState;
    int seen = 0;
    // Stops once as many records were seen as there are lights, so empty slots behind the last one
    // cost nothing.
    for (int slot = 0; slot < s.NextFreeSlot && seen < s.LightCount; slot++) {
        LIGHT_HANDLE* light = s.LightTable[slot];
        if (light == nullptr) continue;
        seen++;
        if (!light->Enabled || light->Param.Kind != kind) continue;
        // Only the list is bounded. Lights beyond it are still counted and pushed, so EnabledCount
        // can exceed LIGHT_LIST_SIZE.
        if (s.EnabledCount < LIGHT_LIST_SIZE) s.EnabledList[s.EnabledCount] = slot;
        // A light that keeps its index and values is not sent again. If the light at index 0 goes
        // away, the one at 1 moves to 0 and is pushed because its index differs.
        if (light->ListIndex != s.EnabledCount || light->Changed || s.ForceLightPush) {
            light->ListIndex = s.EnabledCount;
            light->Changed = 0;
            Graphics_Platform_SetLight(light->ListIndex, light);
            Graphics_Platform_EnableLight(light->ListIndex, 1);
        }
        s.LastEnabledIndex = s.EnabledCount;
        s.EnabledCount++;
    }
}

// The list queries see the list as the next draw would.
void UpdateIfChanged()
{
    if (LightingState.LightsChanged) Graphics_UpdateEnabledLights();
}

} // namespace

LIGHT_HANDLE* Graphics_FindLight(int handle)
{
    if (handle < 0) return nullptr;
    // Each part of the handle is tested in turn, the slot before the table is read, as 18 bits can
    // name more slots than the table has.
    if ((handle >> HANDLE_TYPE_SHIFT & HANDLE_TYPE_MASK) != LIGHT_HANDLE_TYPE) return nullptr;
    int slot = handle & HANDLE_INDEX_MASK;
    if (slot >= LIGHT_TABLE_SIZE) return nullptr;
    LIGHT_HANDLE* light = LightingState.LightTable[slot];
    // Refuses an old handle whose slot was given to a newer light, since the new light carries
    // another check value until the counter has gone round.
    if (light == nullptr || light->CheckValue != (handle >> HANDLE_CHECK_SHIFT & HANDLE_CHECK_MASK)) return nullptr;
    return light;
}

int Graphics_CreateLight()
{
    LIGHTING_STATE& s = LightingState;
    int slot = FreeSlot();
    if (slot < 0) return -1;
    // Zeroed memory supplies the rest of the defaults: a disabled light, no shadow slot switched
    // off, and the remaining attenuation terms at 0.
    auto* light = static_cast<LIGHT_HANDLE*>(Memory_AllocZero(sizeof(LIGHT_HANDLE), HV_HERE));
    if (light == nullptr) {
        Log_AddTextW(L"ライト用のメモリの確保に失敗しました");
        return -1;
    }
    LIGHT_PARAM& p = light->Param;
    p.Diffuse = WHITE;
    p.Specular = WHITE;
    p.Ambient = DEFAULT_AMBIENT;
    p.Range = 2000.0f;
    p.Falloff = 1.0f;
    p.Attenuation0 = 0.1f;
    p.Theta = 2.0f;
    p.Phi = 2.0f;
    // No light has a place yet, and -1 differs from every index, so the first update pushes it.
    light->ListIndex = -1;
    light->CheckValue = s.CheckCounter;
    s.CheckCounter = s.CheckCounter + 1 == CHECK_VALUE_LIMIT ? 0 : s.CheckCounter + 1;
    light->Handle = slot | LIGHT_HANDLE_TYPE << HANDLE_TYPE_SHIFT | light->CheckValue << HANDLE_CHECK_SHIFT;
    s.LightTable[slot] = light;
    s.LightCount++;
    // Moves only when the light was appended; filling a hole leaves the upper end where it is.
    if (slot == s.NextFreeSlot) s.NextFreeSlot++;
    // Needs the table entry set above, because it looks the light up by handle. It also marks the
    // change, so the new light is pushed at the next update.
    SetLightEnabled(light->Handle, 1);
    return light->Handle;
}

int Graphics_InitLighting()
{
    LIGHTING_STATE& s = LightingState;
    s.LightsChanged = 1;
    s.Material = DEFAULT_MATERIAL;
    s.MaterialChanged = 1;
    s.DefaultLight = CreateDirectionalLight(DEFAULT_LIGHT_DIRECTION);
    return s.DefaultLight < 0 ? -1 : 0;
}

int Graphics_TerminateLighting()
{
    // User lights go first, while DefaultLight still tells which one to spare; the default light
    // is then disposed of by its own handle.
    Graphics_DeleteUserLights();
    DisposeLight(LightingState.DefaultLight);
    LightingState.DefaultLight = -1;
    return 0;
}

int Graphics_UpdateEnabledLights()
{
    LIGHTING_STATE& s = LightingState;
    // Sent on every call, even when the list itself needs no work.
    Graphics_Platform_SetLightingEnable(s.LightingOff ? 0 : 1);
    if (!s.LightsChanged && !s.ForceLightPush) return 0;
    // Saved before the rebuild, as it tells which indices the platform still has switched on.
    int previousLast = s.LastEnabledIndex;
    s.EnabledCount = 0;
    s.LastEnabledIndex = -1;
    // The passes share EnabledCount, so the kinds receive consecutive indices: two directional
    // lights take 0 and 1 and the first spot light 2.
    for (int kind : LIST_ORDER) PushEnabledOfKind(kind);
    // Switches off the tail left by a shorter list. If five lights were on and three remain, the
    // last index goes from 4 to 2, so 3 and 4 are disabled. With none left the loop starts at 0.
    for (int index = s.LastEnabledIndex + 1; index <= previousLast; index++) Graphics_Platform_EnableLight(index, 0);
    s.LightsChanged = 0;
    DrawStateDirty = 1;
    // Both flags must be clear before the next call, which calls this function again; the second
    // run then returns early instead of recursing without end.
    s.ForceLightPush = 0;
    Graphics_UpdateLightsAndShadowParams();
    return 0;
}

int Graphics_UpdateLightsAndShadowParams()
{
    Graphics_UpdateEnabledLights();
    Graphics_Platform_UpdateShadowMapParams();
    return 0;
}

int Graphics_UpdateShadowMapMatrices()
{
    return Graphics_Platform_UpdateShadowMapMatrices();
}

int CreateDirectionalLight(VEC3 direction)
{
    return CreateWith([&](int handle) { SetDirectional(handle, direction); });
}

int CreatePointLight(VEC3 position, float range, float atten0, float atten1, float atten2)
{
    return CreateWith([&](int handle) { SetPoint(handle, position, range, atten0, atten1, atten2); });
}

int CreateSpotLight(VEC3 position, VEC3 direction, float outerAngle, float innerAngle, float range, float atten0,
                    float atten1, float atten2)
{
    return CreateWith([&](int handle) {
        SetSpot(handle, position, direction, outerAngle, innerAngle, range, atten0, atten1, atten2);
    });
}

int DisposeLight(int handle)
{
    LIGHTING_STATE& s = LightingState;
    LIGHT_HANDLE* light = Graphics_FindLight(handle);
    if (light == nullptr) return -1;
    int slot = handle & HANDLE_INDEX_MASK;
    // The record is freed before the slot is cleared, so no lookup may happen between these two
    // lines.
    Memory_Free(light);
    s.LightTable[slot] = nullptr;
    s.LightCount--;
    // Lowers the upper end past all trailing holes. With slots 0 to 2 in use, 3 empty and 4 just
    // disposed of, it falls from 5 to 3.
    if (slot == s.NextFreeSlot - 1) {
        while (s.NextFreeSlot > 0 && s.LightTable[s.NextFreeSlot - 1] == nullptr) s.NextFreeSlot--;
    }
    s.LightsChanged = 1;
    DrawStateDirty = 1;
    return 0;
}

int Graphics_DeleteUserLights()
{
    LIGHTING_STATE& s = LightingState;
    // Runs downwards by its own slot number, because DisposeLight may lower NextFreeSlot on the
    // way.
    for (int slot = s.NextFreeSlot - 1; slot >= 0; slot--) {
        const LIGHT_HANDLE* light = s.LightTable[slot];
        if (light != nullptr && light->Handle != s.DefaultLight) DisposeLight(light->Handle);
    }
    return 0;
}

int SetDefaultLightDirectional(VEC3 direction)
{
    return SetDirectional(LightingState.DefaultLight, direction);
}

int SetDefaultLightPoint(VEC3 position, float range, float atten0, float atten1, float atten2)
{
    return SetPoint(LightingState.DefaultLight, position, range, atten0, atten1, atten2);
}

int SetDefaultLightSpot(VEC3 position, VEC3 direction, float outerAngle, float innerAngle, float range,
                        float atten0, float atten1, float atten2)
{
    return SetSpot(LightingState.DefaultLight, position, direction, outerAngle, innerAngle, range, atten0, atten1,
                   atten2);
}

// A new kind is pushed like any other change.
int SetLightKind(int light, int kind)
{
    // The range test relies on the point kind having the lowest value and the directional kind the
    // highest.
    if (kind < LIGHT_KIND_POINT || kind > LIGHT_KIND_DIRECTIONAL) return -1;
    return ChangeLight(light, [&](LIGHT_PARAM& p) { p.Kind = kind; });
}

int SetLightEnabled(int handle, int flag)
{
    LIGHT_HANDLE* light = Graphics_FindLight(handle);
    if (light == nullptr) return -1;
    // Setting the same flag again returns early, so the list is not rebuilt for nothing.
    if (light->Enabled == flag) return 0;
    light->Enabled = flag;
    // Gives up the index at once. When the light is enabled again, its index cannot match by
    // chance and it is pushed anew.
    if (!flag) light->ListIndex = -1;
    MarkChanged(light);
    return 0;
}

int SetDefaultLightEnabled(int flag)
{
    return SetLightEnabled(LightingState.DefaultLight, flag);
}

int SetLightDiffuse(int light, FLOAT_COLOR color)
{
    // Alpha is stored as 0 whatever the caller passes, as in the specular and ambient setters.
    return ChangeLight(light, [&](LIGHT_PARAM& p) { p.Diffuse = ColourWithoutAlpha(color); });
}

int SetDefaultLightDiffuse(FLOAT_COLOR color)
{
    return SetLightDiffuse(LightingState.DefaultLight, color);
}

int SetLightSpecular(int light, FLOAT_COLOR color)
{
    return ChangeLight(light, [&](LIGHT_PARAM& p) { p.Specular = ColourWithoutAlpha(color); });
}

int SetDefaultLightSpecular(FLOAT_COLOR color)
{
    return SetLightSpecular(LightingState.DefaultLight, color);
}

int SetLightAmbient(int light, FLOAT_COLOR color)
{
    return ChangeLight(light, [&](LIGHT_PARAM& p) { p.Ambient = ColourWithoutAlpha(color); });
}

int SetDefaultLightAmbient(FLOAT_COLOR color)
{
    return SetLightAmbient(LightingState.DefaultLight, color);
}

int SetLightPosition(int light, VEC3 position)
{
    return ChangeLight(light, [&](LIGHT_PARAM& p) { p.Position = position; });
}

int SetDefaultLightPosition(VEC3 position)
{
    return SetLightPosition(LightingState.DefaultLight, position);
}

int SetLightDirection(int light, VEC3 direction)
{
    return ChangeLight(light, [&](LIGHT_PARAM& p) { p.Direction = Normalised(direction); });
}

int SetDefaultLightDirection(VEC3 direction)
{
    return SetLightDirection(LightingState.DefaultLight, direction);
}

int SetLightRangeAttenuation(int light, float range, float atten0, float atten1, float atten2)
{
    return ChangeLight(light, [&](LIGHT_PARAM& p) {
        p.Range = range;
        p.Attenuation0 = atten0;
        p.Attenuation1 = atten1;
        p.Attenuation2 = atten2;
    });
}

int SetDefaultLightRangeAttenuation(float range, float atten0, float atten1, float atten2)
{
    return SetLightRangeAttenuation(LightingState.DefaultLight, range, atten0, atten1, atten2);
}

int SetLightConeAngles(int light, float outerAngle, float innerAngle)
{
    // Changes the angles but not the kind, so the values are kept on a light that is not a spot
    // light.
    return ChangeLight(light, [&](LIGHT_PARAM& p) {
        p.Phi = outerAngle;
        p.Theta = innerAngle;
        p.Falloff = 1.0f;
    });
}

int SetDefaultLightConeAngles(float outerAngle, float innerAngle)
{
    return SetLightConeAngles(LightingState.DefaultLight, outerAngle, innerAngle);
}

int SetLightShadowSlot(int handle, int slot, int flag)
{
    LIGHT_HANDLE* light = Graphics_FindLight(handle);
    if (light == nullptr || slot < 0 || slot >= LIGHT_SHADOW_SLOTS) return -1;
    // Stored inverted, so a zeroed new record takes part in every shadow slot.
    light->ShadowSlotOff[slot] = !flag;
    MarkChanged(light);
    return 0;
}

int SetDefaultLightShadowSlot(int slot, int flag)
{
    return SetLightShadowSlot(LightingState.DefaultLight, slot, flag);
}

FLOAT_COLOR QueryLightDiffuse(int light)
{
    return QueryLight(light, BAD_COLOR, [](const LIGHT_PARAM& p) { return p.Diffuse; });
}

FLOAT_COLOR QueryDefaultLightDiffuse()
{
    return QueryLightDiffuse(LightingState.DefaultLight);
}

FLOAT_COLOR QueryLightSpecular(int light)
{
    return QueryLight(light, BAD_COLOR, [](const LIGHT_PARAM& p) { return p.Specular; });
}

FLOAT_COLOR QueryDefaultLightSpecular()
{
    return QueryLightSpecular(LightingState.DefaultLight);
}

FLOAT_COLOR QueryLightAmbient(int light)
{
    return QueryLight(light, BAD_COLOR, [](const LIGHT_PARAM& p) { return p.Ambient; });
}

FLOAT_COLOR QueryDefaultLightAmbient()
{
    return QueryLightAmbient(LightingState.DefaultLight);
}

VEC3 QueryLightPosition(int light)
{
    return QueryLight(light, BAD_VECTOR, [](const LIGHT_PARAM& p) { return p.Position; });
}

VEC3 QueryDefaultLightPosition()
{
    return QueryLightPosition(LightingState.DefaultLight);
}

VEC3 QueryLightDirection(int light)
{
    return QueryLight(light, BAD_VECTOR, [](const LIGHT_PARAM& p) { return p.Direction; });
}

VEC3 QueryDefaultLightDirection()
{
    return QueryLightDirection(LightingState.DefaultLight);
}

int QueryLightConeAngles(int light, float* outerAngle, float* innerAngle)
{
    // Either pointer may be null when the caller wants one angle only. On a bad handle both
    // outputs are left untouched.
    return QueryLight(light, -1, [&](const LIGHT_PARAM& p) {
        if (outerAngle != nullptr) *outerAngle = p.Phi;
        if (innerAngle != nullptr) *innerAngle = p.Theta;
        return 0;
    });
}

int QueryDefaultLightConeAngles(float* outerAngle, float* innerAngle)
{
    return QueryLightConeAngles(LightingState.DefaultLight, outerAngle, innerAngle);
}

int QueryLightRangeAttenuation(int light, float* range, float* atten0, float* atten1, float* atten2)
{
    return QueryLight(light, -1, [&](const LIGHT_PARAM& p) {
        if (range != nullptr) *range = p.Range;
        if (atten0 != nullptr) *atten0 = p.Attenuation0;
        if (atten1 != nullptr) *atten1 = p.Attenuation1;
        if (atten2 != nullptr) *atten2 = p.Attenuation2;
        return 0;
    });
}

int QueryDefaultLightRangeAttenuation(float* range, float* atten0, float* atten1, float* atten2)
{
    return QueryLightRangeAttenuation(LightingState.DefaultLight, range, atten0, atten1, atten2);
}

int QueryLightEnabled(int handle)
{
    const LIGHT_HANDLE* light = Graphics_FindLight(handle);
    return light == nullptr ? -1 : light->Enabled;
}

int QueryDefaultLightEnabled()
{
    return QueryLightEnabled(LightingState.DefaultLight);
}

int QueryLightKind(int light)
{
    return QueryLight(light, -1, [](const LIGHT_PARAM& p) { return p.Kind; });
}

int QueryDefaultLightKind()
{
    return QueryLightKind(LightingState.DefaultLight);
}

int QueryEnabledLightCount()
{
    UpdateIfChanged();
    return LightingState.EnabledCount;
}

int QueryEnabledLight(int index)
{
    UpdateIfChanged();
    const LIGHTING_STATE& s = LightingState;
    // Checked against both limits, because the count can exceed the stored list. The update just
    // before ensures that the slots in the list belong to live lights.
    if (index < 0 || index >= LIGHT_LIST_SIZE || index >= s.EnabledCount) return -1;
    const LIGHT_HANDLE* light = s.LightTable[s.EnabledList[index]];
    return light == nullptr ? -1 : light->Handle;
}

int EnableLighting(int flag)
{
    // Kept inverted so that the zeroed state means lighting is on. The stored value also lets each
    // later update repeat the switch.
    LightingState.LightingOff = !flag;
    Graphics_Platform_SetLightingEnable(flag);
    LightingState.LightsChanged = 1;
    DrawStateDirty = 1;
    return 0;
}

int EnableSpecular(int flag)
{
    GraphicsDrawState.SpecularOff = !flag;
    DrawStateDirty = 1;
    return 0;
}

int SetDrawMaterial(const MATERIAL_PARAM* material)
{
    if (material == nullptr) return -1;
    // The structure is copied, so the caller may change or drop its own after the call.
    LightingState.Material = *material;
    LightingState.MaterialChanged = 1;
    DrawStateDirty = 1;
    return 0;
}

int UseVertexDiffuseColor(int flag)
{
    LightingState.VertexDiffuseOff = !flag;
    DrawStateDirty = 1;
    return 0;
}

int UseVertexSpecularColor(int flag)
{
    LightingState.VertexSpecularOff = !flag;
    DrawStateDirty = 1;
    return 0;
}

int SetLightingShaderFlag(int flag)
{
    int off = !flag;
    // Both values are 0 or 1 after the negation, so any nonzero flag counts as the same setting
    // and a repeat never reaches the platform.
    if (LightingState.LightingShaderSwitchOff == off) return 0;
    LightingState.LightingShaderSwitchOff = off;
    Graphics_Platform_SetLightingShaderFlag(off);
    return 0;
}

int SetAmbientLightColor(FLOAT_COLOR color)
{
    // Only red, green and blue are limited: 1.5 becomes 1 and -0.2 becomes 0, while alpha passes
    // as given.
    const float clamped[4] = {Clamp01(color.r), Clamp01(color.g), Clamp01(color.b), color.a};
    // Kept so that a re-created device is given the colour again.
    LightingState.GlobalAmbient = FLOAT_COLOR{clamped[0], clamped[1], clamped[2], clamped[3]};
    Graphics_Platform_SetAmbientLight(clamped);
    return 0;
}

} // namespace Harvo

// The draw-state setters the model-, frame- and mesh-level draw-state
// functions share: each compares bit patterns, stores the new value and raises
// the element's change link when one is given. No state.
// Calls: HvModelChange.
#include "HvModel.h"

#include "HvUseCLib.h"

namespace Harvo {

namespace {

const FLOAT_COLOR ONE = {1.0f, 1.0f, 1.0f, 1.0f};

// Bytes are compared rather than values, so 0.0f and -0.0f count as different while a NaN matches
// a NaN with the same bits. Repeating a call with the same argument is therefore seen as no
// change.
bool SameBits(const void* a, const void* b, int bytes)
{
    return Memory_Compare(a, b, bytes) == 0;
}

bool IsOne(const FLOAT_COLOR& color)
{
    return SameBits(&color, &ONE, static_cast<int>(sizeof ONE));
}

void Raise(const MV1_CHANGE_INFO* link)
{
    if (link != nullptr) MV1_SetChangeFlags(link);
}

// The field is picked by member pointer so the four colour setters share one path. Returns false
// with nothing touched when the bits already match, true after a store.
bool SetScale(MV1_DRAW_MATERIAL* state, FLOAT_COLOR MV1_DRAW_MATERIAL::*field, const MV1_CHANGE_INFO* link,
              FLOAT_COLOR color)
{
    FLOAT_COLOR& scale = state->*field;
    if (SameBits(&scale, &color, static_cast<int>(sizeof color))) return false;
    if (IsOne(color)) {
        // The store comes first because the test below reads all four scales back through state.
        // If diffuse and ambient are both 0.5, setting diffuse to one leaves UseColorScale at 1;
        // setting ambient to one as well then clears it.
        scale = ONE;
        if (IsOne(state->DiffuseScale) && IsOne(state->AmbientScale) && IsOne(state->SpecularScale) &&
            IsOne(state->EmissiveScale)) {
            state->UseColorScale = 0;
        }
    } else {
        scale = color;
        state->UseColorScale = 1;
    }
    Raise(link);
    return true;
}

} // namespace

bool MV1_DrawState_SetAmbientScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color)
{
    return SetScale(state, &MV1_DRAW_MATERIAL::AmbientScale, link, color);
}

bool MV1_DrawState_SetDiffuseScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color)
{
    return SetScale(state, &MV1_DRAW_MATERIAL::DiffuseScale, link, color);
}

bool MV1_DrawState_SetEmissiveScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color)
{
    return SetScale(state, &MV1_DRAW_MATERIAL::EmissiveScale, link, color);
}

bool MV1_DrawState_SetSpecularScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color)
{
    return SetScale(state, &MV1_DRAW_MATERIAL::SpecularScale, link, color);
}

bool MV1_DrawState_SetOpacity(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, float opacity)
{
    if (SameBits(&state->Opacity, &opacity, static_cast<int>(sizeof opacity))) return false;
    state->Opacity = opacity;
    Raise(link);
    return true;
}

bool MV1_DrawState_SetVisible(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, uint8_t visible)
{
    // Visible is an integer, so a plain comparison is enough. The value is stored as given, not
    // reduced to 0 or 1.
    if (state->Visible == visible) return false;
    state->Visible = visible;
    Raise(link);
    return true;
}

} // namespace Harvo

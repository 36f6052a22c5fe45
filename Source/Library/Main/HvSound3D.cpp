// 3D sound: positions, radii, velocities, cones, orientation and reverb of 3D
// sound handles, the one listener, the metre scale, and the refresh of every
// 3D buffer after a listener change. Values reach the buffers through the
// buffer layer (HvSoundBuffer.cpp), which computes or hands them on.
// Calls: HvMath, HvSound, HvSoundBuffer, Windows/HvSoundWin,
// Windows/HvSoundXAudio2, Windows/HvThreadWin.
#include "HvSound.h"
#include "HvMath.h"
#include "HvUseCLib.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr float SAME = 0.001f;
constexpr int REVERB_PRESETS = SOUND_REVERB_PRESET_COUNT;

static_assert(sizeof(SOUND_REVERB_PARAM) == 52, "the reverb record keeps the platform block's layout");

float Clamp01Turn(float angle)
{
    return angle < 0.0f ? 0.0f : angle > MATH_TWO_PI ? MATH_TWO_PI : angle;
}

bool Near(float a, float b)
{
    return Math_AbsD(static_cast<double>(a) - b) < SAME;
}

bool Near(VEC3 a, VEC3 b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

VEC3 ToMetres(VEC3 v)
{
    return Vec3Scale(v, 1.0f / SoundState.MetreScale);
}

bool Finite(float v)
{
    return v == v && v - v == 0.0f;
}

bool Finite(VEC3 v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// A vector that can be made unit length.
bool Usable(VEC3 v)
{
    return Finite(v) && Vec3LengthSq(v) > 1e-12f;
}

// The record of a 3D handle, or null.
SOUND_HANDLE_RECORD* Record3D(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    return r != nullptr && r->Is3D ? r : nullptr;
}

// Applies the call to every buffer of a 3D handle; the buffers' answers are not looked at.
template <typename CALL>
int EachBuffer(int handle, CALL call)
{
    SOUND_HANDLE_RECORD* r = Record3D(handle);
    if (r == nullptr) return -1;
    for (int i = 0; i < r->BufferCount; i++) call(&r->Buffers[i]);
    return 0;
}

template <typename STORE>
int NextPlay3D(int handle, int entry, STORE store)
{
    SOUND_HANDLE_RECORD* r = Record3D(handle);
    if (r == nullptr) return -1;
    store(r);
    r->NextPlaySet[entry] = 1;
    return 0;
}

// Reverb values are kept on the handle and handed to each of its buffers.
template <typename APPLY>
void EachReverb(SOUND_HANDLE_RECORD* r, APPLY apply)
{
    for (int i = 0; i < r->BufferCount; i++) apply(&r->Buffers[i]);
}

void StoreReverbPreset(SOUND_HANDLE_RECORD* r, int preset)
{
    r->ReverbPreset = preset;
    EachReverb(r, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_Change3DReverbPreset(b, preset); });
}

void StoreReverbParam(SOUND_HANDLE_RECORD* r, const SOUND_REVERB_PARAM* param)
{
    r->ReverbPreset = -1;
    r->ReverbParam = *param;
    EachReverb(r, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_Change3DReverbParam(b, param); });
}

// Every handle of the 3D list, or of the playing-3D list, under its lock.
template <typename CALL>
void EachHandle3D(int playingOnly, CALL call)
{
    SOUND_MODULE_STATE& s = SoundState;
    LOCK_RECORD* lock = playingOnly ? &s.Playing3DLock : &s.Handles3DLock;
    HANDLE_LIST_NODE* node = playingOnly ? s.Playing3DHead.Next : s.Handles3DHead.Next;
    HANDLE_LIST_NODE* tail = playingOnly ? &s.Playing3DTail : &s.Handles3DTail;
    Thread_EnterLock(lock, HV_HERE);
    for (; node != tail; node = node->Next) call(static_cast<SOUND_HANDLE_RECORD*>(node->Data));
    Thread_LeaveLock(lock);
}

// A position or velocity in metres onto every buffer, then kept as the handle's base value.
int SetVector(VEC3 value, int handle, int (*change)(SOUND_BUFFER_RECORD*, VEC3), VEC3 SOUND_HANDLE_RECORD::*field)
{
    if (!Finite(value)) return -1;
    VEC3 v = ToMetres(value);
    int result = EachBuffer(handle, [&](SOUND_BUFFER_RECORD* b) { change(b, v); });
    if (result == 0) Record3D(handle)->*field = v;
    return result;
}

} // namespace

// ---- Handle values --------------------------------------------------------------------------------

int SetSoundHandle3DPosition(VEC3 position, int handle)
{
    return SetVector(position, handle, SoundBuffer_Change3DPosition, &SOUND_HANDLE_RECORD::Position3D);
}

// A radius of 0 or less is refused: distances are divided by it.
int SetSoundHandle3DRadius(float radius, int handle)
{
    if (!(radius > 0.0f) || !Finite(radius)) return -1;
    float r3 = radius / SoundState.MetreScale;
    int result = EachBuffer(handle, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_Change3DRadius(b, r3); });
    if (result == 0) Record3D(handle)->Radius3D = r3;
    return result;
}

int SetSoundHandle3DVelocity(VEC3 velocity, int handle)
{
    return SetVector(velocity, handle, SoundBuffer_Change3DVelocity, &SOUND_HANDLE_RECORD::Velocity3D);
}

int SetSoundHandle3DInnerRadius(float radius, int handle)
{
    if (!(radius > 0.0f) || !Finite(radius)) return -1;
    float r3 = radius / SoundState.MetreScale;
    return EachBuffer(handle, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_Change3DInnerRadius(b, r3); });
}

// Radians, each limited to 0..2 pi; the smaller is the inner angle.
int SetSoundHandle3DConeAngles(float a, float b, int handle)
{
    a = Clamp01Turn(a);
    b = Clamp01Turn(b);
    float inner = a < b ? a : b, outer = a < b ? b : a;
    return EachBuffer(handle,
                      [&](SOUND_BUFFER_RECORD* buffer) { SoundBuffer_Change3DConeAngles(buffer, inner, outer); });
}

int SetSoundHandle3DConeVolumes(float inner, float outer, int handle)
{
    return EachBuffer(handle, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_Change3DConeVolumes(b, inner, outer); });
}

// The sound faces the target point (application units) with the given up.
int SetSoundHandle3DOrientation(VEC3 target, VEC3 up, int handle)
{
    SOUND_HANDLE_RECORD* r = Record3D(handle);
    if (r == nullptr || !Finite(target) || !Usable(up)) return -1;
    VEC3 front = Vec3Sub(target, Vec3Scale(r->Position3D, SoundState.MetreScale));
    if (!Usable(front) || !Usable(Vec3Cross(front, up))) return -1;
    return EachBuffer(handle, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_Change3DOrientation(b, target, up); });
}

int SetSoundHandle3DFacing(VEC3 target, int handle)
{
    return SetSoundHandle3DOrientation(target, VEC3{0.0f, 1.0f, 0.0f}, handle);
}

// Presets 0..29 (0 is the forest).
int SetSoundHandle3DReverbPreset(int preset, int handle)
{
    SOUND_HANDLE_RECORD* r = Record3D(handle);
    if (r == nullptr || preset < 0 || preset >= REVERB_PRESETS) return -1;
    StoreReverbPreset(r, preset);
    return 0;
}

int SetSoundHandle3DReverbParam(const SOUND_REVERB_PARAM* param, int handle)
{
    SOUND_HANDLE_RECORD* r = Record3D(handle);
    if (r == nullptr || param == nullptr) return -1;
    StoreReverbParam(r, param);
    return 0;
}

int SetNextPlaySoundHandle3DPosition(VEC3 position, int handle)
{
    if (!Finite(position)) return -1;
    return NextPlay3D(handle, SOUND_NEXT_POSITION,
                      [&](SOUND_HANDLE_RECORD* r) { r->NextPlayPosition3D = ToMetres(position); });
}

int SetNextPlaySoundHandle3DRadius(float radius, int handle)
{
    if (!(radius > 0.0f) || !Finite(radius)) return -1;
    return NextPlay3D(handle, SOUND_NEXT_RADIUS,
                      [&](SOUND_HANDLE_RECORD* r) { r->NextPlayRadius3D = radius / SoundState.MetreScale; });
}

int SetNextPlaySoundHandle3DVelocity(VEC3 velocity, int handle)
{
    if (!Finite(velocity)) return -1;
    return NextPlay3D(handle, SOUND_NEXT_VELOCITY,
                      [&](SOUND_HANDLE_RECORD* r) { r->NextPlayVelocity3D = ToMetres(velocity); });
}

// ---- Several handles and reverb queries ----------------------------------------------------------------

int SetAllSoundHandles3DReverbPreset(int preset, int playingOnly)
{
    if (!Sound_Platform_IsOutputReady() || preset < 0 || preset >= REVERB_PRESETS) return -1;
    EachHandle3D(playingOnly, [&](SOUND_HANDLE_RECORD* r) { StoreReverbPreset(r, preset); });
    return 0;
}

int SetAllSoundHandles3DReverbParam(const SOUND_REVERB_PARAM* param, int playingOnly)
{
    if (!Sound_Platform_IsOutputReady() || param == nullptr) return -1;
    EachHandle3D(playingOnly, [&](SOUND_HANDLE_RECORD* r) { StoreReverbParam(r, param); });
    return 0;
}

// The output's own values of a preset: -1 on outputs without a reverb (the
// record is left as it was), 0 with nothing copied for a null record.
int GetSoundReverbPresetParam(SOUND_REVERB_PARAM* param, int preset)
{
    if (!Sound_Platform_IsOutputReady() || preset < 0 || preset >= REVERB_PRESETS) return -1;
    return Sound_Platform_GetReverbPresetParam(param, preset);
}

int GetSoundHandleReverbParam(SOUND_REVERB_PARAM* param, int handle)
{
    SOUND_HANDLE_RECORD* r = Record3D(handle);
    if (r == nullptr) return -1;
    if (param != nullptr) *param = r->ReverbParam;
    return 0;
}

// ---- The listener and the scale --------------------------------------------------------------------------

// The listener at position, facing the target with the given up (application
// units); a target on the position or an up along the front is refused.
int SetSoundListenerPose(VEC3 position, VEC3 target, VEC3 up)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    if (!Finite(position) || !Finite(target) || !Finite(up)) return -1;
    VEC3 direction = Vec3Sub(target, position);
    if (!Usable(direction) || !Usable(Vec3Cross(direction, up))) return -1;
    VEC3 front = Vec3GetNormalized(direction);
    VEC3 p = ToMetres(position);
    VEC3 right = Vec3GetNormalized(Vec3Cross(front, up));
    VEC3 top = Vec3GetNormalized(Vec3Cross(right, front));
    SOUND_LISTENER& l = SoundState.Listener;
    if (Near(p, l.Position) && Near(front, l.Front) && Near(top, l.Up)) return 0;
    l.Position = p;
    l.Front = front;
    l.Up = top;
    l.Right = right;
    if (Sound_Platform_SetListenerPose() < 0) return -1;
    Sound_Mark3DChangedAll();
    return 0;
}

int SetSoundListenerPositionAndTarget(VEC3 position, VEC3 target)
{
    return SetSoundListenerPose(position, target, VEC3{0.0f, 1.0f, 0.0f});
}

int SetSoundListenerVelocity(VEC3 velocity)
{
    if (!Sound_Platform_IsOutputReady() || !Finite(velocity)) return -1;
    VEC3 v = ToMetres(velocity);
    VEC3 old = SoundState.Listener.Velocity;
    if (Near(v, old)) return 0;
    if (Sound_Platform_SetListenerVelocity(v) < 0) return -1;
    SoundState.Listener.Velocity = v;
    Sound_Mark3DChangedAll();
    return 0;
}

// Radians, each limited to 0..2 pi; the smaller is the inner angle.
int SetSoundListenerConeAngles(float a, float b)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    a = Clamp01Turn(a);
    b = Clamp01Turn(b);
    float inner = a < b ? a : b, outer = a < b ? b : a;
    SOUND_LISTENER& l = SoundState.Listener;
    if (Near(inner, l.ConeInnerAngle) && Near(outer, l.ConeOuterAngle)) return 0;
    // Kept like the pose even when the output refuses them.
    l.ConeInnerAngle = inner;
    l.ConeOuterAngle = outer;
    if (Sound_Platform_SetListenerConeAngles(inner, outer) < 0) return -1;
    Sound_Mark3DChangedAll();
    return 0;
}

int SetSoundListenerConeVolumes(float inner, float outer)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SOUND_LISTENER& l = SoundState.Listener;
    if (Near(inner, l.ConeInnerVolume) && Near(outer, l.ConeOuterVolume)) return 0;
    l.ConeInnerVolume = inner;
    l.ConeOuterVolume = outer;
    if (Sound_Platform_SetListenerConeVolumes(inner, outer) < 0) return -1;
    Sound_Mark3DChangedAll();
    return 0;
}

// Application units per metre, before start-up only; 0 or less means 1.
int SetSound3DMetreScale(float unitsPerMetre)
{
    if (Sound_Platform_IsOutputReady()) return -1;
    bool set = unitsPerMetre > 0.0f && Finite(unitsPerMetre);
    SoundState.MetreScaleSet = set;
    SoundState.MetreScale = set ? unitsPerMetre : 1.0f;
    return 0;
}

// Marks every 3D buffer changed; playing ones are committed now, the others when they play.
int Sound_Mark3DChangedAll()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    EachHandle3D(0, [](SOUND_HANDLE_RECORD* r) {
        for (int i = 0; i < r->BufferCount; i++) {
            SOUND_BUFFER_RECORD* b = &r->Buffers[i];
            b->Changed3D = 1;
            if (SoundBuffer_IsPlaying(b) == 1) SoundBuffer_Commit3DChanges(b, 0);
        }
    });
    return 0;
}

} // namespace Harvo

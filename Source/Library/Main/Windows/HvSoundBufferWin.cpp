// Sound buffers, Windows half: one dispatcher per platform buffer operation,
// each calling through the table of the output that started (DirectSound or
// XAudio2, SoundState.BufferOps); -1 while no such output runs.
// Calls: no other module; reads the records of ../HvSound.
#include "../HvSound.h"

namespace Harvo {

namespace {

// Forwards each buffer operation to the function table in SoundState.BufferOps, so callers need
// not know which output runs. OnOps reads the pointer once, then either passes it to the caller's
// lambda or returns -1 without running it. The lambdas capture by reference, which holds because
// OnOps runs them before it returns. Results and out parameters pass through unchanged, and
// nothing is kept here between calls.
template <typename CALL>
int OnOps(CALL call)
{
    const SOUND_BUFFER_PLATFORM_OPS* ops = SoundState.BufferOps;
    return ops != nullptr ? call(ops) : -1;
}

} // namespace

// 0 without an output: no platform object can exist then.
int SoundBuffer_Platform_HasObject(const SOUND_BUFFER_RECORD* b)
{
    // Does not go through OnOps, because its -1 is nonzero and would read as "has an object".
    return SoundState.BufferOps != nullptr ? SoundState.BufferOps->HasObject(b) : 0;
}

int SoundBuffer_Platform_Create(SOUND_BUFFER_RECORD* b, uint32_t size, const WAVEFORMATEX* format,
                                const SOUND_BUFFER_RECORD* source, int is3D)
{
    return OnOps([&](auto* ops) { return ops->Create(b, size, format, source, is3D); });
}

int SoundBuffer_Platform_Init3D(SOUND_BUFFER_RECORD* b, const SOUND_BUFFER_RECORD* source, int is3D)
{
    return OnOps([&](auto* ops) { return ops->Init3D(b, source, is3D); });
}

// Once BufferOps is cleared this returns -1 and releases nothing, so platform objects have to be
// released while the table is still set.
int SoundBuffer_Platform_Release(SOUND_BUFFER_RECORD* b)
{
    return OnOps([&](auto* ops) { return ops->Release(b); });
}

// The -1 for no output is nonzero, so a bare truth test would count it as playing.
int SoundBuffer_Platform_IsPlaying(SOUND_BUFFER_RECORD* b)
{
    return OnOps([&](auto* ops) { return ops->IsPlaying(b); });
}

int SoundBuffer_Platform_CheckReverbTail(SOUND_BUFFER_RECORD* b)
{
    return OnOps([&](auto* ops) { return ops->CheckReverbTail(b); });
}

int SoundBuffer_Platform_Play(SOUND_BUFFER_RECORD* b, int loop)
{
    return OnOps([&](auto* ops) { return ops->Play(b, loop); });
}

int SoundBuffer_Platform_Stop(SOUND_BUFFER_RECORD* b, int cutTail)
{
    return OnOps([&](auto* ops) { return ops->Stop(b, cutTail); });
}

// Without an output neither play nor write is written; check the result before reading them.
int SoundBuffer_Platform_GetPosition(SOUND_BUFFER_RECORD* b, uint32_t* play, uint32_t* write)
{
    return OnOps([&](auto* ops) { return ops->GetPosition(b, play, write); });
}

int SoundBuffer_Platform_SetPlayPosition(SOUND_BUFFER_RECORD* b, uint32_t bytes)
{
    return OnOps([&](auto* ops) { return ops->SetPlayPosition(b, bytes); });
}

int SoundBuffer_Platform_GetFrequency(SOUND_BUFFER_RECORD* b, int* hz)
{
    return OnOps([&](auto* ops) { return ops->GetFrequency(b, hz); });
}

int SoundBuffer_Platform_SetFrequency(SOUND_BUFFER_RECORD* b, int hz)
{
    return OnOps([&](auto* ops) { return ops->SetFrequency(b, hz); });
}

// Two regions allow a range that wraps past the buffer's end: in a 1000-byte buffer, offset 900
// and size 300 would give 100 bytes at the end and 200 at the start. On -1 from OnOps all four out
// parameters keep their old values.
int SoundBuffer_Platform_Lock(SOUND_BUFFER_RECORD* b, uint32_t offset, uint32_t size, void** region1,
                              uint32_t* size1, void** region2, uint32_t* size2)
{
    return OnOps([&](auto* ops) { return ops->Lock(b, offset, size, region1, size1, region2, size2); });
}

// Takes back the pointers Lock gave, with a size for each region.
int SoundBuffer_Platform_Unlock(SOUND_BUFFER_RECORD* b, void* region1, uint32_t size1, void* region2,
                                uint32_t size2)
{
    return OnOps([&](auto* ops) { return ops->Unlock(b, region1, size1, region2, size2); });
}

// Only the record is passed, so volume and pan have to be stored in it before the call.
int SoundBuffer_Platform_ApplyVolumePan(SOUND_BUFFER_RECORD* b)
{
    return OnOps([&](auto* ops) { return ops->ApplyVolumePan(b); });
}

int SoundBuffer_Platform_Commit3D(SOUND_BUFFER_RECORD* b)
{
    return OnOps([&](auto* ops) { return ops->Commit3D(b); });
}

int SoundBuffer_Platform_SetConeAngles(SOUND_BUFFER_RECORD* b, float inner, float outer)
{
    return OnOps([&](auto* ops) { return ops->SetConeAngles(b, inner, outer); });
}

int SoundBuffer_Platform_SetConeVolumes(SOUND_BUFFER_RECORD* b, float inner, float outer)
{
    return OnOps([&](auto* ops) { return ops->SetConeVolumes(b, inner, outer); });
}

// Unlike SetPosition3D and SetVelocity3D, no vector is passed; the orientation has to be in the
// record already.
int SoundBuffer_Platform_SetOrientation(SOUND_BUFFER_RECORD* b)
{
    return OnOps([&](auto* ops) { return ops->SetOrientation(b); });
}

int SoundBuffer_Platform_SetInnerRadius(SOUND_BUFFER_RECORD* b, float radius)
{
    return OnOps([&](auto* ops) { return ops->SetInnerRadius(b, radius); });
}

int SoundBuffer_Platform_SetPosition3D(SOUND_BUFFER_RECORD* b, VEC3 position)
{
    return OnOps([&](auto* ops) { return ops->SetPosition3D(b, position); });
}

int SoundBuffer_Platform_SetRadius3D(SOUND_BUFFER_RECORD* b, float radius)
{
    return OnOps([&](auto* ops) { return ops->SetRadius3D(b, radius); });
}

int SoundBuffer_Platform_SetVelocity3D(SOUND_BUFFER_RECORD* b, VEC3 velocity)
{
    return OnOps([&](auto* ops) { return ops->SetVelocity3D(b, velocity); });
}

} // namespace Harvo

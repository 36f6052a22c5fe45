// Pitch and time changes made while a sound loads: the decoded sound, as a
// float soft sound, is stretched and resampled (HvSoundSoftStretch.cpp),
// wrapped in a WAVE image and loaded into the handle as a normal load.
// Calls: HvSoundLoad, HvSoundSoft, HvSoundSoftStretch.
#include "HvSound.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

#include <cfloat>

namespace Harvo {

namespace {

// The soft sounds made for one change, all deleted at the end.
struct WORK_SOUNDS {
    int Handles[4] = {-1, -1, -1, -1};
    int Count = 0;
    ~WORK_SOUNDS()
    {
        for (int i = 0; i < Count; i++) DeleteSoftSoundHandle(Handles[i]);
    }
    // A silent float sound of the working sound's channels and rate, made at once; -1 when it cannot be.
    // The stretcher leaves sounds of more than two channels unwritten: they stay silent, as the
    // resampler makes them, rather than handing the load whatever the memory held.
    int Make(const SOFTSOUND_HANDLE_RECORD* like, int64_t frames)
    {
        if (frames <= 0) return -1;
        int handle = Sound_CreateSoftSound(0, like->Format.nChannels, 32, static_cast<int>(like->Format.nSamplesPerSec),
                                           frames, 1, -1, 0);
        if (handle == -1) return -1;
        Handles[Count++] = handle;
        SOFTSOUND_HANDLE_RECORD* made = Sound_GetPlainSoftSound(handle, 0);
        Memory_Fill(made->Data, 0, static_cast<size_t>(made->SampleCount) * made->Format.nBlockAlign);
        return handle;
    }
    void Drop(int handle)
    {
        for (int i = 0; i < Count; i++) {
            if (Handles[i] != handle) continue;
            DeleteSoftSoundHandle(handle);
            Handles[i] = Handles[--Count];
            return;
        }
    }
};

int64_t Frames(int handle)
{
    return GetSoftSoundSampleCount(handle);
}

// Stretches w to the length and resamples it back: w keeps its length, its pitch is multiplied by the ratio.
void ShiftPitch(int w, int t)
{
    Sound_TimeStretchSoftSound(w, t);
    Sound_ResampleSoftSound(t, w);
}

} // namespace

// 0, or the failed step as a negative number (see the callers' log lines).
int Sound_LoadWithPitchAndTimeStretch(int handle, const SOUND_LOAD_PARAM* param, int source, int bufferCount,
                                      int noWait)
{
    SOFTSOUND_HANDLE_RECORD* from = Sound_GetPlainSoftSound(source, 0);
    if (from == nullptr) return -1;
    WORK_SOUNDS work;
    int w = work.Make(from, from->SampleCount);
    if (w == -1) return -1;
    int copied = from->Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? Sound_CopySoftSoundData(source, w)
                                                                   : Sound_CopySoftSoundPcmToFloat(source, w);
    if (copied < 0) return -1;
    const SOFTSOUND_HANDLE_RECORD* record = Sound_GetPlainSoftSound(w, 0);
    if (param->PitchEnabled) {
        float x = param->PitchRate;
        // A factor past the float range never halves down to 2: no sound is made for it.
        if (!(x > 0.0f && x <= FLT_MAX)) return -3;
        if (x > 2.0f) {
            int twice = work.Make(record, Frames(w) * 2);
            if (twice == -1) return -2;
            for (; x > 2.0f; x /= 2.0f) ShiftPitch(w, twice);
            work.Drop(twice);
        }
        int t = work.Make(record, static_cast<int64_t>(static_cast<float>(Frames(w)) * x));
        if (t == -1) return -3;
        ShiftPitch(w, t);
        work.Drop(t);
    }
    if (param->TimeStretchEnabled) {
        float rate = param->TimeStretchRate;
        int64_t frames = rate > 0.0f ? static_cast<int64_t>(static_cast<float>(Frames(w)) * rate) : 0;
        // The stretcher only fills a sound of another length: a rate too near 1 to change the
        // length keeps the working sound, which would otherwise give way to an unfilled one.
        if (frames != Frames(w)) {
            int t = work.Make(record, frames);
            if (t == -1) return -4;
            // The former working sound goes with the others at the end.
            Sound_TimeStretchSoftSound(w, t);
            w = t;
        }
    }
    const SOFTSOUND_HANDLE_RECORD* result = Sound_GetPlainSoftSound(w, 0);
    if (result == nullptr) return -5;
    void* image = nullptr;
    size_t imageSize = 0;
    if (Sound_MakeWaveImage(&image, &imageSize, &result->Format, SOUND_WAVE_FORMAT_BYTES, result->Data,
                            static_cast<uint64_t>(result->SampleCount) * result->Format.nBlockAlign) < 0)
        return -6;
    SOUND_LOAD_PARAM plain = *param;
    plain.DataType = 0;
    plain.PitchEnabled = 0;
    plain.PitchRate = 1.0f;
    plain.TimeStretchEnabled = 0;
    plain.TimeStretchRate = 1.0f;
    int loaded = Sound_LoadFromMemImageWithParam(&plain, 0, handle, image, imageSize, bufferCount, -1, 0, noWait);
    Memory_Free(image);
    return loaded < 0 ? -7 : 0;
}

} // namespace Harvo

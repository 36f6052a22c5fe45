// Public functions: soft sounds and soft-sound players. A soft sound is a
// block of frames in memory (8/16/24/32-bit PCM or 32-bit float) the
// application makes, loads, reads, analyses and saves; a player queues frames
// the application adds and plays them through one looping buffer.
// Functions taking a handle return -1 for a bad handle or the wrong kind
// (player versus plain soft sound).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// ---- Making; the new handle or -1. Sample counts are frames.
int MakeSoftSoundMono16Bit22050Hz(int64_t sampleCount);
int MakeSoftSoundMono16Bit44100Hz(int64_t sampleCount);
int MakeSoftSoundMono8Bit22050Hz(int64_t sampleCount);
int MakeSoftSoundMono8Bit44100Hz(int64_t sampleCount);
int MakeSoftSoundStereo16Bit22050Hz(int64_t sampleCount);
int MakeSoftSoundStereo16Bit44100Hz(int64_t sampleCount);
int MakeSoftSoundStereo8Bit22050Hz(int64_t sampleCount);
int MakeSoftSoundStereo8Bit44100Hz(int64_t sampleCount);
int MakeSoftSoundWithFormatOf(int softSound, int64_t sampleCount);
int CreateSoftSoundPlayerMono16Bit22050Hz();
int CreateSoftSoundPlayerMono16Bit44100Hz();
int CreateSoftSoundPlayerMono8Bit22050Hz();
int CreateSoftSoundPlayerMono8Bit44100Hz();
int CreateSoftSoundPlayerStereo16Bit22050Hz();
int CreateSoftSoundPlayerStereo16Bit44100Hz();
int CreateSoftSoundPlayerStereo8Bit22050Hz();
int CreateSoftSoundPlayerStereo8Bit44100Hz();
int CreateSoftSoundPlayerWithFormatOf(int softSound);
int CreateSoftSoundPlayer(int channels, int bits, int rate);

// ---- Loading a whole sound file or file image; the new handle or -1.
int CreateSoftSoundFromFile(const char* path);
int CreateSoftSoundFromFileLen(const char* path, size_t length);
int CreateSoftSoundFromFileW(const wchar_t* path);
int CreateSoftSoundFromMemImage(const void* image, size_t size);

// ---- Frames: either out may be null; a mono sound reads silence as its second value.
int ReadSoftSoundSample(int handle, int64_t index, int* channel0, int* channel1);
int ReadSoftSoundSampleF(int handle, int64_t index, float* channel0, float* channel1);

// Writes a frame's first two channels (a mono sound ignores channel1): PCM
// values in the sound's own range (float sounds take value / 32768), or
// floats of -1..1 converted and clamped.
int PutSoftSoundFrame(int handle, int64_t index, int channel0, int channel1);
int PutSoftSoundFrameFloat(int handle, int64_t index, float channel0, float channel1);

// ---- Spectrum of frameCount frames (a power of two, 16..65536) from first;
// channel 0, 1 or negative for both mixed. values (and second, when given)
// receive valueCount bins: magnitudes, or real and imaginary parts with second.
int GetSoftSoundSpectrum(int handle, int channel, int64_t first, int frameCount, float* values, int valueCount);
int GetSoftSoundSpectrumComplex(int handle, int channel, int64_t first, int frameCount, float* values,
                                float* second, int valueCount);

// ---- Saving as a WAVE file (RF64 when RIFF sizes would not fit).
int SaveSoftSoundAsWaveFile(int handle, const char* path);
int SaveSoftSoundAsWaveFileLen(int handle, const char* path, size_t length);
int SaveSoftSoundAsWaveFileW(int handle, const wchar_t* path);

// ---- Queries.
void* GetSoftSoundDataPointer(int handle);
// Each out may be null; the float flag is 1 for 32-bit float samples.
int GetSoftSoundFormat(int handle, int* channels, int* bits, int* rate, int* isFloat);
int GetSoftSoundPlayerFormat(int handle, int* channels, int* bits, int* rate);
int64_t GetSoftSoundSampleCount(int handle);
int IsSoftSoundPlayerPlaying(int handle);
// 1 once every added frame has played, 0 while frames remain.
int IsSoftSoundPlayerFinished(int handle);
// Frames queued and not yet written to the buffer; ahead (may be null) gets
// the frames written and not yet played.
int GetSoftSoundPlayerStockedSamples(int handle, int* ahead);

// ---- Players.
int AddSoftSoundPlayerDataFromSoftSound(int player, int softSound, int64_t first, int64_t count);
int AddSoftSoundPlayerData(int player, const void* frames, int count);
int AddSoftSoundPlayerFrame(int player, int channel0, int channel1);
int ClearSoftSoundPlayer(int player);
int PlaySoftSoundPlayer(int player);
int HaltSoftSoundPlayer(int player);

// ---- A sound handle of the soft sound's frames; the new handle or -1.
int CreateSoundHandleFromSoftSound(int softSound, int bufferCount);

} // namespace Harvo

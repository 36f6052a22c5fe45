// Public functions: sound handles and the sound output. Loading WAVE sounds
// from files, memory images and raw PCM; duplicating and deleting; playing
// (play types 0 wait, 1 background, 3 loop), stopping and the sound file;
// the output choice before start-up; capture of what plays into a WAVE file.
// Functions taking a handle return -1 for a bad handle or without an output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// ---- Output choice (before start-up; -1 once the sound system runs).
int SetWasapiOutput(int on, int exclusive, int64_t latency, int sampleRate);
int SetXAudio2Output(int on);
int SetAsioOutput(int on, int bufferSize, int sampleRate);
int SetWaveOutOutput(int on, int bufferLength, int sampleRate);
int SetAsioDriverIndex(int index);
// Accepted at any time; affects buffers made later.
int SetSoundSoftwareBufferMode(int flag);
// The output's interface pointer (a DirectSound object), 1 for the library's own mixing, null without output.
const void* GetSoundOutputObject();

// ---- Module settings.
int SetSoundVolumeCurve(int flag);
int SetSoundPlayPositionFromMixCursor(int flag);
int GetSoundPlayPositionFromMixCursor();
// A change deletes every sound handle not kept on delete-all first.
int SetSoundCaptureMixing(int flag);
int SetMidiPlayMode(int mode);

// ---- Deleting all.
int DeleteAllSoundHandles();
int DeleteAllSoftSounds();
int DeleteAllSoftSoundPlayers();
int DeleteAllMusicHandles();

// ---- Loading; the new handle or -1. The buffer count (1..10) is how many plays may overlap.
int CreateSoundHandleFromFile(const char* path, int bufferCount);
int CreateSoundHandleFromFileLen(const char* path, size_t length, int bufferCount);
int CreateSoundHandleFromFileW(const wchar_t* path, int bufferCount);
int CreateSoundHandleFromFileEx(const char* path, int bufferCount, int unionHandle);
int CreateSoundHandleFromFileExLen(const char* path, size_t length, int bufferCount, int unionHandle);
int CreateSoundHandleFromFileExW(const wchar_t* path, int bufferCount, int unionHandle);
int CreateSoundHandleFromFileWithUnion(const char* path, int bufferCount, int unionHandle);
int CreateSoundHandleFromFileWithUnionLen(const char* path, size_t length, int bufferCount, int unionHandle);
int CreateSoundHandleFromFileWithUnionW(const wchar_t* path, int bufferCount, int unionHandle);
// The image must stay valid until the handle's load has finished.
int CreateSoundHandleFromMemImage(const void* image, size_t size, int bufferCount);
int CreateSoundHandleFromMemImageEx(const void* image, size_t size, int bufferCount, int unionHandle);
int CreateSoundHandleFromMemImageWithUnion(const void* image, size_t size, int bufferCount, int unionHandle);
// format points to a WAVEFORMATEX of formatSize bytes.
int CreateSoundHandleFromPcm(const void* pcm, size_t size, const void* format, int formatSize);
int DuplicateSoundHandle(int source, int bufferCount);
int DeleteSoundHandle(int handle, int unused);
int DeleteSoftSoundHandle(int handle);
int DeleteSoftSoundPlayerHandle(int handle);
int DeleteMusicHandle(int handle);

// ---- Playing. Restart 1 plays from the start, 0 resumes (and leaves a playing buffer alone).
int PlaySoundHandle(int handle, int playType, int restart);
int PlaySoundHandles(const int* handles, int count, int playType, int restart);
// With endLoopOnly the current pass of a looping sound runs to its end.
int StopSoundHandle(int handle, int endLoopOnly);
int IsSoundHandlePlaying(int handle);
int SetSoundHandleVolumeLevel(int volume, int handle);

// ---- The sound file: one library-owned handle.
int PlayFileSound(const char* path, int playType);
int PlayFileSoundLen(const char* path, size_t length, int playType);
int PlayFileSoundW(const wchar_t* path, int playType);
int PlayFileSoundCompat(const char* path, int playType);
int PlayFileSoundCompatLen(const char* path, size_t length, int playType);
int PlaySoundFromFile(const char* path, int playType);
int PlaySoundFromFileLen(const char* path, size_t length, int playType);
int PlaySoundFromFileW(const wchar_t* path, int playType);
int StopFileSound();
int StopSoundFromFile();
int IsFileSoundPlaying();
int IsSoundFromFilePlaying();
int SetFileSoundVolume(int volume);
int SetSoundFromFileVolume(int volume);

// ---- Capture: with capture mixing on, each pass mixes frames of 16-bit stereo
// at 44100 Hz into the file; the file is completed when the library ends.
int BeginSoundCapture(const wchar_t* path);
int ProcessSoundCapture(int frames);

} // namespace Harvo

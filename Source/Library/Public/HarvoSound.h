// Public functions: sound handles and the sound output. Loading WAVE and Ogg
// sounds from files, memory images and raw PCM; duplicating and deleting;
// playing (play types 0 wait, 1 background, 3 loop), stopping and the sound
// file; settings and queries; 3D sound; stream handles assembled from parts;
// the output choice before start-up; capture of what plays into a WAVE file.
// Functions taking a handle return -1 for a bad handle or without an output.
#pragma once

#include "HarvoMath.h"

#include <cstddef>
#include <cstdint>

namespace Harvo {

struct DATA_STREAM;

// Reverb parameters of a 3D sound, laid out as the platform reverb's own block.
struct SOUND_REVERB_PARAM {
    float WetDryMix;
    uint32_t ReflectionsDelay;
    uint8_t ReverbDelay;
    uint8_t RearDelay;
    uint8_t PositionLeft;
    uint8_t PositionRight;
    uint8_t PositionMatrixLeft;
    uint8_t PositionMatrixRight;
    uint8_t EarlyDiffusion;
    uint8_t LateDiffusion;
    uint8_t LowEQGain;
    uint8_t LowEQCutoff;
    uint8_t HighEQGain;
    uint8_t HighEQCutoff;
    float RoomFilterFreq;
    float RoomFilterMain;
    float RoomFilterHF;
    float ReflectionsGain;
    float ReverbGain;
    float DecayTime;
    float Density;
    float RoomSize;
};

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
// One stream handle: the intro plays once, then the loop repeats endlessly.
int CreateSoundHandleIntroLoop(const char* introPath, const char* loopPath);
int CreateSoundHandleIntroLoopLen(const char* introPath, size_t introLength, const char* loopPath,
                                  size_t loopLength);
int CreateSoundHandleIntroLoopW(const wchar_t* introPath, const wchar_t* loopPath);
// The images must stay valid until the handle's load has finished.
int CreateSoundHandleIntroLoopFromMemImage(const void* introImage, size_t introSize, const void* loopImage,
                                           size_t loopSize);
int DuplicateSoundHandle(int source, int bufferCount);
int DeleteSoundHandle(int handle, int unused);
int DeleteSoftSoundHandle(int handle);
int DeleteSoftSoundPlayerHandle(int handle);
int DeleteMusicHandle(int handle);

// ---- Playing. Play types: 0 returns when the sound has ended, 1 plays in the background, 3 loops.
// Restart 1 plays from the start, 0 resumes (and leaves a playing buffer alone).
int PlaySoundHandle(int handle, int playType, int restart);
int PlaySoundHandles(const int* handles, int count, int playType, int restart);
// With endLoopOnly the current pass of a looping sound runs to its end.
int StopSoundHandle(int handle, int endLoopOnly);

// ---- Settings. Volumes 0..255 (logarithmic, 255 = full) or levels 0..10000
// (10000 = full, 1/100 dB steps); pans -255..255 or -10000..10000; channels
// 0..7; frequency in Hz, -1 for the sound's own rate. Immediate setters change
// every buffer and are kept for later plays; next-play setters only the next play.
int SetSoundHandleVolume(int volume, int handle);
int SetSoundHandleVolumeLevel(int volume, int handle);
int SetSoundHandleChannelVolume(int channel, int volume, int handle);
int SetSoundHandleChannelVolumeLevel(int channel, int volume, int handle);
int SetSoundHandlePan(int pan, int handle);
int SetSoundHandlePanLevel(int pan, int handle);
int SetSoundHandleFrequency(int frequency, int handle);
int ResetSoundHandleFrequency(int handle);
int SetNextPlaySoundHandleVolume(int volume, int handle);
int SetNextPlaySoundHandleVolumeLevel(int volume, int handle);
int SetNextPlaySoundHandleChannelVolume(int channel, int volume, int handle);
int SetNextPlaySoundHandleChannelVolumeLevel(int channel, int volume, int handle);
int SetNextPlaySoundHandlePan(int pan, int handle);
int SetNextPlaySoundHandlePanLevel(int pan, int handle);
int SetNextPlaySoundHandleFrequency(int frequency, int handle);
// Positions in bytes, samples or ms from the start; -1 at or past the end.
int SetSoundHandlePlayPosition(uint64_t bytes, int handle);
int SetSoundHandlePlayPositionSamples(int64_t samples, int handle);
int SetSoundHandlePlayPositionMs(int64_t milliseconds, int handle);
int SetSoundHandleDeleteWhenStopped(int flag, int handle);
// Loop points in samples or ms; setting one turns a normal handle into a
// stream handle. -1 as a start turns the loop off, as an end means the end of the data.
int SetSoundHandleLoopStartSamples(int64_t sample, int handle);
int SetSoundHandleLoopStartMs(int64_t milliseconds, int handle);
int SetSoundHandleLoopStartTime(int64_t milliseconds, int handle);
int SetSoundHandleLoopEndSamples(int64_t sample, int handle);
int SetSoundHandleLoopEndMs(int64_t milliseconds, int handle);
// -1 unless start < end.
int SetSoundHandleLoopAreaSamples(int64_t start, int64_t end, int handle);
int SetSoundHandleLoopAreaMs(int64_t start, int64_t end, int handle);

// ---- 3D sound: handles loaded while SetSoundCreate3D is on (others give -1).
// Positions, radii and velocities in application units (see the metre scale);
// angles in radians; zero vectors and radii of 0 or less are refused.
int SetSoundHandle3DPosition(VEC3 position, int handle);
int SetSoundHandle3DRadius(float radius, int handle);
int SetSoundHandle3DVelocity(VEC3 velocity, int handle);
int SetSoundHandle3DInnerRadius(float radius, int handle);
int SetSoundHandle3DConeAngles(float a, float b, int handle);
int SetSoundHandle3DConeVolumes(float inner, float outer, int handle);
int SetSoundHandle3DOrientation(VEC3 target, VEC3 up, int handle);
int SetSoundHandle3DFacing(VEC3 target, int handle);
// Presets 0..29.
int SetSoundHandle3DReverbPreset(int preset, int handle);
int SetSoundHandle3DReverbParam(const SOUND_REVERB_PARAM* param, int handle);
int SetNextPlaySoundHandle3DPosition(VEC3 position, int handle);
int SetNextPlaySoundHandle3DRadius(float radius, int handle);
int SetNextPlaySoundHandle3DVelocity(VEC3 velocity, int handle);
int SetAllSoundHandles3DReverbPreset(int preset, int playingOnly);
int SetAllSoundHandles3DReverbParam(const SOUND_REVERB_PARAM* param, int playingOnly);
int GetSoundReverbPresetParam(SOUND_REVERB_PARAM* param, int preset);
int GetSoundHandleReverbParam(SOUND_REVERB_PARAM* param, int handle);
int SetSoundListenerPose(VEC3 position, VEC3 target, VEC3 up);
int SetSoundListenerPositionAndTarget(VEC3 position, VEC3 target);
int SetSoundListenerVelocity(VEC3 velocity);
int SetSoundListenerConeAngles(float a, float b);
int SetSoundListenerConeVolumes(float inner, float outer);
// Application units per metre; before start-up only.
int SetSound3DMetreScale(float unitsPerMetre);

// ---- Stream handles assembled part by part (up to three parts of one format).
// Loop count: passes after the first, -1 endless. Data type: 0 decoded into
// memory, 2 kept compressed in memory, 3 decoded from the file as it plays.
int CreateEmptySoundHandle(int wantedHandle);
int AddStreamSoundPartFromFile(const char* path, int loopCount, int handle, int dataType, int unionHandle);
int AddStreamSoundPartFromFileLen(const char* path, size_t length, int loopCount, int handle, int dataType,
                                  int unionHandle);
int AddStreamSoundPartFromFileW(const wchar_t* path, int loopCount, int handle, int dataType, int unionHandle);
int AddStreamSoundPartFromMemImage(const void* image, size_t size, int loopCount, int handle, int dataType,
                                   int unionHandle);
// mayClose receives 1 when the caller may close its stream now, 0 when it must stay open for the handle.
int AddStreamSoundPartFromStream(DATA_STREAM* stream, int loopCount, int handle, int dataType, int* mayClose,
                                 int unionHandle);

// ---- Settings every later load copies.
int SetSoundCreate3D(int flag);
// 0 decoded whole, 2 kept compressed in memory, 3 streamed from the file (1 counts as 0).
int SetSoundCreateDataType(int type);
int GetSoundCreateDataType();
int SetSoundCreateIgnoreLoopInfo(int flag);
int GetSoundCreateIgnoreLoopInfo();
int SetSoundCreateLoopAreaSamples(int64_t start, int64_t end);
int GetSoundCreateLoopAreaSamples(int64_t* start, int64_t* end);
int SetSoundCreateLoopAreaMs(int64_t start, int64_t end);
int GetSoundCreateLoopAreaMs(int64_t* start, int64_t* end);
int SetSoundCreatePitchCents(float cents);
float GetSoundCreatePitchCents();
int SetSoundCreateTimeStretchRate(float rate);
float GetSoundCreateTimeStretchRate();
// Bit 0 skips the WAVE reader, bit 1 Ogg Vorbis, bit 2 Ogg Opus.
int SetSoundCreateDisabledDecoders(int flags);
int GetSoundCreateDisabledDecoders();

// ---- Queries; -1 for a bad handle. Volumes read back on 0..256 or 0..10000.
int IsSoundHandlePlaying(int handle);
int GetSoundHandleFrequency(int handle);
int GetSoundHandlePan(int handle);
int GetSoundHandleChannelVolume(int channel, int handle);
int GetSoundHandleChannelVolumeLevel(int channel, int handle);
int GetSoundHandleVolume(int handle);
int GetSoundHandleVolumeLevel(int handle);
int64_t GetSoundHandlePlayPosition(int handle);
int64_t GetSoundHandlePlayPositionSamples(int handle);
int64_t GetSoundHandlePlayPositionMs(int handle);
int64_t GetSoundHandleTotalSamples(int handle);
int64_t GetSoundHandleTotalTimeMs(int handle);
// Either out may be null; a loop end of -1 is the end of the data.
int GetSoundHandleLoopSamples(int64_t* start, int64_t* end, int handle);
int GetSoundHandleLoopMs(int64_t* start, int64_t* end, int handle);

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

// ---- Music: MIDI files in "Music" handles, one playing at a time (MIDI mode 0
// plays through the MCI sequencer, 1 and 2 through DirectMusic); the
// background music falls back to a sound handle for data MIDI cannot play.
int CreateMusicHandleFromFile(const char* path);
int CreateMusicHandleFromFileLen(const char* path, size_t length);
int CreateMusicHandleFromFileW(const wchar_t* path);
// The image must stay valid until the handle's load has finished.
int CreateMusicHandleFromMemImage(const void* image, size_t size);
int CreateEmptyMusicHandle();
// A one-buffer stream sound handle of any sound file, for background music.
int CreateMusicSoundHandleFromFile(const char* path);
int CreateMusicSoundHandleFromFileLen(const char* path, size_t length);
int CreateMusicSoundHandleFromFileW(const wchar_t* path);
int PlayMusicHandle(int handle, int playType);
int StopMusicHandle(int handle);
int IsMusicHandlePlaying(int handle);
int IsMusicPlaying();
int64_t GetMusicHandlePlayPositionMs(int handle);
int64_t GetMusicPlayPositionMs();
int PlayMusicFile(const char* path, int playType);
int PlayMusicFileLen(const char* path, size_t length, int playType);
int PlayMusicFileW(const wchar_t* path, int playType);
int PlayMusicFromMemImage(const void* image, size_t size, int playType);
// Volumes 0..255.
int SetMusicVolume(int volume);
int SetMusicHandleVolume(int volume, int handle);

// ---- Tags: ID3v1 and ID3v2.2-2.4 texts in the application's character code
// (a null buffer or size 0 skips a field) and the cover picture as a graph
// the application owns (picture may be null); 0 when a tag was found.
int ReadSoundFileTags(const char* path, char* title, size_t titleSize, char* artist, size_t artistSize,
                      char* album, size_t albumSize, char* year, size_t yearSize, char* comment, size_t commentSize,
                      char* track, size_t trackSize, char* genre, size_t genreSize, int* picture);
int ReadSoundFileTagsLen(const char* path, size_t length, char* title, size_t titleSize, char* artist,
                         size_t artistSize, char* album, size_t albumSize, char* year, size_t yearSize, char* comment,
                         size_t commentSize, char* track, size_t trackSize, char* genre, size_t genreSize,
                         int* picture);
int ReadSoundFileTagsW(const wchar_t* path, char* title, size_t titleSize, char* artist, size_t artistSize,
                       char* album, size_t albumSize, char* year, size_t yearSize, char* comment, size_t commentSize,
                       char* track, size_t trackSize, char* genre, size_t genreSize, int* picture);
// Comment number index of an Ogg Vorbis file split at its first "=".
int GetOggCommentFromFile(const char* path, int index, char* name, int nameSize, char* value, int valueSize);
int GetOggCommentFromFileLen(const char* path, size_t length, int index, char* name, int nameSize, char* value,
                             int valueSize);
int GetOggCommentW(const wchar_t* path, int index, char* name, int nameSize, char* value, int valueSize);
int GetOggCommentNumFromFile(const char* path);
int GetOggCommentNumFromFileLen(const char* path, size_t length);
int GetOggCommentNumW(const wchar_t* path);

// ---- Sound and music from program resources (name and type as strings, or ids up to 0xFFFF).
int CreateMusicHandleFromResource(const char* name, const char* type);
int CreateMusicHandleFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength);
int CreateMusicHandleFromResourceW(const wchar_t* name, const wchar_t* type);
int CreateSoundHandleFromResource(const char* name, const char* type, int bufferCount);
int CreateSoundHandleFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                     int bufferCount);
int CreateSoundHandleFromResourceW(const wchar_t* name, const wchar_t* type, int bufferCount);
int StartMusicFromResource(const char* name, const char* type, int playType);
int StartMusicFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                              int playType);
int StartMusicFromResourceW(const wchar_t* name, const wchar_t* type, int playType);

// ---- The beep: a sine tone of 1..22050 Hz (1500 Hz until set), heard as 44100 / (44100 / f) Hz.
int SetBeepToneFrequency(int frequency);
int StartBeepTone();
int StopBeepTone();

// ---- Capture: with capture mixing on, each pass mixes frames of 16-bit stereo
// at 44100 Hz into the file; the file is completed when the library ends.
int BeginSoundCapture(const wchar_t* path);
int ProcessSoundCapture(int frames);

} // namespace Harvo

// Sound handles and output: the sound system's module state and its handle
// records, the sound-buffer layer, the library's own mixer, loading, playing
// and capture. The portable modules (HvSound*.cpp) share this header with the
// Windows half (Windows/HvSound*Win.cpp), which starts the output devices and
// drives platform buffers through the table it installs.
#pragma once

#include "HvHandle.h"
#include "HvRingBuffer.h"
#include "HvSoundConvert.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoSoftSound.h"
#include "Public/HarvoSound.h"

namespace Harvo {

constexpr int SOUND_BUFFER_MAX = 10;
constexpr int SOUND_CHANNEL_VOLUMES = 8;
constexpr int SOUND_HANDLE_MAX = 0x8000;
constexpr int SOFTSOUND_HANDLE_MAX = 8192;
constexpr int MUSIC_HANDLE_MAX = 256;
constexpr int SOUND_OUTPUT_RATE_DEFAULT = 44100;
// Reverb presets 0..29, Forest first.
constexpr int SOUND_REVERB_PRESET_COUNT = 30;
// A decoded sound longer than this many seconds is played as a stream.
constexpr int SOUND_STREAM_SECONDS = 180;

// ---- Sample memory and buffers ------------------------------------------------

// The frames one buffer and its duplicates share; one allocation.
struct SOUND_WAVE_DATA {
    void* Data;
    void* StereoData;
    int Size;
    int RefCount;
};

struct SOUND_BUFFER_RECORD {
    int Valid;
    int Pan;
    int ChannelVolume[SOUND_CHANNEL_VOLUMES];
    // Hz; -1 = the format's own rate.
    int Frequency;
    // Set by every frequency change, never cleared: it turns the clock-based position estimate off.
    int FrequencyChanged;
    int SampleCount;
    WAVEFORMATEX Format;
    SOUND_WAVE_DATA* WaveData;
    int Playing;
    // Frames: the position the buffer reports, and the next frame the mixer takes.
    int PlayPosition;
    int MixPosition;
    double ResamplePosition;
    int Resampling;
    int Loop;
    float PanFactor;
    float VolumeFactor;
    int ReverbState;
    int ReverbTailStart;
    int StartTimeValid;
    // Output-clock time, in frames at the buffer's rate, at which frame 0 would have played.
    uint64_t StartTime;
    int InMixList;
    POINTER_LIST_NODE MixListNode;
    int Is3D;
    VEC3 Position3D;
    VEC3 Front3D;
    VEC3 Up3D;
    VEC3 Velocity3D;
    float ConeInnerAngle;
    float ConeOuterAngle;
    float ConeInnerVolume;
    float ConeOuterVolume;
    float Radius3D;
    float InnerRadius3D;
    int Changed3D;
    float Volume3D;
    float Pan3D;
    // The platform's object of the buffer (a DirectSound buffer); null when self-mixed.
    void* PlatformObject;
};

// Two locked regions of a buffer and how much of each is written; Start is
// the ring position of the first region.
struct STREAM_WRITER {
    uint8_t* Region[2];
    uint32_t Written[2];
    uint32_t Room[2];
    uint32_t Start;
};

// The platform's half of every buffer operation; 2 = answered from the record
// and the sample memory by the buffer layer.
struct SOUND_BUFFER_PLATFORM_OPS {
    int (*HasObject)(const SOUND_BUFFER_RECORD* buffer);
    int (*Create)(SOUND_BUFFER_RECORD* buffer, uint32_t size, const WAVEFORMATEX* format,
                  const SOUND_BUFFER_RECORD* source, int is3D);
    int (*Init3D)(SOUND_BUFFER_RECORD* buffer, const SOUND_BUFFER_RECORD* source, int is3D);
    int (*Release)(SOUND_BUFFER_RECORD* buffer);
    int (*IsPlaying)(SOUND_BUFFER_RECORD* buffer);
    int (*CheckReverbTail)(SOUND_BUFFER_RECORD* buffer);
    int (*Play)(SOUND_BUFFER_RECORD* buffer, int loop);
    int (*Stop)(SOUND_BUFFER_RECORD* buffer, int cutTail);
    int (*GetPosition)(SOUND_BUFFER_RECORD* buffer, uint32_t* play, uint32_t* write);
    int (*SetPlayPosition)(SOUND_BUFFER_RECORD* buffer, uint32_t bytes);
    int (*GetFrequency)(SOUND_BUFFER_RECORD* buffer, int* hz);
    int (*SetFrequency)(SOUND_BUFFER_RECORD* buffer, int hz);
    int (*Lock)(SOUND_BUFFER_RECORD* buffer, uint32_t offset, uint32_t size, void** region1, uint32_t* size1,
                void** region2, uint32_t* size2);
    int (*Unlock)(SOUND_BUFFER_RECORD* buffer, void* region1, uint32_t size1, void* region2, uint32_t size2);
    int (*ApplyVolumePan)(SOUND_BUFFER_RECORD* buffer);
    int (*Commit3D)(SOUND_BUFFER_RECORD* buffer);
    int (*SetConeAngles)(SOUND_BUFFER_RECORD* buffer, float inner, float outer);
    int (*SetConeVolumes)(SOUND_BUFFER_RECORD* buffer, float inner, float outer);
    int (*SetOrientation)(SOUND_BUFFER_RECORD* buffer);
    int (*SetInnerRadius)(SOUND_BUFFER_RECORD* buffer, float radius);
    int (*SetPosition3D)(SOUND_BUFFER_RECORD* buffer, VEC3 position);
    int (*SetRadius3D)(SOUND_BUFFER_RECORD* buffer, float radius);
    int (*SetVelocity3D)(SOUND_BUFFER_RECORD* buffer, VEC3 velocity);
};

// The dispatchers of the operations above (Windows/HvSoundBufferWin.cpp); -1
// while no platform output runs (HasObject: 0).
int SoundBuffer_Platform_HasObject(const SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Platform_Create(SOUND_BUFFER_RECORD* buffer, uint32_t size, const WAVEFORMATEX* format,
                                const SOUND_BUFFER_RECORD* source, int is3D);
int SoundBuffer_Platform_Init3D(SOUND_BUFFER_RECORD* buffer, const SOUND_BUFFER_RECORD* source, int is3D);
int SoundBuffer_Platform_Release(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Platform_IsPlaying(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Platform_CheckReverbTail(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Platform_Play(SOUND_BUFFER_RECORD* buffer, int loop);
int SoundBuffer_Platform_Stop(SOUND_BUFFER_RECORD* buffer, int cutTail);
int SoundBuffer_Platform_GetPosition(SOUND_BUFFER_RECORD* buffer, uint32_t* play, uint32_t* write);
int SoundBuffer_Platform_SetPlayPosition(SOUND_BUFFER_RECORD* buffer, uint32_t bytes);
int SoundBuffer_Platform_GetFrequency(SOUND_BUFFER_RECORD* buffer, int* hz);
int SoundBuffer_Platform_SetFrequency(SOUND_BUFFER_RECORD* buffer, int hz);
int SoundBuffer_Platform_Lock(SOUND_BUFFER_RECORD* buffer, uint32_t offset, uint32_t size, void** region1,
                              uint32_t* size1, void** region2, uint32_t* size2);
int SoundBuffer_Platform_Unlock(SOUND_BUFFER_RECORD* buffer, void* region1, uint32_t size1, void* region2,
                                uint32_t size2);
int SoundBuffer_Platform_ApplyVolumePan(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Platform_Commit3D(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Platform_SetConeAngles(SOUND_BUFFER_RECORD* buffer, float inner, float outer);
int SoundBuffer_Platform_SetConeVolumes(SOUND_BUFFER_RECORD* buffer, float inner, float outer);
int SoundBuffer_Platform_SetOrientation(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Platform_SetInnerRadius(SOUND_BUFFER_RECORD* buffer, float radius);
int SoundBuffer_Platform_SetPosition3D(SOUND_BUFFER_RECORD* buffer, VEC3 position);
int SoundBuffer_Platform_SetRadius3D(SOUND_BUFFER_RECORD* buffer, float radius);
int SoundBuffer_Platform_SetVelocity3D(SOUND_BUFFER_RECORD* buffer, VEC3 velocity);

// ---- Handle records ---------------------------------------------------------------

enum {
    SOUND_KIND_NORMAL = 0,
    SOUND_KIND_STREAM = 1,
};

// Play types.
enum {
    SOUND_PLAY_WAIT = 0,
    SOUND_PLAY_BACKGROUND = 1,
    SOUND_PLAY_LOOP = 3,
};

// Entries of NextPlaySet.
enum {
    SOUND_NEXT_PAN = 8,
    SOUND_NEXT_FREQUENCY = 9,
    SOUND_NEXT_POSITION = 10,
    SOUND_NEXT_RADIUS = 11,
    SOUND_NEXT_VELOCITY = 12,
    SOUND_NEXT_COUNT = 13,
};

// Stream part data types.
enum {
    STREAM_DATA_DECODED = 0,
    STREAM_DATA_COMPRESSED = 2,
    STREAM_DATA_FROM_SOURCE = 3,
};

constexpr int STREAM_PART_MAX = 3;
// StreamWritePos of a ring never filled.
constexpr int STREAM_NEVER_FILLED = -800;

// One source of a stream handle with its own decoder.
struct STREAM_PART {
    // Passes after the first; -1 repeats endlessly between the loop points. Kept whole: as a byte a count
    // of 255 would loop endlessly and one of 200 play once.
    int LoopCount;
    int DataType;
    // The memory image of types 0 and 2 (owned), null for type 3.
    void* Data;
    uint64_t DataSize;
    // A memory stream over Data, or the caller's stream for type 3.
    DATA_STREAM Stream;
    int64_t LoopStartSample;
    // -1: the end of the part's data.
    int64_t LoopEndSample;
    SOUND_CONVERT_STATE Converter;
};

struct SOUND_HANDLE_RECORD {
    HANDLE_HEADER Header;
    HANDLE_LIST_NODE Node3D;
    int Is3D;
    int InPlaying3DList;
    HANDLE_LIST_NODE NodePlaying3D;
    int InPlayingList;
    HANDLE_LIST_NODE NodePlaying;
    int DeleteWhenStopped;
    HANDLE_LIST_NODE NodeDeleteWhenStopped;
    int KeepOnDeleteAll;
    int BufferCount;
    int Suspended[SOUND_BUFFER_MAX];
    int WasPlaying[SOUND_BUFFER_MAX];
    SOUND_BUFFER_RECORD Buffers[SOUND_BUFFER_MAX];
    WAVEFORMATEX Format;
    int Kind;
    int PlayType;
    int PcmSize;
    void* PcmData;
    int* PcmRefCount;
    // A WAVE image the handle's queued load reads and frees (made from raw PCM).
    void* OwnedImage;
    int CurrentBuffer;
    int ChannelVolume[SOUND_CHANNEL_VOLUMES];
    int Pan;
    int Frequency;
    VEC3 Position3D;
    float Radius3D;
    VEC3 Velocity3D;
    int PitchRateEnabled;
    float PitchRate;
    uint8_t NextPlaySet[SOUND_NEXT_COUNT];
    int NextPlayChannelVolume[SOUND_CHANNEL_VOLUMES];
    int NextPlayPan;
    int NextPlayFrequency;
    VEC3 NextPlayPosition3D;
    float NextPlayRadius3D;
    VEC3 NextPlayVelocity3D;
    // -1 after parameters of its own were set.
    int ReverbPreset;
    SOUND_REVERB_PARAM ReverbParam;
    // ---- Stream handles (HvSoundStream.cpp).
    int UnionSourceHandle;
    int UnionUserCount;
    int StreamBufferUser;
    int DeletePendingWhileShared;
    int StreamBufferSize;
    int StreamWritePos;
    int StreamFillBoundary;
    STREAM_PART Parts[STREAM_PART_MAX + 1];
    uint8_t PartClosesSource[STREAM_PART_MAX + 1];
    int PartCount;
    int CurrentPart;
    int PartLoopCounter;
    int64_t PartBytePos;
    int HasFileStreamPart;
    int64_t TotalSamples;
    int64_t PlayedBytePos;
    uint32_t LastPlayCursor;
    uint8_t StreamPrepared;
    uint8_t StreamEnded;
    uint8_t LoopSeamPending;
    uint8_t AllPartsPlayed;
    int64_t LoopSeamBytePos;
    int EndLoopRequested;
    uint32_t EndDataRingPos;
    uint32_t EndPlayCursor;
    int LoopSeamRingPos;
    int InStreamList;
    HANDLE_LIST_NODE StreamListNode;
};

struct SOFTSOUND_HANDLE_RECORD {
    HANDLE_HEADER Header;
    int IsPlayer;
    WAVEFORMATEX Format;
    // ---- Plain soft sounds: frames and their interleaved samples.
    int64_t SampleCount;
    void* Data;
    // ---- Players (HvSoundSoftPlayer.cpp).
    HANDLE_LIST_NODE PlayerListNode;
    int PlayerLinked;
    // Frames queued in Ring and not yet written into Buffer.
    int StockedSamples;
    RING_BUFFER Ring;
    int Suspended;
    int WasPlaying;
    // One second, looping; the byte counts below are whole frames.
    SOUND_BUFFER_RECORD Buffer;
    int BufferBytes;
    int WritePos;
    // Where the silence after the last real frame begins; -1 when none is pending.
    int SilenceStart;
    int SilencePlayCursor;
    // 1 once the play cursor has passed SilenceStart.
    int PlayedOut;
    int LeadBytes;
    int PlayerPlaying;
};

struct MUSIC_HANDLE_RECORD {
    HANDLE_HEADER Header;
    // 1 while it plays on DirectMusic; SeenPlaying once DirectMusic has reported it playing.
    int Playing;
    int SeenPlaying;
    int Volume;
    // The library's copy of the MIDI file.
    void* Data;
    uint64_t DataSize;
    // Milliseconds of the DirectMusic performance clock at the last play.
    int StartTime;
    // The DirectMusic segment made from Data; null in MCI mode.
    void* Segment;
};

// The background music and the MIDI layer's play state (HvSoundMusic.cpp, Windows/HvSoundMidiWin.cpp).
struct MUSIC_STATE {
    int PlayingHandle;
    int MciPlaying;
    int Loop;
    // 0 = none; BackgroundIsSound 1 when it is a sound handle, else a music handle.
    int BackgroundHandle;
    int BackgroundIsSound;
};

extern MUSIC_STATE MusicState;

// ---- Module state -----------------------------------------------------------------

// One of the beep's three rotating buffers: half a second of 16-bit mono at 44100 Hz.
struct BEEP_SLOT {
    SOUND_BUFFER_RECORD Buffer;
    int WritePos;
    int Phase;
    int Period;
    int16_t* Wave;
    int WaveBytes;
    int UnmutePending;
    int UnmuteTime;
    int StopPending;
    int StopTime;
};

constexpr int BEEP_SLOT_COUNT = 3;
constexpr int BEEP_BUFFER_FRAMES = 22050;
constexpr int BEEP_FILL_FRAMES = 5512;

struct SOUND_LISTENER {
    VEC3 Position;
    VEC3 Front;
    VEC3 Up;
    VEC3 Velocity;
    float ConeInnerAngle;
    float ConeOuterAngle;
    float ConeInnerVolume;
    float ConeOuterVolume;
    VEC3 Right;
};

// What the mixer owns and reads.
struct SOUND_SELF_MIXING_STATE {
    // Sound buffers are self-mixed so that capture passes can mix them.
    int CaptureMode;
    // The output (WASAPI, ASIO, waveOut) feeds the device through the mixer.
    int MixingOutputActive;
    // The device format, written by the output's start-up.
    WAVEFORMATEX Format;
    int ValidBits;
    int FloatOutput;
    int BigEndian;
    int FloatMixing;
    void* Scratch;
    int ScratchCapacity;
    uint64_t FramesMixed;
    int Limiting;
    float HeldGain;
    int ReleaseCounter;
    int ReleaseLength;
    int StartLead;
    int64_t PendingMix;
    POINTER_LIST_NODE ListHead;
    POINTER_LIST_NODE ListTail;
    LOCK_RECORD Lock;
};

enum SOUND_OUTPUT_KIND {
    SOUND_OUTPUT_NONE = 0,
    SOUND_OUTPUT_DIRECTSOUND = 1,
    SOUND_OUTPUT_XAUDIO2 = 2,
    SOUND_OUTPUT_WASAPI = 3,
    SOUND_OUTPUT_ASIO = 4,
    SOUND_OUTPUT_WAVEOUT = 5,
};

struct SOUND_OUTPUT_SETTINGS {
    int XAudio2;
    int DirectSoundFamily;
    int Asio;
    int WaveOut;
    int SoftwareBuffers;
    int AsioOptionsGiven;
    int AsioBufferSize;
    int AsioSampleRate;
    int AsioDriverIndex;
    int WaveOutOptionsGiven;
    int WaveOutBufferLength;
    int WaveOutSampleRate;
    int WasapiOptionsGiven;
    int WasapiExclusive;
    int64_t WasapiLatency;
    int WasapiSampleRate;
};

struct SOUND_MODULE_STATE {
    int Started;
    int OutputSampleRate;
    int MetreScaleSet;
    float MetreScale;
    SOUND_LISTENER Listener;
    HANDLE_LIST_NODE Handles3DHead, Handles3DTail;
    LOCK_RECORD Handles3DLock;
    HANDLE_LIST_NODE PlayingHead, PlayingTail;
    LOCK_RECORD PlayingLock;
    HANDLE_LIST_NODE StreamHead, StreamTail;
    LOCK_RECORD StreamLock;
    HANDLE_LIST_NODE PlayerHead, PlayerTail;
    HANDLE_LIST_NODE DeleteWhenStoppedHead, DeleteWhenStoppedTail;
    HANDLE_LIST_NODE Playing3DHead, Playing3DTail;
    LOCK_RECORD Playing3DLock;
    int LocksMade;
    int SoundFileHandle;
    int Create3D;
    int VolumeCurve;
    int MidiPlayMode;
    int PlayPositionFromMixCursor;
    SOUND_OUTPUT_SETTINGS Output;
    // The running output's kind, and the platform half of every buffer operation.
    int OutputKind;
    const SOUND_BUFFER_PLATFORM_OPS* BufferOps;
    SOUND_SELF_MIXING_STATE SelfMixing;
    int CreateDataType;
    int CreatePitchEnabled;
    float CreatePitchRate;
    float CreatePitchCents;
    int CreateTimeStretchEnabled;
    float CreateTimeStretchRate;
    int64_t CreateLoopStartMs, CreateLoopEndMs;
    int64_t CreateLoopStartSample, CreateLoopEndSample;
    int CreateIgnoreLoopInfo;
    int CreateDisabledDecoders;
    int CreateConvertOption1;
    int CreateConvertOption2;
    int BeepFrequency;
    int BeepOn;
    int BeepCurrent;
    BEEP_SLOT BeepSlots[BEEP_SLOT_COUNT];
    int CaptureOn;
    uint64_t CaptureFrames;
    HANDLE CaptureFile;
    // Work tables of the spectrum, one per transform size (index log2(n) - 1).
    void* SpectrumTables[16];
    int16_t SineTable[65536];
    int16_t Pcm8To16Table[256];
};

extern SOUND_MODULE_STATE SoundState;

// ---- Load parameters ----------------------------------------------------------------

struct SOUND_LOAD_PARAM {
    int KeepOnDeleteAll;
    int Is3D;
    int DataType;
    int PitchEnabled;
    float PitchRate;
    int TimeStretchEnabled;
    float TimeStretchRate;
    int64_t LoopAreaStartMs;
    int64_t LoopAreaStartSample;
    int64_t LoopAreaEndMs;
    int64_t LoopAreaEndSample;
    int IgnoreLoopInfo;
    int DisabledDecoders;
    int ConvertOption1;
    int ConvertOption2;
};

// ---- The sound system (HvSound.cpp) -------------------------------------------------

int Sound_InitializeSystem();
int Sound_TerminateSystem();
int Sound_StopBackgroundMusic();
int Sound_ProcessStreamSounds();
int Sound_ProcessSoftSoundPlayers();
int Sound_Update3DPlayingList();
int Sound_PrunePlayingList();
int Sound_DeleteStoppedAutoDeleteSounds();
int Sound_UpdateMusicPlayback();
int Sound_HandleOutputDeviceChange();
int Sound_SuspendSoundHandles(int pause);
int Sound_SuspendSoftSoundPlayers(int pause);
int Sound_Platform_OnMciNotify();

// The record of a sound handle after the sound-handle check, or null; with
// noWait a pending load is not waited for.
SOUND_HANDLE_RECORD* Sound_GetHandleRecord(int handle, int noWait);
SOUND_HANDLE_RECORD* Sound_GetHandleRecordNoOutputCheck(int handle, int noWait);
SOFTSOUND_HANDLE_RECORD* Sound_GetSoftSoundRecord(int handle);
int Sound_IsSelfMixing();
uint64_t Sound_MsToSamples(uint64_t rate, uint64_t milliseconds);
uint64_t Sound_SamplesToMs(uint64_t rate, uint64_t samples);
// Silence bytes (127 for 8-bit formats) into the writer's regions; bytes written.
uint32_t Sound_FillSilence(const WAVEFORMATEX* format, STREAM_WRITER* writer, uint32_t bytes);

// ---- Play preparation (HvSoundPlay.cpp) -----------------------------------------------

int Sound_AddHandle(int is3D, int keepOnDeleteAll, int async);
void Sound_InitHandleSettings(SOUND_HANDLE_RECORD* record);
int Sound_PrepareNextBuffer(SOUND_HANDLE_RECORD* record, int restart);
// Halts every buffer of the handle and clears its focus-pause marks; -1 when a state cannot be read.
int Sound_StopHandleBuffers(SOUND_HANDLE_RECORD* record);
// Hands a buffer the handle's settings, one-shot next-play values first.
void Sound_ApplyPlaySettings(SOUND_HANDLE_RECORD* record, SOUND_BUFFER_RECORD* buffer);

// ---- Settings and queries (HvSoundSettings.cpp, HvSoundQuery.cpp) -----------------------

// Internal levels (1/100 dB) and pans from the 0..255 scales.
int Sound_VolumeFrom255(int volume);
int Sound_PanFrom255(int pan);
// Samples of the whole handle; with noWait a pending load is not waited for.
int64_t Sound_GetTotalSamples(int handle, int noWait);

// ---- 3D sound (HvSound3D.cpp) ---------------------------------------------------------------

// Marks every 3D buffer changed after a listener change; playing ones are committed at once.
int Sound_Mark3DChangedAll();

// ---- Stream handles (HvSoundStream.cpp) ------------------------------------------------------

int AddSreamSound(SOUND_LOAD_PARAM* param, DATA_STREAM* stream, int loopCount, int handle, int dataType,
                  int* mayClose, int unionHandle, int noWait);
int Sound_AddStreamPartFromFileWithParam(SOUND_LOAD_PARAM* param, const wchar_t* path, int loopCount,
                                         int handle, int dataType, int unionHandle, int noWait);
int Sound_AddStreamPartFromMemImageWithParam(SOUND_LOAD_PARAM* param, const void* image, size_t size,
                                             int loopCount, int handle, int dataType, int unionHandle, int noWait);
int Sound_SetupStreamPlayback(int handle, int noWait);
int Sound_SetupStreamPlaybackWaiting(int handle);
// 0, or -1 when nothing was to be done.
int Sound_RefillStream(int handle, int noWait);
int Sound_UpdateStreamPlayPosition(int handle, int cursor, int noWait);
int Sound_AdvanceStreamPart(SOUND_HANDLE_RECORD* record, STREAM_WRITER* writer, uint32_t playCursor);
int Sound_StopStreamSound(int handle, int endLoopOnly);
int Sound_ConvertToStreamHandle(int handle);
int Sound_ReadWholeStream(DATA_STREAM* stream, void** block, size_t* size);
// The buffer a stream plays through (its own or its union handle's); with
// takeOver another handle using it is stopped, without it -1 is returned.
int Sound_GetActiveBuffer(int handle, SOUND_HANDLE_RECORD* record, SOUND_BUFFER_RECORD** buffer, int takeOver);
int Sound_IsStreamPlaying(int handle);
int64_t Sound_GetStreamPlayPosition(int handle);
int64_t Sound_GetStreamPlayPositionMs(int handle);
// Releases the parts and leaves the union; 1 keeps the block while other handles share its ring.
int Sound_ReleaseStreamHandle(SOUND_HANDLE_RECORD* record);
int Sound_SetStreamPlayPositionCore(uint64_t bytes, int handle, int noWait);
int Sound_SetStreamPlayPosition(uint64_t bytes, int handle);
int Sound_SetStreamPlayPositionMs(int64_t milliseconds, int handle);
int Sound_SetLoopStartSample(int64_t sample, int handle, int noWait);
int Sound_SetLoopEndSample(int64_t sample, int handle, int noWait);
int Sound_SetLoopAreaSamples(int64_t start, int64_t end, int handle, int noWait);
int Sound_SetLoopAreaMs(int64_t start, int64_t end, int handle, int noWait);
int Sound_SetLoopStartMs(int64_t milliseconds, int handle, int noWait);
int Sound_SetLoopEndMs(int64_t milliseconds, int handle, int noWait);
// 0 with the stream buffer prepared and set, 1 when it plays and restart is 0.
int Sound_PrepareStreamPlay(int handle, SOUND_HANDLE_RECORD* record, int playType, int restart,
                            SOUND_BUFFER_RECORD** buffer);

// ---- The mixer (HvSoundMix.cpp) --------------------------------------------------------

int Sound_MixSelfMixingOutput(void* left, void* right, uint32_t stride, uint32_t frames);
// Sets the release length from the mixer's device rate (the output rate when none is stored).
void Sound_ResetLimiter();

// ---- Sound buffers (HvSoundBuffer.cpp) -------------------------------------------------

SOUND_WAVE_DATA* Sound_AllocWaveData(int size, int stereoCopy);
SOUND_WAVE_DATA* Sound_AddRefWaveData(SOUND_WAVE_DATA* data);
int Sound_ReleaseWaveData(SOUND_WAVE_DATA* data);
float Sound_DecibelToLinear(float db);
float Sound_LinearToDecibel(float factor);
int Sound_AllocMixingScratch(int floatMixing, int frames);
uint32_t Sound_ReadConverterIntoWriter(STREAM_WRITER* writer, SOUND_CONVERT_STATE* converter, uint32_t count);

int SoundBuffer_Create(SOUND_BUFFER_RECORD* buffer, uint32_t size, const WAVEFORMATEX* format,
                       const SOUND_BUFFER_RECORD* source, int is3D);
int SoundBuffer_Duplicate(SOUND_BUFFER_RECORD* buffer, const SOUND_BUFFER_RECORD* source, int is3D);
int SoundBuffer_Release(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_IsUsable(const SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_IsPlaying(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_CheckReverbTail(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Start(SOUND_BUFFER_RECORD* buffer, int loop);
int SoundBuffer_Halt(SOUND_BUFFER_RECORD* buffer, int cutTail);
int SoundBuffer_GetPlayPosition(SOUND_BUFFER_RECORD* buffer, uint32_t* play, uint32_t* write);
int SoundBuffer_SetPlayPosition(SOUND_BUFFER_RECORD* buffer, uint32_t bytes);
int SoundBuffer_LockRegion(SOUND_BUFFER_RECORD* buffer, uint32_t offset, uint32_t size, void** region1,
                           uint32_t* size1, void** region2, uint32_t* size2);
int SoundBuffer_UnlockRegion(SOUND_BUFFER_RECORD* buffer, void* region1, uint32_t size1, void* region2,
                             uint32_t size2);
int SoundBuffer_ChangeFrequency(SOUND_BUFFER_RECORD* buffer, int hz);
int SoundBuffer_GetFrequency(SOUND_BUFFER_RECORD* buffer, int* hz);
int SoundBuffer_ChangePan(SOUND_BUFFER_RECORD* buffer, int pan);
int SoundBuffer_GetPan(SOUND_BUFFER_RECORD* buffer, int* pan);
int SoundBuffer_ChangeChannelVolume(SOUND_BUFFER_RECORD* buffer, int channel, int volume);
int SoundBuffer_ChangeVolumeAllChannels(SOUND_BUFFER_RECORD* buffer, int volume);
int SoundBuffer_GetChannelVolume(SOUND_BUFFER_RECORD* buffer, int channel, int* volume);
int SoundBuffer_ApplyVolumePan(SOUND_BUFFER_RECORD* buffer);
int SoundBuffer_Change3DPosition(SOUND_BUFFER_RECORD* buffer, VEC3 position);
int SoundBuffer_Change3DVelocity(SOUND_BUFFER_RECORD* buffer, VEC3 velocity);
int SoundBuffer_Change3DRadius(SOUND_BUFFER_RECORD* buffer, float radius);
int SoundBuffer_Change3DInnerRadius(SOUND_BUFFER_RECORD* buffer, float radius);
int SoundBuffer_Change3DConeAngles(SOUND_BUFFER_RECORD* buffer, float inner, float outer);
int SoundBuffer_Change3DConeVolumes(SOUND_BUFFER_RECORD* buffer, float inner, float outer);
int SoundBuffer_Change3DOrientation(SOUND_BUFFER_RECORD* buffer, VEC3 target, VEC3 up);
int SoundBuffer_Commit3DChanges(SOUND_BUFFER_RECORD* buffer, int force);
// The reverb of a 3D buffer: -1 for another buffer, 0 untouched under capture mixing (it has no reverb).
int SoundBuffer_Change3DReverbPreset(SOUND_BUFFER_RECORD* buffer, int preset);
int SoundBuffer_Change3DReverbParam(SOUND_BUFFER_RECORD* buffer, const SOUND_REVERB_PARAM* param);
// The library's own distance, cone and pan calculation, then the volume and pan.
int Sound_Commit3DOwn(SOUND_BUFFER_RECORD* buffer);
// One level and one pan (1/100 dB, -10000..10000) for a buffer with one volume and pan control.
void Sound_FoldVolumePan(const SOUND_BUFFER_RECORD* buffer, int* volume, int* pan);
// The pan mapping of the mixer: -1..1 from -10000..10000.
float Sound_PanToFactor(int pan);
int SoundBuffer_ResampleLinear(const void* source, int sourceLength, void* destination, int destinationCount,
                               int sourceChannels, int sourceBits, int destinationBits, float step, int loop,
                               int* endFrame, float* position, int* ended, int* written);

// ---- Loading (HvSoundLoad.cpp) ----------------------------------------------------------

void Sound_InitLoadParam(SOUND_LOAD_PARAM* param);
int Sound_LoadFileWithParam(const SOUND_LOAD_PARAM* param, const wchar_t* path, int bufferCount, int unionHandle,
                            int async, int noWait);
int Sound_LoadFromMemImageWithParam(const SOUND_LOAD_PARAM* param, int create, int handle, const void* image,
                                    size_t size, int bufferCount, int unionHandle, int async, int noWait);
int Sound_LoadIntroLoopFileWithParam(const SOUND_LOAD_PARAM* param, const wchar_t* intro, const wchar_t* loop,
                                     int async);
int Sound_LoadIntroLoopMemImageWithParam(const SOUND_LOAD_PARAM* param, const void* intro, size_t introSize,
                                         const void* loop, size_t loopSize, int async);
int Sound_LoadIntroLoopFileCore(const SOUND_LOAD_PARAM* param, int handle, const wchar_t* intro, const wchar_t* loop,
                                int noWait);
int Sound_LoadIntroLoopMemImageCore(const SOUND_LOAD_PARAM* param, int handle, const void* intro, size_t introSize,
                                    const void* loop, size_t loopSize, int noWait);
// The WAVE format record as files carry it, and the longest header written with it.
constexpr uint32_t SOUND_WAVE_FORMAT_BYTES = 18;
constexpr uint32_t SOUND_WAVE_HEADER_MAX = 64 + SOUND_WAVE_FORMAT_BYTES;
uint32_t Sound_WriteWaveHeader(uint8_t* out, const void* format, uint32_t formatSize, uint64_t dataSize);
int Sound_MakeWaveImage(void** image, size_t* imageSize, const void* format, uint32_t formatSize,
                        const void* data, uint64_t dataSize);
int Sound_CreateHandleBuffers(const WAVEFORMATEX* format, uint32_t byteSize, int kind, int count, int handle,
                              int sourceHandle, int noWait);

// ---- Soft sounds and players (HvSoundSoft.cpp, HvSoundSoftPlayer.cpp) -----------------------

int Sound_MakeSoftSound(int channels, int bits, int rate, int64_t sampleCount, int isFloat);
int Sound_CreateSoftSound(int isPlayer, int channels, int bits, int rate, int64_t sampleCount, int isFloat,
                          int formatOf, int async);
int Sound_SetupSoftSound(int handle, int isPlayer, int channels, int bits, int rate, int isFloat,
                         int64_t sampleCount);
int Sound_LoadSoftSoundWithParam(const SOUND_LOAD_PARAM* param, const wchar_t* path, const void* image,
                                 size_t imageSize, int async);
int Sound_CopySoftSoundPcmToFloat(int source, int target);
int Sound_CopySoftSoundFloatToPcm(int source, int target);
int Sound_CopySoftSoundData(int source, int target);
int64_t Sound_SaturateSample(float v, float scale, float offset, int64_t low, int64_t high);
bool Sound_WritePcmSample(uint8_t* out, int bits, int64_t v);
int64_t Sound_FloatToPcmValue(float v, int bits);
// The plain soft sound (not a player) of the handle, or null; waits for a pending load unless noWait.
SOFTSOUND_HANDLE_RECORD* Sound_GetPlainSoftSound(int handle, int noWait);
void Sound_FreeSpectrumTables();
// The player's buffer set-up after its format is set.
int Sound_SetupSoftSoundPlayer(SOFTSOUND_HANDLE_RECORD* player);
int Sound_RefillSoftSoundPlayer(SOFTSOUND_HANDLE_RECORD* player);
// Resampling and time-stretching between two plain soft sounds of one format.
int Sound_ResampleSoftSound(int source, int destination);
int Sound_TimeStretchSoftSound(int source, int destination);

// Loads the soft sound, changed in pitch and length by the load parameters, into the handle;
// 0 or the failed step negated (HvSoundLoadPitch.cpp).
int Sound_LoadWithPitchAndTimeStretch(int handle, const SOUND_LOAD_PARAM* param, int source, int bufferCount,
                                      int noWait);

// ---- Loop files and tags (HvSoundTag.cpp) --------------------------------------------------

// The side-car loop file's name: the path up to its last "." then "_loop.txt"; -1 when it does not fit.
int Sound_MakeLoopTextFileName(const wchar_t* path, wchar_t* out, size_t capacity);
int Sound_ParseLoopText(const void* data, size_t size, int* start, int* end);
int Sound_ReadLoopTextFile(const wchar_t* path, int* start, int* end);

// Where the tag texts go (each cut to its buffer) and the picture's graph (null: pictures are skipped).
struct ID3_FIELD {
    char* Buffer;
    size_t Size;
};
enum { TAG_TITLE, TAG_ARTIST, TAG_ALBUM, TAG_YEAR, TAG_COMMENT, TAG_TRACK, TAG_GENRE, TAG_FIELD_COUNT };
struct ID3_OUT {
    ID3_FIELD Fields[TAG_FIELD_COUNT];
    int* Picture;
};
int Sound_ReadID3Tags(const DATA_STREAM* stream, ID3_OUT* out);

// ---- The beep (HvSoundBeep.cpp) ---------------------------------------------------------------

int Sound_CreateBeepBuffers();
int Sound_EndBeep();
int Sound_FillBeepSlot(int slot);
// Keeps the playing slots filled and runs the pending mutes; the caller holds the "Sound" type lock.
int Sound_ProcessBeep();

// ---- Music (HvSoundMusic.cpp) and its MIDI platform half (Windows/HvSoundMidiWin.cpp) --------

MUSIC_HANDLE_RECORD* Music_GetRecord(int handle, int noWait);
int Music_CreateFromFile(const wchar_t* path, int async);
int Music_CreateFromMemImage(const void* image, size_t size, int async);
int Music_LoadFileIntoHandle(int handle, const wchar_t* path, int noWait);
int Music_LoadImageIntoHandle(int handle, const void* image, size_t size, int noWait);
int Music_Platform_CreateSegment(MUSIC_HANDLE_RECORD* music);
int Music_Platform_ReleaseSegment(MUSIC_HANDLE_RECORD* music);
// 0 when it plays; the MCI path may fall back to a sound handle it makes the background music.
int Music_Platform_Play(int handle, MUSIC_HANDLE_RECORD* music, int playType);
int Music_Platform_Stop(MUSIC_HANDLE_RECORD* music);
int Music_Platform_IsPlaying(MUSIC_HANDLE_RECORD* music);
int Music_Platform_Update(MUSIC_HANDLE_RECORD* music);
int64_t Music_Platform_GetPositionMs(MUSIC_HANDLE_RECORD* music);
int64_t Music_Platform_GetMciPositionMs();
int Music_Platform_SetVolume(int volume);
// DirectMusic for MIDI modes 1 and 2: the loader and performance (0, or 1 when
// they cannot be made and MCI plays instead), then, over the running
// DirectSound output, its audio (0 or -1).
int Music_Platform_CreateDirectMusic();
int Music_Platform_InitDirectMusic();
int Music_Platform_End();

// ---- Capture (HvSoundCapture.cpp) --------------------------------------------------------

int SoundBuffer_MixIntoCapture(SOUND_BUFFER_RECORD* buffer, uint32_t frames, int16_t* block);
int Sound_EndSoundCapture();

// ---- Windows half (Windows/HvSoundWin.cpp and the output files) ---------------------------

int Sound_Platform_StartOutput();
int Sound_Platform_EndOutput();
// Makes the audio device enumerator ahead, silently, while start-up waits for the graphics device: the first
// one of a process loads the audio driver that every output kind sits on. The output start takes it over.
void Sound_Platform_PrepareOutput();
// Releases an enumerator made ahead that no output start took.
void Sound_Platform_DiscardPreparedOutput();
int Sound_Platform_StartStreamThread();
int Sound_Platform_StopStreamThread();
int Sound_Platform_RestartOutputIfDeviceChanged();
int Sound_Platform_IsOutputReady();
// The listener of SoundState handed to an output that calculates 3D itself; 0.
int Sound_Platform_SetListenerPose();
int Sound_Platform_SetListenerVelocity(VEC3 velocity);
int Sound_Platform_SetListenerConeAngles(float inner, float outer);
int Sound_Platform_SetListenerConeVolumes(float inner, float outer);
// The 3D calculation's listener at its start values; every output start sets it.
void Sound_Platform_ResetListener();
// The reverb values on the buffer's own reverb, where the output has one; 0 or -1.
int SoundBuffer_Platform_SetReverbParam(SOUND_BUFFER_RECORD* buffer, const SOUND_REVERB_PARAM* param);
// A preset of the output's table on the buffer's own reverb; 0 or -1.
int SoundBuffer_Platform_SetReverbPreset(SOUND_BUFFER_RECORD* buffer, int preset);
// Copies the output's values of a preset (nothing for a null record); -1 when the output has no presets.
int Sound_Platform_GetReverbPresetParam(SOUND_REVERB_PARAM* param, int preset);
// The WASAPI clock: position and frequency; -1 when there is none.
int Sound_Platform_GetWasapiClock(uint64_t* position, uint64_t* frequency);

} // namespace Harvo

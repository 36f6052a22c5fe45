// Sound converter: turns one sound stream (a file or a memory block) into PCM,
// whole or piece by piece, through the first back-end that takes the stream.
// The front end and the WAVE / RF64 reader live here; Ogg and the platform
// decoders add their back-ends to the same table.
#pragma once

#include "HvFile.h"

#include <mmreg.h>

struct IMFByteStream;

namespace Harvo {

enum SOUND_CONVERT_KIND {
    SOUND_CONVERT_KIND_WAVE = 0,
    SOUND_CONVERT_KIND_VORBIS = 1,
    SOUND_CONVERT_KIND_OPUS = 2,
    SOUND_CONVERT_KIND_ACM = 3,
    SOUND_CONVERT_KIND_DIRECTSHOW = 4,
    SOUND_CONVERT_KIND_MF = 5,
    SOUND_CONVERT_KIND_COUNT = 6,
};

// Decoder-skip bits of SoundConvert_Setup.
enum {
    SOUND_CONVERT_SKIP_WAVE = 1,
    SOUND_CONVERT_SKIP_VORBIS = 2,
    SOUND_CONVERT_SKIP_OPUS = 4,
    SOUND_CONVERT_SKIP_ACM_WAVE = 8,
    SOUND_CONVERT_SKIP_ACM_MP3 = 16,
    SOUND_CONVERT_SKIP_DIRECTSHOW = 32,
    SOUND_CONVERT_SKIP_MF = 64,
};

constexpr int SOUND_CONVERT_AREA_BYTES = 1024;

struct SOUND_CONVERT_STATE {
    int Initialized;
    // Set once a read delivered fewer bytes than asked for; a carried-out seek clears it.
    int AtEnd;
    int Kind;
    DATA_STREAM Stream;
    int64_t DataStart;
    int64_t DataSize;
    WAVEFORMATEX OutFormat;
    alignas(8) uint8_t BackendArea[SOUND_CONVERT_AREA_BYTES];
    uint8_t* ConvertBuffer;
    int64_t ConvertBufferSize;
    int64_t ValidBytes;
    int64_t ReadOffset;
    int64_t Position;
    int64_t StartPosition;
    int VorbisBytesPerSample;
    int VorbisSwitch;
};

// The operations every back-end offers; the set-up fills the state's back-end
// area, the decode step refills the conversion buffer from its start.
struct SOUND_CONVERT_OPS {
    int (*Setup)(SOUND_CONVERT_STATE* state);
    // 0, or -1 at the end of the data.
    int (*DecodeStep)(SOUND_CONVERT_STATE* state);
    int (*Seek)(SOUND_CONVERT_STATE* state, uint64_t sample);
    int64_t (*GetTotalBytes)(SOUND_CONVERT_STATE* state);
    // Null for a kind that knows no loop points.
    int (*GetLoopRange)(SOUND_CONVERT_STATE* state, int64_t* start, int64_t* end);
    void (*Release)(SOUND_CONVERT_STATE* state);
};

int SoundConvert_InitializeSystem();
int SoundConvert_TerminateSystem();
int SoundConvert_IsSystemStarted();

int SoundConvert_Setup(SOUND_CONVERT_STATE* state, const DATA_STREAM* stream, int flags, int vorbisBytesPerSample,
                       int vorbisSwitch);
// Bytes copied; fewer than asked sets the end flag.
int64_t SoundConvert_ReadData(SOUND_CONVERT_STATE* state, void* buffer, uint64_t size);
int SoundConvert_IsAtEnd(const SOUND_CONVERT_STATE* state);
int SoundConvert_SeekToSample(SOUND_CONVERT_STATE* state, uint64_t sample);
int SoundConvert_SetStartSample(SOUND_CONVERT_STATE* state, uint64_t sample);
// A new block of the whole PCM (the caller frees it with Memory_Free); 0 or -1.
int SoundConvert_DecodeAll(SOUND_CONVERT_STATE* state, WAVEFORMATEX* format, void** data, int64_t* size);
int SoundConvert_GetLoopRange(SOUND_CONVERT_STATE* state, int64_t* start, int64_t* end);
int64_t SoundConvert_GetTotalBytes(SOUND_CONVERT_STATE* state);
int SoundConvert_GetOutFormat(const SOUND_CONVERT_STATE* state, WAVEFORMATEX* out);
int SoundConvert_Release(SOUND_CONVERT_STATE* state);

// The WAVE / RF64 reader (kind 0).
extern const SOUND_CONVERT_OPS SoundConvertWaveOps;
int SoundConvert_WaveSetup(SOUND_CONVERT_STATE* state);
int SoundConvert_WaveDecodeStep(SOUND_CONVERT_STATE* state);
int SoundConvert_WaveSeek(SOUND_CONVERT_STATE* state, uint64_t sample);
int64_t SoundConvert_WaveGetTotalBytes(SOUND_CONVERT_STATE* state);
int SoundConvert_WaveGetLoopRange(SOUND_CONVERT_STATE* state, int64_t* start, int64_t* end);
void SoundConvert_WaveRelease(SOUND_CONVERT_STATE* state);
// 1 when the WAVE reader hands out the file's own integer PCM (a whole decode reads it in one go).
int SoundConvert_WaveIsPlainPcm(const SOUND_CONVERT_STATE* state);
// 1 when the stream is a RIFF or RF64 WAVE file whose chunks end without a
// data chunk; the stream is left anywhere.
int SoundConvert_WaveLacksData(SOUND_CONVERT_STATE* state);

// The Ogg Vorbis (kind 1) and Ogg Opus (kind 2) back-ends.
extern const SOUND_CONVERT_OPS SoundConvertVorbisOps;
extern const SOUND_CONVERT_OPS SoundConvertOpusOps;
int SoundConvert_VorbisSetup(SOUND_CONVERT_STATE* state);
int SoundConvert_VorbisDecodeStep(SOUND_CONVERT_STATE* state);
int SoundConvert_VorbisSeek(SOUND_CONVERT_STATE* state, uint64_t sample);
int64_t SoundConvert_VorbisGetTotalBytes(SOUND_CONVERT_STATE* state);
int SoundConvert_VorbisGetLoopRange(SOUND_CONVERT_STATE* state, int64_t* start, int64_t* end);
void SoundConvert_VorbisRelease(SOUND_CONVERT_STATE* state);
int SoundConvert_OpusSetup(SOUND_CONVERT_STATE* state);
int SoundConvert_OpusDecodeStep(SOUND_CONVERT_STATE* state);
int SoundConvert_OpusSeek(SOUND_CONVERT_STATE* state, uint64_t sample);
int64_t SoundConvert_OpusGetTotalBytes(SOUND_CONVERT_STATE* state);
void SoundConvert_OpusRelease(SOUND_CONVERT_STATE* state);

// The Audio Compression Manager back-end (kind 3): compressed WAVE formats and MPEG audio.
extern const SOUND_CONVERT_OPS SoundConvertAcmOps;

// One parsed MPEG audio frame header.
struct MPEG_FRAME_INFO {
    uint8_t Layer;           // 0 Layer I, 1 Layer II, 2 Layer III
    uint8_t Version;         // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    uint8_t BitRateIndex;
    uint8_t SampleRateIndex;
    uint8_t Padding;
    uint8_t Channels;
    int32_t SampleRate;      // Hz
    int32_t BitRate;         // kbit/s, 0 for free format
    int32_t FrameLength;     // bytes
    int32_t SamplesPerFrame;
};

// 0, -1 for an invalid header, -2 when the bytes are no frame sync.
int SoundConvert_ParseMpegFrameHeader(const uint8_t h[4], MPEG_FRAME_INFO* info);
// Bytes of the ID3v2 tag the 10 bytes begin (footer included), 0 when they begin none.
int64_t SoundConvert_Id3v2TagSize(const uint8_t head[10]);
// 1 when the frame header read at frameAt (frameBytes of it) ends past the
// stream's length, or a tag (frameAt above 0) has no header behind it.
int SoundConvert_IsMpegCutInFirstFrame(const uint8_t frame[4], size_t frameBytes, int64_t frameAt, int64_t length);

// What an encoder's own first frame says: such a frame (a Xing or Info
// header) carries no sound, and a LAME-style tag behind it gives the samples
// the encoder put in front of the sound and behind it.
struct MPEG_INFO_FRAME {
    int32_t EncoderDelay;    // samples, -1 when no tag gives them
    int32_t EncoderPadding;  // samples, -1 when no tag gives them
};
// Samples every Layer III decoder's filter banks put in front of the sound.
constexpr int32_t MPEG_DECODER_DELAY = 529;
// 1 when the frame of frameBytes bytes (its header first) is an encoder's info
// frame, with what it tells; 0 when it is a frame of sound.
int SoundConvert_ReadMpegInfoFrame(const uint8_t* frame, size_t frameBytes, MPEG_INFO_FRAME* out);

int SoundConvert_LoadAcm();
int SoundConvert_UnloadAcm();
int SoundConvert_AcmSetupWave(SOUND_CONVERT_STATE* state);
int SoundConvert_AcmSetupMp3(SOUND_CONVERT_STATE* state);
int SoundConvert_AcmDecodeStep(SOUND_CONVERT_STATE* state);
int SoundConvert_AcmSeek(SOUND_CONVERT_STATE* state, uint64_t sample);
int64_t SoundConvert_AcmGetTotalBytes(SOUND_CONVERT_STATE* state);
void SoundConvert_AcmRelease(SOUND_CONVERT_STATE* state);
// Test access: the main (0) or second (1) conversion stream handle of an ACM state.
void* SoundConvert_AcmStreams(SOUND_CONVERT_STATE* state, int second);

// The memory-block back-end (kind 4): a decoder that runs to the end inside
// its set-up collects the PCM in one block, which the converter then serves.
extern const SOUND_CONVERT_OPS SoundConvertMemoryOps;
int SoundConvert_MemoryBegin(SOUND_CONVERT_STATE* state, int64_t compressedSize);
int SoundConvert_MemoryAppend(SOUND_CONVERT_STATE* state, const void* bytes, int64_t count);
int SoundConvert_MemoryFinish(SOUND_CONVERT_STATE* state, const WAVEFORMATEX* format);
int SoundConvert_MemoryDecodeStep(SOUND_CONVERT_STATE* state);
int SoundConvert_MemorySeek(SOUND_CONVERT_STATE* state, uint64_t sample);
int64_t SoundConvert_MemoryGetTotalBytes(SOUND_CONVERT_STATE* state);
void SoundConvert_MemoryRelease(SOUND_CONVERT_STATE* state);

// The DirectShow decoder of MPEG audio: the whole source decoded at set-up
// into the memory block (kind 4); 0, or -1 with its message logged.
int SoundConvert_SetupDirectShowMp3(SOUND_CONVERT_STATE* state);

// The Media Foundation back-end (kind 5): whatever the platform's source reader decodes.
extern const SOUND_CONVERT_OPS SoundConvertMFOps;
int SoundConvert_MFSetup(SOUND_CONVERT_STATE* state);
int SoundConvert_MFDecodeStep(SOUND_CONVERT_STATE* state);
int SoundConvert_MFSeek(SOUND_CONVERT_STATE* state, uint64_t sample);
int64_t SoundConvert_MFGetTotalBytes(SOUND_CONVERT_STATE* state);
void SoundConvert_MFRelease(SOUND_CONVERT_STATE* state);
// The back-end's byte stream over a stream of the given length, and its read thread.
IMFByteStream* SoundConvert_CreateMFByteStream(const DATA_STREAM* stream, uint64_t length);
HRESULT SoundConvert_StartMFByteStreamThread(IMFByteStream* byteStream);
// Milliseconds each read or seek of the platform's reader may take before the
// converter gives the reader up (tests shorten it).
extern uint32_t SoundConvertMFCallLimit;

// Comments of an Ogg Vorbis stream (the caller opens and closes it): the
// count, or the name and value of one in the application's code; -1 on failure.
int GetOggCommentNum(DATA_STREAM* stream);
int GetOggComment(DATA_STREAM* stream, int index, char* name, int nameSize, char* value, int valueSize);

// Theora start-up hook of the movie decoder, run at library start-up.
int Theora_Initialize();

} // namespace Harvo

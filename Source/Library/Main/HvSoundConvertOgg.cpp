// Ogg Vorbis (kind 1) and Ogg Opus (kind 2) back-ends of the sound converter,
// and the Ogg comment readers. vorbisfile and opusfile decode; this file lets
// them read the converter's DATA_STREAM, announces the output format, reads
// the loop comments of a Vorbis stream and converts comment text into the
// application's character code. The records live in the back-end area.
// Calls: HvNumText, libvorbis, opusfile.
#include "HvSoundConvert.h"
#include "HvChar.h"
#include "HvLog.h"
#include "HvNumText.h"
#include "HvString.h"

#include <opusfile.h>
// The header's own callback tables are not used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

namespace Harvo {

namespace {

constexpr int OGG_CONVERT_BUFFER_BYTES = 4096;
// Holes (lost or damaged pages) a decode step skips in a row before it takes the data as ended.
constexpr int OGG_HOLES_SKIPPED = 1024;

struct SOUND_CONVERT_VORBIS_STATE {
    int Opened;
    OggVorbis_File Decoder;
    int BytesPerSample;
    int64_t LoopStart;
    int64_t LoopEnd;
    // The leading links of a chain that keep the first link's format: the sound.
    int Links;
};

struct SOUND_CONVERT_OPUS_STATE {
    int Opened;
    OggOpusFile* Decoder;
    int64_t BlockSize;
    // For each output channel the decoded one it takes, or null when the orders agree.
    const uint8_t* WaveOrder;
    int Links;
};

// The surround mapping of Opus decodes in Vorbis order (5.1: L C R Ls Rs
// LFE); a WAVE sound has its channels in speaker-bit order (L R C LFE Ls Rs).
// Row n - 3 serves n channels.
const uint8_t OPUS_TO_WAVE_ORDER[6][8] = {
    {0, 2, 1},                   // L R C
    {0, 1, 2, 3},                // L R Ls Rs
    {0, 2, 1, 3, 4},             // L R C Ls Rs
    {0, 2, 1, 5, 3, 4},          // L R C LFE Ls Rs
    {0, 2, 1, 6, 5, 3, 4},       // L R C LFE Cs Sl Sr
    {0, 2, 1, 7, 5, 6, 3, 4},    // L R C LFE Rl Rr Sl Sr
};

void ToWaveOrder(int16_t* samples, int frames, int channels, const uint8_t* order)
{
    int16_t frame[8];
    for (int i = 0; i < frames; i++, samples += channels) {
        memcpy(frame, samples, static_cast<size_t>(channels) * sizeof(int16_t));
        for (int c = 0; c < channels; c++) samples[c] = frame[order[c]];
    }
}

// A sound has one format: a chain plays while its links keep the first link's
// rate and channels, and ends before the first link that changes them.
bool SameVorbisFormat(const vorbis_info* info, const WAVEFORMATEX* format)
{
    return info != nullptr && info->channels == format->nChannels && info->rate == long(format->nSamplesPerSec);
}

const uint8_t* OpusWaveOrder(const OpusHead* head)
{
    bool surround = head->mapping_family == 1 && head->channel_count >= 3 && head->channel_count <= 8;
    return surround ? OPUS_TO_WAVE_ORDER[head->channel_count - 3] : nullptr;
}

bool SameOpusFormat(const OpusHead* head, const WAVEFORMATEX* format, const uint8_t* waveOrder)
{
    return head != nullptr && head->channel_count == format->nChannels && OpusWaveOrder(head) == waveOrder;
}

void LogChangedLink(const wchar_t* codec, int link, int links)
{
    Log_AddFormat(L"%s: link %d of %d changes the rate or the channels; the sound ends before it\n", codec, link + 1,
                  links);
}

static_assert(sizeof(SOUND_CONVERT_VORBIS_STATE) <= SOUND_CONVERT_AREA_BYTES, "the Vorbis record fits the area");
static_assert(sizeof(SOUND_CONVERT_OPUS_STATE) <= SOUND_CONVERT_AREA_BYTES, "the Opus record fits the area");

SOUND_CONVERT_VORBIS_STATE* VorbisOf(SOUND_CONVERT_STATE* state)
{
    return reinterpret_cast<SOUND_CONVERT_VORBIS_STATE*>(state->BackendArea);
}

SOUND_CONVERT_OPUS_STATE* OpusOf(SOUND_CONVERT_STATE* state)
{
    return reinterpret_cast<SOUND_CONVERT_OPUS_STATE*>(state->BackendArea);
}

// ---- Stream callbacks: the data source is the DATA_STREAM ------------------------------------

size_t VorbisStreamRead(void* buffer, size_t size, size_t count, void* source)
{
    if (source == nullptr) return static_cast<size_t>(-1);
    const DATA_STREAM* s = static_cast<const DATA_STREAM*>(source);
    return s->Ops.Read(buffer, size, count, s->Stream);
}

int VorbisStreamSeek(void* source, ogg_int64_t offset, int origin)
{
    if (source == nullptr) return -1;
    const DATA_STREAM* s = static_cast<const DATA_STREAM*>(source);
    return s->Ops.Seek(s->Stream, offset, origin);
}

// The stream is the converter's caller's; nothing is closed.
int StreamClose(void*)
{
    return 0;
}

long VorbisStreamTell(void* source)
{
    if (source == nullptr) return -1;
    const DATA_STREAM* s = static_cast<const DATA_STREAM*>(source);
    return static_cast<long>(s->Ops.Tell(s->Stream));
}

int OpusStreamRead(void* source, unsigned char* buffer, int bytes)
{
    if (source == nullptr) return -1;
    const DATA_STREAM* s = static_cast<const DATA_STREAM*>(source);
    return static_cast<int>(s->Ops.Read(buffer, 1, static_cast<size_t>(bytes), s->Stream));
}

int OpusStreamSeek(void* source, opus_int64 offset, int origin)
{
    if (source == nullptr) return -1;
    const DATA_STREAM* s = static_cast<const DATA_STREAM*>(source);
    return s->Ops.Seek(s->Stream, offset, origin);
}

opus_int64 OpusStreamTell(void* source)
{
    if (source == nullptr) return -1;
    const DATA_STREAM* s = static_cast<const DATA_STREAM*>(source);
    return s->Ops.Tell(s->Stream);
}

const ov_callbacks VorbisCallbacks = {VorbisStreamRead, VorbisStreamSeek, StreamClose, VorbisStreamTell};
const OpusFileCallbacks OpusCallbacks = {OpusStreamRead, OpusStreamSeek, OpusStreamTell, StreamClose};

// The output format and the converter fields every Ogg set-up fills.
void Announce(SOUND_CONVERT_STATE* state, int kind, int channels, int rate, int bytesPerSample)
{
    WAVEFORMATEX* f = &state->OutFormat;
    f->wFormatTag = WAVE_FORMAT_PCM;
    f->nChannels = static_cast<WORD>(channels);
    f->nSamplesPerSec = static_cast<DWORD>(rate);
    f->wBitsPerSample = static_cast<WORD>(bytesPerSample * 8);
    f->nBlockAlign = static_cast<WORD>(bytesPerSample * channels);
    f->nAvgBytesPerSec = f->nBlockAlign * f->nSamplesPerSec;
    f->cbSize = 0;
    state->ConvertBufferSize = OGG_CONVERT_BUFFER_BYTES;
    state->Kind = kind;
}

// The converter after a library seek, whose result is not looked at.
int SeekDone(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    state->ValidBytes = 0;
    state->ReadOffset = 0;
    state->Position = static_cast<int64_t>(sample * state->OutFormat.nBlockAlign);
    return 0;
}

// The integer after a "NAME=" prefix of the comment, when it has that prefix.
bool LoopComment(const char* comment, int length, const char* prefix, int64_t* value)
{
    int n = static_cast<int>(strlen(prefix));
    if (length < n || CharCode_StrCompareUnits(CHAR_CODE_LATIN1, comment, prefix, n) != 0) return false;
    *value = CharCode_StrToInt64(CHAR_CODE_LATIN1, comment + n);
    return true;
}

// Samples of the links that play (a negative library result when the stream cannot tell).
int64_t PlayedVorbisSamples(SOUND_CONVERT_VORBIS_STATE* v)
{
    int64_t samples = 0;
    for (int link = 0; link < v->Links; link++) {
        int64_t length = ov_pcm_total(&v->Decoder, link);
        if (length < 0) return length;
        samples += length;
    }
    return samples;
}

// The loop area from the LOOPSTART and LOOPLENGTH comments (the later of two
// wins); an end past what plays (the links before one that changes the
// format) is drawn back to it, and the area is kept only when it then holds
// samples: 0 <= start < end <= total.
void ReadLoopComments(SOUND_CONVERT_VORBIS_STATE* v)
{
    vorbis_comment* comments = ov_comment(&v->Decoder, -1);
    int64_t start = -1, length = -1;
    for (int i = 0; comments != nullptr && i < comments->comments; i++) {
        const char* text = comments->user_comments[i];
        int bytes = comments->comment_lengths[i];
        if (!LoopComment(text, bytes, "LOOPSTART=", &start)) LoopComment(text, bytes, "LOOPLENGTH=", &length);
    }
    int64_t total = PlayedVorbisSamples(v);
    v->LoopStart = v->LoopEnd = -1;
    if (start < 0 && length <= 0) return;
    int64_t loopStart = start < 0 ? 0 : start;
    int64_t loopEnd = length > 0 && length < total - loopStart ? loopStart + length : total;
    if (loopStart >= loopEnd) return;
    v->LoopStart = loopStart;
    v->LoopEnd = loopEnd;
}

// The character-by-character copy of a comment's name or value in the
// application's code; always terminated. Returns the bytes of the comment read.
int CopyCommentText(const uint8_t* text, int length, int stopAtEquals, char* out, int outSize, int code,
                    bool* sawEquals)
{
    if (out == nullptr || outSize < 0) outSize = 0;
    int at = 0;
    int written = 0;
    int terminator = CharCode_GetUnitSize(code);
    *sawEquals = false;
    while (at < length && text[at] != 0) {
        int bytes = 0;
        uint32_t c = CharCode_DecodeChar(text + at, CHAR_CODE_UTF8, &bytes);
        if (bytes <= 0) bytes = 1;
        if (at + bytes > length) break;
        at += bytes;
        if (stopAtEquals && c == '=') {
            *sawEquals = true;
            break;
        }
        uint32_t converted = CharCode_ConvertChar(c, CHAR_CODE_UTF8, code);
        int room = outSize - written - terminator;
        if (converted == 0 || room <= 0) continue;
        written += CharCode_EncodeChar(converted, code, out + written, static_cast<size_t>(room));
    }
    if (outSize - written >= terminator) CharCode_EncodeChar(0, code, out + written, static_cast<size_t>(terminator));
    return at;
}

} // namespace

// ---- Vorbis ---------------------------------------------------------------------------------------

int SoundConvert_VorbisSetup(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_VORBIS_STATE* v = VorbisOf(state);
    v->Opened = 0;
    if (ov_open_callbacks(&state->Stream, &v->Decoder, nullptr, 0, VorbisCallbacks) != 0) return -1;
    v->Opened = 1;
    vorbis_info* info = ov_info(&v->Decoder, -1);
    int bytesPerSample = state->VorbisBytesPerSample == 1 ? 1 : 2;
    if (info == nullptr || info->channels <= 0) {
        ov_clear(&v->Decoder);
        v->Opened = 0;
        return -1;
    }
    Announce(state, SOUND_CONVERT_KIND_VORBIS, info->channels, static_cast<int>(info->rate), bytesPerSample);
    v->BytesPerSample = bytesPerSample;
    int links = static_cast<int>(ov_streams(&v->Decoder));
    for (v->Links = 1; v->Links < links && SameVorbisFormat(ov_info(&v->Decoder, v->Links), &state->OutFormat);)
        v->Links++;
    if (v->Links < links) LogChangedLink(L"Ogg Vorbis", v->Links, links);
    ReadLoopComments(v);
    // vorbisfile leaves a chain whose first link is a single page at that
    // link's end; a seek to the first sample starts it at the top.
    if (links > 1) ov_pcm_seek(&v->Decoder, 0);
    state->DataSize = SoundConvert_VorbisGetTotalBytes(state);
    return 0;
}

int SoundConvert_VorbisDecodeStep(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_VORBIS_STATE* v = VorbisOf(state);
    int link = 0;
    long got = OV_HOLE;
    // A hole is a damaged or lost page: a player goes on behind it.
    for (int holes = 0; got == OV_HOLE && holes < OGG_HOLES_SKIPPED; holes++) {
        got = ov_read(&v->Decoder, reinterpret_cast<char*>(state->ConvertBuffer),
                      static_cast<int>(state->ConvertBufferSize), 0, v->BytesPerSample, v->BytesPerSample != 1, &link);
    }
    if (got < 1 || !SameVorbisFormat(ov_info(&v->Decoder, link), &state->OutFormat)) return -1;
    state->ValidBytes = got;
    return 0;
}

int SoundConvert_VorbisSeek(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    ov_pcm_seek(&VorbisOf(state)->Decoder, static_cast<ogg_int64_t>(sample));
    return SeekDone(state, sample);
}

int64_t SoundConvert_VorbisGetTotalBytes(SOUND_CONVERT_STATE* state)
{
    int64_t samples = PlayedVorbisSamples(VorbisOf(state));
    return samples < 0 ? samples : samples * state->OutFormat.nBlockAlign;
}

int SoundConvert_VorbisGetLoopRange(SOUND_CONVERT_STATE* state, int64_t* start, int64_t* end)
{
    SOUND_CONVERT_VORBIS_STATE* v = VorbisOf(state);
    if (v->LoopStart < 0 || v->LoopEnd < 0) return -1;
    if (start != nullptr) *start = v->LoopStart;
    if (end != nullptr) *end = v->LoopEnd;
    return 0;
}

void SoundConvert_VorbisRelease(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_VORBIS_STATE* v = VorbisOf(state);
    if (!v->Opened) return;
    ov_clear(&v->Decoder);
    v->Opened = 0;
}

const SOUND_CONVERT_OPS SoundConvertVorbisOps = {
    SoundConvert_VorbisSetup,         SoundConvert_VorbisDecodeStep,   SoundConvert_VorbisSeek,
    SoundConvert_VorbisGetTotalBytes, SoundConvert_VorbisGetLoopRange, SoundConvert_VorbisRelease,
};

// ---- Opus ------------------------------------------------------------------------------------------

// Opus always decodes at 48000 Hz, 16-bit.
int SoundConvert_OpusSetup(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_OPUS_STATE* o = OpusOf(state);
    o->Opened = 0;
    int error = 0;
    o->Decoder = op_open_callbacks(&state->Stream, &OpusCallbacks, nullptr, 0, &error);
    if (o->Decoder == nullptr) return -1;
    o->Opened = 1;
    const OpusHead* head = op_head(o->Decoder, -1);
    if (head == nullptr || head->channel_count <= 0) {
        SoundConvert_OpusRelease(state);
        return -1;
    }
    Announce(state, SOUND_CONVERT_KIND_OPUS, head->channel_count, 48000, 2);
    o->BlockSize = state->OutFormat.nBlockAlign;
    o->WaveOrder = OpusWaveOrder(head);
    int links = op_link_count(o->Decoder);
    for (o->Links = 1; o->Links < links && SameOpusFormat(op_head(o->Decoder, o->Links), &state->OutFormat, o->WaveOrder);)
        o->Links++;
    if (o->Links < links) LogChangedLink(L"Ogg Opus", o->Links, links);
    state->DataSize = SoundConvert_OpusGetTotalBytes(state);
    return 0;
}

int SoundConvert_OpusDecodeStep(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_OPUS_STATE* o = OpusOf(state);
    int values = static_cast<int>(state->ConvertBufferSize / o->BlockSize) * state->OutFormat.nChannels;
    int frames = OP_HOLE, link = 0;
    for (int holes = 0; frames == OP_HOLE && holes < OGG_HOLES_SKIPPED; holes++)
        frames = op_read(o->Decoder, reinterpret_cast<opus_int16*>(state->ConvertBuffer), values, &link);
    if (frames < 1 || !SameOpusFormat(op_head(o->Decoder, link), &state->OutFormat, o->WaveOrder)) return -1;
    if (o->WaveOrder != nullptr) {
        ToWaveOrder(reinterpret_cast<int16_t*>(state->ConvertBuffer), frames, state->OutFormat.nChannels,
                    o->WaveOrder);
    }
    state->ValidBytes = static_cast<int64_t>(frames) * o->BlockSize;
    return 0;
}

int SoundConvert_OpusSeek(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    op_pcm_seek(OpusOf(state)->Decoder, static_cast<ogg_int64_t>(sample));
    return SeekDone(state, sample);
}

int64_t SoundConvert_OpusGetTotalBytes(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_OPUS_STATE* o = OpusOf(state);
    int64_t samples = 0;
    for (int link = 0; link < o->Links; link++) {
        int64_t length = op_pcm_total(o->Decoder, link);
        if (length < 0) return length;
        samples += length;
    }
    return samples * state->OutFormat.nBlockAlign;
}

void SoundConvert_OpusRelease(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_OPUS_STATE* o = OpusOf(state);
    if (!o->Opened) return;
    op_free(o->Decoder);
    o->Decoder = nullptr;
    o->Opened = 0;
}

const SOUND_CONVERT_OPS SoundConvertOpusOps = {
    SoundConvert_OpusSetup,         SoundConvert_OpusDecodeStep, SoundConvert_OpusSeek,
    SoundConvert_OpusGetTotalBytes, nullptr,                     SoundConvert_OpusRelease,
};

// ---- Comments --------------------------------------------------------------------------------------

// The comment count of the Vorbis stream, or -1.
int GetOggCommentNum(DATA_STREAM* stream)
{
    OggVorbis_File decoder;
    if (ov_open_callbacks(stream, &decoder, nullptr, 0, VorbisCallbacks) != 0) {
        Log_AddTextShiftJIS("GetOggCommentNum Ogg File Setup Error\n");
        return -1;
    }
    vorbis_comment* comments = ov_comment(&decoder, -1);
    int count = comments != nullptr ? comments->comments : 0;
    ov_clear(&decoder);
    return count;
}

// Name and value of comment index in the application's code, each terminated
// (cut short when the buffer is small); 0 or -1.
int GetOggComment(DATA_STREAM* stream, int index, char* name, int nameSize, char* value, int valueSize)
{
    OggVorbis_File decoder;
    if (ov_open_callbacks(stream, &decoder, nullptr, 0, VorbisCallbacks) != 0) {
        Log_AddTextShiftJIS("GetOggComment Ogg File Setup Error\n");
        return -1;
    }
    vorbis_comment* comments = ov_comment(&decoder, -1);
    if (comments == nullptr || index < 0 || index >= comments->comments) {
        ov_clear(&decoder);
        return -1;
    }
    if (CharCodeSettings.CharCode == 0) CharCode_InitSettings();
    int code = CharCodeSettings.CharCode;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(comments->user_comments[index]);
    int length = comments->comment_lengths[index];
    bool sawEquals = false;
    int at = CopyCommentText(text, length, 1, name, nameSize, code, &sawEquals);
    if (!sawEquals) {
        Log_AddTextShiftJIS("GetOggComment Comment Format Error\n");
        ov_clear(&decoder);
        return -1;
    }
    CopyCommentText(text + at, length - at, 0, value, valueSize, code, &sawEquals);
    ov_clear(&decoder);
    return 0;
}

} // namespace Harvo

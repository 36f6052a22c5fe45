// MPEG audio framing shared by the sound converter's decoders: frame headers,
// the ID3v2 tag in front of the first frame and the encoder's info frame.
// Plain functions on bytes, no state.
// Calls: no other module.
#include "HvSoundConvert.h"

#include <cstring>

namespace Harvo {

namespace {

const int BIT_RATES[2][3][15] = {
    // MPEG-1: Layer I, II, III.
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and 2.5: Layer I, II, III.
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

const int SAMPLE_RATES[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

} // namespace

int SoundConvert_ParseMpegFrameHeader(const uint8_t h[4], MPEG_FRAME_INFO* info)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return -2;
    static const int versions[4] = {2, -1, 1, 0};
    static const int layers[4] = {-1, 2, 1, 0};
    int version = versions[(h[1] >> 3) & 3];
    int layer = layers[(h[1] >> 1) & 3];
    int bitIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
    if (version < 0 || layer < 0 || bitIndex == 15 || rateIndex == 3) return -1;
    info->Layer = static_cast<uint8_t>(layer);
    info->Version = static_cast<uint8_t>(version);
    info->BitRateIndex = static_cast<uint8_t>(bitIndex);
    info->SampleRateIndex = static_cast<uint8_t>(rateIndex);
    info->Padding = static_cast<uint8_t>((h[2] >> 1) & 1);
    info->Channels = static_cast<uint8_t>((h[3] >> 6) == 3 ? 1 : 2);
    info->SampleRate = SAMPLE_RATES[version][rateIndex];
    info->BitRate = BIT_RATES[version == 0 ? 0 : 1][layer][bitIndex];
    int64_t bits = static_cast<int64_t>(info->BitRate) * 1000;
    if (layer == 0) {
        info->FrameLength = static_cast<int32_t>((12 * bits / info->SampleRate + info->Padding) * 4);
        info->SamplesPerFrame = 384;
    } else if (layer == 1 || version == 0) {
        info->FrameLength = static_cast<int32_t>(144 * bits / info->SampleRate + info->Padding);
        info->SamplesPerFrame = 1152;
    } else {
        info->FrameLength = static_cast<int32_t>(72 * bits / info->SampleRate + info->Padding);
        info->SamplesPerFrame = 576;
    }
    return 0;
}

int64_t SoundConvert_Id3v2TagSize(const uint8_t head[10])
{
    if (memcmp(head, "ID3", 3) != 0) return 0;
    int64_t size = (static_cast<int64_t>(head[6]) << 21) + (head[7] << 14) + (head[8] << 7) + head[9] + 10;
    // Version 2.4 with a footer.
    if (head[3] == 4 && (head[5] & 0x10)) size += 10;
    return size;
}

// The first frame header read at frameAt (frameBytes of it, up to 4) runs
// past the stream's end, or a tag has nothing behind it: no decoder could
// turn such a stream into sound.
int SoundConvert_IsMpegCutInFirstFrame(const uint8_t frame[4], size_t frameBytes, int64_t frameAt, int64_t length)
{
    if (frameBytes < 4) return frameAt > 0 ? 1 : 0;
    MPEG_FRAME_INFO info;
    if (SoundConvert_ParseMpegFrameHeader(frame, &info) != 0 || info.FrameLength == 0) return 0;
    return frameAt + info.FrameLength > length ? 1 : 0;
}

int SoundConvert_ReadMpegInfoFrame(const uint8_t* frame, size_t frameBytes, MPEG_INFO_FRAME* out)
{
    out->EncoderDelay = out->EncoderPadding = -1;
    MPEG_FRAME_INFO info;
    if (frameBytes < 4 || SoundConvert_ParseMpegFrameHeader(frame, &info) != 0 || info.Layer != 2) return 0;
    // The header sits where the side information of a frame of sound would;
    // a CRC comes first when the frame is protected.
    static const size_t SIDE_INFO[2][2] = {{32, 17}, {17, 9}};
    size_t at = 4 + SIDE_INFO[info.Version == 0 ? 0 : 1][info.Channels == 1 ? 1 : 0] + ((frame[1] & 1) ? 0 : 2);
    size_t end = frameBytes < static_cast<size_t>(info.FrameLength) ? frameBytes : info.FrameLength;
    if (at + 8 > end || (memcmp(frame + at, "Xing", 4) != 0 && memcmp(frame + at, "Info", 4) != 0)) return 0;
    uint32_t flags = frame[at + 7];
    at += 8;
    // Frame count, byte count, seek table, quality: each there when its flag is.
    static const size_t FIELD_BYTES[4] = {4, 4, 100, 4};
    for (int field = 0; field < 4; field++) {
        if (flags & (1u << field)) at += FIELD_BYTES[field];
    }
    // The tag: a 9-byte encoder version, then at byte 21 the delay and the
    // padding in 12 bits each. Only encoders known to write them are believed.
    constexpr size_t TAG_BYTES = 24;
    if (at + TAG_BYTES > end) return 1;
    const uint8_t* tag = frame + at;
    if (memcmp(tag, "LAME", 4) != 0 && memcmp(tag, "Lavf", 4) != 0 && memcmp(tag, "Lavc", 4) != 0) return 1;
    out->EncoderDelay = (tag[21] << 4) | (tag[22] >> 4);
    out->EncoderPadding = ((tag[22] & 0x0F) << 8) | tag[23];
    return 1;
}

} // namespace Harvo

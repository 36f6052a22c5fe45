// MPEG audio framing shared by the sound converter's decoders: frame headers
// and the ID3v2 tag in front of the first frame. Plain functions on bytes, no
// state.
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
    int64_t size = (static_cast<int64_t>(head[6] & 0x7F) << 21) + ((head[7] & 0x7F) << 14) +
                   ((head[8] & 0x7F) << 7) + (head[9] & 0x7F) + 10;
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

} // namespace Harvo

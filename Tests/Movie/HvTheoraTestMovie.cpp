/*
 * Builds small Ogg files in memory, so that the expected picture of a frame can be worked out
 * again from its sample function. EncodeTestMovie runs the Theora encoder over planes filled from
 * that function and gathers finished pages in one byte vector. Sound is encoded completely
 * beforehand and spliced in at three places: after the video's first page, after its headers and
 * after its data. False claims about size, frame rate or time are written into packets before
 * libogg takes them, so the page checksums still match.
 */
#include "HvTheoraTestMovie.h"

#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>

namespace HarvoTest {

namespace {

void AppendPage(std::vector<uint8_t>* out, const ogg_page& page)
{
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// Closes pages even when partly filled, so whatever is queued next starts on a new page.
void FlushPages(ogg_stream_state* stream, std::vector<uint8_t>* out)
{
    ogg_page page;
    while (ogg_stream_flush(stream, &page) > 0) AppendPage(out, page);
}

// Takes just the pages libogg considers full; the remaining packets stay in the stream until a
// later FlushPages.
void OutPages(ogg_stream_state* stream, std::vector<uint8_t>* out)
{
    ogg_page page;
    while (ogg_stream_pageout(stream, &page) > 0) AppendPage(out, page);
}

// Moves the frame number a granule position claims by a difference.
int64_t ShiftGranule(int64_t granule, int shift, int64_t by)
{
    // The upper bits hold the last keyframe's number and the low shift bits count the frames since
    // it, so the offset survives. With shift 6, granule 66 is keyframe 1 plus 2, frame 3; moved by
    // 3 it becomes 258, keyframe 4 plus 2, frame 6.
    return granule + (by << shift);
}

// The pages of a Vorbis stream in the three places a multiplexed file puts them.
struct VORBIS_PAGES {
    std::vector<uint8_t> First, Headers, Data;
};

constexpr int TONE_RATE = 22050;

VORBIS_PAGES EncodeTone(double seconds)
{
    VORBIS_PAGES pages;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, TONE_RATE, 0.1f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x50d);
    ogg_packet id, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &id, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &id);
    // The identification header has to be alone on the stream's first page.
    FlushPages(&stream, &pages.First);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    FlushPages(&stream, &pages.Headers);
    long total = static_cast<long>(seconds * TONE_RATE);
    // The last pass writes 0 samples, which ends the stream and flushes its last blocks.
    long count = 1;
    // For half a second the total is 11025: ten passes of 1024 samples, one of 785, then the one
    // of 0.
    for (long done = 0; count > 0; done += count) {
        count = total - done < 1024 ? total - done : 1024;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (long i = 0; i < count; i++) buffer[0][i] = 0.1f * std::sin(static_cast<float>(done + i) * 0.05f);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is asked for here because the bitrate manager hands the packets out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&stream, &packet);
        }
    }
    FlushPages(&stream, &pages.Data);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return pages;
}

// Big-endian from byte 10 of the identification header: the frame's width and
// height in macroblocks (16 bits each), the picture's (24 bits each), and its
// offsets (8 bits each).
void ClaimFrameSize(std::vector<uint8_t>* header, int macroblocks)
{
    // With 300 macroblocks, 0x012C, the side is 4800 pixels, 0x12C0: a 16-bit field gets 01 2C and
    // a 24-bit one 00 12 C0. Counts up to 65535 fit both fields.
    uint32_t pixels = static_cast<uint32_t>(macroblocks) * 16;
    uint8_t* at = header->data() + 10;
    for (int side = 0; side < 2; side++) {
        at[2 * side] = static_cast<uint8_t>(macroblocks >> 8);
        at[2 * side + 1] = static_cast<uint8_t>(macroblocks);
        at[4 + 3 * side] = static_cast<uint8_t>(pixels >> 16);
        at[5 + 3 * side] = static_cast<uint8_t>(pixels >> 8);
        at[6 + 3 * side] = static_cast<uint8_t>(pixels);
    }
    at[10] = 0;
    at[11] = 0;
}

// Buffer points into Data, so the planes must stay alive and unresized while the encoder reads
// them.
struct Planes {
    std::vector<uint8_t> Data[3];
    th_ycbcr_buffer Buffer;
};

void FillPlanes(const TEST_MOVIE& movie, int frame, Planes* planes)
{
    int shift = movie.Chroma == TEST_CHROMA_420 ? 1 : 0;
    for (int p = 0; p < 3; p++) {
        int width = p == 0 ? movie.FrameWidth : movie.FrameWidth >> shift;
        int height = p == 0 ? movie.FrameHeight : movie.FrameHeight >> shift;
        planes->Data[p].resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                // Sample is asked in luminance coordinates for all planes: at 4:2:0 the chroma
                // sample (5, 3) takes its value from (10, 6).
                int scale = p == 0 ? 0 : shift;
                planes->Data[p][static_cast<size_t>(y) * width + x] = movie.Sample(frame, p, x << scale, y << scale);
            }
        }
        planes->Buffer[p].width = width;
        planes->Buffer[p].height = height;
        planes->Buffer[p].stride = width;
        planes->Buffer[p].data = planes->Data[p].data();
    }
}

} // namespace

// Equals plane 0 of FlatFrameSample for frames 0 to 14, the last being 250; from frame 15 the sum
// no longer fits the byte returned there.
int FlatLuminance(int frame)
{
    return 40 + 15 * frame;
}

uint8_t FlatFrameSample(int frame, int plane, int, int)
{
    static const int Base[3][2] = {{40, 15}, {90, 3}, {170, -4}};
    return static_cast<uint8_t>(Base[plane][0] + Base[plane][1] * frame);
}

// Luminance is a ramp that slides 3 pixels a frame under grain that stays still, as the noise
// ignores the frame. It runs from 16 to 222: ramp 0 to 199, plus 16, plus noise 0 to 7. Both
// chroma planes stay within 96 to 159.
uint8_t TexturedSample(int frame, int plane, int x, int y)
{
    uint32_t noise = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
    noise = (noise ^ (noise >> 13)) * 1274126177u;
    if (plane == 0) return static_cast<uint8_t>(((x + 3 * frame) + (y >> 1)) % 200 + 16 + (noise >> 29));
    if (plane == 1) return static_cast<uint8_t>(128 + ((x + frame) & 63) - 32);
    return static_cast<uint8_t>(128 + ((y + 2 * frame) & 63) - 32);
}

// Returns an empty vector if the encoder refuses the settings. When keyframes is not null, it gets
// a 1 or 0 appended per video packet; earlier contents are kept.
std::vector<uint8_t> EncodeTestMovie(const TEST_MOVIE& movie, std::vector<uint8_t>* keyframes)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(movie.FrameWidth);
    info.frame_height = static_cast<ogg_uint32_t>(movie.FrameHeight);
    info.pic_width = static_cast<ogg_uint32_t>(movie.PictureWidth);
    info.pic_height = static_cast<ogg_uint32_t>(movie.PictureHeight);
    info.pic_x = static_cast<ogg_uint32_t>(movie.PictureX);
    info.pic_y = static_cast<ogg_uint32_t>(movie.PictureY);
    info.fps_numerator = movie.FpsNumerator;
    info.fps_denominator = movie.FpsDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = movie.Chroma == TEST_CHROMA_420 ? TH_PF_420 : TH_PF_444;
    info.target_bitrate = 0;
    // With no target bitrate the encoder works by quality, and 63 is the top of its scale, which
    // keeps decoded samples near their source.
    info.quality = 63;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    std::vector<uint8_t> out;
    if (encoder == nullptr) return out;
    ogg_uint32_t every = static_cast<ogg_uint32_t>(movie.KeyframeEvery);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &every, sizeof(every));

    th_comment comment;
    th_comment_init(&comment);
    ogg_stream_state stream;
    // The serial number must differ from EncodeTone's, since it is what tells multiplexed streams
    // apart.
    ogg_stream_init(&stream, 0x5eed);
    ogg_packet packet;
    std::vector<uint8_t> header;
    VORBIS_PAGES sound;
    if (movie.SoundSeconds > 0) sound = EncodeTone(movie.SoundSeconds);
    for (int index = 0; th_encode_flushheader(encoder, &comment, &packet) > 0; index++) {
        if (index == 0 && (movie.ZeroFrameRate || movie.ClaimedMacroblocks > 0)) {
            // The encoder owns the packet's memory, so the changes go into a copy. Its length
            // stays the same, and libogg copies the bytes in ogg_stream_packetin.
            header.assign(packet.packet, packet.packet + packet.bytes);
            // Bytes 22 to 25 of the identification header hold the numerator.
            if (movie.ZeroFrameRate) memset(&header[22], 0, 4);
            if (movie.ClaimedMacroblocks > 0) ClaimFrameSize(&header, movie.ClaimedMacroblocks);
            packet.packet = header.data();
        }
        ogg_stream_packetin(&stream, &packet);
        if (index == 0) {
            FlushPages(&stream, &out);
            // First pages of all streams must precede any other page, so the sound's goes in
            // before the remaining video headers.
            out.insert(out.end(), sound.First.begin(), sound.First.end());
        }
    }
    FlushPages(&stream, &out);
    out.insert(out.end(), sound.Headers.begin(), sound.Headers.end());

    Planes planes;
    for (int frame = 0; frame < movie.Frames && !movie.HeadersOnly; frame++) {
        FillPlanes(movie, frame, &planes);
        th_encode_ycbcr_in(encoder, planes.Buffer);
        int last = frame == movie.Frames - 1;
        // The encoder must be drained before it accepts another frame.
        while (th_encode_packetout(encoder, last, &packet) > 0) {
            packet.granulepos = ShiftGranule(packet.granulepos, info.keyframe_granule_shift, movie.GranuleOffset);
            // Leaves a gap of one frame: with SkipTimeFrameAt 3, the packets claim 1, 2, 3, 5, 6.
            // A negative value turns this off.
            if (movie.SkipTimeFrameAt >= 0 && frame >= movie.SkipTimeFrameAt) {
                packet.granulepos = ShiftGranule(packet.granulepos, info.keyframe_granule_shift, 1);
            }
            if (frame == movie.HugeClaimAt) {
                // The encoder counts from 1, so frame 4 carries 5 and adding HugeClaim - 5 makes
                // it claim HugeClaim, plus any shift made above. The next frame returns to the
                // normal count.
                packet.granulepos = ShiftGranule(packet.granulepos, info.keyframe_granule_shift,
                                                 movie.HugeClaim - frame - 1);
            }
            if (keyframes != nullptr) keyframes->push_back(th_packet_iskeyframe(&packet) == 1 ? 1 : 0);
            ogg_stream_packetin(&stream, &packet);
            // A page records the granule position of the last packet ending on it, so claims
            // changed on other packets show in the file just when each has its own page.
            if (movie.PagePerPacket) FlushPages(&stream, &out);
            else OutPages(&stream, &out);
        }
    }
    FlushPages(&stream, &out);
    out.insert(out.end(), sound.Data.begin(), sound.Data.end());
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

// Replaces an existing file. Empty input creates an empty file and counts as written.
bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fclose(file);
    return written;
}

// Gives a stream with no Theora in it: three packets with Vorbis header types 1, 3 and 5 and its
// signature, then zeros up to 30 bytes, one packet to a page.
std::vector<uint8_t> EncodeForeignStream()
{
    std::vector<uint8_t> out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);
    static unsigned char bytes[3][30] = {{1, 'v', 'o', 'r', 'b', 'i', 's'}, {3, 'v', 'o', 'r', 'b', 'i', 's'},
                                         {5, 'v', 'o', 'r', 'b', 'i', 's'}};
    for (int i = 0; i < 3; i++) {
        ogg_packet packet = {};
        packet.packet = bytes[i];
        packet.bytes = sizeof(bytes[i]);
        packet.b_o_s = i == 0;
        packet.e_o_s = i == 2;
        packet.packetno = i;
        ogg_stream_packetin(&stream, &packet);
        FlushPages(&stream, &out);
    }
    ogg_stream_clear(&stream);
    return out;
}

} // namespace HarvoTest

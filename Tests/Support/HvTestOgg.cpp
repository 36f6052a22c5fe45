// Test encoders: libvorbisenc for Vorbis, libopus for Opus with libogg's
// stream packer writing the pages; and the reference decoders over memory.
#include "HvTestOgg.h"

#include <ogg/ogg.h>
#include <opus_multistream.h>
#include <opus.h>
#include <opusfile.h>
#include <vorbis/vorbisenc.h>
// The header's own callback tables are not used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace HarvoTest {

namespace {

// An ogg_page only points into buffers libogg owns and reuses, so header and body are copied out
// before the next call on the stream.
void AppendPage(std::vector<uint8_t>* out, const ogg_page& page)
{
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// Forces out whatever is buffered, even a page that is barely filled. The encoders call it after
// header packets, so that audio starts on a fresh page, and once at the end for the remainder.
void Flush(ogg_stream_state* stream, std::vector<uint8_t>* out)
{
    ogg_page page;
    while (ogg_stream_flush(stream, &page) != 0) AppendPage(out, page);
}

// Takes only the pages libogg considers ready. Packets that don't complete a page stay in the
// stream until a later Drain or the final Flush, which keeps audio pages reasonably full.
void Drain(ogg_stream_state* stream, std::vector<uint8_t>* out)
{
    ogg_page page;
    while (ogg_stream_pageout(stream, &page) != 0) AppendPage(out, page);
}

void PutLe16(std::vector<uint8_t>* v, uint32_t x)
{
    v->push_back(static_cast<uint8_t>(x));
    v->push_back(static_cast<uint8_t>(x >> 8));
}

// Low half first: 48000 (0xBB80) is appended as 80 BB 00 00.
void PutLe32(std::vector<uint8_t>* v, uint32_t x)
{
    PutLe16(v, x & 0xFFFF);
    PutLe16(v, x >> 16);
}

// libogg copies the packet's bytes into the stream, so the caller may drop the vector afterwards.
// The granule is the stream position at the end of this packet, and bos and eos mark the first and
// last packets of the logical stream.
void PacketIn(ogg_stream_state* stream, std::vector<uint8_t>& bytes, int64_t granule, int64_t number, int bos,
              int eos)
{
    ogg_packet packet{};
    packet.packet = bytes.data();
    packet.bytes = static_cast<long>(bytes.size());
    packet.b_o_s = bos;
    packet.e_o_s = eos;
    packet.granulepos = granule;
    packet.packetno = number;
    ogg_stream_packetin(stream, &packet);
}

} // namespace

// Follows fread: the copy is cut to what is left, but only whole items are reported. With 10 bytes
// left, a request for 3 items of 4 copies 10 bytes, moves At to the end and returns 2. The
// subtraction relies on At never exceeding the file size, which OggMemorySeek preserves.
size_t OggMemoryRead(void* buffer, size_t size, size_t count, void* source)
{
    OGG_MEMORY_SOURCE* m = static_cast<OGG_MEMORY_SOURCE*>(source);
    size_t left = m->File->size() - m->At;
    size_t bytes = size * count < left ? size * count : left;
    memcpy(buffer, m->File->data() + m->At, bytes);
    m->At += bytes;
    // An item size of zero copies nothing and must not become a divisor.
    return size ? bytes / size : 0;
}

// Any origin other than SEEK_SET and SEEK_CUR counts from the end. A target equal to the size is
// accepted, because vorbisfile seeks to the end and asks for the position to learn the length. A
// target outside the file returns -1 and leaves At where it was.
int OggMemorySeek(void* source, long long offset, int origin)
{
    OGG_MEMORY_SOURCE* m = static_cast<OGG_MEMORY_SOURCE*>(source);
    int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<int64_t>(m->At)
                                                               : static_cast<int64_t>(m->File->size());
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(m->File->size())) return -1;
    m->At = static_cast<size_t>(target);
    return 0;
}

long OggMemoryTell(void* source)
{
    return static_cast<long>(static_cast<OGG_MEMORY_SOURCE*>(source)->At);
}

// Runs the samples through libvorbis in chunks and gathers the finished pages in memory. The
// result is empty if the encoder refuses the channel count and rate.
std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& samples, int channels, int rate,
                                  const std::vector<std::string>& comments, int serial)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        // The info structure needs clearing even when the encoder setup fails.
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& c : comments) vorbis_comment_add(&comment, c.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Vorbis requires the first audio packet to begin a new page, so the three headers are flushed
    // before any samples go in.
    Flush(&stream, &out);
    size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 1024;
    // The loop has no end condition because the encoder must be told that the input is over, which
    // a write of zero frames does. 2500 frames go in as 1024, 1024, 452 and then 0. Empty input
    // goes straight to the zero write.
    for (size_t at = 0;; at += chunk) {
        size_t n = at < frames ? (frames - at < chunk ? frames - at : chunk) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // The encoder wants one float array per channel in the range -1 to 1, so the
            // interleaved samples are split up and scaled: -32768 becomes -1.0 and 16384 becomes
            // 0.5.
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buffer[c][i] = samples[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        bool ended = false;
        // One chunk may complete no block or several, since the encoder chooses its block sizes
        // itself. Each block passes through the bitrate manager, which hands back the packets to
        // be written.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                Drain(&stream, &out);
                if (packet.e_o_s) ended = true;
            }
        }
        if (n == 0 || ended) break;
    }
    Flush(&stream, &out);
    // The info is cleared last, because the analysis state keeps a pointer to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Writes the head and tags packets, then the audio in 20 ms frames. The result is empty if no
// encoder can be created for the channel count.
std::vector<uint8_t> EncodeOpus(const std::vector<int16_t>& samples, int channels, int inputRate, int serial)
{
    std::vector<uint8_t> out;
    int error = 0;
    // More than two channels take the surround mapping (family 1, channels in Vorbis order).
    int streams = 1, coupled = 0;
    unsigned char mapping[255] = {};
    // Exactly one of the two encoders is asked for, and the later branches choose by whether plain
    // is null.
    OpusMSEncoder* encoder = channels > 2 ? opus_multistream_surround_encoder_create(
                                                48000, channels, 1, &streams, &coupled, mapping, OPUS_APPLICATION_AUDIO,
                                                &error)
                                          : nullptr;
    OpusEncoder* plain = channels > 2 ? nullptr : opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &error);
    if (encoder == nullptr && plain == nullptr) return out;
    opus_int32 lookahead = 0;
    if (plain != nullptr) opus_encoder_ctl(plain, OPUS_GET_LOOKAHEAD(&lookahead));
    else opus_multistream_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    // The identification header: signature, version 1, channels, then pre-skip, input rate, output
    // gain and mapping family. It takes 19 bytes for mono and stereo. The input rate is
    // information only, as Opus granules always count at 48000 Hz.
    std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<uint8_t>(channels)};
    // The look-ahead is stored as the pre-skip, the number of decoded frames a player drops at the
    // start.
    PutLe16(&head, static_cast<uint32_t>(lookahead));
    PutLe32(&head, static_cast<uint32_t>(inputRate));
    PutLe16(&head, 0);
    head.push_back(plain != nullptr ? 0 : 1);
    // Family 1 has to spell out its stream layout, where family 0 implies a single stream. Six
    // channels add 2 + 6 bytes, making a head of 27.
    if (plain == nullptr) {
        head.push_back(static_cast<uint8_t>(streams));
        head.push_back(static_cast<uint8_t>(coupled));
        head.insert(head.end(), mapping, mapping + channels);
    }
    // Ogg Opus wants the head alone on the first page and the tags finishing their own page before
    // the audio, hence a flush after each.
    PacketIn(&stream, head, 0, 0, 1, 0);
    Flush(&stream, &out);
    std::vector<uint8_t> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    // The vendor string is stored with its length, followed by a count of zero user comments.
    PutLe32(&tags, 4);
    tags.insert(tags.end(), {'t', 'e', 's', 't'});
    PutLe32(&tags, 0);
    PacketIn(&stream, tags, 0, 1, 0, 0);
    Flush(&stream, &out);
    // 960 frames at 48000 Hz are 20 ms, one of the frame lengths Opus accepts.
    const int frameSize = 960;
    size_t frames = samples.size() / static_cast<size_t>(channels);
    std::vector<int16_t> pcm(static_cast<size_t>(frameSize * channels));
    std::vector<uint8_t> packet(4000 * 4);
    int64_t number = 2;
    // The encoder delays by its look-ahead: silence after the samples lets the decoder reach their end.
    size_t coded = frames + static_cast<size_t>(lookahead);
    for (size_t at = 0; at < coded; at += frameSize) {
        // Clearing the buffer for each frame pads a short last frame, and any frame wholly past
        // the samples, with silence.
        std::fill(pcm.begin(), pcm.end(), 0);
        size_t n = at >= frames ? 0 : frames - at < static_cast<size_t>(frameSize) ? frames - at : frameSize;
        memcpy(pcm.data(), samples.data() + at * static_cast<size_t>(channels), n * channels * sizeof(int16_t));
        opus_int32 room = static_cast<opus_int32>(packet.size());
        int bytes = plain != nullptr ? opus_encode(plain, pcm.data(), frameSize, packet.data(), room)
                                     : opus_multistream_encode(encoder, pcm.data(), frameSize, packet.data(), room);
        if (bytes < 0) break;
        bool last = at + frameSize >= coded;
        // The last granule stops at the true end rather than the frame's end, so the decoder trims
        // the padding. With 48000 frames and a look-ahead of 312, the 51st packet gets 48312
        // instead of 48960, and after the pre-skip exactly 48000 frames remain.
        int64_t granule = last ? lookahead + static_cast<int64_t>(frames) : static_cast<int64_t>(at + frameSize);
        std::vector<uint8_t> data(packet.begin(), packet.begin() + bytes);
        PacketIn(&stream, data, granule, number++, 0, last);
        Drain(&stream, &out);
    }
    Flush(&stream, &out);
    ogg_stream_clear(&stream);
    if (plain != nullptr) opus_encoder_destroy(plain);
    else opus_multistream_encoder_destroy(encoder);
    return out;
}

std::vector<int16_t> DecodeVorbisReference(const std::vector<uint8_t>& file, int* channels, int* rate)
{
    std::vector<int16_t> out;
    OGG_MEMORY_SOURCE source{&file, 0};
    OggVorbis_File decoder;
    // There is no close callback, because the vector belongs to the caller.
    ov_callbacks callbacks = {OggMemoryRead, OggMemorySeek, nullptr, OggMemoryTell};
    if (ov_open_callbacks(&source, &decoder, nullptr, 0, callbacks) != 0) return out;
    vorbis_info* info = ov_info(&decoder, -1);
    if (channels != nullptr) *channels = info->channels;
    if (rate != nullptr) *rate = static_cast<int>(info->rate);
    char buffer[4096];
    int link = 0;
    long got;
    // Asks for little-endian, 16-bit, signed samples. The result is a count of bytes, often less
    // than the buffer holds; zero at the end or a negative error stops the loop, keeping what was
    // decoded before.
    while ((got = ov_read(&decoder, buffer, sizeof(buffer), 0, 2, 1, &link)) > 0) {
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(got) / 2);
        memcpy(out.data() + at, buffer, static_cast<size_t>(got));
    }
    ov_clear(&decoder);
    return out;
}

std::vector<int16_t> DecodeOpusReference(const std::vector<uint8_t>& file, int* channels)
{
    std::vector<int16_t> out;
    int error = 0;
    // opusfile reads the vector in place, so it has to stay unchanged until op_free.
    OggOpusFile* decoder = op_open_memory(file.data(), file.size(), &error);
    if (decoder == nullptr) return out;
    int count = op_channel_count(decoder, -1);
    if (channels != nullptr) *channels = count;
    // 5760 frames are 120 ms, the longest Opus packet, for two channels. With more channels
    // op_read returns fewer frames per call. It counts frames per channel, hence the
    // multiplication by count below.
    opus_int16 buffer[5760 * 2];
    int frames;
    while ((frames = op_read(decoder, buffer, 5760 * 2, nullptr)) > 0)
        out.insert(out.end(), buffer, buffer + static_cast<size_t>(frames) * static_cast<size_t>(count));
    op_free(decoder);
    return out;
}

// Channel c carries hz times c + 1, so 440 gives 440 Hz on the first channel and 880 Hz on the
// second, and swapped channels become noticeable. The peak of 12000 stays well inside 16 bits.
std::vector<int16_t> ToneSamples(int frames, int channels, int rate, double hz)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; i++) {
        double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; c++)
            samples.push_back(static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979323846 * hz * (c + 1) * t)));
    }
    return samples;
}

std::vector<size_t> OggPageOffsets(const std::vector<uint8_t>& file)
{
    std::vector<size_t> offsets;
    // Adding to i instead of subtracting from the size keeps files shorter than four bytes from
    // wrapping around.
    for (size_t i = 0; i + 4 <= file.size(); i++)
        if (memcmp(file.data() + i, "OggS", 4) == 0) offsets.push_back(i);
    return offsets;
}

} // namespace HarvoTest

// Shared by the Theora benchmarks: libtheora's own decode loop over a movie in
// memory, and a plain C conversion of a decoded picture into XRGB pixels.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace HarvoBench {

inline uint8_t Clamp255(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One pixel at a time with the studio-range factors, chroma at half the
// coordinates; rows of width x 4 bytes.
inline void PlainConvert(th_ycbcr_buffer planes, uint8_t* out)
{
    int width = planes[0].width, height = planes[0].height;
    for (int y = 0; y < height; y++) {
        const uint8_t* luma = planes[0].data + static_cast<ptrdiff_t>(y) * planes[0].stride;
        const uint8_t* u = planes[1].data + static_cast<ptrdiff_t>(y / 2) * planes[1].stride;
        const uint8_t* v = planes[2].data + static_cast<ptrdiff_t>(y / 2) * planes[2].stride;
        uint8_t* row = out + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; x++) {
            int l = (luma[x] - 16) * 19070, cb = u[x / 2] - 128, cr = v[x / 2] - 128;
            row[4 * x] = Clamp255((l + cb * 33062) >> 14);
            row[4 * x + 1] = Clamp255((l - cb * 6406 - cr * 13320) >> 14);
            row[4 * x + 2] = Clamp255((l + cr * 26148) >> 14);
            row[4 * x + 3] = 255;
        }
    }
}

// Decodes every video packet of the movie once, calling frame(planes) after each; the frames decoded.
template <typename FRAME>
int DecodeAllFrames(const std::vector<uint8_t>& movie, FRAME frame)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0);
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    size_t offset = 0;
    int headers = 0, frames = 0;
    ogg_page page;
    ogg_packet packet;
    for (;;) {
        while (ogg_sync_pageout(&sync, &page) != 1) {
            if (offset >= movie.size()) goto done;
            size_t chunk = std::min<size_t>(4096, movie.size() - offset);
            char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
            memcpy(buffer, movie.data() + offset, chunk);
            ogg_sync_wrote(&sync, static_cast<long>(chunk));
            offset += chunk;
        }
        if (ogg_page_bos(&page)) ogg_stream_reset_serialno(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (headers < 3) {
                th_decode_headerin(&info, &comment, &setup, &packet);
                if (++headers == 3) decoder = th_decode_alloc(&info, setup);
                continue;
            }
            th_decode_packetin(decoder, &packet, nullptr);
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            frame(planes);
            frames++;
        }
    }
done:
    th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return frames;
}

} // namespace HarvoBench

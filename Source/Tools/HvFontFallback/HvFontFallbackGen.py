#!/usr/bin/env python3
"""Writes Source/Library/Main/HvFontFallback.cpp: the built-in fallback font.

The data are a glyph-less font data image ("FNTF", its header part packed in
the library's LZ format) and the 128 bitmap characters of glyphs.txt as a
1-bit BMP of 16 x 8 cells of 8 x 16 pixels, LZ-packed and then written in the
library's count-led base64 text. Run it again after changing glyphs.txt.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'Library', 'Main', 'HvFontFallback.cpp')
ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'
MIN_MATCH, MAX_MATCH = 4, 8195


def lz_pack(data):
    """A stream the library's LZ decoder reads: 9-byte header, literals and matches."""
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    escape = min(range(256), key=lambda v: (counts[v], -v))
    out = bytearray()
    i = 0
    while i < len(data):
        best_len, best_dist = 0, 0
        for start in range(max(0, i - 65536), i):
            n = 0
            while i + n < len(data) and n < MAX_MATCH and data[start + n] == data[i + n]:
                n += 1
            if n > best_len:
                best_len, best_dist = n, i - start
        if best_len >= MIN_MATCH:
            extra = best_len - MIN_MATCH
            dist = best_dist - 1
            width = 1 if dist < 256 else 2
            code = ((extra & 31) << 3) | (4 if extra > 31 else 0) | (width - 1)
            if code >= escape:
                code += 1
            out += bytes([escape, code])
            if extra > 31:
                out.append(extra >> 5)
            out += dist.to_bytes(width, 'little')
            i += best_len
        else:
            b = data[i]
            out += bytes([escape, escape]) if b == escape else bytes([b])
            i += 1
    return struct.pack('<II', len(data), len(out) + 9) + bytes([escape]) + bytes(out)


def bits_text(data, bits=6):
    acc, held, out = 0, 0, []
    for b in data:
        acc = (acc << 8) | b
        held += 8
        while held >= bits:
            held -= bits
            out.append(ALPHABET[(acc >> held) & 63])
        acc &= (1 << held) - 1
    if held:
        out.append(ALPHABET[(acc << (bits - held)) & 63])
    return ''.join(out)


def base64_with_count(data):
    count = struct.pack('<I', len(data))
    text = bits_text(count[:3]) + bits_text(count[3:])
    for i in range(0, len(data), 3):
        text += bits_text(data[i:i + 3])
    return text


def read_glyphs():
    glyphs, code, rows = {}, None, []
    for line in open(os.path.join(HERE, 'glyphs.txt')):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        if len(line) == 2:
            code, rows = int(line, 16), []
            glyphs[code] = rows
        else:
            rows.append(line)
    return glyphs


def glyph_bmp(glyphs):
    width = height = 128
    pixels = [[0] * width for _ in range(height)]
    for code, rows in glyphs.items():
        cx, cy = (code % 16) * 8, (code // 16) * 16
        for r, row in enumerate(rows):
            for c, ch in enumerate(row):
                if ch == '#':
                    # Each row of the 5 x 7 design covers two pixel rows of the cell.
                    pixels[cy + 1 + 2 * r][cx + 1 + c] = 1
                    pixels[cy + 2 + 2 * r][cx + 1 + c] = 1
    rows = bytearray()
    for y in reversed(range(height)):
        for x in range(0, width, 8):
            byte = 0
            for b in range(8):
                byte = (byte << 1) | pixels[y][x + b]
            rows.append(byte)
    palette = bytes([255, 0, 255, 0, 255, 255, 255, 0])
    offset = 14 + 40 + len(palette)
    header = b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, len(rows), 2835, 2835, 2, 2)
    return header + info + palette + bytes(rows)


def font_data_image():
    name = 'Harvo Fallback'.encode('utf-16-le').ljust(256, b'\0')
    # Thickness, size, height, leading, italic, reserved, cell, charset, code page, baseline, reserved, kerning.
    settings = struct.pack('<HHHHBBHHHHHI', 6, 16, 16, 0, 0, 0, 8, 0, 0xFFFF, 14, 0, 0).ljust(64, b'\0')
    header = name + settings + bytes([0]) + bytes(67)
    packed = lz_pack(header)
    head = b'FNTF' + struct.pack('<HHIIII', 1, 0, 24 + len(packed), 0, 0, 0)
    return head + packed


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append('    ' + ', '.join('0x%02X' % b for b in data[i:i + 16]) + ',')
    return '\n'.join(lines)


def main():
    image = font_data_image()
    packed_bmp = lz_pack(glyph_bmp(read_glyphs()))
    text = base64_with_count(packed_bmp)
    chunks = ['    "%s"' % text[i:i + 100] for i in range(0, len(text), 100)]
    source = '''// The built-in fallback font, written by Source/Tools/HvFontFallback/HvFontFallbackGen.py
// from glyphs.txt: a glyph-less font data image and the 8 x 16 bitmap
// characters of the codes 0 to 127 (a packed 1-bit image file in base64 text).
#include "HvFontFallback.h"

namespace Harvo {

const uint8_t FALLBACK_FONT_DATA[FALLBACK_FONT_DATA_SIZE] = {
%s
};

const char FALLBACK_GLYPH_TEXT[] =
%s;

} // namespace Harvo
''' % (c_bytes(image), '\n'.join(chunks))
    open(OUT, 'w').write(source)
    header = os.path.join(HERE, '..', '..', 'Library', 'Main', 'HvFontFallback.h')
    open(header, 'w').write('''// The built-in fallback font data (HvFontFallback.cpp, written by its generator).
#pragma once

#include <cstdint>

namespace Harvo {

constexpr int FALLBACK_FONT_DATA_SIZE = %d;
// Bytes of the packed bitmap image that the base64 text decodes to.
constexpr uint32_t FALLBACK_GLYPH_PACKED_MAX = %d;

extern const uint8_t FALLBACK_FONT_DATA[FALLBACK_FONT_DATA_SIZE];
extern const char FALLBACK_GLYPH_TEXT[];

} // namespace Harvo
''' % (len(image), len(packed_bmp)))


if __name__ == '__main__':
    main()

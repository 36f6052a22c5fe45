#!/usr/bin/env bash
# Writes the MPEG audio tones of the ACM tests with Debian's lame encoder (the
# committed files were made so; run it only to make them anew). Each tone is a
# rising sweep, round(9000 sin(2 pi (f t + s t^2))) at t = i / rate, with f 300
# Hz and s 1000 Hz/s (mono, or left) or f 500 Hz and s 700 Hz/s (right), the
# formula the tests compute again; a sweep, unlike a steady tone, lines up with
# itself at one offset only.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tone() {  # name rate channels samples
    python3 - "$work/$1.wav" "$2" "$3" "$4" <<'PY'
import math, struct, sys, wave
name, rate, channels, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
out = wave.open(name, 'wb')
out.setnchannels(channels); out.setsampwidth(2); out.setframerate(rate)
frames = bytearray()
for i in range(count):
    for c in range(channels):
        t = i / rate
        f, s = ((300.0, 1000.0), (500.0, 700.0))[c]
        frames += struct.pack('<h', round(9000 * math.sin(2 * math.pi * (f * t + s * t * t))))
out.writeframes(bytes(frames)); out.close()
PY
}
tone t44 44100 1 10000
tone t24 24000 1 7000
tone t12 12000 1 4000
tone t22 22050 2 6000
lame --quiet -b 64 "$work/t44.wav" tone-mpeg1-44100-mono.mp3
lame --quiet -b 64 "$work/t24.wav" tone-mpeg2-24000-mono.mp3
lame --quiet -b 32 "$work/t12.wav" tone-mpeg25-12000-mono.mp3
lame --quiet -V 6 "$work/t22.wav" tone-mpeg2-22050-stereo-vbr.mp3
# -t: no info frame, so the decoder's output is all there is.
lame --quiet -t -b 64 "$work/t24.wav" tone-mpeg2-24000-mono-untagged.mp3

#!/usr/bin/env bash
# The package's archiver, end to end: packs a folder of mixed files three ways
# (keyed with a key file, unkeyed with head-and-tail Huffman coding, and every
# file stored under the default key), unpacks each with the tool and compares,
# checks what the listing reports and that the key text shows nowhere, then
# reads every archive back through the library (HvTestArchiver.exe).
# Usage: HvArchiverTest.sh ARCHIVER TEST_PROGRAM WORK_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
archiver=${1:?usage: HvArchiverTest.sh ARCHIVER TEST_PROGRAM WORK_FOLDER}
program=${2:?}
work=${3:?}
rm -rf "$work"
mkdir -p "$work"
fail() { echo "HvArchiverTest: $*" >&2; exit 1; }

# Reproducible bytes from a linear congruential generator: printf of octal escapes.
seed=12345
random_bytes() {
    local count=$1 escapes="" byte i
    for ((i = 0; i < count; i++)); do
        seed=$(( (seed * 1103515245 + 12345) & 0x7FFFFFFF ))
        printf -v byte '\\%03o' $(( (seed >> 16) & 255 ))
        escapes+=$byte
    done
    printf '%b' "$escapes"
}
random_words() {
    local count=$1 i words=(the archive reads files from packed data and streams them quickly game sprite sound)
    for ((i = 0; i < count; i++)); do
        seed=$(( (seed * 1103515245 + 12345) & 0x7FFFFFFF ))
        printf '%s ' "${words[(seed >> 16) % ${#words[@]}]}"
        (( i % 12 == 11 )) && printf '\n'
    done
    return 0
}

data=$work/DATA
mkdir -p "$data/sub/deeper" "$data/empty" "$data/日本語"
random_words 6000 > "$data/text.txt"
random_bytes 3000 > "$data/noise.bin"
: > "$data/nothing.dat"
random_words 40 > "$data/MixedCase.Txt"
random_words 700 > "$data/sub/deeper/level.txt"
random_bytes 2100 > "$data/sub/sprite.bin"
printf 'こんにちは、アーカイブ\n' > "$data/日本語/テキスト.txt"
# 70 bytes: only the first 63 count, for the tool and the library alike.
key='a key text of seventy bytes that runs past the sixty-three that count'
printf '%s\n' "$key" > "$work/key.txt"

mkdir -p "$work/keyed" "$work/plain" "$work/stored"
log=$work/tool.log
"$archiver" pack "$data" -o "$work/keyed/DATA.hva" --key-file "$work/key.txt" > "$log" 2>&1
"$archiver" pack "$data" -o "$work/plain/DATA.hva" --no-key --huffman-portion 1 >> "$log" 2>&1
# The default output is DIR.hva beside DIR.
(cd "$work" && "$archiver" pack DATA/ --store >> "$log" 2>&1 && mv DATA.hva stored/)

for set in keyed plain stored; do
    keyArgs=()
    [ "$set" = keyed ] && keyArgs=(--key-file "$work/key.txt")
    "$archiver" list "$work/$set/DATA.hva" "${keyArgs[@]}" > "$work/$set/list.txt" 2>> "$log"
    "$archiver" unpack "$work/$set/DATA.hva" -o "$work/$set/unpacked" "${keyArgs[@]}" >> "$log" 2>&1
    diff -r "$data" "$work/$set/unpacked" || fail "$set: the unpacked folder differs from the packed one"
    rm -rf "$work/$set/unpacked"
done

method() { awk -v path="$2" '$NF == path { print $2 }' "$work/$1/list.txt"; }
[ "$(method keyed noise.bin)" = stored ] || fail "noise is stored, not $(method keyed noise.bin)"
[ "$(method keyed text.txt)" = lz+huffman ] || fail "text is packed with LZ and Huffman, not $(method keyed text.txt)"
[ "$(method keyed nothing.dat)" = stored ] || fail "an empty file is stored"
[ "$(method stored text.txt)" = stored ] || fail "--store stores every file"
grep -q '^keyed$' "$work/keyed/list.txt" || fail "the keyed archive lists as keyed"
grep -q '^not keyed, Huffman coding at the head and tail' "$work/plain/list.txt" || fail "the plain archive's header"
grep -qE '^ +folder +empty/$' "$work/keyed/list.txt" || fail "the empty folder is listed"

# Another key text reads nothing; the tool refuses to overwrite; bad calls are refused.
printf 'another key text\n' > "$work/other.txt"
if "$archiver" unpack "$work/keyed/DATA.hva" -o "$work/other" --key-file "$work/other.txt" >> "$log" 2>&1; then
    fail "another key text unpacked the keyed archive"
fi
if "$archiver" unpack "$work/plain/DATA.hva" -o "$data" >> "$log" 2>&1; then
    fail "unpacking over existing files succeeded"
fi
if "$archiver" pack "$data" --key-file "$work/key.txt" --no-key >> "$log" 2>&1; then
    fail "a key file with --no-key was taken"
fi
# Damaged archives are refused with a message (status 1), not a crash: cut short anywhere, or of another version.
size=$(stat -c %s "$work/keyed/DATA.hva")
for cut in 2 63 64 100 $((size / 2)) $((size - 1)); do
    head -c "$cut" "$work/keyed/DATA.hva" > "$work/damaged.hva"
    status=0
    "$archiver" unpack "$work/damaged.hva" -o "$work/damaged" --key-file "$work/key.txt" >> "$log" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "an archive cut to $cut bytes gave status $status"
done
{ printf 'HV\011\000'; tail -c +5 "$work/plain/DATA.hva"; } > "$work/damaged.hva"
status=0
"$archiver" list "$work/damaged.hva" >> "$log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "an archive of version 9 gave status $status"
rm -rf "$work/damaged" "$work/damaged.hva"

# A linked folder is left out, so a link back up the tree ends the walk.
mkdir -p "$work/LOOP/inner"
printf 'in the loop\n' > "$work/LOOP/inner/a.txt"
ln -s .. "$work/LOOP/inner/up"
"$archiver" pack "$work/LOOP" >> "$log" 2>&1 || fail "a folder holding a link back up cannot be packed"
"$archiver" list "$work/LOOP.hva" > "$work/loop.txt" 2>> "$log"
grep -q ' inner/a.txt$' "$work/loop.txt" || fail "the file beside the link is packed"
if grep -q 'inner/up' "$work/loop.txt"; then fail "the linked folder is packed"; fi

# The key text is neither shown nor stored in clear (only its first bytes would fit a search).
if grep -qF "${key:0:20}" "$log" "$work"/*/list.txt; then fail "the key text was shown"; fi
for set in keyed plain stored; do
    if grep -qaF "${key:0:20}" "$work/$set/DATA.hva"; then fail "the key text is stored in $set/DATA.hva"; fi
done

HV_ARCHIVER_CHECK=$work bash "$here/../../tools/wine-run.sh" "$program" --gtest_color=no
echo "HvArchiverTest: three archives of the folder unpack and read back through the library"

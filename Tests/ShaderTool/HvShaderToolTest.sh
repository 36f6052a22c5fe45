#!/bin/bash
# The Direct3D 9 assembler and limit checker of the build's shader compiler:
# a table of bad sources, each refused with its line and reason; good sources
# whose tokens are compared with tokens worked out by hand; the checker alone
# on a token file with and without its end token; the library's own manifests
# (every blob goes through the vkd3d-shader disassembly round trip).
#   HvShaderToolTest.sh <HvShaderCompiler> <shader source folder>
set -u
compiler=$1
sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# One case: name, profile, expected source line, expected words of the message, source text.
refused() {
    local name=$1 profile=$2 line=$3 reason=$4 text=$5
    printf '%s\n' "$text" > "$work/$name.asm"
    echo "$profile $name.asm main" > "$work/$name.txt"
    if "$compiler" "$work/$name.txt" "$work/$name.bin" 2> "$work/$name.err"; then
        fail "$name: accepted"
        return
    fi
    grep -q "$name.txt:1: " "$work/$name.err" || fail "$name: no manifest line in: $(cat "$work/$name.err")"
    grep -q -E "line $line( \"|:)" "$work/$name.err" || fail "$name: not line $line: $(cat "$work/$name.err")"
    grep -q -- "$reason" "$work/$name.err" || fail "$name: not \"$reason\": $(cat "$work/$name.err")"
}

PS_HEAD='ps_2_0
dcl v0
dcl t0
dcl_2d s0'

refused temp13 ps_2_0 5 "r12 is past the 12 temporaries" "$PS_HEAD
mov r12, v0
mov oC0, r12"
refused swizzle ps_2_0 5 "swizzle not allowed in ps_2_0" "$PS_HEAD
mov r0, v0.yxzw
mov oC0, r0"
refused texcoord ps_2_0 5 "texld coordinate swizzled" "$PS_HEAD
texld r0, t0.xxxx, s0
mov oC0, r0"
refused branch ps_2_0 5 "flow control the profile does not allow" "$PS_HEAD
if b0
endif
mov oC0, v0"
refused undeclared ps_2_0 5 "v1 is used without a declaration" "$PS_HEAD
mov r0, v1
mov oC0, r0"
refused unwritten ps_2_0 5 "r3 is read before it is written" "$PS_HEAD
mov r0, r3
mov oC0, r0"
refused dynamic vs_2_0 5 "flow control the profile does not allow" "vs_2_0
dcl_position v0
mov r0, v0
// a dynamic branch
if_gt r0.x, c0.x
endif
mov oPos, r0"
refused output vs_3_0 4 "o1 is written without a declaration" "vs_3_0
dcl_position v0
dcl_position o0
mov o1, v0
mov o0, v0"
refused constants ps_2_0 5 "reads more constant registers than ps_2_0 can" "$PS_HEAD
mad r0, c0, c1, c2
mov oC0, r0"
refused coordinates ps_2_0 6 "reads more texture coordinates than ps_2_0 can" "$PS_HEAD
dcl t1
add r0, t0, t1
mov oC0, r0"
refused constant ps_2_0 5 "c32 is not available" "$PS_HEAD
mov r0, c[4 * 8]
mov oC0, r0"
arithmetic="$PS_HEAD
mov r0, v0"
for i in $(seq 63); do arithmetic="$arithmetic
add r0, r0, v0"; done
# The message names the first slot past the budget and what the whole program takes.
refused arithmetic ps_2_0 69 "arithmetic slot 65 of 64 (the program takes 67 arithmetic and 0 texture slots, 1 temporary)" "$arithmetic
add r0, r0, v0
add r0, r0, v0
mov oC0, r0"
costly="vs_2_0
dcl_position v0
mov r0, v0"
for i in $(seq 64); do costly="$costly
m4x4 r0, r0, c0"; done
refused costly vs_2_0 67 "instruction slot 257 of 256 (the program takes 258 slots, 1 temporary)" "$costly
mov oPos, r0"
refused unknown ps_2_0 5 "unknown instruction frob" "$PS_HEAD
frob r0, v0
mov oC0, r0"

# Good sources: the tokens of one instruction each, after the version token.
accepted() {
    local name=$1 profile=$2 defines=$3 text=$4 expected=$5
    printf '%s\n' "$text" > "$work/$name.asm"
    echo "$profile $name.asm main $defines" > "$work/$name.txt"
    if ! "$compiler" "$work/$name.txt" "$work/$name.bin" > /dev/null 2> "$work/$name.err"; then
        fail "$name: refused: $(cat "$work/$name.err")"
        return
    fi
    local tokens
    tokens=$(tail -c +3 "$work/$name.bin" | od -An -tx4 -v | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')
    [ "$tokens" = "$expected" ] || fail "$name: tokens $tokens, expected $expected"
}

accepted expression ps_2_0 "L=2" 'ps_2_0
#define BASE 4
mov r0, c[BASE + 7 * L]
mov oC0, r0' "ffff0200 02000001 800f0000 a0e40012 02000001 800f0800 80e40000 0000ffff"
accepted modifiers ps_2_0 "" 'ps_2_0
dcl v0
mul_sat r0.xy, -v0.w, c1.yzxw ; a comment
mov oC0, r0' "ffff0200 0200001f 80000000 900f0000 03000005 80130000 91ff0000 a0c90001 02000001 800f0800 80e40000 0000ffff"
accepted definition vs_2_0 "" 'vs_2_0
def c3 = 1.0, -2, 0.5, 0
dcl_color1 v2
mov oPos, c3' "fffe0200 05000051 a00f0003 3f800000 c0000000 3f000000 00000000 0200001f 8001000a 900f0002 02000001 c00f0000 a0e40003 0000ffff"

# The checker alone: a good token stream passes, without its end token it fails.
tail -c +3 "$work/expression.bin" > "$work/whole.tok"
"$compiler" --check "$work/whole.tok" || fail "whole token file refused"
head -c -4 "$work/whole.tok" > "$work/cut.tok"
if "$compiler" --check "$work/cut.tok" 2> "$work/cut.err"; then
    fail "token file without its end token accepted"
else
    grep -q "instruction 1: missing end token" "$work/cut.err" || fail "missing end: $(cat "$work/cut.err")"
fi

# The slot report: what each entry takes, the one past its budget too, in manifest order.
printf '%s\n' "ps_2_0 expression.asm main L=2" "ps_2_0 arithmetic.asm main" > "$work/report.txt"
if "$compiler" --slots "$work/report.txt" > "$work/report.out" 2> /dev/null; then
    fail "slot report of a failing entry exits 0"
fi
head -1 "$work/report.out" | grep -q "ps_2_0, 2 arithmetic and 0 texture slots, 1 temporary$" ||
    fail "slot report: $(cat "$work/report.out")"
grep -q "ps_2_0, 67 arithmetic and 0 texture slots, 1 temporary$" "$work/report.out" || fail "slot report: $(cat "$work/report.out")"

# The library's Direct3D 9 manifests assemble, check and round-trip.
"$compiler" --named "$sources/HvD3D9BaseShaders.txt" "$work/base.bin" > /dev/null || fail "base shaders"
"$compiler" "$sources/HvD3D9DefaultShaders.txt" "$work/default.bin" > /dev/null || fail "standard 3D shaders"
"$compiler" --named "$sources/HvD3D9Live2DShaders.txt" "$work/live2d.bin" > /dev/null || fail "Live2D shaders"
"$compiler" --named "$sources/HvD3D9FilterFiles.txt" "$work/filter.bin" > /dev/null || fail "filter shaders"
"$compiler" "$sources/HvD3D9FilterShaders.txt" "$work/mix.bin" > /dev/null || fail "filter channel mixes"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all shader tool cases passed"

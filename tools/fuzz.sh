#!/usr/bin/env bash
# Builds the native fuzz targets (Tests/Fuzz, clang with libFuzzer and the
# address sanitizer) and runs each for a bounded time, as many at once as the
# processors and the memory allow.
#   tools/fuzz.sh [seconds] [target...]   (default: $HV_FUZZ_SECONDS, every target)
#   tools/fuzz.sh --build                 (build only)
# The default time is 20 seconds a target with 8 processors or more, and 2.5
# seconds a processor below that, so that the run of every target takes about
# as long on any machine. Each target starts from its regression corpus
# (Tests/Fuzz/corpus/<target>) and, for image targets, the real test files. A
# crash, hang, leak or over-limit allocation fails the run, and its input is
# copied into the regression corpus so that every later run replays it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
out=${HV_FUZZ_DIR:-${HV_BUILD_DIR:-$top/build}/fuzz}
build_only=
if [ "${1:-}" = --build ]; then build_only=1; shift; fi
cpus=$(nproc)
seconds=${1:-${HV_FUZZ_SECONDS:-$(( cpus >= 8 ? 20 : (20 * cpus + 7) / 8 ))}}
shift || true
# A target may grow to its 3 GiB limit (-rss_limit_mb below): no more run at once than the memory holds.
memory_jobs=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) / (3 * 1024 * 1024) ))
jobs=${HV_FUZZ_JOBS:-$(( cpus < memory_jobs ? cpus : memory_jobs ))}
[ "$jobs" -ge 1 ] || jobs=1
files=$(readlink -f "${HV_DEPS_ROOT:-/var/cache/harvo-deps}/test-files/current" || true)
regression=$top/Tests/Fuzz/corpus

# CI builds the targets lean, as tools/build.sh builds the library (line tables only).
lean=${HV_LEAN_BUILD:-$([ -n "${CI:-}" ] && echo ON || echo OFF)}
CC=clang CXX=clang++ cmake -S "$top/Tests/Fuzz" -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHV_LEAN_BUILD="$lean" >/dev/null
cmake --build "$out/build" -j"$cpus" >/dev/null
[ -z "$build_only" ] || exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(cd "$out/build" && ls fuzz-* | sed 's/^fuzz-//')
fi

# Real files that seed a target, by file extension.
seed_extensions() {
    case "$1" in
        bmp) echo bmp ;;
        tga) echo tga ;;
        dds) echo dds ;;
        png|pnglib) echo png ;;
        jpeg) echo jpg jpeg ;;
        tiff) echo tif tiff ;;
        chain) echo bmp tga dds png jpg jpeg tif tiff ;;
    esac
}

prepare() {
    local name=$1 seeds=$out/seeds/$1
    rm -rf "$out/artifacts/$name"
    mkdir -p "$out/corpus/$name" "$out/artifacts/$name" "$regression/$name" "$seeds"
    [ -n "$files" ] || return 0
    for extension in $(seed_extensions "$name"); do
        find "$files" -type f -iname "*.$extension" -size -256k -exec ln -sf {} "$seeds/" \;
    done
}

run() {
    local name=$1 log=$out/$1.log
    # Loading a large seed corpus can outlast the run time; a target still going long after is hung.
    local limit=$((seconds + 300))
    if timeout "$limit" "$out/build/fuzz-$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
        -malloc_limit_mb=2100 -max_len=131072 -print_final_stats=1 -artifact_prefix="$out/artifacts/$name/" \
        "$out/corpus/$name" "$regression/$name" "$out/seeds/$name" >"$log" 2>&1; then
        echo "fuzz: $name $(grep -ao 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') executions"
        return 0
    fi
    echo "fuzz: $name FAILED (log $log)"
    grep -a -m5 -E 'ERROR|SUMMARY|Test unit written' "$log" || tail -5 "$log"
    for artifact in "$out/artifacts/$name"/*; do
        [ -f "$artifact" ] && cp "$artifact" "$regression/$name/" && echo "fuzz: $artifact joins $regression/$name"
    done
    return 1
}

for name in "${targets[@]}"; do prepare "$name"; done
export -f run
export out seconds regression
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run {}'

#!/usr/bin/env bash
# Configures and builds the library, the demonstration application and the
# tests into ./build (HV_BUILD_DIR) with the MinGW-w64 toolchain and the
# dependency cache; HV_BUILD_TYPE=Release builds without debug information
# (the default is RelWithDebInfo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
deps=${HV_DEPS_ROOT:-/var/cache/harvo-deps}/current/prefix
build=${HV_BUILD_DIR:-$top/build}
if [ ! -d "$deps/lib" ]; then
    echo "build: no dependency cache at $deps; run tools/setup.sh first" >&2
    exit 1
fi
deps=$(readlink -f "$deps")
# Real image files for the reader tests (tools/fetch-test-files.sh).
files=$(readlink -f "${HV_DEPS_ROOT:-/var/cache/harvo-deps}/test-files/current" || true)
# Developers' machines share compiled objects between work trees through ccache
# when it is installed (then without precompiled headers, CMakeLists.txt); CI
# builds from nothing.
launcher=()
if command -v ccache >/dev/null 2>&1 && [ -z "${CI:-}" ]; then
    export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1 CCACHE_IGNOREOPTIONS='-fmacro-prefix-map=*'
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
type=()
if [ -n "${HV_BUILD_TYPE:-}" ]; then type=(-DCMAKE_BUILD_TYPE="$HV_BUILD_TYPE"); fi
# CI makes a lean build (CMakeLists.txt: line tables only, test code at -Og); HV_LEAN_BUILD=ON or OFF chooses.
lean=${HV_LEAN_BUILD:-$([ -n "${CI:-}" ] && echo ON || echo OFF)}
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/MinGW64.cmake" -DHV_DEPS_PREFIX="$deps" \
      -DCMAKE_PREFIX_PATH="$deps" -DHV_TEST_FILES="$files" -DHV_LEAN_BUILD="$lean" "${type[@]}" "${launcher[@]}" \
      >/dev/null
cmake --build "$build" -j"${HV_BUILD_JOBS:-$(nproc)}" "$@"

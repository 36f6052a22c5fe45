#!/usr/bin/env bash
# Cross-builds the static dependencies and GoogleTest from Debian's source
# packages into $HV_DEPS_ROOT/<key>/prefix, and builds the shader compiler
# library (vkd3d-shader from the source of Debian's Wine package) natively into
# $HV_DEPS_ROOT/<key>/native. The key covers the package versions, this script
# and the compilers, so a second run skips the build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${HV_DEPS_ROOT:-/var/cache/harvo-deps}
jobs=$(nproc)
host=x86_64-w64-mingw32
sources=(zlib libpng1.6 libjpeg-turbo tiff libogg libvorbis opus opusfile libtheora bullet)
# The shader compiler comes from a newer release's Wine source package, fetched
# through an apt configuration of its own so that the machine's own package
# lists and sources stay as they are.
wine_suite=trixie
wine_version=10.0~repack-6

mkdir -p "$root"
cd "$root"
uris=$(apt-get source --print-uris --download-only "${sources[@]}" 2>/dev/null | grep -o "'[^']*\.dsc'" | sort)
if [ -z "$uris" ]; then
    echo "build-deps: apt-get source found no source packages (deb-src entry missing?)" >&2
    exit 1
fi
key=$( { echo "$uris"; echo "wine $wine_suite $wine_version"; cat "$here/$(basename "$0")" "$here/../cmake/MinGW64.cmake";
        $host-g++-posix --version | head -1; gcc --version | head -1; } | sha256sum | cut -c1-16)
work=$root/$key
prefix=$work/prefix

if [ -f "$work/done" ]; then
    ln -sfn "$key" "$root/current"
    echo "build-deps: cache $key is complete"
    exit 0
fi

echo "build-deps: building into $work"
rm -rf "$work"
mkdir -p "$work/src" "$prefix"
cd "$work/src"
apt-get source --download-only "${sources[@]}" >/dev/null 2>&1
for dsc in *.dsc; do
    case "$dsc" in bullet_*) continue ;; esac
    dpkg-source --no-check -x "$dsc" >/dev/null
done
# Debian's bullet patches break the Windows build: use the upstream tarball.
tar xf bullet_*.orig.tar.* && mv bullet3-* bullet-src 2>/dev/null || true
# Each library's copyright file from its Debian source package, under the name
# the package installs it by (share/doc/Harvo/licences/<name>).
mkdir -p "$prefix/share/licences"
for pair in zlib:zlib libpng1.6:libpng libjpeg-turbo:libjpeg-turbo tiff:libtiff libogg:libogg libvorbis:libvorbis \
            opus:opus opusfile:opusfile libtheora:libtheora bullet:bullet; do
    tar xOf "${pair%%:*}"_*.debian.tar.* debian/copyright > "$prefix/share/licences/${pair#*:}"
done

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cmake_common=(-DCMAKE_TOOLCHAIN_FILE="$here/../cmake/MinGW64.cmake" -DHV_DEPS_PREFIX="$prefix"
              -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
              -DCMAKE_PREFIX_PATH="$prefix")
auto_common=(--host=$host --prefix="$prefix" --disable-shared --enable-static
             CC=$host-gcc-posix CXX=$host-g++-posix
             CPPFLAGS="-I$prefix/include -D_FORTIFY_SOURCE=0" LDFLAGS="-L$prefix/lib")

log() { echo "build-deps: $* (at ${SECONDS} s)"; }
# Runs a command with its output kept in the lane's log, shown (the end of it) when the command fails.
quiet() { "$@" > "$lane_log" 2>&1 || { tail -40 "$lane_log"; exit 1; }; }

# apt-get with its own source list, package lists and cache under $work/apt.
apt_isolated() {
    apt-get -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=- \
        -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" "$@"
}

# vkd3d-shader as a native static library with its public header, from the
# libs/vkd3d folder of the Wine source package. The folder expects a few
# Windows and Direct3D headers; the stand-ins below give it the basic types,
# result codes and the enums of the Direct3D headers of the same tree.
build_vkd3d_shader() {
    local mirror native=$work/native wine=$work/src/wine
    mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$wine"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror:-http://deb.debian.org/debian} $wine_suite main" \
        > "$work/apt/sources.list"
    quiet apt_isolated update
    (cd "$wine" && quiet apt_isolated source --download-only "wine=$wine_version")
    local tarball
    tarball=$(ls "$wine"/wine_*.orig.tar.*)
    tar xf "$tarball" -C "$wine" --strip-components=1 --wildcards '*/libs/vkd3d/*' '*/include/wine/list.h' \
        '*/include/wine/rbtree.h' '*/include/d3dcommon.idl' '*/include/d3dx9shader.h'
    rm -rf "$work/apt"

    local src=$wine/libs/vkd3d shim=$wine/shim gen=$wine/gen
    mkdir -p "$shim/wine" "$gen" "$native/lib" "$native/include"
    cp "$wine/include/wine/list.h" "$wine/include/wine/rbtree.h" "$shim/wine/"
    cat > "$shim/windows.h" <<'HEADER'
#ifndef HV_VKD3D_WINDOWS_H
#define HV_VKD3D_WINDOWS_H
#include <stddef.h>
#include <stdint.h>
typedef int32_t HRESULT;
typedef int BOOL;
typedef int INT;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef unsigned char UCHAR;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef size_t SIZE_T;
typedef float FLOAT;
typedef char CHAR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef uint16_t WCHAR;
typedef struct _GUID { uint32_t Data1; uint16_t Data2; uint16_t Data3; uint8_t Data4[8]; } GUID, IID;
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define DXGI_ERROR_NOT_FOUND ((HRESULT)0x887a0002)
#define DXGI_ERROR_MORE_DATA ((HRESULT)0x887a0003)
#define DXGI_ERROR_UNSUPPORTED ((HRESULT)0x887a0004)
#define DXGI_ERROR_ALREADY_EXISTS ((HRESULT)0x887a0036)
#define SUCCEEDED(hr) ((HRESULT)(hr) >= 0)
#define FAILED(hr) ((HRESULT)(hr) < 0)
#define FIELD_OFFSET(type, field) ((LONG)offsetof(type, field))
#define CONTAINING_RECORD(address, type, field) ((type *)((char *)(address) - offsetof(type, field)))
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#endif
HEADER
    local header
    for header in d3dcommon:d3dcommon.idl d3dx9shader:d3dx9shader.h; do
        { echo "#pragma once"; awk '/^typedef enum/,/^}/' "$wine/include/${header#*:}"; } > "$shim/${header%%:*}.h"
    done
    echo 'const char *vkd3d_dbg_env_name = "VKD3D_SHADER_DEBUG";' > "$gen/debug_env.c"
    local grammar
    for grammar in hlsl preproc; do
        quiet bison -d -o "$gen/$grammar.tab.c" "$src/libs/vkd3d-shader/$grammar.y"
        quiet flex -o "$gen/$grammar.yy.c" "$src/libs/vkd3d-shader/$grammar.l"
    done
    # Without trace messages: vkd3d formats every trace's arguments even when tracing is off, which took more
    # than half of the shader compiler's time.
    local flags=(-O2 -w -std=gnu11 -DVKD3D_NO_TRACE_MESSAGES -DHAVE_CONFIG_H -DHAVE_SYNC_ADD_AND_FETCH=1 -DHAVE_SYNC_BOOL_COMPARE_AND_SWAP=1
                 -DHAVE_ATOMIC_EXCHANGE_N=1 -DHAVE_BUILTIN_ADD_OVERFLOW=1 -DHAVE_BUILTIN_CLZ=1 -DHAVE_PTHREAD_H=1
                 -I"$src" -I"$src/include" -I"$src/include/private" -I"$src/libs/vkd3d-shader" -I"$shim" -I"$gen")
    local objects=() c o
    for c in "$src"/libs/vkd3d-shader/{checksum,d3d_asm,d3dbc,dxbc,dxil,fx,glsl,hlsl,hlsl_codegen,hlsl_constant_ops,ir,msl,spirv,tpf,vkd3d_shader_main}.c \
             "$src"/libs/vkd3d-common/{debug,error,memory,utf8}.c "$gen"/{hlsl.tab,hlsl.yy,preproc.tab,preproc.yy,debug_env}.c; do
        o=$wine/$(basename "$c" .c).o
        objects+=("$o")
        echo "gcc ${flags[*]@Q} -c ${c@Q} -o ${o@Q}"
    done > "$wine/compile.list"
    quiet xargs -d '\n' -P "$jobs" -I{} sh -c {} < "$wine/compile.list"
    ar rcs "$native/lib/libvkd3d-shader.a" "${objects[@]}"
    cp "$src/include/vkd3d_shader.h" "$src/include/vkd3d_types.h" "$native/include/"
}

build_zlib() {
    (cd zlib-*/ && quiet env CHOST=$host CC=$host-gcc-posix AR=$host-ar RANLIB=$host-ranlib \
        ./configure --static --prefix="$prefix" && quiet make -j"$jobs" libz.a && quiet make install)
}

build_libpng() {
    quiet cmake -S libpng1.6-*/ -B build-png "${cmake_common[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
    quiet cmake --build build-png -j"$jobs" --target install
}

build_libjpeg-turbo() {
    quiet cmake -S libjpeg-turbo-*/ -B build-jpeg "${cmake_common[@]}" -DWITH_JPEG8=ON -DENABLE_SHARED=OFF \
        -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
    quiet cmake --build build-jpeg -j"$jobs" --target install
}

build_tiff() {
    quiet cmake -S tiff-*/ -B build-tiff "${cmake_common[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF \
        -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-cxx=OFF -Dzlib=ON -Djpeg=ON -Djbig=OFF -Dlerc=OFF \
        -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Djpeg12=OFF -Dpixarlog=OFF \
        -DZLIB_ROOT="$prefix" -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a"
    quiet cmake --build build-tiff -j"$jobs" --target install
}

build_libogg() {
    quiet cmake -S libogg-*/ -B build-ogg "${cmake_common[@]}" -DINSTALL_DOCS=OFF
    quiet cmake --build build-ogg -j"$jobs" --target install
}

build_libvorbis() {
    quiet cmake -S libvorbis-*/ -B build-vorbis "${cmake_common[@]}" -DOGG_ROOT="$prefix"
    quiet cmake --build build-vorbis -j"$jobs" --target install
}

build_opus() {
    (cd opus-*/ && { [ -x configure ] || quiet autoreconf -fi; } && \
        quiet ./configure "${auto_common[@]}" --disable-stack-protector --disable-doc --disable-extra-programs && \
        quiet make -j"$jobs" && quiet make install)
}

build_opusfile() {
    (cd opusfile-*/ && { [ -x configure ] || quiet autoreconf -fi; } && \
        quiet ./configure "${auto_common[@]}" --disable-http --disable-examples --disable-doc && \
        quiet make -j"$jobs" && quiet make install)
}

build_libtheora() {
    (cd libtheora-*/ && { [ -x configure ] || quiet autoreconf -fi; } && \
        quiet ./configure "${auto_common[@]}" --disable-examples --disable-spec --disable-oggtest \
            --disable-vorbistest --disable-sdltest && \
        quiet make -j"$jobs" -C lib && quiet make -C lib install && quiet make -C include install && \
        for pc in theora*.pc; do install -m644 "$pc" "$prefix/lib/pkgconfig/"; done)
}

build_bullet() {
    quiet cmake -S bullet-src -B build-bullet "${cmake_common[@]}" -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON \
        -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_CPU_DEMOS=OFF
    local lib
    for lib in LinearMath BulletCollision BulletDynamics; do
        quiet cmake --build build-bullet -j"$jobs" --target "$lib"
        quiet cmake --install build-bullet/src/$lib
    done
    install -m644 bullet-src/src/btBulletCollisionCommon.h bullet-src/src/btBulletDynamicsCommon.h \
        "$prefix/include/bullet/"
}

build_googletest() {
    quiet cmake -S /usr/src/googletest -B build-gtest "${cmake_common[@]}" -Dgtest_disable_pthreads=OFF
    quiet cmake --build build-gtest -j"$jobs" --target install
}

# The libraries build in lanes side by side, each lane in the order its
# libraries need one another: configure scripts run on one processor, and the
# lanes keep the others busy meanwhile.
lanes=("zlib libpng libjpeg-turbo tiff" "libogg libvorbis opus opusfile libtheora" "bullet googletest"
       "vkd3d_shader")
lane_pids=()
for k in "${!lanes[@]}"; do
    (
        lane_log=$work/lane$k.log
        for step in ${lanes[$k]}; do
            log "$step"
            "build_$step"
        done
    ) &
    lane_pids+=($!)
done
failed=0
for pid in "${lane_pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || { echo "build-deps: failed" >&2; exit 1; }

rm -rf "$work/src"
touch "$work/done"
ln -sfn "$key" "$root/current"
log "done ($key)"

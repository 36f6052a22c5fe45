#!/usr/bin/env bash
# Cross-builds the static dependencies and GoogleTest from Debian's source
# packages into $HV_DEPS_ROOT/<key>/prefix. The key covers the package
# versions, this script and the compiler, so a second run skips the build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${HV_DEPS_ROOT:-/var/cache/harvo-deps}
jobs=$(nproc)
host=x86_64-w64-mingw32
sources=(zlib libpng1.6 libjpeg-turbo tiff libogg libvorbis opus opusfile libtheora bullet)

mkdir -p "$root"
cd "$root"
uris=$(apt-get source --print-uris --download-only "${sources[@]}" 2>/dev/null | grep -o "'[^']*\.dsc'" | sort)
if [ -z "$uris" ]; then
    echo "build-deps: apt-get source found no source packages (deb-src entry missing?)" >&2
    exit 1
fi
key=$( { echo "$uris"; cat "$0" "$here/../cmake/MinGW64.cmake"; $host-g++-posix --version | head -1; } | sha256sum | cut -c1-16)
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

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cmake_common=(-DCMAKE_TOOLCHAIN_FILE="$here/../cmake/MinGW64.cmake" -DHV_DEPS_PREFIX="$prefix"
              -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
              -DCMAKE_PREFIX_PATH="$prefix")
auto_common=(--host=$host --prefix="$prefix" --disable-shared --enable-static
             CC=$host-gcc-posix CXX=$host-g++-posix
             CPPFLAGS="-I$prefix/include -D_FORTIFY_SOURCE=0" LDFLAGS="-L$prefix/lib")

log() { echo "build-deps: $*"; }
quiet() { "$@" > "$work/last.log" 2>&1 || { tail -40 "$work/last.log"; exit 1; }; }

log zlib
(cd zlib-*/ && quiet env CHOST=$host CC=$host-gcc-posix AR=$host-ar RANLIB=$host-ranlib \
    ./configure --static --prefix="$prefix" && quiet make -j"$jobs" libz.a && quiet make install)

log libpng
quiet cmake -S libpng1.6-*/ -B build-png "${cmake_common[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
quiet cmake --build build-png -j"$jobs" --target install

log libjpeg-turbo
quiet cmake -S libjpeg-turbo-*/ -B build-jpeg "${cmake_common[@]}" -DWITH_JPEG8=ON -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
quiet cmake --build build-jpeg -j"$jobs" --target install

log tiff
quiet cmake -S tiff-*/ -B build-tiff "${cmake_common[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-cxx=OFF -Dzlib=ON -Djpeg=ON -Djbig=OFF -Dlerc=OFF \
    -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Djpeg12=OFF -Dpixarlog=OFF \
    -DZLIB_ROOT="$prefix" -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a"
quiet cmake --build build-tiff -j"$jobs" --target install

log libogg
quiet cmake -S libogg-*/ -B build-ogg "${cmake_common[@]}" -DINSTALL_DOCS=OFF
quiet cmake --build build-ogg -j"$jobs" --target install

log libvorbis
quiet cmake -S libvorbis-*/ -B build-vorbis "${cmake_common[@]}" -DOGG_ROOT="$prefix"
quiet cmake --build build-vorbis -j"$jobs" --target install

log opus
(cd opus-*/ && { [ -x configure ] || quiet autoreconf -fi; } && \
    quiet ./configure "${auto_common[@]}" --disable-stack-protector --disable-doc --disable-extra-programs && \
    quiet make -j"$jobs" && quiet make install)

log opusfile
(cd opusfile-*/ && { [ -x configure ] || quiet autoreconf -fi; } && \
    quiet ./configure "${auto_common[@]}" --disable-http --disable-examples --disable-doc && \
    quiet make -j"$jobs" && quiet make install)

log libtheora
(cd libtheora-*/ && { [ -x configure ] || quiet autoreconf -fi; } && \
    quiet ./configure "${auto_common[@]}" --disable-examples --disable-spec --disable-oggtest \
        --disable-vorbistest --disable-sdltest && \
    quiet make -j"$jobs" -C lib && quiet make -C lib install && quiet make -C include install && \
    for pc in theora*.pc; do install -m644 "$pc" "$prefix/lib/pkgconfig/"; done)

log bullet
quiet cmake -S bullet-src -B build-bullet "${cmake_common[@]}" -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_CPU_DEMOS=OFF
for lib in LinearMath BulletCollision BulletDynamics; do
    quiet cmake --build build-bullet -j"$jobs" --target "$lib"
    quiet cmake --install build-bullet/src/$lib
done
install -m644 bullet-src/src/btBulletCollisionCommon.h bullet-src/src/btBulletDynamicsCommon.h \
    "$prefix/include/bullet/"

log googletest
quiet cmake -S /usr/src/googletest -B build-gtest "${cmake_common[@]}" -Dgtest_disable_pthreads=OFF
quiet cmake --build build-gtest -j"$jobs" --target install

rm -rf "$work/src"
touch "$work/done"
ln -sfn "$key" "$root/current"
log "done ($key)"

#!/usr/bin/env bash
# Prepares a Debian 12 machine (as root) to build and test Harvo: installs the
# packages, adds a deb-src entry when none exists and cross-builds the
# dependencies and GoogleTest into a cache outside the work tree.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
export HV_DEPS_ROOT=${HV_DEPS_ROOT:-/var/cache/harvo-deps}

packages=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix cmake make wine xvfb xauth
          libgl1-mesa-dri googletest nasm dpkg-dev xdotool bison flex autoconf automake libtool
          pkg-config ca-certificates gcc g++ xz-utils debian-archive-keyring libasound2
          clang libclang-rt-dev libwine-dev libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
          libogg-dev libvorbis-dev libopus-dev libopusfile-dev libtheora-dev
          fonts-ipafont-gothic fonts-dejavu-core gstreamer1.0-plugins-base gstreamer1.0-plugins-good)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

have_deb_src() {
    grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}

if ! have_deb_src; then
    uris=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    cat > /etc/apt/sources.list.d/harvo-deb-src.sources <<SRC
Types: deb-src
URIs: ${uris:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    [ ${#missing[@]} -eq 0 ] || apt-get install -y -qq "${missing[@]}"
fi

# The MinGW zlib development package shadows the cache's own zlib.
if dpkg-query -W -f='${Status}' libz-mingw-w64-dev 2>/dev/null | grep -q 'install ok installed'; then
    echo "setup: libz-mingw-w64-dev is installed and would shadow the built zlib; remove it" >&2
    exit 1
fi

bash "$here/build-deps.sh"
bash "$here/fetch-test-files.sh"

#!/usr/bin/env bash
# Fetches real image files for the reader tests from Debian's source packages
# of image libraries (their test suites and test images), and the X model
# files of Debian's assimp-testmodels package, into
# $HV_DEPS_ROOT/test-files/<key>/, keyed by the package versions and this
# script, and points $HV_DEPS_ROOT/test-files/current at it. Only the image
# folders are unpacked; a second run finds the folder and does nothing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${HV_DEPS_ROOT:-/var/cache/harvo-deps}/test-files
packages=(pillow libpng1.6 tiff libjpeg-turbo)

mkdir -p "$root"
cd "$root"
uris=$(apt-get source --print-uris --download-only "${packages[@]}" 2>/dev/null | grep -o "'[^']*\.dsc'" | sort)
if [ -z "$uris" ]; then
    echo "fetch-test-files: apt-get source found no source packages (deb-src entry missing?)" >&2
    exit 1
fi
uris="$uris $(apt-get download --print-uris assimp-testmodels 2>/dev/null | grep -o "'[^']*\.deb'" || true)"
key=$( { echo "$uris"; cat "$here/$(basename "$0")"; } | sha256sum | cut -c1-16)
if [ -f "$key/done" ]; then
    ln -sfn "$key" current
    echo "fetch-test-files: $key is complete"
    exit 0
fi

rm -rf "$key"
mkdir -p "$key/download"
(cd "$key/download" && apt-get source --download-only "${packages[@]}" >/dev/null 2>&1)
(cd "$key/download" && apt-get download assimp-testmodels >/dev/null 2>&1) || true
# Each package's upstream tarball holds the files; the folders below are the
# ones with images, unpacked without the top folder of the tarball.
unpack() {
    local tarball=$1 target=$2
    shift 2
    mkdir -p "$key/$target"
    tar xf "$tarball" -C "$key/$target" --strip-components=1 --wildcards "$@"
}
unpack "$key"/download/pillow_*.orig.tar.* pillow '*/Tests/images/*'
unpack "$key"/download/libpng1.6_*.orig.tar.* libpng '*/contrib/pngsuite/*' '*/contrib/testpngs/*'
unpack "$key"/download/tiff_*.orig.tar.* tiff '*/test/images/*'
unpack "$key"/download/libjpeg-turbo_*.orig.tar.* libjpeg-turbo '*/testimages/*'
# The X models; without the package (not downloadable) their test skips.
for deb in "$key"/download/assimp-testmodels_*.deb; do
    [ -f "$deb" ] || continue
    mkdir -p "$key/assimp"
    dpkg-deb --fsys-tarfile "$deb" | tar x -C "$key/assimp" --strip-components=5 --wildcards './usr/share/assimp/models/X/*'
done
rm -rf "$key/download"
touch "$key/done"
ln -sfn "$key" current
echo "fetch-test-files: fetched into $root/$key"

#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, moves the prefix, checks that it
# holds the licence of every dependency library it carries, builds the
# games of Tests/Package (the README's first game among them) against the moved
# prefix alone and runs them under Wine (the caller provides the Wine session).
# The game is built with the build tree, the source tree and the dependency
# cache gone from sight: the build tree serves the other tests running at the
# same time, so it is covered by an empty folder in a mount namespace of the
# game's build instead of being deleted. Then nothing the game's build wrote
# may name those trees or the prefix's first place.
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
deps=$(sed -n 's/^HV_DEPS_PREFIX:PATH=//p' "$build/CMakeCache.txt")
fail() { echo "check-package: $*" >&2; exit 1; }
[ -n "$deps" ] || fail "$build/CMakeCache.txt names no dependency prefix"

work=$(mktemp -d "${TMPDIR:-/tmp}/harvo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/prefix"
# Every dependency library the package carries comes with its licence's copyright file.
licence_of() {
    case $1 in
        libz.a) echo zlib ;;
        libpng*) echo libpng ;;
        libjpeg*) echo libjpeg-turbo ;;
        libtiff*) echo libtiff ;;
        libogg*) echo libogg ;;
        libvorbis*) echo libvorbis ;;
        libopusfile*) echo opusfile ;;
        libopus*) echo opus ;;
        libtheora*) echo libtheora ;;
        libBullet*|libLinearMath*) echo bullet ;;
    esac
}
libraries=("$work/prefix/lib/Harvo"/*.a)
[ -f "${libraries[0]}" ] || fail "the moved package holds no dependency libraries"
for library in "${libraries[@]}"; do
    name=$(licence_of "$(basename "$library")")
    [ -n "$name" ] || fail "no licence is known for $(basename "$library")"
    licence=$work/prefix/share/doc/Harvo/licences/$name
    grep -qi 'copyright' "$licence" 2>/dev/null || fail "the moved package holds no licence of $name for $(basename "$library")"
done
# The games' sources, outside the hidden trees: the package folder and the README it takes the first game from.
mkdir -p "$work/source/Tests"
cp -r "$top/Tests/Package" "$work/source/Tests/"
cp "$top/README.md" "$work/source/"

# Configures and builds the games; in the namespace, after covering each
# folder given that is still there (a folder inside a covered one is gone).
build_games() {
    local folder
    for folder in "$@"; do
        if [ -d "$folder" ]; then mount -t tmpfs -o size=1m harvo-hidden "$folder"; fi
    done
    build_games_in_sight
}
# Configures and builds the games with every folder in sight.
build_games_in_sight() {
    local package=$work/prefix/lib/cmake/Harvo
    cmake -S "$work/source/Tests/Package" -B "$work/game" -DCMAKE_TOOLCHAIN_FILE="$package/MinGW64.cmake" \
          -DHarvo_DIR="$package" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$work/game" -j4 >/dev/null
}
export -f build_games build_games_in_sight
export work
hidden=("$top" "$build" "$deps")
namespace=
for options in "--mount" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086
    if unshare $options --propagation private true 2>/dev/null; then namespace=$options; break; fi
done
if [ -n "$namespace" ]; then
    # shellcheck disable=SC2086
    unshare $namespace --propagation private bash -c 'build_games "$@"' build_games "${hidden[@]}"
else
    # Covering the trees outside a namespace of its own would hide them from every test running beside this one.
    echo "check-package: no mount namespace can be made here: the trees stay in sight of the game's build"
    build_games_in_sight
fi
if grep -rIlF -e "$build" -e "$top/" -e "$deps" -e "$work/installed" "$work/game"; then
    fail "the game's build above names the build tree, the sources, the dependency cache or the first prefix"
fi

# The README's way of shipping a game without its debug information: split off
# into a file of its own, which the game names for the debugger.
game=$work/game/HvFirstGame.exe
x86_64-w64-mingw32-objcopy --only-keep-debug "$game" "$game.debug"
x86_64-w64-mingw32-objcopy --strip-debug --add-gnu-debuglink="$game.debug" "$game"
sections=$(x86_64-w64-mingw32-objdump -h "$game")
if grep -q '\.debug_' <<< "$sections"; then fail "the first game keeps debug sections"; fi
grep -q '\.gnu_debuglink' <<< "$sections" || fail "the first game names no debug file"

bash "$here/wine-run.sh" "$work/game/HarvoConsumer.exe"
bash "$here/wine-run.sh" "$work/game/HvGameDriver.exe"
echo "check-package: the moved package builds games that run, the README's first game among them"

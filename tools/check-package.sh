#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, builds the games of
# Tests/Package (the README's first game among them) against that prefix alone
# and runs them under Wine (the caller provides the Wine session).
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
work=$build/PackageCheck
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
package=$work/prefix/lib/cmake/Harvo
cmake -S "$top/Tests/Package" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$package/MinGW64.cmake" \
      -DHarvo_DIR="$package" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" -j4 >/dev/null
bash "$here/wine-run.sh" "$work/build/HarvoConsumer.exe"
bash "$here/wine-run.sh" "$work/build/HvGameDriver.exe"
echo "check-package: the installed package builds games that run, the README's first game among them"

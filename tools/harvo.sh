#!/usr/bin/env bash
# One entry for users and CI: set up the machine, build, then run the
# demonstration application (demo) or the test suite and the fuzz targets (test).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
what=${1:-}
case "$what" in
    demo|test) ;;
    *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac

bash "$here/setup.sh"
bash "$here/build.sh"

if [ "$what" = demo ]; then
    exec bash "$here/wine-session.sh" bash "$here/wine-run.sh" "$build/Source/Demo/HarvoDemo.exe"
fi
HV_BUILD_DIR=$build bash "$here/run-tests.sh" || exit 1
# Then every fuzz target of the parsers for a bounded time (Tests/Fuzz/README.md).
exec bash "$here/fuzz.sh" "${HV_FUZZ_SECONDS:-20}"

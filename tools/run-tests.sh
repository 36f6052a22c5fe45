#!/usr/bin/env bash
# Runs the test suite of a build folder (default build/) under Wine, several
# test programs at a time, each in a Wine slot of its own (prefix, display and
# wineserver). HV_TEST_SLOTS sets how many run at once (default: half the
# processors, at most 4); further arguments go to ctest.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
cpus=$(nproc)
slots=${HV_TEST_SLOTS:-$(( cpus / 2 < 1 ? 1 : (cpus / 2 > 4 ? 4 : cpus / 2) ))}
timeout=${HV_TEST_TIMEOUT:-900}
if [ "$slots" -le 1 ]; then
    exec bash "$here/wine-session.sh" ctest --test-dir "$build" --output-on-failure --timeout "$timeout" "$@"
fi
export HV_TEST_SLOTS=$slots
exec bash "$here/wine-session.sh" bash -c \
    'ctest --test-dir "$0" -j "$HV_TEST_SLOTS" --resource-spec-file "$HV_SLOT_RESOURCES" "$@"' \
    "$build" --output-on-failure --timeout "$timeout" "$@"

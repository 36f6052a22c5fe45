#!/usr/bin/env bash
# Runs the test suite of a build folder (default build/) under Wine, several
# test programs at a time, each in a Wine slot of its own (prefix, display and
# wineserver). HV_TEST_SLOTS sets how many run at once (default: one and a half
# per processor, at most 4: a test program waits for its frames and its start-up
# measurements about half of its time); further arguments go to ctest.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
cpus=$(nproc)
slots=${HV_TEST_SLOTS:-$(( (3 * cpus + 1) / 2 > 4 ? 4 : (3 * cpus + 1) / 2 ))}
timeout=${HV_TEST_TIMEOUT:-900}
if [ "$slots" -le 1 ]; then
    exec bash "$here/wine-session.sh" ctest --test-dir "$build" --output-on-failure --timeout "$timeout" "$@"
fi
export HV_TEST_SLOTS=$slots
exec bash "$here/wine-session.sh" bash -c \
    'ctest --test-dir "$0" -j "$HV_TEST_SLOTS" --resource-spec-file "$HV_SLOT_RESOURCES" "$@"' \
    "$build" --output-on-failure --timeout "$timeout" "$@"

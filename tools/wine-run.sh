#!/usr/bin/env bash
# Runs one Windows program under Wine (the CTest emulator). Under a session
# with test slots, ctest hands each test a slot; the program then runs with
# that slot's prefix and display.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
slot=${CTEST_RESOURCE_GROUP_0_SLOTS:-}
if [ -n "$slot" ] && [ -n "${HV_SLOT_TABLE:-}" ]; then
    id=${slot#id:}; id=${id%%,*}
    read -r _ WINEPREFIX DISPLAY < <(awk -v k="$id" '$1 == k' "$HV_SLOT_TABLE")
    export WINEPREFIX DISPLAY
fi
# Wine's server kills a process (SIGKILL) about a second after its last thread
# has ended when the process's own exit is slow, as on a busy machine: the
# result of a test program that had finished is lost. A test program writes its
# result to this file just before it returns (Tests/Support/HvTestMain.cpp); a
# program killed after that ends with the result it wrote. A program killed
# before, or one that writes none, keeps the kill's status. So does one that
# dies of a signal after it returned, unless it said that a thread it had given
# up to a Wine component was still running then ("stuck"): that thread may
# crash the process's exit, which is Wine's and not the program's.
result=$(mktemp "${TMPDIR:-/tmp}/harvo-result.XXXXXX")
trap 'rm -f "$result"' EXIT
export HV_TEST_RESULT_FILE=Z:$result
wine "$@"
status=$?
value= stuck=
# The program writes its result in text mode: the line ends in CR LF.
[ -s "$result" ] && read -r value stuck < <(tr -d '\r' < "$result")
if [ "$status" = 137 ] && [ -n "$value" ]; then
    echo "wine-run: $(basename "$1") was killed by the Wine server after it had returned $value" >&2
    status=$value
elif [ "$status" -gt 128 ] && [ "$stuck" = stuck ]; then
    echo "wine-run: $(basename "$1") died of signal $(( status - 128 )) after it had returned $value," \
         "with a thread given up to Wine still running" >&2
    status=$value
fi
exit "$status"

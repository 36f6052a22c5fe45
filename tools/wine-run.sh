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
exec wine "$@"

#!/usr/bin/env bash
# One entry for users and CI: set up the machine, build, then run the
# demonstration application (demo) or the test suite and the fuzz targets (test).
# The test command ends with a table of each phase's wall and processor time,
# also when a phase fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
what=${1:-}
case "$what" in
    demo|test) ;;
    *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac

phases=()
# Processor time (user + system) of this script's finished child processes so far, in clock ticks.
child_cpu() {
    local stat
    stat=$(< /proc/$$/stat)
    set -- ${stat##*) }
    echo $(( ${14} + ${15} ))
}
ticks=$(getconf CLK_TCK)
clock() { printf '%dm %02ds' $(( $1 / 60 )) $(( $1 % 60 )); }
# Runs a phase and records its name, status, wall seconds and processor ticks.
phase() {
    local name=$1 start=$SECONDS cpu status=0
    shift
    cpu=$(child_cpu)
    "$@" || status=$?
    phases+=("$name $status $(( SECONDS - start )) $(( $(child_cpu) - cpu ))")
    return $status
}
report() {
    local name status wall cpu total_wall=0 total_cpu=0 entry note
    [ ${#phases[@]} -gt 0 ] || return 0
    printf 'harvo: %-12s %10s %10s  (processor: user + system, %d processors)\n' phase wall processor "$(nproc)"
    for entry in "${phases[@]}"; do
        read -r name status wall cpu <<< "$entry"
        total_wall=$(( total_wall + wall )); total_cpu=$(( total_cpu + cpu ))
        note=
        [ "$status" = 0 ] || note="  FAILED ($status)"
        printf 'harvo: %-12s %10s %10s%s\n' "$name" "$(clock "$wall")" "$(clock $(( cpu / ticks )))" "$note"
    done
    printf 'harvo: %-12s %10s %10s  (load average %s)\n' total "$(clock "$total_wall")" \
        "$(clock $(( total_cpu / ticks )))" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

if [ "$what" = demo ]; then
    bash "$here/setup.sh"
    bash "$here/build.sh"
    exec bash "$here/wine-session.sh" bash "$here/wine-run.sh" "$build/Source/Demo/HarvoDemo.exe"
fi
trap report EXIT
phase setup bash "$here/setup.sh"
phase build bash "$here/build.sh"
phase tests env HV_BUILD_DIR="$build" bash "$here/run-tests.sh"
# Then every fuzz target of the parsers for a bounded time (Tests/Fuzz/README.md).
phase fuzz-build bash "$here/fuzz.sh" --build
phase fuzz-run bash "$here/fuzz.sh"

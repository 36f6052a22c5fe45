#!/usr/bin/env bash
# Runs a command with Wine ready: creates the prefix once, starts Xvfb when no
# display is set and keeps one wineserver up for the whole command, then
# stops what it started.
#
# With HV_TEST_SLOTS=N (N > 1) it prepares N independent slots instead, each
# with a prefix, a display and a wineserver of its own, so that N test
# programs can run at once without sharing windows, focus or input; it writes
# the slots' table to HV_SLOT_TABLE for tools/wine-run.sh and a resource file
# for ctest to HV_SLOT_RESOURCES.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"

started_xvfb=()
started_prefixes=()
claimed=()

# The start time of process $1 (clock ticks after boot), empty when it is gone:
# with its number it tells the process from a later one of the same number.
process_start() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    set -- ${stat##*) }
    echo "${20}"
}
me="$$ $(process_start $$)"

# A prefix serves one session at a time. Two sessions on one prefix share its
# Wine server: each program sees the other's windows (the library refuses to
# start a second instance beside the first), and the first session to end
# stops the other's server. The claim, a file beside the prefix, names the
# session's shell; a claim whose shell has gone is taken over.
try_claim() {
    (
        flock 9
        read -r pid start < "$1.session"
        if [ -n "${pid:-}" ] && [ "$pid $start" != "$me" ] && [ "$(process_start "$pid")" = "$start" ]; then
            echo "$pid"
            exit 1
        fi
        echo "$me" > "$1.session"
    ) 9>>"$1.session"
}

claim_prefix() {
    local owner told=
    mkdir -p "$(dirname "$1")"
    until owner=$(try_claim "$1"); do
        [ -n "$told" ] || echo "wine-session: $1 serves another test session (process $owner); waiting until it ends" >&2
        told=1
        sleep 1
    done
    claimed+=("$1")
}

release_claims() {
    local p
    for p in "${claimed[@]}"; do
        ( flock 9; read -r pid start < "$p.session"; [ "$pid $start" != "$me" ] || : > "$p.session" ) 9>>"$p.session"
    done
}

# Starts an Xvfb on a free display number and sets display to ":number".
start_display() {
    local fd n
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    started_xvfb+=($!)
    read -r -t 10 -u "$fd" n || { echo "wine-session: Xvfb did not start" >&2; return 1; }
    exec {fd}<&-
    display=":$n"
}

# Wine has no "ＭＳ ゴシック", the face of the default font, and would draw
# its Latin letters and digits from a CJK font that lacks them: the prefix maps
# the face, by both of its names, to IPA Gothic, which has them and the kana.
map_default_font() {
    local reg
    if grep -qF '"MS Gothic"="IPAGothic"' "$WINEPREFIX/user.reg" &&
       grep -qF '"\xff2d\xff33 \x30b4\x30b7\x30c3\x30af"="IPAGothic"' "$WINEPREFIX/user.reg"; then
        return
    fi
    reg=$WINEPREFIX/drive_c/harvo-fonts.reg
    { printf '\xff\xfe'; printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n%s\r\n%s\r\n' \
        '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
        '"ＭＳ ゴシック"="IPAGothic"' '"MS Gothic"="IPAGothic"' | iconv -f UTF-8 -t UTF-16LE; } > "$reg"
    wine reg import 'C:\harvo-fonts.reg' >/dev/null 2>&1
    wineserver -w
    rm -f "$reg"
}

# A test program that crashes ends with its backtrace instead of waiting on
# the crash dialog until the time-out.
quiet_crashes() {
    grep -qF '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" && return
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
}

# Wine's Direct3D runs its commands on a thread of its own, and a program that
# waits for them (every read back, every present) spins on a processor
# meanwhile: with more programs than processors the spinning starves the very
# thread it waits for, and a test program took six times the processor time
# on 2 processors. The commands run in the program's own thread instead.
serial_direct3d() {
    grep -qF '"csmt"=dword:00000000' "$WINEPREFIX/user.reg" && return
    wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
}

# Starts the prefix's persistent server and waits until it takes connections:
# `wineserver -p` returns once its daemon holds the prefix's lock and listens,
# with status 2 when a server of the prefix already does. A check started
# beside it instead could start a server of its own, which ends after it.
start_server() {
    local said status
    said=$(mktemp)
    wineserver -p </dev/null >/dev/null 2>"$said"
    status=$?
    if [ "$status" != 0 ] && [ "$status" != 2 ]; then
        echo "wine-session: the Wine server of $WINEPREFIX did not start (status $status):" >&2
        sed 's/^/    /' "$said" >&2
        rm -f "$said"
        return 1
    fi
    rm -f "$said"
}

# Runs one program, which also starts the prefix's services, detached, so that
# ctest does not wait for their output. The prefix works when the program
# printed its word: on a busy machine the Wine server may kill a process whose
# exit is slow after it has ended (status 137), which says nothing about the
# prefix. A prefix whose creation broke off (on a full disk) runs nothing; the
# check then shows what Wine said, with its error messages on.
check_prefix() {
    local out said status
    out=$(mktemp) said=$(mktemp)
    WINEDEBUG=-all,err+all setsid wine cmd /c echo harvo-prefix-runs </dev/null >"$out" 2>"$said"
    status=$?
    if ! grep -q harvo-prefix-runs "$out"; then
        echo "wine-session: $WINEPREFIX runs no program (wine ended with status $status); Wine said:" >&2
        tail -n 20 "$said" | sed 's/^/    /' >&2
        echo "wine-session: a prefix whose creation broke off stays broken: remove it and run again" >&2
        rm -f "$out" "$said"
        return 1
    fi
    rm -f "$out" "$said"
}

# Creates the prefix WINEPREFIX once, starts its server and checks that it
# runs a program.
prepare_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        # Without a window manager, destroying a managed window waits 2 s for one.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        wineserver -w
    fi
    map_default_font
    quiet_crashes
    serial_direct3d
    started_prefixes+=("$WINEPREFIX")
    start_server && check_prefix
}

stop_all() {
    local p
    for p in "${started_prefixes[@]}"; do WINEPREFIX=$p wineserver -k >/dev/null 2>&1; done
    for p in "${started_xvfb[@]}"; do kill "$p" 2>/dev/null; done
    release_claims
    rm -f "${table:-}" "${resources:-}"
}
trap stop_all EXIT

slots=${HV_TEST_SLOTS:-1}
if [ "$slots" -gt 1 ]; then
    base=$WINEPREFIX
    table=$(mktemp /tmp/harvo-slots.XXXXXX)
    resources=$(mktemp /tmp/harvo-slots.XXXXXX.json)
    entries=()
    preparing=()
    for k in $(seq 1 "$slots"); do claim_prefix "$base-slot$k"; done
    for k in $(seq 1 "$slots"); do
        start_display || exit 1
        WINEPREFIX=$base-slot$k DISPLAY=$display prepare_prefix &
        preparing+=($!)
        echo "$k $base-slot$k $display" >> "$table"
        entries+=("{\"id\": \"$k\", \"slots\": 1}")
    done
    for k in $(seq 1 "$slots"); do started_prefixes+=("$base-slot$k"); done
    # Every slot ends its preparation first: stopping the servers while a
    # prefix is still being made would break its creation off.
    failed=0
    for pid in "${preparing[@]}"; do wait "$pid" || failed=1; done
    [ "$failed" = 0 ] || exit 1
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"slots": [%s]}]}\n' \
        "$(IFS=,; echo "${entries[*]}")" > "$resources"
    export HV_SLOT_TABLE=$table HV_SLOT_RESOURCES=$resources
    "$@"
    exit $?
fi

if [ -z "${DISPLAY:-}" ]; then
    start_display || exit 1
    export DISPLAY=$display
fi
claim_prefix "$WINEPREFIX"
prepare_prefix || exit 1
"$@"

#!/bin/bash
# tools/wine-session.sh against stand-ins for wine, wineserver and Xvfb on the
# PATH: the check of a prefix runs only once its persistent server is up; a
# prefix whose check program ran passes even when Wine kills the program at
# its exit; one that runs nothing fails with what Wine said, as does a server
# that does not start; with slots, a failing slot waits for the others to end
# their preparation before the servers are stopped; a second session on the
# same prefixes waits until the first has ended, and a claim left by a shell
# that has gone does not hold a session up.
#   HvWineSessionTest.sh <tools folder>
set -u
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat > "$work/bin/wineserver" <<'SERVER'
#!/bin/bash
# -p: the server is up a moment later, and the call returns then (status STAND_SERVER).
case $1 in
    -p) sleep 0.3
        if [ "$STAND_SERVER" = 1 ]; then echo "wineserver: cannot open the server folder" >&2; exit 1; fi
        touch "$WINEPREFIX.up"; exit "$STAND_SERVER" ;;
    -k) echo "killed $(basename "$WINEPREFIX")" >> "$STAND_LOG" ;;
esac
exit 0
SERVER
cat > "$work/bin/wine" <<'WINE'
#!/bin/bash
# The check program (cmd /c echo WORD) as STAND_WINE says, or (by-slot) as the slot's name says.
[ "$1" = cmd ] || exit 0
[ -f "$WINEPREFIX.up" ] || { echo "wine: the server is not up" >&2; exit 1; }
how=$STAND_WINE
[ "$how" = by-slot ] && case $WINEPREFIX in *-slot1) how=broken ;; *-slot2) how=slow ;; esac
case $how in
    runs) echo "$4" ;;
    killed-at-exit) echo "$4"; kill -9 $$ ;;
    broken) echo '0024:err:module:import_dll Library user32.dll (which is needed by L"start.exe") not found' >&2
            exit 53 ;;
    slow) sleep 1; echo "$4" ;;
esac
echo "done $(basename "$WINEPREFIX")" >> "$STAND_LOG"
WINE
cat > "$work/bin/Xvfb" <<'XVFB'
#!/bin/bash
# Says display 99 on the descriptor it is given, then stays until it is stopped.
while [ $# -gt 0 ]; do [ "$1" = -displayfd ] && { echo 99 >&"$2"; }; shift; done
exec sleep 30
XVFB
chmod +x "$work/bin/"*
# A prefix that exists and carries every setting the session makes.
make_prefix() {
    mkdir -p "$1"
    touch "$1/system.reg"
    printf '%s\n' '"MS Gothic"="IPAGothic"' '"\xff2d\xff33 \x30b4\x30b7\x30c3\x30af"="IPAGothic"' \
        '"ShowCrashDialog"=dword:00000000' '"csmt"=dword:00000000' > "$1/user.reg"
}
failures=0
# One case: server status, program behaviour, slots, the status the session must end with, a text its errors hold.
check() {
    local status prefix=$work/case$RANDOM
    rm -f "$work/log" "$prefix"*.up
    if [ "$3" = 1 ]; then make_prefix "$prefix"; else make_prefix "$prefix-slot1"; make_prefix "$prefix-slot2"; fi
    PATH=$work/bin:$PATH HV_WINEPREFIX=$prefix HV_TEST_SLOTS=$3 DISPLAY=:98 STAND_SERVER=$1 STAND_WINE=$2 \
        STAND_LOG=$work/log bash "$tools/wine-session.sh" true 2> "$work/err"
    status=$?
    if [ "$status" != "$4" ] || { [ -n "$5" ] && ! grep -qF -- "$5" "$work/err"; }; then
        echo "FAIL: server $1, program $2, $3 slot(s): status $status, not $4, or no \"$5\" in: $(cat "$work/err")"
        failures=$((failures + 1))
    fi
}
check 0 runs 1 0 ""
check 2 runs 1 0 ""
check 0 killed-at-exit 1 0 ""
check 0 broken 1 1 "Library user32.dll (which is needed by"
check 1 runs 1 1 "wineserver: cannot open the server folder"
# Slot 1 runs nothing, slot 2 takes a second: slot 2 ends before its server is stopped.
check 0 by-slot 2 1 "Library user32.dll (which is needed by"
if ! grep -q 'done .*-slot2' "$work/log" ||
   [ "$(grep -n 'done .*-slot2' "$work/log" | cut -d: -f1)" -gt "$(grep -n 'killed .*-slot2' "$work/log" | cut -d: -f1)" ]; then
    echo "FAIL: slot 2 was stopped before it was prepared: $(tr '\n' ' ' < "$work/log")"
    failures=$((failures + 1))
fi
# Two sessions on one prefix, with one slot and with two: the second starts its command only after the first has
# ended (and stopped its servers), and says what it waits for.
for slots in 1 2; do
    prefix=$work/shared$slots
    if [ "$slots" = 1 ]; then make_prefix "$prefix"; else make_prefix "$prefix-slot1"; make_prefix "$prefix-slot2"; fi
    rm -f "$work/log"
    session() {
        PATH=$work/bin:$PATH HV_WINEPREFIX=$prefix HV_TEST_SLOTS=$slots DISPLAY=:98 STAND_SERVER=0 STAND_WINE=runs \
            STAND_LOG=$work/log bash "$tools/wine-session.sh" bash -c "$1"
    }
    session 'echo first-begins >> "$STAND_LOG"; sleep 2; echo first-ends >> "$STAND_LOG"' 2> "$work/err1" &
    first=$!
    for _ in $(seq 50); do grep -q first-begins "$work/log" 2>/dev/null && break; sleep 0.1; done
    session 'echo second-begins >> "$STAND_LOG"' 2> "$work/err2"
    wait "$first"
    order=$(grep -n -e first-ends -e second-begins -e killed "$work/log" | tr '\n' ' ')
    first_end=$(grep -n first-ends "$work/log" | cut -d: -f1)
    second=$(grep -n second-begins "$work/log" | cut -d: -f1)
    first_kill=$(grep -n killed "$work/log" | head -n 1 | cut -d: -f1)
    if [ -z "$second" ] || [ -z "$first_end" ] || [ "$second" -lt "$first_end" ] || [ "$first_kill" -lt "$first_end" ] ||
       ! grep -qF "serves another test session" "$work/err2"; then
        echo "FAIL: $slots slot(s): the second session did not wait for the first: $order; $(cat "$work/err2")"
        failures=$((failures + 1))
    fi
done
# A claim whose shell has gone (its number now names another process, or none) is taken over at once.
prefix=$work/stale
make_prefix "$prefix"
echo "$$ 1" > "$prefix.session"
if ! PATH=$work/bin:$PATH HV_WINEPREFIX=$prefix HV_TEST_SLOTS=1 DISPLAY=:98 STAND_SERVER=0 STAND_WINE=runs \
        STAND_LOG=$work/log timeout 10 bash "$tools/wine-session.sh" true 2> "$work/err" ||
   grep -qF "serves another test session" "$work/err"; then
    echo "FAIL: a stale claim held the session up: $(cat "$work/err")"
    failures=$((failures + 1))
fi
[ "$failures" = 0 ] && echo "wine-session: every case passed"
exit $(( failures > 0 ))

#!/bin/bash
# tools/wine-session.sh against stand-ins for wine, wineserver and Xvfb on the
# PATH: the check of a prefix runs only once its persistent server is up; a
# prefix whose check program ran passes even when Wine kills the program at
# its exit; one that runs nothing fails with what Wine said, as does a server
# that does not start; with slots, a failing slot waits for the others to end
# their preparation before the servers are stopped.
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
# The check program (cmd /c echo WORD) as STAND_WINE says, or as the slot's name says.
[ "$1" = cmd ] || exit 0
[ -f "$WINEPREFIX.up" ] || { echo "wine: the server is not up" >&2; exit 1; }
how=$STAND_WINE
case $WINEPREFIX in *-slot1) how=broken ;; *-slot2) how=slow ;; esac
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
check 0 runs 2 1 "Library user32.dll (which is needed by"
if ! grep -q 'done .*-slot2' "$work/log" ||
   [ "$(grep -n 'done .*-slot2' "$work/log" | cut -d: -f1)" -gt "$(grep -n 'killed .*-slot2' "$work/log" | cut -d: -f1)" ]; then
    echo "FAIL: slot 2 was stopped before it was prepared: $(tr '\n' ' ' < "$work/log")"
    failures=$((failures + 1))
fi
[ "$failures" = 0 ] && echo "wine-session: every case passed"
exit $(( failures > 0 ))

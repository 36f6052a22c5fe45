#!/bin/bash
# tools/wine-run.sh against a stand-in for wine on the PATH: a program that the
# Wine server kills after it has written its result ends with that result; one
# killed before, or one that writes none, keeps the kill's status; one that
# crashes after it wrote its result keeps the crash's status unless it said a
# thread it gave up to Wine was still running ("stuck"); a plain exit
# status passes through; the result file is named as a Windows path on Z: and
# removed afterwards.
#   HvWineRunTest.sh <tools folder>
set -u
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prefix" "$work/tmp"
cat > "$work/bin/wine" <<'WINE'
#!/bin/bash
# The stand-in: $1 says what the program does. It writes its result as a
# Windows program does in text mode, the line ending in CR LF.
file=${HV_TEST_RESULT_FILE#Z:}
result() { printf '%s\r\n' "$*" > "$file"; }
case $HV_TEST_RESULT_FILE in Z:/*) ;; *) echo "no Z: path: $HV_TEST_RESULT_FILE" >&2; exit 99 ;; esac
case $1 in
    returns-then-killed) result "$2"; kill -9 $$ ;;
    returns-stuck-then-crashes) result "$2 stuck"; kill -SEGV $$ ;;
    returns-then-crashes) result "$2"; kill -SEGV $$ ;;
    returns-stuck-then-killed) result "$2 stuck"; kill -9 $$ ;;
    killed) kill -9 $$ ;;
    exits) result "$2"; exit "$2" ;;
    exits-plain) exit "$2" ;;
esac
WINE
chmod +x "$work/bin/wine"
failures=0
# One case: what the program does, its value, the status wine-run.sh must end with.
check() {
    local status
    PATH=$work/bin:$PATH HV_WINEPREFIX=$work/prefix TMPDIR=$work/tmp bash "$tools/wine-run.sh" "$1" "$2" 2> "$work/err"
    status=$?
    if [ "$status" != "$3" ]; then
        echo "FAIL: $1 $2: status $status, not $3 ($(cat "$work/err"))"
        failures=$((failures + 1))
    fi
}
check returns-then-killed 0 0
check returns-then-killed 1 1
check killed 0 137
check returns-stuck-then-crashes 0 0
check returns-stuck-then-crashes 1 1
check returns-then-crashes 0 139
check returns-stuck-then-killed 1 1
check exits 0 0
check exits 1 1
check exits-plain 3 3
check exits-plain 137 137
if [ -n "$(ls -A "$work/tmp")" ]; then
    echo "FAIL: result files left: $(ls "$work/tmp")"
    failures=$((failures + 1))
fi
[ "$failures" = 0 ] && echo "wine-run: every case passed"
exit $(( failures > 0 ))

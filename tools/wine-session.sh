#!/usr/bin/env bash
# Runs a command with Wine ready: creates the prefix once, starts Xvfb when no
# display is set and keeps one wineserver up for the whole command, then
# stops what it started.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"

started_xvfb=
if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display number itself and reports it on the pipe.
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    started_xvfb=$!
    read -r -t 10 -u "$display_fd" n || { echo "wine-session: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$n"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    # Without a window manager, destroying a managed window waits 2 s for one.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
fi

# Detached service processes, so that ctest does not wait for their output.
(setsid wineserver -p </dev/null >/dev/null 2>&1 &)
setsid wine cmd /c exit </dev/null >/dev/null 2>&1

"$@"
status=$?

wineserver -k >/dev/null 2>&1
[ -z "$started_xvfb" ] || kill "$started_xvfb" 2>/dev/null
exit $status

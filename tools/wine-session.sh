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

# Wine has no "ＭＳ ゴシック", the face of the default font, and would draw
# its Latin letters and digits from a CJK font that lacks them: the prefix maps
# the face, by both of its names, to IPA Gothic, which has them and the kana.
if ! grep -qF '"MS Gothic"="IPAGothic"' "$WINEPREFIX/user.reg" ||
   ! grep -qF '"\xff2d\xff33 \x30b4\x30b7\x30c3\x30af"="IPAGothic"' "$WINEPREFIX/user.reg"; then
    reg=$WINEPREFIX/drive_c/harvo-fonts.reg
    { printf '\xff\xfe'; printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n%s\r\n%s\r\n' \
        '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
        '"ＭＳ ゴシック"="IPAGothic"' '"MS Gothic"="IPAGothic"' | iconv -f UTF-8 -t UTF-16LE; } > "$reg"
    wine reg import 'C:\harvo-fonts.reg' >/dev/null 2>&1
    wineserver -w
    rm -f "$reg"
fi

# Detached service processes, so that ctest does not wait for their output.
(setsid wineserver -p </dev/null >/dev/null 2>&1 &)
setsid wine cmd /c exit </dev/null >/dev/null 2>&1

"$@"
status=$?

wineserver -k >/dev/null 2>&1
[ -z "$started_xvfb" ] || kill "$started_xvfb" 2>/dev/null
exit $status

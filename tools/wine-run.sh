#!/usr/bin/env bash
# Runs one Windows program under Wine (the CTest emulator).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
exec wine "$@"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Installs the build into a scratch root and starts the program the way an
# application menu does, through its menu entry, under the real X server
# that DISPLAY names; the program's window must come up, from the installed
# program.
#
#   tests/support/xserver.py -- menu-launch.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(dirname "$0")
. "$here/checks.sh"

[ -n "${DISPLAY:-}" ] || fail "no X server: run under tests/support/xserver.py"

scratch=$(mktemp -d)
program=''
cleanup() {
    if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
prefix=$root/usr
entries=("$prefix"/share/applications/*.desktop)
entry=${entries[0]}

unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# gio reads Exec and starts it by name from PATH, as a desktop would.
PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$prefix/share:/usr/share gio launch "$entry" ||
    fail "gio could not launch $entry"

name=$(entry_value "$entry" Name)
window=''
for _ in $(seq 150); do
    window=$(xdotool search --name "^$name\$" 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || fail "no window named '$name' came up"
program=$(xdotool getwindowpid "$window") || fail "the window gives no process id"
[ "$(readlink "/proc/$program/exe")" = "$prefix/bin/Compass" ] ||
    fail "the window belongs to $(readlink "/proc/$program/exe"), not the installed Compass"
# Task bars match a window to its menu entry, and so to its icon, by the
# window's class.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
[ "$class" = "$(entry_value "$entry" StartupWMClass)" ] ||
    fail "the window's class '$class' is not the entry's StartupWMClass"
echo "the menu entry started $prefix/bin/Compass: window $window '$name'"

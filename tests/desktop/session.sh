#!/usr/bin/env bash
# Runs a command on a desktop of its own: a private X server of the given size with a window
# manager (openbox), a session bus with the accessibility bus, so the program's windows are placed,
# framed and activated as on a user's desktop and its controls can be found by their names.
#   session.sh WIDTHxHEIGHT COMMAND [ARGS...]
#   session.sh WIDTHxHEIGHT+WIDTHxHEIGHT COMMAND [ARGS...]   two monitors side by side, the first
#                                                             the primary, on one screen
# The command sees DISPLAY, DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM=xcb; its exit code is
# the script's. Everything started here is ended here.
set -u
size=${1:?WIDTHxHEIGHT}; shift
IFS=+ read -r -a monitors <<<"$size"
width=0; height=0
for m in "${monitors[@]}"; do
  width=$((width + ${m%x*})); [ "${m#*x}" -gt "$height" ] && height=${m#*x}
done
fifo=$(mktemp -u); mkfifo "$fifo"
# (-noreset: the monitors set below stay when their setter leaves)
Xvfb -displayfd 5 -screen 0 "${width}x${height}x24" -noreset -nolisten tcp 5>"$fifo" >/dev/null 2>&1 & xpid=$!
read -r -t 20 dnum <"$fifo"; rm -f "$fifo"
if [ -z "${dnum:-}" ]; then echo "session.sh: no X server" >&2; kill "$xpid" 2>/dev/null; exit 1; fi
export DISPLAY=":$dnum"
cleanup() {
  [ -n "${wpid:-}" ] && kill "$wpid" 2>/dev/null
  kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
  [ -n "${rt:-}" ] && rm -rf "$rt"
}
trap cleanup EXIT
if [ ${#monitors[@]} -gt 1 ]; then
  # RandR monitors, which the window manager (through Xinerama) and Qt both see as screens
  x=0; k=0
  for m in "${monitors[@]}"; do
    w=${m%x*}; h=${m#*x}; name="M$k"; [ $k -eq 0 ] && name="*M0"
    out=none; [ $k -eq 0 ] && out=screen
    xrandr --setmonitor "$name" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$x+0" "$out" >/dev/null
    x=$((x + w)); k=$((k + 1))
  done
fi
openbox >/dev/null 2>&1 & wpid=$!
# the window manager is up once it owns the screen's manager selection
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
rt=$(mktemp -d); chmod 700 "$rt"; export XDG_RUNTIME_DIR="$rt"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
dbus-run-session -- bash -c '/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & exec "$@"' _ "$@"

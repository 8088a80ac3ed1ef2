#!/usr/bin/env bash
# Takes a screenshot of every window of mobilesetuptool under a private Xvfb display, in
# English and in Korean: screenshots/<lang>/<window>.png (or the folder given as $1). The main
# window is taken closed (main.png) and connected to the virtual printer on COM1
# (main-connected.png).
# Needs: xvfb, x11-utils, imagemagick, fonts-nanum for Hangul. Builds into build/ if needed.
# Xvfb runs no window manager, so the script draws each window's title above its picture.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshots}
build=${MST_BUILD_DIR:-build}
app=$build/bin/mobilesetuptool
if [ ! -x "$app" ] || [ ! -x "$build/bin/mst-sim" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target mobilesetuptool mst-sim
fi
windows=(about info-0 info-1 info-2 info-3 info-4 info-5 progress-0 progress-1
         progress-101 progress-102 progress-103 progress-104 progress-105)

# A display number that is free now.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app_pid=""
sim_pid=""
run=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export QT_QPA_PLATFORM=xcb
font=$(fc-match -f '%{file}' 'NanumGothic:lang=ko')

# The virtual printer for the connected main window, on a pseudo-terminal mapped to COM1.
"$build/bin/mst-sim" --pty-link "$run/printer" --emulation zpl --model RX-D4 >"$run/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$run/printer" ] && break; sleep 0.1; done
[ -e "$run/printer" ] || { echo "screenshots: the virtual printer did not start:" >&2; cat "$run/sim.out" >&2; exit 1; }

# shoot LANG NAME SETTLE ARGS...: runs the program with ARGS and photographs its window once it
# has been shown for SETTLE seconds.
shoot() {
  local lang=$1 name=$2 settle=$3
  shift 3
  LANG=C.UTF-8 "$app" --lang "$lang" "$@" >"$out/$lang/$name.log" 2>&1 &
  app_pid=$!
  local id=""
  for _ in $(seq 150); do # up to 15 s on a busy machine
    sleep 0.1
    id=$(xwininfo -root -children 2>/dev/null | awk '/\("mobilesetuptool" "mobilesetuptool"\)/ && $NF ~ /\+/ {print $1; exit}')
    [ -n "$id" ] && break
  done
  if [ -z "$id" ]; then echo "screenshots: $name ($lang) did not open:" >&2; cat "$out/$lang/$name.log" >&2; exit 1; fi
  sleep "$settle" # let it paint (and connect)
  local title width
  title=$(xprop -id "$id" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
  import -window "$id" "$out/$lang/$name.body.png"
  width=$(identify -format '%w' "$out/$lang/$name.body.png")
  convert \( -size "${width}x26" xc:'#3b4252' -font "$font" -pointsize 14 -fill white -gravity west \
              -annotate +8+0 "${title:-(no title)}" \) "$out/$lang/$name.body.png" -append "$out/$lang/$name.png"
  rm -f "$out/$lang/$name.body.png" "$out/$lang/$name.log"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  echo "screenshot: $out/$lang/$name.png"
}

for lang in en ko; do
  mkdir -p "$out/$lang"
  for w in "${windows[@]}"; do shoot "$lang" "$w" 0.8 --show "$w"; done
  shoot "$lang" main 0.8 --show main
  shoot "$lang" main-connected 2.5 --show main --map "COM1=$run/printer" --open COM1
done

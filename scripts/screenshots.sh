#!/usr/bin/env bash
# Takes a screenshot of every window of mobilesetuptool under a private 1280 x 800 Xvfb
# display, in English and in Korean, at 100 % and at 125 % (QT_FONT_DPI=120):
# screenshots/<lang>[-125]/<window>.png (or under the folder given as $1). The main window is
# taken closed (main.png), connected to the virtual printer on COM1 (main-connected.png), and
# with the error box of a port that does not open (main-open-failed.png, the whole screen).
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
windows=(about wifi wifi-network info-0 info-1 info-2 info-3 info-4 info-5 progress-0 progress-1
         progress-101 progress-102 progress-103 progress-104 progress-105
         enterprise-2 enterprise-3 enterprise-4 advanced-options advanced-options-zpl
         font-selection font-id font-download usb-wait)

app_pid=""
sim_pid=""
xvfb=""
run=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
# Xvfb picks a free display number itself and writes it to descriptor 5: two runs at the same
# time never share (or stop) one server.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$run/display" >"${MST_XVFB_LOG:-/dev/null}" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$run/display")"
export QT_QPA_PLATFORM=xcb
font=$(fc-match -f '%{file}' 'NanumGothic:lang=ko')

# The font manager window lists the user's fonts folder: a private one holding the DejaVu fonts.
mkdir -p "$run/data/fonts"
for f in /usr/share/fonts/truetype/dejavu/*.ttf; do [ -e "$f" ] && ln -s "$f" "$run/data/fonts/"; done
export XDG_DATA_HOME="$run/data"

# The virtual printer for the connected main window, on a pseudo-terminal mapped to COM1.
"$build/bin/mst-sim" --pty-link "$run/printer" --emulation zpl --model RX-D4 >"$run/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$run/printer" ] && break; sleep 0.1; done
[ -e "$run/printer" ] || { echo "screenshots: the virtual printer did not start:" >&2; cat "$run/sim.out" >&2; exit 1; }

# shoot DIR NAME SETTLE ARGS...: runs the program with ARGS (and the scaling of this round)
# and photographs its window once it has been shown for SETTLE seconds.
shoot() {
  local dir=$1 name=$2 settle=$3
  shift 3
  LANG=C.UTF-8 env "${scaling[@]}" "$app" "$@" >"$out/$dir/$name.log" 2>&1 &
  app_pid=$!
  local id=""
  for _ in $(seq 150); do # up to 15 s on a busy machine
    sleep 0.1
    # (xwininfo fails now and then when a window goes away while it lists them: look again)
    id=$(xwininfo -root -children 2>/dev/null | awk '/\("mobilesetuptool" "mobilesetuptool"\)/ && $NF ~ /\+/ {print $1; exit}') || id=""
    [ -n "$id" ] && break
  done
  if [ -z "$id" ]; then echo "screenshots: $name ($dir) did not open:" >&2; cat "$out/$dir/$name.log" >&2; exit 1; fi
  sleep "$settle" # let it paint (and connect)
  if [ "$name" = main-open-failed ]; then
    import -window root "$out/$dir/$name.png" # the main window and its message box
  else
    local title width
    title=$(xprop -id "$id" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p') || title=""
    import -window "$id" "$out/$dir/$name.body.png"
    width=$(identify -format '%w' "$out/$dir/$name.body.png")
    convert \( -size "${width}x$titlebar" xc:'#3b4252' -font "$font" -pointsize "$titlepoints" -fill white -gravity west \
                -annotate +8+0 "${title:-(no title)}" \) "$out/$dir/$name.body.png" -append "$out/$dir/$name.png"
    rm -f "$out/$dir/$name.body.png"
  fi
  rm -f "$out/$dir/$name.log"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  echo "screenshot: $out/$dir/$name.png"
}

for percent in 100 125; do
  if [ "$percent" = 125 ]; then scaling=(QT_FONT_DPI=120); titlebar=33; titlepoints=17; suffix=-125
  else scaling=(); titlebar=26; titlepoints=14; suffix=""; fi
  for lang in en ko; do
    dir=$lang$suffix
    mkdir -p "$out/$dir"
    for w in "${windows[@]}"; do shoot "$dir" "$w" 0.8 --lang "$lang" --show "$w"; done
    shoot "$dir" main 0.8 --lang "$lang" --show main
    shoot "$dir" main-connected 2.5 --lang "$lang" --show main --map "COM1=$run/printer" --open COM1
    shoot "$dir" main-open-failed 1.5 --lang "$lang" --show main --map "COM2=$run/no-such-device" --open COM2
  done
done
